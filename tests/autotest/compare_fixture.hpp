// A directory of logs to compare, the outcome of one comparison (what it
// raised and what it wrote to the system log), and a check that it leaves
// nothing in the temporary folder.
#ifndef KELCORE_TESTS_AUTOTEST_COMPARE_FIXTURE_HPP
#define KELCORE_TESTS_AUTOTEST_COMPARE_FIXTURE_HPP

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/testing.h"
#include "kelcore/test_compare.hpp"
#include "kelcore/test_print.hpp"

struct CompareOutcome {
    bool raised = false;
    int code = 0;
    std::string message;
    std::string log; // the system log written by the comparison
};

class CompareLogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir_template[] = "/tmp/kel_compare_XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        // A temporary folder the test can look into.
        ASSERT_EQ(mkdir(Path("tmp").c_str(), 0777), 0);
        ASSERT_EQ(chmod(Path("tmp").c_str(), 01777), 0);
        const char *tmpdir = std::getenv("TMPDIR");
        if (tmpdir != nullptr)
            tmpdir_ = tmpdir;
        setenv("TMPDIR", Path("tmp").c_str(), 1);
    }
    void TearDown() override {
        if (tmpdir_)
            setenv("TMPDIR", tmpdir_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        const std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    std::string Path(const std::string &name) const { return dir_ + "/" + name; }

    void Write(const std::string &name, const std::string &text) const {
        std::ofstream out(Path(name), std::ios::binary);
        out << text;
        ASSERT_TRUE(out.good()) << name;
    }

    static std::string Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A log as the writer makes it: declaration, document element, body.
    static std::string Log(const std::string &body, const std::string &encoding = "iso-8859-1") {
        return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<document>\n" + body +
               "</document>\n";
    }

    // Compares two files of the directory (names as given when they hold a
    // '/'), and checks that nothing is left behind.
    CompareOutcome Compare(const std::string &master, const std::string &fresh) {
        const std::string master_path =
            master.find('/') == std::string::npos ? Path(master) : master;
        const std::string new_path = fresh.find('/') == std::string::npos ? Path(fresh) : fresh;
        basalt_test::ClearSyslog();
        CompareOutcome outcome;
        try {
            KEL_test_compare_output(master_path.c_str(), new_path.c_str());
        } catch (const Orv::Error::Exception &error) {
            outcome.raised = true;
            outcome.code = error.askCode();
            outcome.message = error.askMessage();
        }
        outcome.log = basalt_test::SyslogText();
        EXPECT_EQ(LeftBehind(), "") << "after comparing " << master << " and " << fresh;
        return outcome;
    }

    // Names of what is in the temporary folder, one a line: system logs
    // aside (this process's and a child's), which may be made there.
    std::string LeftBehind() const {
        const std::string syslog = ".syslog";
        std::string names;
        DIR *tmp = opendir(Path("tmp").c_str());
        if (tmp == nullptr)
            return "<no temporary folder>";
        while (const dirent *entry = readdir(tmp)) {
            const std::string name = entry->d_name;
            const bool system_log =
                name.size() > syslog.size() &&
                name.compare(name.size() - syslog.size(), syslog.size(), syslog) == 0;
            if (name != "." && name != ".." && !system_log)
                names += "tmp/" + name + "\n";
        }
        closedir(tmp);
        return names;
    }

    std::string dir_;
    std::optional<std::string> tmpdir_;
};

// Logs written through the library's own writers, and the verdict of their
// comparison.
class PrintedLogsTest : public CompareLogsTest {
protected:
    void TearDown() override {
        KEL_test_close_output_file();
        CompareLogsTest::TearDown();
    }

    // A log of what the body prints.
    void WriteDocument(const std::string &name, const std::function<void()> &body) {
        KEL_test_set_output_file(Path(name).c_str(), 2);
        body();
        KEL_test_close_output_file();
    }

    // The last line of the comparison of two logs of what the bodies print:
    // "No differences found" or what it raised.
    std::string Verdict(const std::function<void()> &master, const std::function<void()> &fresh) {
        WriteDocument("m.xml", master);
        WriteDocument("n.xml", fresh);
        const CompareOutcome outcome = Compare("m.xml", "n.xml");
        return outcome.raised ? outcome.message : "No differences found";
    }
};

#endif
