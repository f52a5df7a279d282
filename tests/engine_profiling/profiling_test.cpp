// Profiling of wrapped calls: the counts and times of nested, failing and
// excepting calls, the profile file read back as XML, and the misuses the
// profiler reports.
#include <gtest/gtest.h>

#include <dirent.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "basalt/callback.h"
#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/testing.h"
#include "kelcore/call.hpp"
#include "kelcore/profiling.h"
#include "kelcore/registry.hpp"
#include "support/reports.hpp"

namespace {

// Drives the profiler through wrapped calls under a fake clock and checks the profile file it
// writes, both as raw text and as parsed by libxml2 into Profile and Method records. The Profiling
// fixture makes a temporary folder, points the profile there, fixes the clock and the header
// values, and removes the folder afterwards. Its Start, Call and Excepting helpers open a call,
// advance the clock and close the call the way a wrapped method would. Tests cover the counts and
// times of nested, failing and excepting calls, escaping, numbered default files, pairing of start
// and stop, misuse reports, closing the file on every path, and files that cannot be opened.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using kel_test::ReportTexts;

// The names in a folder, sorted.
std::vector<std::string> Files(const std::string &folder) {
    // Lists the folder's entries except "." and "..", sorted so the comparison does not depend on
    // readdir order. A folder that cannot be opened gives an empty list.
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int OpenFiles() {
    int n = 0;
    // Counts the entries of /proc/self/fd, the process's open descriptors. The count includes
    // opendir's own descriptor and "." and "..", but these are the same on every call, so counts
    // taken before and after can be compared.
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++n;
        closedir(dir);
    }
    return n;
}

// One <Method> element of a profile.
struct Method {
    std::string klass, name, type;
    // Counts and times default to zero for a missing attribute, since Attribute then gives "" and
    // atoi or atof of "" is 0.
    int calls = 0, fails = 0, exceptions = 0;
    double cpu = 0, elapsed = 0;
};

// A profile as libxml2 reads it.
struct Profile {
    bool parsed = false;
    std::map<std::string, std::string> root; // attributes of <JournalProfile>
    // -1 means no <TotalTime> element was read.
    double total_cpu = -1, total_elapsed = -1;
    std::vector<Method> methods; // in file order
    // Returns the first method matching class, name and type, or null.
    const Method *Find(const std::string &klass, const std::string &name,
                       const std::string &type) const {
        for (const Method &m : methods)
            if (m.klass == klass && m.name == name && m.type == type)
                return &m;
        return nullptr;
    }
};

// Copies an attribute's value, or "" when it is absent, and frees libxml2's buffer.
std::string Attribute(xmlNode *node, const char *name) {
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    std::string text = value != nullptr ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return text;
}

Profile ReadProfile(const std::string &path) {
    Profile profile;
    // NONET keeps the parser off the network and NOERROR silences its error output. A file that
    // does not parse leaves parsed false.
    xmlDoc *doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
    if (doc == nullptr)
        return profile;
    profile.parsed = true;
    xmlNode *root = xmlDocGetRootElement(doc);
    // Only a <JournalProfile> root is read; any other root gives a parsed profile with no data.
    if (root != nullptr && xmlStrcmp(root->name, BAD_CAST "JournalProfile") == 0) {
        // Every root attribute is kept, so tests can check exactly which header attributes were
        // written.
        for (xmlAttr *a = root->properties; a != nullptr; a = a->next)
            profile.root[reinterpret_cast<const char *>(a->name)] =
                Attribute(root, reinterpret_cast<const char *>(a->name));
        for (xmlNode *node = root->children; node != nullptr; node = node->next) {
            // Text and other non-element nodes between elements are skipped.
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (xmlStrcmp(node->name, BAD_CAST "TotalTime") == 0) {
                profile.total_cpu = std::atof(Attribute(node, "cpu_time").c_str());
                profile.total_elapsed = std::atof(Attribute(node, "elapsed_time").c_str());
            } else if (xmlStrcmp(node->name, BAD_CAST "Method") == 0) {
                Method m;
                m.klass = Attribute(node, "class");
                m.name = Attribute(node, "name");
                m.type = Attribute(node, "type");
                m.calls = std::atoi(Attribute(node, "call_count").c_str());
                m.fails = std::atoi(Attribute(node, "fail_count").c_str());
                m.exceptions = std::atoi(Attribute(node, "exception_count").c_str());
                m.cpu = std::atof(Attribute(node, "cpu_time").c_str());
                m.elapsed = std::atof(Attribute(node, "elapsed_time").c_str());
                profile.methods.push_back(m);
            }
        }
    }
    xmlFreeDoc(doc);
    return profile;
}

class Profiling : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so pattern then holds the new folder's name.
        char pattern[] = "/tmp/kel_profile_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/calls.profile";
        KEL_set_profile_filename(m_path.c_str());
        // The fake clock and the fixed header values make the times and header text exact.
        basalt_test::UseFakeClock();
        basalt_test::SetVersionText("QX 12.0");
        basalt_test::SetUserName("tester");
        basalt_test::SetTimestamp("Mon Jan  1 00:00:00 2024");
        basalt_test::ClearReports();
    }
    void TearDown() override {
        // Puts the error mode back to Return in case a test left it at Throw.
        basalt_test::SetInternalErrorMode(basalt_test::ErrorMode::Return);
        // The folder and its contents are removed through the shell; a failure here is reported as
        // a test failure.
        const std::string command = "rm -rf '" + m_dir + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
    }

    static void Start(const char *klass, const char *method,
                      KEL_method_type_t type = KEL_METHOD_CALL) {
        // A null klass passes no class record. KEL_METHOD_CALL goes through KEL_start_call and
        // every other type through the property form; no object is passed.
        KEL_type_class_s *record = klass != nullptr ? KEL_lookup_or_create_class(klass) : nullptr;
        if (type == KEL_METHOD_CALL)
            KEL_start_call(record, method, nullptr);
        else
            KEL_start_property_call(record, type, method, nullptr);
        KEL_end_of_arguments();
    }
    // A call that takes the given CPU and elapsed time.
    static void Call(const char *klass, const char *method, double cpu, double elapsed,
                     KEL_method_type_t type = KEL_METHOD_CALL, int code = 0) {
        Start(klass, method, type);
        // The clock advance between start and end is exactly the time charged to the call. code is
        // the result given to KEL_end_call, and a non-zero code counts as a fail.
        basalt_test::AdvanceClock(cpu, elapsed);
        KEL_end_call(code);
    }
    // A call whose implementation raises, made by a native caller: the call
    // ends with the error's code as an exception and the error goes on.
    static void Excepting(const char *klass, const char *method, int code) {
        Start(klass, method);
        try {
            try {
                ERROR_raise(__FILE__, __LINE__, code, "failed");
            } catch (const Orv::Error::Exception &error) {
                // KEL_had_exception is told of the code first. When it answers true the error is
                // rethrown at once and KEL_end_call is skipped; otherwise the call is ended with
                // the code.
                if (KEL_had_exception(error.askCode()))
                    error.reThrow();
                KEL_end_call(error.askCode());
            }
        } catch (const Orv::Error::Exception &error) {
            // On either branch the error that reaches the native caller keeps its code.
            EXPECT_EQ(error.askCode(), code);
        }
    }

    std::string m_dir;
    std::string m_path;
};

TEST_F(Profiling, CountsAndTimesNestedFailingAndExceptingCalls) {
    KEL_start_profiling();
    basalt_test::AdvanceClock(0.25, 0.5); // outside any call
    Start("Widget", "Run");
    basalt_test::AdvanceClock(1, 2);
    Call("Widget", "Size", 0.5, 0.25, KEL_METHOD_PROPERTY_GET);
    Call("Widget", "Size", 0.5, 0.25, KEL_METHOD_PROPERTY_SET, 3);
    basalt_test::AdvanceClock(1, 1);
    KEL_end_call(0);
    Call("Widget", "Run", 0.125, 0.125);
    Call("Gadget", "Run", 0.25, 0.25, KEL_METHOD_CALL, 7);
    Excepting("Gadget", "Run", 9);
    Call("Widget", "Run", 2, 2, KEL_METHOD_PROPERTY_GET);
    // A call with no class is listed under the class "<null>".
    Call(nullptr, "Loose", 0, 0.001);
    KEL_stop_profiling();

    EXPECT_TRUE(ReportTexts(basalt_test::ReportKind::Internal).empty());
    const Profile profile = ReadProfile(m_path);
    ASSERT_TRUE(profile.parsed) << ReadFile(m_path);
    EXPECT_EQ(profile.root, (std::map<std::string, std::string>{
                                {"version", "QX 12.0"},
                                {"user", "tester"},
                                {"time", "Mon Jan  1 00:00:00 2024"}}));
    // The totals include time outside calls. CPU is 0.25+1+0.5+0.5+1+0.125+0.25+2 = 5.625, and
    // elapsed is 0.5+2+0.25+0.25+1+0.125+0.25+2+0.001 = 6.376.
    EXPECT_DOUBLE_EQ(profile.total_cpu, 5.625);
    EXPECT_DOUBLE_EQ(profile.total_elapsed, 6.376);
    // Six entries, because a method and a property_get of the same class and name are kept apart.
    ASSERT_EQ(profile.methods.size(), 6u);

    struct Expected {
        const char *klass, *name, *type;
        int calls, fails, exceptions;
        double cpu, elapsed;
    };
    // Widget.Run as a method gets the outer call's 1+0.5+0.5+1 = 3 CPU plus the later 0.125,
    // making 3.125. Gadget.Run fails twice, with codes 7 and 9, and one of those fails is an
    // exception that took no clock time.
    const Expected expected[] = {
        // the outer call's time includes its inner calls
        {"Widget", "Run", "method", 2, 0, 0, 3.125, 3.625},
        {"Widget", "Size", "property_get", 1, 0, 0, 0.5, 0.25},
        {"Widget", "Size", "property_set", 1, 1, 0, 0.5, 0.25},
        {"Gadget", "Run", "method", 2, 2, 1, 0.25, 0.25},
        {"Widget", "Run", "property_get", 1, 0, 0, 2, 2},
        {"<null>", "Loose", "method", 1, 0, 0, 0, 0.001},
    };
    for (const Expected &e : expected) {
        const Method *m = profile.Find(e.klass, e.name, e.type);
        ASSERT_NE(m, nullptr) << e.klass << "." << e.name << " " << e.type;
        EXPECT_EQ(m->calls, e.calls) << e.klass << "." << e.name << " " << e.type;
        EXPECT_EQ(m->fails, e.fails) << e.klass << "." << e.name << " " << e.type;
        EXPECT_EQ(m->exceptions, e.exceptions) << e.klass << "." << e.name << " " << e.type;
        EXPECT_DOUBLE_EQ(m->cpu, e.cpu) << e.klass << "." << e.name << " " << e.type;
        EXPECT_DOUBLE_EQ(m->elapsed, e.elapsed) << e.klass << "." << e.name << " " << e.type;
    }
    // Methods of one name share a bucket; the newest entry leads it.
    int gadget = -1, widget = -1;
    for (int i = 0; i < static_cast<int>(profile.methods.size()); ++i) {
        const Method &m = profile.methods[i];
        if (m.name == "Run" && m.type == "method")
            (m.klass == "Gadget" ? gadget : widget) = i;
    }
    // Gadget.Run was entered after Widget.Run, so it is written directly before it.
    EXPECT_EQ(gadget + 1, widget);
    // The lines as written.
    EXPECT_NE(ReadFile(m_path).find(
                  "<Method class=\"Widget\" name=\"Size\" type=\"property_set\" call_count=\"1\" "
                  "fail_count=\"1\" exception_count=\"0\"\n"
                  "    cpu_time=\" 0.500\" elapsed_time=\" 0.250\"/>\n"),
              std::string::npos)
        << ReadFile(m_path);
}

// Header values are attribute values: whatever they hold, the file stays
// well-formed and reads back as written.
TEST_F(Profiling, StopWithoutCallsWritesTheFrameWithEscapedValues) {
    // Quotes, ampersands, angle brackets and a tab in the header must come out as entities. A
    // single quote is left as it is, since values sit in double quotes.
    basalt_test::SetVersionText("QX \"12\" & <more>");
    basalt_test::SetUserName("o'brien\t<admin>");
    KEL_start_profiling();
    // With no calls only the totals are written. Times are padded to a fixed width, as " 1.500"
    // and "12.250" show.
    basalt_test::AdvanceClock(1.5, 12.25);
    KEL_stop_profiling();
    EXPECT_EQ(ReadFile(m_path),
              "<JournalProfile version=\"QX &quot;12&quot; &amp; &lt;more&gt;\" "
              "user=\"o'brien&#9;&lt;admin&gt;\" time=\"Mon Jan  1 00:00:00 2024\">\n"
              "<TotalTime cpu_time=\" 1.500\" elapsed_time=\"12.250\"/>\n"
              "</JournalProfile>\n");
    const Profile profile = ReadProfile(m_path);
    ASSERT_TRUE(profile.parsed);
    EXPECT_EQ(profile.root.at("version"), "QX \"12\" & <more>");
    EXPECT_EQ(profile.root.at("user"), "o'brien\t<admin>");
}

TEST_F(Profiling, NamesOfClassesAndMethodsAreEscaped) {
    KEL_start_profiling();
    // Angle brackets, quotes and ampersands in class and method names must survive the trip
    // through the parser.
    Call("List<int>", "Get\"&\"Set", 0, 0);
    KEL_stop_profiling();
    const Profile profile = ReadProfile(m_path);
    ASSERT_TRUE(profile.parsed) << ReadFile(m_path);
    EXPECT_NE(profile.Find("List<int>", "Get\"&\"Set", "method"), nullptr);
}

TEST_F(Profiling, StopsWithoutANameWriteNumberedProfiles) {
    // Without a filename, profiles go to the current folder, numbered from 1. The test therefore
    // works inside its temporary folder and changes back afterwards.
    char *cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    KEL_set_profile_filename(nullptr);
    for (int i = 0; i < 2; ++i) {
        KEL_start_profiling();
        Call("Widget", "Run", 0, 0);
        KEL_stop_profiling();
    }
    ASSERT_EQ(chdir(cwd), 0);
    // getcwd with a null buffer allocated cwd, so it is released with free.
    free(cwd);
    EXPECT_EQ(ReadProfile(m_dir + "/kel1.profile").methods.size(), 1u);
    EXPECT_EQ(ReadProfile(m_dir + "/kel2.profile").methods.size(), 1u)
        << "each stop starts from an empty table";
}

// Names are the callers' own and may go before the profile is written.
TEST_F(Profiling, KeepsItsOwnCopiesOfTheNames) {
    KEL_start_profiling();
    {
        // The name's buffer is destroyed when this block ends, before stop writes the profile.
        const std::string method = "AMethodNamedInABufferOfItsOwn";
        Call("Widget", method.c_str(), 0, 0);
    }
    KEL_stop_profiling();
    EXPECT_NE(ReadProfile(m_path).Find("Widget", "AMethodNamedInABufferOfItsOwn", "method"),
              nullptr);
}

TEST_F(Profiling, StartAndStopArePairedAndLeaveNoCallbacks) {
    // A stop without a start only adds a note.
    KEL_stop_profiling();
    EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Note).size(), 1u);
    EXPECT_EQ(ReadFile(m_path), "") << "a stop without a start writes nothing";

    Call("Widget", "Run", 0, 0); // the class is made once for the process
    // Leak checking starts after the class record exists, so that record is not counted.
    basalt_test::ScopedLeakCheck leaks;
    KEL_start_profiling();
    // The second start is noted, and it must not register its callbacks twice: each reason then
    // has one function.
    KEL_start_profiling();
    EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Note).size(), 2u);
    const int start = CALLBACK_ask_reason_number("KEL start call");
    const int error = CALLBACK_ask_reason_number("KEL on error");
    const int end = CALLBACK_ask_reason_number("KEL end call");
    EXPECT_EQ(basalt_test::FunctionCount(start), 1);
    EXPECT_EQ(basalt_test::FunctionCount(error), 1);
    EXPECT_EQ(basalt_test::FunctionCount(end), 1);
    Call("Widget", "Run", 1, 1);
    // Stop removes all three callbacks and frees what the profile used.
    KEL_stop_profiling();
    EXPECT_EQ(basalt_test::FunctionCount(start), 0);
    EXPECT_EQ(basalt_test::FunctionCount(error), 0);
    EXPECT_EQ(basalt_test::FunctionCount(end), 0);
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();
    EXPECT_EQ(ReadProfile(m_path).methods.size(), 1u);

    // Calls after the stop are not counted in the next profile.
    Call("Widget", "Later", 1, 1);
    // This profile has no methods, so the Later call made between profiles was not counted.
    KEL_start_profiling();
    KEL_stop_profiling();
    EXPECT_TRUE(ReadProfile(m_path).methods.empty());
}

TEST_F(Profiling, CallbacksWithoutTheirStartAreInternalErrors) {
    // Outer began before profiling, so its error and end callbacks reach the profiler with no
    // matching start.
    Start("Widget", "Outer"); // began before profiling
    KEL_start_profiling();
    // A non-zero code brings both the error and the end callback, and each is reported.
    KEL_end_call(4);
    EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Internal),
              (std::vector<std::string>{"unexpected error call back for Widget.Outer",
                                        "unexpected end call back for Widget.Outer"}));
    KEL_stop_profiling();
    basalt_test::ClearReports();

    Start("Widget", "Outer");
    KEL_start_profiling();
    Call("Widget", "Inner", 1, 1);
    // After a profiled inner call, the same mismatch is reported with "with no start callback"
    // added.
    KEL_end_call(4);
    EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Internal),
              (std::vector<std::string>{
                  "unexpected error call back for Widget.Outer with no start callback",
                  "unexpected end call back for Widget.Outer with no start callback"}));
    KEL_stop_profiling();
}

// The same method called inside itself shares its entry's one timer.
TEST_F(Profiling, RecursiveCallIsAnAssertionAboveCheckingLevelZero) {
    for (int level : {0, 1}) {
        // Level 0 skips the assertion, but at both levels the outer end is then reported as having
        // no start.
        basalt_test::ScopedCheckingLevel checking(level);
        basalt_test::ClearReports();
        KEL_start_profiling();
        Start("Widget", "Run");
        Call("Widget", "Run", 1, 1);
        KEL_end_call(0);
        KEL_stop_profiling();
        EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Assertion),
                  level == 0 ? std::vector<std::string>{}
                             : std::vector<std::string>{"!current_call_stats->timer_going"});
        EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Internal),
                  std::vector<std::string>{
                      "unexpected end call back for Widget.Run with no start callback"});
    }
}

// A stop inside a call writes the running entry with an internal error; the
// file is closed and the table emptied even when that error throws.
TEST_F(Profiling, StopInsideACallClosesTheFileOnEveryPath) {
    Call("Widget", "Run", 0, 0); // the class is made once for the process
    // The descriptor count is taken before profiling, so a file still open after the throwing stop
    // would show.
    const int files = OpenFiles();
    basalt_test::ScopedLeakCheck leaks;
    KEL_start_profiling();
    Start("Widget", "Run");
    // Stopping with Run still open writes its entry and reports the running timer; the call is
    // ended afterwards.
    KEL_stop_profiling();
    KEL_end_call(0);
    EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Internal),
              std::vector<std::string>{"timer should not still be going"});
    EXPECT_EQ(ReadProfile(m_path).methods.size(), 1u);

    // In Throw mode the same internal error escapes from KEL_stop_profiling, yet the file must
    // still be closed and the table freed.
    basalt_test::SetInternalErrorMode(basalt_test::ErrorMode::Throw);
    KEL_start_profiling();
    Start("Widget", "Run");
    EXPECT_THROW(KEL_stop_profiling(), Orv::Error::Exception);
    basalt_test::SetInternalErrorMode(basalt_test::ErrorMode::Return);
    KEL_end_call(0);
    EXPECT_EQ(OpenFiles(), files);
    EXPECT_TRUE(leaks.Clean()) << leaks.Report();

    // A fresh start after the throw begins with an empty table.
    KEL_start_profiling();
    KEL_stop_profiling();
    EXPECT_TRUE(ReadProfile(m_path).methods.empty());
}

// A profile that cannot be made is an internal error naming the file and the
// reason; whatever holds the name is left as it is.
TEST_F(Profiling, ProfileThatCannotBeOpenedIsAnInternalError) {
    const std::string fifo = m_dir + "/fifo.profile";
    // A FIFO at the profile name must be neither opened nor replaced.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char *reason;
    };
    const Case cases[] = {
        {m_dir + "/missing/calls.profile", "No such file or directory"},
        // Renamed over, a device or a pipe at the name would be replaced.
        {fifo, "the name is held by something that is not a file"},
    };
    Call("Widget", "Run", 0, 0); // the class is made once for the process
    for (const Case &c : cases) {
        basalt_test::ClearReports();
        KEL_set_profile_filename(c.path.c_str());
        // Leak checking runs per case: a failed open must free whatever the start allocated.
        basalt_test::ScopedLeakCheck leaks;
        KEL_start_profiling();
        Call("Widget", "Run", 1, 1);
        KEL_stop_profiling();
        EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Internal),
                  std::vector<std::string>{"could not open profile file " + c.path + ": " +
                                           c.reason});
        EXPECT_TRUE(leaks.Clean()) << leaks.Report();
    }
    struct stat info;
    // lstat checks the name itself rather than what it points to: it must still be the FIFO.
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // Neither case leaves any other file in the folder.
    EXPECT_EQ(Files(m_dir), std::vector<std::string>{"fifo.profile"});
}

// Names and values are the callers' bytes: the profile is UTF-8 XML
// whatever they are, with the test log's escapes for bytes that are not
// UTF-8 and for characters XML cannot carry.
TEST_F(Profiling, AnyBytesMakeWellFormedUtf8) {
    // The user name holds a byte that is not UTF-8; it must come back as a lowercase \x escape.
    basalt_test::SetUserName("j\xF6rg");
    KEL_start_profiling();
    Call("Kl\xE4sse\x01", "M\xC3\xA9thode", 0, 0);
    KEL_stop_profiling();
    const Profile profile = ReadProfile(m_path);
    ASSERT_TRUE(profile.parsed) << ReadFile(m_path);
    EXPECT_EQ(profile.root.at("user"), "j\\xf6rg");
    EXPECT_NE(profile.Find("Kl\\xe4sse\\u0001", "M\xC3\xA9thode", "method"), nullptr)
        << ReadFile(m_path);
}

} // namespace
