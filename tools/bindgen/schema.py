"""The shape of a description: which tables and keys it may hold, of which
types, and which of them are names that end up in generated code.

A description is checked whole before anything is read from it, so that
each mistake is one line naming the file, the table and the key (and the
writer can take every value as the type it expects).
"""

import re

C_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
# A journal name: identifiers joined by dots (Example.Gauge).
DOTTED = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*")
# A C++ type as written in a declaration (Orv::OM::Class, unsigned).
CPP_TYPE = re.compile(r"(?:(?:const|volatile|unsigned|signed|struct|enum) +)*"
                      r"(::)?[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*(<[^<>]*>)?"
                      r"( *[*&]( *const)?)*")
# Words C and C++ keep for themselves: no generated name may be one.
C_KEYWORDS = frozenset("""
alignas alignof and asm auto bool break case catch char char16_t char32_t class const
constexpr const_cast continue decltype default delete do double dynamic_cast else enum explicit
export extern false float for friend goto if inline int long mutable namespace new noexcept not
nullptr operator or private protected public register reinterpret_cast return short signed
sizeof static static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while xor""".split())


class Key:
    """A key of a table: its type ("text", "name", "dotted", "ctype",
    "bool", "int", "number", "texts", "names", "dotteds", "members", or a Table for
    a list of tables) and whether it must be given."""

    def __init__(self, kind, required=False):
        self.kind = kind
        self.required = required


class Table:
    def __init__(self, keys, label=None):
        self.keys = keys
        self.label = label  # a key whose value names an entry in messages


PARAM = Table({
    "name": Key("name", True), "kind": Key("text", True), "dir": Key("text"),
    "array": Key("bool"), "type": Key("dotted"), "count": Key("name"), "const": Key("bool"),
    "attribute": Key("int"), "non_null": Key("bool"), "adapter": Key("name"),
    "ctype": Key("ctype"),
}, "name")

SCHEMA = {
    "class": (False, Table({
        "name": Key("dotted", True), "token": Key("name", True), "parent": Key("dotted", True),
        "interface": Key("bool"), "kind": Key("text"), "object_type": Key("ctype"),
        "includes": Key("texts"), "depends": Key("dotteds"), "lookups": Key("dotteds"),
        "interfaces": Key("dotteds"), "attribute": Key("int"), "this_accessor": Key("text"),
        "creator": Key("text"), "print_short_name": Key("bool"),
        "owns": Key(Table({"class": Key("dotted", True), "member": Key("name", True)}, "class")),
    })),
    "enum": (True, Table({
        "name": Key("dotted", True), "c_name": Key("name", True),
        "members": Key("members", True),
    }, "name")),
    "struct": (True, Table({
        "name": Key("dotted", True), "c_name": Key("name", True),
        "fields": Key(Table({"name": Key("name", True), "kind": Key("text", True),
                             "type": Key("dotted")}, "name"), True),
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
BARE_NAMES = {("enum", "c_name"), ("struct", "c_name"), ("fields", "name"),
              ("adapter", "name"), ("direct_entry", "name"), ("direct_entry", "impl")}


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
        for i, item in enumerate(value):
            if (not isinstance(item, list) or len(item) != 2 or type_fault("name", item[0])
                    or type_fault("int", item[1])):
                return (f"entry {i + 1} must be a pair of an identifier and a whole number, "
                        f"not {item!r}")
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
            for i, item in enumerate(value):
                check_table(item, spec.kind, f"{where} '{key}' {entry_label(item, spec.kind, i)}",
                            key)
            continue
        fault = type_fault(spec.kind, value)
        if fault:
            raise SchemaError(f"{where}: '{key}' {fault}")
        if (name, key) in BARE_NAMES and value in C_KEYWORDS:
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
