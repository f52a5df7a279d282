// The class registry: lazy definition through binding files, resolution,
// subclass and ownership queries, registrations, and objects' class names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "engine/call/call_frames.hpp"
#include "engine/registry/class_registry_internal.hpp"
#include "kelcore/call.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/registry.hpp"
#include "test_binding_files.hpp"
#include "test_support.hpp"

using engine_core_test::InternalErrors;

namespace {

// Fixture for every test in this file; its SetUp empties the report log, so each InternalErrors()
// check counts only the reports raised by that test's own calls.
class ClassRegistry : public ::testing::Test {
protected:
    void SetUp() override { basalt_test::ClearReports(); }
};

TEST_F(ClassRegistry, ClassIsDefinedLazilyByItsBindingFile) {
    // kel_find_class only searches records that already exist, so it returns null for a class
    // whose binding file has not run yet; the KEL_lookup_class call below is what defines Gadget.
    EXPECT_EQ(kel_find_class("Test.Gadget", false, true), nullptr);
    KEL_type_class_s *gadget = KEL_lookup_class("Test.Gadget");
    ASSERT_NE(gadget, nullptr);
    // An init count of 1 shows the lookup ran Gadget's binding file exactly once and then returned
    // the record it defined.
    EXPECT_EQ(engine_core_test::g_gadget_inits, 1);
    EXPECT_STREQ(gadget->short_name, "Gadget");
    EXPECT_STREQ(gadget->parent_name, "Test.Widget");
    // The short name, the part after the namespace dot, reaches the same record; the count staying
    // at 1 shows the second lookup is served from the registry.
    EXPECT_EQ(KEL_lookup_class("Gadget"), gadget);
    EXPECT_EQ(engine_core_test::g_gadget_inits, 1) << "a known class runs no init";
    // A full name with no record and no binding file gives null and raises no internal error.
    EXPECT_EQ(KEL_lookup_class("Nothing.Here"), nullptr);
    EXPECT_TRUE(InternalErrors().empty());
}

TEST_F(ClassRegistry, ResolutionLinksTheSuperclassAndDerivesTransience) {
    KEL_type_class_s *gadget = KEL_lookup_class("Test.Gadget");
    ASSERT_NE(gadget, nullptr);
    // The lookup defines the record but does not resolve it; resolution is a separate step.
    EXPECT_FALSE(gadget->resolved);
    // Resolving Gadget follows its parent_name "Test.Widget". That defines Widget through Widget's
    // own binding file, resolves it too, and links it as Gadget's superclass.
    kel_resolve_class(gadget);
    KEL_type_class_s *widget = kel_find_class("Test.Widget", false, true);
    ASSERT_NE(widget, nullptr) << "the superclass is defined through its own file";
    EXPECT_EQ(gadget->superclass, widget);
    EXPECT_TRUE(widget->resolved);
    EXPECT_TRUE(widget->transient) << "parent TransientObject";
    // Transience is inherited down the chain: Widget is transient because its parent is
    // TransientObject, and Gadget is transient because its superclass is.
    EXPECT_TRUE(gadget->transient) << "below a transient class";
    // kel_is_subclass runs one way only: a class counts as a subclass of its ancestor, never the
    // reverse.
    EXPECT_TRUE(kel_is_subclass(gadget, widget));
    EXPECT_FALSE(kel_is_subclass(widget, gadget));
}

TEST_F(ClassRegistry, ClassWithoutABindingFileStaysUnresolved) {
    KEL_type_class_s *loose = KEL_create_class("Loose.Thing", "TaggedObject");
    // Resolving a created class that has no binding file under its name does nothing: it links no
    // superclass and reports no error.
    kel_resolve_class(loose);
    EXPECT_FALSE(loose->resolved);
    EXPECT_EQ(loose->superclass, nullptr);
    EXPECT_TRUE(InternalErrors().empty());
}

// Opening a frame completes its class once and marks it used.
TEST_F(ClassRegistry, StartingACallResolvesItsClass) {
    KEL_type_class_s *gadget = KEL_lookup_class("Test.Gadget");
    KEL_start_call(gadget, "Spin", nullptr);
    EXPECT_TRUE(gadget->resolved);
    EXPECT_TRUE(gadget->used);
    // Closes the frame opened by KEL_start_call, so the call stack is left as the test found it.
    KEL_end_call(0);
}

TEST_F(ClassRegistry, CreationCompletesARecordMadeByNameAndRejectsDuplicates) {
    KEL_test_print_fn_t print = [](void *, const char *, int) {};
    // Registering a print function under a name that is not yet a class creates a bare record with
    // no parent name.
    KEL_test_register_print_fn("Dup.Thing", print);
    KEL_type_class_s *record = kel_find_class("Dup.Thing", false, true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->parent_name, nullptr);

    // Creating the class then fills in that same record rather than making a new one, and it keeps
    // the print function registered earlier.
    EXPECT_EQ(KEL_create_class("Dup.Thing", "TaggedObject"), record);
    EXPECT_EQ(record->test_print_fn, print);
    EXPECT_TRUE(InternalErrors().empty());
    // A second creation under the same name returns the existing record, reports the duplicate
    // once and leaves the first parent name in place.
    EXPECT_EQ(KEL_create_class("Dup.Thing", "Other"), record);
    EXPECT_EQ(InternalErrors(), std::vector<std::string>{"duplicate class Dup.Thing"});
    EXPECT_STREQ(record->parent_name, "TaggedObject") << "a duplicate changes nothing";

    // Destroying a class clears its definition (parent name, print function) but keeps the record.
    // Pointers taken earlier still match, and the name can be defined again, here as an interface.
    KEL_destroy_class("Dup.Thing", nullptr);
    EXPECT_EQ(kel_find_class("Dup.Thing", false, true), record) << "the record stays";
    EXPECT_EQ(record->parent_name, nullptr);
    EXPECT_EQ(record->test_print_fn, nullptr);
    // Drops the duplicate report, so the next check sees only what creating the interface reports.
    basalt_test::ClearReports();
    KEL_create_interface("Dup.Thing", "Base");
    EXPECT_TRUE(InternalErrors().empty());
    EXPECT_TRUE(record->is_interface);
}

TEST_F(ClassRegistry, ShortNamesFindTheNewestRecord) {
    KEL_type_class_s *first = KEL_create_class("A.Feature", "TaggedObject");
    KEL_type_class_s *second = KEL_create_class("B.Feature", "TaggedObject");
    // Both records share the short name "Feature"; a short-name lookup returns the one created
    // last, while full names still reach each record.
    EXPECT_EQ(KEL_lookup_class("Feature"), second);
    EXPECT_EQ(KEL_lookup_class("A.Feature"), first);
    // With the third argument false the name matches regardless of case; with true the case must
    // match exactly.
    EXPECT_EQ(kel_find_class("a.feature", false, false), first);
    EXPECT_EQ(kel_find_class("a.feature", false, true), nullptr);
}

TEST_F(ClassRegistry, InterfacesAreFollowedForInterfaceExpectations) {
    KEL_type_class_s *shape = KEL_create_interface("If.Shape", nullptr);
    KEL_type_class_s *square = KEL_create_class("Impl.Square", "TaggedObject");
    KEL_add_interface(square, "If.Shape");
    // Adding the same interface a second time is reported once, naming both the interface and the
    // class.
    KEL_add_interface(square, "If.Shape");
    EXPECT_EQ(InternalErrors(),
              std::vector<std::string>{"duplicate interface specified If.Shape for Impl.Square"});
    // kel_is_subclass also follows a class's interface list, so an implementing class counts as a
    // subclass of the interface. Only after this check does the list node hold the interface's
    // record.
    EXPECT_TRUE(kel_is_subclass(square, shape));
    EXPECT_EQ(square->interfaces->record, shape) << "the node caches its record";
    KEL_type_class_s *circle = KEL_create_class("Impl.Circle", "TaggedObject");
    // Circle never added If.Shape, so it is not a subclass of it.
    EXPECT_FALSE(kel_is_subclass(circle, shape));
}

TEST_F(ClassRegistry, MemberPathsDescendThroughOwnedClasses) {
    KEL_type_class_s *session = KEL_create_class("Own.Session", "TaggedObject");
    KEL_type_class_s *colors = KEL_create_class("Own.ColorManager", "TaggedObject");
    KEL_type_class_s *palette = KEL_create_class("Own.Palette", "TaggedObject");
    std::string member = "Colors";
    KEL_declare_ownership(session, colors, member.c_str());
    member = "Garbage";  // the registry keeps its own copy
    KEL_declare_ownership(colors, palette, "Palette");
    EXPECT_EQ(KEL_get_owned_class(session, "Colors"), colors);
    // A dotted path descends one owned class per segment: "Colors" gives ColorManager, then
    // "Palette" is looked up among the classes ColorManager owns.
    EXPECT_EQ(KEL_get_owned_class(session, "Colors.Palette"), palette);
    // An unknown first segment, an unknown later segment or a null owner each give null.
    EXPECT_EQ(KEL_get_owned_class(session, "Nope"), nullptr);
    EXPECT_EQ(KEL_get_owned_class(session, "Colors.Nope"), nullptr);
    EXPECT_EQ(KEL_get_owned_class(nullptr, "Colors"), nullptr);

    // A class owned under a subclass-compatible member is found for a type.
    KEL_type_class_s *swatch = KEL_create_class("Own.Swatch", "TaggedObject");
    // The superclass is set directly, so Palette is a subtype of Swatch without any binding file
    // or resolution.
    palette->superclass = swatch;
    // The search goes through the owned classes, Palette included, which Session owns through
    // Colors, and returns one whose superclass chain reaches Swatch. Palette owns nothing, so
    // searching from it finds no match.
    EXPECT_EQ(kel_find_compatible_class(session, swatch), palette);
    EXPECT_EQ(kel_find_compatible_class(palette, session), nullptr);
}

TEST_F(ClassRegistry, SingletonTagsComeFromTheOwnerChain) {
    KEL_type_class_s *session = KEL_create_class("One.Session", "TaggedObject");
    KEL_type_class_s *colors = KEL_create_class("One.Colors", "TaggedObject");
    // Only Session has a this-accessor. Colors has none of its own, so kel_singleton_tag walks up
    // to its owner and returns 42 from Session's accessor.
    KEL_declare_this_accessor(session, [] { return 42u; });
    KEL_declare_ownership(session, colors, "Colors");
    EXPECT_EQ(kel_singleton_tag(colors), 42u);

    KEL_start_call(colors, "Refresh", nullptr);
    // KEL_this_implicit sets the current frame's subject to the singleton tag of the frame's
    // class, found through the same owner chain, and marks the frame implicit.
    KEL_this_implicit();
    EXPECT_EQ(kel_current_call()->subject_tag, 42u);
    EXPECT_EQ(kel_current_call()->implicit, 1);
    KEL_end_call(0);

    KEL_type_class_s *orphan = KEL_create_class("One.Orphan", "TaggedObject");
    // A class with neither an accessor nor an owner gives tag 0 and reports the missing accessor
    // once.
    EXPECT_EQ(kel_singleton_tag(orphan), 0u);
    EXPECT_EQ(InternalErrors(),
              std::vector<std::string>{"Cannot find this_accessor for type One.Orphan"});
}

TEST_F(ClassRegistry, SubobjectPropertiesAreInheritedByParentName) {
    KEL_type_class_s *base = KEL_create_class("Sub.Base", "TaggedObject");
    KEL_create_class("Sub.Derived", "Sub.Base");
    // The final true marks Edge as a subobject property; Owner, declared with false, is a plain
    // property.
    KEL_declare_tag_property_accessor(base, "Edge", nullptr, true);
    KEL_declare_ptr_property_accessor(base, "Owner", nullptr, false);
    // Derived has never been resolved, so the property is found by walking parent names from
    // Derived up to Sub.Base. The property name must match exactly, so "edge" is not found.
    EXPECT_TRUE(KEL_is_subobject("Sub.Derived", "Edge"));
    EXPECT_FALSE(KEL_is_subobject("Sub.Derived", "Owner"));
    EXPECT_FALSE(KEL_is_subobject("Sub.Derived", "edge"));
    // A class named as its own parent must not hang the registry.
    KEL_create_class("Sub.Loop", "Sub.Loop");
    EXPECT_FALSE(KEL_is_subobject("Sub.Loop", "Edge"));
}

void ParentPrint(void *, const char *, int) {}
void ChildPrint(void *, const char *, int) {}

// The option always comes with the function it belongs to.
TEST_F(ClassRegistry, CustomPrintFunctionAndOptionFallBackTogether) {
    KEL_create_class("Print.Parent", "TaggedObject");
    KEL_create_class("Print.Child", "Print.Parent");
    KEL_create_class("Print.Grandchild", "Print.Child");
    // Grandchild has no print function of its own, so the lookup walks parent names up two levels
    // to Parent and returns Parent's function with Parent's option 1.
    KEL_test_register_custom_print_fn("Print.Parent", ParentPrint, 1);
    EXPECT_EQ(KEL_test_get_custom_print_fn("Print.Grandchild"), ParentPrint);
    EXPECT_EQ(KEL_test_get_custom_print_option("Print.Grandchild"), 1);
    // Child is now the nearest class with a print function, so Grandchild gets ChildPrint together
    // with Child's option 0, not Parent's option 1.
    KEL_test_register_custom_print_fn("Print.Child", ChildPrint, 0);
    EXPECT_EQ(KEL_test_get_custom_print_fn("Print.Grandchild"), ChildPrint);
    EXPECT_EQ(KEL_test_get_custom_print_option("Print.Grandchild"), 0);
    // A name with no class gives a null function and option 0.
    EXPECT_EQ(KEL_test_get_custom_print_fn("Print.Alone"), nullptr);
    EXPECT_EQ(KEL_test_get_custom_print_option("Print.Alone"), 0);
}

TEST_F(ClassRegistry, SubstitutionFunctionOncePerKnownClass) {
    KEL_create_class("Subst.Expr", "TaggedObject");
    KEL_substitution_fn_t fn = [](Orv::Kel::StringSubstitutions &) {};
    // The first registration for a class that exists is accepted without a report.
    KEL_register_substitution_fn("Subst.Expr", fn);
    EXPECT_TRUE(InternalErrors().empty());
    // A second registration for the same class, and one for a class never created, each add one
    // report. The texts are checked with find(), so only the quoted part of each is fixed.
    KEL_register_substitution_fn("Subst.Expr", fn);
    KEL_register_substitution_fn("Subst.Unknown", fn);
    const std::vector<std::string> errors = InternalErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Cannot register more than one substitution_fn for class Subst.Expr"),
              std::string::npos);
    EXPECT_NE(errors[1].find("Subst.Unknown"), std::string::npos);
}

TEST_F(ClassRegistry, TemplateInstancesKeepTheirFirstArgumentName) {
    // Creating the instance also creates the template record "Coll.List", marks it as a template
    // and links the instance to it.
    KEL_type_class_s *instance = KEL_lookup_or_create_template_class("Coll.PointList", "Coll.List",
                                                                     "Geom.Point");
    KEL_type_class_s *tmpl = kel_find_class("Coll.List", false, true);
    ASSERT_NE(tmpl, nullptr);
    EXPECT_TRUE(tmpl->is_template);
    EXPECT_EQ(instance->template_class, tmpl);
    EXPECT_STREQ(instance->template_arg_name, "Geom.Point");
    // A repeated lookup with a different argument returns the existing instance and keeps the
    // argument name recorded the first time.
    KEL_lookup_or_create_template_class("Coll.PointList", "Coll.List", "Geom.Line");
    EXPECT_STREQ(instance->template_arg_name, "Geom.Point");
    // An instance counts as a subclass of its template.
    EXPECT_TRUE(kel_is_subclass(instance, tmpl));
}

// At a checking level of 1 the builders' commit methods get their result
// check as end-of-call hook when they are resolved.
TEST_F(ClassRegistry, BuilderClassGetsItsCommitHook) {
    // The raised checking level lasts until the end of this test's scope.
    basalt_test::ScopedCheckingLevel level(1);
    // Registering a binding file named "Builder" for the length of the test lets kel_resolve_class
    // complete the class. Without one the class would stay unresolved and get no hook, as with
    // Loose.Thing.
    Orv::Kel::FileInitializer builder_file("Builder", [] {}, nullptr);
    KEL_type_class_s *builder = KEL_create_class("Builder", "TaggedObject");
    kel_resolve_class(builder);
    EXPECT_EQ(kel_find_end_call_hook(builder, "Commit"), &kel_check_builder_result_name);
    // Only the method named exactly "Commit" gets the hook; a longer name that begins with Commit
    // does not.
    EXPECT_EQ(kel_find_end_call_hook(builder, "CommitFeature"), nullptr);
}

TEST_F(ClassRegistry, NullNamesAndClassesAreReportedNotACrash) {
    EXPECT_EQ(KEL_lookup_class(nullptr), nullptr);
    EXPECT_EQ(KEL_create_class(nullptr, "X"), nullptr);
    KEL_declare_ownership(nullptr, nullptr, "m");
    KEL_add_interface(nullptr, "If.X");
    KEL_declare_tag_property_accessor(nullptr, "p", nullptr, false);
    // Each of the five calls above with a null class or name adds exactly one report, and none of
    // them crashes.
    EXPECT_EQ(InternalErrors().size(), 5u);
    EXPECT_EQ(KEL_get_class_name(nullptr), nullptr);
    EXPECT_FALSE(KEL_is_subobject(nullptr, "p"));
    EXPECT_FALSE(kel_is_subclass(nullptr, nullptr));
}

/* ---- objects' class names ---- */

TEST_F(ClassRegistry, ObjectClassNameOfTagZeroIsRaised) {
    try {
        // This overload takes only a tag, returns an SM-allocated string and raises on failure.
        // SM_free runs only if it returns, and then FAIL marks the test as failed.
        SM_free(KEL_ask_object_class_name(0u));
        FAIL() << "tag 0 must raise";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 3615013);
        EXPECT_STREQ(error.what(), "Null tag");
    }
}

TEST_F(ClassRegistry, ObjectClassNameOfADeadTagIsRaised) {
    basalt_test::MakeSidObject("Test.Gadget");
    // Adding 10 to the value ResetObjects returns gives a tag that no live object holds.
    const unsigned dead = basalt_test::ResetObjects(500) + 10;
    try {
        SM_free(KEL_ask_object_class_name(dead));
        FAIL() << "a tag without an object must raise";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 3615009);
        // The message gives the tag in decimal.
        EXPECT_EQ(std::string(error.what()), "Tag " + std::to_string(dead) +
                                                 " not OM_methodic_object");
    }
}

// The C entry answers the error of a dead tag: a C caller cannot catch it.
TEST_F(ClassRegistry, ObjectClassNameCEntryAnswersADeadTag) {
    basalt_test::MakeSidObject("Test.Gadget");
    const unsigned dead = basalt_test::ResetObjects(500) + 10;
    // The buffer starts as "#" so the test can see whether the call wrote to it; on this failure
    // the buffer is emptied and the error code is returned.
    char buffer[16] = "#";
    int result = -1;
    EXPECT_NO_THROW(result = KEL_ask_object_class_name(dead, 16, buffer));
    EXPECT_EQ(result, 3615009);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ClassRegistry, ObjectClassNameIntoACallersBuffer) {
    basalt_test::SidObject *object = basalt_test::MakeSidObject("Test.Gadget");
    const unsigned tag = object->ask_tag();
    char *name = KEL_ask_object_class_name(tag);
    EXPECT_STREQ(name, "Test.Gadget");
    SM_free(name);

    struct Case {
        unsigned tag;
        int size;
        int result;
        const char *text;
    };
    // "Test.Gadget" has 11 characters. Size 12 fits it plus its terminator and returns 0; size 11
    // returns 3 and empties the buffer. Sizes 0 and -4 return 3 without writing. Tag 0 returns 1
    // and empties the buffer only when the size is positive.
    const Case cases[] = {
        {tag, 12, 0, "Test.Gadget"},
        {tag, 11, 3, ""},   // exactly the length: no room for the terminator
        {tag, 0, 3, "#"},   // no room at all: the buffer is not touched
        {tag, -4, 3, "#"},
        {0, 12, 1, ""},
        {0, 0, 1, "#"},
    };
    for (const Case &c : cases) {
        char buffer[16];
        // Reset for every case, so a "#" left in the buffer proves that the call did not write.
        std::strcpy(buffer, "#");
        EXPECT_EQ(KEL_ask_object_class_name(c.tag, c.size, buffer), c.result) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
    }

    basalt_test::SidObject *nameless = basalt_test::MakeSidObject(nullptr);
    char buffer[16] = "#";
    // An object made with no class name succeeds with the fallback name "QXObject".
    EXPECT_EQ(KEL_ask_object_class_name(nameless->ask_tag(), 16, buffer), 0);
    EXPECT_STREQ(buffer, "QXObject") << "a tagged object without a journal class";
}

TEST_F(ClassRegistry, ObjectClassAndNamespace) {
    // The lookup defines Test.Gadget through its binding file, so the namespace query below finds
    // it in the registry.
    KEL_lookup_class("Test.Gadget");
    basalt_test::SidObject *object = basalt_test::MakeSidObject("Test.Gadget");
    char *short_name = nullptr;
    char *name_space = nullptr;
    // The full name is split at its dot: "Test.Gadget" gives short name "Gadget" and namespace
    // "Test". Both out strings are SM-allocated and freed by the caller.
    KEL_ask_object_class_and_namespace(object->ask_tag(), &short_name, &name_space);
    EXPECT_STREQ(short_name, "Gadget");
    EXPECT_STREQ(name_space, "Test");
    SM_free(short_name);
    SM_free(name_space);

    basalt_test::SidObject *unknown = basalt_test::MakeSidObject("No.Such");
    try {
        // A class name with no registry record raises error code 1, with the name in the message.
        KEL_ask_object_class_and_namespace(unknown->ask_tag(), &short_name, &name_space);
        FAIL() << "an unregistered class must raise";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), 1);
        EXPECT_STREQ(error.what(), "Automation class with name No.Such could not be found");
    }
}

// Written by the initialisation callback; 0 means it never ran, since every live object's tag is
// nonzero.
int g_init_tag = 0;

TEST_F(ClassRegistry, InitialisationFunctionOfTheObjectsExactClass) {
    KEL_register_initialisation_function("Test.Gadget",
                                         [](unsigned tag, bool) { g_init_tag = static_cast<int>(tag); });
    basalt_test::SidObject *object = basalt_test::MakeSidObject("Test.Gadget");
    // Calls the function registered for the object's own class, passing the object's tag.
    kel_call_initialisation_function(object, true);
    EXPECT_EQ(g_init_tag, static_cast<int>(object->ask_tag()));
    g_init_tag = 0;
    // An object with no class name and a null object both call nothing, so g_init_tag stays 0.
    kel_call_initialisation_function(basalt_test::MakeSidObject(nullptr), true);
    kel_call_initialisation_function(nullptr, true);
    EXPECT_EQ(g_init_tag, 0);
}

} // namespace
