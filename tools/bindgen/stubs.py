"""Stubs of the bound classes, for checking journals by compiling them.

A journal is a program against the host's automation classes. A host (and
the library's own tests) compiles each journal it records (javac, Mono's
mcs, g++) against stubs made from the same descriptions the binding files
come from, runs it, and compares the calls the stubs receive with the calls
that were recorded. Each stub member logs one line to standard output
through its language's stub runtime (the Stub class of runtime/ beside this
file) and answers fresh objects:

    <Class>.<Member>[:get|:set] <subject> <input>...

The names and shapes follow what the journal writers write for each
language: C# properties and `out` arguments, Java methods in lower case with
several outputs in one data object, C++ pointers and vectors with getters
and setters as functions.
"""

import os
import re

from bindgen import DescriptionError, short_name
from schema import CS_KEYWORDS, java_enum_member, java_lower_leading, namespace_length

RUNTIME_BASES = {"Object", "TaggedObject", "TransientObject"}


def java_data_class(method):
    name = java_lower_leading(method.journal)
    name = name[:1].upper() + name[1:]
    if name.startswith("Get"):
        name = name[3:]
    if not name.endswith("Data"):
        name += "Data"
    return name


class TypeName:
    """A journal type name split into the namespace part and the class part:
    the class part starts at the first segment naming a described class."""

    def __init__(self, full, classes):
        parts = full.split(".")
        start = namespace_length(parts, classes)
        self.full = full
        self.namespace = parts[:start]
        self.classes = parts[start:]
        if len(self.classes) > 2:
            raise DescriptionError(f"{full}: stubs nest one type in a class at most")

    @property
    def outer(self):
        """Full name of the enclosing class of a nested type, else None."""
        if len(self.classes) < 2:
            return None
        return ".".join(self.namespace + self.classes[:1])

    @property
    def simple(self):
        return self.classes[-1]


class StubModel:
    """The types of all descriptions, arranged by the class they belong to."""

    def __init__(self, model):
        self.m = model
        self.classes = dict(model.classes)
        self.names = {name: TypeName(name, self.classes) for name in self.classes}
        self.nested = {name: {"enums": [], "structs": []} for name in self.classes}
        self.top_enums = []
        self.top_structs = []
        for name, (_, e) in model.enums.items():
            self.place(name, e, "enums", self.top_enums)
        for name, (_, s) in model.structs.items():
            self.place(name, s, "structs", self.top_structs)
        # Classes reached through a member of their owner: the objects of an
        # id class through a collection, any other class as one object.
        self.collections = {name: [] for name in self.classes}
        # The creators of id-class values: (class, method) of each.
        self.creators = {tuple(d.creator_method.rsplit(".", 1))
                         for d in model.descriptions if d.creator_method}
        self.owned_objects = {name: [] for name in self.classes}
        for d in model.descriptions:
            for owned, member in d.owns:
                if owned not in self.classes:
                    continue
                if self.classes[owned].kind == "idclass":
                    self.collections[d.name].append((member, owned))
                else:
                    self.owned_objects[d.name].append((member, owned))

    def place(self, name, item, kind, top):
        t = TypeName(name, self.classes)
        self.names[name] = t
        if t.outer is not None:
            self.nested[t.outer][kind].append(item)
        else:
            top.append(item)

    def tname(self, name):
        if name not in self.names:
            self.names[name] = TypeName(name, self.classes)
        return self.names[name]

    def members(self, d):
        """The members of a class: its own methods, then those of its
        interfaces (logged under the interface's name). A get and a set of
        one name make one property."""
        out = [(d.name, m) for m in d.methods]
        for iface in d.interfaces:
            if iface in self.classes:
                out += [(iface, m) for m in self.classes[iface].methods]
        return out

    def nested_names(self, d):
        n = self.nested[d.name]
        return {short_name(e["name"]) for e in n["enums"]} | {
            short_name(s["name"]) for s in n["structs"]}

    @staticmethod
    def inputs(m):
        return [p for p in m.params if p.dir == "in" and p.kind != "callback"]

    @staticmethod
    def outputs(m):
        return [p for p in m.params if p.is_out]

    @staticmethod
    def result(m):
        for p in m.params:
            if p.dir == "result":
                return p
        return None


def write_stubs(model, language, out_dir):
    sm = StubModel(model)
    writer = {"cs": CsStubs, "java": JavaStubs, "cpp": CppStubs}[language](sm)
    files = writer.files()
    for rel, text in files.items():
        path = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        tmp = path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, path)
    return sorted(files)


# ---------------------------------------------------------------------------
# What every language shares


# Kinds whose values are objects of a described class.
OBJECT_KINDS = ("tag", "ptr", "idclass")
# The test runtime's formatter of each kind (Stub.Int, ...).
LOG_FUNCTIONS = {"int": "Int", "double": "Dbl", "logical": "Bool", "string": "Str",
                 "text": "Str", "tag": "Obj", "ptr": "Obj", "idclass": "Id",
                 "variant": "Var", "enum": "Enum", "struct": "Rec"}


class Stubs:
    """A language's stubs. A language names its types with type_ref and
    runtime_base (and held, for a language that holds objects by pointer);
    its tables hold the rest of what differs in the text:

    SCALAR_TYPES: the type of each kind that names no class.
    SCALAR_LOG, ARRAY_LOG: the runtime call that formats a value {x} of a
        kind, with {fn} its formatter; "other" for the kinds not listed.
    FRESH, ARRAY_FRESH: a fresh value of a kind ("object" for the
        OBJECT_KINDS), from {e} the type a variable holds, {t} the type
        itself and {n} ARRAY_LENGTH; "other" for the kinds not listed.
    ARRAY_LENGTH: the runtime's length of the arrays the stubs answer (the
        journal indexes them as far as the host's answers went, which a stub
        cannot know; the runtime reads it from KELCORE_STUB_ARRAY_LENGTH).
    """

    def __init__(self, sm):
        self.sm = sm
        self.m = sm.m

    @staticmethod
    def runtime_base(name):
        """A class of the test runtime, as the stubs name it."""
        return name

    @staticmethod
    def held(type_name):
        """The type of a variable holding an object of the class."""
        return type_name

    def named_type(self, kind, ref):
        """The type of a value of the kind: ref names its class, enum or
        struct; an id with no ref is one of a class no description names."""
        scalar = self.SCALAR_TYPES.get(kind)
        if scalar:
            return scalar
        return self.type_ref(ref) if ref else self.runtime_base("IdObject")

    def held_type(self, kind, ref):
        """The type of a variable holding a value of the kind."""
        t = self.named_type(kind, ref)
        return self.held(t) if kind in OBJECT_KINDS else t

    def element(self, p):
        return self.held_type(p.kind, p.ref)

    def field_type(self, f):
        return self.held_type(f["kind"], f.get("type"))

    def ptype(self, p):
        """A parameter's type in C# and Java."""
        return self.element(p) + ("[]" if p.array else "")

    @staticmethod
    def form(forms, key):
        return forms[key] if key in forms else forms["other"]

    def log_value(self, kind, array, expr):
        """The runtime call that formats one value."""
        forms = self.ARRAY_LOG if array else self.SCALAR_LOG
        return self.form(forms, kind).format(x=expr, fn=LOG_FUNCTIONS[kind])

    def fresh(self, p):
        """An expression of a fresh value of the output's type."""
        key = "object" if p.kind in OBJECT_KINDS else p.kind
        form = self.form(self.ARRAY_FRESH if p.array else self.FRESH, key)
        return form.format(e=self.element(p), t=self.named_type(p.kind, p.ref),
                           n=self.ARRAY_LENGTH)

    def log_label(self, owner, m):
        suffix = {"get": ":get", "set": ":set"}.get(m.kind, "")
        return f"{owner}.{m.journal}{suffix}"

    @staticmethod
    def pname(p):
        return p.cname

    def log_call(self, owner, m, subject, inputs):
        args = [f'"{self.log_label(owner, m)}"', subject]
        args += [self.log_value(p.kind, p.array, self.pname(p)) for p in inputs]
        return f"Stub.Log({', '.join(args)});"

    def made(self, owner, m):
        """The return statement of an id class's creator, else None: it
        answers the value its inputs name and logs nothing, since the host
        made no such call (the journal writes it for a value)."""
        if (owner, m.journal) not in self.sm.creators:
            return None
        args = [f'"{self.log_label(owner, m)}"']
        args += [self.log_value(p.kind, p.array, self.pname(p)) for p in self.sm.inputs(m)]
        return self.MADE.format(x=self.fresh(self.sm.result(m)), k=", ".join(args))

    def derives_from(self, d, base):
        """True when the class derives, through described classes, from the
        runtime base (Object, TaggedObject or TransientObject)."""
        seen = set()
        while d.parent not in RUNTIME_BASES:
            if d.parent not in self.sm.classes or d.parent in seen:
                return False
            seen.add(d.parent)
            d = self.sm.classes[d.parent]
        return d.parent == base

    def runtime_members(self, d):
        """Whether a class gets the members every object of a journal may be
        asked for (finding an object by sid, printing test data) from the
        stubs rather than from a runtime base: a class deriving from the
        language's own Object. Not for id classes and interfaces."""
        return (d.kind != "idclass" and not d.interface and d.name != "Session"
                and d.parent == "Object")

    def base_class(self, d):
        """The class a stub class derives from."""
        if d.kind == "idclass":
            return self.runtime_base("IdObject")
        if d.name == "Session":
            return self.runtime_base("BaseSession")
        if d.parent in RUNTIME_BASES:
            return self.runtime_base(d.parent)
        return self.type_ref(d.parent)


# ---------------------------------------------------------------------------
# C#


class CsStubs(Stubs):
    SCALAR_TYPES = {"int": "int", "double": "double", "logical": "bool", "string": "string",
                    "text": "string", "variant": "object"}
    SCALAR_LOG = {"enum": "Stub.Int((int){x})", "struct": "{x}.StubLog()",
                  "other": "Stub.{fn}({x})"}
    ARRAY_LOG = {"enum": "Stub.Arr({x}, element => Stub.Int((int)element))",
                 "struct": "Stub.Arr({x}, element => element.StubLog())",
                 "other": "Stub.Arr({x}, Stub.{fn})"}
    FRESH = {"object": "new {e}()", "string": '""', "text": '""', "other": "default({e})"}
    ARRAY_FRESH = {"object": "Stub.NewArray<{e}>({n})", "other": "new {e}[{n}]"}
    ARRAY_LENGTH = "Stub.ArrayLength"
    MADE = "return Stub.Made({x}, {k});"

    def type_ref(self, name):
        t = self.sm.tname(name)
        return "QXOpen." + ".".join(t.namespace + t.classes)

    @staticmethod
    def pname(p):
        """A parameter's name; a keyword of the language is taken verbatim."""
        return "@" + p.cname if p.cname in CS_KEYWORDS else p.cname

    def member(self, owner, m, iface_decl=False):
        sm = self.sm
        inputs = sm.inputs(m)
        result = sm.result(m)
        subject = "null" if m.kind == "static" else "this"
        if m.kind in ("get", "set"):
            return None  # properties are written together
        params = []
        for p in m.params:
            if p.kind == "callback":
                continue
            if p.dir == "in":
                params.append(f"{self.ptype(p)} {self.pname(p)}")
            elif p.dir == "out":
                params.append(f"out {self.ptype(p)} {self.pname(p)}")
        ret = self.ptype(result) if result else "void"
        head = f"{ret} {m.journal}({', '.join(params)})"
        if iface_decl:
            return f"        {head};\n"
        static = "static " if m.kind == "static" else ""
        body = [f"            {self.log_call(owner, m, subject, inputs)}"]
        for p in m.params:
            if p.dir == "out":
                body.append(f"            {self.pname(p)} = {self.fresh(p)};")
        if result:
            body.append(f"            return {self.fresh(result)};")
        if self.made(owner, m):
            body = [f"            {self.made(owner, m)}"]
        return (f"        public {static}{head}\n        {{\n" + "\n".join(body) +
                "\n        }\n")

    def properties(self, members, skip, iface_decl=False):
        props = {}
        for owner, m in members:
            if m.kind in ("get", "set") and m.journal not in skip:
                props.setdefault(m.journal, {})[m.kind] = (owner, m)
        out = []
        for name, acc in props.items():
            if "get" in acc:
                ptype = self.ptype(self.sm.result(acc["get"][1]) or self.sm.outputs(
                    acc["get"][1])[0])
            else:
                ptype = self.ptype(self.sm.inputs(acc["set"][1])[0])
            if iface_decl:
                parts = " ".join(f"{k};" for k in ("get", "set") if k in acc)
                out.append(f"        {ptype} {name} {{ {parts} }}\n")
                continue
            text = f"        public {ptype} {name}\n        {{\n"
            if "get" in acc:
                owner, m = acc["get"]
                ret = self.sm.result(m) or self.sm.outputs(m)[0]
                text += (f"            get {{ {self.log_call(owner, m, 'this', self.sm.inputs(m))}"
                         f" return {self.fresh(ret)}; }}\n")
            if "set" in acc:
                owner, m = acc["set"]
                p = self.sm.inputs(m)[0]
                label = self.log_label(owner, m)
                text += (f"            set {{ Stub.Log(\"{label}\", this, "
                         f"{self.log_value(p.kind, p.array, 'value')}); }}\n")
            out.append(text + "        }\n")
        return "".join(out)

    def enum(self, e, indent):
        members = ", ".join(f"{n} = {v}" for n, v in e["members"])
        return f"{indent}public enum {short_name(e['name'])} {{ {members} }}\n"

    def struct(self, s, indent):
        name = short_name(s["name"])
        fields = [(f["name"], self.field_type(f), f) for f in s["fields"]]
        text = f"{indent}public struct {name}\n{indent}{{\n"
        for fname, ftype, _ in fields:
            text += f"{indent}    public {ftype} {fname};\n"
        params = ", ".join(f"{t} p{i}" for i, (_, t, _) in enumerate(fields))
        assigns = " ".join(f"{n} = p{i};" for i, (n, _, _) in enumerate(fields))
        if fields:
            text += f"{indent}    public {name}({params}) {{ {assigns} }}\n"
        logs = ", ".join(self.log_value(f["kind"], False, fname) for fname, _, f in fields)
        text += f"{indent}    public string StubLog() {{ return Stub.Rec({logs}); }}\n"
        return text + f"{indent}}}\n"

    def klass(self, d, indent):
        sm = self.sm
        t = sm.names[d.name]
        skip = sm.nested_names(d)
        members = [(o, m) for o, m in sm.members(d) if m.journal not in skip]
        nested = "".join(self.enum(e, indent + "    ") for e in sm.nested[d.name]["enums"])
        nested += "".join(self.struct(s, indent + "    ") for s in sm.nested[d.name]["structs"])
        if d.interface:
            body = "".join(self.member(o, m, True) or "" for o, m in members)
            body += self.properties(members, skip, True)
            return f"{indent}public interface {t.simple}\n{indent}{{\n{body}{indent}}}\n"
        bases = [self.base_class(d)] + [self.type_ref(i) for i in d.interfaces]
        body = nested
        if d.kind != "idclass":
            body += (f"        public static {t.simple} Get{t.simple}() "
                     f"{{ return Stub.Singleton<{t.simple}>(); }}\n")
        body += "".join(self.member(o, m) or "" for o, m in members)
        body += self.properties(members, skip)
        if self.runtime_members(d):
            names = {m.journal for _, m in members}
            body += "".join(
                f"        public TaggedObject {n}(string sid) {{ return Stub.Find(this, sid); }}\n"
                for n in ("Find", "FindObject") if n not in names)
            if "PrintTestData" not in names:
                body += "        public void PrintTestData(string name) { }\n"
        for member, owned in sm.collections[d.name]:
            body += (f"        public IdCollection<{self.type_ref(owned)}> {member} "
                     f"{{ get {{ return new IdCollection<{self.type_ref(owned)}>(); }} }}\n")
        for member, owned in sm.owned_objects[d.name]:
            ref = self.type_ref(owned)
            body += f"        public {ref} {member} {{ get {{ return new {ref}(); }} }}\n"
        return (f"{indent}public class {t.simple} : {', '.join(bases)}\n{indent}{{\n"
                f"{body}{indent}}}\n")

    def files(self):
        sm = self.sm
        by_ns = {}
        for d in self.m.descriptions:
            by_ns.setdefault(".".join(sm.names[d.name].namespace), []).append(self.klass(d, "    "))
        for e in sm.top_enums:
            by_ns.setdefault(".".join(sm.names[e["name"]].namespace), []).append(
                self.enum(e, "    "))
        for s in sm.top_structs:
            by_ns.setdefault(".".join(sm.names[s["name"]].namespace), []).append(
                self.struct(s, "    "))
        out = ["// Stubs of the bound classes, written by bindgen from their descriptions.\n"
               "using System;\n\n"]
        for ns in sorted(by_ns):
            name = "QXOpen" + ("." + ns if ns else "")
            out.append(f"namespace {name}\n{{\n" + "\n".join(by_ns[ns]) + "}\n\n")
        return {"stubs.cs": "".join(out)}


# ---------------------------------------------------------------------------
# Java


class JavaStubs(Stubs):
    SCALAR_TYPES = {"int": "int", "double": "double", "logical": "boolean", "string": "String",
                    "text": "String", "variant": "Object"}
    SCALAR_LOG = {"enum": "Stub.Int({x} == null ? 0 : {x}.value)", "struct": "Stub.RecOf({x})",
                  "other": "Stub.{fn}({x})"}
    ARRAY_LOG = {"enum": "Stub.Arr({x}, element -> Stub.Int(element.value))",
                 "struct": "Stub.Arr({x}, Stub::RecOf)",
                 "int": "Stub.{fn}Arr({x})", "double": "Stub.{fn}Arr({x})",
                 "logical": "Stub.{fn}Arr({x})",
                 "other": "Stub.Arr({x}, Stub::{fn})"}
    FRESH = {"object": "new {e}()", "struct": "new {e}()", "string": '""', "text": '""',
             "enum": "{e}.values()[0]", "int": "0", "double": "0.0", "logical": "false",
             "variant": "null"}
    ARRAY_FRESH = {"object": "Stub.fill(new {e}[{n}], {e}::new)",
                   "struct": "Stub.fill(new {e}[{n}], {e}::new)", "other": "new {e}[{n}]"}
    ARRAY_LENGTH = "Stub.ARRAY_LENGTH"
    MADE = "return Stub.Made({x}, {k});"

    @staticmethod
    def runtime_base(name):
        # "Object" is java.lang.Object: a qxopen.Object would make the
        # journal's Object ambiguous.
        return "Object" if name == "Object" else "qxopen." + name

    def package(self, t):
        return ".".join(["qxopen"] + [s.lower() for s in t.namespace])

    def type_ref(self, name):
        t = self.sm.tname(name)
        return self.package(t) + "." + ".".join(t.classes)

    def name_of(self, m):
        if m.kind == "set":
            return "set" + m.journal
        return java_lower_leading(m.journal)

    def signature(self, d, m):
        sm = self.sm
        outs = sm.outputs(m)
        if not outs:
            ret = "void"
        elif len(outs) == 1:
            ret = self.ptype(outs[0])
        else:
            ret = self.type_ref(d.name) + "." + java_data_class(m)
        params = ", ".join(f"{self.ptype(p)} {p.cname}" for p in sm.inputs(m))
        return ret, f"{self.name_of(m)}({params})"

    def member(self, d, owner, m, iface_decl=False):
        sm = self.sm
        ret, head = self.signature(sm.classes[owner], m)
        throws = " throws qxopen.QXException"
        if iface_decl:
            return f"    {ret} {head}{throws};\n"
        static = "static " if m.kind == "static" else ""
        subject = "null" if m.kind == "static" else "this"
        body = [f"        {self.log_call(owner, m, subject, sm.inputs(m))}"]
        outs = sm.outputs(m)
        if len(outs) == 1:
            body.append(f"        return {self.fresh(outs[0])};")
        elif outs:
            body.append(f"        return new {ret}();")
        if self.made(owner, m):
            body = [f"        {self.made(owner, m)}"]
        return (f"    public {static}{ret} {head}{throws}\n    {{\n" + "\n".join(body) +
                "\n    }\n")

    def data_classes(self, d):
        out = []
        for m in d.methods:
            outs = self.sm.outputs(m)
            if len(outs) < 2:
                continue
            fields = "".join(f"        public {self.ptype(p)} {p.name} = {self.fresh(p)};\n"
                             for p in outs)
            out.append(f"    public static class {java_data_class(m)}\n    {{\n{fields}    }}\n")
        return "".join(out)

    def enum(self, e, indent, nested):
        static = "static " if nested else ""
        name = short_name(e["name"])
        members = ", ".join(f"{java_enum_member(n)}({v})" for n, v in e["members"])
        return (f"{indent}public {static}enum {name}\n{indent}{{\n"
                f"{indent}    {members};\n"
                f"{indent}    public final int value;\n"
                f"{indent}    {name}(int value) {{ this.value = value; }}\n"
                f"{indent}    public static {name} valueOf(int value)\n{indent}    {{\n"
                f"{indent}        for ({name} e : values()) if (e.value == value) return e;\n"
                f"{indent}        throw new IllegalArgumentException(\"no member \" + value);\n"
                f"{indent}    }}\n{indent}}}\n")

    def struct(self, s, indent, nested):
        static = "static " if nested else ""
        name = short_name(s["name"])
        fields = [(java_lower_leading(f["name"]), self.field_type(f), f) for f in s["fields"]]
        text = f"{indent}public {static}class {name} implements qxopen.StubRecord\n{indent}{{\n"
        for fname, ftype, f in fields:
            init = f" = new {ftype}()" if f["kind"] == "struct" else ""
            text += f"{indent}    public {ftype} {fname}{init};\n"
        text += f"{indent}    public {name}() {{}}\n"
        params = ", ".join(f"{t} p{i}" for i, (_, t, _) in enumerate(fields))
        assigns = " ".join(f"{n} = p{i};" for i, (n, _, _) in enumerate(fields))
        text += f"{indent}    public {name}({params}) {{ {assigns} }}\n"
        logs = ", ".join(self.log_value(f["kind"], False, fname) for fname, _, f in fields)
        text += f"{indent}    public String stubLog() {{ return Stub.Rec({logs}); }}\n"
        return text + f"{indent}}}\n"

    def klass(self, d):
        sm = self.sm
        t = sm.names[d.name]
        if t.outer is not None:
            raise DescriptionError(f"{d.name}: stubs do not nest a class in a class")
        pkg = self.package(t)
        members = sm.members(d)
        nested = "".join(self.enum(e, "    ", True) for e in sm.nested[d.name]["enums"])
        nested += "".join(self.struct(s, "    ", True) for s in sm.nested[d.name]["structs"])
        head = f"package {pkg};\n\nimport qxopen.Stub;\n\n"
        if d.interface:
            body = "".join(self.member(d, o, m, True) for o, m in members)
            return f"{head}public interface {t.simple}\n{{\n{body}}}\n"
        base = self.base_class(d)
        impl = ""
        if d.interfaces:
            impl = " implements " + ", ".join(self.type_ref(i) for i in d.interfaces)
        body = nested + self.data_classes(d)
        body += "".join(self.member(d, o, m) for o, m in members)
        if self.runtime_members(d):
            names = {self.name_of(m) for _, m in members}
            body += "".join(
                f"    public qxopen.TaggedObject {n}(String sid) throws qxopen.QXException "
                f"{{ return Stub.find(this, sid); }}\n"
                for n in ("find", "findObject") if n not in names)
            if "printTestData" not in names:
                body += "    public void printTestData(String name) {}\n"
        for member, owned in sm.collections[d.name]:
            ref = self.type_ref(owned)
            body += (f"    public qxopen.IdCollection<{ref}> {java_lower_leading(member)}() "
                     f"{{ return new qxopen.IdCollection<{ref}>({ref}::new); }}\n")
        for member, owned in sm.owned_objects[d.name]:
            ref = self.type_ref(owned)
            body += f"    public {ref} {java_lower_leading(member)}() {{ return new {ref}(); }}\n"
        return f"{head}public class {t.simple} extends {base}{impl}\n{{\n{body}}}\n"

    def files(self):
        sm = self.sm
        out = {}
        for d in self.m.descriptions:
            t = sm.names[d.name]
            out[os.path.join(*self.package(t).split("."), t.simple + ".java")] = self.klass(d)
        for e in sm.top_enums:
            t = sm.names[e["name"]]
            out[os.path.join(*self.package(t).split("."), t.simple + ".java")] = (
                f"package {self.package(t)};\n\n" + self.enum(e, "", False))
        for s in sm.top_structs:
            t = sm.names[s["name"]]
            out[os.path.join(*self.package(t).split("."), t.simple + ".java")] = (
                f"package {self.package(t)};\n\nimport qxopen.Stub;\n\n" +
                self.struct(s, "", False))
        return out


# ---------------------------------------------------------------------------
# C++


class CppStubs(Stubs):
    SCALAR_TYPES = {"int": "int", "double": "double", "logical": "bool", "string": "QXString",
                    "text": "QXString", "variant": "Object"}
    SCALAR_LOG = {"enum": "Stub::Int(static_cast<int>({x}))", "struct": "{x}.StubLog()",
                  "other": "Stub::{fn}({x})"}
    ARRAY_LOG = {
        "enum": "Stub::Arr({x}, [](auto e) {{ return Stub::Int(static_cast<int>(e)); }})",
        "struct": "Stub::Arr({x}, [](const auto &e) {{ return e.StubLog(); }})",
        "other": "Stub::Arr({x}, [](const auto &e) {{ return Stub::{fn}(e); }})"}
    FRESH = {"object": "new {t}()", "other": "{e}()"}
    ARRAY_FRESH = {"object": "Stub::NewArray<{t}>({n})", "other": "std::vector<{e}>({n})"}
    ARRAY_LENGTH = "Stub::ArrayLength()"
    MADE = "return Stub::Made({x}, {k});"

    @staticmethod
    def held(type_name):
        return type_name + " *"

    def type_ref(self, name):
        t = self.sm.tname(name)
        return "QXOpen::" + "::".join(t.namespace + t.classes)

    def in_type(self, p):
        e = self.element(p)
        if p.array:
            return f"const std::vector<{e}> &"
        if p.kind in ("string", "text", "struct", "variant"):
            return f"const {e} &"
        return e

    def out_type(self, p):
        e = self.element(p)
        return f"std::vector<{e}> &" if p.array else f"{e} *"

    def ret_type(self, p):
        e = self.element(p)
        return f"std::vector<{e}>" if p.array else e

    def name_of(self, m):
        if m.kind == "set":
            return "Set" + m.journal
        return m.journal

    def head(self, owner, m):
        sm = self.sm
        result = sm.result(m)
        params = []
        for p in m.params:
            if p.kind == "callback":
                continue
            t = self.in_type(p) if p.dir == "in" else self.out_type(p)
            if p.dir != "result":
                params.append(t + ("" if t.endswith(("*", "&")) else " ") + p.cname)
        ret = self.ret_type(result) if result else "void"
        if m.kind == "get" and not result:
            ret = self.ret_type(sm.outputs(m)[0])
        return ret, f"{self.name_of(m)}({', '.join(params)})"

    def member_decl(self, owner, m, iface):
        ret, head = self.head(owner, m)
        static = "static " if m.kind == "static" else ""
        if iface:
            return f"    virtual {ret} {head} = 0;\n"
        return f"    {static}{ret} {head};\n"

    def member_def(self, cls, owner, m):
        sm = self.sm
        ret, head = self.head(owner, m)
        subject = "nullptr" if m.kind == "static" else "this"
        args = [self.log_value(p.kind, p.array, p.cname) for p in sm.inputs(m)]
        body = [f'    Stub::Log("{self.log_label(owner, m)}", Stub::Obj({subject}), '
                f"{{{', '.join(args)}}});"]
        for p in m.params:
            if p.dir == "out":
                body.append(f"    {'' if p.array else '*'}{p.cname} = {self.fresh(p)};")
        result = sm.result(m)
        if m.kind == "get" and not result:
            result = sm.outputs(m)[0]
        if result:
            body.append(f"    return {self.fresh(result)};")
        if self.made(owner, m):
            body = [f"    {self.made(owner, m)}"]
        return f"inline {ret} {cls}::{head}\n{{\n" + "\n".join(body) + "\n}\n"

    def enum(self, e, indent):
        name = short_name(e["name"])
        members = ", ".join(f"{name}{n} = {v}" for n, v in e["members"])
        return f"{indent}enum {name} {{ {members} }};\n"

    def struct(self, s, indent):
        name = short_name(s["name"])
        fields = [(f["name"], self.field_type(f), f) for f in s["fields"]]
        text = f"{indent}struct {name}\n{indent}{{\n"
        for fname, ftype, f in fields:
            init = "{}" if f["kind"] in ("tag", "idclass") else ""
            text += f"{indent}    {ftype} {fname}{init};\n"
        text += f"{indent}    {name}() = default;\n"
        params = ", ".join(f"{t} p{i}" for i, (_, t, _) in enumerate(fields))
        inits = ", ".join(f"{n}(p{i})" for i, (n, _, _) in enumerate(fields))
        text += f"{indent}    {name}({params}) : {inits} {{}}\n"
        text += f"{indent}    std::string StubLog() const;\n"
        return text + f"{indent}}};\n"

    def struct_def(self, s):
        ref = self.type_ref(s["name"])
        logs = [self.log_value(f["kind"], False, f["name"]) for f in s["fields"]]
        return (f"inline std::string {ref}::StubLog() const\n{{\n"
                f"    return Stub::Rec({{{', '.join(logs)}}});\n}}\n")

    def class_decl(self, d):
        sm = self.sm
        t = sm.names[d.name]
        skip = sm.nested_names(d)
        members = [(o, m) for o, m in sm.members(d) if m.journal not in skip]
        body = "".join(self.enum(e, "    ") for e in sm.nested[d.name]["enums"])
        body += "".join(self.struct(s, "    ") for s in sm.nested[d.name]["structs"])
        if d.interface:
            body += "".join(self.member_decl(o, m, True) for o, m in members)
            return f"class {t.simple}\n{{\npublic:\n    virtual ~{t.simple}() = default;\n" \
                   f"{body}}};\n"
        bases = [self.base_class(d)] + [self.type_ref(i) for i in d.interfaces]
        bases = ", ".join(f"public {b}" for b in bases)
        if d.kind != "idclass":
            body += (f"    static {t.simple} *Get{t.simple}() "
                     f"{{ return Stub::Singleton<{t.simple}>(); }}\n")
            # A journal finds objects in one it cast from a Find: its own
            # Find names the class when that cast failed.
            names = {self.name_of(m) for _, m in members}
            body += "".join(
                f"    TaggedObject *{n}(const QXString &sid) "
                f"{{ return Stub::Find(this, sid, \"{d.name}.{n}\"); }}\n"
                for n in ("Find", "FindObject") if n not in names)
        body += "".join(self.member_decl(o, m, False) for o, m in members)
        if any(m.journal == "Dispose" and m.kind != "static" and not sm.inputs(m)
               for _, m in members):
            # A C++ journal disposes of an object with delete.
            body += f"    ~{t.simple}() override {{ Dispose(); }}\n"
        for member, owned in sm.collections[d.name]:
            body += (f"    IdCollection<{self.type_ref(owned)}> *{member}() "
                     f"{{ return new IdCollection<{self.type_ref(owned)}>(); }}\n")
        for member, owned in sm.owned_objects[d.name]:
            body += f"    {self.type_ref(owned)} *{member}();\n"
        return f"class {t.simple} : {bases}\n{{\npublic:\n{body}}};\n"

    def in_namespace(self, ns, text):
        if not ns:
            return text
        return f"namespace {ns[0]} {{\n" + self.in_namespace(ns[1:], text) + "}\n"

    def nested_type_owners(self, d):
        """The other classes whose enums and structs the class's members and
        its own structs name: C++ needs them complete first."""
        refs = [p.ref for m in d.methods for p in m.params if p.kind in ("enum", "struct")]
        for s in self.sm.nested[d.name]["structs"]:
            refs += [f["type"] for f in s["fields"]
                     if f["kind"] in ("enum", "struct") and "type" in f]
        owners = [self.sm.tname(ref).outer for ref in refs]
        return [o for o in owners if o is not None and o != d.name]

    def order(self):
        """Descriptions with every base class before the class deriving from it,
        and every class before those that use its enums and structs."""
        done, out = set(), []

        def visit(d):
            if d.name in done:
                return
            done.add(d.name)
            for dep in [d.parent] + d.interfaces + self.nested_type_owners(d):
                if dep in self.sm.classes:
                    visit(self.sm.classes[dep])
            out.append(d)

        for d in self.m.descriptions:
            visit(d)
        return out

    def files(self):
        sm = self.sm
        fwd = []
        for d in self.m.descriptions:
            t = sm.names[d.name]
            fwd.append(self.in_namespace(t.namespace, f"class {t.simple};\n"))
        decls = [self.in_namespace(sm.names[e["name"]].namespace, self.enum(e, ""))
                 for e in sm.top_enums]
        # Structs hold objects by pointer only, so they follow the forward
        # declarations; nested ones come with their class.
        decls += [self.in_namespace(sm.names[s["name"]].namespace, self.struct(s, ""))
                  for s in sm.top_structs]
        for d in self.order():
            decls.append(self.in_namespace(sm.names[d.name].namespace, self.class_decl(d)))
        defs = []
        for d in self.m.descriptions:
            if d.interface:
                continue
            cls = self.type_ref(d.name)
            skip = sm.nested_names(d)
            defs += [self.member_def(cls, o, m) for o, m in sm.members(d)
                     if m.journal not in skip]
        defs += [self.struct_def(s) for s in self.m.structs.values() for s in [s[1]]]
        for d in self.m.descriptions:
            for member, owned in sm.owned_objects[d.name]:
                ref = self.type_ref(owned)
                defs.append(f"inline {ref} *{self.type_ref(d.name)}::{member}() "
                            f"{{ return new {ref}(); }}\n")
        # The tagged classes by journal name, for the objects a journal finds
        # by sid.
        for d in self.m.descriptions:
            if d.interface or d.kind == "idclass" or not (
                    d.name == "Session" or self.derives_from(d, "TaggedObject")):
                continue
            ref = self.type_ref(d.name)
            var = "registered_" + re.sub(r"\W", "_", d.name)
            defs.append(f"namespace Stub {{\ninline const bool {var} = Register(\"{d.name}\", "
                        f"[]() -> TaggedObject * {{ return new {ref}(); }});\n}}\n")
        text = ("// Stubs of the bound classes, written by bindgen from their descriptions.\n"
                "#ifndef QXOPEN_STUBS_HXX\n#define QXOPEN_STUBS_HXX\n\n"
                "#include <QXOpen/stub_runtime.hxx>\n\nnamespace QXOpen {\n\n" +
                "".join(fwd) + "\n" + "\n".join(decls) + "\n" + "\n".join(defs) +
                "\n} // namespace QXOpen\n\n#endif\n")
        files = {os.path.join("QXOpen", "stubs.hxx"): text}
        # The journal includes one header per class it uses.
        for d in self.m.descriptions:
            header = re.sub(r"\.", "_", d.name) + ".hxx"
            files[os.path.join("QXOpen", header)] = "#include <QXOpen/stubs.hxx>\n"
        return files
