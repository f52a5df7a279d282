/* The wrapped-call protocol: the call frame and the entries a binding's
 * journaling wrapper calls to open a frame, name its subject, end its
 * argument list and end the call; the automation language of the caller;
 * the start, error and end-of-call callbacks. */
#ifndef KELCORE_CALL_HPP
#define KELCORE_CALL_HPP

#include <memory>
#include <string>
#include <vector>

#include "kelcore/call.h"
#include "kelcore/export.h"
#include "kelcore/language.h"
#include "kelcore/records.hpp"

struct CALLBACK_registered_fn_s;

typedef int KEL_method_type_t;
enum {
    KEL_METHOD_CALL = 0,
    KEL_METHOD_PROPERTY_GET = 1,
    KEL_METHOD_PROPERTY_SET = 2,
    /* Frames of the procedural user-function interface. */
    KEL_METHOD_WRAPPED_YT = 3
};

typedef unsigned KEL_method_attribute_t;
enum {
    KEL_METHOD_DEPRECATED = 1,
    /* Neither handed to the redo journal nor journalled for redo. */
    KEL_METHOD_EXCLUDED_FROM_REDO = 2
};

/* reason, data (a KEL_call_cb_data_s), the user data given when added. */
typedef void (*KEL_call_cb_t)(int reason, const void *data, void *user_data);

/* What the start, error and end callbacks receive. code and exception are
 * set for the error callbacks only. */
struct KEL_call_cb_data_s {
    const char *class_name;     /* "<null>" for a frame without a class */
    const char *method_name;
    KEL_method_type_t method_type;
    int code;
    int exception;
};

namespace Orv {
namespace Kel {

/* Names the Java back-end uses for a call. */
struct JavaMethodAttributes {
    std::string java_method_name;
    std::string data_class_name;
    int result_index = -1;
};

/* One frame of the wrapped-call stack, or a copy of one kept by redo. */
class KEL_API Call {
public:
    Call();
    ~Call();
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    int ArgumentCount() const { return static_cast<int>(args.size()); }
    /* Empties the arguments and clears the per-call fields; the replay
     * callback, class, method name, return code, record flag and automation
     * language stay. The subject expression is dropped, not freed. */
    void Reset();
    std::string JavaMethodName() const;
    std::string JavaDataClassName() const;

    /* ---- frames kept and replayed by redo, one-off accessor frames ---- */

    /* Runs the replay callback on this frame; the frame's return code. A
     * frame without a callback raises 3615007. */
    int Invoke();
    /* As Invoke; with journal set and without the no-redo attribute, the
     * redo journal sees the frame before (BeforeCall) and after (AddCall,
     * forced) the callback. */
    int InvokeAndJournal(bool journal);
    /* Deep copy of source's values and call data. The Java attributes, the
     * method attributes and the automation language stay this frame's own;
     * the subject expression is null and the exception and argument-list
     * flags 0. */
    void CopyFrom(const Call &source);
    /* Hands the objects of one direction (1 inputs, 2 outputs) to the record
     * context: for inputs the subject first, then every argument. */
    void CollectTags(int direction, RecordContext &context);
    /* Replaces the recorded subject and inputs by the objects of the replay. */
    void RemapInputs(ReplayContext &context);
    /* On the replayed frame: pairs every recorded output with the replayed
     * value at the same position. */
    void MapRecordedOutputs(Call &recorded, ReplayContext &context);
    /* Frees the output values this (copied) frame holds. */
    void FreeOutputs();
    /* One line into the system log; with a map pair, tags print with the
     * pointers it recorded for them. */
    void DebugPrint(const MapPair *pair = nullptr) const;

    KEL_replay_fn_t callback;
    KEL_type_class_s *klass;
    const char *method_name;
    KEL_method_type_t method_type;
    /* Valid until the end of the call, which gives it up: most often a text
     * in the frame's own room, not a storage-manager block; otherwise (a
     * text that did not fit there, a transient object's variable) a
     * persistent block. */
    char *subject_expression;
    unsigned subject_tag;
    void *subject_ptr;
    std::vector<Argument> args;
    int result_index;
    int return_code;
    unsigned char is_static;
    unsigned char destroyed;
    unsigned char exception;
    unsigned char in_arguments;
    unsigned char implicit;
    unsigned char record;
    std::unique_ptr<JavaMethodAttributes> java_attributes;
    KEL_method_attribute_t method_attributes;
    KEL_journal_language_t automation_language;
    KEL_substitution_fn_t substitution_fn;
};

} // namespace Kel
} // namespace Orv

/* Opening a frame. */
KEL_API void KEL_start_call(KEL_type_class_s *klass, const char *method, KEL_replay_fn_t replay);
KEL_API void KEL_start_static_call(KEL_type_class_s *klass, const char *method,
                                   KEL_replay_fn_t replay);
/* type: KEL_METHOD_PROPERTY_GET or KEL_METHOD_PROPERTY_SET. */
KEL_API void KEL_start_property_call(KEL_type_class_s *klass, KEL_method_type_t type,
                                     const char *name, KEL_replay_fn_t replay);

/* Naming the subject. */
KEL_API void KEL_this(unsigned tag);
KEL_API void KEL_this_ptr(void *object);
KEL_API void KEL_this_implicit();
/* Id-class subjects record nothing. */
KEL_API void KEL_this_idclass(int id);

KEL_API void KEL_set_method_attributes(KEL_method_attribute_t bits);
KEL_API void KEL_set_java_method_attributes(const char *java_name, const char *data);
/* index -1 is the result; an index outside the arguments throws
 * std::out_of_range. */
KEL_API void KEL_dynamically_set_parameter_attribute(int index, KEL_ParameterAttribute attribute);
KEL_API void KEL_destroy_ptr(void *object);
KEL_API void KEL_end_of_arguments();
/* Marks the frame after a caught error. True: the call was ended with the
 * code and the wrapper rethrows; false: the wrapper ends the call itself. */
KEL_API bool KEL_had_exception(int code);
KEL_API void KEL_end_call(int code);
/* Pops the current frame and does nothing else. */
KEL_API void KEL_recover_from_non_orv_exception_from_wj_call();

/* Automation language of the caller. */
KEL_API void KEL_start_automation_call(KEL_journal_language_t language);
KEL_API KEL_journal_language_t KEL_ask_automation_language();
KEL_API bool KEL_is_in_wrapped_call();
KEL_API void KEL_start_wrapped_yt_call(KEL_journal_language_t language);

/* Callbacks; each answers basalt's registration record. */
KEL_API CALLBACK_registered_fn_s *KEL_add_start_cb(KEL_call_cb_t fn, void *user_data);
KEL_API CALLBACK_registered_fn_s *KEL_add_error_cb(KEL_call_cb_t fn, void *user_data);
KEL_API CALLBACK_registered_fn_s *KEL_add_end_cb(KEL_call_cb_t fn, void *user_data);

#endif
