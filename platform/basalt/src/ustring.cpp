// Orv::UString over the text conversions.
#include "basalt/ustring.hpp"

#include "basalt/sm.h"

namespace Orv {

// Rebuilds units_ from UTF-8 through TEXT_utf8_to_utf16; the clear comes first, so a failed
// conversion leaves the string empty and returns false, which callers store in valid_.
bool UString::assign_utf8(const char *utf8) {
    units_.clear();
    int n = 0;
    unsigned short *units = TEXT_utf8_to_utf16(utf8, &n);
    if (!units)
        return false;
    // n is the number of UTF-16 units the converter wrote; the buffer is copied, then released
    // with SM_free.
    units_.assign(units, units + n);
    SM_free(units);
    return true;
}

UString::UString(const char *locale_string) {
    if (!locale_string)
        return;
    TEXT_s *text = TEXT_init_string_quiet(locale_string);
    // valid_ stays false when no text handle is made or its UTF-8 fails to convert.
    valid_ = text && assign_utf8(TEXT_ask_utf8(text));
    TEXT_free(text);
}

UString::UString(const TEXT_s *text) {
    if (!text)
        return;
    // The copy checks the handle, so that a stray pointer is never read.
    TEXT_s *copy = TEXT_copy(text);
    valid_ = copy && assign_utf8(TEXT_ask_utf8(copy));
    TEXT_free(copy);
}

UString UString::FromUtf8(const char *utf8) {
    UString result;
    if (utf8)
        result.valid_ = result.assign_utf8(utf8);
    return result;
}

std::string UString::utf8() const {
    // An invalid or empty string gives an empty result without calling the converter.
    if (!valid_ || units_.empty())
        return std::string();
    static_assert(sizeof(char16_t) == sizeof(unsigned short), "UTF-16 unit size");
    char *bytes = TEXT_cs_unicode_to_utf8(reinterpret_cast<const unsigned short *>(units_.data()),
                                          static_cast<int>(units_.size()));
    std::string result = bytes ? bytes : "";
    SM_free(bytes);
    return result;
}

std::optional<std::string> UString::to_locale() const {
    if (!valid_)
        return std::nullopt;
    // The locale text is made from the UTF-8 form, so an empty but valid string still converts.
    TEXT_s *text = TEXT_create_string(utf8().c_str());
    char *locale_string = TEXT_to_locale(text);
    TEXT_free(text);
    if (!locale_string)
        return std::nullopt;
    std::string result = locale_string;
    TEXT_free_locale(locale_string);
    return result;
}

} // namespace Orv
