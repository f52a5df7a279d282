// The library's own session object ("KelSession"): the host hands over the
// tag that stands for it, and the session class, the colour creator and the
// journal variable "theKelSession" all answer that tag.
#ifndef KELCORE_KEL_SESSION_HPP
#define KELCORE_KEL_SESSION_HPP

#include "kelcore/export.h"
#include "kelcore/keltest_fixture.hpp"
#include "kelcore/property_framework.hpp"

KEL_EXTERN_C_BEGIN
// The host tells the library which tag is its session; nothing in the
// library calls this.
KEL_API void WJUTL_KEL_SESSION_set_session_tag(unsigned tag);
KEL_EXTERN_C_END

// The session tag, 0 until the host sets it: the session class's accessor
// and the owning object of the colours that journals find again.
KEL_INTERNAL unsigned wjutl_kel_session_tag(void);

namespace Orv {
namespace Kel {

// The session has no properties: the owner only stands for its class.
class KEL_API KelSessionPropertyOwner : public TaggedObjectPropertyOwner {
public:
    KelSessionPropertyOwner(const KelSessionPropertyOwner &other) = default;
    // Registers the owner under the class name.
    explicit KelSessionPropertyOwner(const char *class_name);

protected:
    KelSessionPropertyOwner() = default;
};

} // namespace Kel
} // namespace Orv

#endif
