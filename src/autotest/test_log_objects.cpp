// Objects known by tag, as the XML test log shows them: their journal class
// name and their sid.
#include <string>

#include "autotest/test_log_stream.hpp"
#include "basalt/om.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

// The object of a tag when it can answer for its type and sid. With checks
// on, a tag of anything else raises the object manager's error; without
// them such a tag is shown as an object with no type and no sid, rather than
// having another class's object answer the questions.
const OM::MethodicObject *kel_methodic_object(unsigned tag)
{
    if (MACH__checking_level > 0)
        OM_check_tag_class(__FILE__, __LINE__, tag, OM::MethodicObjectClassId);
    auto *object = static_cast<const OM::Object *>(TAG_ask_pointer_of_tag(tag));
    if (object == nullptr || !OM::IsSubClass(object->ask_class_id(), OM::MethodicObjectClassId))
        return nullptr;
    return static_cast<const OM::MethodicObject *>(object);
}

// Takes a storage-manager answer; a missing one gives the fallback text.
std::string kel_take(char *answer, const char *fallback)
{
    std::string text = answer ? answer : fallback;
    SM_free(answer);
    return text;
}

} // namespace

std::string kel_tagged_object_type(unsigned tag)
{
    const OM::MethodicObject *object = kel_methodic_object(tag);
    return kel_take(object ? object->ask_journal_class_name() : nullptr, "Unknown");
}

bool kel_tag_can_be_printed(unsigned tag) { return kel_methodic_object(tag) != nullptr; }

TaggedObjectTexts kel_tagged_object_texts(unsigned tag)
{
    const OM::MethodicObject *object = kel_methodic_object(tag);
    TaggedObjectTexts texts;
    texts.sid = kel_take(object ? object->ask_sid() : nullptr, "None");
    texts.type = kel_take(object ? object->ask_journal_class_name() : nullptr, "Unknown");
    return texts;
}

} // namespace internal
} // namespace Kel
} // namespace Orv
