// What the value types do with a record after the call: angles, naming of
// output objects and ids, the persistent-pointer check, the shared
// instances and the system-log forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/om.h"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/testing_om.h"
#include "engine/naming/journal_variables.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/types.hpp"
#include "values_fixture.hpp"

using values_test::JournalValuesTest;
using values_test::Last;

namespace {

// Each test records a VB journal inside an open call frame, with reports cleared.
class ValueTypes : public JournalValuesTest {
protected:
    void SetUp() override {
        JournalValuesTest::SetUp();
        StartRecording(KEL_LANGUAGE_VB);
        basalt_test::ClearReports();
    }
    // Returns the journal text that the last argument's value type writes for that argument.
    std::string Written() {
        return Captured([] { Last().type->WriteValue(Last()); });
    }
};

// The variable the journal's tag table holds for a tag ("" for none).
std::string Variable(unsigned tag) {
    // Looks up the tag's entry in the journal's tag table and returns its name, or an empty string
    // when there is no entry.
    const Orv::Kel::internal::TagVariable *entry = Orv::Kel::internal::tag_variable_entry(tag);
    return entry != nullptr ? entry->name : "";
}

// A live object of the journal class, and its tag.
unsigned NewObject(const char *journal_class) {
    // The class is created under Object only if it does not exist yet, so repeated calls for one
    // class reuse it.
    if (KEL_lookup_class(journal_class) == nullptr)
        KEL_create_class(journal_class, "Object");
    return OM_ask_object_tag(basalt_test::MakeSidObject(journal_class));
}

} // namespace

TEST_F(ValueTypes, SmallAnglesAreWrittenPlainAndNaNAsAnAngle) {
    struct Case {
        double value;
        KEL_ParameterAttribute attribute;
        const char *written;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The angle attribute leaves 0 and ±1e-10 written as plain numbers, and a value with no
    // attribute is written at full precision. Only NaN with the attribute gets the
    // degree-conversion expression.
    const Case cases[] = {{0.0, KEL_PARAMETER_ANGLE, "0.0"},
                          {1e-10, KEL_PARAMETER_ANGLE, "1e-10"},
                          {-1e-10, KEL_PARAMETER_ANGLE, "-1e-10"},
                          {1.5707963267948966, 0, "1.5707963267948966"},
                          {nan, KEL_PARAMETER_ANGLE, "( Double.NaN * Math.Pi/180.0 )"}};
    for (const Case &c : cases) {
        KEL_in_double(&c.value, "a", c.attribute);
        // On failure the value is printed, so the failing case can be identified.
        EXPECT_EQ(Written(), c.written) << c.value;
    }
}

TEST_F(ValueTypes, StringOutsideTheCallWritesNothing) {
    // At checking level 1, the check of the argument's place in the current call becomes an
    // assertion report. This argument was never added to the call, so nothing is written. The
    // level is reset before the reports are read.
    MACH__checking_level = 1;
    Argument stray;
    stray.type = Orv::Kel::kel_string_type();
    stray.mode = ARG_IN;
    stray.value = const_cast<char *>("x");
    EXPECT_EQ(Captured([&] { stray.type->WriteValue(stray); }), "");
    MACH__checking_level = 0;
    EXPECT_EQ(values_test::ReportTexts(basalt_test::ReportKind::Assertion),
              std::vector<std::string>{"arg_no >= 0 && arg_no < current_call->ArgumentCount()"});
}

TEST_F(ValueTypes, VariableWriterNeedsAVariable) {
    unsigned tag = 0;
    // An output tag whose variable text was never set writes nothing, and the writer adds one
    // internal report.
    KEL_out_tag(nullptr, &tag, "t");
    EXPECT_EQ(Written(), "");
    EXPECT_EQ(values_test::ReportTexts(basalt_test::ReportKind::Internal),
              std::vector<std::string>{"print_in_var called with arg with no variable declared"});
}

// Output tag arrays: one element, or the by-place attribute, names every
// element without a warning; longer arrays name only elements the journal
// could not find otherwise, with the replay warning; null tags get nothing.
TEST_F(ValueTypes, OutputTagArrayElementsAreNamedByPlace) {
    int count = 2;
    unsigned tags[] = {NewObject("Demo.Thing"), NewObject("Demo.Thing")};
    unsigned *array = tags;
    // Two elements with the by-place attribute: each gets "objs1(i)" and no replay warning.
    KEL_out_tag_array(nullptr, &count, &array, "objs", KEL_PARAMETER_NAME_ELEMENTS_BY_PLACE);
    // A persistent copy becomes the variable name of the output, and DeclareOutput binds the
    // elements under it.
    Last().text = SM_string_copy_persistent("objs1");
    Last().type->DeclareOutput(Last());
    EXPECT_EQ(Variable(tags[0]), "objs1(0)");
    EXPECT_EQ(Variable(tags[1]), "objs1(1)");
    const Orv::Kel::internal::TagVariable *entry = Orv::Kel::internal::tag_variable_entry(tags[0]);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->warning, nullptr);
}

TEST_F(ValueTypes, LongerArraysNameUnknownObjectsWithAWarningAndSkipNull) {
    int count = 3;
    const unsigned unknown = NewObject("Demo.Thing");
    const unsigned known = NewObject("Demo.Thing");
    // The three elements cover the three cases. Index 0 is unknown to the journal and is named
    // with the warning. Index 1 is a null tag and gets nothing. Index 2 is already bound and keeps
    // "known".
    unsigned tags[] = {unknown, 0, known};
    unsigned *array = tags;
    kel_set_tag_variable("known", known, KEL_lookup_class("Demo.Thing"), nullptr);
    KEL_out_tag_array(KEL_lookup_class("Demo.Thing"), &count, &array, "objs", 0);
    Last().text = SM_string_copy_persistent("objs1");
    Last().type->DeclareOutput(Last());
    // The unknown object has no sid context, so the journal could not find
    // it: it is named, with the warning.
    EXPECT_EQ(Variable(unknown), "objs1(0)");
    const Orv::Kel::internal::TagVariable *entry = Orv::Kel::internal::tag_variable_entry(unknown);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->warning, "WARNING: use of %s may be unreliable on replay");
    EXPECT_EQ(Variable(0), "");
    EXPECT_EQ(Variable(known), "known");
    // The tag's expression is the variable name it was given.
    EXPECT_EQ(Captured([&] {
                  char *expression = kel_ask_tag_expression(nullptr, unknown);
                  KEL_printf("%s", expression);
                  SM_free(expression);
              }),
              "objs1(0)");
    EXPECT_TRUE(values_test::ReportTexts(basalt_test::ReportKind::Internal).empty());
}

TEST_F(ValueTypes, OutputWithoutAnObjectBindsNothing) {
    unsigned tag = 0;
    // An output whose tag stayed 0 binds no variable to tag 0.
    KEL_out_tag(nullptr, &tag, "t");
    Last().text = SM_string_copy_persistent("thing1");
    Last().type->DeclareOutput(Last());
    EXPECT_EQ(Variable(0), "");
}

// Ids of an id type are written by the variable of the newest output that
// named them, and by number once a new journal starts.
TEST_F(ValueTypes, IdsAreWrittenByTheirNewestVariable) {
    // Id 42 of the 2-byte UndoMarkId enum is named by the first output "markId1", so a later input
    // of 42 is written as that variable.
    KEL_type_enum_s *marks = KEL_create_enum("UndoMarkId", 2);
    short id = 42;
    KEL_out_enum(marks, &id, "mark");
    Last().text = SM_string_copy_persistent("markId1");
    Last().type->DeclareOutput(Last());
    KEL_in_enum(marks, &id, "mark");
    EXPECT_EQ(Written(), "markId1");

    // A second output of the same value renames it, so the input is now written as "markId2".
    KEL_out_enum(marks, &id, "mark");
    Last().text = SM_string_copy_persistent("markId2");
    Last().type->DeclareOutput(Last());
    KEL_in_enum(marks, &id, "mark");
    EXPECT_EQ(Written(), "markId2");

    // Ending the call, resetting the state and starting a new recording forget the naming. At
    // level 1 the id is then written as 42, along with one assertion report.
    KEL_recover_from_non_orv_exception_from_wj_call();
    KEL_set_journal_state(Orv::Kel::JournalState());
    StartRecording(KEL_LANGUAGE_VB);
    KEL_in_enum(marks, &id, "mark");
    MACH__checking_level = 1;
    EXPECT_EQ(Written(), "42");
    MACH__checking_level = 0;
    const auto assertions = values_test::ReportTexts(basalt_test::ReportKind::Assertion);
    ASSERT_EQ(assertions.size(), 1u);
    // rfind with position 0 checks only that the report starts with this text.
    EXPECT_EQ(assertions[0].rfind("Attempting to record an ID of type UndoMarkId (value 42)", 0),
              0u);
}

TEST_F(ValueTypes, EnumValueMatchingTwoMembersUsesTheNewest) {
    KEL_type_enum_s *e = KEL_create_enum("Twins", 4);
    KEL_add_enum_member(e, "First", 1);
    // Both members have the value 1. The newer member, Second, is written, qualified by the enum
    // name.
    KEL_add_enum_member(e, "Second", 1);
    int value = 1;
    KEL_in_enum(e, &value, "e");
    EXPECT_EQ(Written(), "Twins.Second");
}

TEST_F(ValueTypes, NonPersistentPointerWarnsAtLevelZeroAndRaisesAbove) {
    int local = 0;
    basalt_test::ClearSyslog();
    // At checking level 0, a stack address only adds a warning to the system log.
    kel_check_persistent_pointer(&local);
    EXPECT_NE(basalt_test::SyslogText().find("Warning - non-persistent KEL pointer"),
              std::string::npos);

    void *transient = SM_alloc(8);
    MACH__checking_level = 1;
    // At level 1, a transient SM_alloc block raises an exception with this code and message
    // instead.
    try {
        kel_check_persistent_pointer(transient);
        ADD_FAILURE() << "no error raised";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 3520022);
        EXPECT_STREQ(error.what(), "Non-persistent ptr");
    }
    MACH__checking_level = 0;
    SM_free(transient);
    // A block from SM_alloc_persistent passes with nothing logged.
    void *persistent = SM_alloc_persistent(8);
    basalt_test::ClearSyslog();
    kel_check_persistent_pointer(persistent);
    EXPECT_EQ(basalt_test::SyslogText(), "");
    SM_free(persistent);
}

TEST(SharedValueTypes, AreMadeInTheirOrderWithTheirNames) {
    // Each type is inserted at the front, which reverses the list walked from Head. Every entry
    // reads type_name/token_index/journal_class_name.
    Orv::Kel::kel_create_value_type_singletons();
    std::vector<std::string> names;
    for (Orv::Kel::ArgType *type = Orv::Kel::ArgType::Head(); type != nullptr; type = type->next)
        names.insert(names.begin(), type->type_name + "/" + std::to_string(type->token_index) +
                                        "/" + type->journal_class_name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Object/-1/Object", "Double/3/", "Integer/2/", "Boolean/5/", "String/4/",
                         "String/4/", "Object/-1/Object", "Object/-1/Object", "variant/-1/Object"}));
}

TEST(SharedValueTypes, LookupOrCreateFindsByJournalClassName) {
    // "Object" finds the existing tag type. An unknown name makes a struct value type with no type
    // record, and asking again returns the same one.
    Orv::Kel::ArgType *tag = kel_lookup_or_create_arg_type("Object");
    EXPECT_EQ(tag->journal_class_name, "Object");
    Orv::Kel::ArgType *made = kel_lookup_or_create_arg_type("Data.Result");
    EXPECT_NE(dynamic_cast<Orv::Kel::ArgTypeStruct *>(made), nullptr);
    EXPECT_EQ(made->type_record, nullptr);
    EXPECT_EQ(kel_lookup_or_create_arg_type("Data.Result"), made);
}

// The system-log forms of the value kinds.
TEST(DebugPrint, FormsOfEveryKind) {
    KEL_start_call(nullptr, "Method", nullptr);
    const int ints[] = {1, -2};
    const double d = 0.5;
    const bool b = false;
    const unsigned tag = 77;
    const char *strings[] = {"s", nullptr};
    KEL_in_int_array(2, ints, "ns");
    KEL_in_double(&d, "d", 0);
    KEL_in_logical(&b, "b");
    KEL_in_tag(nullptr, &tag, "t");
    KEL_in_string_array(2, strings, "ss");
    std::vector<std::string> printed;
    // The system log is cleared before each argument, so every entry holds only that argument's
    // form. Arrays appear in braces, a null string as null, the bool as false and the tag as its
    // number.
    for (Argument &arg : kel_current_call()->args) {
        basalt_test::ClearSyslog();
        arg.type->DebugPrint(arg, nullptr);
        printed.push_back(basalt_test::SyslogText());
    }
    EXPECT_EQ(printed, (std::vector<std::string>{"{1, -2}", "0.5", "false", "77", "{\"s\", null}"}));
    // Ends the call frame opened at the start of the test.
    KEL_end_call(0);
}
