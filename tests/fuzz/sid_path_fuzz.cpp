// Sid paths: any list of sids written into a path reads back as the same
// list, and reading any text as a path neither crashes nor leaks.
#include <cstdint>
#include <string>
#include <vector>

#include "basalt/sm.h"
#include "engine/naming/sid_paths.hpp"
#include "fuzz_support.hpp"

namespace {

void ReadAnyPath(const std::string &text) {
    char *remaining = SM_string_copy(text.c_str());
    // A path shortens with every sid split off.
    for (int guard = 0; remaining != nullptr && guard <= static_cast<int>(text.size()); ++guard) {
        char *first = nullptr;
        char *rest = nullptr;
        const bool ok = kel_split_sid(remaining, &first, &rest);
        SM_free(remaining);
        SM_free(first);
        remaining = ok ? rest : nullptr;
        if (!ok)
            fuzz::Check(rest == nullptr && first == nullptr, "a failed split hands out strings");
    }
    SM_free(remaining);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    ReadAnyPath(input.c_str());

    // The sids: the input cut at its zero bytes.
    std::vector<std::string> sids;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        sids.push_back(input.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // A sid is never empty: a context that gives one gives no sid.
    for (const std::string &sid : sids) {
        if (sid.empty())
            return 0;
    }
    char *path = nullptr;
    for (const std::string &sid : sids) {
        char *longer = kel_append_sid_component(sid.c_str(), path);
        SM_free(path);
        path = longer;
    }
    std::vector<std::string> read;
    char *remaining = path;
    while (remaining != nullptr && read.size() <= sids.size()) {
        char *first = nullptr;
        char *rest = nullptr;
        fuzz::Check(kel_split_sid(remaining, &first, &rest), "a written path does not read");
        SM_free(remaining);
        read.push_back(first);
        SM_free(first);
        remaining = rest;
    }
    SM_free(remaining);
    fuzz::Check(read == sids, "a path does not read back as the sids written into it");
    return 0;
}
