#include "print_fixture.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "basalt/error.h"
#include "basalt/om.hpp"
#include "basalt/seh.hpp"
#include "basalt/testing.h"
#include "engine/naming/journal_variables.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/journal_state.h"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"

namespace print_test {

namespace {

Failure g_failure = Failure::None;

void note(const char *class_name, unsigned tag, bool from_pointer, const char *variable, int line) {
    PrintSession::Calls().push_back(
        {class_name, tag, from_pointer, variable != nullptr ? variable : "(null)", line});
}

void print_widget(void *slot, const char *variable, int line) {
    const unsigned tag = *static_cast<unsigned *>(slot);
    note("Widget", tag, false, variable, line);
    if (variable == nullptr)
        return;
    KEL_test_print_tag_start(tag, variable, line);
    KEL_test_print_param_int(static_cast<int>(tag), "Tag", KEL_TEST_PRINT_RESULT);
    KEL_test_print_tag_end();
}

void print_piece(void *slot, const char *variable, int line) {
    auto *object = *static_cast<Orv::OM::Object **>(slot);
    const unsigned tag = OM_ask_special_tag(object);
    note("Piece", tag, true, variable, line);
    if (variable == nullptr)
        return;
    KEL_test_print_tag_start(tag, variable, line);
    KEL_test_print_tag_end();
}

void print_faulty(void *slot, const char *variable, int line) {
    note("Faulty", *static_cast<unsigned *>(slot), false, variable, line);
    if (g_failure == Failure::Raise)
        ERROR_raise(__FILE__, __LINE__, 3520040, "cannot print %s", "Faulty");
    if (g_failure == Failure::Fault)
        basalt::seh::RaiseException(basalt::seh::kAccessViolation);
}

KEL_type_class_s *make_class(const char *name, KEL_test_print_fn_t print) {
    KEL_type_class_s *klass = KEL_lookup_class(name);
    if (klass == nullptr)
        klass = KEL_create_class(name, "TaggedObject");
    KEL_test_register_print_fn(name, print);
    return klass;
}

} // namespace

std::vector<PrintCall> &PrintSession::Calls() {
    static std::vector<PrintCall> calls;
    return calls;
}

void PrintSession::SetFailure(Failure failure) { g_failure = failure; }

KEL_type_class_s *PrintSession::WidgetClass() { return KEL_lookup_class("PrintTest.Widget"); }

void PrintSession::Name(unsigned tag, const char *variable, KEL_type_class_s *klass) {
    kel_set_tag_variable(variable, tag, klass, nullptr);
}

void PrintSession::SetUp() {
    fake_host::Start();
    fake_host::InstallHooks();
    char pattern[] = "/tmp/kel_print_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    basalt_test::SetVersionText("Test Version 1.0");
    basalt_test::SetUserName("tester");
    basalt_test::SetTimestamp("Mon Jan  1 00:00:00 2024");
    make_class("PrintTest.Widget", print_widget);
    KEL_set_class_attribute(make_class("PrintTest.Piece", print_piece), KEL_CLASS_SUBOBJECT);
    make_class("PrintTest.Faulty", print_faulty);
    make_class("QXOpen.Features.BodyFeature", print_widget);
    Calls().clear();
    g_failure = Failure::None;
    basalt_test::ClearSyslog();
    basalt_test::ClearReports();
}

void PrintSession::TearDown() {
    KEL_set_journal_state(Orv::Kel::JournalState());
    KEL_test_close_output_file();
    Orv::Kel::Autotest::Enable(false);
    Orv::Kel::Autotest::SetValidationMode(Orv::Kel::AutotestMode::NoPrinting);
    fake_host::RemoveHooks();
    g_failure = Failure::None;
    const std::string command = "rm -rf '" + m_dir + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << m_dir;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> PrintedVariables(const std::string &path) {
    std::vector<std::string> names;
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    EXPECT_NE(doc, nullptr) << path << "\n" << ReadFile(path);
    if (doc == nullptr)
        return names;
    std::vector<xmlNodePtr> stack{xmlDocGetRootElement(doc)};
    while (!stack.empty()) {
        xmlNodePtr node = stack.back();
        stack.pop_back();
        if (node == nullptr)
            continue;
        if (node->type == XML_ELEMENT_NODE &&
            std::strcmp(reinterpret_cast<const char *>(node->name), "context") == 0) {
            xmlChar *name = xmlGetProp(node, BAD_CAST "variable_name");
            names.push_back(name != nullptr ? reinterpret_cast<char *>(name) : "");
            xmlFree(name);
        }
        stack.push_back(node->next);
        stack.push_back(node->children);
    }
    xmlFreeDoc(doc);
    return names;
}

} // namespace print_test
