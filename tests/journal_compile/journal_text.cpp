/*
 * Turns a journal file's bytes into code points as its format says, stopping at the first
 * ill-formed sequence with a fault that gives the byte offset. The UTF-8 path checks the lead
 * byte, each continuation byte, overlong forms, surrogates and the 0x10FFFF limit. The UTF-16 path
 * reads units in the given byte order, drops a leading BOM and joins surrogate pairs.
 */
#include "journal_text.hpp"

namespace {

std::string At(size_t offset) { return " at byte " + std::to_string(offset); }

bool DecodeUtf8(const std::string &b, size_t i, std::u32string &text, std::string &fault) {
    while (i < b.size()) {
        const unsigned c = static_cast<unsigned char>(b[i]);
        // 0xC0 and 0xC1 could only start overlong forms, and leads from 0xF5 up would pass
        // 0x10FFFF, so they give -1.
        const int extra = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2
                        : c >= 0xF0 && c < 0xF5 ? 3 : -1;
        // For extra 0 the condition cannot hold. Otherwise the last continuation byte must exist:
        // with size 5, i 3 and extra 2, 5 >= 5 is a fault.
        if (extra < 0 || i + extra >= b.size() + (extra == 0 ? 1 : 0)) {
            fault = "ill-formed UTF-8" + At(i);
            return false;
        }
        // Keeps the lead's payload bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned cc = static_cast<unsigned char>(b[i + k]);
            if ((cc & 0xC0) != 0x80) {
                fault = "ill-formed UTF-8" + At(i);
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, so it is rejected as overlong.
        const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if ((extra > 0 && cp < minimum) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            fault = "ill-formed UTF-8" + At(i);
            return false;
        }
        text += cp;
        i += extra + 1;
    }
    return true;
}

bool DecodeUtf16(const std::string &b, bool little, std::u32string &text, std::string &fault) {
    auto unit = [&](size_t at) {
        const unsigned lo = static_cast<unsigned char>(b[at + (little ? 0 : 1)]);
        const unsigned hi = static_cast<unsigned char>(b[at + (little ? 1 : 0)]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    // An even size keeps every read of unit inside the bytes.
    if (b.size() % 2 != 0) {
        fault = "an odd number of bytes in UTF-16";
        return false;
    }
    size_t i = 0;
    if (b.size() >= 2 && unit(0) == 0xFEFF)
        i = 2;
    for (; i < b.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < b.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            text += 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            fault = "a lone surrogate" + At(i);
            return false;
        }
        text += u;
    }
    return true;
}

} // namespace

bool DecodeJournal(const std::string &bytes, KEL_file_format_t format, std::u32string &text,
                   std::string &fault) {
    // Cleared so no earlier text stays in front of this journal's.
    text.clear();
    switch (format) {
    case KEL_FILE_FORMAT_ASCII:
        // The format writes the text's bytes unchanged: literals escape what
        // is not ASCII, but a comment keeps its characters as UTF-8.
        return DecodeUtf8(bytes, 0, text, fault);
    case KEL_FILE_FORMAT_UTF8:
        return DecodeUtf8(bytes, bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0, text, fault);
    case KEL_FILE_FORMAT_UTF16LE:
        return DecodeUtf16(bytes, true, text, fault);
    case KEL_FILE_FORMAT_UTF16BE:
        return DecodeUtf16(bytes, false, text, fault);
    default:
        fault = "an unknown file format";
        return false;
    }
}
