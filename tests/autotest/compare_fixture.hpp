// A directory of logs to compare, the outcome of one comparison (what it
// raised and what it wrote to the system log), and a check that no
// line-numbered copy outlives it.
#ifndef KELCORE_TESTS_AUTOTEST_COMPARE_FIXTURE_HPP
#define KELCORE_TESTS_AUTOTEST_COMPARE_FIXTURE_HPP

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/testing.h"
#include "kelcore/test_compare.hpp"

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
    }
    void TearDown() override {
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
    // '/'), and checks that no copy is left behind.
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
        EXPECT_EQ(LeftCopies(), "") << "after comparing " << master << " and " << fresh;
        return outcome;
    }

    // Names of the "_xln" files in the directory and of the files a copy
    // is written to before it is put in place, one a line (directories of
    // such names are not copies).
    std::string LeftCopies() const {
        std::string names;
        DIR *dir = opendir(dir_.c_str());
        if (dir == nullptr)
            return "<no directory>";
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            struct stat status;
            if (lstat(Path(name).c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                continue;
            if ((name.size() >= 4 && name.compare(name.size() - 4, 4, "_xln") == 0) ||
                name.find("_xln.") != std::string::npos)
                names += name + "\n";
        }
        closedir(dir);
        return names;
    }

    std::string dir_;
};

#endif
