// Colours ("KelQXColor"): ids into a fixed palette of four. A journal writes
// a colour as a call that finds it again on the session's colour manager;
// the creator below gives the engine the pieces of that call.
#ifndef KELCORE_KEL_COLOR_HPP
#define KELCORE_KEL_COLOR_HPP

#include "kelcore/export.h"
#include "kelcore/types.hpp"

namespace Orv {
namespace WJUTL {

class KEL_API KelQXColorIdClassCreator : public Orv::Kel::IdClassObjectCreator {
public:
    KelQXColorIdClassCreator() = default;
    // "Colors.Find".
    const char *GetCreatorMethod() override;
    // The palette name in double quotes for ids 0 to 3, else the id in
    // decimal; a new storage-manager string the caller frees.
    char *GetCreatorMethodArgs(int id) override;
    // The session tag at the time of asking.
    unsigned GetCreatorOwningObject() override;
    // "ColorManager".
    const char *GetCreatorClassName() override;
    ~KelQXColorIdClassCreator() override;

    // The one creator of the process, made at load and never freed.
    static KelQXColorIdClassCreator *Instance();
};

} // namespace WJUTL
} // namespace Orv

#endif
