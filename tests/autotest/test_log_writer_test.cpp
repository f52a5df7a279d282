// The XML test-log writer: the whole text of a log made by a sequence of
// writer calls, its well-formedness, log control, the system-log fallback,
// output numbering and escaping.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/om.hpp"
#include "basalt/sm.h"
#include "basalt/testing.h"
#include "basalt/text.h"
#include "kelcore/test_print.hpp"
#include "support/child_process.hpp"
#include "support/reports.hpp"

namespace {

// A tagged object that answers for its journal class and its sid.
class LogWidget : public Orv::OM::TaggedObject {
public:
    LogWidget(int memory_kind, void *data) : TaggedObject(memory_kind, data) {}
    char *ask_journal_class_name() const override { return SM_string_copy("Widget"); }
    char *ask_sid() const override { return sid.empty() ? nullptr : SM_string_copy(sid.c_str()); }

    std::string sid;
};

int LogWidgetClassId = 0;

Orv::OM::Object *CreateLogWidget(void *memory, int memory_kind, void *data)
{
    return new (memory) LogWidget(memory_kind, data);
}
std::size_t SizeLogWidget(void *) { return sizeof(LogWidget); }

const char *const kWidgetShortNames[] = {"KELTEST_log_widget"};
const char *const kSchemaNames[] = {"Orv::KELTEST", "KELTEST"};
const Orv::OM::ClassRegistrant kWidgetRegistrant(
    "Orv::KELTEST::LogWidget", 1, kWidgetShortNames, &LogWidgetClassId, 7001, 0x1000, 0, nullptr,
    "Orv::OM::TaggedObject", "Orv::KELTEST", 2, kSchemaNames, 0, CreateLogWidget, SizeLogWidget,
    nullptr, nullptr);

unsigned NewWidget(const char *sid)
{
    auto *widget = static_cast<LogWidget *>(OM_create_object(LogWidgetClassId));
    if (widget == nullptr)
        return 0;
    if (sid)
        widget->sid = sid;
    return OM_ask_object_tag(widget);
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsWellFormed(const std::string &text)
{
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "log.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool ok = doc != nullptr;
    xmlFreeDoc(doc);
    return ok;
}

const std::string kRule(69, '=');

// The head every log of the fixture starts with.
std::string ExpectedHead()
{
    const std::string columns = std::string(3, ' ') + "Date" + std::string(6, ' ') + "Name" +
                                std::string(20, ' ') + "Description of Change" +
                                std::string(11, ' ');
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- META Date/time created:  05-Mar-2024 09:15:00 -->\n"
           "<!-- META Created by:         qa -->\n"
           "<!-- META Node name:          bench7 -->\n"
           "<!-- META Operating system:   Linux 6.1.0 -->\n"
           "<!-- META QX version:         QX 2306.1 -->\n"
           "<!-- META QX patch text:      P17 -->\n"
           "<!-- META Build label:        build_42 -->\n"
           "<!-- META DMS client: -->\n"
           "<!-- " + kRule + " -->\n"
           "<!-- " + columns + " -->\n"
           "<!-- $HISTORY$ -->\n"
           "<!-- " + kRule + " -->\n"
           "<document>\n";
}

// A directory of its own and fixed texts for the head of every log.
class TestLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir_template[] = "/tmp/kel_test_log_XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        path_ = dir_ + "/case1--master.xml";
        basalt_test::SetUserName("qa");
        basalt_test::SetNodeName("bench7");
        basalt_test::SetOs("Linux", "6.1.0");
        basalt_test::SetVersionString("QX 2306.1");
        basalt_test::SetPatchText("P17");
        basalt_test::SetDateString("05-Mar-2024 09:15:00");
        label_.emplace("ZYII_BUILD_LABEL", "build_42");
        dms_.emplace("DMS_CLIENT", nullptr);
    }
    void TearDown() override
    {
        KEL_test_close_output_file();
        const std::string command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // Closes the log and gives what was written between the head and the end.
    std::string CloseAndReadBody()
    {
        KEL_test_close_output_file();
        const std::string text = ReadFile(path_);
        const std::string head = ExpectedHead();
        const std::string end = "</document>\n";
        if (text.compare(0, head.size(), head) != 0 || text.size() < head.size() + end.size() ||
            text.compare(text.size() - end.size(), end.size(), end) != 0)
            return "<log without head or end>\n" + text;
        return text.substr(head.size(), text.size() - head.size() - end.size());
    }

    std::string dir_;
    std::string path_;
    std::optional<basalt_test::ScopedEnv> label_;
    std::optional<basalt_test::ScopedEnv> dms_;
};

TEST_F(TestLog, GoldenLogOfAPrintedObject)
{
    const unsigned b1 = NewWidget("A&B <1>");
    const unsigned w2 = NewWidget("w2");
    ASSERT_NE(b1, 0u);
    ASSERT_NE(w2, 0u);
    int face = 0;
    const int ints[] = {1, -2};
    const double doubles[] = {0.25, 2.0};
    const double tolerances[] = {0.5, 0.125};
    const bool absolute[] = {true, false};
    const bool flags[] = {true, false};
    const char *const labels[] = {"x", nullptr, "y>z"};
    TEXT_s *title = TEXT_create_string("Gr\xC3\xB6\xC3\x9F" "e");
    const TEXT_s *const titles[] = {title, nullptr};
    const unsigned all[] = {w2, 0, b1};
    void *const faces[] = {&face, nullptr};
    void *const no_faces[] = {nullptr};

    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_xml_comment("Print of %s -- pass %d", "b1", 1);
    KEL_test_print_tag_start(b1, "b1", 12);

    KEL_test_print_method_start("GetCount");
    KEL_test_print_param_int(3, "count", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetCount");

    KEL_test_print_method_start("AskSizes");
    KEL_test_print_param_int_array(ints, 2, "sizes", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_double(0.1, "len", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_double(1.0 / 3.0, "third", KEL_TEST_PRINT_OUTPUT, 0.5, true);
    KEL_test_print_param_double(2.0, "two", KEL_TEST_PRINT_OUTPUT, "1%", false);
    KEL_test_print_method_end("AskSizes");

    KEL_test_print_method_start("GetDoubles");
    KEL_test_print_param_double_array(doubles, 2, "d", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_double_array(doubles, 2, "e", KEL_TEST_PRINT_ELEMENT, 0.5, true);
    KEL_test_print_param_double_array(doubles, 2, "f", KEL_TEST_PRINT_ELEMENT, tolerances,
                                      absolute);
    KEL_test_print_param_double_array(doubles, 1, "g", KEL_TEST_PRINT_ELEMENT, "tol", false);
    KEL_test_print_method_end("GetDoubles");

    KEL_test_print_method_start("AskFlags");
    KEL_test_print_param_logical(true, "on", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_logical_array(flags, 2, "bits", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("AskFlags");

    KEL_test_print_method_start("GetName");
    KEL_test_print_param_string("a<b&\"c\"", "name", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_string(nullptr, "alias", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_string_array(labels, 3, "labels", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_text(title, "title", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_text_array(titles, 2, "titles", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetName");

    KEL_test_print_method_start("GetColour");
    KEL_test_print_param_enum("Red", "colour", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_invalid_enum(7, "shade", static_cast<KEL_test_print_type_t>(7));
    KEL_test_print_method_end("GetColour");

    KEL_test_print_error("GetBroken", 3520010);
    KEL_test_print_custom_data("note", "x<y & \"z\"");

    KEL_test_print_method_start("GetChildren");
    KEL_test_print_param_tag(0, "none", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_tag(w2, "child", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_object(0, "owner", "Widget", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_tag_array(all, 3, "all", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_tag_start(w2, "b1.child", 12);
    KEL_test_print_method_start("GetCount");
    KEL_test_print_param_int(5, "count", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_method_end("GetCount");
    KEL_test_print_object_start("Note", "b1.note", 12);
    KEL_test_print_param_string("n", "text", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_tag_end();
    KEL_test_print_tag_end();
    KEL_test_print_param_int(9, "after", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_method_end("GetChildren");

    KEL_test_print_method_start("GetFaces");
    KEL_test_print_param_ptr(nullptr, "p", "Face", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_ptr(&face, "q", "Face", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_ptr_array(faces, 2, "ps", "Face", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_object_ptr(nullptr, "r", "Face", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_object_ptr_array(no_faces, 1, "rs", "Face", 12, KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_ptr_start(&face, "Face", "f1", 12);
    KEL_test_print_ptr_end();
    KEL_test_print_method_end("GetFaces");

    KEL_test_print_method_start("GetShape");
    KEL_test_print_array_start("corners", "Point", KEL_TEST_PRINT_RESULT);
    KEL_test_print_array_struct_start("Point", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_double(1.0, "x", KEL_TEST_PRINT_ELEMENT);
    KEL_test_print_array_struct_end("Point", KEL_TEST_PRINT_RESULT);
    KEL_test_print_array_end("corners", "Point", KEL_TEST_PRINT_RESULT);
    KEL_test_print_struct_start("box", KEL_TEST_PRINT_OUTPUT, "size=\"2\"");
    KEL_test_print_param_int(4, "w", KEL_TEST_PRINT_ARRAY_ELEMENT);
    KEL_test_print_struct_end("box", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_struct_start("origin", KEL_TEST_PRINT_RESULT);
    KEL_test_print_struct_end("origin", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetShape");

    KEL_test_print_tag_end();
    KEL_test_close_output_file();
    TEXT_free(title);

    const std::string expected = ExpectedHead() + R"(<!-- Print of b1 - - pass 1 -->
<object type="Widget" value="A&amp;B &lt;1&gt;" >
  <context variable_name="b1" line_number="12" />
<method name="GetCount">
  <result>
    <object type="int" value = "3" />
  </result>
</method>
<method name="AskSizes">
  <output name="sizes" number="1">
    <array type="int">
      <elem value="1"/>
      <elem value="-2"/>
    </array>
  </output>
  <output name="len" number="2">
    <object type="double" value = "0.1" />
  </output>
  <output name="third" number="3">
    <object type="double" value = "0.3333333333333333" tolerance = "0.5" tolerance_type = "absolute"/>
  </output>
  <output name="two" number="4">
    <object type="double" value = "2" tolerance = "1%" tolerance_type = "relative"/>
  </output>
</method>
<method name="GetDoubles">
  <result>
    <array type="double">
      <elem value="0.25" />
      <elem value="2" />
    </array>
  </result>
  <elem name="e">
    <array type="double">
      <elem value="0.25" tolerance = "0.5" tolerance_type = "absolute"/>
      <elem value="2" tolerance = "0.5" tolerance_type = "absolute"/>
    </array>
  </elem>
  <elem name="f">
    <array type="double">
      <elem value="0.25" tolerance = "0.5" tolerance_type = "absolute"/>
      <elem value="2" tolerance = "0.125" tolerance_type = "relative"/>
    </array>
  </elem>
  <elem name="g">
    <array type="double">
      <elem value="0.25" tolerance = "tol" tolerance_type = "relative"/>
    </array>
  </elem>
</method>
<method name="AskFlags">
  <result>
      <object type="bool" value="true" />
  </result>
  <result>
    <array type="bool">
      <elem value="true" />
      <elem value="false" />
    </array>
  </result>
</method>
<method name="GetName">
  <result>
    <object type="string" value = "a&lt;b&amp;&quot;c&quot;" />
  </result>
  <output name="alias" number="1">
    <object type="string" value = "NULL" />
  </output>
  <output name="labels" number="2">
    <array type="string">
      <elem value="x" />
      <elem value="NULL" />
      <elem value="y&gt;z" />
    </array>
  </output>
  <result>
    <object type="string" value = "Gr)" "\xC3\xB6\xC3\x9F" R"(e" />
  </result>
  <result>
    <array type="string">
    <elem value = "Gr)" "\xC3\xB6\xC3\x9F" R"(e" />
    <elem value = "NULL" />
    </array>
  </result>
</method>
<method name="GetColour">
  <result>
    <object type="enum" value = "Red" />
  </result>
<param_error name="shade" code="7" />
    <object type="invalid_enum" value = "7" />
<param_error code="7" />
</method>
<method_error name="GetBroken" code="3520010" />
<custom_data name="note" value="x&lt;y &amp; &quot;z&quot;" />
<method name="GetChildren">
  <output name="none" number="1">
    <object type="unknown" value="NULL" />
  </output>
  <output name="child" number="2">
    <object type="Widget" value="w2" />
  </output>
  <output name="owner" number="3">
    <object type="unknown" value="NULL" />
  </output>
  <output name="all" number="4">
    <array type="Object">
<elem type="Widget" value = "w2" />
<elem value="NULL" />
<elem type="Widget" value = "A&amp;B &lt;1&gt;" />
    </array>
  </output>
<object type="Widget" value="w2" >
  <context variable_name="b1.child" line_number="12" />
<method name="GetCount">
  <output name="count" number="1">
    <object type="int" value = "5" />
  </output>
</method>
<object type="Note" value="" >
  <context variable_name="b1.note" line_number="12" />
  <output name="text" number="1">
    <object type="string" value = "n" />
  </output>
</object>

</object>

  <output name="after" number="5">
    <object type="int" value = "9" />
  </output>
</method>
<method name="GetFaces">
  <result>
<object type="Face" value = "NULL"  />
  </result>
  <output name="q" number="1">
<object type="Face" value = "NOT NULL"  />
  </output>
  <output name="ps" number="2">
    <array type="Object">
<object type="Face" value = "NOT NULL"  />
<object type="Face" value = "NULL"  />
    </array>
  </output>
  <output name="r" number="3">
<object type="Face" value = "NULL"  />
  </output>
  <output name="rs" number="4">
    <array type="Face">
<elem value="NULL" />
    </array>
  </output>
<object type="Face" value = "NOT NULL"  >
  <context variable_name="f1" line_number="12" />
</object>

</method>
<method name="GetShape">
  <result>
   <array type="Point">
   <struct type="Point">
  <elem name="x">
    <object type="double" value = "1" />
  </elem>
   </struct>
   </array>
  </result>
  <output name="box" number="1">
   <struct type="box" size="2">
  <elem name="w">
    <object type="int" value = "4" />
  </elem>
   </struct>
  </output>
  <result>
   <struct type="origin">
   </struct>
  </result>
</method>
</object>

</document>
)";
    const std::string written = ReadFile(path_);
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(IsWellFormed(written));
}

TEST_F(TestLog, EmptyLogHasHeadAndEndAndItsVersionWhileOpen)
{
    EXPECT_EQ(KEL_get_test_print_version(), 0);
    KEL_test_set_output_file(path_.c_str(), 2);
    EXPECT_EQ(KEL_get_test_print_version(), 2);
    EXPECT_TRUE(KEL_test_is_printing());
    EXPECT_TRUE(KEL_IsAutotestXMLStreamActive());
    KEL_test_close_output_file();
    EXPECT_EQ(KEL_get_test_print_version(), 0);
    EXPECT_FALSE(KEL_test_is_printing());

    const std::string text = ReadFile(path_);
    EXPECT_EQ(text, ExpectedHead() + "</document>\n");
    EXPECT_TRUE(IsWellFormed(text));
}

TEST_F(TestLog, UnsetBuildLabelLeavesTheBareLabel)
{
    label_.reset();
    basalt_test::ScopedEnv no_label("ZYII_BUILD_LABEL", nullptr);
    basalt_test::ScopedEnv dms("DMS_CLIENT", "dms-3");
    KEL_test_set_output_file(path_.c_str(), 1);
    KEL_test_close_output_file();
    const std::string text = ReadFile(path_);
    EXPECT_NE(text.find("<!-- META Build label: -->\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<!-- META DMS client:         dms-3 -->\n"), std::string::npos)
        << text;
}

TEST_F(TestLog, OpeningASecondLogEndsTheFirst)
{
    const std::string second = dir_ + "/second.xml";
    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_method_start("First");
    KEL_test_print_method_end("First");
    KEL_test_set_output_file(second.c_str(), 1);
    EXPECT_EQ(KEL_get_test_print_version(), 1);
    KEL_test_print_method_start("Second");
    KEL_test_print_method_end("Second");
    KEL_test_close_output_file();

    EXPECT_EQ(CloseAndReadBody(), "<method name=\"First\">\n</method>\n");
    const std::string text = ReadFile(second);
    EXPECT_EQ(text, ExpectedHead() + "<method name=\"Second\">\n</method>\n</document>\n");
}

// A print that opens the next log in its middle (a print function starting
// the next test's log): the first log is closed with what the print had
// opened, and the print's own ends, called later, write nothing into the
// new log, whether it has nothing open or a method of its own open.
TEST_F(TestLog, APrintThatOpensTheNextLogEndsNothingInIt)
{
    struct EndWriter {
        const char *name;
        void (*start)();
        void (*end)();
    };
    const EndWriter writers[] = {
        {"method", [] { KEL_test_print_method_start("M"); },
         [] { KEL_test_print_method_end("M"); }},
        {"object", [] { KEL_test_print_object_start("Widget", "w", 3); },
         [] { KEL_test_print_tag_end(); }},
        {"pointer", [] { KEL_test_print_ptr_start(nullptr, "Face", "f", 4); },
         [] { KEL_test_print_ptr_end(); }},
        {"array", [] { KEL_test_print_array_start("a", "int", KEL_TEST_PRINT_OUTPUT); },
         [] { KEL_test_print_array_end("a", "int", KEL_TEST_PRINT_OUTPUT); }},
        {"struct", [] { KEL_test_print_struct_start("s", KEL_TEST_PRINT_RESULT); },
         [] { KEL_test_print_struct_end("s", KEL_TEST_PRINT_RESULT); }},
        {"array struct", [] { KEL_test_print_array_struct_start("Point", KEL_TEST_PRINT_ELEMENT); },
         [] { KEL_test_print_array_struct_end("Point", KEL_TEST_PRINT_ELEMENT); }},
    };
    const std::string next = dir_ + "/next.xml";
    for (const bool own_method : {false, true}) {
        for (const EndWriter &writer : writers) {
            SCOPED_TRACE(std::string(writer.name) + (own_method ? " over a method" : ""));
            KEL_test_set_output_file(path_.c_str(), 2);
            writer.start();
            KEL_test_set_output_file(next.c_str(), 2);
            if (own_method)
                KEL_test_print_method_start("N");
            writer.end();
            if (own_method)
                KEL_test_print_method_end("N");
            KEL_test_close_output_file();
            EXPECT_TRUE(IsWellFormed(ReadFile(path_))) << ReadFile(path_);
            const std::string body = own_method ? "<method name=\"N\">\n</method>\n" : "";
            EXPECT_EQ(ReadFile(next), ExpectedHead() + body + "</document>\n");
        }
    }
}

TEST_F(TestLog, ALogThatCannotBeCreatedRaisesAndLeavesNoStream)
{
    const std::string bad = dir_ + "/no/such/dir/log.xml";
    struct Case {
        const char *path;
        std::string message;
    };
    const Case cases[] = {{bad.c_str(), "Cannot open " + bad}, {nullptr, "Cannot open (null)"}};
    for (const Case &c : cases) {
        // Not even a system-log fallback chosen before stays current.
        KEL_test_print_custom_data("before", "the open");
        ASSERT_TRUE(KEL_test_is_printing());
        try {
            KEL_test_set_output_file(c.path, 2);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Orv::Error::Exception &error) {
            EXPECT_EQ(error.askCode(), 3520033);
            EXPECT_EQ(error.askMessage(), c.message);
        }
        EXPECT_FALSE(KEL_test_is_printing());
        EXPECT_EQ(KEL_get_test_print_version(), 0);
    }
}

// A log closed while a print left elements open (a host closes it after a
// print was cut short): they are closed, innermost first, before the end,
// and the system log says so.
TEST_F(TestLog, ClosingALogClosesTheElementsLeftOpen)
{
    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_object_start("Widget", "w", 3);
    KEL_test_print_method_start("Points");
    KEL_test_print_array_start("points", "double", KEL_TEST_PRINT_OUTPUT);
    basalt_test::ClearReports();
    const std::string body = CloseAndReadBody();
    EXPECT_EQ(body, "<object type=\"Widget\" value=\"\" >\n"
                    "  <context variable_name=\"w\" line_number=\"3\" />\n"
                    "<method name=\"Points\">\n"
                    "  <output name=\"points\" number=\"1\">\n"
                    "   <array type=\"double\">\n"
                    "   </array>\n"
                    "  </output>\n"
                    "</method>\n"
                    "</object>\n\n");
    EXPECT_TRUE(IsWellFormed(ReadFile(path_)));
    EXPECT_EQ(kel_test::ReportTexts(basalt_test::ReportKind::Note),
              std::vector<std::string>{"Test log " + path_ +
                                       " is closed with 4 elements open; they are closed first"});
    // The next log starts with none open and its outputs numbered afresh.
    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_method_start("Next");
    KEL_test_print_param_int(1, "n", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_method_end("Next");
    EXPECT_EQ(CloseAndReadBody(), "<method name=\"Next\">\n"
                                  "  <output name=\"n\" number=\"1\">\n"
                                  "    <object type=\"int\" value = \"1\" />\n"
                                  "  </output>\n"
                                  "</method>\n");
}

// A log is written beside its name and put in place once its head is
// written: a link planted at the name is replaced, never written through.
TEST_F(TestLog, ALinkPlantedAtTheNameIsReplacedNotFollowed)
{
    const std::string victim = dir_ + "/victim";
    {
        std::ofstream out(victim);
        out << "keep me";
    }
    ASSERT_EQ(symlink(victim.c_str(), path_.c_str()), 0);
    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_method_start("M");
    KEL_test_print_method_end("M");
    EXPECT_EQ(CloseAndReadBody(), "<method name=\"M\">\n</method>\n");
    EXPECT_EQ(ReadFile(victim), "keep me");
    struct stat status;
    ASSERT_EQ(lstat(path_.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
}

// A log that fills the disk after it started (its head was written and put
// at its name) is a failed write at its close: 3520033 is raised and the
// system log says why; what reached the disk stays at the name, and nothing
// else is left beside it. (A log whose head cannot be written leaves the
// earlier file whole: see the table of written files.)
TEST_F(TestLog, ALogCutByAFullDiskIsReported) {
    {
        std::ofstream out(path_);
        out << "an older log";
    }
    const std::string path = path_;
    const std::string verdict = kel_test::RunInChild(
        [&path]() -> std::string {
            basalt_test::ClearReports();
            KEL_test_set_output_file(path.c_str(), 2);
            const std::string value(1000, 'v');
            for (int i = 0; i < 100; ++i)
                KEL_test_print_param_string(value.c_str(), "s", KEL_TEST_PRINT_RESULT);
            std::string raised;
            try {
                KEL_test_close_output_file();
            } catch (const Orv::Error::Exception &error) {
                raised = std::to_string(error.askCode()) + ": " + error.askMessage();
            }
            if (raised != "3520033: Cannot write " + path)
                return "raised: " + raised;
            if (KEL_test_is_printing())
                return "the log is still open";
            const std::vector<std::string> notes =
                kel_test::ReportTexts(basalt_test::ReportKind::Note);
            const std::string expected =
                "Test log " + path + " could not be written: File too large";
            if (notes == std::vector<std::string>{expected})
                return "";
            return "notes: " + std::to_string(notes.size());
        },
        8192);
    EXPECT_EQ(verdict, "");
    const std::string text = ReadFile(path_);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
    EXPECT_NE(text.find("<document>\n"), std::string::npos) << text;
    EXPECT_LE(text.size(), 8192u);
    const std::string listing = "ls -A '" + dir_ + "' | grep -v '^case1--master.xml$' | wc -l";
    FILE *count = popen(listing.c_str(), "r");
    ASSERT_NE(count, nullptr);
    int left = -1;
    EXPECT_EQ(fscanf(count, "%d", &left), 1);
    pclose(count);
    EXPECT_EQ(left, 0) << "files beside the log";
}

TEST_F(TestLog, WritersWithNoLogUseTheSystemLogUntilALogIsOpened)
{
    basalt_test::ClearSyslog();
    KEL_test_print_tag_start(0, "v", -1);
    EXPECT_TRUE(KEL_test_is_printing());
    EXPECT_EQ(KEL_get_test_print_version(), 0);
    KEL_test_close_output_file(); // does not end the fallback
    EXPECT_TRUE(KEL_test_is_printing());
    KEL_test_print_param_int(1, "n", KEL_TEST_PRINT_RESULT);
    EXPECT_EQ(basalt_test::SyslogText(),
              "<object type=\"unknown\" value=\"NULL\" />\n"
              "  <result>\n    <object type=\"int\" value = \"1\" />\n  </result>\n");

    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_method_start("M");
    KEL_test_print_method_end("M");
    EXPECT_EQ(CloseAndReadBody(), "<method name=\"M\">\n</method>\n");
    EXPECT_FALSE(KEL_test_is_printing());
}

TEST_F(TestLog, OutputsAreNumberedPerMethodAndObject)
{
    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_param_int(1, "loose", KEL_TEST_PRINT_OUTPUT); // empty stack: 1
    KEL_test_print_method_start("A");
    KEL_test_print_param_int(1, "a1", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_int(2, "a2", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_method_end("A");
    KEL_test_print_method_start("B");
    // A nested object with a context keeps its own numbering and gives the
    // method's back at its end, whichever start opened it.
    KEL_test_print_object_start("Note", "n", 3);
    KEL_test_print_param_int(1, "n1", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_tag_end();
    KEL_test_print_tag_start(0, "z", 3);
    KEL_test_print_tag_end();
    KEL_test_print_param_int(1, "b1", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_int(2, "b2", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_method_end("B");
    const std::string body = CloseAndReadBody();

    std::string numbers;
    const std::string key = " number=\"";
    for (std::string::size_type at = body.find(key); at != std::string::npos;
         at = body.find(key, at + 1)) {
        const std::string::size_type value = at + key.size();
        numbers += body.substr(value, body.find('"', value) - value) + " ";
    }
    EXPECT_EQ(numbers, "1 1 2 1 1 2 ");
}

TEST_F(TestLog, TextsAreEscapedAndCommentsHoldNoDoubleDash)
{
    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_xml_comment("%s", "a--b---c-");
    KEL_test_print_xml_comment("100%% <done> & \"ok\"");
    KEL_test_print_method_start("Get<T>");
    KEL_test_print_param_enum("A&B", "e\"1", KEL_TEST_PRINT_ELEMENT);
    KEL_test_print_method_end("Get<T>");
    KEL_test_print_custom_data("k&", "<v>");
    const std::string body = CloseAndReadBody();
    EXPECT_EQ(body, "<!-- a- -b- - -c- -->\n"
                    "<!-- 100% <done> & \"ok\" -->\n"
                    "<method name=\"Get&lt;T&gt;\">\n"
                    "  <elem name=\"e&quot;1\">\n"
                    "    <object type=\"enum\" value = \"A&amp;B\" />\n"
                    "  </elem>\n"
                    "</method>\n"
                    "<custom_data name=\"k&amp;\" value=\"&lt;v&gt;\" />\n");
    EXPECT_TRUE(IsWellFormed(ReadFile(path_)));
}

TEST_F(TestLog, DoublesKeepSixteenDigitsWithoutTrailingZeros)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {{0.1, "0.1"}, {1.0 / 3.0, "0.3333333333333333"}, {2.0, "2"}, {-1e300, "-1e+300"}, {123456789.125, "123456789.125"}};
    KEL_test_set_output_file(path_.c_str(), 2);
    for (const auto &c : cases)
        KEL_test_print_param_double(c.value, "v", KEL_TEST_PRINT_RESULT);
    std::string expected;
    for (const auto &c : cases)
        expected += std::string("  <result>\n    <object type=\"double\" value = \"") + c.text +
                    "\" />\n  </result>\n";
    EXPECT_EQ(CloseAndReadBody(), expected);
}

// The log is UTF-8, as its declaration says, whatever the locale: texts keep
// their UTF-8, locale strings are converted, and what XML 1.0 cannot carry
// is written in a visible escaped form.
TEST_F(TestLog, ValuesAreWrittenInUtf8WhateverTheLocale)
{
    ASSERT_TRUE(basalt_test::SetLocaleCharset("ISO-8859-1"));
    TEXT_s *latin = TEXT_create_string("Gr\xC3\xB6\xC3\x9F" "e");
    TEXT_s *euro = TEXT_create_string("5\xE2\x82\xAC");
    TEXT_s *controls = TEXT_create_string("a\x01" "b\x1f" "c\xEF\xBF\xBF" "d");
    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_param_text(latin, "a", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_text(euro, "b", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_string("Gr\xF6\xDF" "e", "c", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_text(controls, "d", KEL_TEST_PRINT_RESULT);
    const std::string body = CloseAndReadBody();
    TEXT_free(latin);
    TEXT_free(euro);
    TEXT_free(controls);
    EXPECT_EQ(body, "  <result>\n    <object type=\"string\" value = \"Gr\xC3\xB6\xC3\x9F" "e\" />\n"
                    "  </result>\n"
                    "  <result>\n    <object type=\"string\" value = \"5\xE2\x82\xAC\" />\n"
                    "  </result>\n"
                    "  <result>\n    <object type=\"string\" value = \"Gr\xC3\xB6\xC3\x9F" "e\" />\n"
                    "  </result>\n"
                    "  <result>\n    <object type=\"string\" value = \"a\\u0001b\\u001fc\\uffffd\" />\n"
                    "  </result>\n");
    const std::string log = ReadFile(path_);
    EXPECT_EQ(log.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    EXPECT_TRUE(IsWellFormed(log));
}

// A missing tolerance array loses no value: the elements are written
// without tolerances, and the fault is reported.
TEST_F(TestLog, PerElementTolerancesMissing)
{
    const double values[] = {0.5, 2};
    const double tolerances[] = {0.1, 0.2};
    KEL_test_set_output_file(path_.c_str(), 2);
    basalt_test::ClearReports();
    KEL_test_print_param_double_array(values, 2, "v", KEL_TEST_PRINT_RESULT, tolerances,
                                      static_cast<const bool *>(nullptr));
    const std::string body = CloseAndReadBody();
    EXPECT_EQ(body, "  <result>\n    <array type=\"double\">\n"
                    "      <elem value=\"0.5\" />\n      <elem value=\"2\" />\n"
                    "    </array>\n  </result>\n");
    EXPECT_EQ(basalt_test::Reports().size(), 1u);
}

TEST_F(TestLog, VariantsAreWrittenAsTheirEscapedText)
{
    KEL_variant_s number;
    KEL_init_variant(&number);
    number.type = KEL_variant_int;
    number.value.int_value = 42;
    char text[] = "a<b";
    KEL_variant_s string;
    KEL_init_variant(&string);
    string.type = KEL_variant_string;
    string.value.string_value = text;

    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_param_variant(number, "v", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_variant(string, "w", KEL_TEST_PRINT_OUTPUT);
    EXPECT_EQ(CloseAndReadBody(),
              "  <result>\n    <object type=\"variant\" value = \"int: 42\" />\n  </result>\n"
              "  <output name=\"w\" number=\"1\">\n"
              "    <object type=\"variant\" value = \"string: a&lt;b\" />\n  </output>\n");
}

TEST_F(TestLog, TagsWithoutAnObjectShowNoTypeAndNoSid)
{
    const unsigned never_handed_out = 0x7fff0001u;
    const unsigned nameless = NewWidget(nullptr);
    const unsigned tags[] = {never_handed_out, nameless};
    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_param_tag_array(tags, 2, "t", KEL_TEST_PRINT_RESULT);
    EXPECT_EQ(CloseAndReadBody(), "  <result>\n    <array type=\"Object\">\n"
                                  "<elem type=\"Unknown\" value = \"None\" />\n"
                                  "<elem type=\"Widget\" value = \"None\" />\n"
                                  "    </array>\n  </result>\n");
}

TEST_F(TestLog, CheckedTagOfNoObjectRaisesTheObjectManagerError)
{
    basalt_test::ScopedCheckingLevel checks(1);
    KEL_test_set_output_file(path_.c_str(), 2);
    try {
        KEL_test_print_tag_start(0x7fff0001u, "x", 1);
        ADD_FAILURE() << "no error";
    } catch (const Orv::Error::Exception &error) {
        EXPECT_EQ(error.askCode(), OM_ERROR_NO_OBJECT);
    }
}

TEST_F(TestLog, BadArraysAndNullNamesWriteEmptyElements)
{
    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_param_int_array(nullptr, 3, nullptr, KEL_TEST_PRINT_ELEMENT);
    const int one[] = {1};
    KEL_test_print_param_int_array(one, -1, "n", KEL_TEST_PRINT_RESULT);
    KEL_test_print_object_start(nullptr, nullptr, 0);
    KEL_test_print_tag_end();
    EXPECT_EQ(CloseAndReadBody(), "  <elem name=\"\">\n    <array type=\"int\">\n    </array>\n"
                                  "  </elem>\n"
                                  "  <result>\n    <array type=\"int\">\n    </array>\n"
                                  "  </result>\n"
                                  "<object type=\"\" value=\"\" >\n"
                                  "  <context variable_name=\"\" line_number=\"0\" />\n"
                                  "</object>\n\n");
}

} // namespace

// A comment holds any text and the log stays well-formed: control
// characters and bytes that are not UTF-8 are written as values write them,
// no "--" and no dash before the closing "-->", markup kept as it is.
TEST_F(TestLog, CommentsCarryAnyText)
{
    KEL_test_set_output_file(path_.c_str(), 2);
    KEL_test_print_xml_comment("a -\x04 --$h-");
    KEL_test_print_xml_comment("%s", "x<y & \"z\" \xFF-");
    const std::string body = CloseAndReadBody();
    EXPECT_EQ(body, "<!-- a -\\u0004 - -$h- -->\n"
                    "<!-- x<y & \"z\" \\xff- -->\n");
    EXPECT_TRUE(IsWellFormed(ReadFile(path_)));
}
