/* The host's answers to questions the library cannot answer itself: whether
 * an object is a part, whether creating an object depends on the part's
 * history mode and what that mode is; setting, undoing to and deleting undo
 * marks; whether an update is running. The host installs plain function
 * pointers here at start-up (every pointer is null until then); the library
 * asks through the query functions. Main thread only. */
#ifndef KELCORE_HOST_HOOKS_HPP
#define KELCORE_HOST_HOOKS_HPP

#include "kelcore/export.h"

namespace Orv {
namespace Kel {

class KEL_API Modeling {
public:
    Modeling() = delete;

    typedef bool (*IsPartFunction)(const void *object);
    typedef bool (*IsHistoryModeDependentFunction)(const void *object);
    /* Sets *history_mode for the part of the tag; the result is not used. */
    typedef int (*GetHistoryModeFunction)(unsigned tag, bool *history_mode);

    static void InitIsPartFunction(IsPartFunction fn);
    static void InitIsHistoryModeDependentFunction(IsHistoryModeDependentFunction fn);
    static void InitGetHistoryModeFunction(GetHistoryModeFunction fn);

    /* Without a hook: false (true for the history mode), after an assertion
     * when the checking level is not 0. */
    static bool IsPart(const void *object);
    static bool IsHistoryModeDependent(const void *object);
    static bool GetHistoryMode(const void *part);

    static IsPartFunction m_doIsPart;
    static IsHistoryModeDependentFunction m_doIsHistoryModeDependent;
    static GetHistoryModeFunction m_doGetHistoryMode;
};

class KEL_API Undo {
public:
    Undo() = delete;

    typedef int (*SetMarkFunction)();
    typedef void (*UndoToMarkFunction)(int mark);
    typedef void (*DeleteMarkFunction)(int mark);

    static void InitSetMarkFunction(SetMarkFunction fn);
    static void InitUndoToMarkFunction(UndoToMarkFunction fn);
    static void InitDeleteMarkFunction(DeleteMarkFunction fn);

    /* The host must install all three before autotest printing uses them;
     * a missing hook is an internal error (SetMark then answers 0), never a
     * call through null. */
    static int SetMark();
    static void UndoToMark(int mark);
    static void DeleteMark(int mark);

    static SetMarkFunction m_doSetMarkFunction;
    static UndoToMarkFunction m_doUndoToMarkFunction;
    static DeleteMarkFunction m_doDeleteMarkFunction;
};

class KEL_API Update {
public:
    Update() = delete;

    typedef bool (*IsInUpdateFunction)();

    static void InitIsInUpdateFunction(IsInUpdateFunction fn);

    /* Without a hook: false, after an assertion when the checking level is
     * not 0. */
    static bool IsInUpdate();

    static IsInUpdateFunction m_doIsInUpdateFunction;
};

} // namespace Kel
} // namespace Orv

#endif
