// The records the marshalling entries append: outputs and results, bad
// counts, null objects, missing id classes and frames that do not record.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/om.h"
#include "basalt/testing_om.h"
#include "engine/naming/journal_variables.hpp"
#include "engine/values/value_types.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "values_fixture.hpp"

using values_test::JournalValuesTest;
using values_test::Last;
using values_test::ReportTexts;

namespace {

// An id-class creator used only for registration here: its method arguments are the value as a
// decimal string (3 gives "3"), its owning object is 0, and the tests compare only its address
// against what the record stores.
class NumberCreator : public Orv::Kel::IdClassObjectCreator {
public:
    const char *GetCreatorMethod() override { return "Find"; }
    char *GetCreatorMethodArgs(int value) override { return SM_sprintf("%d", value); }
    unsigned GetCreatorOwningObject() override { return 0; }
    const char *GetCreatorClassName() override { return "Owner"; }
};

class MarshallingRecords : public JournalValuesTest {
protected:
    // Recording starts in Visual Basic before the reports are cleared, so a report raised while
    // starting cannot show up in the tests' checks that no internal report was made.
    void SetUp() override {
        JournalValuesTest::SetUp();
        StartRecording(KEL_LANGUAGE_VB);
        basalt_test::ClearReports();
    }
};

} // namespace

// Each output and result form stores a pointer to the caller's variable
// (and count) and its value type; a result marks its record.
TEST_F(MarshallingRecords, OutputsPointAtTheCallersVariables) {
    int count = 0;
    int *ints = nullptr;
    unsigned *tags = nullptr;
    const char *string = nullptr;
    KEL_type_class_s *klass = KEL_lookup_or_create_class("Things.Thing");
    KEL_out_int_array(&count, &ints, "ns");
    KEL_out_tag_array(klass, &count, &tags, "objs", KEL_PARAMETER_NAME_ELEMENTS_BY_PLACE);
    KEL_result_string(&string, "s");

    Orv::Kel::Call *call = kel_current_call();
    ASSERT_EQ(call->ArgumentCount(), 3);
    const Argument &ns = call->args[0];
    EXPECT_EQ(ns.type, Orv::Kel::kel_int_type());
    EXPECT_EQ(ns.mode, ARG_OUT);
    // The record keeps the addresses of the caller's pointer and count variables, not their
    // present null and zero contents.
    EXPECT_EQ(ns.value, &ints);
    EXPECT_EQ(ns.count_ptr, &count);
    const Argument &objs = call->args[1];
    EXPECT_EQ(objs.type, Orv::Kel::kel_tag_type());
    EXPECT_EQ(objs.journal_type, klass);
    EXPECT_EQ(objs.attribute, KEL_PARAMETER_NAME_ELEMENTS_BY_PLACE);
    const Argument &s = call->args[2];
    EXPECT_EQ(s.type, Orv::Kel::kel_string_type());
    EXPECT_TRUE(s.IsScalar());
    // The string result is the third record, so its index is 2.
    EXPECT_EQ(call->result_index, 2);
    EXPECT_TRUE(ReportTexts(basalt_test::ReportKind::Internal).empty());
}

// A second result makes an internal report, and result_index then names the second record, index
// 1, not the first.
TEST_F(MarshallingRecords, SecondResultIsReportedAndWins) {
    int a = 1, b = 2;
    KEL_result_int(&a, "a");
    KEL_result_int(&b, "b");
    EXPECT_EQ(kel_current_call()->result_index, 1);
    EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Internal),
              std::vector<std::string>{"Attempt to have two result args"});
}

TEST_F(MarshallingRecords, ResultObjectsMarkTheirClassUsed) {
    KEL_type_class_s *klass = KEL_lookup_or_create_class("Things.Used");
    // used is reset to 0 first so that the check shows the result call set it, not the lookup or
    // creation of the class.
    klass->used = 0;
    unsigned tag = 0;
    KEL_result_tag(klass, &tag, "t");
    EXPECT_EQ(klass->used, 1);
}

TEST_F(MarshallingRecords, NegativeCountIsReportedAndTakenAsEmpty) {
    const char *strings[] = {"x"};
    // A count of -3 makes one report naming the number; the record then holds count 0 and is still
    // an array, not a scalar.
    KEL_in_string_array(-3, strings, "ss");
    EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Internal),
              std::vector<std::string>{"count is -ve (-3)"});
    EXPECT_EQ(Last().count, 0);
    EXPECT_FALSE(Last().IsScalar());
}

TEST_F(MarshallingRecords, NullArrayElementRaisesBeforeAnythingIsAppended) {
    // The zero at index 2 is the null element; the message counts from zero, and since the error
    // is raised before appending, the call has no records afterwards.
    const unsigned tags[] = {5, 6, 0, 7};
    try {
        KEL_in_non_null_tag_array(nullptr, 4, tags, "objs");
        FAIL() << "no error raised";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 3520011);
        EXPECT_STREQ(error.what(), "Element 2 of array parameter objs cannot be null");
    }
    EXPECT_EQ(kel_current_call()->ArgumentCount(), 0);
}

TEST_F(MarshallingRecords, NullObjectRaises) {
    void *object = nullptr;
    unsigned tag = 0;
    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type in the initializer list; each lambda ignores the argument it does not pass on.
    for (auto report : {+[](void *p, unsigned *t) { (void)t, KEL_in_non_null_ptr(nullptr, p, "p"); },
                        +[](void *p, unsigned *t) { (void)p, KEL_in_non_null_tag(nullptr, t, "p"); }}) {
        try {
            report(&object, &tag);
            ADD_FAILURE() << "no error raised";
        } catch (const Orv::Error::Exception &error) {
            EXPECT_EQ(error.askCode(), 3520011);
            EXPECT_STREQ(error.what(), "Parameter p cannot be null");
        }
    }
    EXPECT_EQ(kel_current_call()->ArgumentCount(), 0);
}

TEST_F(MarshallingRecords, UnknownIdClassAppendsNothing) {
    NumberCreator creator;
    // An id class is registered first so that one exists when the plain class, which is not an id
    // class, is passed; reports are cleared after setup so the list holds only what KEL_in_idclass
    // raised.
    KEL_create_idclass("Ids.Known", &creator);
    KEL_type_class_s *plain = KEL_lookup_or_create_class("Plain.NotAnId");
    int value = 3;
    basalt_test::ClearReports();
    KEL_in_idclass(plain, &value, "id");
    EXPECT_EQ(kel_current_call()->ArgumentCount(), 0);
    const auto errors = ReportTexts(basalt_test::ReportKind::Internal);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "IDClassType Plain.NotAnId not found");
}

TEST_F(MarshallingRecords, IdClassRecordsItsTypeAndClass) {
    NumberCreator creator;
    KEL_type_class_s *klass = KEL_create_idclass("Ids.Color", &creator);
    int value = 3;
    KEL_in_idclass(klass, &value, "id");
    ASSERT_EQ(kel_current_call()->ArgumentCount(), 1);
    // The record's type must be the id-class kind, holding the very creator that was registered.
    auto *type = dynamic_cast<Orv::Kel::ArgTypeIdClass *>(Last().type);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Creator(), &creator);
    EXPECT_EQ(Last().journal_type, klass);
}

TEST_F(MarshallingRecords, MissingValuePointerAppendsNothing) {
    // Each null value pointer gives one report, two in all, and neither call appends a record.
    KEL_in_int(nullptr, "n");
    KEL_out_double_array(nullptr, nullptr, "ds");
    EXPECT_EQ(kel_current_call()->ArgumentCount(), 0);
    EXPECT_EQ(ReportTexts(basalt_test::ReportKind::Internal).size(), 2u);
}

TEST_F(MarshallingRecords, FrameThatDoesNotRecordWritesNoArray) {
    // With record set to 0 on the frame, no journal text is written and none is stored, yet the
    // record is still appended with its count of 2.
    kel_current_call()->record = 0;
    const int ints[] = {1, 2};
    const std::string text = Captured([&] { KEL_in_int_array(2, ints, "ns"); });
    EXPECT_EQ(text, "");
    EXPECT_EQ(Last().text, nullptr);
    EXPECT_EQ(Last().count, 2);
}

TEST_F(MarshallingRecords, StructWithFourFieldsIsAssignedFieldByField) {
    struct Four {
        int a, b, c, d;
    };
    KEL_type_struct_s *s = KEL_create_struct("Four", sizeof(Four));
    for (const char *name : {"a", "b", "c", "d"})
        KEL_add_field(s, name, KEL_basic_int, static_cast<unsigned>((name[0] - 'a') * 4), 0);
    const Four value{1, 2, 3, 4};
    // Each of the four fields gets its own assignment line after a plain Dim, rather than a
    // constructor call.
    EXPECT_EQ(Captured([&] { KEL_in_struct(s, &value, "f"); }),
              "Dim f1 As Four\nf1.a = 1\nf1.b = 2\nf1.c = 3\nf1.d = 4\n");
}

TEST_F(MarshallingRecords, TransientObjectWithoutVariableGetsNullAndAComment) {
    KEL_type_class_s *klass = KEL_create_class("Temp.Transient", "Object");
    // The class is marked transient and resolved by hand; the object pointer is not null, but no
    // variable has been set for it.
    klass->transient = 1;
    klass->resolved = 1;
    int dummy = 0;
    void *object = &dummy;
    const std::string text = Captured([&] { KEL_in_ptr(klass, &object, "p"); });
    EXPECT_EQ(Last().type, Orv::Kel::kel_transient_ptr_type());
    EXPECT_STREQ(Last().text, "Nothing");
    // The record's text is Nothing and two comment lines are written, counting the argument from
    // 1.
    EXPECT_EQ(text, "' The system could not find a variable to use for argument number 1\n"
                    "' This may be because of previous exceptions\n");
}

TEST_F(MarshallingRecords, CallbackHasNoRecord) {
    KEL_in_function(nullptr, "cb");
    EXPECT_EQ(kel_current_call()->ArgumentCount(), 0);
}

// An id-class field while no single id class exists cannot be written: the
// note stands where the value would be.
TEST_F(MarshallingRecords, IdClassFieldWithoutASingleIdClassIsNoted) {
    struct WithId {
        int id;
    };
    KEL_type_struct_s *s = KEL_create_struct("WithId", sizeof(WithId));
    KEL_add_field(s, "id", KEL_basic_idclass, offsetof(WithId, id), 0);
    const WithId value{5};
    const std::string text = Captured([&] { KEL_in_struct(s, &value, "w"); });
    // rfind with position 0 can only match at the start, so this checks that the text opens with
    // the constructor form.
    EXPECT_EQ(text.rfind("Dim w1 As WithId = New WithId(", 0), 0u) << text;
    // The note carries the raw field value, 5.
    EXPECT_NE(text.find("Recording for this type not implemented.  Value is 5"), std::string::npos)
        << text;
}

TEST_F(MarshallingRecords, TagVariantIsNamedAtOnce) {
    KEL_type_class_s *body = KEL_create_class("Demo.Body", "Object");
    const unsigned tag = OM_ask_object_tag(basalt_test::MakeSidObject("Demo.Body"));
    // Naming the object body1 before the report lets the variant's text be the variable name
    // straight away, with no separate write step.
    kel_set_tag_variable("body1", tag, body, nullptr);
    // The variant starts as a tag kind with count 0 and an empty value; the tag is then set by
    // member name.
    KEL_variant_s v{KEL_variant_tag, 0, {}};
    v.value.tag_value = tag;
    KEL_in_variant(&v, "v");
    EXPECT_STREQ(Last().text, "body1");
    EXPECT_TRUE(ReportTexts(basalt_test::ReportKind::Internal).empty());
}
