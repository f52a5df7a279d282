// Binding files registered by this test program: "Widget" defines
// Test.Widget (parent TransientObject), "Gadget" defines Test.Gadget (parent
// Test.Widget).
#ifndef KELCORE_TESTS_ENGINE_CORE_TEST_BINDING_FILES_HPP
#define KELCORE_TESTS_ENGINE_CORE_TEST_BINDING_FILES_HPP

namespace engine_core_test {

extern int g_widget_inits;
extern int g_gadget_inits;
extern int g_widget_terms;

} // namespace engine_core_test

#endif
