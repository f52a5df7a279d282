// The derived KELTEST classes: tagged2 (two attributes, a type code and
// id arithmetic) and their tagged2b / tagged2c subclasses.
#include <cstdint>
#include <new>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "kelcore/keltest_classes.hpp"

namespace Orv {

namespace {

// 32-bit two's complement arithmetic: ids come from callers and journals,
// and an overflow must wrap as the platform's int does, not be undefined.
int wrapping_add(int a, int b) {
    // Unsigned addition is defined modulo 2^32, and converting back gives the two's complement
    // result. Example: INT_MAX plus 1 is 0x80000000, which becomes INT_MIN.
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
int wrapping_sub(int a, int b) {
    // Example: INT_MIN minus 1 is 0x80000000 minus 1, which gives 0x7FFFFFFF, or INT_MAX.
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The products use stored reciprocals: x * 0.1 is not x / 10 in binary
// floating point (7 * 0.1 == 0.7000000000000001).
const double kTenth = 0.1;
const double kThirtieth = 1.0 / 30.0; // correctly rounded: the double nearest 1/30

} // namespace

// ---- Orv::KELTEST_tagged2_object ----

KELTEST_tagged2_object::KELTEST_tagged2_object(int memory_kind, void *data)
    : KELTEST_tagged_object(memory_kind, data), d(0.0), i(0) {}
KELTEST_tagged2_object::~KELTEST_tagged2_object() = default;

char *KELTEST_tagged2_object::ask_journal_class_name() const {
    return SM_string_copy("KelTestNamespace.Subspace.Tagged2");
}

// The base step sets id from plain_family.objects and creates the sub-object. id is then logged
// and overwritten with n, while the counter keeps its advance. Example: make_one(42) as the third
// plain object sets id to 3, then to 42, and the counter stays at 3.
void KELTEST_tagged2_object::init_make_one(int n) {
    KELTEST_tagged_object::init_make_one(n);
    log();
    set_id_member(n);
}

// Computes id minus x with wrapping. Example: id 42 and x 50 give -8.
int KELTEST_tagged2_object::negate_and_add_id(int x) {
    return wrapping_sub(get_id(), x);
}

// Computes x plus id with wrapping. Example: id 42 and x INT_MAX give -2147483607 instead of
// undefined overflow.
int KELTEST_tagged2_object::add_to_id(int x) {
    return wrapping_add(x, get_id());
}

// Type code 0 for this class. tagged2b returns 1 and tagged2c_ompp returns 2, and the bindings
// cast these codes to their enum types.
int KELTEST_tagged2_object::get_type() const {
    return 0;
}

// Logs before each field write, so the log call comes before every change to the object's
// attributes.
void KELTEST_tagged2_object::set_attributes(int new_i, double new_d) {
    log();
    i = new_i;
    log();
    d = new_d;
}

// Either output may be null; that field is then skipped and the other is still written.
void KELTEST_tagged2_object::get_attributes(int *out_i, double *out_d) const {
    if (out_i)
        *out_i = i;
    if (out_d)
        *out_d = d;
}

// Constructs in place in the supplied memory; a null block yields null.
OM::Object *KELTEST_tagged2_object::CreateKELTEST_tagged2_objectCallback(void *memory, int kind,
                                                                         void *data) {
    return memory ? new (memory) KELTEST_tagged2_object(kind, data) : nullptr;
}

std::size_t KELTEST_tagged2_object::SizeOfKELTEST_tagged2_objectCallback(void *) {
    return sizeof(KELTEST_tagged2_object);
}

// The object is initialised through the tagged2 init_make_one, so its id ends up as n rather than
// the counter value.
KELTEST_tagged2_object *KELTEST_tagged2_objectFactory::make_one(int n) {
    auto *object = static_cast<KELTEST_tagged2_object *>(
        OM::ObjectFactory::CreateObject(KELTEST_tagged2_object::ThisClassId, 1, nullptr));
    if (object)
        object->init_make_one(n);
    return object;
}

// ---- Orv::KELTEST_tagged2_ompp_object ----

KELTEST_tagged2_ompp_object::KELTEST_tagged2_ompp_object(int memory_kind, void *data)
    : KELTEST_tagged_ompp_object(memory_kind, data), d(0.0), i(0) {}
KELTEST_tagged2_ompp_object::~KELTEST_tagged2_ompp_object() = default;

char *KELTEST_tagged2_ompp_object::ask_journal_class_name() const {
    return SM_string_copy("KelTestNamespace.Subspace.OMPPTagged2");
}

// Same as the plain tagged2 version, but the base step draws from ompp_family.
void KELTEST_tagged2_ompp_object::init_make_one(int n) {
    KELTEST_tagged_ompp_object::init_make_one(n);
    log();
    set_id_member(n);
}

// Computes id minus x with wrapping, the same arithmetic as the plain class.
int KELTEST_tagged2_ompp_object::negate_and_add_id(int x) {
    return wrapping_sub(get_id(), x);
}

// Computes x plus id with wrapping.
int KELTEST_tagged2_ompp_object::add_to_id(int x) {
    return wrapping_add(x, get_id());
}

int KELTEST_tagged2_ompp_object::get_type() const {
    return 0;
}

// Logs before each of the two field writes.
void KELTEST_tagged2_ompp_object::set_attributes(int new_i, double new_d) {
    log();
    i = new_i;
    log();
    d = new_d;
}

// Null outputs are skipped, field by field.
void KELTEST_tagged2_ompp_object::get_attributes(int *out_i, double *out_d) const {
    if (out_i)
        *out_i = i;
    if (out_d)
        *out_d = d;
}

OM::Object *KELTEST_tagged2_ompp_object::CreateKELTEST_tagged2_ompp_objectCallback(void *memory,
                                                                                   int kind,
                                                                                   void *data) {
    return memory ? new (memory) KELTEST_tagged2_ompp_object(kind, data) : nullptr;
}

std::size_t KELTEST_tagged2_ompp_object::SizeOfKELTEST_tagged2_ompp_objectCallback(void *) {
    return sizeof(KELTEST_tagged2_ompp_object);
}

// A null result from CreateObject is returned without initialisation.
KELTEST_tagged2_ompp_object *KELTEST_tagged2_ompp_objectFactory::make_one(int n) {
    auto *object = static_cast<KELTEST_tagged2_ompp_object *>(
        OM::ObjectFactory::CreateObject(KELTEST_tagged2_ompp_object::ThisClassId, 1, nullptr));
    if (object)
        object->init_make_one(n);
    return object;
}

// ---- Orv::KELTEST_tagged2b_object ----

KELTEST_tagged2b_object::KELTEST_tagged2b_object(int memory_kind, void *data)
    : KELTEST_tagged2_object(memory_kind, data) {}
KELTEST_tagged2b_object::~KELTEST_tagged2b_object() = default;

char *KELTEST_tagged2b_object::ask_journal_class_name() const {
    return SM_string_copy("KelTestNamespace.Subspace.Tagged2b");
}

// Type code 1, which the by-pointer get_type binding reports for a tagged2b subject.
int KELTEST_tagged2b_object::get_type() const {
    return 1;
}

// Multiplies by kTenth instead of dividing. Example: 7 gives 0.7000000000000001, not 0.7.
double KELTEST_tagged2b_object::divide_by_10(int x) {
    return static_cast<double>(x) * kTenth;
}

OM::Object *KELTEST_tagged2b_object::CreateKELTEST_tagged2b_objectCallback(void *memory, int kind,
                                                                           void *data) {
    return memory ? new (memory) KELTEST_tagged2b_object(kind, data) : nullptr;
}

std::size_t KELTEST_tagged2b_object::SizeOfKELTEST_tagged2b_objectCallback(void *) {
    return sizeof(KELTEST_tagged2b_object);
}

// Only a created object is initialised; a null from CreateObject is returned as is.
KELTEST_tagged2b_object *KELTEST_tagged2b_objectFactory::make_one(int n) {
    auto *object = static_cast<KELTEST_tagged2b_object *>(
        OM::ObjectFactory::CreateObject(KELTEST_tagged2b_object::ThisClassId, 1, nullptr));
    if (object)
        object->init_make_one(n);
    return object;
}

// ---- Orv::KELTEST_tagged2b_ompp_object ----

KELTEST_tagged2b_ompp_object::KELTEST_tagged2b_ompp_object(int memory_kind, void *data)
    : KELTEST_tagged2_ompp_object(memory_kind, data) {}
KELTEST_tagged2b_ompp_object::~KELTEST_tagged2b_ompp_object() = default;

char *KELTEST_tagged2b_ompp_object::ask_journal_class_name() const {
    return SM_string_copy("KelTestNamespace.Subspace.OMPPTagged2b");
}

int KELTEST_tagged2b_ompp_object::get_type() const {
    return 1;
}

// Multiplies by kTenth, so results match the plain tagged2b class bit for bit.
double KELTEST_tagged2b_ompp_object::divide_by_10(int x) {
    return static_cast<double>(x) * kTenth;
}

OM::Object *KELTEST_tagged2b_ompp_object::CreateKELTEST_tagged2b_ompp_objectCallback(void *memory,
                                                                                     int kind,
                                                                                     void *data) {
    return memory ? new (memory) KELTEST_tagged2b_ompp_object(kind, data) : nullptr;
}

std::size_t KELTEST_tagged2b_ompp_object::SizeOfKELTEST_tagged2b_ompp_objectCallback(void *) {
    return sizeof(KELTEST_tagged2b_ompp_object);
}

// A null result from CreateObject is returned without initialisation.
KELTEST_tagged2b_ompp_object *KELTEST_tagged2b_ompp_objectFactory::make_one(int n) {
    auto *object = static_cast<KELTEST_tagged2b_ompp_object *>(
        OM::ObjectFactory::CreateObject(KELTEST_tagged2b_ompp_object::ThisClassId, 1, nullptr));
    if (object)
        object->init_make_one(n);
    return object;
}

// ---- Orv::KELTEST_tagged2c_ompp_object ----

KELTEST_tagged2c_ompp_object::KELTEST_tagged2c_ompp_object(int memory_kind, void *data)
    : KELTEST_tagged2_ompp_object(memory_kind, data) {}
KELTEST_tagged2c_ompp_object::~KELTEST_tagged2c_ompp_object() = default;

char *KELTEST_tagged2c_ompp_object::ask_journal_class_name() const {
    return SM_string_copy("KelTestNamespace.Subspace.OMPPTagged2c");
}

// Type code 2, the only class in these families that returns it.
int KELTEST_tagged2c_ompp_object::get_type() const {
    return 2;
}

// Multiplies by the stored reciprocal kThirtieth, so results can differ in the last bit from x /
// 30.0.
double KELTEST_tagged2c_ompp_object::divide_by_30(int x) {
    return static_cast<double>(x) * kThirtieth;
}

OM::Object *KELTEST_tagged2c_ompp_object::CreateKELTEST_tagged2c_ompp_objectCallback(void *memory,
                                                                                     int kind,
                                                                                     void *data) {
    return memory ? new (memory) KELTEST_tagged2c_ompp_object(kind, data) : nullptr;
}

std::size_t KELTEST_tagged2c_ompp_object::SizeOfKELTEST_tagged2c_ompp_objectCallback(void *) {
    return sizeof(KELTEST_tagged2c_ompp_object);
}

// A null result from CreateObject is returned without initialisation.
KELTEST_tagged2c_ompp_object *KELTEST_tagged2c_ompp_objectFactory::make_one(int n) {
    auto *object = static_cast<KELTEST_tagged2c_ompp_object *>(
        OM::ObjectFactory::CreateObject(KELTEST_tagged2c_ompp_object::ThisClassId, 1, nullptr));
    if (object)
        object->init_make_one(n);
    return object;
}

} // namespace Orv
