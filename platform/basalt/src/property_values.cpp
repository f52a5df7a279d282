// Property values: empty, integer, tag, enum and sub-object values.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "basalt/property.hpp"
#include "basalt/sm.h"

namespace Orv {
namespace Property {

namespace {

// A whole decimal number in range, nothing else (blanks around allowed).
bool parse_long(const char *text, long long low, long long high, long long *out) {
    if (!text)
        return false;
    // Cleared first because strtoll sets errno only on overflow, so a leftover ERANGE would reject
    // a good number.
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // end == text means no digits were read, as for "" or "abc". ERANGE means the number does not
    // fit a long long.
    if (end == text || errno == ERANGE)
        return false;
    // strtoll skips leading blanks itself, so only trailing ones are passed over here.
    while (*end == ' ' || *end == '\t')
        ++end;
    // "12 x" stops at 'x' and fails. "300" with high 255 parses but fails the range check.
    if (*end != '\0' || v < low || v > high)
        return false;
    *out = v;
    return true;
}

} // namespace

void *Allocated::operator new(std::size_t size) {
    void *p = Orv::Memory::CppMemory::allocate(size);
    // The allocator answers null on failure, so this throws to keep operator new's contract of
    // never returning null.
    if (!p)
        throw std::bad_alloc();
    return p;
}

void Allocated::operator delete(void *p) {
    Orv::Memory::CppMemory::free(p);
}

Value::~Value() = default;
int Value::GetType() const {
    return TypeEmpty;
}
char *Value::GetDataInStringForm(int) const {
    return SM_string_copy("");
}
bool Value::SetDataFromStringForm(const char *text) {
    // The empty value takes only the empty string; null fails.
    return text && !*text;
}

int Integer::GetType() const {
    return TypeInteger;
}
char *Integer::GetDataInStringForm(int) const {
    return SM_sprintf("%d", m_value);
}
bool Integer::SetDataFromStringForm(const char *text) {
    long long v;
    // The range is exactly int's, so the cast below cannot overflow.
    if (!parse_long(text, INT_MIN, INT_MAX, &v))
        return false;
    m_value = static_cast<int>(v);
    return true;
}

int Tag::GetType() const {
    return TypeTag;
}
char *Tag::GetDataInStringForm(int) const {
    return SM_sprintf("%u", m_tag);
}
bool Tag::SetDataFromStringForm(const char *text) {
    long long v;
    // A leading '-' is refused even in "-0", which parse_long with low 0 would otherwise accept as
    // 0.
    if (!text || *text == '-' || !parse_long(text, 0, UINT_MAX, &v))
        return false;
    m_tag = static_cast<unsigned>(v);
    return true;
}

Enum::StringVector *Enum::CreateStringVector(const char *comma_list) {
    auto *names = new StringVector;
    if (!comma_list)
        return names;
    const char *p = comma_list;
    for (;;) {
        const char *end = std::strchr(p, ',');
        std::string name(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p));
        std::size_t first = name.find_first_not_of(" \t");
        std::size_t last = name.find_last_not_of(" \t");
        // Blanks are trimmed, and an all-blank item stays as an empty name so positions keep their
        // index: " a, ,b" gives "a", "", "b".
        names->push_back(first == std::string::npos ? std::string()
                                                    : name.substr(first, last - first + 1));
        if (!end)
            break;
        p = end + 1;
    }
    return names;
}

Enum::EnumMap *Enum::CreateEnumMap(const StringVector *names, const int *values) {
    auto *map = new EnumMap;
    if (!names || !values)
        return map;
    // values must hold at least names->size() entries. With emplace, a repeated value keeps its
    // first index.
    for (std::size_t i = 0; i < names->size(); ++i)
        map->emplace(values[i], i);
    return map;
}

int Enum::GetType() const {
    return TypeEnum;
}

const char *Enum::NameOf(int value) const {
    if (!m_map || !m_names)
        return nullptr;
    auto it = m_map->find(value);
    // The index is checked because the map and the name list are separate objects.
    if (it == m_map->end() || it->second >= m_names->size())
        return nullptr;
    return (*m_names)[it->second].c_str();
}

char *Enum::GetDataInStringForm(int) const {
    const char *name = NameOf(m_value);
    // A value with no name is shown as its decimal number.
    return name ? SM_string_copy(name) : SM_sprintf("%d", m_value);
}

bool Enum::SetDataFromStringForm(const char *text) {
    if (!text || !m_map || !m_names)
        return false;
    for (const auto &entry : *m_map) {
        // The comparison is exact: case matters and blanks are not trimmed.
        if (entry.second < m_names->size() && (*m_names)[entry.second] == text) {
            m_value = entry.first;
            return true;
        }
    }
    return false;
}

int Subobject::GetType() const {
    return TypeSubobject;
}

} // namespace Property
} // namespace Orv
