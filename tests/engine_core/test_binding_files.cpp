// Binding files as the generated ones register them: a FileInitializer per
// file whose init function defines the file's classes once. The tests count
// how often each init function ran.
#include "test_binding_files.hpp"

#include "kelcore/file_initializer.hpp"
#include "kelcore/registry.hpp"

namespace engine_core_test {

int g_widget_inits = 0;
int g_gadget_inits = 0;
int g_widget_terms = 0;

namespace {

bool g_widget_defined = false;
bool g_gadget_defined = false;

void InitWidgetFile() {
    ++g_widget_inits;
    if (g_widget_defined)
        return;
    g_widget_defined = true;
    KEL_create_class("Test.Widget", "TransientObject");
}

void TermWidgetFile() {
    ++g_widget_terms;
    g_widget_defined = false;
    KEL_destroy_class("Test.Widget", nullptr);
}

void InitGadgetFile() {
    ++g_gadget_inits;
    if (g_gadget_defined)
        return;
    g_gadget_defined = true;
    KEL_create_class("Test.Gadget", "Test.Widget");
}

void TermGadgetFile() {
    g_gadget_defined = false;
    KEL_destroy_class("Test.Gadget", nullptr);
}

// The text before the first '_' is not part of the registered name.
Orv::Kel::FileInitializer g_widget_file("KELTEST_Widget", InitWidgetFile, TermWidgetFile);
Orv::Kel::FileInitializer g_gadget_file("Gadget", InitGadgetFile, TermGadgetFile);

} // namespace
} // namespace engine_core_test
