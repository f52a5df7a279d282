"""The places of a translated journal the C# compiler decides.

C# is stricter than Visual Basic in two ways a journal meets at once: it
matches names with their case, and it converts fewer values without a
cast. The translation marks each value that goes to a parameter,
variable, element or operand (a value slot) and each name the journal
spells for a namespace, type or member (a name slot). The compiler's
errors name a place (line and column); the slot there is mended as
Visual Basic reads it, under the journal's own Option Strict, and the
journal is compiled again:

- a conversion Option Strict Off allows (a whole number for an enum, a
  double or a Boolean; a number for a string and back, rounding as the
  language does) gets the runtime call or cast that performs it;
  under Option Strict On only the widenings C# lacks do (an enum for its
  number as an Integer or wider, a Char for a String), and the rest is the
  journal's fault, also the literal 0 for an enum, which C# takes and
  Visual Basic does not (literal_zero);
- a name spelled in another case than the stubs' member, type or
  namespace of that name takes the stubs' spelling, when there is exactly
  one;
- a variable passed where the stubs take an output is passed as one (C#'s
  `out`), and only there: Visual Basic passes both alike;
- a method named without parentheses where a value is taken is called, as
  Visual Basic calls it (`If Not part.Modeling.GetHistoryMode Then`).
"""

import re

VALUE_START, VALUE_END, NAME_START, NAME_END = "\x01", "\x02", "\x04", "\x05"
CLOSE_VALUE = "\x03"
MARKER = re.compile("\x01([0-9]+)\x02|\x03|\x04([0-9]+)\x05")

INTEGRAL = {"int", "long", "short", "byte", "sbyte", "ushort", "uint", "ulong"}
FLOATING = {"double", "float", "decimal"}
NUMERIC = INTEGRAL | FLOATING
# The types an Integer (an enum's number) widens to.
INTEGER_WIDENINGS = {"int", "long"} | FLOATING
BUILTIN = NUMERIC | {"string", "bool", "char", "object", "dynamic", "null"}
VB_NAMES = {"int": "Integer", "long": "Long", "short": "Short", "byte": "Byte",
            "sbyte": "SByte", "ushort": "UShort", "uint": "UInteger", "ulong": "ULong",
            "double": "Double", "float": "Single", "decimal": "Decimal", "string": "String",
            "bool": "Boolean", "char": "Char", "object": "Object"}
# The System types a journal names, by the C# keyword for them.
KEYWORD_TYPES = {"double": "System.Double", "int": "System.Int32", "long": "System.Int64",
                 "string": "System.String", "bool": "System.Boolean", "object": "System.Object",
                 "char": "System.Char", "float": "System.Single", "short": "System.Int16",
                 "byte": "System.Byte", "decimal": "System.Decimal"}


def vb_type(name):
    return VB_NAMES.get(name, name[len("QXOpen."):] if name.startswith("QXOpen.") else name)


def conversion(source, target, strict):
    """The (prefix, suffix) that converts a value of the source type to the
    target type as Visual Basic does implicitly, else None."""
    if target in ("object", "dynamic"):
        return None
    enum_like = source not in BUILTIN
    # Widenings Visual Basic makes under any option: an enum's number (an
    # Integer) as a type at least as wide, a Char's one-character String.
    if enum_like and target in INTEGER_WIDENINGS:
        return f"(({target})(", "))"
    if source == "char" and target == "string":
        return "(", ").ToString()"
    if strict:
        return None
    if enum_like and target in NUMERIC:
        return f"(({target})(", "))"
    if enum_like and target == "string":
        return "__VB.CStr(", ")"
    if source in ("object", "dynamic"):
        return f"(({target})(", "))"
    if target == "string" and source in NUMERIC | {"bool"}:
        return "__VB.CStr(", ")"
    if target == "bool" and source in NUMERIC | {"string"}:
        return "__VB.CBool(", ")"
    if target in INTEGRAL and source in NUMERIC | {"string", "bool"}:
        return f"(({target})__VB.CLng(", "))"
    if target in FLOATING and source in NUMERIC | {"string", "bool"}:
        return f"(({target})__VB.CDbl(", "))"
    if target == "char" and source == "string":
        return "__VB.CChar(", ")"
    if target not in BUILTIN and source in INTEGRAL:
        # A whole number for an enum.
        return f"(({target})(", "))"
    return None


# The wrap of a literal 0 under Option Strict On, until the compiler names
# the type it goes to.
ZERO = ("__VB.NotConstant(", ")")


def literal_zero(slot, target):
    """Settles a literal 0 the compiler found going to the target type:
    answers True when it may be the constant 0 there (a number), False for
    an enum, which Visual Basic does not convert it to under Option Strict
    On; None when the slot is no such literal."""
    if slot["cast"] is not ZERO:
        return None
    if target not in BUILTIN:
        return False
    slot["cast"] = None
    return True


class Slots:
    """The value and name slots of a translation."""

    def __init__(self):
        self.slots = []
        self.strict = False

    def value(self, text, out=None):
        """A value slot; out, for a variable passed as an argument, whether
        it is passed as an output (the compiler's answer may change it).

        Under Option Strict On a literal 0 starts out as no constant: C#
        takes the constant 0 for any enum, Visual Basic does not, so the
        compiler is made to name the conversion (see literal_zero)."""
        cast = ZERO if self.strict and text == "0" else None
        self.slots.append({"kind": "value", "cast": cast, "out": out})
        return f"{VALUE_START}{len(self.slots) - 1}{VALUE_END}{text}{CLOSE_VALUE}"

    def name(self, text):
        self.slots.append({"kind": "name", "text": text})
        return f"{NAME_START}{len(self.slots) - 1}{NAME_END}"

    def render(self, text, places=None):
        """The C# of a translated line; places, when given, gets for each
        slot index the columns (1-based) where the slot begins and, for a
        value, negated, the column after its end."""
        out = []
        length = 0
        open_values = []
        at = 0
        for m in MARKER.finditer(text):
            piece = text[at:m.start()]
            out.append(piece)
            length += len(piece)
            at = m.end()
            if m.group(1) is not None:
                k = int(m.group(1))
                cast = self.slots[k]["cast"]
                if places is not None:
                    places.setdefault(k, []).append(length + 1)
                if self.slots[k]["out"]:
                    out.append("out ")
                    length += 4
                    if places is not None:
                        places[k].append(length + 1)
                if cast:
                    out.append(cast[0])
                    length += len(cast[0])
                if places is not None:
                    places[k].append(length + 1)
                open_values.append(k)
            elif m.group(2) is not None:
                k = int(m.group(2))
                if places is not None:
                    places.setdefault(k, []).append(length + 1)
                out.append(self.slots[k]["text"])
                length += len(self.slots[k]["text"])
            else:
                k = open_values.pop()
                cast = self.slots[k]["cast"]
                if cast:
                    out.append(cast[1])
                    length += len(cast[1])
                if places is not None:
                    places[k].append(-(length + 1))
        out.append(text[at:])
        return "".join(out)

    def at(self, text, column, kind):
        """The index of the slot of a kind at a column of a translated line:
        the one that begins there, else the innermost value around it (the
        compiler places a call at its method's name); else None."""
        places = {}
        self.render(text, places)
        around = None
        for k, columns in places.items():
            if self.slots[k]["kind"] != kind:
                continue
            if column in columns:
                return k
            ends = [-c for c in columns if c < 0]
            if ends and columns[0] <= column < ends[0]:
                if around is None or columns[0] >= places[around][0]:
                    around = k
        return around


class Names:
    """The names of the stubs' namespaces, types and members, read from
    the compiled stubs, to match a name spelled in another case."""

    def __init__(self, lines, imports, aliases=()):
        self.types = {}       # full name -> set of member names
        self.namespaces = set()
        for line in lines:
            parts = line.split(" ")
            if parts[0] == "T" and len(parts) == 2:
                self.types.setdefault(parts[1], set())
                pieces = parts[1].split(".")
                for n in range(1, len(pieces)):
                    self.namespaces.add(".".join(pieces[:n]))
            elif parts[0] == "M" and len(parts) == 3:
                self.types.setdefault(parts[1], set()).add(parts[2])
        self.imports = ["", "QXOpen"] + list(imports)
        self.aliases = set(aliases)

    def members(self, type_name):
        return self.types.get(KEYWORD_TYPES.get(type_name, type_name), set())

    def children(self, namespace):
        prefix = namespace + "."
        out = set()
        for name in list(self.types) + list(self.namespaces):
            if name.startswith(prefix) and "." not in name[len(prefix):]:
                out.add(name[len(prefix):])
        return out

    def heads(self):
        out = set(self.aliases)
        for namespace in self.imports:
            out |= self.children(namespace) if namespace else {
                n.split(".")[0] for n in list(self.types) + list(self.namespaces)}
        return out

    def spelling(self, code, message, written):
        """The stubs' spelling of a name the compiler could not find, when
        exactly one differs from it in case only; else None."""
        m = re.search(r"Type `([^']+)' does not contain a definition for|"
                      r"^`([^']+)' does not contain a definition for", message)
        if code in ("CS1061", "CS0117") and m:
            candidates = self.members(m.group(1) or m.group(2))
        elif code == "CS0234":
            m = re.search(r"in the namespace `([^']+)'", message)
            candidates = self.children(m.group(1)) if m else set()
        elif code == "CS0426":
            m = re.search(r"in the type `([^']+)'", message)
            candidates = self.members(m.group(1)) if m else set()
        elif code in ("CS0103", "CS0246"):
            candidates = self.heads()
        else:
            return None
        found = {c for c in candidates if c.lower() == written.lower() and c != written}
        return found.pop() if len(found) == 1 else None


# Lists the public names of the stubs and of the System types journals
# use: "T type" and "M type member", one a line.
NAME_LISTER = r"""
using System;
using System.Reflection;
static class NameLister {
    static void List(Type t) {
        string name = t.FullName.Replace('+', '.');
        Console.WriteLine("T " + name);
        var flags = BindingFlags.Public | BindingFlags.Instance | BindingFlags.Static |
                    BindingFlags.FlattenHierarchy;
        foreach (var m in t.GetMembers(flags))
            Console.WriteLine("M " + name + " " + m.Name);
        foreach (var i in t.GetInterfaces())
            foreach (var m in i.GetMembers())
                Console.WriteLine("M " + name + " " + m.Name);
    }
    static void Main(string[] args) {
        foreach (var t in Assembly.LoadFrom(args[0]).GetExportedTypes())
            List(t);
        foreach (var t in new[] { typeof(Math), typeof(double), typeof(int), typeof(long),
                                  typeof(string), typeof(bool), typeof(object), typeof(char),
                                  typeof(float), typeof(short), typeof(byte), typeof(decimal),
                                  typeof(Convert), typeof(Console), typeof(Exception),
                                  typeof(Array), typeof(DateTime), typeof(Environment) })
            List(t);
    }
}
"""
