// The language back-end interface: everything that differs between the
// journal languages sits behind LanguageFns. The library keeps one current
// back-end (language_select.hpp). Strings answered as "new" are
// storage-manager strings, "persistent" ones persistent blocks; the caller
// frees both.
#ifndef KELCORE_ENGINE_LANGUAGE_FNS_HPP
#define KELCORE_ENGINE_LANGUAGE_FNS_HPP

#include <string>

#include "kelcore/call.hpp"
#include "kelcore/export.h"
#include "kelcore/language.h"
#include "kelcore/records.hpp"

struct TEXT_s;

namespace Orv {
namespace Kel {

class IdClassObjectCreator;

class KEL_INTERNAL LanguageFns {
public:
    virtual ~LanguageFns();
    LanguageFns(const LanguageFns &) = delete;
    LanguageFns &operator=(const LanguageFns &) = delete;

    // Prologue, after the header comment.
    virtual void WriteHeader() = 0;
    // With autotest on: the statement that sets the test output, and opening
    // the master log as the library's own test output.
    virtual void WriteSetTestOutput(const char *call, const char *end);
    // Epilogue.
    virtual void WriteFooter() = 0;
    // With autotest on: closing the test output and comparing the logs.
    virtual void WriteCompareTestOutput(const char *close_call, const char *compare_call,
                                        const char *end);
    virtual void DeclareSingleton(const char *variable, const char *class_name) = 0;
    virtual char *CastExpression(const char *expression, const char *class_name) = 0;
    virtual char *PropertyGetterName(const char *property) = 0;
    virtual char *PropertyChainExpression(const char *path) = 0;
    virtual void DeclareVariable(const char *variable, const char *class_name,
                                 const char *initial) = 0;
    virtual void DeclarePointerVariable(const char *variable, const char *class_name,
                                        const char *initial);
    // count < 0: unsized. element_kind 3 for arrays of struct values, else 0.
    virtual void DeclareArray(const char *variable, const char *type_name, int count,
                              int element_kind) = 0;
    virtual void DeclarePointerArray(const char *variable, const char *class_name, int count);
    // The start of a declaration constructing a struct value; the caller
    // writes the constructor arguments and the line end.
    virtual void DeclareNewObject(const char *variable, const char *class_name) = 0;
    virtual void AssignArrayElement(const char *array, int index, const char *value) = 0;
    virtual void EnumMemberExpression(const char *type_name, const char *member) = 0;
    virtual void EnumValueExpression(const char *type_name, long value) = 0;
    // length: bytes of the UTF-8 text, or -1 for all of it.
    virtual void WriteStringLiteral(const char *text, int length) = 0;
    virtual void WriteConcatenation() = 0;
    virtual void WritePropertySet(const char *property, Argument &value) = 0;
    virtual void WriteDispose() = 0;
    virtual const char *MethodName(const char *&name, const Call &call);
    virtual void WritePrintTestData(const char *variable, bool through_tagged_object) = 0;
    virtual void DeclareUndoMark(const char *variable, const char *mark_name) = 0;
    virtual void WriteDeleteUndoMark(const char *variable, const char *mark_name) = 0;
    virtual void WriteSetUndoMark(const char *variable, const char *mark_name) = 0;
    virtual void WriteUndoToMark(const char *variable, const char *mark_name) = 0;
    virtual char *MemberIdentifier(const char *name);
    virtual char *DefaultConstructExpression(const char *class_name);
    virtual char *Identifier(const char *name);
    // Writes "*" and the extension (out holds at least 8 bytes).
    virtual void FileFilter(char *out);
    virtual TEXT_s *NewJournalTemplate();
    virtual void BeginCall();
    virtual void EndCall();
    virtual void DeclareOutputs(Call &call, bool after_error);
    virtual Argument *ResultArgument();
    virtual void WriteArgumentList(bool after_error);
    virtual void WriteIdClassValue(int value, IdClassObjectCreator *creator) = 0;
    virtual void WriteLogLine(const char *text) = 0;
    virtual void WriteHistoryModeCheck(const void *part) = 0;

    const char *Extension() const { return m_extension; }
    KEL_journal_language_t Language() const { return m_language; }
    KEL_journal_language_t ReplayLanguage() const { return m_replayLanguage; }
    void SetReplayLanguage(KEL_journal_language_t language) { m_replayLanguage = language; }
    bool HistoryWarning() const { return m_historyWarning; }
    void SetHistoryWarning(bool value) { m_historyWarning = value; }

protected:
    LanguageFns(const char *extension, KEL_journal_language_t language);

    // The argument list with each output preceded by the output prefix:
    // always (every_output) or only for single values.
    void WriteArguments(bool after_error, bool every_output);
    // A name the journal hands back to the system (an undo mark's): the
    // language's string literal of it, or its null keyword when there is
    // none. Always a literal, also while path names are written raw.
    void WriteNameLiteral(const char *name);
    // The language's string literal of a text, also while path names are
    // written raw (a log line or a name is never a path).
    void WriteLiteralNotRaw(const char *text);

private:
    const char *m_extension;
    KEL_journal_language_t m_language;
    KEL_journal_language_t m_replayLanguage;
    bool m_historyWarning;
};

} // namespace Kel
} // namespace Orv

// What an id-class creator answers for a value: the object that owns the
// method, the method, its arguments (a storage-manager string the caller
// frees, or null) and the class the method belongs to. The creator is host
// code: it is asked everything before any of the value is written, under
// the fault guard (a fault in it is raised as an error).
struct KelIdClassCreatorTexts {
    unsigned owner = 0;
    const char *method = nullptr;
    const char *class_name = nullptr;
    char *arguments = nullptr;
};
KEL_INTERNAL KelIdClassCreatorTexts
kel_ask_id_class_creator(Orv::Kel::IdClassObjectCreator &creator, int value);

// The id-class value expression shared by the managed languages: the
// owner's variable, the creator method and its arguments.
KEL_INTERNAL void kel_write_id_class_value(int value, Orv::Kel::IdClassObjectCreator *creator);
// What a dispose statement disposes of: the subject expression of the current
// call, or "<class name>" (the null keyword without class) when it has none.
KEL_INTERNAL std::string kel_dispose_target();

// The raw-pathname flag: while set, string literals are written as code.
KEL_INTERNAL void kel_set_raw_pathname(bool raw);
KEL_INTERNAL bool kel_is_raw_pathname();

#endif
