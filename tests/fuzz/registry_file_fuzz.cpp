// The registry file: any file is read without a crash or a leak, and a
// value stored into it reads back.
#include <cstdint>
#include <string>

#include "basalt/registry.h"
#include "basalt/testing_settings.h"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    basalt_test::SetRegistryFile(fuzz::ScratchPath("registry").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string path = fuzz::ScratchPath("registry");
    fuzz::WriteFile(path, data, size);
    // A key and a name taken from the input, so that the values it holds
    // get asked for too.
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::size_t cut = input.find('\n');
    const std::string key = input.substr(0, cut == std::string::npos ? 0 : cut);
    const std::string name = cut == std::string::npos ? input : input.substr(cut + 1, 16);
    int value = 0;
    REG_ask_int(key.c_str(), name.c_str(), &value, -1);
    REG_ask_int("HKEY_CURRENT_USER\\Software\\", "Value", &value, -1);

    const int stored = static_cast<int>(size) * 7919;
    if (REG_store_int(key.c_str(), name.c_str(), stored) == REG_OK) {
        fuzz::Check(REG_ask_int(key.c_str(), name.c_str(), &value, -1) == REG_OK &&
                        value == stored,
                    "a stored value does not read back");
    } else {
        fuzz::Check(fuzz::ReadFile(path) == input, "a store that failed changed the file");
    }
    return 0;
}
