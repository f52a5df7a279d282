"""The shape of a description: which tables and keys it may hold, of which
types, and which of them are names that end up in generated code.

A description is checked whole before anything is read from it, so that
each mistake is one line naming the file, the table and the key (and the
writer can take every value as the type it expects).
"""

import math
import re

C_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
# A journal name: identifiers joined by dots (Example.Gauge).
DOTTED = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*")
# A C++ type as written in a declaration (Orv::OM::Class, unsigned).
CPP_TYPE = re.compile(r"(?:(?:const|volatile|unsigned|signed|struct|enum) +)*"
                      r"(::)?[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*(<[^<>]*>)?"
                      r"( *[*&]( *const)?)*")
# The keywords of the languages generated code and journals are written in.
# C++ (up to C++20, with the alternative tokens): no name written bare may be one.
CPP_KEYWORDS = frozenset("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern
false float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr
operator or or_eq private protected public register reinterpret_cast requires return short signed
sizeof static static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq""".split())
# C#: a keyword is a name only written @name, which a journal never does.
CS_KEYWORDS = frozenset("""
abstract as base bool break byte case catch char checked class const continue decimal default
delegate do double else enum event explicit extern false finally fixed float for foreach goto if
implicit in int interface internal is lock long namespace new null object operator out override
params private protected public readonly ref return sbyte sealed short sizeof stackalloc static
string struct switch this throw true try typeof uint ulong unchecked unsafe ushort using virtual
void volatile while""".split())
# Java: its keywords and literals; the second set may name no type.
JAVA_KEYWORDS = frozenset("""
_ abstract assert boolean break byte case catch char class const continue default do double else
enum extends false final finally float for goto if implements import instanceof int interface long
native new null package private protected public return short static strictfp super switch
synchronized this throw throws transient true try void volatile while""".split())
JAVA_TYPE_WORDS = frozenset("var yield record sealed permits".split())
# Visual Basic, in lower case: it reads words without regard to case.
VB_KEYWORDS = frozenset(w.lower() for w in """
AddHandler AddressOf Alias And AndAlso As Boolean ByRef Byte ByVal Call Case Catch CBool CByte
CChar CDate CDbl CDec Char CInt Class CLng CObj Const Continue CSByte CShort CSng CStr CType CUInt
CULng CUShort Date Decimal Declare Default Delegate Dim DirectCast Do Double Each Else ElseIf End
EndIf Enum Erase Error Event Exit False Finally For Friend Function Get GetType GetXMLNamespace
Global GoSub GoTo Handles If Implements Imports In Inherits Integer Interface Is IsNot Let Lib
Like Long Loop Me Mod Module MustInherit MustOverride MyBase MyClass NameOf Namespace Narrowing
New Next Not Nothing NotInheritable NotOverridable Object Of On Operator Option Optional Or OrElse
Out Overloads Overridable Overrides ParamArray Partial Private Property Protected Public
RaiseEvent ReadOnly ReDim REM RemoveHandler Resume Return SByte Select Set Shadows Shared Short
Single Static Step Stop String Structure Sub SyncLock Then Throw To True Try TryCast TypeOf
UInteger ULong UShort Using Variant Wend When While Widening With WithEvents WriteOnly
Xor""".split())


def java_lower_leading(name):
    """A name as Java writes members: the leading run of upper-case letters
    in lower case (GetOMSchema -> getOMSchema, OMClass -> omclass)."""
    i = 0
    while i < len(name) and name[i].isupper():
        i += 1
    return name[:i].lower() + name[i:]


def java_enum_member(member):
    """An enum member as Java writes it (PointOnCurve -> POINT_ON_CURVE)."""
    out = []
    previous = ""
    for c in member:
        if c.isupper() and previous.islower():
            out.append("_")
        out.append(c.upper())
        previous = c
    return "".join(out)


class Key:
    """A key of a table: its type ("text", "name", "dotted", "ctype",
    "bool", "int", "number", "texts", "names", "dotteds", "members", or a Table for
    a list of tables) and whether it must be given."""

    def __init__(self, kind, required=False):
        self.kind = kind
        self.required = required


class Table:
    def __init__(self, keys, label=None, unique=False):
        self.keys = keys
        self.label = label  # a key whose value names an entry in messages
        self.unique = unique  # entries of one list have distinct labels


PARAM = Table({
    "name": Key("name", True), "kind": Key("text", True), "dir": Key("text"),
    "array": Key("bool"), "type": Key("dotted"), "count": Key("name"), "const": Key("bool"),
    "attribute": Key("int"), "non_null": Key("bool"), "adapter": Key("name"),
    "ctype": Key("ctype"),
}, "name", unique=True)

SCHEMA = {
    "class": (False, Table({
        "name": Key("dotted", True), "token": Key("name", True), "parent": Key("dotted", True),
        "interface": Key("bool"), "kind": Key("text"), "object_type": Key("ctype"),
        "includes": Key("texts"), "depends": Key("dotteds"), "lookups": Key("dotteds"),
        "interfaces": Key("dotteds"), "attribute": Key("int"), "this_accessor": Key("text"),
        "creator": Key("text"), "creator_method": Key("dotted"), "print_short_name": Key("bool"),
        "owns": Key(Table({"class": Key("dotted", True), "member": Key("name", True)}, "class")),
    })),
    "enum": (True, Table({
        "name": Key("dotted", True), "c_name": Key("name", True),
        "members": Key("members", True),
    }, "name")),
    "struct": (True, Table({
        "name": Key("dotted", True), "c_name": Key("name", True),
        "fields": Key(Table({"name": Key("name", True), "kind": Key("text", True),
                             "type": Key("dotted")}, "name", unique=True), True),
    }, "name")),
    "adapter": (True, Table({
        "name": Key("name", True), "returns": Key("ctype"), "args": Key("texts"),
    }, "name")),
    "method": (True, Table({
        "journal": Key("name", True), "stem": Key("name", True), "kind": Key("text"),
        "subject": Key("text"), "subject_type": Key("ctype"), "entry_number": Key("int"),
        "dispose": Key("bool"), "print_name": Key("text"), "print": Key("bool"),
        "tolerance": Key("number"), "tolerance_type": Key("text"), "params": Key(PARAM),
    }, "stem")),
    "direct_entry": (True, Table({
        "name": Key("name", True), "impl": Key("name", True),
        "subject_type": Key("ctype", True), "params": Key(PARAM),
    }, "name")),
}

# Names that are written into C or C++ as they are (not through a prefix):
# they may not be keywords.
BARE_NAMES = {("enum", "c_name"), ("struct", "c_name"), ("adapter", "name"),
              ("direct_entry", "name"), ("direct_entry", "impl")}


class SchemaError(Exception):
    pass


def type_fault(kind, value):
    """What is wrong with a value of a key of the kind, else None."""
    if kind in ("text", "ctype", "name", "dotted"):
        if not isinstance(value, str):
            return f"must be a text, not {value!r}"
        if kind == "name" and not C_IDENTIFIER.fullmatch(value):
            return f"must be an identifier (letters, digits, '_'), not {value!r}"
        if kind == "dotted" and not DOTTED.fullmatch(value):
            return f"must be identifiers joined by '.', not {value!r}"
        if kind == "ctype" and not CPP_TYPE.fullmatch(value.strip()):
            return f"must be a C++ type name, not {value!r}"
        return None
    if kind == "bool":
        return None if isinstance(value, bool) else f"must be true or false, not {value!r}"
    if kind == "int":
        ok = isinstance(value, int) and not isinstance(value, bool)
        return None if ok else f"must be a whole number, not {value!r}"
    if kind == "number":
        ok = isinstance(value, (int, float)) and not isinstance(value, bool)
        if ok and not math.isfinite(value):
            return f"must be a finite number, not {value!r}"
        return None if ok else f"must be a number, not {value!r}"
    if kind in ("texts", "names", "dotteds"):
        if not isinstance(value, list):
            return f"must be a list, not {value!r}"
        element = kind[:-1]
        for i, item in enumerate(value):
            fault = type_fault(element, item)
            if fault:
                return f"entry {i + 1} {fault}"
        return None
    if kind == "members":
        if not isinstance(value, list):
            return f"must be a list of [name, value] pairs, not {value!r}"
        first = {}
        for i, item in enumerate(value):
            if (not isinstance(item, list) or len(item) != 2 or type_fault("name", item[0])
                    or type_fault("int", item[1])):
                return (f"entry {i + 1} must be a pair of an identifier and a whole number, "
                        f"not {item!r}")
            if item[0] in first:
                return f"entry {i + 1} names {item[0]!r} again (entry {first[item[0]] + 1})"
            first[item[0]] = i
        return None
    raise AssertionError(kind)


def check_table(raw, table, where, name):
    """Checks one table; where names it in messages, name is its own name
    in the schema (for the keywords rule)."""
    if not isinstance(raw, dict):
        raise SchemaError(f"{where}: must be a table, not {raw!r}")
    for key in raw:
        if key not in table.keys:
            raise SchemaError(f"{where}: unknown key '{key}' (known: "
                              f"{', '.join(sorted(table.keys))})")
    for key, spec in table.keys.items():
        if key not in raw:
            if spec.required:
                raise SchemaError(f"{where}: '{key}' is missing")
            continue
        value = raw[key]
        if isinstance(spec.kind, Table):
            if not isinstance(value, list):
                raise SchemaError(f"{where}: '{key}' must be a list of tables, not {value!r}")
            first = {}
            for i, item in enumerate(value):
                label = f"{where} '{key}' {entry_label(item, spec.kind, i)}"
                check_table(item, spec.kind, label, key)
                name = item.get(spec.kind.label)
                if spec.kind.unique and name in first:
                    raise SchemaError(f"{label}: '{spec.kind.label}' {name!r} is the name of "
                                      f"entry {first[name] + 1} too")
                first.setdefault(name, i)
            continue
        fault = type_fault(spec.kind, value)
        if fault:
            raise SchemaError(f"{where}: '{key}' {fault}")
        if (name, key) in BARE_NAMES and value in CPP_KEYWORDS:
            raise SchemaError(f"{where}: '{key}' may not be the C++ keyword {value!r}")


def entry_label(raw, table, i):
    label = f"{i + 1}"
    if isinstance(raw, dict) and table.label and isinstance(raw.get(table.label), str):
        label += f" ({raw[table.label]})"
    return label


def check_description(raw, where):
    """Checks a description's tables and keys; raises SchemaError naming
    the first mistake."""
    for key in raw:
        if key not in SCHEMA:
            raise SchemaError(f"{where}: unknown table [{key}] (known: "
                              f"{', '.join(sorted(SCHEMA))})")
    if "class" not in raw:
        raise SchemaError(f"{where}: no [class] table")
    for key, (is_list, table) in SCHEMA.items():
        if key not in raw:
            continue
        value = raw[key]
        if not is_list:
            check_table(value, table, f"{where} [{key}]", key)
            continue
        if not isinstance(value, list):
            raise SchemaError(f"{where}: [[{key}]] must be a list of tables")
        for i, item in enumerate(value):
            check_table(item, table, f"{where} [[{key}]] {entry_label(item, table, i)}", key)


# Where each name of a description is written bare, and in what form: as a
# list of (language, written form) pairs. A name that reads as a keyword in
# one of them is refused; no escape is written (C# @name, Visual Basic
# [name]), since the journals the library writes name it as described.
# Parameters are left out: the writers escape them where a language allows
# (a C++ or C# keyword gets a trailing '_' or an '@'), so only Java's
# keywords, which have no escape, are refused.

def namespace_length(parts, classes):
    """How many parts of a dotted type name form its namespace: those before
    the first that names a described class (all but the last when none
    does)."""
    for i in range(len(parts)):
        if ".".join(parts[: i + 1]) in classes:
            return i
    return len(parts) - 1


def type_name_forms(name, classes):
    """A class, enum or struct name: each part in C++, C# and Java; the parts
    before the first that names a described class are a namespace, which
    Java writes in lower case as a package. Visual Basic journals write the
    first part bare (Dim x As Demo.Widget) and read any word after a dot as
    a name."""
    parts = name.split(".")
    namespace = namespace_length(parts, classes)
    forms = [("Visual Basic", parts[0])]
    for i, part in enumerate(parts):
        forms += [("C++", part), ("C#", part)]
        forms.append(("Java", part.lower()) if i < namespace else ("Java type", part))
    return forms


def member_forms(name, kind="get"):
    """A member (method, property, struct field, owned collection): C# names
    it as described; C++ and Java name a setter Set<name> and set<name>,
    anything else <name> and <name> with its leading capitals in lower case."""
    if kind == "set":
        return [("C#", name)]
    return [("C#", name), ("C++", name), ("Java", java_lower_leading(name))]


def reads_as_keyword(language, written):
    if language == "Visual Basic":
        return written.lower() in VB_KEYWORDS
    if language == "Java type":
        return written in JAVA_KEYWORDS or written in JAVA_TYPE_WORDS
    return written in {"C++": CPP_KEYWORDS, "C#": CS_KEYWORDS, "Java": JAVA_KEYWORDS}[language]


def check_keyword(where, what, name, forms):
    for language, written in forms:
        if reads_as_keyword(language, written):
            language = "Java" if language == "Java type" else language
            said = (f"is a keyword of {language}" if written == name else
                    f"is written {written!r} in {language}, a keyword there")
            raise SchemaError(f"{where}: {what} {name!r} {said}; rename it")


def check_names(raw, where, classes):
    """Checks that no name of a description (already checked by
    check_description) reads as a keyword where it is written; classes are
    the journal names of every described class."""
    c = raw["class"]
    check_keyword(f"{where} [class]", "'name'", c["name"], type_name_forms(c["name"], classes))
    for i, owned in enumerate(c.get("owns", [])):
        check_keyword(f"{where} [class] 'owns' {i + 1} ({owned['class']})", "'member'",
                      owned["member"], member_forms(owned["member"]))
    for key in ("enum", "struct", "method"):
        for i, item in enumerate(raw.get(key, [])):
            label = f"{where} [[{key}]] {entry_label(item, SCHEMA[key][1], i)}"
            if key != "method":
                check_keyword(label, "'name'", item["name"],
                              type_name_forms(item["name"], classes))
            for j, (member, _) in enumerate(item.get("members", [])):
                check_keyword(label, f"'members' entry {j + 1}", member,
                              [("C#", member), ("Java", java_enum_member(member))])
            for j, field in enumerate(item.get("fields", [])):
                check_keyword(f"{label} 'fields' {j + 1} ({field['name']})", "'name'",
                              field["name"], member_forms(field["name"]))
            if key == "method":
                check_keyword(label, "'journal'", item["journal"],
                              member_forms(item["journal"], item.get("kind", "method")))
            for j, param in enumerate(item.get("params", [])):
                check_keyword(f"{label} 'params' {j + 1} ({param['name']})", "'name'",
                              param["name"], [("Java", param["name"])])
