// Readers of the registry while another process stores into it: a reader
// sees the earlier store or the new one, whole, never lines of both or a
// store cut short. Whether the store is replaced (renamed over, its
// extended attributes copied onto the new file) or written in place (it has
// a second name, which a new file would part from), for ten seconds of
// stores.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "basalt/registry.h"
#include "basalt/testing.h"
#include "file_status.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr auto kWriting = std::chrono::seconds(10);
// Values enough that a store takes several writes of the file.
constexpr int kFillers = 400;

enum class Kept { Replaced, InPlace };

const char *KeptName(Kept kept) { return kept == Kept::Replaced ? "replaced" : "in_place"; }

// The store as it starts: the key "A" (which the writer fills and empties,
// moving every line after it), the fillers, and "Z" with the last value.
std::string EarlierStore() {
    std::string text = "# basalt registry: [key] lines, then name=value lines\n[Filler]\n";
    char line[32];
    for (int i = 0; i < kFillers; ++i) {
        std::snprintf(line, sizeof line, "Name%04d=%d\n", i, i);
        text += line;
    }
    return text + "[Z]\nLast=1\n";
}

bool Writing(std::chrono::steady_clock::time_point start) {
    return std::chrono::steady_clock::now() - start < kWriting;
}

// Stores and removes a value before all others, for the time of the test.
std::string WriteStores(const std::string &path) {
    basalt_test::SetRegistryFile(path.c_str());
    const auto start = std::chrono::steady_clock::now();
    long stores = 0;
    while (Writing(start)) {
        const int result = stores % 2 == 0 ? REG_store_int("A", "Shift", 123456789)
                                           : REG_delete_value("A", "Shift");
        if (result != REG_OK)
            return "store " + std::to_string(stores) + " answered " + std::to_string(result);
        ++stores;
    }
    return stores < 20 ? "only " + std::to_string(stores) + " stores" : "";
}

// Reads the first, a middle and the last value for the time of the test:
// each is there in every whole store, and no line is unreadable.
std::string ReadStores(const std::string &path) {
    basalt_test::SetRegistryFile(path.c_str());
    const auto start = std::chrono::steady_clock::now();
    long reads = 0, missing = 0, unreadable = 0, shifted = 0;
    while (Writing(start)) {
        basalt_test::ClearReports();
        int value = 0;
        shifted += REG_ask_int("A", "Shift", &value, 0) == REG_OK ? 1 : 0;
        missing += REG_ask_int("Filler", "Name0000", &value, -1) == REG_OK && value == 0 ? 0 : 1;
        missing += REG_ask_int("Filler", "Name0200", &value, -1) == REG_OK && value == 200 ? 0 : 1;
        missing += REG_ask_int("Z", "Last", &value, -1) == REG_OK && value == 1 ? 0 : 1;
        for (const basalt_test::Report &report : basalt_test::Reports())
            unreadable += report.text.find("cannot be read") != std::string::npos ? 1 : 0;
        ++reads;
    }
    const std::string counts = std::to_string(missing) + " values missing and " +
                               std::to_string(unreadable) + " lines unreadable in " +
                               std::to_string(reads) + " readings";
    if (missing != 0 || unreadable != 0)
        return counts;
    // The reader read while the store changed, or the test proves nothing.
    if (shifted == 0 || shifted == reads)
        return "the store did not change while it was read: " + counts;
    return "";
}

class RegistryReaders : public ::testing::TestWithParam<Kept> {};

TEST_P(RegistryReaders, SeeOnlyWholeStores) {
    const TempDir folder;
    const std::string path = folder.write("registry", EarlierStore());
    bool noted = false;
    if (GetParam() == Kept::InPlace) {
        ASSERT_EQ(link(path.c_str(), folder.file("second").c_str()), 0);
    } else {
        // An extended attribute, as every file has under SELinux.
        noted = setxattr(path.c_str(), "user.kel.note", "kept", 4, 0) == 0;
        if (!noted) {
            ASSERT_EQ(errno, ENOTSUP) << std::strerror(errno);
        }
    }
    const FileStatus before = StatusOf(path);

    const kel_test::Child writer = kel_test::StartInChild([&] { return WriteStores(path); });
    const kel_test::Child reader = kel_test::StartInChild([&] { return ReadStores(path); });
    EXPECT_EQ(kel_test::VerdictOf(writer), "");
    EXPECT_EQ(kel_test::VerdictOf(reader), "");

    const FileStatus after = StatusOf(path);
    if (GetParam() == Kept::InPlace) {
        EXPECT_EQ(after.inode, before.inode) << "the store was not written in place";
        EXPECT_EQ(TempDir::read(folder.file("second")), TempDir::read(path));
    } else {
        EXPECT_NE(after.inode, before.inode) << "the store was written in place";
        if (noted) {
            char value[16];
            const ssize_t size = getxattr(path.c_str(), "user.kel.note", value, sizeof value);
            EXPECT_EQ(std::string(value, static_cast<size_t>(std::max<ssize_t>(size, 0))),
                      "kept");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EitherWay, RegistryReaders,
                         ::testing::Values(Kept::Replaced, Kept::InPlace),
                         [](const auto &info) { return std::string(KeptName(info.param)); });

} // namespace
