// The case of names (identifiers, namespaces, journal variables) by the
// ASCII rules. The C library's rules follow the host's locale: in a
// single-byte locale they would change the bytes of UTF-8 names, and a
// journal would depend on the locale it was recorded in.
#ifndef KELCORE_ENGINE_ASCII_CASE_HPP
#define KELCORE_ENGINE_ASCII_CASE_HPP

constexpr bool kel_ascii_is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool kel_ascii_is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr char kel_ascii_lower(char c) {
    return kel_ascii_is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char kel_ascii_upper(char c) {
    return kel_ascii_is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

#endif
