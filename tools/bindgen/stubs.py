"""Stubs of the bound classes, for the tests that compile journals.

A journal is a program against the host's automation classes. The tests
compile each journal they record (javac, Mono's mcs, g++) against stubs made
from the same descriptions the binding files come from, run it, and compare
the calls the stubs receive with the calls that were recorded. Each stub
member logs one line through its language's test runtime (the Stub class of
tests/journal_compile/runtime/) and answers fresh objects:

    <Class>.<Member>[:get|:set] <subject> <input>...

The names and shapes follow what the journal writers write for each
language: C# properties and `out` arguments, Java methods in lower case with
several outputs in one data object, C++ pointers and vectors with getters
and setters as functions.
"""

import os
import re

from bindgen import DescriptionError, short_name

# Length of the arrays a stub answers: journals index into them.
RESULT_ARRAY_LENGTH = 8
RUNTIME_BASES = {"Object", "TaggedObject", "TransientObject"}
# Names C# reads as keywords; a parameter of such a name is written @name.
CS_KEYWORDS = frozenset("""
abstract as base bool break byte case catch char checked class const continue decimal default
delegate do double else enum event explicit extern false finally fixed float for foreach goto if
implicit in int interface internal is lock long namespace new null object operator out override
params private protected public readonly ref return sbyte sealed short sizeof stackalloc static
string struct switch this throw true try typeof uint ulong unchecked unsafe ushort using virtual
void volatile while""".split())


def java_lower_leading(name):
    """The leading run of upper-case letters in lower case (GetOMSchema ->
    getOMSchema, OMClass -> omclass)."""
    i = 0
    while i < len(name) and name[i].isupper():
        i += 1
    return name[:i].lower() + name[i:]


def java_enum_member(member):
    out = []
    previous = ""
    for c in member:
        if c.isupper() and previous.islower():
            out.append("_")
        out.append(c.upper())
        previous = c
    return "".join(out)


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
        start = len(parts) - 1
        for i in range(len(parts)):
            if ".".join(parts[: i + 1]) in classes:
                start = i
                break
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
# What every language shares: the log call of a member


class Stubs:
    def __init__(self, sm):
        self.sm = sm
        self.m = sm.m

    def log_label(self, owner, m):
        suffix = {"get": ":get", "set": ":set"}.get(m.kind, "")
        return f"{owner}.{m.journal}{suffix}"

    def log_value(self, p, expr):
        """The runtime call that formats one input."""
        k = p.kind
        fn = {"int": "Int", "double": "Dbl", "logical": "Bool", "string": "Str",
              "text": "Str", "tag": "Obj", "ptr": "Obj", "idclass": "Id",
              "variant": "Var", "enum": "Enum", "struct": "Rec"}[k]
        if p.array:
            return self.array_log(fn, p, expr)
        return self.scalar_log(fn, p, expr)


# ---------------------------------------------------------------------------
# C#


class CsStubs(Stubs):
    def type_ref(self, name):
        t = self.sm.tname(name)
        return "QXOpen." + ".".join(t.namespace + t.classes)

    def element(self, p):
        k = p.kind
        if k == "int":
            return "int"
        if k == "double":
            return "double"
        if k == "logical":
            return "bool"
        if k in ("string", "text"):
            return "string"
        if k == "variant":
            return "object"
        return self.type_ref(p.ref)

    def ptype(self, p):
        return self.element(p) + ("[]" if p.array else "")

    def scalar_log(self, fn, p, expr):
        if fn == "Enum":
            return f"Stub.Int((int){expr})"
        if fn == "Rec":
            return f"{expr}.StubLog()"
        return f"Stub.{fn}({expr})"

    def array_log(self, fn, p, expr):
        if fn == "Enum":
            return f"Stub.Arr({expr}, element => Stub.Int((int)element))"
        if fn == "Rec":
            return f"Stub.Arr({expr}, element => element.StubLog())"
        return f"Stub.Arr({expr}, Stub.{fn})"

    def fresh(self, p):
        """An expression of a fresh value of the output's type."""
        e = self.element(p)
        if p.array:
            if p.kind in ("tag", "ptr", "idclass"):
                return f"Stub.NewArray<{e}>({RESULT_ARRAY_LENGTH})"
            return f"new {e}[{RESULT_ARRAY_LENGTH}]"
        if p.kind in ("tag", "ptr", "idclass"):
            return f"new {e}()"
        if p.kind in ("string", "text"):
            return '""'
        return f"default({e})"

    def log_call(self, owner, m, subject, inputs):
        args = [f'"{self.log_label(owner, m)}"', subject]
        args += [self.log_value(p, self.pname(p)) for p in inputs]
        return f"Stub.Log({', '.join(args)});"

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
                         f"{self.log_value(p, 'value')}); }}\n")
            out.append(text + "        }\n")
        return "".join(out)

    def enum(self, e, indent):
        members = ", ".join(f"{n} = {v}" for n, v in e["members"])
        return f"{indent}public enum {short_name(e['name'])} {{ {members} }}\n"

    def struct(self, s, indent):
        name = short_name(s["name"])
        fields = []
        for f in s["fields"]:
            fields.append((f["name"], self.field_type(f), f))
        text = f"{indent}public struct {name}\n{indent}{{\n"
        for fname, ftype, _ in fields:
            text += f"{indent}    public {ftype} {fname};\n"
        params = ", ".join(f"{t} p{i}" for i, (_, t, _) in enumerate(fields))
        assigns = " ".join(f"{n} = p{i};" for i, (n, _, _) in enumerate(fields))
        if fields:
            text += f"{indent}    public {name}({params}) {{ {assigns} }}\n"
        logs = ", ".join(self.field_log(f, fname) for fname, _, f in fields)
        text += f"{indent}    public string StubLog() {{ return Stub.Rec({logs}); }}\n"
        return text + f"{indent}}}\n"

    def field_type(self, f):
        k = f["kind"]
        t = {"int": "int", "double": "double", "logical": "bool", "string": "string",
             "text": "string"}.get(k)
        if t:
            return t
        return self.type_ref(f["type"]) if "type" in f else "IdObject"

    def field_log(self, f, name):
        k = f["kind"]
        if k == "enum":
            return f"Stub.Int((int){name})"
        if k == "struct":
            return f"{name}.StubLog()"
        return "Stub." + {"int": "Int", "double": "Dbl", "logical": "Bool", "string": "Str",
                          "text": "Str", "tag": "Obj", "idclass": "Id"}[k] + f"({name})"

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
        base = "BaseSession" if d.name == "Session" else (
            d.parent if d.parent in RUNTIME_BASES else self.type_ref(d.parent))
        if d.kind == "idclass":
            base = "IdObject"
        bases = [base] + [self.type_ref(i) for i in d.interfaces]
        body = nested
        if d.kind != "idclass":
            body += (f"        public static {t.simple} Get{t.simple}() "
                     f"{{ return Stub.Singleton<{t.simple}>(); }}\n")
        body += "".join(self.member(o, m) or "" for o, m in members)
        body += self.properties(members, skip)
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
        out = ["// Stubs of the bound classes, written by tools/bindgen for the journal tests.\n"
               "using System;\n\n"]
        for ns in sorted(by_ns):
            name = "QXOpen" + ("." + ns if ns else "")
            out.append(f"namespace {name}\n{{\n" + "\n".join(by_ns[ns]) + "}\n\n")
        return {"stubs.cs": "".join(out)}


# ---------------------------------------------------------------------------
# Java


class JavaStubs(Stubs):
    @staticmethod
    def runtime_base(name):
        return "Object" if name == "Object" else "qxopen." + name

    def package(self, t):
        return ".".join(["qxopen"] + [s.lower() for s in t.namespace])

    def type_ref(self, name):
        t = self.sm.tname(name)
        return self.package(t) + "." + ".".join(t.classes)

    def element(self, p):
        k = p.kind
        if k == "int":
            return "int"
        if k == "double":
            return "double"
        if k == "logical":
            return "boolean"
        if k in ("string", "text"):
            return "String"
        if k == "variant":
            return "Object"
        return self.type_ref(p.ref)

    def ptype(self, p):
        return self.element(p) + ("[]" if p.array else "")

    def scalar_log(self, fn, p, expr):
        if fn == "Enum":
            return f"Stub.Int({expr} == null ? 0 : {expr}.value)"
        if fn == "Rec":
            return f"Stub.RecOf({expr})"
        return f"Stub.{fn}({expr})"

    def array_log(self, fn, p, expr):
        if fn == "Enum":
            return f"Stub.Arr({expr}, element -> Stub.Int(element.value))"
        if fn == "Rec":
            return f"Stub.Arr({expr}, Stub::RecOf)"
        if p.kind in ("int", "double", "logical"):
            return f"Stub.{fn}Arr({expr})"
        return f"Stub.Arr({expr}, Stub::{fn})"

    def fresh(self, p):
        e = self.element(p)
        if p.array:
            if p.kind in ("tag", "ptr", "idclass", "struct"):
                return f"Stub.fill(new {e}[{RESULT_ARRAY_LENGTH}], {e}::new)"
            return f"new {e}[{RESULT_ARRAY_LENGTH}]"
        if p.kind in ("tag", "ptr", "idclass", "struct"):
            return f"new {e}()"
        if p.kind in ("string", "text"):
            return '""'
        if p.kind == "enum":
            return f"{e}.values()[0]"
        return {"int": "0", "double": "0.0", "logical": "false", "variant": "null"}[p.kind]

    def log_call(self, owner, m, subject, inputs):
        args = [f'"{self.log_label(owner, m)}"', subject]
        args += [self.log_value(p, p.cname) for p in inputs]
        return f"Stub.Log({', '.join(args)});"

    def name_of(self, m):
        if m.kind == "get":
            return java_lower_leading(m.journal)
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

    def field_type(self, f):
        k = f["kind"]
        t = {"int": "int", "double": "double", "logical": "boolean", "string": "String",
             "text": "String"}.get(k)
        if t:
            return t
        return self.type_ref(f["type"]) if "type" in f else "qxopen.IdObject"

    def field_log(self, f, name):
        k = f["kind"]
        if k == "enum":
            return f"Stub.Int({name} == null ? 0 : {name}.value)"
        if k == "struct":
            return f"Stub.RecOf({name})"
        return "Stub." + {"int": "Int", "double": "Dbl", "logical": "Bool", "string": "Str",
                          "text": "Str", "tag": "Obj", "idclass": "Id"}[k] + f"({name})"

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
        logs = ", ".join(self.field_log(f, fname) for fname, _, f in fields)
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
        # "Object" is java.lang.Object: a qxopen.Object would make the
        # journal's Object ambiguous.
        base = "qxopen.BaseSession" if d.name == "Session" else (
            self.runtime_base(d.parent) if d.parent in RUNTIME_BASES
            else self.type_ref(d.parent))
        if d.kind == "idclass":
            base = "qxopen.IdObject"
        impl = ""
        if d.interfaces:
            impl = " implements " + ", ".join(self.type_ref(i) for i in d.interfaces)
        body = nested + self.data_classes(d)
        body += "".join(self.member(d, o, m) for o, m in members)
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
    def type_ref(self, name):
        t = self.sm.tname(name)
        return "QXOpen::" + "::".join(t.namespace + t.classes)

    def element(self, p):
        k = p.kind
        if k == "int":
            return "int"
        if k == "double":
            return "double"
        if k == "logical":
            return "bool"
        if k in ("string", "text"):
            return "QXString"
        if k == "variant":
            return "Object"
        if k in ("tag", "ptr", "idclass"):
            return self.type_ref(p.ref) + " *"
        return self.type_ref(p.ref)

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

    def scalar_log(self, fn, p, expr):
        if fn == "Enum":
            return f"Stub::Int(static_cast<int>({expr}))"
        if fn == "Rec":
            return f"{expr}.StubLog()"
        return f"Stub::{fn}({expr})"

    def array_log(self, fn, p, expr):
        if fn == "Enum":
            return f"Stub::Arr({expr}, [](auto e) {{ return Stub::Int(static_cast<int>(e)); }})"
        if fn == "Rec":
            return f"Stub::Arr({expr}, [](const auto &e) {{ return e.StubLog(); }})"
        return f"Stub::Arr({expr}, [](const auto &e) {{ return Stub::{fn}(e); }})"

    def fresh(self, p):
        e = self.element(p)
        if p.array:
            if p.kind in ("tag", "ptr", "idclass"):
                base = e[:-2]
                return f"Stub::NewArray<{base}>({RESULT_ARRAY_LENGTH})"
            return f"std::vector<{e}>({RESULT_ARRAY_LENGTH})"
        if p.kind in ("tag", "ptr", "idclass"):
            return f"new {e[:-2]}()"
        return f"{e}()"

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
        args = [self.log_value(p, p.cname) for p in sm.inputs(m)]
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
        return f"inline {ret} {cls}::{head}\n{{\n" + "\n".join(body) + "\n}\n"

    def enum(self, e, indent):
        name = short_name(e["name"])
        members = ", ".join(f"{name}{n} = {v}" for n, v in e["members"])
        return f"{indent}enum {name} {{ {members} }};\n"

    def field_type(self, f):
        k = f["kind"]
        t = {"int": "int", "double": "double", "logical": "bool", "string": "QXString",
             "text": "QXString"}.get(k)
        if t:
            return t
        if "type" not in f:
            return "IdObject *"  # an id of a class the description does not name
        if k in ("tag", "idclass"):
            return self.type_ref(f["type"]) + " *"
        return self.type_ref(f["type"])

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
        logs = []
        for f in s["fields"]:
            k, n = f["kind"], f["name"]
            if k == "enum":
                logs.append(f"Stub::Int(static_cast<int>({n}))")
            elif k == "struct":
                logs.append(f"{n}.StubLog()")
            else:
                fn = {"int": "Int", "double": "Dbl", "logical": "Bool", "string": "Str",
                      "text": "Str", "tag": "Obj", "idclass": "Id"}[k]
                logs.append(f"Stub::{fn}({n})")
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
        base = "BaseSession" if d.name == "Session" else (
            d.parent if d.parent in RUNTIME_BASES else self.type_ref(d.parent))
        if d.kind == "idclass":
            base = "IdObject"
        bases = [f"public {base}"] + [f"public {self.type_ref(i)}" for i in d.interfaces]
        if d.kind != "idclass":
            body += (f"    static {t.simple} *Get{t.simple}() "
                     f"{{ return Stub::Singleton<{t.simple}>(); }}\n")
        body += "".join(self.member_decl(o, m, False) for o, m in members)
        for member, owned in sm.collections[d.name]:
            body += (f"    IdCollection<{self.type_ref(owned)}> *{member}() "
                     f"{{ return new IdCollection<{self.type_ref(owned)}>(); }}\n")
        for member, owned in sm.owned_objects[d.name]:
            body += f"    {self.type_ref(owned)} *{member}();\n"
        return f"class {t.simple} : {', '.join(bases)}\n{{\npublic:\n{body}}};\n"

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
        text = ("// Stubs of the bound classes, written by tools/bindgen for the journal tests.\n"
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
