// The C++ back-end: journals as host user-function programs. The headers a
// journal needs are known only at its end, so the epilogue reads the body
// back and writes it again behind sorted include lines.
#ifndef KELCORE_ENGINE_LANGUAGES_CPP_LANGUAGE_HPP
#define KELCORE_ENGINE_LANGUAGES_CPP_LANGUAGE_HPP

#include <set>
#include <string>
#include <string_view>

#include "engine/journal/language_fns.hpp"

namespace Orv {
namespace Kel {

class KEL_INTERNAL CppLanguageFns : public LanguageFns {
public:
    CppLanguageFns() : LanguageFns(".cxx", KEL_LANGUAGE_CPP) {}

    void WriteHeader() override;
    void WriteFooter() override;
    void DeclareSingleton(const char *variable, const char *class_name) override;
    char *CastExpression(const char *expression, const char *class_name) override;
    char *PropertyGetterName(const char *property) override;
    char *PropertyChainExpression(const char *path) override;
    void DeclareVariable(const char *variable, const char *class_name,
                         const char *initial) override;
    void DeclarePointerVariable(const char *variable, const char *class_name,
                                const char *initial) override;
    void DeclareArray(const char *variable, const char *type_name, int count,
                      int element_kind) override;
    void DeclarePointerArray(const char *variable, const char *class_name, int count) override;
    void DeclareNewObject(const char *variable, const char *class_name) override;
    void AssignArrayElement(const char *array, int index, const char *value) override;
    void EnumMemberExpression(const char *type_name, const char *member) override;
    void EnumValueExpression(const char *type_name, long value) override;
    void WriteStringLiteral(const char *text, int length) override;
    void WriteConcatenation() override;
    void WritePropertySet(const char *property, Argument &value) override;
    void WriteDispose() override;
    void WritePrintTestData(const char *variable, bool through_tagged_object) override;
    void DeclareUndoMark(const char *variable, const char *mark_name) override;
    void WriteDeleteUndoMark(const char *variable, const char *mark_name) override;
    void WriteSetUndoMark(const char *variable, const char *mark_name) override;
    void WriteUndoToMark(const char *variable, const char *mark_name) override;
    void WriteIdClassValue(int value, IdClassObjectCreator *creator) override;
    void WriteLogLine(const char *text) override;
    void WriteHistoryModeCheck(const void *part) override;

    // The file position where the prologue starts; -1 before it is written.
    long BodyPosition() const { return m_bodyPosition; }

private:
    // Reads the body back and writes it again behind the include lines.
    void WriteIncludes();

    long m_bodyPosition = -1;
    std::set<std::string> m_extraHeaders;
    // Holds a type name that differs from its class name.
    std::string m_typeName;
};

} // namespace Kel
} // namespace Orv

// The C++ name of a journal class: every '.' becomes "::". A name without a
// dot is answered as it is; another is built in room. The text of the answer
// ends with a NUL, and is valid while class_name and room are unchanged.
KEL_INTERNAL std::string_view kel_cpp_type_name(const char *class_name, std::string &room);
// A property name without a leading "Is" that is followed by an upper-case
// letter (IsActive gives Active; Island stays).
KEL_INTERNAL const char *kel_property_setter_base(const char *property);

#endif
