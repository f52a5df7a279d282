// Values of the test logs as text: reading numbers, the tolerance floor,
// number matching, the string rule and the classes of texts (parameter,
// sys-field and measurement texts) whose exact values may change.
#include <locale.h>
#include <stdlib.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "autotest/test_log_compare.hpp"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

const double kel_tolerance_minimum = 1e-10;
const double kel_string_number_tolerance = 1e-6;

// Numbers in the logs are written in the C locale, whatever the process's.
locale_t kel_c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool kel_is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool kel_is_digit(char c) {
    return c >= '0' && c <= '9';
}

const char *kel_skip_digits(const char *p) {
    while (kel_is_digit(*p))
        ++p;
    return p;
}

std::string kel_without_apostrophes(const char *text) {
    std::string out;
    for (const char *p = text; *p; ++p)
        if (*p != '\'')
            out += *p;
    return out;
}

// A number as written (sign, digits, fraction, exponent), without the
// white space its reading skipped.
std::string_view kel_number_text(const char *from, const char *end) {
    while (from < end && kel_is_space(*from))
        ++from;
    return std::string_view(from, static_cast<std::size_t>(end - from));
}

// Whether the digits before a number's point make an integer a double
// cannot hold exactly (above 2^53); digits says where they begin once the
// sign and leading zeros are left out.
bool kel_beyond_double(std::string_view number, std::string_view *digits) {
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        ++i;
    while (i + 1 < number.size() && number[i] == '0' && kel_is_digit(number[i + 1]))
        ++i;
    *digits = number.substr(i);
    std::size_t run = 0;
    while (run < digits->size() && kel_is_digit((*digits)[run]))
        ++run;
    static const std::string_view largest_exact = "9007199254740992";
    return run > largest_exact.size() ||
           (run == largest_exact.size() && digits->substr(0, run) > largest_exact);
}

// Two numbers read in two strings: an integer part too long for a double
// (ids, serial numbers, nanosecond times) is compared as the text it is,
// with its sign; any other number by the number match.
bool kel_read_numbers_match(const char *from_a, const char *end_a, const char *from_b,
                            const char *end_b, double x, double y) {
    const std::string_view text_a = kel_number_text(from_a, end_a);
    const std::string_view text_b = kel_number_text(from_b, end_b);
    std::string_view digits_a, digits_b;
    const bool long_a = kel_beyond_double(text_a, &digits_a);
    const bool long_b = kel_beyond_double(text_b, &digits_b);
    if (long_a || long_b)
        return digits_a == digits_b && (text_a.front() == '-') == (text_b.front() == '-');
    return kel_numbers_match(x, y, kel_string_number_tolerance, true);
}

// Equal text between the numbers, and numbers that match.
bool kel_walk_strings(const std::string &a, const std::string &b) {
    std::size_t pa = 0, pb = 0, i = 0;
    // Positions of a before this one hold no number: a failed reading also
    // answers for every later start inside the white space it skipped, so
    // long runs of blanks are read once.
    std::size_t no_number_before = 0;
    for (;;) {
        double x = 0, y = 0;
        const char *end_a = nullptr, *end_b = nullptr;
        const std::size_t at = pa + i;
        bool number = false;
        if (at >= no_number_before) {
            number = kel_read_decimal(a.c_str() + at, &x, &end_a);
            if (!number) {
                std::size_t text = at;
                while (text < a.size() && kel_is_space(a[text]))
                    ++text;
                no_number_before = text + 1;
            }
        }
        if (number) {
            if (!kel_read_decimal(b.c_str() + pb + i, &y, &end_b))
                return false;
            if (i > 0 && a.compare(pa, i, b, pb, i) != 0)
                return false;
            if (!kel_read_numbers_match(a.c_str() + at, end_a, b.c_str() + pb + i, end_b, x, y))
                return false;
            pa = static_cast<std::size_t>(end_a - a.c_str());
            pb = static_cast<std::size_t>(end_b - b.c_str());
            i = 0;
        } else {
            ++i;
        }
        const std::size_t left_a = a.size() - pa, left_b = b.size() - pb;
        if (i >= left_a || i >= left_b) {
            if (i > 0)
                return a.compare(pa, std::string::npos, b, pb, std::string::npos) == 0;
            return left_a == 0 && left_b == 0;
        }
    }
}

} // namespace

bool kel_read_decimal(const char *text, double *value, const char **end) {
    const char *p = text;
    while (kel_is_space(*p))
        ++p;
    const char *start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char *digits = p;
    p = kel_skip_digits(p);
    bool any = p > digits;
    if (*p == '.') {
        const char *fraction = kel_skip_digits(p + 1);
        if (any || fraction > p + 1) {
            any = true;
            p = fraction;
        }
    }
    if (!any)
        return false;
    if (*p == 'e' || *p == 'E') {
        const char *exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        const char *after = kel_skip_digits(exponent);
        if (after > exponent)
            p = after;
    }
    const std::string number(start, p);
    const double read = strtod_l(number.c_str(), nullptr, kel_c_locale());
    if (!(std::fabs(read) < DBL_MAX))
        return false;
    *value = read;
    *end = p;
    return true;
}

bool kel_scan_double(const char *text, double *value, const char **end) {
    if (text == nullptr)
        return false;
    char *stop = nullptr;
    const double read = strtod_l(text, &stop, kel_c_locale());
    if (stop == text)
        return false;
    *value = read;
    if (end)
        *end = stop;
    return true;
}

bool kel_scan_six_numbers(const char *text, double values[6]) {
    const char *p = text;
    for (int i = 0; i < 6; ++i)
        if (!kel_scan_double(p, &values[i], &p))
            return false;
    return true;
}

double kel_tolerance_floor(double value, double tolerance) {
    if (tolerance < kel_tolerance_minimum)
        tolerance = kel_tolerance_minimum;
    if (value != 0) {
        const double magnitude = std::pow(10.0, std::trunc(std::log10(std::fabs(value))) - 9);
        if (magnitude > tolerance)
            tolerance = magnitude;
    }
    return tolerance;
}

bool kel_numbers_match(double a, double b, double tolerance, bool absolute) {
    const double e =
        std::fabs(tolerance) > kel_tolerance_minimum ? std::fabs(tolerance) : kel_tolerance_minimum;
    if (std::fabs(a) <= e && std::fabs(b) <= e)
        return true;
    return std::fabs(a - b) < (absolute ? e : e * std::fabs(a));
}

bool kel_string_values_match(const char *vm, const char *vn) {
    if (vm == nullptr || vn == nullptr)
        return vm == vn;
    if (kel_text_begins(vm, "GUID-") && kel_text_begins(vn, "GUID-"))
        return true;
    const std::string a = kel_without_apostrophes(vm);
    const std::string b = kel_without_apostrophes(vn);
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    if (kel_walk_strings(a, b))
        return true;
    return (kel_is_parameter_text(vm) && kel_is_parameter_text(vn)) ||
           (kel_is_measurement_text(vm) && kel_is_measurement_text(vn));
}

bool kel_is_parameter_text(const char *text) {
    if (text == nullptr || text[0] != 'p')
        return false;
    const char *after = kel_skip_digits(text + 1);
    return after > text + 1 && (*after == '\0' || *after == '=');
}

bool kel_is_sys_field_text(const char *text) {
    if (!kel_text_begins(text, "sys_field"))
        return false;
    const char *p = text + std::strlen("sys_field");
    if (*p == '(') {
        const char *after = kel_skip_digits(p + 1);
        return after > p + 1 && after[0] == ')' && after[1] == '\0';
    }
    const char *after = kel_skip_digits(p);
    if (after == p)
        return false;
    return *after == '\0' || (after[0] == '=' && after[1] == '\0');
}

bool kel_is_measurement_text(const char *text) {
    static const char *const names[] = {"radius",
                                        "length",
                                        "max_dist",
                                        "distance",
                                        "projected_dist",
                                        "local_dist",
                                        "angle",
                                        "angle_3_points",
                                        "face_measurement",
                                        "body_measurement",
                                        "measure_so",
                                        ".perimeter",
                                        ".area",
                                        ".surface_area",
                                        ".volume",
                                        ".mass",
                                        ".weight",
                                        ".radius_of_gyration",
                                        ".centroidx",
                                        ".centroidY",
                                        ".centroidZ"};
    if (text == nullptr)
        return false;
    for (const char *name : names) {
        if (!kel_text_begins(text, name))
            continue;
        // The first name that begins the text decides.
        const char *rest = text + std::strlen(name);
        const char *after = kel_skip_digits(rest);
        return *after == '\0' || (*after == '=' && after > rest);
    }
    return false;
}

} // namespace internal
} // namespace Kel
} // namespace Orv
