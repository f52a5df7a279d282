"""Visual Basic expressions, read into C# without recursion.

An expression is read left to right with two stacks a level (operators and
values) and a stack of levels, one for each open parenthesis, argument
list, index or array literal, so that no depth of nesting reaches Python's
recursion limit. Operators are applied with Visual Basic's precedence and
each result is parenthesised, so C#'s own precedence never decides. The
operators whose meaning differs between the languages (+ with a string,
&, /, \\, comparisons, Not) become calls of the journal's runtime class
(vb_runtime.py), whose overloads do what Visual Basic does.

Every value that goes to a parameter, a variable, an element or an
operand of a runtime call is a value slot, and every name the journal
spells for a member or type is a name slot (vb_slots.py): the compiler's
answer at their place decides a conversion Option Strict Off allows, or
the case of a name, which Visual Basic does not mind.
"""

import re

# The kinds of the tokens of a logical line: a TEXT is a whole string
# expression (literals, constants and ChrW joined by "&"), as UTF-16 units;
# a CHAR a Char literal ("x"c).
WORD, NUMBER, STRING, PUNCT, TEXT, CHAR = range(6)

RUNTIME = "__VB"

# Visual Basic's names of the types C# spells with a keyword.
TYPES = {"integer": "int", "double": "double", "string": "string", "boolean": "bool",
         "object": "object", "long": "long", "short": "short", "single": "float",
         "byte": "byte", "char": "char", "date": "System.DateTime", "decimal": "decimal",
         "sbyte": "sbyte", "ushort": "ushort", "uinteger": "uint", "ulong": "ulong"}
LITERALS = {"nothing": "null", "true": "true", "false": "false"}
# Binary operators by precedence (higher binds tighter).
PRECEDENCE = {"^": 10, "*": 8, "/": 8, "\\": 7, "mod": 6, "+": 5, "-": 5, "&": 4,
              "<<": 3, ">>": 3, "=": 2, "<>": 2, "<": 2, ">": 2, "<=": 2, ">=": 2,
              "is": 2, "isnot": 2, "like": 2, "and": 1, "andalso": 1, "or": 0.5,
              "orelse": 0.5, "xor": 0.25}
UNARY = {"-": 9, "+": 9, "not": 1.5}
# Comparisons, as C# writes them (the runtime class's Compare makes them).
COMPARISONS = {"=": "==", "<>": "!=", "<": "<", ">": ">", "<=": "<=", ">=": ">="}
# Conversion functions of the language, done by the runtime class.
CONVERSIONS = {"cint": "CInt", "clng": "CLng", "cdbl": "CDbl", "csng": "CSng", "cstr": "CStr",
               "cbool": "CBool", "cshort": "CShort", "cbyte": "CByte", "cobj": "CObj",
               "cdec": "CDec", "cchar": "CChar", "ubound": "UBound", "lbound": "LBound"}
# Functions of the language's runtime library this reader does not carry.
LIBRARY = frozenset("""len left right mid trim ltrim rtrim instr instrrev ucase lcase chr chrw asc
ascw str val format isnothing isnumeric isarray isdbnull msgbox inputbox now today timer int fix
cdate cvar ctype iif replace split join space strdup strcomp strreverse lset rset hex oct
typename vartype isdate rnd randomize sgn sqr array getobject createobject environ shell
filelen dir kill beep choose switch partition""".split())
# Words that begin an expression form this reader does not carry.
UNREAD_WORDS = {"addressof": "AddressOf", "typeof": "TypeOf", "gettype": "GetType",
                "if": "the If operator", "function": "lambda expressions",
                "sub": "lambda expressions", "from": "query expressions",
                "aggregate": "query expressions", "nameof": "NameOf", "await": "Await",
                "mybase": "MyBase", "myclass": "MyClass", "me": "Me", "global": "Global"}


class TranslationFault(Exception):
    """The journal's fault at the line being read."""


class NotRead(Exception):
    """A construct of the language this reader does not carry."""


def cs_string(units):
    """A C# literal of UTF-16 code units."""
    out = ['"']
    for u in units:
        c = chr(u)
        if c == '"' or c == "\\":
            out.append("\\" + c)
        elif 0x20 <= u < 0x7F:
            out.append(c)
        else:
            out.append(f"\\u{u:04x}")
    out.append('"')
    return "".join(out)


def cs_number(text):
    """A number of the journal as C# reads it (the same value and type)."""
    m = (re.fullmatch(r"&([Hh])([0-9A-Fa-f]+)([SsIiLl]?)", text)
         or re.fullmatch(r"&([Oo])([0-7]+)([SsIiLl]?)", text))
    if text.startswith("&") and not m:
        raise TranslationFault(f"'{text}' is not a number")
    if m:
        value = int(m.group(2), 16 if m.group(1) in "Hh" else 8)
        long_type = m.group(3) in ("L", "l")
        bits = 64 if long_type else 32
        if value >= 1 << bits:
            raise TranslationFault(f"the number '{text}' is too large")
        # A hex or octal literal is the bits of its type: &HFFFFFFFF is -1.
        if value >= 1 << (bits - 1):
            value -= 1 << bits
        return f"({value}L)" if long_type else f"({value})"
    m = re.fullmatch(r"([0-9]+)([SsIiLl%&]?)", text)
    if m:
        suffix = "L" if m.group(2) in ("L", "l", "&") else ""
        return m.group(1) + suffix
    m = re.fullmatch(r"([0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)([RrDd#!Ff@]?)", text)
    if not m:
        raise NotRead(f"the number literal '{text}'")
    digits = m.group(1)
    suffix = m.group(2).lower()
    if suffix in ("d", "@"):
        return digits + "m"
    if suffix in ("f", "!"):
        return digits + "f"
    if "." not in digits and "e" not in digits.lower():
        digits += ".0"
    return digits


class Level:
    """One level of nesting: the whole expression, a parenthesis, the
    arguments of a call, the index of an array, an array literal or the
    value of a CType, DirectCast or TryCast."""

    def __init__(self, kind, callee=None, procedure=None, start=0):
        self.kind = kind
        self.callee = callee
        self.procedure = procedure  # a user's own Sub or Function
        self.ops = []     # (operator, precedence, unary)
        self.values = []  # C# texts
        self.items = []   # finished arguments, elements or indexes
        self.item_start = start
        self.size = None  # of an array literal with a bound


class ExpressionReader:
    """Reads one expression from tokens[at:], up to a stop word at the top
    level or the end; answers its C# text (see read)."""

    def __init__(self, translation, tokens, at=0, stops=(), array_type=None):
        self.tr = translation
        self.t = tokens
        self.i = at
        self.stops = stops
        self.array_type = array_type

    def peek(self, k=0):
        return self.t[self.i + k] if self.i + k < len(self.t) else (None, None)

    def word(self, k=0):
        kind, text = self.peek(k)
        return text.lower() if kind == WORD else None

    def punct(self, k=0):
        kind, text = self.peek(k)
        return text if kind == PUNCT else None

    def where(self):
        kind, text = self.peek()
        if kind is None:
            return "at the end of the statement"
        return f"before '{text}'" if kind != TEXT else "before a string"

    def expect(self, text):
        if self.punct() != text:
            raise TranslationFault(f"'{text}' expected {self.where()}")
        self.i += 1

    def type_name(self):
        """A type: a dotted name, perhaps with "()" for an array."""
        kind, text = self.peek()
        if kind != WORD:
            raise TranslationFault("a type name expected " + self.where())
        self.i += 1
        parts = [text]
        while self.punct() == "." and self.peek(1)[0] == WORD:
            self.i += 2
            parts.append(self.t[self.i - 1][1])
        if self.punct() == "(" and self.punct(1) == ",":
            raise NotRead("arrays of more than one dimension")
        if self.punct() == "(" and self.punct(1) == ")":
            self.i += 2
            return self.tr.cs_type(parts) + "[]"
        if self.punct() == "(" and self.word(1) == "of":
            raise NotRead("generic types")
        return self.tr.cs_type(parts)

    def binary_operator(self):
        """The binary operator at the reader and its width in tokens."""
        p = self.punct()
        if p in ("<", ">") and self.punct(1) in ("=", ">", "<"):
            pair = p + self.punct(1)
            if pair in PRECEDENCE:
                return pair, 2
        if p in PRECEDENCE:
            return p, 1
        w = self.word()
        if w in PRECEDENCE and w not in self.stops:
            return w, 1
        return None, 0

    # ---- reading ----

    def read(self):
        """The C# of the expression; the reader stops before a stop word or
        the end of the statement (see self.i)."""
        levels = [Level("top", start=self.i)]
        expecting_value = True
        while True:
            level = levels[-1]
            if expecting_value:
                if self.unary(level):
                    continue
                opened = self.operand(level, levels)
                if opened:
                    continue
                expecting_value = self.postfix(levels)
                continue
            op, width = self.binary_operator()
            if op is not None:
                self.i += width
                self.push_operator(level, op, PRECEDENCE[op], False)
                expecting_value = True
                continue
            p = self.punct()
            if level.kind == "top":
                self.reduce(level, -1)
                if len(level.values) != 1:
                    raise TranslationFault("an expression expected " + self.where())
                return level.values[0]
            if p == "," and level.kind == "cast":
                self.i += 1
                self.reduce(level, -1)
                if len(level.values) != 1:
                    raise TranslationFault("an expression expected " + self.where())
                type_name = self.type_name()
                self.expect(")")
                levels.pop()
                value = level.values[0]
                levels[-1].values.append(f"(({value}) as {type_name})" if level.callee == "trycast"
                                         else f"(({type_name})({value}))")
                expecting_value = self.postfix(levels)
                continue
            if p == "," and level.kind in ("args", "index", "list"):
                self.i += 1
                self.finish_item(level)
                expecting_value = not self.empty_argument(level)
                continue
            closing = {"paren": ")", "args": ")", "index": ")", "list": "}",
                       "cast": ","}[level.kind]
            if p != closing:
                raise TranslationFault(f"'{closing}' expected {self.where()}")
            self.i += 1
            levels.pop()
            levels[-1].values.append(self.close(level))
            expecting_value = self.postfix(levels)

    def empty_argument(self, level):
        if level.kind == "args" and self.punct() in (",", ")"):
            raise NotRead("an argument left out")
        return False

    def unary(self, level):
        w, p = self.word(), self.punct()
        op = "not" if w == "not" else p if p in ("-", "+") else None
        if op is None:
            return False
        self.i += 1
        level.ops.append((op, UNARY[op], True))
        return True

    def operand(self, level, levels):
        """Reads the operand at the reader onto the level; True when it
        opened a level instead (its value comes when that level closes)."""
        kind, text = self.peek()
        if kind is None:
            raise TranslationFault("an expression expected at the end of the statement")
        if kind == TEXT:
            self.i += 1
            level.values.append(cs_string(text))
            return False
        if kind == NUMBER:
            self.i += 1
            level.values.append(cs_number(text))
            return False
        if kind == CHAR:
            self.i += 1
            level.values.append(f"'\\u{ord(text[0]) if text else 0:04x}'")
            return False
        if kind == PUNCT and text == "(":
            self.i += 1
            levels.append(Level("paren", start=self.i))
            return True
        if kind == PUNCT and text == "{":
            self.i += 1
            element = self.literal_type(levels)
            if self.punct() == "}":
                self.i += 1
                level.values.append(f"new {element or 'object'}[0]")
                return False
            levels.append(Level("list", callee=element, start=self.i))
            return True
        if kind == PUNCT and text == "." and self.peek(1)[0] == WORD:
            self.i += 2
            member = self.tr.name_slot(self.t[self.i - 1][1])
            level.values.append(self.tr.with_subject() + "." + member)
            return False
        if kind != WORD:
            raise TranslationFault("an expression expected " + self.where())
        lower = text.lower()
        if lower in LITERALS:
            self.i += 1
            level.values.append(LITERALS[lower])
            return False
        if lower == "new":
            self.i += 1
            return self.new(level, levels)
        if lower in ("ctype", "directcast", "trycast") and self.punct(1) == "(":
            self.i += 2
            levels.append(Level("cast", callee=lower, start=self.i))
            return True
        if lower in UNREAD_WORDS:
            raise NotRead(UNREAD_WORDS[lower])
        if lower in CONVERSIONS and self.punct(1) == "(":
            self.i += 2
            levels.append(Level("args", callee=f"{RUNTIME}.{CONVERSIONS[lower]}", start=self.i))
            return True
        if lower in LIBRARY and self.tr.lookup(text) is None:
            raise NotRead(f"the runtime function {text}")
        self.i += 1
        if lower in TYPES and self.punct() == ".":
            level.values.append(TYPES[lower])
            return False
        variable = self.tr.lookup(text)
        if variable is not None:
            level.values.append(variable.cs_name)
            return False
        procedure = self.tr.procedure(text)
        if procedure is not None:
            level.values.append(procedure.name)
            return False
        level.values.append(self.tr.name_slot(text))
        return False

    def literal_type(self, levels):
        """The element type of an array literal that is the whole
        expression of a typed declaration, else None (C# infers it)."""
        return self.array_type if len(levels) == 1 and not levels[0].ops else None

    def bounded_array(self, type_name):
        """The array of "New T(bound) {...}" at "(" (its size) when braces
        follow the parenthesis, else None."""
        depth, close = 0, None
        for k in range(self.i, len(self.t)):
            if self.t[k][0] == PUNCT and self.t[k][1] == "(":
                depth += 1
            elif self.t[k][0] == PUNCT and self.t[k][1] == ")":
                depth -= 1
                if depth == 0:
                    close = k
                    break
        if close is None or self.t[close + 1:close + 2] != [(PUNCT, "{")]:
            return None
        bound, end = self.tr.expression(self.t, self.i + 1)
        if end != close:
            if self.t[end] == (PUNCT, ","):
                raise NotRead("arrays of more than one dimension")
            raise TranslationFault("')' expected " + self.where())
        self.i = close + 1
        return f"({bound}) + 1"

    def new(self, level, levels):
        type_name = self.type_name()
        if type_name == "dynamic":
            type_name = "object"
        size = None
        if self.punct() == "(" and not type_name.endswith("[]"):
            size = self.bounded_array(type_name)
            if size is not None:
                type_name += "[]"
        if self.punct() == "{":
            if not type_name.endswith("[]"):
                raise NotRead("New with an object initialiser")
            self.i += 1
            levels.append(Level("list", callee=type_name[:-2], start=self.i))
            levels[-1].size = size
            if self.punct() == "}":
                self.i += 1
                levels.pop()
                level.values.append(f"new {type_name[:-2]}[{size or 0}]")
                return False
            return True
        if type_name.endswith("[]"):
            # "New T()" without braces constructs a T.
            type_name = type_name[:-2]
            level.values.append(f"new {type_name}()")
            return False
        if self.punct() == "(":
            self.i += 1
            levels.append(Level("args", callee=f"new {type_name}", start=self.i))
            if self.punct() == ")":
                self.i += 1
                levels.pop()
                level.values.append(f"new {type_name}()")
                return False
            return True
        level.values.append(f"new {type_name}()")
        return False

    def postfix(self, levels):
        """Reads member accesses, calls and indexes after an operand;
        answers whether a value is expected next (a level was opened)."""
        level = levels[-1]
        while True:
            if self.punct() == "." and self.peek(1)[0] == WORD:
                self.i += 2
                level.values[-1] += "." + self.tr.name_slot(self.t[self.i - 1][1])
                continue
            if self.punct() == "(":
                callee = level.values.pop()
                self.i += 1
                previous = self.t[self.i - 2]
                variable = self.tr.lookup(previous[1]) if previous[0] == WORD else None
                if variable is not None and callee == variable.cs_name and variable.is_array:
                    kind = "index"
                elif variable is not None and callee == variable.cs_name and variable.result_of:
                    callee = variable.result_of.name
                    kind = "args"
                else:
                    kind = "args"
                procedure = self.tr.procedure(previous[1]) if previous[0] == WORD else None
                if procedure is not None and callee != procedure.name:
                    procedure = None
                levels.append(Level(kind, callee=callee, procedure=procedure, start=self.i))
                if self.punct() == ")":
                    self.i += 1
                    levels.pop()
                    level.values.append(self.close_call(kind, callee, []))
                    continue
                if kind == "args":
                    self.empty_argument(levels[-1])
                return True
            return False

    def push_operator(self, level, op, precedence, unary):
        self.reduce(level, precedence)
        level.ops.append((op, precedence, unary))

    def reduce(self, level, precedence):
        """Applies the level's operators that bind at least as tightly."""
        while level.ops and level.ops[-1][1] >= precedence:
            op, _, unary = level.ops.pop()
            if unary:
                if not level.values:
                    raise TranslationFault("an expression expected " + self.where())
                value = level.values.pop()
                level.values.append(self.tr.unary(op, value))
                continue
            if len(level.values) < 2:
                raise TranslationFault("an expression expected " + self.where())
            right = level.values.pop()
            left = level.values.pop()
            level.values.append(self.tr.binary(op, left, right))

    def finish_item(self, level):
        """Ends one argument, index or element of the level."""
        self.reduce(level, -1)
        if len(level.values) != 1:
            raise TranslationFault("an expression expected " + self.where())
        value = level.values.pop()
        tokens = self.t[level.item_start:self.i - 1]
        level.items.append(self.tr.argument(level, value, tokens))
        level.item_start = self.i

    def close(self, level):
        """The C# of a level just closed."""
        if level.kind == "paren":
            self.reduce(level, -1)
            if len(level.values) != 1:
                raise TranslationFault("an expression expected " + self.where())
            return "(" + level.values[0] + ")"
        self.finish_item(level)
        if level.kind == "list":
            element = level.callee
            if level.size is not None:
                return f"new {element}[{level.size}] {{{', '.join(level.items)}}}"
            return f"new {element + '[]' if element else '[]'} {{{', '.join(level.items)}}}"
        return self.close_call(level.kind, level.callee, level.items)

    def close_call(self, kind, callee, items):
        if kind == "index":
            return f"{callee}[{', '.join(items)}]"
        return f"{callee}({', '.join(items)})"
