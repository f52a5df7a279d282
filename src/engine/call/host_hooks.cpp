// The hook holders: the host's function pointers and the queries that ask
// them. A missing modeling or update hook gives the neutral answer; a
// missing undo hook is reported rather than called. The modeling and undo
// hooks are asked inside the library's scopes (a statement, a printing
// pass): a fault in one is raised as an error.
#include "kelcore/host_hooks.hpp"

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "engine/call/fault_guard.hpp"

namespace Orv {
namespace Kel {

Modeling::IsPartFunction Modeling::m_doIsPart = nullptr;
Modeling::IsHistoryModeDependentFunction Modeling::m_doIsHistoryModeDependent = nullptr;
Modeling::GetHistoryModeFunction Modeling::m_doGetHistoryMode = nullptr;
Undo::SetMarkFunction Undo::m_doSetMarkFunction = nullptr;
Undo::UndoToMarkFunction Undo::m_doUndoToMarkFunction = nullptr;
Undo::DeleteMarkFunction Undo::m_doDeleteMarkFunction = nullptr;
Update::IsInUpdateFunction Update::m_doIsInUpdateFunction = nullptr;

namespace {

// The host is expected to install the modeling and update hooks; without
// them the library goes on with the neutral answer.
void report_missing_hook(const char *text) {
    if (MACH__checking_level != 0)
        ERROR_assertion_failed(__FILE__, __LINE__, text);
}

} // namespace

void Modeling::InitIsPartFunction(IsPartFunction fn) {
    m_doIsPart = fn;
}

void Modeling::InitIsHistoryModeDependentFunction(IsHistoryModeDependentFunction fn) {
    m_doIsHistoryModeDependent = fn;
}

void Modeling::InitGetHistoryModeFunction(GetHistoryModeFunction fn) {
    m_doGetHistoryMode = fn;
}

bool Modeling::IsPart(const void *object) {
    if (m_doIsPart == nullptr) {
        report_missing_hook("m_doIsPart != NULL");
        return false;
    }
    return internal::RunHostCode("IsPart", [object] { return m_doIsPart(object); });
}

bool Modeling::IsHistoryModeDependent(const void *object) {
    if (m_doIsHistoryModeDependent == nullptr) {
        report_missing_hook("m_doIsHistoryModeDependent != NULL");
        return false;
    }
    return internal::RunHostCode("IsHistoryModeDependent",
                                 [object] { return m_doIsHistoryModeDependent(object); });
}

bool Modeling::GetHistoryMode(const void *part) {
    bool history_mode = true;
    if (m_doGetHistoryMode == nullptr) {
        report_missing_hook("m_doGetHistoryMode != NULL");
        return history_mode;
    }
    const unsigned tag = OM_ask_object_tag(static_cast<const Orv::OM::Object *>(part));
    internal::RunHostCode("GetHistoryMode",
                          [tag, &history_mode] { (void)m_doGetHistoryMode(tag, &history_mode); });
    return history_mode;
}

void Undo::InitSetMarkFunction(SetMarkFunction fn) {
    m_doSetMarkFunction = fn;
}

void Undo::InitUndoToMarkFunction(UndoToMarkFunction fn) {
    m_doUndoToMarkFunction = fn;
}

void Undo::InitDeleteMarkFunction(DeleteMarkFunction fn) {
    m_doDeleteMarkFunction = fn;
}

int Undo::SetMark() {
    if (m_doSetMarkFunction == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "no undo hook installed to set a mark");
        return 0;
    }
    return internal::RunHostCode("SetMark", [] { return m_doSetMarkFunction(); });
}

void Undo::UndoToMark(int mark) {
    if (m_doUndoToMarkFunction == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "no undo hook installed to undo to mark %d", mark);
        return;
    }
    internal::RunHostCode("UndoToMark", [mark] { m_doUndoToMarkFunction(mark); });
}

void Undo::DeleteMark(int mark) {
    if (m_doDeleteMarkFunction == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "no undo hook installed to delete mark %d", mark);
        return;
    }
    internal::RunHostCode("DeleteMark", [mark] { m_doDeleteMarkFunction(mark); });
}

void Update::InitIsInUpdateFunction(IsInUpdateFunction fn) {
    m_doIsInUpdateFunction = fn;
}

bool Update::IsInUpdate() {
    if (m_doIsInUpdateFunction == nullptr) {
        report_missing_hook("m_doIsInUpdateFunction != NULL");
        return false;
    }
    return m_doIsInUpdateFunction();
}

} // namespace Kel
} // namespace Orv
