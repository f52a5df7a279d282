// Every recorded string reads back, by the rules of each journal language,
// as exactly the string that was recorded: in every language and file
// format, for quotes and line ends of every kind, control characters, lone
// surrogates, bytes that are not UTF-8, injection attempts and very long
// strings. Where javac, mcs with mono, or g++ is installed, the literals are
// also compiled and the values the program receives compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "basalt/testing.h"
#include "engine/journal/language_select.hpp"
#include "journal_fixture.hpp"
#include "kelcore/journal_file.h"
#include "language_readers.hpp"

namespace languages_test {
namespace {

using journal_test::JournalTest;

// Appends one copy of piece for every characters_per_piece characters until the count reaches
// characters, so the result holds ceil(characters / characters_per_piece) copies. For "long
// mixed", the piece counts 8 characters (a, b, quote, backslash and four non-ASCII or control
// characters) in 14 bytes, so 100000 / 8 gives 12500 copies. For "long cjk", 30000 one-character
// pieces give 90000 bytes. When characters is 0, the result is empty.
std::string Repeat(const std::string &piece, size_t characters_per_piece, size_t characters) {
    std::string out;
    for (size_t n = 0; n < characters; n += characters_per_piece)
        out += piece;
    return out;
}

// One input string; name goes to SCOPED_TRACE so that a failing assertion names the string it was
// checking.
struct Tricky {
    const char *name;
    std::string text;
};

// The order of this table is part of the tests: WriteAll returns literals in this order, and the
// compiled program prints one line per entry in the same order. Entries hold raw bytes, including
// sequences that are not valid UTF-8, so each language's handling of them is exercised. "?\?" in
// the source keeps this file's own compiler from reading a trigraph.
std::vector<Tricky> TrickyStrings() {
    return {
        {"empty", ""},
        {"plain", "plain text"},
        {"quote", "say \"hi\""},
        {"backslash", "back\\slash"},
        {"ends in a backslash", "C:\\dir\\"},
        {"tab", "a\tb"},
        {"cr", "a\rb"},
        {"lf", "a\nb"},
        {"cr lf", "a\r\nb"},
        {"ends in a line feed", "line\n"},
        {"only a line feed", "\n"},
        {"controls", "\x01 \x1f \x7f \x0b \x0c"},
        {"latin", "caf\xC3\xA9"},
        {"euro", "\xE2\x82\xAC"},
        {"cjk", "\xE4\xB8\xAD"},
        {"emoji", "\xF0\x9F\x98\x80"},
        {"comment close", "*/ end"},
        {"java unicode escape", "\\u000a"},
        {"java escape with more u", "\\uuu0022"},
        {"curly quotes", "\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"full-width quote", "\xEF\xBC\x82x"},
        {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c"},
        {"next line", "a\xC2\x85" "b"},
        {"lone high surrogate", "x\xED\xA0\x80y"},
        {"lone low surrogate", "\xED\xB0\x80"},
        {"not UTF-8", "a\xFF" "b"},
        {"replacement character", "\xEF\xBF\xBD"},
        {"trigraph", "what?\?/\" ?\?= ??"},
        {"vb injection", "\xE2\x80\x9D) : System.Environment.Exit(1) : theSession.Echo(\xE2\x80\x9C"},
        {"cs injection", "\xE2\x80\xA8System.Environment.Exit(1); //"},
        {"java injection", "\\u0022); System.exit(1); //"},
        {"cpp injection", "?\?/\"); exit(1); //"},
        {"long mixed", Repeat("ab\"\\\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\n", 8, 100000)},
        {"long cjk", Repeat("\xE4\xB8\xAD", 1, 30000)},
    };
}

// One test parameter: the journal language and the file format the journal is written in.
struct Target {
    KEL_journal_language_t language;
    KEL_file_format_t format;
};

// Builds the readable test-name suffix, such as "JavaUtf16be". Both arrays are indexed by the
// enum's numeric value, so their order must follow the order of the enum constants.
std::string TargetName(const Target &t) {
    static const char *const languages[] = {"Vb", "Cpp", "Java", "Cs"};
    static const char *const formats[] = {"Ascii", "Utf16le", "Utf16be", "Utf8"};
    return std::string(languages[t.language]) + formats[t.format];
}

// The value the replayed program must receive: UTF-16 units for the managed
// languages, the bytes themselves for C++.
Units Expected(KEL_journal_language_t language, const std::string &text) {
    if (language != KEL_LANGUAGE_CPP)
        return ExpectedUtf16(text);
    // Each byte is widened through unsigned char, so 0xFF becomes the unit 0x00FF rather than a
    // sign-extended value.
    Units bytes;
    for (unsigned char b : text)
        bytes.push_back(b);
    return bytes;
}

// Parameterized journal fixture: each instantiation runs every test for one language and format
// pair.
class LiteralReadBack : public JournalTest, public ::testing::WithParamInterface<Target> {
protected:
    // Starts a journal for the current parameter, then captures the literal for each table entry
    // separately. The literals come back in table order, and each is the text that
    // WriteStringLiteral emitted for one string.
    std::vector<std::string> WriteAll(const std::vector<Tricky> &table) {
        const Target t = GetParam();
        StartJournal(t.language, t.format, "literal" + std::string(KEL_get_journal_extension()));
        std::vector<std::string> literals;
        for (const Tricky &c : table) {
            literals.push_back(Captured([&] {
                // The explicit byte count is passed rather than -1, so the writer takes the length
                // from here and does not look for a terminator.
                kel_language().WriteStringLiteral(c.text.data(), static_cast<int>(c.text.size()));
            }));
        }
        return literals;
    }
};

// For each string, three things are checked. An ASCII journal may hold nothing but LF and
// printable ASCII. The literal must parse by the language's rules. It must also yield the expected
// units. Both sides go through UnitsText, so a mismatch is shown as readable text.
TEST_P(LiteralReadBack, EveryStringReadsBackExactly) {
    const Target t = GetParam();
    const std::vector<Tricky> table = TrickyStrings();
    const std::vector<std::string> literals = WriteAll(table);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        const std::string &code = literals[i];
        // The range 0x20 to 0x7E excludes tab, CR and DEL, so these characters must appear escaped
        // in an ASCII journal even when they are legal inside a literal.
        if (t.format == KEL_FILE_FORMAT_ASCII) {
            for (unsigned char b : code)
                ASSERT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "not ASCII";
        }
        Units value;
        std::string why;
        // Only the first 300 characters of the literal are shown, because the long entries produce
        // very large literals.
        ASSERT_TRUE(ReadLiteral(t.language, code, value, why))
            << why << "\n" << code.substr(0, 300);
        EXPECT_EQ(UnitsText(value), UnitsText(Expected(t.language, table[i].text)))
            << code.substr(0, 300);
    }
}

// A string that cannot be carried in UTF-8 is logged as it is written.
TEST_P(LiteralReadBack, BytesThatAreNotUtf8AreLogged) {
    // Checks that a valid UTF-8 string logs nothing. It then checks that a string with one bad
    // byte is logged with its count by every language except C++.
    const Target t = GetParam();
    StartJournal(t.language, t.format, "literal" + std::string(KEL_get_journal_extension()));
    // The syslog is cleared after StartJournal, so that messages from starting the journal are not
    // counted.
    basalt_test::ClearSyslog();
    Captured([] { kel_language().WriteStringLiteral("caf\xC3\xA9", -1); });
    EXPECT_EQ(basalt_test::SyslogText().find("not UTF-8"), std::string::npos);
    // The syslog is not cleared between the two writes, so the C++ check also relies on the first
    // write having logged nothing.
    Captured([] { kel_language().WriteStringLiteral("a\xFF" "b", -1); });
    if (t.language == KEL_LANGUAGE_CPP)
        EXPECT_EQ(basalt_test::SyslogText().find("not UTF-8"), std::string::npos)
            << "C++ keeps the bytes";
    else
        EXPECT_NE(basalt_test::SyslogText().find("1 that are not UTF-8"), std::string::npos)
            << basalt_test::SyslogText();
}

// ---- the real compilers ----

bool Installed(const char *tool) {
    // Asks the shell with "command -v" and throws away all output; std::system gives 0 only when
    // the tool is found.
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs the command through the shell with stderr merged into stdout, so that compiler errors
// appear in the returned text. It reads in 4096-byte chunks until EOF. status receives pclose's
// wait status, which is 0 on success, or -1 when popen fails.
std::string RunCommand(const std::string &command, int &status) {
    std::string output;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    status = pclose(pipe);
    return output;
}

// A program holding every literal that prints the value of each, one line
// per string: UTF-16 units (C#, Java) or bytes (C++) in hexadecimal.
std::string Program(KEL_journal_language_t language, const std::vector<std::string> &literals) {
    // Each literal is pasted unchanged as the right side of s[i] = ...;. The printed format, each
    // unit as four hex digits followed by a space, must match UnitsText, because the test compares
    // each output line against it.
    std::string body;
    for (size_t i = 0; i < literals.size(); ++i)
        body += "    s[" + std::to_string(i) + "] = " + literals[i] + ";\n";
    const std::string count = std::to_string(literals.size());
    if (language == KEL_LANGUAGE_JAVA)
        return "public class T {\n  public static void main(String[] a) {\n"
               "    String[] s = new String[" + count + "];\n" + body +
               "    for (String x : s) {\n      StringBuilder b = new StringBuilder();\n"
               "      for (int i = 0; i < x.length(); ++i) b.append(String.format(\"%04x \", "
               "(int)x.charAt(i)));\n      System.out.println(b);\n    }\n  }\n}\n";
    if (language == KEL_LANGUAGE_CS)
        return "public class T {\n  public static void Main() {\n"
               "    string[] s = new string[" + count + "];\n" + body +
               "    foreach (string x in s) {\n      var b = new System.Text.StringBuilder();\n"
               "      foreach (char c in x) b.Append(((int)c).ToString(\"x4\")).Append(' ');\n"
               "      System.Console.WriteLine(b);\n    }\n  }\n}\n";
    // This minimal QXString accepts both forms the C++ journal writes: a plain literal, and
    // QXString("...", QXString::UTF8). It keeps the bytes up to the first NUL, and the table holds
    // no NUL byte. Each byte is printed through unsigned char, so 0xFF prints as 00ff.
    return "#include <cstdio>\n#include <string>\n"
           "struct QXString {\n  enum Encoding { UTF8 };\n  std::string s;\n"
           "  QXString() {}\n  QXString(const char *t) : s(t) {}\n"
           "  QXString(const char *t, Encoding) : s(t) {}\n};\n"
           "int main() {\n  QXString s[" + count + "];\n" + body +
           "  for (unsigned i = 0; i < " + count + "; ++i) {\n"
           "    for (size_t k = 0; k < s[i].s.size(); ++k) "
           "std::printf(\"%04x \", (unsigned)(unsigned char)s[i].s[k]);\n"
           "    std::printf(\"\\n\");\n  }\n  return 0;\n}\n";
}

// Visual Basic has no compiler here: its reader above checks it.
class CompiledLiterals : public LiteralReadBack {};

// Compiles and runs a program holding every literal, then checks the value each string has at run
// time. The test is skipped when the compiler is missing, and C# also needs mono to run the
// result.
TEST_P(CompiledLiterals, ProgramReceivesEveryString) {
    const Target t = GetParam();
    const char *tool = t.language == KEL_LANGUAGE_JAVA ? "javac"
                       : t.language == KEL_LANGUAGE_CS ? "mcs"
                                                        : "g++";
    if (!Installed(tool) || (t.language == KEL_LANGUAGE_CS && !Installed("mono")))
        GTEST_SKIP() << tool << " is not installed";
    const std::vector<Tricky> table = TrickyStrings();
    const std::vector<std::string> literals = WriteAll(table);
    // The journal is stopped before the source file is written.
    StopJournal();
    const std::string source = PathOf(t.language == KEL_LANGUAGE_JAVA ? "T.java"
                                      : t.language == KEL_LANGUAGE_CS ? "T.cs"
                                                                       : "t.cxx");
    // Written in the journal's own encoding by the journal writer.
    ASSERT_EQ(KEL_write_file(source.c_str(), Program(t.language, literals).c_str(), t.format), 0);
    if (t.language == KEL_LANGUAGE_JAVA && t.format == KEL_FILE_FORMAT_UTF8) {
        // Java journals carry no UTF-8 byte-order mark.
        journal_test::WriteBytes(source, journal_test::ReadBytes(source).substr(3));
    }
    std::string compile;
    std::string run;
    if (t.language == KEL_LANGUAGE_JAVA) {
        // The "UTF-16" decoder reads the byte order from the byte-order mark at the start of the
        // file, so one name serves both UTF-16 formats. With US-ASCII, javac rejects any byte
        // above 0x7F in the source.
        const char *encoding = t.format == KEL_FILE_FORMAT_UTF16LE   ? "UTF-16"
                               : t.format == KEL_FILE_FORMAT_UTF16BE ? "UTF-16"
                               : t.format == KEL_FILE_FORMAT_UTF8    ? "UTF-8"
                                                                     : "US-ASCII";
        compile = "javac -encoding " + std::string(encoding) + " -d " + m_dir + " " + source;
        run = "java -cp " + m_dir + " T";
    } else if (t.language == KEL_LANGUAGE_CS) {
        compile = "mcs -out:" + m_dir + "/t.exe " + source;
        run = "mono " + m_dir + "/t.exe";
    } else {
        // Trigraphs read, as some compilers of the host do.
        compile = "g++ -std=c++11 -trigraphs -x c++ -o " + m_dir + "/t " + source;
        run = m_dir + "/t";
    }
    int status = 0;
    const std::string compiler_output = RunCommand(compile, status);
    ASSERT_EQ(status, 0) << compiler_output;
    const std::string output = RunCommand(run, status);
    ASSERT_EQ(status, 0) << output.substr(0, 2000);
    // Walks the output one line per table entry. A trailing CR is dropped, so output written with
    // CR LF line ends compares the same. A missing line fails that entry and stops the loop.
    size_t at = 0;
    for (const Tricky &c : table) {
        SCOPED_TRACE(c.name);
        const size_t end = output.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "missing output line";
        std::string line = output.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at = end + 1;
        EXPECT_EQ(line, UnitsText(Expected(t.language, c.text)));
    }
}

// Visual Basic, C# and Java run in all four file formats; C++ runs only with ASCII.
INSTANTIATE_TEST_SUITE_P(
    LanguagesAndFormats, LiteralReadBack,
    ::testing::Values(Target{KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII},
                      Target{KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE},
                      Target{KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16BE},
                      Target{KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8},
                      Target{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_ASCII},
                      Target{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16LE},
                      Target{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16BE},
                      Target{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8},
                      Target{KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_ASCII},
                      Target{KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF16LE},
                      Target{KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF16BE},
                      Target{KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF8},
                      Target{KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII}),
    [](const ::testing::TestParamInfo<Target> &info) { return TargetName(info.param); });

// The same pairs as above without Visual Basic.
INSTANTIATE_TEST_SUITE_P(
    LanguagesAndFormats, CompiledLiterals,
    ::testing::Values(Target{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_ASCII},
                      Target{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16LE},
                      Target{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16BE},
                      Target{KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8},
                      Target{KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_ASCII},
                      Target{KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF16LE},
                      Target{KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF16BE},
                      Target{KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF8},
                      Target{KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII}),
    [](const ::testing::TestParamInfo<Target> &info) { return TargetName(info.param); });

// Ordinary strings keep their plain forms; only what cannot stand raw is
// written another way.
TEST_F(JournalTest, LiteralFormsOfSpecialCharacters) {
    // Each case pairs an input with the exact literal the writer must produce for it.
    struct Case {
        KEL_journal_language_t language;
        KEL_file_format_t format;
        const char *text;
        const char *literal;
    };
    const Case cases[] = {
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "\xE2\x80\x9Cx\xE2\x80\x9D",
         "ChrW(8220) & \"x\" & ChrW(8221)"},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "a\xE2\x80\xA8", "\"a\" & ChrW(8232)"},
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "x\xED\xA0\x80", "\"x\" & ChrW(55296)"},
        // The last piece ends the literal, not the line: a continuation
        // followed by the end of the statement would not compile.
        {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "a\nb\n", "\"a\" & vbLf _\n & \"b\" & vbLf"},
        {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8, "a\xE2\x80\xA8" "b\xC2\x85",
         "\"a\\u2028b\\u0085\""},
        {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16LE, "\xED\xA0\x80", "\"\\ud800\""},
        {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8, "a\xFF", "\"a\\ufffd\""},
        {KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF8, "a\xE2\x80\xA8\xED\xB0\x80",
         "\"a\xE2\x80\xA8\\udc00\""},
        {KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "a?\?/b?\?c", "\"a?\\?/b?\\?c\""},
        {KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "a?b", "\"a?b\""},
    };
    for (const Case &c : cases) {
        // The journal state is reset to its default before each case, so no case inherits an open
        // journal from the one before.
        KEL_set_journal_state(Orv::Kel::JournalState());
        StartJournal(c.language, c.format, "j" + std::string(".txt"));
        EXPECT_EQ(Captured([&] { kel_language().WriteStringLiteral(c.text, -1); }), c.literal)
            << c.literal;
    }
}

// Long strings: Java joins pieces at run time (a constant holds at most
// 65,535 bytes), C++ writes adjacent literals, Visual Basic breaks its lines.
TEST_F(JournalTest, LongStringsAreBuiltFromPieces) {
    // Checks the joining form of each language on a string of 100000 'x': where the pieces meet
    // and how the literal begins and ends. It does not check piece sizes. Between languages, the
    // journal state is reset.
    const std::string text(100000, 'x');
    StartJournal(KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF8, "J.java");
    std::string java = Captured([&] { kel_language().WriteStringLiteral(text.c_str(), -1); });
    EXPECT_EQ(java.substr(0, 2), "\"x");
    EXPECT_NE(java.find("\".concat(\""), std::string::npos);
    // The Java form ends in x") because the final piece is a .concat argument.
    EXPECT_EQ(java.substr(java.size() - 3), "x\")");
    KEL_set_journal_state(Orv::Kel::JournalState());
    StartJournal(KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "j.cxx");
    std::string cpp = Captured([&] { kel_language().WriteStringLiteral(text.c_str(), -1); });
    EXPECT_NE(cpp.find("x\" \"x"), std::string::npos);
    KEL_set_journal_state(Orv::Kel::JournalState());
    StartJournal(KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "j.vb");
    std::string vb = Captured([&] { kel_language().WriteStringLiteral(text.c_str(), -1); });
    // Visual Basic continues a line with " _", then starts the next line with & and a new literal.
    EXPECT_NE(vb.find("x\" _\n & \"x"), std::string::npos);
}

} // namespace
} // namespace languages_test
