// Orv::UString: a Unicode string held as its UTF-16 units, used as a value
// (map keys, comparisons) where strings of different encodings meet.
#ifndef BASALT_USTRING_HPP
#define BASALT_USTRING_HPP

#include <optional>
#include <string>

#include "basalt/export.h"
#include "basalt/text.h"

namespace Orv {

class BASALT_API UString {
public:
    UString() = default;
    // From a locale string; NULL gives the empty string. A string the locale
    // character set cannot decode gives an empty string that is not valid().
    explicit UString(const char *locale_string);
    // From a text object; NULL gives the empty string. A pointer that is not
    // a text is reported and gives an empty string that is not valid().
    explicit UString(const TEXT_s *text);
    // From UTF-8 bytes (NULL: empty); bytes that are not UTF-8 give an empty
    // string that is not valid().
    static UString FromUtf8(const char *utf8);

    // False when the source could not be converted.
    bool valid() const { return valid_; }
    bool empty() const { return units_.empty(); }
    const std::u16string &units() const { return units_; }

    std::string utf8() const;
    // The string in the locale character set; nothing when the locale
    // cannot hold one of its characters or the string is not valid().
    std::optional<std::string> to_locale() const;

    // Strings are equal when both are valid with the same units, or both
    // are not valid.
    friend bool operator==(const UString &a, const UString &b) {
        return a.valid_ == b.valid_ && a.units_ == b.units_;
    }
    friend bool operator!=(const UString &a, const UString &b) { return !(a == b); }
    friend bool operator<(const UString &a, const UString &b) {
        return a.valid_ != b.valid_ ? !a.valid_ : a.units_ < b.units_;
    }

private:
    bool assign_utf8(const char *utf8);

    std::u16string units_;
    bool valid_ = true;
};

} // namespace Orv

#endif
