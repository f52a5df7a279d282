// The type name a back-end writes for a class name.
#ifndef KELCORE_ENGINE_LANGUAGES_TYPE_NAMES_HPP
#define KELCORE_ENGINE_LANGUAGES_TYPE_NAMES_HPP

#include <cstring>
#include <string>
#include <string_view>

// A name without a dot (value types among them, most names) is answered as
// it is, found with one pass over it; a dotted one is made by
// dotted(class_name, dot, room) in room, which the back-end keeps. Null
// gives the empty name.
template <typename Dotted>
std::string_view kel_type_name_of(const char *class_name, std::string &room, Dotted dotted) {
    if (class_name == nullptr)
        return "";
    const char *dot = strchrnul(class_name, '.');
    if (*dot == '\0')
        return std::string_view(class_name, static_cast<std::size_t>(dot - class_name));
    return dotted(class_name, dot, room);
}

#endif
