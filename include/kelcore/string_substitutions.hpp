// String substitutions: the places in a string argument where the value of
// an object's property stands. A class registers a function that finds
// them (KEL_register_substitution_fn); the journal then writes the string as
// literals joined with property expressions of the objects' variables, and
// redo rebuilds it from the properties of the objects of its own session.
#ifndef KELCORE_STRING_SUBSTITUTIONS_HPP
#define KELCORE_STRING_SUBSTITUTIONS_HPP

#include <vector>

#include "kelcore/export.h"
#include "kelcore/records.hpp"

namespace Orv {
namespace Kel {

class KEL_API StringSubstitutions {
public:
    StringSubstitutions();
    // Keeps a copy of the string the substitutions refer to.
    explicit StringSubstitutions(const char *original);
    StringSubstitutions(const StringSubstitutions &other);
    StringSubstitutions &operator=(const StringSubstitutions &other);
    ~StringSubstitutions();

    // Notes that at position (a byte offset into the original) the replaced
    // text is the value of the property of the object with the tag. Without
    // an original string nothing is noted.
    void AddSubstitution(unsigned tag, const char *property, const char *replaced, int position);

    int GetNumSubstitutions() const { return m_count; }
    const char *GetOriginalString() const { return m_originalString; }

    // Substitution i, 0 <= i < GetNumSubstitutions().
    const char *GetPropertyName(int i) const { return m_names[i]; }
    int GetPosition(int i) const { return m_positions[static_cast<size_t>(i)]; }
    int GetLength(int i) const { return m_lengths[static_cast<size_t>(i)]; }
    unsigned GetTag(int i) const { return m_tags[static_cast<size_t>(i)]; }

private:
    void FreeMemory();

    char **m_names;     // persistent array of persistent copies
    int m_capacity;     // entries m_names has room for
    std::vector<int> m_positions;
    std::vector<int> m_lengths;
    std::vector<unsigned> m_tags;
    int m_count;
    char *m_originalString; // persistent copy, or null
};

} // namespace Kel
} // namespace Orv

// AddSubstitution with the arguments in the order substitution functions
// find them.
KEL_API void KEL_substitute_property_var(Orv::Kel::StringSubstitutions &substitutions,
                                         int position, const char *replaced, unsigned tag,
                                         const char *property);
// The current call uses the first substitution function found on the class
// or up its superclass chain; a null class, or a chain without one, clears
// it. Nothing happens while no call is open.
KEL_API void KEL_use_string_substitution_fn(KEL_type_class_s *klass);

#endif
