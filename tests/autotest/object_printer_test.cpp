// The object printer: which print function an object reaches, by tag and by
// pointer, with what slot, variable and line; classes it cannot find; and
// print functions that raise or fault, directly and through the entries of
// the managed side.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KEL_TEST_LSAN 1
#endif
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/registry/tag_relation_map.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/bindings.hpp"
#include "kelcore/test_compare.hpp"
#include "kelcore/vh_helper.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/test_print.hpp"
#include "print_fixture.hpp"

namespace print_test {
namespace {

// An object that is no methodic object: a tag of the wrong class for every
// writer that prints objects.
class PlainObject : public Orv::OM::Object {
public:
    PlainObject(int memory_kind, void *data) : Object(memory_kind, data) {}
};
int g_plain_class_id = 0;
Orv::OM::Object *CreatePlain(void *memory, int memory_kind, void *data) {
    return new (memory) PlainObject(memory_kind, data);
}
std::size_t SizePlain(void *) { return sizeof(PlainObject); }
const char *const kPlainShortNames[] = {"PRINTTEST_plain"};
const char *const kPlainSchemaNames[] = {"Orv::PRINTTEST", "PRINTTEST"};
const Orv::OM::ClassRegistrant kPlainRegistrant("Orv::PRINTTEST::Plain", 1, kPlainShortNames,
                                                &g_plain_class_id, 7101, 0x1000, 0, nullptr,
                                                "Orv::OM::Object", "Orv::PRINTTEST", 2,
                                                kPlainSchemaNames, 0, CreatePlain, SizePlain,
                                                nullptr, nullptr);

class ObjectPrinter : public PrintSession {
protected:
    void SetUp() override {
        PrintSession::SetUp();
        KEL_test_set_output_file(PathOf("log.xml").c_str(), 1);
    }
    static bool Logged(const std::string &text) {
        return basalt_test::SyslogText().find(text) != std::string::npos;
    }
};

TEST_F(ObjectPrinter, FindsThePrintFunctionAndTheSlotOfTheClass) {
    const unsigned widget = fake_host::NewObject("Widget");
    const unsigned piece = fake_host::NewObject("Piece");
    struct Case {
        const char *what;
        unsigned tag;
        const char *class_name;
        const char *variable;
        int line;
        PrintCall expected;
    } cases[] = {
        {"own class", widget, nullptr, "w1", 7, {"Widget", widget, false, "w1", 7}},
        {"named class", widget, "PrintTest.Widget", "w1", 3, {"Widget", widget, false, "w1", 3}},
        {"VhTest stands for the own class", widget, "VhTest", "w1", 3,
         {"Widget", widget, false, "w1", 3}},
        {"negative line", widget, "Widget", "w1", -1, {"Widget", widget, false, "w1", 0}},
        {"nested print", widget, "Widget", nullptr, 0, {"Widget", widget, false, "(null)", 0}},
        // A sub-object class gets the pointer, also when asked by tag.
        {"sub-object by tag", piece, "PrintTest.Piece", "p1", 2, {"Piece", piece, true, "p1", 2}},
        {"sub-object, own class", piece, nullptr, "p1", 2, {"Piece", piece, true, "p1", 2}},
    };
    for (const Case &c : cases) {
        Calls().clear();
        KEL_test_print_tag_of_class(c.tag, c.class_name, c.variable, c.line);
        ASSERT_EQ(Calls().size(), 1u) << c.what;
        const PrintCall &got = Calls()[0];
        EXPECT_EQ(got.class_name, c.expected.class_name) << c.what;
        EXPECT_EQ(got.tag, c.expected.tag) << c.what;
        EXPECT_EQ(got.from_pointer, c.expected.from_pointer) << c.what;
        EXPECT_EQ(got.variable, c.expected.variable) << c.what;
        EXPECT_EQ(got.line, c.expected.line) << c.what;
    }
    Calls().clear();
    KEL_test_print_ptr_of_class(fake_host::ObjectOf(piece), "Piece", "p2", 4);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_TRUE(Calls()[0].from_pointer);
    EXPECT_EQ(Calls()[0].tag, piece);
    EXPECT_TRUE(basalt_test::Reports().empty());
}

// With a version 2 log, an object printed under a variable is followed by
// its recorded sub-objects, each under its own label; "##" labels take the
// owner's variable up to its first '.'.
TEST_F(ObjectPrinter, RecordedSubobjectsFollowTheirOwner) {
    KEL_test_set_output_file(PathOf("log2.xml").c_str(), 2);
    const unsigned owner = fake_host::NewObject("Widget");
    const unsigned edge = fake_host::NewObject("Widget");
    const unsigned face = fake_host::NewObject("Piece");
    const unsigned unnamed = fake_host::NewObject("Widget");
    Name(edge, "##.Edge", WidgetClass());
    Name(face, "face1", nullptr);
    kel_subobject_relation().AddRelation(owner, edge);
    kel_subobject_relation().AddRelation(owner, unnamed);
    kel_subobject_relation().AddRelation(owner, face);
    KEL_test_print_tag_of_class(owner, "Widget", "part1.feature", 5);
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[0].variable, "part1.feature");
    EXPECT_EQ(Calls()[1].tag, edge);
    EXPECT_EQ(Calls()[1].variable, "part1.Edge");
    EXPECT_EQ(Calls()[1].line, 5);
    EXPECT_EQ(Calls()[2].tag, face);
    EXPECT_TRUE(Calls()[2].from_pointer);
    // Not after a nested print, nor when sub-objects go elsewhere.
    Calls().clear();
    KEL_test_print_tag_of_class(owner, "Widget", nullptr, 0);
    EXPECT_EQ(Calls().size(), 1u);
    Calls().clear();
    Orv::Kel::Autotest::m_subobjectNesting = Orv::Kel::PrintTestDataOptions::NotPrinted;
    KEL_test_print_tag_of_class(owner, "Widget", "part1.feature", 5);
    Orv::Kel::Autotest::m_subobjectNesting = Orv::Kel::PrintTestDataOptions::AfterObject;
    EXPECT_EQ(Calls().size(), 1u);
    kel_subobject_relation().Clear();
}

// A rule-language helper answers the builder of an object.
class BuilderHelper : public VhHelper {
public:
    Orv::OM::Object *AskBuilder(Orv::OM::MethodicObject *) override { return builder; }
    void ReleaseBuilder(Orv::OM::Object *released) override {
        EXPECT_EQ(released, builder);
        ++releases;
    }
    Orv::OM::Object *builder = nullptr;
    int releases = 0;
};

// With a version 2 log the builder is printed in the object's place and
// released afterwards, also when its print raises; no builder: the object
// prints itself.
TEST_F(ObjectPrinter, ABuilderIsPrintedInTheObjectsPlace) {
    KEL_test_set_output_file(PathOf("log2.xml").c_str(), 2);
    BuilderHelper helper;
    KEL_type_class_s *widget_class = WidgetClass();
    widget_class->helper = &helper;
    const unsigned widget = fake_host::NewObject("Widget");
    const unsigned builder = fake_host::NewObject("Widget");
    const unsigned faulty_builder = fake_host::NewObject("Faulty");
    struct Case {
        const char *what;
        unsigned builder;
        unsigned printed;
        bool raises;
    } cases[] = {
        {"builder", builder, builder, false},
        {"no builder", 0, widget, false},
        {"the object itself", widget, widget, false},
        {"a builder whose print raises", faulty_builder, faulty_builder, true},
    };
    SetFailure(Failure::Raise);
    for (const Case &c : cases) {
        Calls().clear();
        helper.builder = c.builder != 0 ? fake_host::ObjectOf(c.builder) : nullptr;
        helper.releases = 0;
        if (c.raises)
            EXPECT_THROW(KEL_test_print_tag_of_class(widget, "Widget", "w1", 3),
                         Orv::Error::Exception)
                << c.what;
        else
            KEL_test_print_tag_of_class(widget, "Widget", "w1", 3);
        ASSERT_EQ(Calls().size(), 1u) << c.what;
        EXPECT_EQ(Calls()[0].tag, c.printed) << c.what;
        EXPECT_EQ(Calls()[0].variable, "w1") << c.what;
        EXPECT_EQ(helper.releases, c.printed != widget ? 1 : 0) << c.what;
    }
    widget_class->helper = nullptr;
}

TEST_F(ObjectPrinter, ClassesItCannotPrint) {
    const unsigned widget = fake_host::NewObject("Widget");
    KEL_test_print_tag_of_class(widget, "Gizmo.Nowhere", "w1", 1);
    EXPECT_TRUE(Logged("Cannot find class Gizmo.Nowhere"));
    basalt_test::ClearSyslog();
    KEL_test_print_tag_of_class(widget, "Object", "w1", 1);
    EXPECT_FALSE(Logged("Cannot find class"));
    // An object without journal class asked by pointer has no class name.
    KEL_test_print_ptr_of_class(fake_host::ObjectOf(widget), nullptr, "w1", 1);
    EXPECT_TRUE(Logged("Classname is null"));
    // A tag whose object is gone is noted and skipped.
    const unsigned gone = fake_host::NewObject("Widget");
    fake_host::DeleteObject(gone);
    KEL_test_print_tag_of_class(gone, "Widget", "w2", 1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Logged("has no object"));
}

TEST_F(ObjectPrinter, AFailingPrintIsLoggedAndRaisedAgain) {
    const unsigned faulty = fake_host::NewObject("Faulty");
    SetFailure(Failure::Raise);
    try {
        KEL_test_print_tag_of_class(faulty, nullptr, "f1", 1);
        ADD_FAILURE() << "no error";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 3520040);
    }
    EXPECT_TRUE(Logged("Failed to print tag " + std::to_string(faulty) + "\n"));
    basalt_test::ClearSyslog();
    EXPECT_THROW(KEL_test_print_ptr_of_class(fake_host::ObjectOf(faulty), "Faulty", "f1", 1),
                 Orv::Error::Exception);
    EXPECT_TRUE(Logged("Failed to print TransientObject"));
    EXPECT_TRUE(Logged("of class Faulty\n"));
}

// Allocations made while it lives are not reported as leaks (sanitizer
// builds only).
class LeakChecksOff {
public:
    explicit LeakChecksOff(bool off) : m_off(off) {
#ifdef KEL_TEST_LSAN
        if (m_off)
            __lsan_disable();
#endif
    }
    ~LeakChecksOff() {
#ifdef KEL_TEST_LSAN
        if (m_off)
            __lsan_enable();
#endif
    }
    LeakChecksOff(const LeakChecksOff &) = delete;
    LeakChecksOff &operator=(const LeakChecksOff &) = delete;

private:
    bool m_off;
};

TEST_F(ObjectPrinter, ManagedEntriesAnswerZeroTheCodeOr65) {
    const unsigned faulty = fake_host::NewObject("Faulty");
    void *object = fake_host::ObjectOf(faulty);
    const KEL_journal_language_t before = kel_swap_automation_language(KEL_LANGUAGE_VB);
    struct Case {
        Failure failure;
        int expected;
    } cases[] = {{Failure::None, 0}, {Failure::Raise, 3520040}, {Failure::Fault, 65}};
    for (const Case &c : cases) {
        SetFailure(c.failure);
        // A fault skips the destructors between it and its guard: what they
        // would have freed stays allocated, and is not a leak to report.
        LeakChecksOff leaks_kept(c.failure == Failure::Fault);
        EXPECT_EQ(KEL_clr_test_print_tag_of_class(faulty, "Faulty", "f1", 1), c.expected);
        EXPECT_EQ(KEL_clr_test_print_ptr_of_class(object, "Faulty", "f1", 1), c.expected);
        // The caller's automation language survives even a fault.
        EXPECT_EQ(kel_swap_automation_language(KEL_LANGUAGE_VB), KEL_LANGUAGE_VB);
    }
    kel_swap_automation_language(before);
}

TEST_F(ObjectPrinter, ASectionSurfaceThatIsABodyFeaturePrintsAsOne) {
    const unsigned body = fake_host::NewObject("BodyFeature");
    EXPECT_EQ(KEL_clr_test_print_tag_of_class(body, "QXOpen.Features.SectionSurface", "b1", 1), 0);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].tag, body);
    EXPECT_FALSE(Logged("Cannot find class"));
}

// A getter that answers a tag of no object, or of an object of another
// class, with checks off and on, shown by reference or in full, alone or in
// a tag array, and an object array whose print raises: the log stays
// well-formed, records the error, and matches itself.
TEST_F(ObjectPrinter, AGetterOfABadTagLeavesAWellFormedLogThatMatchesItself) {
    const unsigned widget = fake_host::NewObject("Widget");
    const unsigned dead = fake_host::NewObject("Widget");
    fake_host::DeleteObject(dead);
    // An object without a tag of its own is known by its special tag.
    const unsigned plain = OM_ask_special_tag(OM_create_object(g_plain_class_id));
    ASSERT_NE(plain, 0u);
    const unsigned faulty = fake_host::NewObject("Faulty");
    SetFailure(Failure::Raise);
    const std::string path = PathOf("getters.xml");
    for (const int level : {0, 1}) {
        for (const unsigned tag : {dead, plain}) {
            for (const auto details : {Orv::Kel::PrintTestDataOptions::ReferenceOnly,
                                       Orv::Kel::PrintTestDataOptions::InFull}) {
                const std::string what = "level " + std::to_string(level) + ", " +
                                         (tag == dead ? "dead" : "plain") + ", details " +
                                         std::to_string(details);
                Orv::Kel::Autotest::m_objectDetails = details;
                KEL_test_set_output_file(path.c_str(), 2);
                {
                    basalt_test::ScopedCheckingLevel checks(level);
                    const auto answer = [tag](unsigned *value) {
                        *value = tag;
                        return 0;
                    };
                    KEL_test_print_tag_start(widget, "w1", 3);
                    Orv::Kel::Bind::PrintGetter<unsigned>(
                        "GetOwner", __FILE__, __LINE__, answer, [](unsigned value) {
                            Orv::Kel::Bind::PrintTagValue(value, "owner", "PrintTest.Widget");
                        });
                    Orv::Kel::Bind::PrintGetter<unsigned>(
                        "GetOwners", __FILE__, __LINE__, answer, [widget](unsigned value) {
                            const unsigned tags[] = {widget, value};
                            KEL_test_print_param_tag_array(tags, 2, "owners",
                                                           KEL_TEST_PRINT_RESULT);
                        });
                    Orv::Kel::Bind::PrintGetter<unsigned>(
                        "GetPrinted", __FILE__, __LINE__, answer, [faulty](unsigned) {
                            const unsigned tags[] = {faulty};
                            KEL_test_print_param_object_array(tags, 1, "printed", 3,
                                                              KEL_TEST_PRINT_RESULT);
                        });
                    KEL_test_print_tag_end();
                }
                KEL_test_close_output_file();
                EXPECT_EQ(PrintedVariables(path), std::vector<std::string>{"w1"}) << what;
                const std::string log = ReadFile(path);
                EXPECT_NE(log.find("<method_error name=\"GetPrinted\" code=\"3520040\" />"),
                          std::string::npos)
                    << what << "\n"
                    << log;
                if (level == 1) {
                    EXPECT_NE(log.find("<method_error name=\"GetOwner\""), std::string::npos)
                        << what << "\n" << log;
                    EXPECT_NE(log.find("<method_error name=\"GetOwners\""), std::string::npos)
                        << what << "\n" << log;
                } else {
                    EXPECT_EQ(log.find("<method_error name=\"GetOwner"), std::string::npos)
                        << what << "\n" << log;
                }
                try {
                    KEL_test_compare_output(path.c_str(), path.c_str());
                } catch (const Orv::Error::Exception &error) {
                    ADD_FAILURE() << what << ": " << error.askMessage() << "\n" << log;
                }
            }
        }
    }
    Orv::Kel::Autotest::m_objectDetails = Orv::Kel::PrintTestDataOptions::ReferenceOnly;
}

} // namespace
} // namespace print_test
