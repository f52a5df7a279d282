// Comparing a new test log with its master log: any pair of files is
// compared or refused without a crash or a leak, and a log never differs
// from itself.
#include <cstdint>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/testing.h"
#include "fuzz_support.hpp"
#include "kelcore/test_compare.hpp"

namespace {

// The message the comparison raised, or "" when it agreed.
std::string Compare(const std::string &master, const std::string &newlog) {
    std::string message;
    try {
        KEL_test_compare_output(master.c_str(), newlog.c_str());
    } catch (const Orv::Error::Exception &error) {
        message = error.askMessage();
        fuzz::Check(!message.empty(), "a comparison raised without a message");
    }
    basalt_test::ClearSyslog();
    return message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string master = fuzz::ScratchPath("case--master.xml");
    static const std::string newlog = fuzz::ScratchPath("case--new.xml");
    static const std::string same = fuzz::ScratchPath("same--new.xml");
    // The two logs: the input cut at its first zero byte.
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string first = input.substr(0, cut);
    const std::string second = cut == std::string::npos ? first : input.substr(cut + 1);
    fuzz::WriteFile(master, reinterpret_cast<const std::uint8_t *>(first.data()), first.size());
    fuzz::WriteFile(newlog, reinterpret_cast<const std::uint8_t *>(second.data()), second.size());
    fuzz::WriteFile(same, reinterpret_cast<const std::uint8_t *>(first.data()), first.size());
    Compare(master, newlog);
    fuzz::Check(Compare(master, same) != "XML comparison failed", "a log differs from itself");
    return 0;
}
