#!/usr/bin/env python3
"""Binds automation classes to kelcore: writes their binding files from descriptions.

A host describes each class it binds in one TOML file (its methods and
properties, their parameters, the enums and structs they use; see README.md
beside this script). For every description <name>.toml, bindgen writes
<name>.hpp and <name>.cpp into the output folder, which must be named
"bindings" and whose parent must be on the include path (the files include
each other as "bindings/<name>.hpp"). They hold the journaling wrappers
(WJ_<TOKEN>_<stem>), the guarded C entries a caller calls (XWJ_...), the
replay callbacks of redo, the print function of test logs, and the class's
init and term functions; the host writes the implementations
(WJX_<TOKEN>_<stem>, declared in the generated header). CMake hosts call
kelcore_add_bindings(<target> DESCRIPTIONS ...) from kelcore's package
instead of running this script.

All descriptions are read together, so that one may use the enums, structs
and classes of another. Every class a description names as a parent or as
the type of a parameter or field must be described too, or be one of the
base classes Object, TaggedObject and TransientObject; a `depends` entry
names a described class by its full name, or by its short name when no
other described class shares it. Each mistake in a description is one line
naming the file, the table and the key (schema.py).

    bindgen.py [--export-macro M --export-header H] --out DIR/bindings DESCRIPTION.toml...
    bindgen.py --stubs cs|java|cpp --out DIR DESCRIPTION.toml...

The generated prototypes are plain declarations unless --export-macro
names a macro (declared in --export-header) that exports them from a shared
library built with hidden symbols.

With --stubs it writes instead stubs of the described classes in one
journal language (stubs.py), to check recorded journals with: compile the
stubs with the runtime of that language (runtime/ beside this script) and a
journal against them, run it, and each call the journal makes prints one
line. The class named "Session" is the host's session object, which a
journal starts from (theSession): its stub derives from the runtime's
BaseSession.
"""

import argparse
import os
import re
import sys
import tomllib

import schema

SCALAR_KINDS = {"int", "double", "logical", "string", "text", "enum", "idclass",
                "struct", "tag", "ptr", "variant"}
CLASS_KINDS = {"tagged", "pointer", "idclass", "implicit"}
METHOD_KINDS = {"method", "get", "set", "static"}
SUBJECTS = {"tag", "ptr", "id", "none"}
DIRECTIONS = {"in", "out", "result"}
# Parameter names C++ cannot take as they are: its keywords and the names
# the generated code uses itself.
CPP_RESERVED = schema.CPP_KEYWORDS | {
    "subject", "status", "call", "error", "slot", "variable", "line", "value"}
# Basic types of struct fields (KEL_basic_type_t).
FIELD_BASIC = {"int": "KEL_basic_int", "double": "KEL_basic_double",
               "logical": "KEL_basic_logical", "string": "KEL_basic_string",
               "text": "KEL_basic_text", "idclass": "KEL_basic_idclass"}
FIELD_CTYPE = {"int": "int", "double": "double", "logical": "bool", "string": "char *",
               "text": "TEXT_s *", "idclass": "int", "tag": "unsigned"}
# Marshalling entry stems per kind.
MARSHAL = {"int": "int", "double": "double", "logical": "logical", "string": "string",
           "text": "utf8_string", "enum": "enum", "idclass": "idclass", "struct": "struct",
           "tag": "tag", "ptr": "ptr", "variant": "variant"}
BY_VALUE = {"int", "double", "logical", "enum", "idclass", "tag", "ptr", "variant"}
GETTER_KINDS = {"int", "idclass", "double", "logical", "string", "enum", "tag", "ptr"}
# Getters of arrays the print function prints: the print API's array writers.
ARRAY_GETTER_KINDS = {"int", "double", "logical", "string", "tag", "ptr"}
TOLERANCE_TYPES = {"absolute", "relative"}
# Classes a description may name without describing them: the base classes
# every journal language knows.
BASE_CLASSES = {"Object", "TaggedObject", "TransientObject"}


class DescriptionError(Exception):
    pass


def ident(text):
    """A C identifier part made of a dotted journal name."""
    return re.sub(r"[^A-Za-z0-9_]", "_", text)


def c_param_name(name):
    base = ident(name)
    if not re.match(r"[A-Za-z_]", base):
        base = "p_" + base
    return base + "_" if base in CPP_RESERVED else base


def short_name(full):
    return full.rsplit(".", 1)[-1]


def cstr(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def comma(parts):
    return ", ".join(p for p in parts if p)


# ---------------------------------------------------------------------------
# Reading the descriptions


class Param:
    def __init__(self, raw, where):
        def need(key):
            if key not in raw:
                raise DescriptionError(f"{where}: parameter needs '{key}'")
            return raw[key]

        self.name = need("name")
        self.kind = need("kind")
        self.dir = raw.get("dir", "in")
        self.array = bool(raw.get("array", False))
        self.ref = raw.get("type")            # class, enum or struct journal name
        self.count = raw.get("count")         # name of the parameter whose count it shares
        self.const = raw.get("const", True)   # struct inputs: const S *
        self.attribute = int(raw.get("attribute", 0))
        self.non_null = bool(raw.get("non_null", False))
        self.adapter = raw.get("adapter")     # callbacks: the adapter class
        self.ctype_override = raw.get("ctype")
        self.cname = c_param_name(self.name)
        self.owns_count = False
        self.count_param = None
        self.record = -1
        known = {"name", "kind", "dir", "array", "type", "count", "const", "attribute",
                 "non_null", "adapter", "ctype"}
        extra = set(raw) - known
        if extra:
            raise DescriptionError(f"{where}: unknown keys {sorted(extra)}")
        if self.dir not in DIRECTIONS:
            raise DescriptionError(f"{where}: direction '{self.dir}' is not in, out or result")
        if self.kind == "callback":
            if self.dir != "in" or self.array or not self.adapter:
                raise DescriptionError(f"{where}: a callback is an input with an 'adapter'")
        elif self.kind not in SCALAR_KINDS:
            raise DescriptionError(f"{where}: unknown kind '{self.kind}'")
        if self.kind in {"enum", "struct", "tag", "ptr", "idclass"} and not self.ref:
            raise DescriptionError(f"{where}: a {self.kind} parameter needs 'type'")
        if self.non_null and (self.kind not in {"tag", "ptr"} or self.dir != "in"):
            raise DescriptionError(f"{where}: 'non_null' is for input tags and pointers")
        if self.count and not self.array:
            raise DescriptionError(f"{where}: only arrays share a count")

    @property
    def is_out(self):
        return self.dir in ("out", "result")


class Method:
    def __init__(self, raw, cls, where):
        self.journal = raw.get("journal")
        self.stem = raw.get("stem")
        if not self.journal or not self.stem:
            raise DescriptionError(f"{where}: a method needs 'journal' and 'stem'")
        where = f"{where} ({self.stem})"
        self.kind = raw.get("kind", "method")
        if self.kind not in METHOD_KINDS:
            raise DescriptionError(f"{where}: unknown method kind '{self.kind}'")
        self.subject = raw.get("subject", cls.default_subject)
        if self.subject not in SUBJECTS:
            raise DescriptionError(f"{where}: unknown subject '{self.subject}'")
        self.subject_type = raw.get("subject_type", cls.object_type)
        if self.subject == "ptr" and not self.subject_type:
            raise DescriptionError(f"{where}: a pointer subject needs 'subject_type'")
        self.entry_number = raw.get("entry_number")
        self.dispose = bool(raw.get("dispose", False))
        self.print_name = raw.get("print_name")
        self.printed = bool(raw.get("print", True))
        self.tolerance = raw.get("tolerance")
        self.tolerance_type = raw.get("tolerance_type", "absolute")
        self.raw_keys = set(raw)
        self.params = [Param(p, f"{where} parameter {i + 1}")
                       for i, p in enumerate(raw.get("params", []))]
        known = {"journal", "stem", "kind", "subject", "subject_type", "entry_number", "dispose",
                 "print_name", "print", "tolerance", "tolerance_type", "params"}
        extra = set(raw) - known
        if extra:
            raise DescriptionError(f"{where}: unknown keys {sorted(extra)}")
        if self.dispose and (self.subject != "ptr" or self.params):
            raise DescriptionError(f"{where}: Dispose takes a pointer subject and nothing else")
        self.where = where
        self.index = 0
        self.link_counts()
        self.check_tolerance()

    def check_tolerance(self):
        if self.tolerance is None:
            if "tolerance_type" in self.raw_keys:
                raise DescriptionError(f"{self.where}: 'tolerance_type' needs a 'tolerance'")
            return
        result = self.result_param()
        if self.kind != "get" or result is None or result.kind != "double":
            raise DescriptionError(f"{self.where}: a 'tolerance' is for getters of doubles")
        if not self.printed:
            raise DescriptionError(f"{self.where}: 'tolerance' is for a printed getter, and "
                                   "this one has print = false")
        # The schema took it as a finite number.
        if self.tolerance < 0:
            raise DescriptionError(f"{self.where}: 'tolerance' is a number, 0 or more")
        if self.tolerance_type not in TOLERANCE_TYPES:
            raise DescriptionError(f"{self.where}: 'tolerance_type' is absolute or relative")

    def link_counts(self):
        by_name = {p.name: p for p in self.params}
        record = 0
        for p in self.params:
            if p.kind != "callback":
                p.record = record
                record += 1
            if not p.array:
                continue
            if p.count is None:
                p.owns_count = True
                continue
            owner = by_name.get(p.count)
            if owner is None or owner is p or self.params.index(owner) > self.params.index(p):
                raise DescriptionError(
                    f"{self.where}: '{p.name}' shares the count of '{p.count}', "
                    "which must be an earlier parameter")
            if owner.array and not owner.owns_count:
                owner = owner.count_param
            if owner.array:
                if owner.is_out and not p.is_out:
                    raise DescriptionError(
                        f"{self.where}: input '{p.name}' cannot share an output count")
            elif owner.kind != "int" or owner.is_out:
                raise DescriptionError(
                    f"{self.where}: the count '{owner.name}' must be an input int")
            p.count_param = owner

    @property
    def has_callbacks(self):
        return any(p.kind == "callback" for p in self.params)

    def result_param(self):
        outs = [p for p in self.params if p.is_out]
        return outs[0] if outs else None

    def property_value(self):
        """What a getter answers or a setter takes ("double", "enum A.E",
        "int array"), else None."""
        if self.kind == "get":
            p = self.result_param()
        elif self.kind == "set":
            p = next((p for p in self.params if p.dir == "in" and p.kind != "callback"), None)
        else:
            return None
        if p is None:
            return None
        return p.kind + (" " + p.ref if p.ref else "") + (" array" if p.array else "")


class Description:
    def __init__(self, path):
        self.path = path
        self.stem = os.path.splitext(os.path.basename(path))[0]
        try:
            with open(path, "rb") as f:
                raw = tomllib.load(f)
        except (OSError, tomllib.TOMLDecodeError) as e:
            raise DescriptionError(f"{path}: {e}")
        where = os.path.basename(path)
        self.raw = raw
        try:
            schema.check_description(raw, where)
        except schema.SchemaError as e:
            raise DescriptionError(str(e)) from None
        c = raw["class"]
        for key in ("name", "token", "parent"):
            if key not in c:
                raise DescriptionError(f"{where}: [class] needs '{key}'")
        self.name = c["name"]
        self.short = short_name(self.name)
        self.token = c["token"]
        self.parent = c["parent"]
        self.interface = bool(c.get("interface", False))
        self.kind = c.get("kind", "tagged")
        if self.kind not in CLASS_KINDS:
            raise DescriptionError(f"{where}: unknown class kind '{self.kind}'")
        self.object_type = c.get("object_type")
        if self.kind == "pointer" and not self.object_type:
            raise DescriptionError(f"{where}: a pointer class needs 'object_type'")
        self.default_subject = {"tagged": "tag", "pointer": "ptr", "idclass": "id",
                                "implicit": "none"}[self.kind]
        self.includes = list(c.get("includes", []))
        self.depends = list(c.get("depends", []))
        self.lookups = list(c.get("lookups", []))
        self.interfaces = list(c.get("interfaces", []))
        self.attribute = int(c.get("attribute", 0))
        self.this_accessor = c.get("this_accessor")
        self.creator = c.get("creator")
        # "<class>.<method>": the described method the journal calls for a
        # value of an id class, which the stubs answer (and do not log).
        self.creator_method = c.get("creator_method")
        self.print_short_name = bool(c.get("print_short_name", False))
        self.owns = [(o["class"], o["member"]) for o in c.get("owns", [])]
        if self.kind == "idclass" and not self.creator:
            raise DescriptionError(f"{where}: an id class needs 'creator'")
        if self.creator_method is not None and (self.kind != "idclass"
                                                or "." not in self.creator_method):
            raise DescriptionError(f"{where}: 'creator_method' is '<class>.<method>' of an "
                                   "id class")
        # Objects of a sub-object class are printed from a slot that holds
        # their pointer; their element carries their special tag.
        self.subobject = self.kind == "tagged" and bool(self.attribute & 1)
        if self.subobject and not self.object_type:
            raise DescriptionError(f"{where}: a sub-object class needs 'object_type'")
        known = {"name", "token", "parent", "interface", "kind", "object_type", "includes",
                 "depends", "lookups", "interfaces", "attribute", "this_accessor", "creator",
                 "creator_method", "print_short_name", "owns"}
        extra = set(c) - known
        if extra:
            raise DescriptionError(f"{where}: unknown [class] keys {sorted(extra)}")

        self.enums = []
        for e in raw.get("enum", []):
            members = [(m[0], int(m[1])) for m in e.get("members", [])]
            self.enums.append({"name": e["name"], "c_name": e["c_name"], "members": members})
        self.structs = []
        for s in raw.get("struct", []):
            fields = []
            for fld in s.get("fields", []):
                if fld.get("kind") not in {"int", "double", "logical", "string", "text",
                                           "idclass", "tag", "enum", "struct"}:
                    raise DescriptionError(
                        f"{where}: struct {s['name']}: field kind '{fld.get('kind')}'")
                if fld["kind"] in {"tag", "enum", "struct"} and "type" not in fld:
                    raise DescriptionError(
                        f"{where}: struct {s['name']}: field {fld['name']} needs 'type'")
                fields.append(fld)
            self.structs.append({"name": s["name"], "c_name": s["c_name"], "fields": fields})
        self.adapters = {}
        for a in raw.get("adapter", []):
            args = list(a.get("args", []))
            if len(args) > 3:
                raise DescriptionError(f"{where}: adapter {a['name']} has more than 3 arguments")
            self.adapters[a["name"]] = {"returns": a.get("returns", "void"), "args": args}
        self.methods = [Method(m, self, f"{where} method {i + 1}")
                        for i, m in enumerate(raw.get("method", []))]
        for i, m in enumerate(self.methods):
            m.index = i
            for p in m.params:
                if p.kind == "callback" and p.adapter not in self.adapters:
                    raise DescriptionError(f"{m.where}: no [[adapter]] '{p.adapter}'")
        self.direct_entries = list(raw.get("direct_entry", []))
        for d in self.direct_entries:
            for key in ("name", "impl", "subject_type"):
                if key not in d:
                    raise DescriptionError(f"{where}: [[direct_entry]] needs '{key}'")
            d["parsed"] = [Param(p, f"{where} {d['name']}") for p in d.get("params", [])]
        stems = [(m.stem, m.entry_number) for m in self.methods]
        seen = set()
        for stem, number in stems:
            if (stem, number) in seen:
                raise DescriptionError(
                    f"{where}: overloads of '{stem}' need distinct 'entry_number's")
            seen.add((stem, number))
        # The getters and setters of one journal name are one property of
        # the stubs, of one type.
        properties = {}
        for m in self.methods:
            value = m.property_value()
            if value is None:
                continue
            first = properties.setdefault(m.journal, m)
            if first.property_value() != value:
                raise DescriptionError(
                    f"{m.where}: 'journal' {m.journal!r} is a property of {value} here, and of "
                    f"{first.property_value()} in method {first.index + 1} ({first.stem}): "
                    "one property has one type")


class Model:
    """All descriptions, with the types each one defines."""

    def __init__(self, descriptions):
        self.descriptions = descriptions
        self.enums = {}
        self.structs = {}
        self.object_types = {}
        self.classes = {}
        for d in descriptions:
            if d.name in self.classes:
                raise DescriptionError(f"{d.path}: class {d.name} is described twice")
            self.classes[d.name] = d
            if d.object_type:
                self.object_types[d.name] = d.object_type
            for e in d.enums:
                self.enums[e["name"]] = (d, e)
            for s in d.structs:
                self.structs[s["name"]] = (d, s)
        for d in descriptions:
            self.check_classes(d)
            try:
                schema.check_names(d.raw, os.path.basename(d.path), self.classes)
            except schema.SchemaError as e:
                raise DescriptionError(str(e)) from None
        self.shorts = {}
        for d in descriptions:
            self.shorts.setdefault(d.short, []).append(d)
        for d in descriptions:
            d.depend_files = [self.described_class(dep, d, "'depends'") for dep in d.depends]

    def described_class(self, name, d, what):
        """The description of a class a description names by its full
        journal name, or by its short name when no other described class
        has that short name."""
        if name in self.classes:
            return self.classes[name]
        same = self.shorts.get(name, [])
        if len(same) == 1 and "." not in name:
            return same[0]
        where = os.path.basename(d.path)
        if len(same) > 1:
            raise DescriptionError(
                f"{where} [class]: {what} names '{name}', the short name of "
                f"{', '.join(sorted(c.name for c in same))}: give the full name")
        raise DescriptionError(
            f"{where} [class]: {what} names '{name}', which is no class the descriptions given "
            "describe (name one by its full name, or by its short name)")

    @staticmethod
    def file_key(d):
        """The name a class's binding file is registered under: the file
        initialiser keeps what follows the first '_' of the name it is
        given."""
        return d.short.split("_", 1)[1] if "_" in d.short else d.short

    def check_classes(self, d):
        """Every class d names as parent or type is described or a base class."""
        where = os.path.basename(d.path)
        named = [(d.parent, "parent")]
        for m in d.methods:
            named += [(p.ref, f"{m.stem}: parameter '{p.name}'") for p in m.params
                      if p.kind in ("tag", "ptr", "idclass")]
        for de in d.direct_entries:
            named += [(p.ref, f"{de['name']}: parameter '{p.name}'") for p in de["parsed"]
                      if p.kind in ("tag", "ptr", "idclass")]
        for s in d.structs:
            named += [(f["type"], f"struct {s['name']}: field '{f['name']}'")
                      for f in s["fields"] if f["kind"] == "tag"]
        if d.creator_method is not None:
            owner, method = d.creator_method.rsplit(".", 1)
            named.append((owner, "creator_method"))
            if owner in self.classes and not any(
                    m.journal == method and any(p.dir == "result" and p.kind == "idclass"
                                                and p.ref == d.name for p in m.params)
                    for m in self.classes[owner].methods):
                raise DescriptionError(
                    f"{where}: creator_method names {d.creator_method}, which answers no "
                    f"{d.name}")
        for name, what in named:
            if name not in self.classes and name not in BASE_CLASSES:
                raise DescriptionError(
                    f"{where}: {what} names class '{name}', which no description given "
                    f"describes (describe it too, or derive from one of "
                    f"{', '.join(sorted(BASE_CLASSES))})")

    def enum(self, name, where):
        if name not in self.enums:
            raise DescriptionError(f"{where}: enum '{name}' is not described")
        return self.enums[name]

    def struct(self, name, where):
        if name not in self.structs:
            raise DescriptionError(f"{where}: struct '{name}' is not described")
        return self.structs[name]

    def object_type(self, param, where):
        if param.ctype_override:
            return param.ctype_override
        if param.ref not in self.object_types:
            raise DescriptionError(
                f"{where}: no C type for objects of '{param.ref}' (give 'ctype' or describe "
                "the class with 'object_type')")
        return self.object_types[param.ref]


# ---------------------------------------------------------------------------
# Writing one binding file


class Writer:
    def __init__(self, model, d, export_macro=None, export_header=None):
        self.m = model
        self.d = d
        self.export = export_macro + " " if export_macro else ""
        self.export_header = export_header
        self.where = os.path.basename(d.path)
        self.class_refs = set()
        self.enum_refs = []
        self.struct_refs = []
        self.headers = set()
        self.owner_files = []
        self.collect()

    # ---- what the file names ----

    def use_class(self, name):
        if name != self.d.name:
            self.class_refs.add(name)

    def use_enum(self, name):
        owner, _ = self.m.enum(name, self.where)
        if name not in self.enum_refs:
            self.enum_refs.append(name)
        self.use_owner(owner)

    def use_struct(self, name):
        owner, s = self.m.struct(name, self.where)
        if name not in self.struct_refs:
            self.struct_refs.append(name)
        self.use_owner(owner)
        for f in s["fields"]:
            self.use_field(f)

    def use_owner(self, owner):
        """Another description whose enum or struct the file uses: its
        header is included, and its file is initialised first, so that the
        enum has its members (a value is journalled by its member's name
        whichever class is called first) and the struct exists."""
        if owner is self.d:
            return
        self.headers.add(owner.stem)
        if owner not in self.owner_files:
            self.owner_files.append(owner)

    def use_field(self, f):
        if f["kind"] == "tag":
            self.use_class(f["type"])
        elif f["kind"] == "enum":
            self.use_enum(f["type"])
        elif f["kind"] == "struct":
            self.use_struct(f["type"])

    def use_param(self, p):
        if p.kind in ("tag", "ptr", "idclass"):
            self.use_class(p.ref)
            if p.kind == "ptr" and p.ref in self.m.classes:
                owner = self.m.classes[p.ref]
                if owner is not self.d:
                    self.headers.add(owner.stem)
        elif p.kind == "enum":
            self.use_enum(p.ref)
        elif p.kind == "struct":
            self.use_struct(p.ref)

    def collect(self):
        d = self.d
        for e in d.enums:
            self.use_enum(e["name"])
        for s in d.structs:
            self.use_struct(s["name"])
        for m in d.methods:
            for p in m.params:
                self.use_param(p)
        for de in d.direct_entries:
            for p in de["parsed"]:
                self.use_param(p)
        for name in d.lookups + d.interfaces:
            self.use_class(name)
        for owned, _ in d.owns:
            self.use_class(owned)

    # ---- names ----

    def class_var(self, name):
        return "s_class" if name == self.d.name else "s_class_" + ident(name)

    def enum_var(self, name):
        return "s_enum_" + ident(name)

    def struct_var(self, name):
        return "s_struct_" + ident(name)

    def enum_ctype(self, name):
        return self.m.enum(name, self.where)[1]["c_name"]

    def struct_ctype(self, name):
        return self.m.struct(name, self.where)[1]["c_name"]

    def wrapper(self, m):
        return f"WJ_{self.d.token}_{m.stem}"

    def impl(self, m):
        return f"WJX_{self.d.token}_{m.stem}"

    def entry(self, m):
        prefix = "XWJ" if m.entry_number is None else f"X{m.entry_number}WJ"
        return f"{prefix}_{self.d.token}_{m.stem}"

    def replay(self, m):
        return f"replay_{m.stem}_{m.index + 1}"

    # ---- C types of parameters ----

    def element_type(self, p):
        k = p.kind
        if k == "int" or k == "idclass":
            return "int"
        if k == "double":
            return "double"
        if k == "logical":
            return "bool"
        if k == "string":
            return "char *"
        if k == "text":
            return "TEXT_s *"
        if k == "enum":
            return self.enum_ctype(p.ref)
        if k == "struct":
            return self.struct_ctype(p.ref)
        if k == "tag":
            return "unsigned"
        if k == "ptr":
            return self.m.object_type(p, self.where) + " *"
        if k == "variant":
            return "KEL_variant_s"
        raise DescriptionError(f"{self.where}: no C type for '{k}'")

    def ctype(self, p):
        """The C type of the parameter itself (its count comes separately)."""
        e = self.element_type(p)
        star = "" if e.endswith("*") else " "
        if p.kind == "callback":
            raise AssertionError
        if p.array:
            if p.is_out:
                return f"{e}{star}**"
            if p.kind == "string":
                return "const char **"
            if p.kind == "text":
                return "const TEXT_s **"
            if p.kind == "ptr":
                return f"{e} const *"
            return f"const {e} *"
        if p.is_out:
            return f"{e}{star}*"
        if p.kind == "string":
            return "const char *"
        if p.kind == "text":
            return "const TEXT_s *"
        if p.kind == "struct":
            return f"const {e} *" if p.const else f"{e} *"
        return e

    def callback_base(self, p):
        a = self.d.adapters[p.adapter]
        return f"QXOpen::Callback{len(a['args'])}<{comma([a['returns']] + a['args'])}>"

    def callback_fn(self, p, name):
        a = self.d.adapters[p.adapter]
        return f"{a['returns']} (*{name})({comma(a['args']) or 'void'})"

    @staticmethod
    def decl(ctype, name):
        return f"{ctype}{'' if ctype.endswith('*') or ctype.endswith('&') else ' '}{name}"

    def count_name(self, p):
        return f"{p.cname}_count"

    def subject_decl(self, subject, subject_type):
        if subject == "tag":
            return "unsigned subject"
        if subject == "ptr":
            return f"{subject_type} *subject"
        if subject == "id":
            return "int subject"
        return ""

    def params_decl(self, m, entry=False):
        parts = [self.subject_decl(m.subject, m.subject_type)]
        for p in m.params:
            parts.extend(self.param_decls(p, entry))
        return comma(parts) or "void"

    def param_decls(self, p, entry=False):
        if p.kind == "callback":
            if entry:
                return [self.callback_fn(p, p.cname)]
            return [f"const {self.callback_base(p)} &{p.cname}"]
        out = []
        if p.owns_count:
            out.append(f"int *{self.count_name(p)}" if p.is_out else
                       f"int {self.count_name(p)}")
        out.append(self.decl(self.ctype(p), p.cname))
        return out

    def call_args(self, m, entry=False):
        parts = ["subject" if m.subject != "none" else ""]
        for p in m.params:
            if p.kind == "callback":
                parts.append(f"{p.cname}_adapter" if entry else p.cname)
                continue
            if p.owns_count:
                parts.append(self.count_name(p))
            parts.append(p.cname)
        return comma(parts)

    # ---- marshalling ----

    def count_expr(self, p):
        owner = p.count_param if p.count_param is not None else p
        if owner.array:
            name = self.count_name(owner)
            if p.is_out and not owner.is_out:
                return "&" + name
            return name
        return ("&" if p.is_out else "") + owner.cname

    def marshal(self, p):
        if p.kind == "callback":
            return f"KEL_in_function(&{p.cname}, {cstr(p.name)});"
        verb = "in" if p.dir == "in" else p.dir
        if p.non_null:
            verb = "in_non_null"
        fn = f"KEL_{verb}_{MARSHAL[p.kind]}" + ("_array" if p.array else "")
        args = []
        if p.kind in ("tag", "ptr", "idclass"):
            args.append(self.class_var(p.ref))
        elif p.kind == "enum":
            args.append(self.enum_var(p.ref))
        elif p.kind == "struct":
            args.append(self.struct_var(p.ref))
        value = p.cname
        if p.array:
            args.append(self.count_expr(p))
            if p.is_out and p.kind == "string":
                value = p.cname
            elif p.is_out and p.kind == "text":
                value = f"const_cast<const TEXT_s ***>({p.cname})"
        elif not p.is_out:
            if p.kind in BY_VALUE:
                value = "&" + p.cname
        else:
            if p.kind == "string":
                value = f"const_cast<const char **>({p.cname})"
            elif p.kind == "text":
                value = f"const_cast<const TEXT_s **>({p.cname})"
        args.append(value)
        args.append(cstr(p.name))
        takes_attribute = (p.kind == "double" and p.dir == "in" and not p.array) or \
            (p.array and p.is_out and p.kind in ("tag", "idclass"))
        if takes_attribute:
            args.append(str(p.attribute))
        return f"{fn}({comma(args)});"

    # ---- replay ----

    def replay_args(self, m):
        parts = []
        if m.subject == "tag":
            parts.append("call.subject_tag")
        elif m.subject == "id":
            parts.append("static_cast<int>(call.subject_tag)")
        elif m.subject == "ptr":
            parts.append(f"static_cast<{m.subject_type} *>(call.subject_ptr)")
        prep = []
        for p in m.params:
            if p.kind == "callback":
                prep.append(f"{p.adapter} {p.cname}(nullptr);")
                parts.append(p.cname)
                continue
            i = p.record
            t = self.ctype(p)
            if p.array:
                if p.owns_count:
                    parts.append(f"Bind::ReplayOutCount(call, {i})" if p.is_out else
                                 f"Bind::ReplayInCount(call, {i})")
                elif p.is_out and p.count_param.array and p.count_param.is_out:
                    prep.append(f"Bind::ReplayShareCount(call, {i}, {p.count_param.record});")
                parts.append(f"Bind::ReplayPointer<{t}>(call, {i})")
            elif p.is_out or p.kind in ("string", "text", "struct"):
                parts.append(f"Bind::ReplayPointer<{t}>(call, {i})")
            else:
                parts.append(f"Bind::ReplayValue<{t}>(call, {i})")
        return prep, comma(parts)

    # ---- the header ----

    def header(self):
        d = self.d
        guard = f"KEL_GENERATED_{ident(d.stem).upper()}_HPP"
        out = [f"// Generated by tools/bindgen from {d.stem}.toml; do not edit.",
               f"// Binding of the automation class \"{d.name}\".",
               f"#ifndef {guard}", f"#define {guard}", ""]
        includes = [self.export_header] if self.export_header else []
        uses = [p for m in d.methods for p in m.params] + \
            [p for de in d.direct_entries for p in de["parsed"]]
        if any(p.kind == "variant" for p in uses):
            includes.append("kelcore/variant.hpp")
        if any(p.kind == "callback" for p in uses):
            includes.append("qxopen/callback.hpp")
        includes += [f"bindings/{h}.hpp" for h in sorted(self.headers)]
        includes += d.includes
        for inc in includes:
            out.append(f'#include "{inc}"')
        out += ["", "struct TEXT_s;", "typedef struct TEXT_s TEXT_s;", ""]
        for e in d.enums:
            out.append(f"// \"{e['name']}\"")
            out.append(f"enum {e['c_name']} : int {{")
            for name, value in e["members"]:
                out.append(f"    {e['c_name']}_{ident(name)} = {value},")
            out += ["};", ""]
        for s in d.structs:
            out.append(f"// \"{s['name']}\"")
            out.append(f"struct {s['c_name']} {{")
            for f in s["fields"]:
                if f["kind"] == "enum":
                    t = self.enum_ctype(f["type"])
                elif f["kind"] == "struct":
                    t = self.struct_ctype(f["type"])
                else:
                    t = FIELD_CTYPE[f["kind"]]
                out.append(f"    {self.decl(t, ident(f['name']))};")
            out += ["};", ""]
        for m in d.methods:
            args = self.params_decl(m)
            out.append(f"// \"{m.journal}\" ({m.kind})")
            out.append(f"{self.export}int {self.wrapper(m)}({args});")
            out.append(f"{self.export}int {self.impl(m)}({args});")
        for de in d.direct_entries:
            parts = [f"{de['subject_type']} *subject"]
            for p in de["parsed"]:
                parts.extend(self.param_decls(p))
            out.append(f"{self.export}int {de['impl']}({comma(parts)});")
        out += ["", 'extern "C" {']
        for m in d.methods:
            out.append(f"{self.export}int {self.entry(m)}({self.params_decl(m, entry=True)});")
        for de in d.direct_entries:
            parts = ["void *subject"]
            for p in de["parsed"]:
                parts.extend(self.param_decls(p))
            out.append(f"{self.export}int {de['name']}({comma(parts)});")
        out.append(f"{self.export}void XWJ_{d.short}_force_load(void);")
        out += ['} // extern "C"', "", "#endif", ""]
        return "\n".join(out)

    # ---- the source ----

    def source(self):
        d = self.d
        out = [f"// Generated by tools/bindgen from {d.stem}.toml; do not edit.",
               f'#include "bindings/{d.stem}.hpp"', "",
               "#include <cstddef>", "#include <exception>", "",
               '#include "basalt/om.h"', '#include "basalt/om.hpp"', '#include "basalt/sm.h"',
               '#include "kelcore/bindings.hpp"']
        if d.adapters:
            out.append('#include "kelcore/callback_adapters.hpp"')
        out += ["", "namespace Bind = Orv::Kel::Bind;", "", "namespace {", "",
                "bool s_initialised = false;",
                f"KEL_type_class_s *s_class = nullptr; // \"{d.name}\""]
        for name in sorted(self.class_refs):
            out.append(f"KEL_type_class_s *{self.class_var(name)} = nullptr;")
        for name in self.enum_refs:
            out.append(f"KEL_type_enum_s *{self.enum_var(name)} = nullptr;")
        for name in self.struct_refs:
            out.append(f"KEL_type_struct_s *{self.struct_var(name)} = nullptr;")
        out.append("")
        for name, a in d.adapters.items():
            base = f"Bind::CallbackAdapter<{comma([name, a['returns']] + a['args'])}>"
            out += [f"class {name} final : public {base} {{", "public:",
                    f"    using {base}::CallbackAdapter;", "};", ""]
        out += self.replays()
        out += self.print_function()
        out += self.term_function()
        out += self.init_function()
        out += [f"Orv::Kel::FileInitializer s_file_initializer({cstr(d.short)}, init_class, "
                "term_class);", "", "} // namespace", ""]
        out += self.wrappers()
        out += self.entries()
        out += [f"void XWJ_{d.short}_force_load(void) {{}}", ""]
        return "\n".join(out)

    def replays(self):
        out = []
        for m in self.d.methods:
            out.append(f"void {self.replay(m)}(Orv::Kel::Call &call);")
        out.append("")
        for m in self.d.methods:
            prep, args = self.replay_args(m)
            out.append(f"void {self.replay(m)}(Orv::Kel::Call &call) {{")
            out += ["    " + line for line in prep]
            out.append(f"    call.return_code = {self.wrapper(m)}({args});")
            out += ["}", ""]
        return out

    def getters(self):
        result = []
        for m in self.d.methods:
            if m.kind != "get" or not m.printed:
                continue
            p = m.result_param()
            if p is None or (p.array and (p.kind not in ARRAY_GETTER_KINDS or not p.owns_count)) \
                    or (not p.array and p.kind not in GETTER_KINDS):
                raise DescriptionError(
                    f"{m.where}: a printed getter returns one int, id, double, logical, string, "
                    "enum, tag or pointer, or an array of its own count of ints, doubles, "
                    "logicals, strings, tags or pointers (or give print = false)")
            result.append((m, p))
        return result

    def print_subject(self):
        d = self.d
        if d.kind == "pointer":
            return [f"{d.object_type} *subject = *static_cast<{d.object_type} **>(slot);"]
        if d.subobject:
            return [f"{d.object_type} *object = *static_cast<{d.object_type} **>(slot);",
                    "unsigned subject = OM_ask_special_tag(object);"]
        if d.kind == "idclass":
            return ["int subject = *static_cast<int *>(slot);"]
        return ["unsigned subject = *static_cast<unsigned *>(slot);"]

    def getter_subject(self, m):
        d = self.d
        if m.subject == "none":
            return ""
        if m.subject == "ptr" and d.subobject:
            return "object" if m.subject_type == d.object_type else \
                f"static_cast<{m.subject_type} *>(object)"
        if m.subject == "ptr" and d.kind != "pointer":
            return f"static_cast<{m.subject_type} *>(TAG_ask_pointer_of_tag(subject))"
        return "subject"

    def print_function(self):
        d = self.d
        pointer = d.kind == "pointer"
        name_for_start = d.short if d.print_short_name else d.name
        out = ["void print_object(void *slot, const char *variable, int line) {"]
        out += ["    " + line for line in self.print_subject()]
        out.append("    if (variable != nullptr)")
        if pointer:
            out.append(f"        KEL_test_print_ptr_start(subject, {cstr(name_for_start)}, "
                       "variable, line);")
        else:
            out.append("        KEL_test_print_tag_start(static_cast<unsigned>(subject), "
                       "variable, line);")
        out += ["    KEL_test_print_fn_t custom = nullptr;",
                f"    if (Bind::PrintStandardPart({cstr(d.name)}, &custom)) {{"]
        for m, p in self.getters():
            if p.array:
                out += self.print_array_getter(m, p)
                continue
            getter = "Get" + m.journal
            pname = m.print_name or p.name
            value_type = self.element_type(p)
            args = comma([self.getter_subject(m), "value"])
            read = f"[&]({value_type} *value) {{ return {self.impl(m)}({args}); }}"
            release = None
            if p.kind == "double":
                write = (f"KEL_test_print_param_double(value, {cstr(pname)}, "
                         f"KEL_TEST_PRINT_RESULT{self.tolerance_args(m)})")
            elif p.kind == "logical":
                write = (f"KEL_test_print_param_logical(value, {cstr(pname)}, "
                         "KEL_TEST_PRINT_RESULT)")
            elif p.kind in ("int", "idclass"):
                write = f"KEL_test_print_param_int(value, {cstr(pname)}, KEL_TEST_PRINT_RESULT)"
            elif p.kind == "string":
                write = (f"KEL_test_print_param_string(value, {cstr(pname)}, "
                         "KEL_TEST_PRINT_RESULT)")
                release = "SM_free(value)"
            elif p.kind == "enum":
                write = (f"Bind::PrintEnumValue({self.enum_var(p.ref)}, static_cast<int>(value), "
                         f"{cstr(pname)})")
            elif p.kind == "tag":
                write = f"Bind::PrintTagValue(value, {cstr(pname)}, {cstr(p.ref)})"
            else:
                write = f"Bind::PrintPtrValue(value, {cstr(pname)}, {cstr(p.ref)})"
            out += [f"        Bind::PrintGetter<{value_type}>(",
                    f"            {cstr(getter)}, __FILE__, __LINE__,",
                    f"            {read},",
                    f"            []({self.decl(value_type, 'value')}) {{ {write}; }}" +
                    ("," if release else ");")]
            if release:
                out.append(f"            []({self.decl(value_type, 'value')}) {{ {release}; }});")
        if d.kind in ("tagged", "idclass", "implicit"):
            out += ["        if (Orv::Kel::Autotest::m_subobjectNesting ==",
                    "            Orv::Kel::PrintTestDataOptions::InsideObject)",
                    "            KEL_test_print_subobjects_of_object(" +
                    ("&subject" if d.subobject else "slot") + ", variable, 0);"]
        printed = []
        if d.parent != "TransientObject":
            printed.append(short_name(d.parent))
        printed += d.interfaces
        for name in printed:
            if pointer:
                out.append(f"        KEL_test_print_ptr_of_class(subject, {cstr(name)}, nullptr, 0);")
            else:
                out.append("        KEL_test_print_tag_of_class(static_cast<unsigned>(subject), "
                           f"{cstr(name)}, nullptr, 0);")
        out += ["    }",
                "    if (custom != nullptr)",
                "        custom(slot, variable, 0);",
                "    if (variable != nullptr)",
                "        KEL_test_print_tag_end();",
                "}", ""]
        return out

    @staticmethod
    def tolerance_args(m):
        """The tolerance arguments of a double's writer, or none."""
        if m.tolerance is None:
            return ""
        absolute = "true" if m.tolerance_type == "absolute" else "false"
        return f", {float(m.tolerance)!r}, {absolute}"

    def print_array_getter(self, m, p):
        """A getter of an array: its elements with the array writer of their kind."""
        getter = "Get" + m.journal
        pname = cstr(m.print_name or p.name)
        element = self.element_type(p)
        array = f"Bind::PrintedArray<{element}>"
        args = comma([self.getter_subject(m), "&value->count", "&value->values"])
        read = f"[&]({array} *value) {{ return {self.impl(m)}({args}); }}"
        values = "value.values"
        if p.kind == "int":
            write = f"KEL_test_print_param_int_array({values}, value.count, {pname}, " \
                    "KEL_TEST_PRINT_RESULT)"
        elif p.kind == "double":
            write = f"KEL_test_print_param_double_array({values}, value.count, {pname}, " \
                    f"KEL_TEST_PRINT_RESULT{self.tolerance_args(m)})"
        elif p.kind == "logical":
            write = f"KEL_test_print_param_logical_array({values}, value.count, {pname}, " \
                    "KEL_TEST_PRINT_RESULT)"
        elif p.kind == "string":
            write = f"KEL_test_print_param_string_array({values}, value.count, {pname}, " \
                    "KEL_TEST_PRINT_RESULT)"
        elif p.kind == "tag":
            write = f"Bind::PrintTagArray({values}, value.count, {pname})"
        else:
            write = (f"Bind::PrintPtrArray(reinterpret_cast<void *const *>({values}), "
                     f"value.count, {pname}, {cstr(p.ref)})")
        return [f"        Bind::PrintGetter<{array}>(",
                f"            {cstr(getter)}, __FILE__, __LINE__,",
                f"            {read},",
                f"            [](const {array} &value) {{ {write}; }},",
                f"            [](const {array} &value) {{ value.Free(); }});"]

    def term_function(self):
        d = self.d
        fn = "KEL_destroy_interface" if d.interface else "KEL_destroy_class"
        return ["void term_class() {",
                f"    {fn}({cstr(d.name)}, {cstr(d.parent)});",
                "}", ""]

    def init_function(self):
        d = self.d
        out = ["void init_class() {", "    if (s_initialised)", "        return;",
               "    s_initialised = true;"]
        # The file's own enums come first: a file initialised from here that
        # uses them, even one that also initialises this file, finds their
        # members.
        own_enums = {e["name"] for e in d.enums}
        for e in d.enums:
            out.append(f"    {self.enum_var(e['name'])} = "
                       f"KEL_lookup_or_create_enum({cstr(e['name'])}, 4);")
            for member, value in e["members"]:
                out.append(f"    KEL_add_enum_member({self.enum_var(e['name'])}, {cstr(member)}, "
                           f"{value});")
        files = []
        for owner in d.depend_files + self.owner_files:
            if owner is not d and self.m.file_key(owner) not in files:
                files.append(self.m.file_key(owner))
        for key in files:
            out.append(f"    Orv::Kel::FileInitializer::Initialize({cstr(key)});")
        for name in sorted(self.class_refs):
            out.append(f"    {self.class_var(name)} = KEL_lookup_or_create_class({cstr(name)});")
        own_structs = {s["name"] for s in d.structs}
        for name in self.enum_refs:
            if name not in own_enums:
                out.append(f"    {self.enum_var(name)} = "
                           f"KEL_lookup_or_create_enum({cstr(name)}, 4);")
        for name in self.struct_refs:
            if name in own_structs:
                out.append(f"    {self.struct_var(name)} = KEL_create_struct({cstr(name)}, "
                           f"sizeof({self.struct_ctype(name)}));")
            else:
                out.append(f"    {self.struct_var(name)} = KEL_lookup_struct({cstr(name)});")
        for s in d.structs:
            sv = self.struct_var(s["name"])
            for f in s["fields"]:
                offset = f"offsetof({s['c_name']}, {ident(f['name'])})"
                k = f["kind"]
                if k == "tag":
                    out.append(f"    KEL_add_field({sv}, {cstr(f['name'])}, "
                               f"{self.class_var(f['type'])}, {offset}, 0);")
                elif k == "enum":
                    out.append(f"    KEL_add_enum_field({sv}, {cstr(f['name'])}, "
                               f"{self.enum_var(f['type'])}, {offset}, 0);")
                elif k == "struct":
                    out.append(f"    KEL_add_struct_field({sv}, {cstr(f['name'])}, "
                               f"{self.struct_var(f['type'])}, {offset}, 0);")
                else:
                    out.append(f"    KEL_add_field({sv}, {cstr(f['name'])}, {FIELD_BASIC[k]}, "
                               f"{offset}, 0);")
        if d.interface:
            out.append(f"    s_class = KEL_create_interface({cstr(d.name)}, {cstr(d.parent)});")
        elif d.kind == "idclass":
            out.append(f"    s_class = KEL_create_idclass({cstr(d.name)}, {d.creator});")
        else:
            out.append(f"    s_class = KEL_create_class({cstr(d.name)}, {cstr(d.parent)});")
        if d.attribute:
            out.append(f"    KEL_set_class_attribute(s_class, {d.attribute});")
        out.append(f"    KEL_test_register_print_fn({cstr(d.name)}, print_object);")
        for m in d.methods:
            p = m.result_param()
            if m.kind == "get" and p is not None and not p.array and p.kind in ("tag", "ptr"):
                fn = "KEL_declare_tag_property_accessor" if p.kind == "tag" else \
                    "KEL_declare_ptr_property_accessor"
                out.append(f"    {fn}(s_class, {cstr(m.journal)}, {self.replay(m)}, false);")
        if d.this_accessor:
            out.append(f"    KEL_declare_this_accessor(s_class, {d.this_accessor});")
        for owned, member in d.owns:
            out.append(f"    KEL_declare_ownership(s_class, {self.class_var(owned)}, "
                       f"{cstr(member)});")
        for name in d.interfaces:
            out.append(f"    KEL_add_interface(s_class, {cstr(name)});")
        out += ["}", ""]
        return out

    def wrappers(self):
        out = []
        for m in self.d.methods:
            out.append(f"int {self.wrapper(m)}({self.params_decl(m)}) {{")
            out += ["    if (!s_initialised)", "        init_class();", "    int status;",
                    "    try {"]
            if m.kind == "get":
                start = (f"KEL_start_property_call(s_class, KEL_METHOD_PROPERTY_GET, "
                         f"{cstr(m.journal)}, {self.replay(m)});")
            elif m.kind == "set":
                start = (f"KEL_start_property_call(s_class, KEL_METHOD_PROPERTY_SET, "
                         f"{cstr(m.journal)}, {self.replay(m)});")
            elif m.kind == "static":
                start = f"KEL_start_static_call(s_class, {cstr(m.journal)}, {self.replay(m)});"
            else:
                start = f"KEL_start_call(s_class, {cstr(m.journal)}, {self.replay(m)});"
            out.append("        " + start)
            subject = {"tag": "KEL_this(subject);", "ptr": "KEL_this_ptr(subject);",
                       "id": "KEL_this_idclass(subject);", "none": ""}[m.subject]
            if m.subject == "none" and self.d.kind == "implicit":
                subject = "KEL_this_implicit();"
            if subject:
                out.append("        " + subject)
            if m.dispose:
                out.append("        KEL_destroy_ptr(subject);")
            for p in m.params:
                out.append("        " + self.marshal(p))
            out += ["        KEL_end_of_arguments();",
                    f"        status = {self.impl(m)}({self.call_args(m)});",
                    "    } catch (const std::exception &caught) {",
                    "        status = Bind::HandleWrapperException(caught, __FILE__, __LINE__);",
                    "    }",
                    "    KEL_end_call(status);",
                    "    return status;",
                    "}", ""]
        return out

    def entries(self):
        out = []
        for m in self.d.methods:
            if m.dispose:
                thunk = f"dispose_thunk_{m.index + 1}"
                out += ["namespace {", "",
                        f"int {thunk}(void *object) {{",
                        f"    return {self.wrapper(m)}(static_cast<{m.subject_type} *>(object));",
                        "}", "", "} // namespace", ""]
            out.append(f"int {self.entry(m)}({self.params_decl(m, entry=True)}) {{")
            if m.dispose:
                out += [f"    return Bind::GuardedDispose({thunk}, subject);", "}", ""]
                continue
            out.append(f"    return Bind::GuardedEntry(\"{self.entry(m)}\", [&] {{")
            for p in m.params:
                if p.kind == "callback":
                    out.append(f"        {p.adapter} {p.cname}_adapter({p.cname});")
            out.append(f"        return {self.wrapper(m)}({self.call_args(m, entry=True)});")
            out += ["    });", "}", ""]
        for de in self.d.direct_entries:
            parts = ["void *subject"]
            args = [f"static_cast<{de['subject_type']} *>(subject)"]
            for p in de["parsed"]:
                parts.extend(self.param_decls(p))
                if p.owns_count:
                    args.append(self.count_name(p))
                args.append(p.cname)
            out += [f"int {de['name']}({comma(parts)}) {{",
                    f"    return Bind::GuardedEntry(\"{de['name']}\", [&] {{",
                    f"        return {de['impl']}({comma(args)});",
                    "    });",
                    "}", ""]
        return out


def write_file(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv=None):
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n", 1)[1].split("\n\n    bindgen.py")[0],
        epilog="usage:\n    bindgen.py" + __doc__.split("\n\n    bindgen.py", 1)[1],
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True,
                        help="folder of the generated files (named bindings/ for binding files)")
    parser.add_argument("--export-macro", metavar="MACRO",
                        help="macro the generated prototypes carry (exported entries)")
    parser.add_argument("--export-header", metavar="HEADER",
                        help="header the generated headers include for the export macro")
    parser.add_argument("--stubs", choices=["cs", "java", "cpp"],
                        help="write the stubs of this journal language instead")
    parser.add_argument("descriptions", nargs="+", help="TOML descriptions")
    args = parser.parse_args(argv)
    try:
        descriptions = [Description(p) for p in args.descriptions]
        model = Model(descriptions)
        if args.stubs:
            # stubs.py reads this module's names as "bindgen", also when it
            # runs as the script.
            sys.modules.setdefault("bindgen", sys.modules[__name__])
            import stubs
            stubs.write_stubs(model, args.stubs, args.out)
            return 0
        outputs = []
        for d in descriptions:
            w = Writer(model, d, args.export_macro, args.export_header)
            outputs.append((d.stem, w.header(), w.source()))
    except DescriptionError as e:
        print(f"bindgen: {e}", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    for stem, header, source in outputs:
        write_file(os.path.join(args.out, stem + ".hpp"), header)
        write_file(os.path.join(args.out, stem + ".cpp"), source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
