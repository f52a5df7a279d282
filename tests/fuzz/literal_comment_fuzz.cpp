// The literal and comment writers of every journal language, in every file
// format the language allows: any recorded text written as a string literal
// reads back, by the language's own rules, as exactly that text (UTF-16
// units for the managed languages, the bytes for C++), and written as a
// comment or as a statement's trailing comment it never ends the comment
// early: every line it takes is a comment line, and the next statement
// stands on a line of its own.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "basalt/sm.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/journal/language_select.hpp"
#include "fuzz_support.hpp"
#include "support/utf8.hpp"
#include "kelcore/emitter.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "language_readers.hpp"

namespace {

using languages_test::Units;

struct Target {
    KEL_journal_language_t language;
    KEL_file_format_t format;
    const char *file;
};

// C++ journals are ASCII only.
const Target kTargets[] = {
    {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_ASCII, "a.vb"},
    {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16LE, "le.vb"},
    {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF16BE, "be.vb"},
    {KEL_LANGUAGE_VB, KEL_FILE_FORMAT_UTF8, "u.vb"},
    {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_ASCII, "a.cs"},
    {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16LE, "le.cs"},
    {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF16BE, "be.cs"},
    {KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8, "u.cs"},
    {KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_ASCII, "A.java"},
    {KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF16LE, "Le.java"},
    {KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF16BE, "Be.java"},
    {KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF8, "U.java"},
    {KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII, "a.cxx"},
};

// Text written while a capture is open, as the journal tests take it.
template <typename Body>
std::string Captured(Body body) {
    kel_push_capture();
    body();
    char *text = kel_pop_capture();
    std::string result = text != nullptr ? text : "";
    SM_free(text);
    return result;
}

// The journal's bytes from offset on, as UTF-8 text. A UTF-16 unit that is
// a lone surrogate is kept as its three bytes, which the readers refuse: a
// journal holding one is not well-formed.
std::string DecodeFrom(const std::string &bytes, std::size_t offset, KEL_file_format_t format) {
    if (format == KEL_FILE_FORMAT_ASCII || format == KEL_FILE_FORMAT_UTF8)
        return bytes.substr(offset);
    fuzz::Check((bytes.size() - offset) % 2 == 0, "odd number of bytes in a UTF-16 journal");
    const bool little = format == KEL_FILE_FORMAT_UTF16LE;
    std::vector<std::uint32_t> units;
    for (std::size_t i = offset; i + 1 < bytes.size(); i += 2) {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(little ? (a | (b << 8)) : ((a << 8) | b));
    }
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        AppendUtf8(out, c);
    }
    return out;
}

bool IsCommentLine(const std::string &line, const std::string &marker) {
    const std::size_t start = line.find_first_not_of(' ');
    return start != std::string::npos && line.compare(start, marker.size(), marker) == 0;
}

// The value a literal of the text must have: UTF-16 units for the managed
// languages, the bytes for C++.
struct Expected {
    Units utf16;
    Units bytes;
};

void CheckLiteral(const Target &t, const std::string &text, const Expected &expected) {
    const std::string code = Captured([&] {
        kel_language().WriteStringLiteral(text.data(), static_cast<int>(text.size()));
    });
    if (t.format == KEL_FILE_FORMAT_ASCII) {
        for (unsigned char b : code)
            fuzz::Check(b == '\n' || (b >= 0x20 && b < 0x7F), "a literal in an ASCII journal is not ASCII");
    }
    Units value;
    std::string why;
    if (!languages_test::ReadLiteral(t.language, code, value, why)) {
        std::fprintf(stderr, "%s: %s\n%.300s\n", t.file, why.c_str(), code.c_str());
        fuzz::Fail("a literal does not read");
    }
    if (value != (t.language == KEL_LANGUAGE_CPP ? expected.bytes : expected.utf16)) {
        std::fprintf(stderr, "%s: %.300s\n", t.file, code.c_str());
        fuzz::Fail("a literal reads back as another value");
    }
}

void CheckComment(const Target &t, const std::string &text) {
    const std::string written = Captured([&] { KEL_comment("%s", text.c_str()); });
    std::vector<std::string> lines;
    std::string why;
    if (!languages_test::SourceLines(t.language, written, lines, why)) {
        std::fprintf(stderr, "%s: %s\n", t.file, why.c_str());
        fuzz::Fail("a comment does not read");
    }
    fuzz::Check(!text.empty() || lines.empty(), "an empty comment wrote lines");
    fuzz::Check(text.empty() || !lines.empty(), "a comment wrote no line");
    const std::string marker = languages_test::CommentMarker(t.language);
    for (const std::string &line : lines) {
        if (!IsCommentLine(line, marker)) {
            std::fprintf(stderr, "%s: code: %s\n", t.file, line.c_str());
            fuzz::Fail("a comment ends early");
        }
    }
}

// A statement with the text as its trailing comment, then the next
// statement, read from the file in its own format.
void CheckTrailingComment(const Target &t, const std::string &text, const std::string &path) {
    FILE *file = kel_journal_file();
    fuzz::Check(file != nullptr && std::fflush(file) == 0, "no journal file");
    const long offset = std::ftell(file);
    // Statements stand at the journal's indentation.
    const std::string indent(static_cast<std::size_t>(kel_indentation()), ' ');
    fuzz::Check(offset >= 0, "no journal position");
    KEL_printf("  first = 1");
    kel_add_trailing_comment("%s", text.c_str());
    KEL_printf("\n  second = 2\n");
    // Every write is flushed; closing adds the journal's end.
    const std::string written =
        DecodeFrom(fuzz::ReadFile(path), static_cast<std::size_t>(offset), t.format);
    KEL_set_journal_state(Orv::Kel::JournalState());
    std::vector<std::string> lines;
    std::string why;
    if (!languages_test::SourceLines(t.language, written, lines, why)) {
        std::fprintf(stderr, "%s: %s\n", t.file, why.c_str());
        fuzz::Fail("a trailing comment does not read");
    }
    const std::string marker = languages_test::CommentMarker(t.language);
    const std::string first = indent + "  first = 1 " + marker;
    const char *fault = nullptr;
    if (lines.size() < 2 || lines.front().compare(0, first.size(), first) != 0)
        fault = "the statement does not end in its comment";
    else if (lines.back() != indent + "  second = 2")
        fault = "the next statement is not on a line of its own";
    for (std::size_t i = 1; fault == nullptr && i + 1 < lines.size(); ++i) {
        if (!IsCommentLine(lines[i], marker))
            fault = "a trailing comment ends early";
    }
    if (fault != nullptr) {
        std::fprintf(stderr, "%s:\n%.500s\n", t.file, written.c_str());
        fuzz::Fail(fault);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Recorded text comes as C strings (the literal writer is handed at most
    // a piece of one).
    std::string text(reinterpret_cast<const char *>(data), size);
    text.erase(std::min(text.find('\0'), text.size()));
    const Expected expected{languages_test::ExpectedUtf16(text), Units(data, data + text.size())};
    for (const Target &t : kTargets) {
        static const std::string dir = fuzz::ScratchPath("");
        const std::string path = dir + t.file;
        // A new file rather than the old one cut short, which some file
        // systems write out to disk at once when it is closed.
        std::remove(path.c_str());
        KEL_set_journal_language(t.language);
        KEL_set_file_format(t.format);
        KEL_set_journal_file(path.c_str());
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
        CheckLiteral(t, text, expected);
        CheckComment(t, text);
        CheckTrailingComment(t, text, path);
    }
    return 0;
}
