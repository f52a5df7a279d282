// Variant values of the test logs compared by what they hold. A variant is
// written as its readable text ("int: 5", "string: open", "double array:  1.5
// 2", "variant array:  int: 1 tag: [Feature, EXTRUDE(3)]"), so the text is
// read back into its kind and its elements: numbers meet by the number
// match, strings by the string rule, logicals exactly, and an object is
// tolerated as an object value is (its class must agree, its name may
// change between a recording and its replay).
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "autotest/test_log_compare.hpp"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

enum class VariantKind { Int, Double, Logical, String, Tag, Null, Missing, Unknown };

struct VariantPrefix {
    const char *text;
    VariantKind kind;
    bool array;
};

// Longest first where one prefix begins another.
const VariantPrefix kel_variant_prefixes[] = {
    {"int array: ", VariantKind::Int, true},
    {"double array: ", VariantKind::Double, true},
    {"logical array: ", VariantKind::Logical, true},
    {"string array: ", VariantKind::String, true},
    {"tag array: ", VariantKind::Tag, true},
    {"variant array: ", VariantKind::Unknown, true},
    {"int: ", VariantKind::Int, false},
    {"double: ", VariantKind::Double, false},
    {"logical: ", VariantKind::Logical, false},
    {"string: ", VariantKind::String, false},
    {"tag: ", VariantKind::Tag, false},
};

// One variant, or one element of an array of variants: its kind, whether
// it is an array, and the text after its prefix.
struct VariantPiece {
    VariantKind kind = VariantKind::Unknown;
    bool array = false;
    bool variants = false; // an array of variants: its elements follow as pieces
    std::string_view payload;
};

bool kel_starts(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The prefix a text begins with, or null; "null" is a whole piece.
const VariantPrefix *kel_prefix_of(std::string_view text) {
    for (const VariantPrefix &prefix : kel_variant_prefixes)
        if (kel_starts(text, prefix.text))
            return &prefix;
    return nullptr;
}

bool kel_is_null_piece(std::string_view text) {
    return kel_starts(text, "null") && (text.size() == 4 || text[4] == ' ');
}

VariantPiece kel_read_piece(std::string_view text) {
    VariantPiece piece;
    if (text == "NULL") {
        piece.kind = VariantKind::Missing;
        return piece;
    }
    if (text == "null") {
        piece.kind = VariantKind::Null;
        return piece;
    }
    const VariantPrefix *prefix = kel_prefix_of(text);
    if (prefix == nullptr) {
        piece.payload = text; // not a variant's text: compared as it stands
        return piece;
    }
    piece.kind = prefix->kind;
    piece.array = prefix->array;
    piece.variants = prefix->array && prefix->kind == VariantKind::Unknown;
    piece.payload = text.substr(std::strlen(prefix->text));
    return piece;
}

// The elements of an array of variants: each begins after a blank with a
// prefix of its own (or is "null"). A string element holding such a text
// is read the same way in both logs, so equal values still meet.
std::vector<VariantPiece> kel_split_variants(std::string_view payload) {
    std::vector<VariantPiece> pieces;
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        if (payload[i] != ' ')
            continue;
        const std::string_view rest = payload.substr(i + 1);
        if (kel_prefix_of(rest) == nullptr && !kel_is_null_piece(rest))
            continue;
        if (start != std::string_view::npos)
            pieces.push_back(kel_read_piece(payload.substr(start, i - start)));
        start = i + 1;
        if (const VariantPrefix *prefix = kel_prefix_of(rest))
            i += std::strlen(prefix->text) - 1; // the prefix's own blanks start nothing
    }
    if (start != std::string_view::npos)
        pieces.push_back(kel_read_piece(payload.substr(start)));
    return pieces;
}

// The words of an array of numbers or logicals.
std::vector<std::string_view> kel_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The class of an object's description "[class, name]"; the whole text
// when it is not one.
std::string_view kel_tag_class(std::string_view description) {
    if (description.size() < 2 || description.front() != '[')
        return description;
    const std::size_t comma = description.find(", ");
    return comma == std::string_view::npos ? description : description.substr(1, comma - 1);
}

// The descriptions of a tag array: " [class, name]" each.
bool kel_tag_descriptions(std::string_view text, std::vector<std::string_view> *out) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, " [") != 0)
            return false;
        // The description ends at the "]" that is followed by the next one
        // or by the end of the text.
        std::size_t end = text.find(']', i + 2);
        while (end != std::string_view::npos && end + 1 < text.size() &&
               text.compare(end + 1, 2, " [") != 0)
            end = text.find(']', end + 1);
        if (end == std::string_view::npos)
            return false;
        out->push_back(text.substr(i + 1, end - i));
        i = end + 1;
    }
    return true;
}

struct NumberRule {
    double tolerance;
    bool absolute;
};

// Whether a whole word reads as a NaN, whatever its sign ("nan", "-nan").
bool kel_is_nan_text(const std::string &text) {
    double value = 0;
    const char *end = nullptr;
    return kel_scan_double(text.c_str(), &value, &end) && *end == '\0' && std::isnan(value);
}

bool kel_number_texts_match(std::string_view a, std::string_view b, const NumberRule &rule) {
    const std::string x(a), y(b);
    double u = 0, v = 0;
    const char *end_x = nullptr, *end_y = nullptr;
    if (kel_read_decimal(x.c_str(), &u, &end_x) && *end_x == '\0' &&
        kel_read_decimal(y.c_str(), &v, &end_y) && *end_y == '\0')
        return kel_numbers_match(u, v, rule.tolerance, rule.absolute);
    // Infinities meet as texts; a NaN meets any NaN, as in a plain double,
    // its sign being no part of its value.
    return a == b || (kel_is_nan_text(x) && kel_is_nan_text(y));
}

bool kel_elements_match(VariantKind kind, std::string_view a, std::string_view b,
                        const NumberRule &rule) {
    switch (kind) {
    case VariantKind::Int:
    case VariantKind::Double:
        return kel_number_texts_match(a, b, rule);
    case VariantKind::String:
        return kel_string_values_match(std::string(a).c_str(), std::string(b).c_str());
    case VariantKind::Tag:
        return kel_tag_class(a) == kel_tag_class(b);
    default:
        return a == b;
    }
}

bool kel_pieces_match(const VariantPiece &a, const VariantPiece &b, const NumberRule &rule) {
    if (a.kind != b.kind || a.array != b.array)
        return false;
    if (!a.array)
        return kel_elements_match(a.kind, a.payload, b.payload, rule);
    switch (a.kind) {
    case VariantKind::String:
        // Where one string element ends is not in the text: the elements
        // are read together by the string rule.
        return kel_string_values_match(std::string(a.payload).c_str(),
                                       std::string(b.payload).c_str());
    case VariantKind::Tag: {
        std::vector<std::string_view> xs, ys;
        if (!kel_tag_descriptions(a.payload, &xs) || !kel_tag_descriptions(b.payload, &ys))
            return a.payload == b.payload;
        if (xs.size() != ys.size())
            return false;
        for (std::size_t i = 0; i < xs.size(); ++i)
            if (kel_tag_class(xs[i]) != kel_tag_class(ys[i]))
                return false;
        return true;
    }
    case VariantKind::Unknown: {
        // An array of variants: element by element; a nested array's own
        // elements follow it as pieces of the same list.
        const std::vector<VariantPiece> xs = kel_split_variants(a.payload);
        const std::vector<VariantPiece> ys = kel_split_variants(b.payload);
        if (xs.size() != ys.size())
            return false;
        for (std::size_t i = 0; i < xs.size(); ++i)
            if (!kel_pieces_match(xs[i], ys[i], rule))
                return false;
        return true;
    }
    default: {
        const std::vector<std::string_view> xs = kel_words(a.payload);
        const std::vector<std::string_view> ys = kel_words(b.payload);
        if (xs.size() != ys.size())
            return false;
        for (std::size_t i = 0; i < xs.size(); ++i)
            if (!kel_elements_match(a.kind, xs[i], ys[i], rule))
                return false;
        return true;
    }
    }
}

} // namespace

bool kel_variant_values_match(const char *vm, const char *vn, double tolerance, bool absolute) {
    if (vm == nullptr || vn == nullptr)
        return vm == vn;
    return kel_pieces_match(kel_read_piece(vm), kel_read_piece(vn),
                            NumberRule{tolerance, absolute});
}

} // namespace internal
} // namespace Kel
} // namespace Orv
