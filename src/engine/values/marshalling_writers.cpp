// Input values written into the journal at once: arrays as a declaration
// and one assignment per element, structs as a constructor call or as field
// assignments, variant arrays with their nested arrays first.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basalt/sm.h"
#include "engine/journal/emitter.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"
#include "engine/naming/journal_variables.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "engine/values/marshalling_internal.hpp"
#include "engine/values/value_types.hpp"
#include "engine/values/variant_internal.hpp"
#include "kelcore/emitter.h"

using namespace Orv::Kel;

namespace {

// Writes input arguments into the journal as statements, using the current language's tokens and
// hooks. Each array writer first declares a fresh variable, sized by the argument's value count,
// and then emits one assignment per element, either through element_line or through the language's
// AssignArrayElement. A struct is written in one of two ways: as a constructor call with its
// fields in order, or as a default-constructed variable followed by field assignments, which
// recurse into nested structs by extending a dotted prefix. Variant arrays take two passes, so
// that nested arrays and tag expressions are emitted before the outer element lines. Expressions
// handed back by the tag and language calls are released with SM_free once they have been printed.
const char *token(int index) { return kel_token(index); }

// Declares arg's fresh variable as an array of type_name; answers the
// element count.
int declare_array(Argument &arg, const char *type_name, int element_kind) {
    // The declaration below is made under arg.text, so the variable must be named before it is
    // declared.
    kel_new_arg_variable_name(arg);
    const int n = kel_value_count(arg);
    kel_language().DeclareArray(arg.text, type_name, n, element_kind);
    return n;
}

// Same as declare_array, but for an array of pointers to objects of class_name; answers the
// element count.
int declare_pointer_array(Argument &arg, const char *class_name) {
    kel_new_arg_variable_name(arg);
    const int n = kel_value_count(arg);
    kel_language().DeclarePointerArray(arg.text, class_name, n);
    return n;
}

// "name[i] = " ... ";\n" in the language's own index and statement tokens.
template <typename WriteValue> void element_line(const char *array, int i, WriteValue write) {
    // The value is printed by the caller's write between this prefix and the statement end, so
    // nothing has to be buffered or returned as text.
    KEL_printf("%s%s%d%s = ", array, token(kTokenIndexOpen), i, token(kTokenIndexClose));
    write();
    KEL_printf("%s\n", token(kTokenStatementEnd));
}

// Reinterprets the raw value as a contiguous array of T, so the caller must pick the T that
// matches what the argument actually holds.
template <typename T> const T *elements(const Argument &arg) {
    return static_cast<const T *>(arg.value);
}

// Writes value as the element i of an array of object pointers.
void assign_owned_text(const char *array, int i, char *text) {
    kel_language().AssignArrayElement(array, i, text);
    // The text is released here, so callers hand over ownership and must not touch it after the
    // call.
    SM_free(text);
}

// Writes the expression of tag as the element i of an array of objects of
// klass: a variable as it stands is written from the table, uncopied.
void assign_tag_element(const char *array, int i, KEL_type_class_s *klass, unsigned tag) {
    std::string_view variable;
    // A returned expression is owned and freed through assign_owned_text; when none is returned,
    // the name placed in variable is written as it stands.
    if (char *expression = kel_ask_tag_expression(klass, tag, false, false, &variable))
        assign_owned_text(array, i, expression);
    else
        kel_language().AssignArrayElement(array, i, variable.data());
}

// Fields form a circular list: the walk starts at type->fields->next and stops when it comes back
// there. A null type or a type with no fields visits nothing, which keeps the do-while from
// running on an empty list.
template <typename Visit> void for_each_field(const KEL_type_struct_s *type, Visit visit) {
    if (type == nullptr || type->fields == nullptr)
        return;
    const KEL_struct_field_s *first = type->fields->next;
    const KEL_struct_field_s *field = first;
    do {
        visit(field);
        field = field->next;
    } while (field != first);
}

// Byte arithmetic for struct fields and array elements whose sizes are only known at run time.
const unsigned char *at_offset(const void *address, size_t offset) {
    return static_cast<const unsigned char *>(address) + offset;
}

unsigned tag_at(const void *address) {
    unsigned tag;
    // memcpy reads the tag without assuming that the field address is aligned for unsigned.
    std::memcpy(&tag, address, sizeof tag);
    return tag;
}

} // namespace

void kel_write_int_array(Argument &arg) {
    const int n = declare_array(arg, token(kTokenInt), 0);
    for (int i = 0; i < n; ++i) {
        // Each int is formatted with %d into a local buffer, which has room for any int value
        // including the sign.
        char value[32];
        std::snprintf(value, sizeof value, "%d", elements<int>(arg)[i]);
        kel_language().AssignArrayElement(arg.text, i, value);
    }
}

// Any non-zero byte counts as true and is written with the language's true token.
void kel_write_logical_array(Argument &arg) {
    const int n = declare_array(arg, token(kTokenLogical), 0);
    for (int i = 0; i < n; ++i)
        kel_language().AssignArrayElement(arg.text, i,
                                          kel_logical_token(elements<unsigned char>(arg)[i] != 0));
}

// Goes through element_line because kel_write_double prints straight to the journal instead of
// returning text.
void kel_write_double_array(Argument &arg) {
    const int n = declare_array(arg, token(kTokenDouble), 0);
    for (int i = 0; i < n; ++i)
        element_line(arg.text, i, [&] { kel_write_double(elements<double>(arg)[i]); });
}

void kel_write_string_array(Argument &arg) {
    const int n = declare_array(arg, token(kTokenString), 0);
    for (int i = 0; i < n; ++i) {
        const char *s = elements<const char *>(arg)[i];
        element_line(arg.text, i, [&] {
            // The strings of a variant are UTF-8 already.
            if (arg.text_elements && s != nullptr)
                kel_language().WriteStringLiteral(s, -1);
            else
                kel_write_string_literal(s);
        });
    }
}

void kel_write_text_array(Argument &arg) {
    const int n = declare_array(arg, token(kTokenString), 0);
    for (int i = 0; i < n; ++i)
        element_line(arg.text, i, [&] { kel_write_text_literal(elements<const TEXT_s *>(arg)[i]); });
}

void kel_write_enum_array(Argument &arg, KEL_type_enum_s *type) {
    const int n = declare_array(arg, type->name, 0);
    for (int i = 0; i < n; ++i) {
        element_line(arg.text, i, [&] {
            // Elements lie type->size bytes apart, and i is widened before multiplying; for
            // example, with size 4, element 3 starts at byte 12.
            kel_write_enum_at(type, at_offset(arg.value, static_cast<size_t>(i) * type->size));
        });
    }
}

void kel_write_idclass_array(Argument &arg) {
    auto *type = static_cast<ArgTypeIdClass *>(arg.type);
    const int n = declare_pointer_array(arg, type->journal_class_name.c_str());
    for (int i = 0; i < n; ++i) {
        element_line(arg.text, i, [&] {
            // Each element is written from its int id together with the type's creator, into an
            // array declared as pointers of the journal class name.
            kel_language().WriteIdClassValue(elements<int>(arg)[i], type->Creator());
        });
    }
}

void kel_write_struct_array(Argument &arg, KEL_type_struct_s *type) {
    // No array element is written as a whole. Each element's fields are assigned under the prefix
    // name[i]: with index tokens '[' and ']', field x of element 2 of a becomes a[2].x.
    const int n = declare_array(arg, type->name, 3);
    for (int i = 0; i < n; ++i) {
        std::string prefix = std::string(arg.text) + token(kTokenIndexOpen) + std::to_string(i) +
                             token(kTokenIndexClose);
        kel_struct_field_assignments(type, prefix.c_str(),
                                     at_offset(arg.value, static_cast<size_t>(i) * type->size));
    }
}

void kel_write_tag_array(Argument &arg) {
    KEL_type_class_s *klass = arg.journal_type;
    // Without a journal class, the array is declared as pointers of "QXObject".
    const int n = declare_pointer_array(arg, klass != nullptr ? klass->full_name : "QXObject");
    for (int i = 0; i < n; ++i) {
        const unsigned tag = elements<unsigned>(arg)[i];
        // Each tag is checked against the class before its element is written.
        kel_check_tag_type(tag, klass);
        assign_tag_element(arg.text, i, klass, tag);
    }
}

void kel_write_ptr_array(Argument &arg) {
    KEL_type_class_s *klass = arg.journal_type;
    // Whether the pointers are transient is decided by the identity of the type object.
    // Non-transient pointers are converted to tags and written like a tag array.
    const bool transient = arg.type == kel_transient_ptr_type();
    const int n = declare_pointer_array(arg, klass != nullptr ? klass->full_name : "Object");
    for (int i = 0; i < n; ++i) {
        void *object = elements<void *>(arg)[i];
        if (!transient) {
            const unsigned tag = kel_naming_tag_of_object(object, klass);
            kel_check_tag_type(tag, klass);
            assign_tag_element(arg.text, i, klass, tag);
            continue;
        }
        const char *variable = object != nullptr ? kel_pointer_variable_name(object) : nullptr;
        // A non-null object that has no recorded variable gets a journal comment before its
        // element line, and its element is still written as the null token.
        if (variable == nullptr && object != nullptr) {
            kel_comment("The system could not find a variable to initialize the following "
                        "array element\nThis may be because of previous exceptions");
        }
        kel_language().AssignArrayElement(arg.text, i,
                                          variable != nullptr ? variable : token(kTokenNull));
    }
}

// Writes a variant's array as an array variable of its own and answers that variable's name, which
// the caller frees with SM_free. Element kinds other than the five handled below answer null and
// write nothing.
char *kel_write_variant_as_array(const KEL_variant_s &variant, const char *name) {
    Argument temporary;
    temporary.mode = ARG_IN;
    temporary.name = name;
    // A variant without an array is treated as zero elements.
    temporary.count = variant.value.array != nullptr ? kel_variant_count(variant) : 0;
    temporary.value = variant.value.array;
    void (*write)(Argument &) = nullptr;
    switch (variant.type & KEL_variant_element_mask) {
    case KEL_variant_int:
        temporary.type = kel_int_type();
        write = kel_write_int_array;
        break;
    case KEL_variant_double:
        temporary.type = kel_double_type();
        write = kel_write_double_array;
        break;
    case KEL_variant_logical:
        temporary.type = kel_boolean_type();
        write = kel_write_logical_array;
        break;
    case KEL_variant_string:
        temporary.type = kel_string_type();
        // Marks the strings as already UTF-8 for kel_write_string_array.
        temporary.text_elements = 1;
        write = kel_write_string_array;
        break;
    case KEL_variant_tag:
        temporary.type = kel_tag_type();
        write = kel_write_tag_array;
        break;
    default:
        return nullptr;
    }
    write(temporary);
    // The text is taken out of the temporary so that the name reaches the caller.
    char *text = temporary.text;
    temporary.text = nullptr;
    return text;
}

void kel_write_variant_array(Argument &arg) {
    const int n = declare_pointer_array(arg, "Object");
    const KEL_variant_s *variants = elements<KEL_variant_s>(arg);
    // Nested arrays are declared, and tags named, before the elements.
    std::vector<char *> remembered(static_cast<size_t>(n), nullptr);
    // First pass: every nested array is declared and every plain tag is resolved now, because
    // their statements must appear before the element lines that refer to them.
    for (int i = 0; i < n; ++i) {
        if ((variants[i].type & KEL_variant_array) != 0)
            remembered[i] = kel_write_variant_as_array(variants[i], arg.name);
        else if (variants[i].type == KEL_variant_tag)
            remembered[i] = kel_ask_tag_expression(nullptr, variants[i].value.tag_value);
    }
    // Second pass: a remembered name or expression is printed verbatim; any other variant is
    // written as a value.
    for (int i = 0; i < n; ++i) {
        element_line(arg.text, i, [&] {
            if (remembered[i] != nullptr)
                KEL_printf("%s", remembered[i]);
            else
                kel_write_variant_value(variants[i]);
        });
        // Each remembered string is released right after its element line.
        SM_free(remembered[i]);
    }
}

void kel_write_struct(Argument &arg, KEL_type_struct_s *type) {
    kel_new_arg_variable_name(arg);
    LanguageFns &language = kel_language();
    // The constructor form is used only when the type allows constructor syntax and has fewer than
    // 4 fields. A 3-field struct becomes one declaration with its 3 values, comma-separated in
    // field order, between parentheses; a 4-field struct takes the long form below.
    if (type->field_count < 4 && type->constructor_syntax) {
        language.DeclareNewObject(arg.text, type->name);
        KEL_printf("(");
        bool first = true;
        for_each_field(type, [&](const KEL_struct_field_s *field) {
            if (!first)
                KEL_printf(", ");
            first = false;
            kel_write_struct_field(field, at_offset(arg.value, field->offset));
        });
        KEL_printf(")%s\n", token(kTokenStatementEnd));
        return;
    }
    // Long form: the variable is declared with the language's default-construct expression, and
    // then every field is assigned.
    char *initial = language.DefaultConstructExpression(type->name);
    language.DeclareVariable(arg.text, type->name, initial);
    SM_free(initial);
    kel_struct_field_assignments(type, arg.text, arg.value);
}

// Emits prefix.field = value; for each field of the struct stored at address. A nested struct
// recurses with the prefix extended by .field, so field y of nested field s under prefix p becomes
// p.s.y.
void kel_struct_field_assignments(const KEL_type_struct_s *type, const char *prefix,
                                  const void *address) {
    LanguageFns &language = kel_language();
    for_each_field(type, [&](const KEL_struct_field_s *field) {
        char *made = language.Identifier(field->name);
        // The language may give the field its own identifier; without one, the raw field name is
        // used, and made is released after the field in both cases.
        const char *identifier = made != nullptr ? made : field->name;
        const unsigned char *at = at_offset(address, field->offset);
        if (field->struct_type != nullptr) {
            std::string nested = std::string(prefix) + "." + identifier;
            kel_struct_field_assignments(field->struct_type, nested.c_str(), at);
        } else if (field->enum_type == nullptr && field->basic_type == KEL_basic_object) {
            // An object field that is not an enum holds a tag at its offset, and is written as
            // that tag's expression for the field's class.
            char *expression = kel_ask_tag_expression(field->klass, tag_at(at));
            KEL_printf("%s.%s = %s%s\n", prefix, identifier, expression,
                       token(kTokenStatementEnd));
            SM_free(expression);
        } else {
            KEL_printf("%s.%s = ", prefix, identifier);
            kel_write_struct_field(field, at);
            KEL_printf("%s\n", token(kTokenStatementEnd));
        }
        SM_free(made);
    });
}
