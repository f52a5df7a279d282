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


def write_descriptions(folder, named_bodies):
    """Writes each (file name, text) into the folder; answers their paths."""
    paths = []
    for name, body in named_bodies:
        paths.append(os.path.join(folder, name))
        with open(paths[-1], "w", encoding="utf-8") as f:
            f.write(body)
    return paths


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


class PrintedGetters(unittest.TestCase):
    """Getters of doubles, logicals and arrays are printed with the writer of
    their kind; a tolerance goes only with doubles."""

    HEAD = '[class]\nname="A"\ntoken="A"\nparent="TaggedObject"\n'

    def generate_one(self, methods):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "a.toml")
            with open(path, "w", encoding="utf-8") as f:
                f.write(self.HEAD + methods)
            result = generate([path], os.path.join(tmp, "out"))
            text = ""
            if result.returncode == 0:
                with open(os.path.join(tmp, "out", "a.cpp"), encoding="utf-8") as f:
                    text = f.read()
            return result, text

    def test_tolerances_reach_the_writers(self):
        result, text = self.generate_one(
            '[[method]]\njournal="L"\nstem="get_l"\nkind="get"\ntolerance=0.5\n'
            'params=[{dir="result", kind="double", name="l"}]\n'
            '[[method]]\njournal="R"\nstem="get_r"\nkind="get"\ntolerance=1e-3\n'
            'tolerance_type="relative"\n'
            'params=[{dir="result", kind="double", array=true, name="r"}]\n')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('KEL_test_print_param_double(value, "l", KEL_TEST_PRINT_RESULT, 0.5, true)',
                      text)
        self.assertIn('KEL_test_print_param_double_array(value.values, value.count, "r", '
                      'KEL_TEST_PRINT_RESULT, 0.001, false)', text)

    def test_refused(self):
        getter = '[[method]]\njournal="L"\nstem="get_l"\nkind="get"\n'
        cases = {
            "tolerance of an int": (
                getter + 'tolerance=0.5\nparams=[{dir="result", kind="int", name="l"}]\n',
                "get_l): a 'tolerance' is for getters of doubles"),
            "negative tolerance": (
                getter + 'tolerance=-1\nparams=[{dir="result", kind="double", name="l"}]\n',
                "'tolerance' is a number, 0 or more"),
            "text tolerance": (
                getter + 'tolerance="1"\nparams=[{dir="result", kind="double", name="l"}]\n',
                "'tolerance' must be a number, not '1'"),
            "unknown tolerance type": (
                getter + 'tolerance=1\ntolerance_type="rel"\n'
                'params=[{dir="result", kind="double", name="l"}]\n',
                "'tolerance_type' is absolute or relative"),
            "tolerance type alone": (
                getter + 'tolerance_type="relative"\n'
                'params=[{dir="result", kind="double", name="l"}]\n',
                "'tolerance_type' needs a 'tolerance'"),
            "array of enums": (
                '[[enum]]\nname="A.E"\nc_name="A_E"\nmembers=[["X", 0]]\n' + getter +
                'params=[{dir="result", kind="enum", type="A.E", array=true, name="l"}]\n',
                "a printed getter returns one int"),
        }
        for name, (methods, message) in cases.items():
            with self.subTest(name):
                result, _ = self.generate_one(methods)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)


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
        "creator_answering_no_value": ('[class]\nname="A"\ntoken="A"\nparent="Object"\n'
                                       'kind="idclass"\ncreator="C()"\n'
                                       'creator_method="A.Find"\n'
                                       '[[method]]\njournal="Find"\nstem="find"\n'
                                       'params=[{kind="int", name="n"}]\n',
                                       "creator_method names A.Find, which answers no A"),
    }

    # Mistakes that must each be one line naming the file, the table and
    # the key, never a traceback.
    HEAD = '[class]\nname="A"\ntoken="A"\nparent="TaggedObject"\n'
    GETTER = '[[method]]\njournal="L"\nstem="get_l"\nkind="get"\n'
    DOUBLE_RESULT = 'params=[{dir="result", kind="double", name="l"}]\n'
    TABLES = {
        "enum_without_c_name": (HEAD + '[[enum]]\nname="A.E"\nmembers=[["X", 0]]\n',
                                "a.toml [[enum]] 1 (A.E): 'c_name' is missing"),
        "enum_text_value": (HEAD + '[[enum]]\nname="A.E"\nc_name="A_E"\nmembers=[["X", "0"]]\n',
                            "a.toml [[enum]] 1 (A.E): 'members' entry 1 must be a pair"),
        "field_without_name": (HEAD + '[[struct]]\nname="A.S"\nc_name="A_S"\n'
                               'fields=[{kind="int"}]\n',
                               "a.toml [[struct]] 1 (A.S) 'fields' 1: 'name' is missing"),
        "text_attribute": (HEAD + 'attribute="1"\n',
                           "a.toml [class]: 'attribute' must be a whole number"),
        "owns_without_member": (HEAD + 'owns=[{class="A"}]\n',
                                "a.toml [class] 'owns' 1 (A): 'member' is missing"),
        "number_as_parameter_name": (HEAD + '[[method]]\njournal="M"\nstem="m"\n'
                                     'params=[{kind="int", name=3}]\n',
                                     "a.toml [[method]] 1 (m) 'params' 1: 'name' must be a text"),
        "token_not_an_identifier": ('[class]\nname="A"\ntoken="WID-GET"\nparent="TaggedObject"\n',
                                    "a.toml [class]: 'token' must be an identifier"),
        "class_name_not_dotted_identifiers": (
            '[class]\nname="A..B"\ntoken="A"\nparent="TaggedObject"\n',
            "a.toml [class]: 'name' must be identifiers joined by '.'"),
        "stem_not_an_identifier": (HEAD + '[[method]]\njournal="M"\nstem="get name"\n',
                                   "a.toml [[method]] 1 (get name): 'stem' must be an identifier"),
        "c_name_a_keyword": (HEAD + '[[enum]]\nname="A.E"\nc_name="int"\nmembers=[]\n',
                             "a.toml [[enum]] 1 (A.E): 'c_name' may not be the C++ keyword"),
        "member_not_an_identifier": (HEAD + '[[enum]]\nname="A.E"\nc_name="A_E"\n'
                                     'members=[["Light Blue", 1]]\n',
                                     "a.toml [[enum]] 1 (A.E): 'members' entry 1"),
        "unknown_table": (HEAD + '[[methods]]\njournal="M"\n',
                          "a.toml: unknown table [methods]"),
        "class_table_as_list": ('[[class]]\nname="A"\n', "a.toml [class]: must be a table"),
        "params_not_a_list": (HEAD + '[[method]]\njournal="M"\nstem="m"\nparams=1\n',
                              "a.toml [[method]] 1 (m): 'params' must be a list of tables"),
        "direct_entry_without_impl": (HEAD + '[[direct_entry]]\nname="X"\nsubject_type="T"\n',
                                      "a.toml [[direct_entry]] 1 (X): 'impl' is missing"),
        "depends_unknown": (HEAD + 'depends=["Atelier.Layer"]\n',
                            "a.toml [class]: 'depends' names 'Atelier.Layer', which is no class"),
        # Descriptions whose written files would not compile.
        "infinite_tolerance": (HEAD + GETTER + 'tolerance=inf\n' + DOUBLE_RESULT,
                               "a.toml [[method]] 1 (get_l): 'tolerance' must be a finite "
                               "number, not inf"),
        "tolerance_beyond_a_double": (HEAD + GETTER + 'tolerance=1e400\n' + DOUBLE_RESULT,
                                      "a.toml [[method]] 1 (get_l): 'tolerance' must be a "
                                      "finite number, not inf"),
        "nan_tolerance": (HEAD + GETTER + 'tolerance=nan\n' + DOUBLE_RESULT,
                          "a.toml [[method]] 1 (get_l): 'tolerance' must be a finite number, "
                          "not nan"),
        "tolerance_of_an_unprinted_getter": (
            HEAD + GETTER + 'tolerance=0.5\nprint=false\n' + DOUBLE_RESULT,
            "a.toml method 1 (get_l): 'tolerance' is for a printed getter, and this one has "
            "print = false"),
        "enum_member_twice": (HEAD + '[[enum]]\nname="A.E"\nc_name="A_E"\n'
                              'members=[["Line", 0], ["Arc", 1], ["Line", 2]]\n',
                              "a.toml [[enum]] 1 (A.E): 'members' entry 3 names 'Line' again "
                              "(entry 1)"),
        "parameter_name_twice": (HEAD + '[[method]]\njournal="M"\nstem="m"\n'
                                 'params=[{kind="int", name="x"}, {kind="double", name="x"}]\n',
                                 "a.toml [[method]] 1 (m) 'params' 2 (x): 'name' 'x' is the name "
                                 "of entry 1 too"),
        "field_name_twice": (HEAD + '[[struct]]\nname="A.S"\nc_name="A_S"\n'
                             'fields=[{name="X", kind="int"}, {name="X", kind="int"}]\n',
                             "a.toml [[struct]] 1 (A.S) 'fields' 2 (X): 'name' 'X' is the name "
                             "of entry 1 too"),
        "getters_of_one_name_and_two_kinds": (
            HEAD + '[[enum]]\nname="A.E"\nc_name="A_E"\nmembers=[["X", 0]]\n' + GETTER +
            DOUBLE_RESULT + '[[method]]\njournal="L"\nstem="get_l_kind"\nkind="get"\n'
            'entry_number=2\nparams=[{dir="result", kind="enum", type="A.E", name="l"}]\n',
            "a.toml method 2 (get_l_kind): 'journal' 'L' is a property of enum A.E here, and of "
            "double in method 1 (get_l): one property has one type"),
        "setter_of_another_kind": (
            HEAD + GETTER + DOUBLE_RESULT + '[[method]]\njournal="L"\nstem="set_l"\n'
            'kind="set"\nparams=[{kind="string", name="l"}]\n',
            "a.toml method 2 (set_l): 'journal' 'L' is a property of string here"),
        # Names that read as a keyword where a language writes them.
        "enum_member_a_cs_keyword": (HEAD + '[[enum]]\nname="A.E"\nc_name="A_E"\n'
                                     'members=[["Line", 0], ["default", 1]]\n',
                                     "a.toml [[enum]] 1 (A.E): 'members' entry 2 'default' is a "
                                     "keyword of C#; rename it"),
        "enum_member_a_java_keyword": (HEAD + '[[enum]]\nname="A.E"\nc_name="A_E"\n'
                                       'members=[["_", 0]]\n',
                                       "a.toml [[enum]] 1 (A.E): 'members' entry 1 '_' is a "
                                       "keyword of Java"),
        "class_a_visual_basic_keyword": ('[class]\nname="Error"\ntoken="A"\n'
                                         'parent="TaggedObject"\n',
                                         "a.toml [class]: 'name' 'Error' is a keyword of "
                                         "Visual Basic"),
        "namespace_a_java_package_keyword": ('[class]\nname="Native.Gauge"\ntoken="A"\n'
                                             'parent="TaggedObject"\n',
                                             "a.toml [class]: 'name' 'Native.Gauge' is written "
                                             "'native' in Java, a keyword there"),
        "enum_a_cpp_keyword": (HEAD + '[[enum]]\nname="A.union"\nc_name="A_E"\nmembers=[]\n',
                               "a.toml [[enum]] 1 (A.union): 'name' 'A.union' is written "
                               "'union' in C++, a keyword there"),
        "struct_named_a_java_type_word": (HEAD + '[[struct]]\nname="A.record"\nc_name="A_S"\n'
                                          'fields=[]\n',
                                          "a.toml [[struct]] 1 (A.record): 'name' 'A.record' is "
                                          "written 'record' in Java"),
        "method_a_java_keyword": (HEAD + '[[method]]\njournal="New"\nstem="new_a"\n',
                                  "a.toml [[method]] 1 (new_a): 'journal' 'New' is written 'new' "
                                  "in Java, a keyword there"),
        "property_a_cs_keyword": (HEAD + '[[method]]\njournal="base"\nstem="set_base"\n'
                                  'kind="set"\nparams=[{kind="int", name="b"}]\n',
                                  "a.toml [[method]] 1 (set_base): 'journal' 'base' is a keyword "
                                  "of C#"),
        "field_a_cpp_keyword": (HEAD + '[[struct]]\nname="A.S"\nc_name="A_S"\n'
                                'fields=[{name="register", kind="int"}]\n',
                                "a.toml [[struct]] 1 (A.S) 'fields' 1 (register): 'name' "
                                "'register' is a keyword of C++"),
        "owned_member_a_keyword": (HEAD + 'owns=[{class="A", member="this"}]\n',
                                   "a.toml [class] 'owns' 1 (A): 'member' 'this' is a keyword"),
        "parameter_a_java_keyword": (HEAD + '[[method]]\njournal="M"\nstem="m"\n'
                                     'params=[{kind="int", name="native"}]\n',
                                     "a.toml [[method]] 1 (m) 'params' 1 (native): 'name' "
                                     "'native' is a keyword of Java"),
    }

    def refused(self, text, others=()):
        with tempfile.TemporaryDirectory() as tmp:
            paths = write_descriptions(tmp, [("a.toml", text)] + list(others))
            result = generate(paths, os.path.join(tmp, "out"))
            written = os.path.exists(os.path.join(tmp, "out"))
        return result, written

    def test_each_mistake_is_one_line_naming_the_table_and_key(self):
        for name, (text, message) in self.TABLES.items():
            with self.subTest(name):
                result, written = self.refused(text)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(written)

    def test_keywords_where_a_language_reads_them_as_names(self):
        # Visual Basic reads any word after a dot as a name (Gauge.Step,
        # A.Mode.On); the writers escape parameters in C++ and C#.
        text = self.HEAD + ('[[enum]]\nname="A.Mode"\nc_name="A_MODE"\n'
                            'members=[["On", 0], ["Step", 1]]\n'
                            '[[method]]\njournal="Step"\nstem="step"\n'
                            'params=[{kind="tag", type="A", name="object"},'
                            '{kind="int", name="delete"}]\n')
        with tempfile.TemporaryDirectory() as tmp:
            paths = write_descriptions(tmp, [("a.toml", text)])
            result = generate(paths, os.path.join(tmp, "bindings"))
            self.assertEqual(result.returncode, 0, result.stderr)
            out = os.path.join(tmp, "cs")
            result = subprocess.run([sys.executable, BINDGEN, "--stubs", "cs", "--out", out] +
                                    paths, capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(out, "stubs.cs"), encoding="utf-8") as f:
                stubs = f.read()
        self.assertIn("public void Step(QXOpen.A @object, int delete_)", stubs)
        self.assertIn("public enum Mode { On = 0, Step = 1 }", stubs)

    def test_depends_names_a_described_class_by_full_or_short_name(self):
        layer = ('[class]\nname="Atelier.Layer"\ntoken="LAYER"\nparent="TaggedObject"\n'
                 '[[enum]]\nname="Atelier.Colour"\nc_name="COLOUR"\nmembers=[["Red", 3]]\n')
        with tempfile.TemporaryDirectory() as tmp:
            for depends in ('"Atelier.Layer"', '"Layer"'):
                with self.subTest(depends):
                    paths = write_descriptions(
                        tmp, (("a.toml", self.HEAD + f"depends=[{depends}]\n"),
                              ("layer.toml", layer)))
                    out = os.path.join(tmp, "bindings")
                    result = generate(paths, out)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    with open(os.path.join(out, "a.cpp"), encoding="utf-8") as f:
                        self.assertIn('FileInitializer::Initialize("Layer");', f.read())
        # A short name two described classes share names neither.
        result, _ = self.refused(self.HEAD + 'depends=["Layer"]\n', [
            ("l1.toml", '[class]\nname="X.Layer"\ntoken="L1"\nparent="TaggedObject"\n'),
            ("l2.toml", '[class]\nname="Y.Layer"\ntoken="L2"\nparent="TaggedObject"\n')])
        self.assertEqual(result.returncode, 1)
        self.assertIn("the short name of X.Layer, Y.Layer: give the full name", result.stderr)

    def test_a_foreign_enum_is_complete_before_it_is_used(self):
        # The file of the enum is initialised first, even when the two files
        # use each other's enums: each adds its own members before it
        # initialises another.
        a = self.HEAD + ('[[enum]]\nname="A.Shade"\nc_name="SHADE"\nmembers=[["Dark", 1]]\n'
                         '[[method]]\njournal="Paint"\nstem="paint"\n'
                         'params=[{kind="enum", type="B.Colour", name="c"}]\n')
        b = ('[class]\nname="B"\ntoken="B"\nparent="TaggedObject"\n'
             '[[enum]]\nname="B.Colour"\nc_name="COLOUR"\nmembers=[["Red", 3]]\n'
             '[[method]]\njournal="Shade"\nstem="shade"\n'
             'params=[{kind="enum", type="A.Shade", name="s"}]\n')
        with tempfile.TemporaryDirectory() as tmp:
            paths = write_descriptions(tmp, (("a.toml", a), ("b.toml", b)))
            out = os.path.join(tmp, "bindings")
            result = generate(paths, out)
            self.assertEqual(result.returncode, 0, result.stderr)
            for name, own, other in (("a.cpp", "Dark", "B"), ("b.cpp", "Red", "A")):
                with open(os.path.join(out, name), encoding="utf-8") as f:
                    source = f.read()
                member = source.index(f'"{own}"')
                initialise = source.index(f'FileInitializer::Initialize("{other}");')
                self.assertLess(member, initialise, name)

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
