// Implementations of the library's session class "KelSession": test-fixture
// handles and their counts, and the object manager's schemas. The session
// tag itself is the host's to set.
#include <climits>
#include <new>

#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "bindings/keltest_checks.hpp"
#include "bindings/wj_kel_session_kel.hpp"
#include "kelcore/kel_session.hpp"

using Orv::Kel::KelTestChecks::Require;

namespace {

unsigned s_session_tag = 0;

// The schema object that is the file head of a root, or null.
Orv::OM::Object *schema_head(Orv::OM::RootObject *root) {
    Orv::OM::Object *head = OM_ask_file_head(root);
    if (head == nullptr || !Orv::OM::IsSubClass(head->ask_class_id(), Orv::OM::SchemaClassId))
        return nullptr;
    return head;
}

} // namespace

void WJUTL_KEL_SESSION_set_session_tag(unsigned tag) {
    s_session_tag = tag;
}

unsigned wjutl_kel_session_tag(void) {
    return s_session_tag;
}

int WJX_KEL_SESSION_new_kel_test(WJ_KELTEST_s **keltest) {
    Require(keltest, "keltest");
    *keltest = wjx_keltest_new_handle();
    return 0;
}

int WJX_KEL_SESSION_get_allocation_statistics(WJ_KEL_SESSION_allocation_statistics *stats) {
    Require(stats, "stats");
    wjx_keltest_handle_counts(&stats->NumKelTestsAllocated, &stats->NumKelTestsDeallocated);
    return 0;
}

// The tags of the schemas among the root objects, in root order. A root
// without a file head is no schema.
int WJX_KEL_SESSION_get_o_m_schemas(int *count, unsigned **schemas) {
    Require(count, "count");
    Require(schemas, "schemas");
    int n = 0;
    for (Orv::OM::RootObject *root = OM_next_root_object(nullptr); root != nullptr;
         root = OM_next_root_object(root))
        if (schema_head(root) != nullptr)
            ++n;
    // The block's size is an int: more schemas than it can count are as
    // little room as a failed allocation.
    if (static_cast<long long>(n) * static_cast<long long>(sizeof(unsigned)) > INT_MAX)
        throw std::bad_alloc();
    auto *tags = static_cast<unsigned *>(SM_alloc(n * static_cast<int>(sizeof(unsigned))));
    if (tags == nullptr && n > 0)
        throw std::bad_alloc();
    int i = 0;
    for (Orv::OM::RootObject *root = OM_next_root_object(nullptr); root != nullptr && i < n;
         root = OM_next_root_object(root))
        if (Orv::OM::Object *head = schema_head(root))
            tags[i++] = OM_ask_object_tag(head);
    *count = i;
    *schemas = tags;
    return 0;
}

// A name that names no current schema, null included, answers the tag 0.
int WJX_KEL_SESSION_get_o_m_schema(const char *name, unsigned *schema) {
    Require(schema, "schema");
    Orv::OM::Schema *found = name != nullptr ? OM_lookup_current_schema(name) : nullptr;
    *schema = found != nullptr ? OM_ask_object_tag(found) : 0;
    return 0;
}

namespace Orv {
namespace Kel {

KelSessionPropertyOwner::KelSessionPropertyOwner(const char *class_name) {
    PropertyMapper::RegisterPropertyOwner(class_name, this);
}

namespace {

KelSessionPropertyOwner s_session_owner("KelSession");

} // namespace

} // namespace Kel
} // namespace Orv
