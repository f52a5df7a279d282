// The helpers of the generated binding files: the wrapper's exception
// handler, the frame depth a guarded entry keeps, disposers, the pieces of
// the print functions and the callback adapters' checks.
#include <cstring>
#include <string>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/sm.h"
#include "basalt/threading.hpp"
#include "engine/call/c_entry_guard.hpp"
#include "engine/call/call_frames.hpp"
#include "engine/journal/emitter.hpp"
#include "kelcore/bindings.hpp"
#include "kelcore/callback_adapters.hpp"

// Pieces that belong to other parts of the engine, reached weakly so that the
// bindings also serve a library built without them: the deferred disposers
// and the managed side's callback exceptions.
int KEL_run_disposer(KEL_disposer_fn_t disposer, void *data) __attribute__((weak));
void KEL_check_for_exception() __attribute__((weak));

namespace Orv {
namespace Kel {
namespace Bind {

namespace {

constexpr int kNullObjectCode = 3520011;

Orv::Error::Severe kel_as_basalt_error(const std::exception &caught) {
    if (const auto *error = dynamic_cast<const Orv::Error::Exception *>(&caught))
        return Orv::Error::Severe(*error);
    return Orv::Error::Severe::Convert(caught);
}

} // namespace

int HandleWrapperException(const std::exception &caught, const char *file, int line) {
    Orv::Error::Severe error = kel_as_basalt_error(caught);
    error.startHandling(file, line, 2);
    const int code = error.askCode();
    if (KEL_had_exception(code))
        error.reThrow();
    if (code > 65)
        error.report();
    error.endHandling(2);
    return code;
}

int HandlePrintException(const std::exception &caught, const char *file, int line) {
    Orv::Error::Severe error = kel_as_basalt_error(caught);
    error.startHandling(file, line, 0);
    const int code = error.askCode();
    if (code > 65)
        error.report();
    error.endHandling(0);
    return code;
}

int EntryDepth() { return kel_call_depth() + kel_call_overflow(); }

void RestoreDepth(int depth) {
    // Statements and captures of the frames a fault left: their ends were
    // skipped.
    kel_emitter_unwind_to(depth);
    for (int open = EntryDepth(); open > depth; open = EntryDepth()) {
        KEL_recover_from_non_orv_exception_from_wj_call();
        // A frame that cannot be popped must not keep the entry looping.
        if (EntryDepth() >= open)
            break;
    }
}

int GuardedDispose(KEL_disposer_fn_t disposer, void *object) {
    auto run = [&] {
        return KEL_run_disposer ? KEL_run_disposer(disposer, object) : disposer(object);
    };
    try {
        if (!Orv::System::Threading::Thread::IsMainThread())
            return basalt::seh::Guarded(&KEL_wnt_exception, kFaultStatus, run);
        return Guarded(run);
    } catch (...) {
        return CaughtExceptionStatus("Dispose");
    }
}

int CaughtExceptionStatus(const char *entry) {
    return kel_c_entry(
        entry, []() -> int { throw; }, [](int code) { return code; });
}

bool PrintStandardPart(const char *class_name, KEL_test_print_fn_t *custom) {
    *custom = KEL_test_get_custom_print_fn(class_name);
    const KEL_custom_print_option_t option = KEL_test_get_custom_print_option(class_name);
    if (Autotest::m_customOptionOverride)
        return Autotest::m_printLevel == PrintTestDataOptions::StandardPart;
    return *custom == nullptr || option == 0;
}

void PrintEnumValue(KEL_type_enum_s *type, int value, const char *name) {
    for (KEL_enum_member_s *member = type != nullptr ? type->members : nullptr; member != nullptr;
         member = member->next) {
        if (member->value != value)
            continue;
        const char *dot = std::strrchr(type->name, '.');
        const std::string text = std::string(dot != nullptr ? dot + 1 : type->name) + "." +
                                 member->name;
        KEL_test_print_param_enum(text.c_str(), name, KEL_TEST_PRINT_RESULT);
        return;
    }
    KEL_test_print_param_invalid_enum(value, name, KEL_TEST_PRINT_RESULT);
}

void PrintTagValue(unsigned tag, const char *name, const char *class_name) {
    if (Autotest::m_objectDetails == PrintTestDataOptions::InFull && tag != 0)
        KEL_test_print_param_object(tag, name, class_name, KEL_TEST_PRINT_RESULT);
    else
        // The tag writer takes the class where the other writers take the
        // parameter name; it prints no name.
        KEL_test_print_param_tag(tag, class_name, KEL_TEST_PRINT_RESULT);
}

void PrintPtrValue(void *object, const char *name, const char *class_name) {
    if (Autotest::m_objectDetails == PrintTestDataOptions::InFull)
        KEL_test_print_param_object_ptr(object, name, class_name, KEL_TEST_PRINT_RESULT);
    else
        KEL_test_print_param_ptr(object, name, class_name, KEL_TEST_PRINT_RESULT);
}

void PrintTagArray(const unsigned *tags, int count, const char *name) {
    if (Autotest::m_objectDetails == PrintTestDataOptions::InFull)
        KEL_test_print_param_object_array(tags, count, name, 0, KEL_TEST_PRINT_RESULT);
    else
        KEL_test_print_param_tag_array(tags, count, name, KEL_TEST_PRINT_RESULT);
}

void PrintPtrArray(void *const *objects, int count, const char *name, const char *class_name) {
    if (Autotest::m_objectDetails == PrintTestDataOptions::InFull)
        KEL_test_print_param_object_ptr_array(objects, count, name, class_name, 0,
                                              KEL_TEST_PRINT_RESULT);
    else
        KEL_test_print_param_ptr_array(objects, count, name, class_name, KEL_TEST_PRINT_RESULT);
}

void CheckCallbackException() {
    if (KEL_check_for_exception)
        KEL_check_for_exception();
}

void RaiseNullCallback() {
    ERROR_raise(__FILE__, __LINE__, kNullObjectCode, "Parameter %s cannot be null", "callback");
}

} // namespace Bind
} // namespace Kel
} // namespace Orv
