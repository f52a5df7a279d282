/* The records a wrapped call is made of: the argument record of one reported
 * parameter, the value-type interface that knows how to write, copy and
 * remap a value, and the registry record of an automation class. */
#ifndef KELCORE_RECORDS_HPP
#define KELCORE_RECORDS_HPP

#include <string>

#include "kelcore/export.h"

struct KEL_type_class_s;
class VhHelper;

namespace Orv {
namespace Kel {
class ArgType;
class Call;
class StringSubstitutions;
class RecordContext;
class ReplayContext;
class MapPair;
class EndCallHookMap;
} // namespace Kel
} // namespace Orv

/* Direction of an argument record. */
enum { ARG_IN = 1, ARG_OUT = 2 };

/* Bits of an argument's parameter attribute. */
typedef unsigned KEL_ParameterAttribute;
enum {
    /* Output tag arrays: elements without a journal variable are named after
     * their place in the array. */
    KEL_PARAMETER_NAME_ELEMENTS_BY_PLACE = 1,
    /* Input doubles: the value is an angle. */
    KEL_PARAMETER_ANGLE = 2
};

/* One reported parameter of a call. It may own a persistent copy of its value
 * (redo keeps copies of calls), so it cannot be copied implicitly: it moves,
 * and CopyFrom is the explicit deep copy. */
struct KEL_API Argument {
    int mode = 0;
    Orv::Kel::ArgType *type = nullptr;
    KEL_type_class_s *journal_type = nullptr;
    /* Journal text, valid until the end of the call, which gives it up (not
     * the record itself): for a record of an open frame most often a text in
     * the frame's own room, not a storage-manager block; otherwise, or when
     * it did not fit there, a persistent block. */
    char *text = nullptr;
    void *value = nullptr;
    const char *name = nullptr;
    int count = -1;
    int *count_ptr = nullptr;
    KEL_ParameterAttribute attribute = 0;
    unsigned char text_elements = 0;
    unsigned char owns_copy = 0;

    Argument() = default;
    ~Argument();
    Argument(const Argument &) = delete;
    Argument &operator=(const Argument &) = delete;
    Argument(Argument &&other) noexcept;
    Argument &operator=(Argument &&other) noexcept;

    /* Scalar: no count pointer and a negative count. */
    bool IsScalar() const { return count_ptr == nullptr && count < 0; }
    /* Element count of an array (read through the count pointer at the time
     * of asking); 1 for a scalar. */
    int ElementCount() const;
    /* Deep copy of the source's value into persistent storage owned by this
     * record; the text is not copied. */
    void CopyFrom(const Argument &source);
    /* Lets the value type free the owned copy, if any. */
    void FreeCopy();
};

namespace Orv {
namespace Kel {

/* The value type of an argument: one shared instance per kind of value. */
class KEL_API ArgType {
public:
    /* Named by a token of the language's token table (2 int, 3 double,
     * 4 string, 5 logical). */
    ArgType(int tokenIndex, const char *typeName);
    /* Named by a class. */
    explicit ArgType(const char *name);
    virtual ~ArgType();

    ArgType(const ArgType &) = delete;
    ArgType &operator=(const ArgType &) = delete;

    virtual void WriteValue(const Argument &arg);
    virtual void DeclareOutput(Argument &arg);
    virtual void MapRecordedOutput(Argument &recorded, Argument &replayed, ReplayContext &context);
    virtual void DebugPrint(const Argument &arg, const MapPair *pair);
    virtual void RemapInput(Argument &arg, ReplayContext &context);
    virtual void CollectTags(Argument &arg, int direction, RecordContext &context);
    /* Default: a byte copy of the value (for an output array, of the array the
     * caller's array pointer points at) in a persistent block. */
    virtual void CopyValue(const Argument &source, Argument &copy);
    virtual int ValueSize(const Argument &arg) = 0;
    virtual void FreeCopy(Argument &arg);
    virtual void FreeOutput(Argument &arg);

    /* The newest value type; each one links to the one made before it. */
    static ArgType *Head();

    ArgType *next;
    std::string type_name;
    int token_index;
    std::string journal_class_name;
    /* The enum, struct or id-class record of a per-type instance. */
    void *type_record;
};

} // namespace Kel
} // namespace Orv

/* ---- class registry record ---- */

typedef void (*KEL_replay_fn_t)(Orv::Kel::Call &);
typedef void (*KEL_test_print_fn_t)(void *slot, const char *variable, int line);
typedef void (*KEL_substitution_fn_t)(Orv::Kel::StringSubstitutions &);
typedef int (*KEL_find_object_fn_t)(unsigned context, const char *identifier, unsigned *found);
typedef unsigned (*KEL_this_accessor_fn_t)(void);
typedef void (*KEL_initialisation_fn_t)(unsigned tag, bool flag);
typedef void (*KEL_end_call_hook_t)(int code);

/* Bits of a class's attributes. */
typedef unsigned KEL_class_attribute_t;
enum { KEL_CLASS_SUBOBJECT = 1 };

/* 0: the custom print function runs after the standard print; otherwise it
 * replaces it. */
typedef int KEL_custom_print_option_t;

struct KEL_interface_node_s {
    char *name;                 /* owned copy */
    KEL_type_class_s *record;   /* filled on first need */
    KEL_interface_node_s *next;
};

struct KEL_property_accessor_s {
    KEL_property_accessor_s *next;
    const char *name;           /* not copied */
    KEL_replay_fn_t accessor;
    bool subobject;
};

struct KEL_owned_class_s {
    KEL_owned_class_s *next;
    KEL_type_class_s *owned;
};

/* One automation class or interface. Created on first need by name, never
 * freed; every field not set at creation starts zero. */
struct KEL_type_class_s {
    KEL_type_class_s *next;
    KEL_type_class_s *superclass;
    KEL_type_class_s *template_class;
    KEL_interface_node_s *interfaces;
    KEL_property_accessor_s *tag_property_accessors;
    KEL_property_accessor_s *ptr_property_accessors;
    char *full_name;
    const char *short_name;     /* points into full_name */
    char *parent_name;
    unsigned char null_variable_declared;
    KEL_type_class_s *owner;
    char *member_name;          /* owned copy */
    KEL_class_attribute_t attributes;
    KEL_this_accessor_fn_t this_accessor;
    unsigned char is_interface;
    unsigned char is_template;
    unsigned char used;
    unsigned char resolved;
    unsigned char transient;
    KEL_find_object_fn_t find_object_fn;
    KEL_owned_class_s *owned_classes;
    KEL_test_print_fn_t test_print_fn;
    KEL_test_print_fn_t custom_print_fn;
    KEL_initialisation_fn_t init_fn;
    KEL_substitution_fn_t substitution_fn;
    Orv::Kel::EndCallHookMap *end_call_hooks;
    KEL_custom_print_option_t custom_print_option;
    VhHelper *helper;
    char *template_arg_name;    /* owned copy */
};

#endif
