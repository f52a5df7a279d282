// OM_check_tag_class and OM_check_object_class: the object manager's error.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/om.hpp"
#include "basalt/testing.h"

namespace {

// One parameter case. what names the situation that TagFor and ClassFor build, and expected_code
// is the error that OM_check_tag_class must raise.
struct CheckCase {
    const char *what;
    int expected_code; // 0: the tag comes back
};

// Lets gtest print a case by its description rather than by its bytes.
void PrintTo(const CheckCase &c, std::ostream *os) {
    *os << c.what;
}

class TagCheck : public ::testing::TestWithParam<CheckCase> {};

// Builds the tag for a case. "zero" and 987654 stand for tags with no object behind them.
// Otherwise a fresh SidObject is made, and in the "deleted" case it is deleted after its tag is
// read, leaving a stale tag.
unsigned TagFor(const std::string &what) {
    if (what == "zero")
        return 0;
    if (what == "never handed out")
        return 987654u;
    basalt_test::SidObject *o = basalt_test::MakeSidObject();
    unsigned tag = OM_ask_object_tag(o);
    if (what == "deleted")
        OM_delete_object(o);
    return tag;
}

// Picks the class to check against. TaggedObject acts as the accepted superclass, SubObject as a
// class the object is not in, and 31000 as an unknown class. Every other case uses SidObject's own
// class.
int ClassFor(const std::string &what) {
    if (what == "superclass")
        return Orv::OM::TaggedObjectClassId;
    if (what == "other class")
        return Orv::OM::SubObjectClassId;
    if (what == "unknown class")
        return 31000;
    return basalt_test::SidObjectClassId();
}

TEST_P(TagCheck, AnswersTheTagOrRaisesTheObjectManagersError) {
    const CheckCase &c = GetParam();
    unsigned tag = TagFor(c.what);
    int cls = ClassFor(c.what);
    if (c.expected_code == 0) {
        EXPECT_EQ(OM_check_tag_class("here.cpp", 12, tag, cls), tag);
        return;
    }
    try {
        OM_check_tag_class("here.cpp", 12, tag, cls);
        FAIL() << "no error for " << c.what;
    } catch (const Orv::Error::Exception &e) {
        EXPECT_EQ(e.askCode(), c.expected_code);
        ASSERT_FALSE(e.askLocations().empty());
        EXPECT_EQ(e.askLocations()[0].file, "here.cpp");
        EXPECT_EQ(e.askLocations()[0].line, 12);
        EXPECT_STRNE(ERROR_decode(e.askCode()), nullptr);
    }
}

// Test names come from what, with spaces turned into underscores, so "never handed out" becomes
// never_handed_out, because gtest names may not contain spaces.
INSTANTIATE_TEST_SUITE_P(Cases, TagCheck,
                         ::testing::Values(CheckCase{"own class", 0}, CheckCase{"superclass", 0},
                                           CheckCase{"zero", OM_ERROR_NO_OBJECT},
                                           CheckCase{"never handed out", OM_ERROR_NO_OBJECT},
                                           CheckCase{"deleted", OM_ERROR_NO_OBJECT},
                                           CheckCase{"other class", OM_ERROR_WRONG_CLASS},
                                           CheckCase{"unknown class", OM_ERROR_WRONG_CLASS}),
                         [](const ::testing::TestParamInfo<CheckCase> &info) {
                             std::string name = info.param.what;
                             for (char &ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

// OM_check_object_class applies the same rules to pointers. Null and the address of a plain int
// give the no-object error, a live object of another class gives the wrong-class error, and a
// deleted object also throws.
TEST(ObjectCheck, RefusesNullDeadForeignAndWrongClassObjects) {
    basalt_test::SidObject *o = basalt_test::MakeSidObject();
    EXPECT_EQ(OM_check_object_class(__FILE__, __LINE__, o, Orv::OM::TaggedObjectClassId), o);
    int local = 0;
    const Orv::OM::Object *foreign = reinterpret_cast<const Orv::OM::Object *>(&local);
    for (const Orv::OM::Object *bad : {static_cast<const Orv::OM::Object *>(nullptr), foreign}) {
        try {
            OM_check_object_class(__FILE__, __LINE__, bad, Orv::OM::ObjectClassId);
            ADD_FAILURE();
        } catch (const Orv::Error::Exception &e) {
            EXPECT_EQ(e.askCode(), OM_ERROR_NO_OBJECT);
        }
    }
    try {
        OM_check_object_class(__FILE__, __LINE__, o, Orv::OM::SubObjectClassId);
        ADD_FAILURE();
    } catch (const Orv::Error::Exception &e) {
        EXPECT_EQ(e.askCode(), OM_ERROR_WRONG_CLASS);
    }
    OM_delete_object(o);
    EXPECT_THROW(OM_check_object_class(__FILE__, __LINE__, o, Orv::OM::ObjectClassId),
                 Orv::Error::Exception);
}

} // namespace
