// Object defaults: a class's initialisation function run with and without
// journaling, its values collected instead of set (also inside another
// collection), its errors, named attributes of every kind, and the creator
// methods whose builders are initialised after the call.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/om.h"
#include "basalt/sm.h"
#include "basalt/testing_om.h"
#include "basalt/testing_settings.h"
#include "engine/registry/object_defaults.hpp"
#include "fake_host/fake_host.hpp"
#include "host_fixture.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/marshal.hpp"
#include "kelcore/object_defaults.hpp"
#include "kelcore/property_framework.hpp"
#include "kelcore/registry.hpp"

using basalt_test::ReportKind;
using host_test::Count;
using host_test::HostTest;
using host_test::ReportTexts;

namespace {

// Integer properties "Size" and "Count", a tag property "Anchor" and a
// sub-object property "Frame" of every "Demo.Block", kept by tag.
class BlockOwner : public Orv::Property::Owner {
public:
    // Builds a newly allocated Value from the stored integer; a property never set reads as 0, and
    // an unknown name gives nullptr.
    Orv::Property::Value *GetProperty(Orv::OM::Object *object, const char *name) const override {
        const std::string property = name;
        const int stored = Stored(OM_ask_object_tag(object), property);
        if (property == "Size" || property == "Count")
            return new Orv::Property::Integer(stored);
        if (property == "Anchor")
            return new Orv::Property::Tag(static_cast<unsigned>(stored));
        if (property == "Frame")
            return new Orv::Property::Subobject(nullptr);
        return nullptr;
    }
    void SetProperty(Orv::OM::Object *object, const char *name,
                     const Orv::Property::Value *value) override {
        // Integer and tag values are both kept as int; any other kind of value, such as a
        // sub-object, stores 0.
        int stored = 0;
        if (auto *integer = dynamic_cast<const Orv::Property::Integer *>(value))
            stored = integer->GetValue();
        else if (auto *tag = dynamic_cast<const Orv::Property::Tag *>(value))
            stored = static_cast<int>(tag->GetTag());
        // Keyed by object tag and property name, so each object keeps its own values.
        m_values[{OM_ask_object_tag(object), name}] = stored;
    }
    int Stored(unsigned tag, const std::string &name) const {
        auto found = m_values.find({tag, name});
        return found != m_values.end() ? found->second : 0;
    }

private:
    std::map<std::pair<unsigned, std::string>, int> m_values;
};

// Registers the owner for "Demo.Block" once per process on first use; ObjectDefaults::SetUp calls
// this before any test sets a property.
BlockOwner &block_owner() {
    static BlockOwner *owner = [] {
        auto *made = new BlockOwner;
        Orv::Kel::PropertyMapper::RegisterPropertyOwner("Demo.Block", made);
        return made;
    }();
    return *owner;
}

// What the initialisation function of "Demo.Block" saw, and what it does:
// a journaled call on the block, then two default values.
struct InitRecord {
    int calls = 0;
    bool flag = false;
    bool redo = false;
    // 1: a standard exception; 2: something else.
    int throws = 0;
};
// Reset in SetUp and per loop pass; the initialisation function reports what it saw only through
// this global.
InitRecord g_init;
KEL_type_class_s *g_block = nullptr;

// Touch is journaled before the chosen failure, and both failures fire before any default is set,
// so a failing run stores no property.
void init_block(unsigned tag, bool flag) {
    ++g_init.calls;
    g_init.flag = flag;
    // Records whether property calls were being redone while the function ran; the tests compare
    // this with the journal argument.
    g_init.redo = kel_property_call_redo();
    KEL_start_call(g_block, "Touch", nullptr);
    KEL_this(tag);
    KEL_end_of_arguments();
    KEL_end_call(0);
    if (g_init.throws == 1)
        throw std::runtime_error("block cannot be initialised");
    if (g_init.throws == 2)
        throw 42;
    Orv::OM::Object *object = fake_host::ObjectOf(tag);
    KEL_set_named_attribute_value(object, "Size", "3");
    KEL_set_named_attribute_value(object, "Count", "4");
}

// "Demo.Assembly" collects a block's defaults in the middle of its own.
unsigned g_inner_block = 0;
std::unique_ptr<KEL_default_values_t> g_inner_values;

// Count is set after the nested collection returns, which checks that the outer collection goes on
// collecting once the inner one ends.
void init_assembly(unsigned tag, bool) {
    Orv::OM::Object *object = fake_host::ObjectOf(tag);
    KEL_set_named_attribute_value(object, "Size", "1");
    g_inner_values.reset(KEL_get_default_values(
        static_cast<Orv::OM::MethodicObject *>(fake_host::ObjectOf(g_inner_block))));
    KEL_set_named_attribute_value(object, "Count", "2");
}

class ObjectDefaults : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The classes are created once per process, while the registration and the new block tag
        // are made afresh for every test.
        static KEL_type_class_s *const block = KEL_create_class("Demo.Block", "TaggedObject");
        static KEL_type_class_s *const factory = KEL_create_class("Demo.Factory", "TaggedObject");
        g_block = block;
        m_factory = factory;
        block_owner();
        KEL_register_initialisation_function("Demo.Block", init_block);
        g_init = InitRecord();
        m_blockTag = fake_host::NewObject("Demo.Block");
    }

    Orv::OM::MethodicObject *Block() const {
        return static_cast<Orv::OM::MethodicObject *>(fake_host::ObjectOf(m_blockTag));
    }
    int Property(const char *name) const { return block_owner().Stored(m_blockTag, name); }

    KEL_type_class_s *m_factory = nullptr;
    unsigned m_blockTag = 0;
};

TEST_F(ObjectDefaults, InitialiseWithAndWithoutJournaling) {
    for (bool journal : {true, false}) {
        SCOPED_TRACE(journal ? "journaled" : "not journaled");
        g_init = InitRecord();
        Record();
        // The second argument decides only whether Touch is written. In both cases recording stays
        // on afterwards, the redo flag is back to true, and Size and Count are stored for real.
        KEL_initialise_object(Block(), journal);
        EXPECT_TRUE(KEL_is_recording());
        const std::string journal_text = Stop();
        EXPECT_EQ(Count(journal_text, "Touch()"), journal ? 1 : 0) << journal_text;
        EXPECT_EQ(g_init.calls, 1);
        EXPECT_TRUE(g_init.flag);
        EXPECT_EQ(g_init.redo, journal);
        EXPECT_TRUE(kel_property_call_redo());
        EXPECT_EQ(Property("Size"), 3);
        EXPECT_EQ(Property("Count"), 4);
    }
}

TEST_F(ObjectDefaults, DefaultValuesAreCollectedNotSetNorJournaled) {
    Record();
    // Runs the initialisation function but captures Size "3" and Count "4" in the returned map
    // instead of storing them, and journals nothing, not even Touch.
    std::unique_ptr<KEL_default_values_t> values(KEL_get_default_values(Block()));
    EXPECT_TRUE(KEL_is_recording());
    const std::string journal = Stop();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(*values, (KEL_default_values_t{{"Count", "4"}, {"Size", "3"}}));
    EXPECT_EQ(Property("Size"), 0);
    EXPECT_EQ(Property("Count"), 0);
    EXPECT_EQ(Count(journal, "Touch()"), 0) << journal;
    EXPECT_FALSE(g_init.redo);
    EXPECT_TRUE(kel_property_call_redo());
}

// A collection inside another keeps the outer one's values apart, and the
// outer collection goes on collecting afterwards.
TEST_F(ObjectDefaults, NestedCollectionsKeepTheirOwnMaps) {
    static KEL_type_class_s *const assembly = KEL_create_class("Demo.Assembly", "TaggedObject");
    (void)assembly;
    KEL_register_initialisation_function("Demo.Assembly", init_assembly);
    // init_assembly collects this block's defaults from inside the assembly's own collection.
    g_inner_block = m_blockTag;
    const unsigned outer = fake_host::NewObject("Demo.Assembly");
    std::unique_ptr<KEL_default_values_t> values(
        KEL_get_default_values(static_cast<Orv::OM::MethodicObject *>(fake_host::ObjectOf(outer))));
    EXPECT_EQ(*values, (KEL_default_values_t{{"Count", "2"}, {"Size", "1"}}));
    ASSERT_NE(g_inner_values, nullptr);
    EXPECT_EQ(*g_inner_values, (KEL_default_values_t{{"Count", "4"}, {"Size", "3"}}));
    g_inner_values.reset();
    // Neither collection stored anything on the inner block.
    EXPECT_EQ(Property("Size"), 0);
}

// The error reaches the caller after recording, the redo flag and the
// collecting map are back; the next attribute value is set for real. An
// initialisation function that throws what is no standard exception is
// handled the same way, as a converted error.
TEST_F(ObjectDefaults, AnInitialisationErrorReachesTheCallerWithEverythingRestored) {
    // Case 1 throws a standard exception whose text passes through. Case 2 throws an int, which
    // arrives with the converted code and the text "unknown exception".
    const struct {
        int throws;
        const char *text;
    } cases[] = {{1, "block cannot be initialised"}, {2, "unknown exception"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        g_init.throws = c.throws;
        Record();
        basalt_test::ClearHandlingEvents();
        try {
            KEL_initialise_object(Block(), false);
            ADD_FAILURE() << "no error";
        } catch (const Orv::Error::Exception &error) {
            EXPECT_EQ(error.askCode(), Orv::Error::Severe::ConvertedCode);
            EXPECT_STREQ(error.what(), c.text);
        }
        const std::vector<basalt_test::HandlingRecord> handled = basalt_test::HandlingEvents();
        // Error handling was started once and ended once around the failing initialisation.
        ASSERT_EQ(handled.size(), 2u);
        EXPECT_TRUE(handled[0].started);
        EXPECT_EQ(handled[0].mode, 8);
        EXPECT_FALSE(handled[1].started);
        EXPECT_TRUE(KEL_is_recording());
        EXPECT_TRUE(kel_property_call_redo());

        // Collecting defaults hits the same error, and recording and the redo flag are again
        // restored afterwards.
        EXPECT_THROW(KEL_get_default_values(Block()), Orv::Error::Exception);
        EXPECT_TRUE(KEL_is_recording());
        EXPECT_TRUE(kel_property_call_redo());
        const std::string journal = Stop();
        // Touch is absent both times: initialise ran with journaling off, and the collection never
        // journals.
        EXPECT_EQ(Count(journal, "Touch()"), 0) << journal;
    }
    g_init.throws = 0;
    // No collecting map was left active after the errors, so this value lands on the block itself.
    KEL_set_named_attribute_value(Block(), "Size", "9");
    EXPECT_EQ(Property("Size"), 9);
}

TEST_F(ObjectDefaults, NamedAttributeValues) {
    KEL_set_named_attribute_value(Block(), "Size", "12");
    KEL_set_named_attribute_value(Block(), "Count", "not a number"); // kept as it was
    KEL_set_named_attribute_value(Block(), "Colour", "red");         // no such property
    EXPECT_EQ(Property("Size"), 12);
    // The unparsable text left Count at its unset 0, and the unknown name produced no report.
    EXPECT_EQ(Property("Count"), 0);
    EXPECT_TRUE(basalt_test::Reports().empty());

    // Tag and sub-object properties take no default; the report names the
    // property and the object.
    char *debug_name = OM_ask_debug_object_name(Block());
    const std::string object_name = debug_name;
    SM_free(debug_name);
    const std::string report_start =
        "You cannot set a WJ default for a tag or subobject property.\n"
        "However you may set a WJ default for a property inside a subobject.\n"
        "See the documentation for specifying WJ defaults.\n"
        "The name of the WJ property you are trying to set is ";
    {
        // At checking level 1, setting a tag or sub-object property reports once per attempt,
        // naming the property and the object.
        basalt_test::ScopedCheckingLevel level(1);
        KEL_set_named_attribute_value(Block(), "Anchor", "5");
        KEL_set_named_attribute_value(Block(), "Frame", "");
    }
    KEL_set_named_attribute_value(Block(), "Anchor", "6"); // level 0: not checked
    EXPECT_EQ(ReportTexts(ReportKind::Internal),
              (std::vector<std::string>{
                  report_start + "Anchor and the object you are trying to set it on is " +
                      object_name + ".",
                  report_start + "Frame and the object you are trying to set it on is " +
                      object_name + "."}));
}

TEST_F(ObjectDefaults, MissingObjectsAndNamesAreReported) {
    // Each of the five null inputs is reported once and does nothing else: no initialisation call,
    // no stored value, and an empty map.
    KEL_set_named_attribute_value(nullptr, "Size", "1");
    KEL_set_named_attribute_value(Block(), nullptr, "1");
    KEL_set_named_attribute_value(Block(), "Size", nullptr);
    KEL_initialise_object(nullptr, true);
    std::unique_ptr<KEL_default_values_t> values(KEL_get_default_values(nullptr));
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->empty());
    EXPECT_EQ(ReportTexts(ReportKind::Internal).size(), 5u);
    EXPECT_EQ(g_init.calls, 0);
    EXPECT_EQ(Property("Size"), 0);
}

// ---- creator methods ----

class CreatorMethods : public ObjectDefaults {
protected:
    void SetUp() override {
        ObjectDefaults::SetUp();
        // The names are the caller's transient texts.
        std::string class_name = "Demo.Factory";
        std::string method = "NewBlockBuilder";
        KEL_register_creator_method_name(class_name.c_str(), method.c_str());
        // Overwriting both strings after registering checks that the registration does not keep
        // pointers into them.
        class_name.assign(class_name.size(), 'x');
        method.assign(method.size(), 'x');
    }

    // Factory.NewBlockBuilder(), with a second output so that Java journals
    // write the call through a data object.
    void NewBlockBuilder(unsigned made, int code = 0) {
        const int count = 1;
        KEL_start_call(m_factory, "NewBlockBuilder", nullptr);
        KEL_this(fake_host::SessionTag());
        KEL_out_int(&count, "count");
        KEL_result_tag(g_block, &made, "builder");
        KEL_end_of_arguments();
        KEL_end_call(code);
    }
};

TEST_F(CreatorMethods, TheReturnedBuilderIsInitialisedInEveryLanguage) {
    for (KEL_journal_language_t language :
         {KEL_LANGUAGE_VB, KEL_LANGUAGE_CS, KEL_LANGUAGE_CPP, KEL_LANGUAGE_JAVA}) {
        SCOPED_TRACE(language);
        g_init = InitRecord();
        // A fresh builder for each language. Only the successful call initialises its result, and
        // it passes flag false.
        const unsigned builder = fake_host::NewBuilder("Demo.Block");
        Record(language);
        NewBlockBuilder(builder);
        NewBlockBuilder(fake_host::NewBuilder("Demo.Block"), 3); // failed: left alone
        Stop();
        EXPECT_EQ(g_init.calls, 1);
        EXPECT_FALSE(g_init.flag);
        // Size 3 from init_block is stored on the builder's tag, so the defaults were set for
        // real, not collected.
        EXPECT_EQ(block_owner().Stored(builder, "Size"), 3);
    }
    EXPECT_TRUE(ReportTexts(ReportKind::Internal).empty());
}

TEST_F(CreatorMethods, AResultThatIsNoBuilderIsReported) {
    basalt_test::ClearPrintedObjects();
    // m_blockTag is an ordinary object, not a builder, so the creator method's result is reported
    // instead of initialised.
    NewBlockBuilder(m_blockTag);
    EXPECT_EQ(g_init.calls, 0);
    char address[32];
    // The report names the object by its pointer as %p prints it, so the expected text is built
    // the same way.
    std::snprintf(address, sizeof address, "%p", static_cast<void *>(Block()));
    EXPECT_EQ(ReportTexts(ReportKind::Internal),
              std::vector<std::string>{"Object " + std::string(address) +
                                       " is not a subclass of builder - it should not have an "
                                       "initialization function"});
    // Alongside the report, the rejected object is printed in full exactly once.
    int printed_in_full = 0;
    for (const basalt_test::PrintedObject &printed : basalt_test::PrintedObjects()) {
        if (printed.full) {
            EXPECT_EQ(printed.object, Block());
            ++printed_in_full;
        }
    }
    EXPECT_EQ(printed_in_full, 1);
}

} // namespace
