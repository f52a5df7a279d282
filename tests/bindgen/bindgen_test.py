#!/usr/bin/env python3
"""Tests of tools/bindgen: the generated shape of every kind of method and
class, and clear errors for descriptions it cannot write.

    bindgen_test.py BINDGEN.py SHAPES_DIR REFLECTION_DIR
"""
import glob
import os
import subprocess
import sys
import tempfile
import unittest

BINDGEN, SHAPES, REFLECTION = sys.argv[1:4]


def generate(paths, out):
    return subprocess.run([sys.executable, BINDGEN, "--out", out] + paths,
                          capture_output=True, text=True)


class Generated(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        paths = sorted(glob.glob(os.path.join(SHAPES, "*.toml")))
        paths += sorted(glob.glob(os.path.join(REFLECTION, "*.toml")))
        result = generate(paths, cls.tmp.name)
        assert result.returncode == 0, result.stderr
        cls.files = {}
        for name in os.listdir(cls.tmp.name):
            with open(os.path.join(cls.tmp.name, name), encoding="utf-8") as f:
                cls.files[name] = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def contains(self, name, *texts):
        for text in texts:
            self.assertIn(text, self.files[name], f"{name} lacks {text!r}")

    def test_worked_example_of_omschema(self):
        self.contains(
            "wj_omschema_kel.cpp",
            'KEL_start_call(s_class, "GetClasses", replay_get_classes_1);',
            "KEL_this(subject);",
            'KEL_result_tag_array(s_class_OMClass, classes_count, classes, "classes", 0);',
            "status = WJX_OMSCHEMA_get_classes(subject, classes_count, classes);",
            "Bind::ReplayOutCount(call, 0), Bind::ReplayPointer<unsigned **>(call, 0)",
            'KEL_create_class("OMSchema", "TaggedObject");',
            'KEL_add_interface(s_class, "IOMName");',
            'KEL_destroy_class("OMSchema", "TaggedObject");',
            'Orv::Kel::FileInitializer s_file_initializer("OMSchema", init_class, term_class);',
            "void XWJ_OMSchema_force_load(void) {}")
        source = self.files["wj_omschema_kel.cpp"]
        # Init order: classes by full name, the class, its print function, interfaces.
        order = ['KEL_lookup_or_create_class("IOMName")', 'KEL_lookup_or_create_class("OMClass")',
                 'KEL_create_class("OMSchema"', "KEL_test_register_print_fn(",
                 "KEL_add_interface("]
        positions = [source.index(text) for text in order]
        self.assertEqual(positions, sorted(positions))

    def test_host_prototypes_carry_only_the_export_macro_asked_for(self):
        for name, text in self.files.items():
            self.assertNotIn("KEL_API", text, name)
        with tempfile.TemporaryDirectory() as tmp:
            paths = sorted(glob.glob(os.path.join(SHAPES, "*.toml")))
            result = subprocess.run(
                [sys.executable, BINDGEN, "--export-macro", "HOST_API", "--export-header",
                 "host/export.h", "--out", tmp] + paths, capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(tmp, "bg_fixture.hpp"), encoding="utf-8") as f:
                header = f.read()
        self.assertIn('#include "host/export.h"', header)
        self.assertIn("HOST_API int XWJ_BG_in_callback(BgHandle *subject", header)
        self.assertIn("HOST_API void XWJ_BgFixture_force_load(void);", header)

    def test_struct_and_enum_types_follow_the_c_layout(self):
        self.contains("wj_omattribute_kel.hpp", "enum WJ_OMATTRIBUTE_TYPE : int {",
                      "WJ_OMATTRIBUTE_TYPE_Tag = 1,", "char *Name;", "unsigned DefiningClass;",
                      "WJ_OMATTRIBUTE_TYPE Type;")
        self.contains("wj_omattribute_kel.cpp",
                      'KEL_create_struct("OMAttribute.Info", sizeof(WJ_OMATTRIBUTE_info));',
                      'KEL_add_enum_field(s_struct_OMAttribute_Info, "Type", '
                      "s_enum_OMAttribute_Type, offsetof(WJ_OMATTRIBUTE_info, Type), 0);")
        # A foreign struct is looked up after the file it comes from is initialised.
        self.contains("wj_omclass_kel.cpp", 'Orv::Kel::FileInitializer::Initialize("OMAttribute");',
                      'KEL_lookup_struct("OMAttribute.Info");')
        self.contains("wj_omclass_kel.hpp", '#include "bindings/wj_omattribute_kel.hpp"')

    def test_property_getter_is_an_accessor_and_printed(self):
        self.contains("wj_omclass_kel.cpp",
                      "KEL_start_property_call(s_class, KEL_METHOD_PROPERTY_GET, \"Superclass\"",
                      'KEL_declare_tag_property_accessor(s_class, "Superclass", '
                      "replay_get_superclass_1, false);",
                      '"GetSuperclass"', 'Bind::PrintTagValue(value, "superclazz", "OMClass")')

    def test_pointer_subjects_and_inputs(self):
        self.contains("wj_omclass_kel.cpp", "KEL_this_ptr(subject);",
                      'KEL_in_ptr(s_class_OMAttribute, &attribute, "attribute");',
                      "static_cast<Orv::OM::Class *>(call.subject_ptr)",
                      "Bind::ReplayValue<Orv::OM::Attribute *>(call, 0)")

    def test_overloads_get_numbered_entries_and_share_the_journal_name(self):
        self.contains("bg_fixture.hpp", "\nint X56WJ_BG_return_variant(BgHandle *subject, "
                      "double x, KEL_variant_s *v);",
                      "\nint X57WJ_BG_return_variant(BgHandle *subject, unsigned t, "
                      "KEL_variant_s *v);")
        self.assertEqual(self.files["bg_fixture.cpp"].count(
            'KEL_start_call(s_class, "ReturnVariant"'), 2)

    def test_shared_counts(self):
        self.contains("bg_fixture.hpp",
                      "int i1_count, const int *i1, const double *d1, const bool *l1",
                      "int c, WJ_BG_MODE **e", "int objs_count, BgHandle * const *objs, int **ids")
        self.contains("bg_fixture.cpp",
                      'KEL_in_double_array(i1_count, d1, "d1");',
                      'KEL_out_double_array(i1_count, d1, "d1");',
                      'KEL_out_enum_array(s_enum_BgFixture_Mode, &c, e, "e");',
                      'KEL_result_int_array(&objs_count, ids, "ids");',
                      "Bind::ReplayShareCount(call, 1, 0);")

    def test_callbacks_are_adapted_in_entries_and_null_in_replay(self):
        self.contains("bg_fixture.hpp",
                      "const QXOpen::Callback1<int, int> &cb, int x, int *y",
                      "XWJ_BG_in_callback(BgHandle *subject, int (*cb)(int), int x, int *y);",
                      "void (*cb1)(void)")
        self.contains("bg_fixture.cpp", 'KEL_in_function(&cb, "cb");',
                      "WJ_BG_int_callbackAdapter cb_adapter(cb);",
                      "WJ_BG_int_callbackAdapter cb(nullptr);")

    def test_dispose_runs_through_a_typed_thunk(self):
        self.contains("bg_fixture.cpp", "KEL_destroy_ptr(subject);",
                      "return WJ_BG_dispose(static_cast<BgHandle *>(object));",
                      "return Bind::GuardedDispose(dispose_thunk_1, subject);")

    def test_other_class_kinds(self):
        self.contains("bg_color.cpp", "KEL_create_idclass(\"BgColor\", bg_color_creator());",
                      "KEL_this_idclass(subject);")
        self.contains("bg_session.cpp", "KEL_this_implicit();",
                      "KEL_declare_this_accessor(s_class, bg_session_tag);",
                      "call.return_code = WJ_BGSESSION_get_count(Bind::ReplayPointer<int *>(call, 0));")
        self.contains("bg_name.cpp", 'KEL_create_interface("BgName", "Object");',
                      'KEL_destroy_interface("BgName", "Object");',
                      'KEL_test_print_tag_of_class(static_cast<unsigned>(subject), "Object", nullptr, 0);')
        self.contains("bg_tagged.cpp", "KEL_set_class_attribute(s_class, 1);",
                      'KEL_declare_ownership(s_class, s_class_BgColor, "Colors");',
                      'FileInitializer s_file_initializer("BgTagged"',
                      "void XWJ_BgTagged_force_load(void) {}")
        self.contains("bg_fixture.cpp", 'KEL_start_static_call(s_class, "Make"',
                      'KEL_test_print_ptr_start(subject, "BgFixture", variable, line);')
        self.assertNotIn("KEL_test_print_ptr_of_class(subject, \"TransientObject\"",
                         self.files["bg_fixture.cpp"])

    def test_print_names_and_string_getters(self):
        self.contains("bg_fixture.cpp", '"level_value"', "SM_free(value)",
                      "Bind::PrintEnumValue(s_enum_BgFixture_Mode")

    def test_direct_entry_has_no_wrapper(self):
        self.contains("bg_fixture.cpp",
                      "int XWJX_BG_get_kind(void *subject, char **kind) {",
                      'return Bind::GuardedEntry("XWJX_BG_get_kind", [&] {',
                      "return WJX_BG_get_kind(static_cast<BgHandle *>(subject), kind);")

    def test_subobject_class_prints_from_a_pointer_slot(self):
        self.contains(
            "wj_kel_test_namespace_omppsubobject_kel.cpp",
            "Orv::KELTEST_subobject_ompp *object = "
            "*static_cast<Orv::KELTEST_subobject_ompp **>(slot);",
            "unsigned subject = OM_ask_special_tag(object);",
            "return WJX_KELTEST_OMPPSubobject_get_id(object, value);",
            "KEL_test_print_subobjects_of_object(&subject, variable, 0);",
            'KEL_test_print_tag_of_class(static_cast<unsigned>(subject), "TaggedObject", '
            'nullptr, 0);')
        # Its owner is printed from a tag slot and reached by pointer.
        self.contains(
            "wj_kel_test_namespace_ompptagged_kel.cpp",
            "unsigned subject = *static_cast<unsigned *>(slot);",
            "static_cast<Orv::KELTEST_tagged_ompp_object *>(TAG_ask_pointer_of_tag(subject))",
            "KEL_test_print_subobjects_of_object(slot, variable, 0);")


class Refused(unittest.TestCase):
    CASES = {
        "unknown_kind": ('[class]\nname="A"\ntoken="A"\nparent="TaggedObject"\n'
                         '[[method]]\njournal="M"\nstem="m"\nparams=[{kind="float", name="x"}]\n',
                         "unknown kind 'float'"),
        "late_count": ('[class]\nname="A"\ntoken="A"\nparent="TaggedObject"\n'
                       '[[method]]\njournal="M"\nstem="m"\nparams=['
                       '{kind="int", array=true, count="b", name="a"},'
                       '{kind="int", array=true, name="b"}]\n',
                       "must be an earlier parameter"),
        "missing_enum": ('[class]\nname="A"\ntoken="A"\nparent="TaggedObject"\n'
                         '[[method]]\njournal="M"\nstem="m"\n'
                         'params=[{kind="enum", type="A.E", name="e"}]\n',
                         "enum 'A.E' is not described"),
        "same_overload": ('[class]\nname="A"\ntoken="A"\nparent="TaggedObject"\n'
                          '[[method]]\njournal="M"\nstem="m"\n'
                          '[[method]]\njournal="M"\nstem="m"\n',
                          "distinct 'entry_number'"),
        "no_adapter": ('[class]\nname="A"\ntoken="A"\nparent="TaggedObject"\n'
                       '[[method]]\njournal="M"\nstem="m"\n'
                       'params=[{kind="callback", adapter="X", name="cb"}]\n',
                       "no [[adapter]] 'X'"),
        "subobject_without_type": ('[class]\nname="A"\ntoken="A"\nparent="TaggedObject"\n'
                                   'attribute=1\n',
                                   "a sub-object class needs 'object_type'"),
        "bad_toml": ("[class\n", "a.toml"),
        "undescribed_parent": ('[class]\nname="A"\ntoken="A"\nparent="Feature"\n',
                               "parent names class 'Feature', which no description given "
                               "describes"),
        "undescribed_type": ('[class]\nname="A"\ntoken="A"\nparent="TaggedObject"\n'
                             '[[method]]\njournal="M"\nstem="m"\n'
                             'params=[{kind="tag", type="Body", name="b"}]\n',
                             "m: parameter 'b' names class 'Body'"),
    }

    def test_errors_name_the_description_and_the_fault(self):
        for name, (text, message) in self.CASES.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "a.toml")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                result = generate([path], os.path.join(tmp, "out"))
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(tmp, "out")))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
