// The Java back-end: a journal is a class named after its file. Java methods
// return a single value, so a call with several outputs returns a data
// object: the back-end declares one data variable for the call and writes
// each output as a field of it.
#ifndef KELCORE_ENGINE_LANGUAGES_JAVA_LANGUAGE_HPP
#define KELCORE_ENGINE_LANGUAGES_JAVA_LANGUAGE_HPP

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/journal/language_fns.hpp"

namespace Orv {
namespace Kel {

class KEL_INTERNAL JavaLanguageFns : public LanguageFns {
public:
    JavaLanguageFns() : LanguageFns(".java", KEL_LANGUAGE_JAVA) {}
    ~JavaLanguageFns() override;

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
    const char *MethodName(const char *&name, const Call &call) override;
    void WritePrintTestData(const char *variable, bool through_tagged_object) override;
    void DeclareUndoMark(const char *variable, const char *mark_name) override;
    void WriteDeleteUndoMark(const char *variable, const char *mark_name) override;
    void WriteSetUndoMark(const char *variable, const char *mark_name) override;
    void WriteUndoToMark(const char *variable, const char *mark_name) override;
    char *MemberIdentifier(const char *name) override;
    char *DefaultConstructExpression(const char *class_name) override;
    char *Identifier(const char *name) override;
    void BeginCall() override;
    void EndCall() override;
    void DeclareOutputs(Call &call, bool after_error) override;
    Argument *ResultArgument() override;
    void WriteArgumentList(bool after_error) override;
    void WriteIdClassValue(int value, IdClassObjectCreator *creator) override;
    void WriteLogLine(const char *text) override;
    void WriteHistoryModeCheck(const void *part) override;

private:
    // What the back-end chose for the statement of one call: the result it
    // writes as the assignment target, and the data argument it made when
    // the call returns several outputs. Statements can nest (a pending
    // property call is journalled while another statement is written), so
    // each call between BeginCall and EndCall has its own.
    struct CallResult {
        std::unique_ptr<Argument> synthetic;
        std::string parameter_name; // the synthetic argument's name
        Argument *chosen = nullptr; // not owned
        CallResult() = default;
        CallResult(const CallResult &) = delete;
        CallResult &operator=(const CallResult &) = delete;
        ~CallResult();
        void DropSynthetic() {
            if (synthetic)
                FreeSynthetic();
        }
        void FreeSynthetic();
    };

    CallResult &CurrentResult();

    // The results of the open calls, m_results[0] to m_results[m_depth - 1];
    // the ones above stay, emptied, for the next calls, so that a call
    // allocates none.
    std::vector<std::unique_ptr<CallResult>> m_results;
    size_t m_depth = 0;
    // Hold a method name or a type name that differs from its recorded name.
    std::string m_methodName;
    std::string m_typeName;
};

} // namespace Kel
} // namespace Orv

// The Java name of a journal class: "Session.UndoMarkId" is an int, a dotted
// name lives in the qxopen package with its package part lower-cased. A name
// without a dot is answered as it is; another is built in room. The text of
// the answer ends with a NUL, and is valid while class_name and room are
// unchanged.
KEL_INTERNAL std::string_view kel_java_type_name(const char *class_name, std::string &room);
// The package part of a dotted name lower-cased: everything before the first
// segment that names a registered class, or before the last '.' when none
// does.
KEL_INTERNAL std::string kel_java_package_case(const char *name);
// The name with its leading run of upper-case letters lower-cased: name
// itself when it starts with no upper-case letter, else built in room.
KEL_INTERNAL const char *kel_java_lower_leading(const char *name, std::string &room);
// The Java name of a call's method: the one its Java attributes give, or
// its method name with the leading upper-case run lower-cased (built in
// room when that changes it).
KEL_INTERNAL const char *kel_java_method_name(const Orv::Kel::Call &call, std::string &room);
// An enum member in upper snake case: FeatureType gives FEATURE_TYPE.
KEL_INTERNAL std::string kel_java_enum_member(const char *member);
// The class name of a journal file: its simple name up to the first '.',
// with every character a Java identifier cannot hold made '_'.
// A reserved word of Java gets a '_' after it.
KEL_INTERNAL std::string kel_java_class_name(const char *path);
// True for a keyword, a literal or a restricted type name of Java.
KEL_INTERNAL bool kel_is_java_reserved_word(const std::string &word);

#endif
