// Objects of an unexpected class: the notes on a builder's result and the
// report of a failed class check at each checking level, recording or not,
// and for callers whose calls are not recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/testing_om.h"
#include "basalt/testing_settings.h"
#include "engine/registry/class_registry_internal.hpp"
#include "fake_host/fake_host.hpp"
#include "host_fixture.hpp"
#include "kelcore/call.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"

using basalt_test::ReportKind;
using host_test::HostTest;
using host_test::ReportTexts;

namespace {

// Note expected when a builder's result has only a generic journal class name, or none.
const char kNoValidName[] = "Object created by builder does not have a valid WJ name. Please "
                            "implement ask_journal_class_name()";

// Note expected when the result's journal class name matches no defined class.
std::string no_class(const char *name) {
    return std::string("Object has WJ name ") + name + ", but the WJ class does not exist.";
}

class BuilderResult : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // These statics create the file initializer and the Builder class only on the first SetUp.
        // Later tests reuse the same class record.
        static Orv::Kel::FileInitializer builder_file(
            "Builder", [] {}, nullptr);
        static KEL_type_class_s *const builder = KEL_create_class("Builder", "TaggedObject");
        for (const char *generic : {"Features.BodyFeature", "Features.Feature", "QXObject"}) {
            // Generic classes are created only when no class of that name exists, so repeated
            // SetUp calls do not define them twice.
            if (KEL_lookup_class(generic) == nullptr)
                KEL_create_class(generic, "TaggedObject");
        }
        m_builder = builder;
        m_builderTag = fake_host::NewBuilder("Builder");
    }

    // Builder.Commit() returning the object; a second output makes Java
    // journals write the call through a data object.
    void Commit(unsigned object, int code = 0) {
        // The call is described in order: start, this, the warnings output, the result tag typed
        // as m_feature, end of arguments, then end with code. A nonzero code marks the call as
        // failed.
        const int warnings = 0;
        KEL_start_call(m_builder, "Commit", nullptr);
        KEL_this(m_builderTag);
        KEL_out_int(&warnings, "warnings");
        KEL_result_tag(m_feature, &object, "feature");
        KEL_end_of_arguments();
        KEL_end_call(code);
    }

    KEL_type_class_s *m_builder = nullptr;
    unsigned m_builderTag = 0;
};

struct BuilderCase {
    const char *journal_class; // null: the object has no journal class name
    std::vector<std::string> notes;
};

// One Commit per name must give exactly the listed notes, one printed object per note, and no
// internal error. Full or short generic names and a missing name get the "no valid name" note.
// Features.Block, a defined class, gets none. An undefined name gets the "class does not exist"
// note.
TEST_F(BuilderResult, GenericOrUnknownJournalClassNamesGetTheirNotes) {
    basalt_test::ScopedCheckingLevel level(1);
    kel_resolve_class(m_builder);
    const BuilderCase cases[] = {
        {"Features.BodyFeature", {kNoValidName}},
        {"BodyFeature", {kNoValidName}},
        {"Features.Feature", {kNoValidName}},
        {"Feature", {kNoValidName}},
        {"QXObject", {kNoValidName}},
        {"Features.Block", {}},
        {"Features.Nothing", {no_class("Features.Nothing")}},
        {nullptr, {kNoValidName}},
    };
    for (const BuilderCase &c : cases) {
        SCOPED_TRACE(c.journal_class != nullptr ? c.journal_class : "(no name)");
        const unsigned object = fake_host::NewObject(c.journal_class);
        basalt_test::ClearReports();
        basalt_test::ClearPrintedObjects();
        Commit(object);
        EXPECT_EQ(ReportTexts(ReportKind::Note), c.notes);
        EXPECT_EQ(basalt_test::PrintedObjects().size(), c.notes.size());
        EXPECT_TRUE(ReportTexts(ReportKind::Internal).empty());
    }
}

// A failed commit, or one returning no object, gets no note.
TEST_F(BuilderResult, NothingAfterAFailedCallOrWithoutAnObject) {
    basalt_test::ScopedCheckingLevel level(1);
    kel_resolve_class(m_builder);
    // Code 7 makes this commit a failed one, and tag 0 stands for no result object.
    Commit(fake_host::NewObject("Features.Nothing"), 7);
    Commit(0);
    EXPECT_TRUE(basalt_test::Reports().empty());
    EXPECT_TRUE(basalt_test::PrintedObjects().empty());
}

// In a Java journal the back-end writes the call through a data object;
// the check still looks at the call's own result.
TEST_F(BuilderResult, JavaJournalsCheckTheResultToo) {
    basalt_test::ScopedCheckingLevel level(1);
    kel_resolve_class(m_builder);
    Record(KEL_LANGUAGE_JAVA);
    Commit(fake_host::NewObject("Features.Nothing"));
    // Stop ends recording and returns the journal text. It must show the call written through
    // CommitData.
    const std::string journal = Stop();
    EXPECT_NE(journal.find("CommitData"), std::string::npos) << journal;
    EXPECT_EQ(ReportTexts(ReportKind::Note),
              std::vector<std::string>{no_class("Features.Nothing")});
}

// ---- failed class checks ----

class TypeCheckFailure : public HostTest {};

// One run of the failure reports: a trace label, the checking level, whether a journal is
// recording, and the kind of report expected.
struct FailureCase {
    const char *name;
    int level;
    bool recording;
    ReportKind kind;
};

// Level 0 gives notes when not recording and assertions when recording. Level 1 gives assertions
// either way, and level -1 gives notes. Each case reports both message forms and prints the object
// twice, with the widget first.
TEST_F(TypeCheckFailure, AssertionOrNoteByLevelAndRecording) {
    const unsigned widget = fake_host::NewObject("Features.Block");
    const std::string named = "Journaling class error: Object " + std::to_string(widget) +
                              " is Features.Block which is not of type Part";
    const std::string unnamed = "Journaling class error: Type check failed for Object " +
                                std::to_string(widget) + ".  Actual type is Features.Block";
    const FailureCase cases[] = {
        {"level 0, not recording", 0, false, ReportKind::Note},
        {"level 0, recording", 0, true, ReportKind::Assertion},
        {"level 1, not recording", 1, false, ReportKind::Assertion},
        {"level 1, recording", 1, true, ReportKind::Assertion},
        {"level -1, not recording", -1, false, ReportKind::Note},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        basalt_test::ScopedCheckingLevel level(c.level);
        if (c.recording)
            Record();
        basalt_test::ClearReports();
        basalt_test::ClearPrintedObjects();
        kel_report_type_check_failure(widget, m_part);
        // Without an expected class the message states only the actual type.
        kel_report_type_check_failure(widget, nullptr);
        if (c.recording)
            Stop();
        EXPECT_EQ(ReportTexts(c.kind), (std::vector<std::string>{named, unnamed}));
        EXPECT_EQ(basalt_test::Reports().size(), 2u);
        ASSERT_EQ(basalt_test::PrintedObjects().size(), 2u);
        EXPECT_EQ(basalt_test::PrintedObjects()[0].object, fake_host::ObjectOf(widget));
    }
}

// Tag 0, a deleted object and a class name of 64 characters are all shown as * Unknown *. A name
// of 63 characters is printed in full, which puts the limit between 63 and 64.
TEST_F(TypeCheckFailure, UnknownClassNames) {
    const std::string long_name(64, 'L');
    const unsigned long_named = fake_host::NewObject(long_name.c_str());
    const unsigned fits = fake_host::NewObject(std::string(63, 'F').c_str());
    const unsigned dead = fake_host::NewObject("Features.Block");
    fake_host::DeleteObject(dead);
    kel_report_type_check_failure(0, m_part);
    kel_report_type_check_failure(long_named, m_part);
    kel_report_type_check_failure(dead, nullptr);
    kel_report_type_check_failure(fits, nullptr);
    EXPECT_EQ(ReportTexts(ReportKind::Note),
              (std::vector<std::string>{
                  "Journaling class error: Object 0 is * Unknown * which is not of type Part",
                  "Journaling class error: Object " + std::to_string(long_named) +
                      " is * Unknown * which is not of type Part",
                  "Journaling class error: Type check failed for Object " + std::to_string(dead) +
                      ".  Actual type is * Unknown *",
                  "Journaling class error: Type check failed for Object " + std::to_string(fits) +
                      ".  Actual type is " + std::string(63, 'F')}));
}

// Callers whose calls are not recorded get error 3615015 instead, at any
// level, and nothing is printed.
TEST_F(TypeCheckFailure, UnrecordedCallersGetTheError) {
    const unsigned widget = fake_host::NewObject("Features.Block");
    // The calls that follow are marked unrecorded. The mark is reset to KEL_LANGUAGE_NONE once the
    // call ends, so later tests are unaffected.
    KEL_start_automation_call(KEL_LANGUAGE_UNRECORDED);
    KEL_start_call(m_part, "Check", nullptr);
    std::vector<std::string> messages;
    for (KEL_type_class_s *expected : {m_part, static_cast<KEL_type_class_s *>(nullptr)}) {
        try {
            // Instead of a report, this throws. Its message has no "Journaling class error:"
            // prefix and says Tag where the report says Object.
            kel_report_type_check_failure(widget, expected);
            ADD_FAILURE() << "no error raised";
        } catch (const Orv::Error::Exception &error) {
            EXPECT_EQ(error.askCode(), 3615015);
            messages.push_back(error.askMessage());
        }
    }
    KEL_end_call(0);
    KEL_start_automation_call(KEL_LANGUAGE_NONE);
    const std::string tag = std::to_string(widget);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "Tag " + tag + ", expected object of type Part but found Features.Block",
                  "Type check failed for Tag " + tag + ".  Actual type is Features.Block"}));
    EXPECT_TRUE(basalt_test::PrintedObjects().empty());
}

// ---- the class of an object, found once per object ----

// The class found for an object is kept for the next calls on it; each
// object has its own, and a class defined later, a newer record the name now
// finds, or a tag given to a new object is seen at once.
class ClassOfTag : public HostTest {
protected:
    // Notes of failed class checks for one unrecorded call on the tag whose
    // subject must be a Part.
    size_t FailedChecks(unsigned tag) {
        basalt_test::ClearReports();
        KEL_start_call(m_part, "Check", nullptr);
        KEL_this(tag);
        KEL_end_of_arguments();
        KEL_end_call(0);
        return ReportTexts(ReportKind::Note).size();
    }
};

// The second round must give the same results as the first. Part passes, and Features.Block fails
// the Part check once.
TEST_F(ClassOfTag, EachObjectIsCheckedAsItsOwnClass) {
    const unsigned part = fake_host::NewObject("Part");
    const unsigned block = fake_host::NewObject("Features.Block");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(FailedChecks(part), 0u);
        EXPECT_EQ(FailedChecks(block), 1u);
    }
    EXPECT_EQ(kel_class_of_tag(part), m_part);
    EXPECT_EQ(kel_class_of_tag(block), m_feature);
}

// Before its class exists the object has class null and nothing to fail. Once the class is
// created, the same tag finds it and the check fails.
TEST_F(ClassOfTag, AClassDefinedAfterTheFirstCallIsFound) {
    const unsigned late = fake_host::NewObject("Late.Gadget");
    EXPECT_EQ(kel_class_of_tag(late), nullptr);
    EXPECT_EQ(FailedChecks(late), 0u) << "no class: nothing to check against";
    KEL_type_class_s *gadget = KEL_create_class("Late.Gadget", "TaggedObject");
    EXPECT_EQ(kel_class_of_tag(late), gadget);
    EXPECT_EQ(FailedChecks(late), 1u);
}

// Block matches Features.Block by its short name. Each newer class with the short name Block takes
// over. After Other.Block is destroyed, the later Third.Block is the one found.
TEST_F(ClassOfTag, ANewerRecordOfTheNameIsFound) {
    const unsigned block = fake_host::NewObject("Block");
    EXPECT_EQ(kel_class_of_tag(block), m_feature) << "by its short name";
    KEL_type_class_s *newer = KEL_create_class("Other.Block", "TaggedObject");
    EXPECT_EQ(kel_class_of_tag(block), newer);
    KEL_destroy_class("Other.Block", nullptr);
    KEL_type_class_s *newest = KEL_create_class("Third.Block", "Part");
    EXPECT_EQ(kel_class_of_tag(block), newest);
}

// A deleted tag makes kel_class_of_tag throw. After a purge the tag is reused for a Part, and the
// class comes from the new object.
TEST_F(ClassOfTag, ATagGivenToANewObjectTakesItsClass) {
    const unsigned block = fake_host::NewObject("Features.Block");
    EXPECT_EQ(kel_class_of_tag(block), m_feature);
    fake_host::DeleteObject(block);
    EXPECT_THROW(kel_class_of_tag(block), Orv::Error::Exception) << "a dead tag";
    basalt_test::PurgeDeleted();
    ASSERT_TRUE(basalt_test::ReuseTag(block));
    const unsigned part = fake_host::NewObject("Part");
    ASSERT_EQ(part, block);
    EXPECT_EQ(kel_class_of_tag(part), m_part);
    EXPECT_EQ(FailedChecks(part), 0u);
}

// Far more objects than the fast slots hold, several on each slot: every
// object keeps its own class, through a newer record of a name and through
// tags given to new objects of another class.
TEST_F(ClassOfTag, EveryObjectOfALargeSessionKeepsItsOwnClass) {
    std::vector<unsigned> tags;
    std::vector<KEL_type_class_s *> classes;
    for (int i = 0; i < 5000; ++i) {
        // Every third object is a Part and the rest are Block, which resolves to m_feature.
        const bool part = i % 3 == 0;
        tags.push_back(fake_host::NewObject(part ? "Part" : "Block"));
        classes.push_back(part ? m_part : m_feature);
    }
    // Each check makes two passes, so the second reads back the classes the first one found.
    const auto check = [&](const char *when) {
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < tags.size(); ++i)
                ASSERT_EQ(kel_class_of_tag(tags[i]), classes[i]) << when << ", object " << i;
        }
    };
    check("first asked");
    // The newer record of the short name Block now answers for every Block object.
    KEL_type_class_s *newer = KEL_create_class("Other.Block", "TaggedObject");
    for (size_t i = 0; i < tags.size(); ++i) {
        if (classes[i] == m_feature)
            classes[i] = newer;
    }
    check("after a newer record of the name");
    for (size_t i = 0; i < tags.size(); i += 2)
        fake_host::DeleteObject(tags[i]);
    basalt_test::PurgeDeleted();
    for (size_t i = 0; i < tags.size(); i += 2) {
        ASSERT_TRUE(basalt_test::ReuseTag(tags[i]));
        // Each reused tag gets the other class: a former Part becomes a Block and a former Block
        // becomes a Part.
        const bool part = classes[i] != m_part;
        ASSERT_EQ(fake_host::NewObject(part ? "Part" : "Block"), tags[i]);
        classes[i] = part ? m_part : newer;
    }
    check("after the tags were given anew");
}

} // namespace
