// The C# back-end.
#ifndef KELCORE_ENGINE_LANGUAGES_CS_LANGUAGE_HPP
#define KELCORE_ENGINE_LANGUAGES_CS_LANGUAGE_HPP

#include <string>
#include <string_view>

#include "engine/journal/language_fns.hpp"

namespace Orv {
namespace Kel {

class KEL_INTERNAL CsLanguageFns : public LanguageFns {
public:
    CsLanguageFns() : LanguageFns(".cs", KEL_LANGUAGE_CS) {}

    void WriteHeader() override;
    void WriteFooter() override;
    void DeclareSingleton(const char *variable, const char *class_name) override;
    char *CastExpression(const char *expression, const char *class_name) override;
    char *PropertyGetterName(const char *property) override;
    char *PropertyChainExpression(const char *path) override;
    void DeclareVariable(const char *variable, const char *class_name,
                         const char *initial) override;
    void DeclareArray(const char *variable, const char *type_name, int count,
                      int element_kind) override;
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
    TEXT_s *NewJournalTemplate() override;
    void WriteArgumentList(bool after_error) override;
    void WriteIdClassValue(int value, IdClassObjectCreator *creator) override;
    void WriteLogLine(const char *text) override;
    void WriteHistoryModeCheck(const void *part) override;

private:
    // Holds a type name that differs from its class name.
    std::string m_typeName;
};

} // namespace Kel
} // namespace Orv

// The C# name of a journal class: a dotted name lives in the QXOpen namespace.
// A name without a dot is answered as it is; another is built in room. The
// text of the answer ends with a NUL, and is valid while class_name and room
// are unchanged.
KEL_INTERNAL std::string_view kel_cs_type_name(const char *class_name, std::string &room);

#endif
