// Reading a journal back: any file, in whatever format its first bytes
// suggest, is read or refused without a crash or a leak; and text the
// library writes in a format reads back as the same lines.
#include <cstdint>
#include <string>

#include "basalt/sm.h"
#include "fuzz_support.hpp"
#include "kelcore/journal_file.h"

namespace {

// Decodes each sequence from its lead byte. It rejects C0, C1 and F5-and-above leads, truncated
// sequences, bad continuation bytes, overlong forms, surrogates and values above U+10FFFF.
bool IsUtf8(const std::string &s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2
                        : c >= 0xF0 && c < 0xF5 ? 3 : -1;
        // A sequence needs extra bytes after i. For example, "\xE2\x82" gives extra 2 and 0 + 2 >=
        // 2, so it is rejected; a single ASCII byte only needs i < size.
        if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0))
            return false;
        // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // For example, E0 80 80 decodes to 0, which is below 0x800, so the overlong form is
        // refused.
        const unsigned minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if ((extra > 0 && cp < minimum) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool IsAscii(const std::string &s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Results are ignored, since the input is arbitrary; only what a successful read hands out is
// freed, each line and then the array.
void ReadEveryWay(const std::string &path) {
    KEL_file_format_t format = KEL_FILE_FORMAT_ASCII;
    KEL_get_journal_format(path.c_str(), &format);
    int count = 0;
    char **lines = nullptr;
    if (KEL_read_file(path.c_str(), &count, &lines) == 0 && lines != nullptr) {
        for (int i = 0; i < count; ++i)
            SM_free(lines[i]);
        SM_free(lines);
    }
    char *text = nullptr;
    if (KEL_read_file_as_string(path.c_str(), &text) == 0)
        SM_free(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The path is static, so each input overwrites the same scratch file.
    static const std::string path = fuzz::ScratchPath("journal");
    fuzz::WriteFile(path, data, size);
    ReadEveryWay(path);

    // Written text: lines end at LF (a CR is the line end the file gets).
    const std::string text(reinterpret_cast<const char *>(data), size);
    if (!IsUtf8(text) || text.find('\0') != std::string::npos ||
        text.find('\r') != std::string::npos)
        return 0;
    // For example, "a\nb" is expected back as "a\nb\n", while empty text stays empty.
    std::string expected = text;
    if (!expected.empty() && expected.back() != '\n')
        expected += '\n';
    static const std::string written = fuzz::ScratchPath("written");
    for (KEL_file_format_t format : {KEL_FILE_FORMAT_ASCII, KEL_FILE_FORMAT_UTF8,
                                     KEL_FILE_FORMAT_UTF16LE, KEL_FILE_FORMAT_UTF16BE}) {
        // High bytes cannot be written as ASCII, so that format is skipped for such text.
        if (format == KEL_FILE_FORMAT_ASCII && !IsAscii(text))
            continue;
        fuzz::Check(KEL_write_file(written.c_str(), text.c_str(), format) == 0,
                    "text could not be written");
        KEL_file_format_t found = KEL_FILE_FORMAT_ASCII;
        // Only that some format is found is checked, not which one.
        fuzz::Check(KEL_get_journal_format(written.c_str(), &found) == 0, "no format found");
        char *read = nullptr;
        fuzz::Check(KEL_read_file_as_string(written.c_str(), &read) == 0 && read != nullptr,
                    "written text could not be read");
        // The comparison is made before read is freed, and the check comes after.
        const bool same = expected == read;
        SM_free(read);
        fuzz::Check(same, "written text reads back otherwise");
    }
    return 0;
}
