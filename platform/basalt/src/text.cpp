// Text objects, UTF-8 <-> UTF-16 conversion and the locale character set.
//
// A text is one malloc'd piece: a hidden header, then the zero-terminated
// UTF-8 bytes that the handle points at. Live texts are registered, so that a
// bad handle is reported instead of being read. The registry and the locale
// setting are built on first use and never destroyed.
#include "basalt/text.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <unordered_set>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "basalt/testing_memory.h"

namespace {

// Stamped into each header by new_text and zeroed by release_text just before the block is freed.
constexpr std::uint32_t kTextMagic = 0x54585431; // "TXT1"

// Four 4-byte fields with 16-byte alignment make the header 16 bytes, so the text bytes begin 16
// bytes into the malloc'd block.
struct alignas(16) TextHeader {
    std::uint32_t magic;
    // Stored as int32, which is why new_text rejects lengths near INT_MAX.
    std::int32_t length; // bytes, without the terminator
    std::int32_t persistent;
    std::int32_t reserved;
};

// One mutex guards both the set of live handles and the charset name.
struct TextRegistry {
    std::mutex mutex;
    std::unordered_set<const void *> texts;
    std::string locale_charset = "UTF-8";
};

TextRegistry &registry() {
    // Allocated and never deleted, so no destructor runs at exit and later TEXT_free calls still
    // find the registry.
    static TextRegistry *instance = new TextRegistry;
    return *instance;
}

// Plain pointer arithmetic with no check; callers confirm the handle is registered before they use
// the header.
TextHeader *header_of(const TEXT_s *text) {
    return reinterpret_cast<TextHeader *>(
               const_cast<char *>(reinterpret_cast<const char *>(text))) -
           1;
}

bool is_live_text(const TEXT_s *text) {
    TextRegistry &r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    return r.texts.count(text) != 0;
}

std::string locale_charset() {
    TextRegistry &r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    return r.locale_charset;
}

// The comparison ignores case, so "utf8" and "Utf-8" match; any other spelling goes through iconv.
bool names_utf8(const std::string &charset) {
    return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

// ---- UTF-8 ----------------------------------------------------------------

// Reads one code point at s[i]; false for a malformed sequence. Surrogate
// code points are accepted (see text.h); overlong forms are not.
bool next_code_point(const unsigned char *s, std::size_t length, std::size_t &i,
                     std::uint32_t &code_point) {
    // ASCII is one byte and always valid.
    unsigned char lead = s[i];
    if (lead < 0x80) {
        code_point = lead;
        ++i;
        return true;
    }
    int extra;
    std::uint32_t minimum;
    // Leads 0xC0 and 0xC1 are refused because they could only start overlong forms; leads from
    // 0xF5 up, and stray continuation bytes 0x80 to 0xBF, fall to the else branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        minimum = 0x80;
        code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        minimum = 0x800;
        code_point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        minimum = 0x10000;
        code_point = lead & 0x07u;
    } else {
        return false;
    }
    // The lead and all its continuation bytes must fit before length. With length 5, i 3 and extra
    // 2, only bytes 3 and 4 remain, so the sequence is refused.
    if (length - i <= static_cast<std::size_t>(extra))
        return false;
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = s[i + static_cast<std::size_t>(k)];
        if ((next & 0xC0) != 0x80)
            return false;
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    // The minimum catches overlong three- and four-byte forms: E0 80 80 decodes to 0, below 0x800.
    // The maximum refuses F4 90 80 80, which is past 0x10FFFF.
    if (code_point < minimum || code_point > 0x10FFFF)
        return false;
    // i moves only on success; on failure it still points at the bad lead.
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

// An empty range is valid.
bool is_utf8(const char *bytes, std::size_t length) {
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    std::uint32_t code_point;
    for (std::size_t i = 0; i < length;)
        if (!next_code_point(s, length, i, code_point))
            return false;
    return true;
}

// Each code point takes at least one byte and yields at most two units, and a pair needs four
// bytes, so units never outnumber bytes and the reserve is enough. On failure, units keeps the
// part already converted.
bool utf8_to_utf16(const char *bytes, std::size_t length, std::u16string &units) {
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    units.clear();
    units.reserve(length);
    std::uint32_t c;
    for (std::size_t i = 0; i < length;) {
        if (!next_code_point(s, length, i, c))
            return false;
        // For U+1F600, c becomes 0xF600, which gives the high unit 0xD83D and the low unit 0xDE00.
        if (c > 0xFFFF) {
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return true;
}

// c must not exceed 0x10FFFF. U+00E9 becomes C3 A9.
void append_utf8(std::string &out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A high unit followed by a low unit is joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. Any unpaired surrogate is written as its own three-byte form.
std::string utf16_to_utf8(const unsigned short *units, std::size_t n) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = units[i];
        bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        }
        append_utf8(out, c);
    }
    return out;
}

// ---- locale ---------------------------------------------------------------

// Converts with iconv; false when the converter cannot be opened or the input
// holds a sequence the target cannot take.
bool convert(const char *to, const char *from, const char *in, std::size_t length,
             std::string &out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Starts at four output bytes per input byte plus 16; E2BIG doubles the buffer and the loop
    // resumes where iconv stopped.
    out.assign(length * 4 + 16, '\0');
    char *src = const_cast<char *>(in);
    std::size_t src_left = length;
    std::size_t done = 0;
    bool ok = true;
    for (;;) {
        // Once the input is used up, one more call writes any closing shift state.
        bool flushing = src_left == 0;
        // dst is recomputed on each pass because a resize may move the string's storage.
        char *dst = &out[done];
        std::size_t dst_left = out.size() - done;
        std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &dst, &dst_left)
                                      : iconv(cd, &src, &src_left, &dst, &dst_left);
        // done counts the bytes written so far, across every pass and every resize.
        done = out.size() - dst_left;
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ok = false; // EILSEQ or EINVAL: not representable, or cut short
        break;
    }
    iconv_close(cd);
    // Trims the unused tail, also on failure.
    out.resize(done);
    // A locale string is zero-terminated: a zero inside cannot be handed on.
    return ok && out.find('\0') == std::string::npos;
}

// s must not be null. A UTF-8 locale is validated with is_utf8 and copied, so surrogate code
// points pass here as they do in TEXT_create_string.
bool locale_to_utf8(const char *s, std::string &utf8) {
    std::string charset = locale_charset();
    std::size_t length = std::strlen(s);
    if (names_utf8(charset)) {
        if (!is_utf8(s, length))
            return false;
        utf8.assign(s, length);
        return true;
    }
    return convert("UTF-8", charset.c_str(), s, length, utf8);
}

// For a UTF-8 locale the bytes are copied unchecked; otherwise convert may refuse characters the
// locale lacks.
bool utf8_to_locale(const char *s, std::size_t length, std::string &out) {
    std::string charset = locale_charset();
    if (names_utf8(charset)) {
        out.assign(s, length);
        return true;
    }
    return convert(charset.c_str(), "UTF-8", s, length, out);
}

// ---- text objects ---------------------------------------------------------

TEXT_s *new_text(const char *utf8, std::size_t length, bool persistent, const char *who) {
    // The limit keeps the header plus the text within INT_MAX and the length within the int32
    // field.
    if (length >= static_cast<std::size_t>(INT_MAX) - sizeof(TextHeader)) {
        ERROR_internal(__FILE__, __LINE__, "%s: text too long", who);
        return nullptr;
    }
    auto *header = static_cast<TextHeader *>(std::malloc(sizeof(TextHeader) + length + 1));
    if (!header) {
        ERROR_internal(__FILE__, __LINE__, "%s: out of memory", who);
        return nullptr;
    }
    header->magic = kTextMagic;
    header->length = static_cast<std::int32_t>(length);
    header->persistent = persistent ? 1 : 0;
    header->reserved = 0;
    char *bytes = reinterpret_cast<char *>(header + 1);
    // A zero length skips memcpy, so utf8 is not read at all for an empty text.
    if (length)
        std::memcpy(bytes, utf8, length);
    bytes[length] = '\0';
    auto *text = reinterpret_cast<TEXT_s *>(bytes);
    TextRegistry &r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    // Registration comes last, so a handle is never visible in the registry before its bytes and
    // terminator are in place.
    r.texts.insert(text);
    return text;
}

// The handle is taken out under the lock before anything is freed, so a second release of the same
// handle finds nothing and gives false.
bool release_text(TEXT_s *text) {
    TextRegistry &r = registry();
    {
        std::lock_guard<std::mutex> hold(r.mutex);
        if (!r.texts.erase(text))
            return false;
    }
    TextHeader *header = header_of(text);
    header->magic = 0;
    std::free(header);
    return true;
}

// A null string gives null with no report; quiet silences only the charset-mismatch report.
TEXT_s *text_from_locale(const char *s, bool quiet) {
    if (!s)
        return nullptr;
    std::string utf8;
    if (!locale_to_utf8(s, utf8)) {
        if (!quiet)
            ERROR_internal(__FILE__, __LINE__,
                           "TEXT_init_string: the string is not in the locale character set %s",
                           locale_charset().c_str());
        return nullptr;
    }
    return new_text(utf8.data(), utf8.size(), false, "TEXT_init_string");
}

} // namespace

extern "C" {

// Null gives null silently; bytes that are not UTF-8 are reported and give null.
TEXT_s *TEXT_create_string(const char *utf8) {
    if (!utf8)
        return nullptr;
    std::size_t length = std::strlen(utf8);
    if (!is_utf8(utf8, length)) {
        ERROR_internal(__FILE__, __LINE__, "TEXT_create_string: the string is not UTF-8");
        return nullptr;
    }
    return new_text(utf8, length, false, "TEXT_create_string");
}

TEXT_s *TEXT_init_string(const char *locale_string) {
    return text_from_locale(locale_string, false);
}

TEXT_s *TEXT_init_string_quiet(const char *locale_string) {
    return text_from_locale(locale_string, true);
}

// The formatted result is read as a locale string, so it goes through the same charset check as
// TEXT_init_string.
TEXT_s *TEXT_format_string(const char *fmt, ...) {
    if (!fmt) {
        ERROR_internal(__FILE__, __LINE__, "TEXT_format_string: no format");
        return nullptr;
    }
    va_list args;
    va_start(args, fmt);
    // Freed on every way out: the failure report may throw in tests.
    std::unique_ptr<char, void (*)(void *)> formatted(SM_vsprintf(fmt, args), SM_free);
    va_end(args);
    // A null result from SM_vsprintf gives null without a report here.
    if (!formatted)
        return nullptr;
    return text_from_locale(formatted.get(), false);
}

// Null is a no-op. An unknown or already freed handle is reported and not freed.
void TEXT_free(TEXT_s *text) {
    if (!text)
        return;
    if (!release_text(text))
        ERROR_internal(__FILE__, __LINE__, "TEXT_free: %p is not a text",
                       static_cast<void *>(text));
}

// The copy is always transient, even when the source is persistent.
TEXT_s *TEXT_copy(const TEXT_s *text) {
    if (!text)
        return nullptr;
    if (!is_live_text(text)) {
        ERROR_internal(__FILE__, __LINE__, "TEXT_copy: %p is not a text",
                       static_cast<const void *>(text));
        return nullptr;
    }
    return new_text(TEXT_ask_utf8(text), static_cast<std::size_t>(header_of(text)->length), false,
                    "TEXT_copy");
}

// The result is a new handle. The old one is released only when the new one was made, so on any
// failure the old text stays live and unchanged, and callers must keep using the returned handle.
// A null text starts from an empty string, and the persistent flag carries over. For example, "ab"
// plus "c" gives a new three-byte text, and the old handle is no longer registered.
TEXT_s *TEXT_append(TEXT_s *text, const char *utf8) {
    if (!text)
        return TEXT_create_string(utf8 ? utf8 : "");
    if (!is_live_text(text)) {
        ERROR_internal(__FILE__, __LINE__, "TEXT_append: %p is not a text",
                       static_cast<void *>(text));
        return nullptr;
    }
    std::size_t add = utf8 ? std::strlen(utf8) : 0;
    // An empty addition skips validation, so null and "" both leave the contents as they were.
    if (add && !is_utf8(utf8, add)) {
        ERROR_internal(__FILE__, __LINE__, "TEXT_append: the string is not UTF-8");
        return nullptr;
    }
    const TextHeader *header = header_of(text);
    std::string joined(TEXT_ask_utf8(text), static_cast<std::size_t>(header->length));
    joined.append(utf8 ? utf8 : "", add);
    TEXT_s *moved = new_text(joined.data(), joined.size(), header->persistent != 0, "TEXT_append");
    if (moved)
        release_text(text);
    return moved;
}

void TEXT_mm_mark_persistent(TEXT_s *text) {
    if (!text)
        return;
    TextRegistry &r = registry();
    {
        std::lock_guard<std::mutex> hold(r.mutex);
        // The check and the write happen under one lock, so the handle cannot be released between
        // them.
        if (r.texts.count(text)) {
            header_of(text)->persistent = 1;
            return;
        }
    }
    ERROR_internal(__FILE__, __LINE__, "TEXT_mm_mark_persistent: %p is not a text",
                   static_cast<void *>(text));
}

// A conversion the locale cannot take gives null without a report. The result is an
// SM_string_copy, released with TEXT_free_locale.
char *TEXT_to_locale(const TEXT_s *text) {
    if (!text)
        return nullptr;
    if (!is_live_text(text)) {
        ERROR_internal(__FILE__, __LINE__, "TEXT_to_locale: %p is not a text",
                       static_cast<const void *>(text));
        return nullptr;
    }
    std::string out;
    if (!utf8_to_locale(TEXT_ask_utf8(text), static_cast<std::size_t>(header_of(text)->length),
                        out))
        return nullptr;
    return SM_string_copy(out.c_str());
}

void TEXT_free_locale(char *locale_string) { SM_free(locale_string); }

// A negative count, or null units with a positive count, is reported. Null units with n of 0 give
// a copy of "".
char *TEXT_cs_unicode_to_utf8(const unsigned short *units, int n) {
    if (n < 0 || (!units && n > 0)) {
        ERROR_internal(__FILE__, __LINE__, "TEXT_cs_unicode_to_utf8: bad units %p, %d",
                       static_cast<const void *>(units), n);
        return nullptr;
    }
    std::string utf8 = units ? utf16_to_utf8(units, static_cast<std::size_t>(n)) : std::string();
    return SM_string_copy(utf8.c_str());
}

// *n_units is zeroed first, so every failure leaves it at 0. Input that is not UTF-8 gives null
// with no report.
unsigned short *TEXT_utf8_to_utf16(const char *utf8, int *n_units) {
    if (n_units)
        *n_units = 0;
    if (!utf8)
        return nullptr;
    std::u16string units;
    if (!utf8_to_utf16(utf8, std::strlen(utf8), units))
        return nullptr;
    // Keeps (count + 1) * 2 within int: 3 units ask for 8 bytes, the last two holding the
    // terminator.
    if (units.size() >= static_cast<std::size_t>(INT_MAX / 2)) {
        ERROR_internal(__FILE__, __LINE__, "TEXT_utf8_to_utf16: text too long");
        return nullptr;
    }
    int count = static_cast<int>(units.size());
    auto *block = static_cast<unsigned short *>(SM_alloc((count + 1) * 2));
    if (!block)
        return nullptr;
    for (int i = 0; i < count; ++i)
        block[i] = units[static_cast<std::size_t>(i)];
    block[count] = 0;
    if (n_units)
        *n_units = count;
    return block;
}

} // extern "C"

namespace basalt_test {

// Counts every registered text, persistent ones included.
long LiveTexts() {
    TextRegistry &r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    return static_cast<long>(r.texts.size());
}

bool IsPersistentText(const TEXT_s *text) {
    TextRegistry &r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    return text && r.texts.count(text) && header_of(text)->persistent != 0;
}

// The name is accepted only if iconv can open a converter from it to UTF-8. The reverse direction
// is not checked, and later conversions in either direction use the stored name.
bool SetLocaleCharset(const char *name) {
    if (!name)
        return false;
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    TextRegistry &r = registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    r.locale_charset = name;
    return true;
}

} // namespace basalt_test
