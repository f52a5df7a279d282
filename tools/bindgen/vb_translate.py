"""Visual Basic journal statements, translated into C#.

A Visual Basic journal is checked by what its statements do: each logical
line of the journal becomes one line of C# that does the same, preceded by
a `#line` directive naming the journal's line, and the C# is compiled
against the C# journal stubs and run. The C# compiler then names, at the
journal's own line, a member the stubs do not have, a wrong argument count,
an unknown enum member, a variable used before it is declared or declared
twice; the stubs log the calls the journal makes, to compare with the calls
the host made.

The translation reads the statement shapes journals are made of (the
header, Module and Sub, Dim declarations, calls, property and array element
assignments, Try/Catch, If, For, While, Throw) and checks their blocks
itself: each block closed by its own End (or Next) in order, nothing but
blank lines and comments after End Module, and no block left open at the
end of the file. Anything else is a fault of its line.

The rules of the language it carries over: keywords in any case; an
argument that is a variable declared without a value is an output (C#'s
`out`); a name followed by parentheses indexes an array variable and calls
anything else; Option Strict Off lets a whole number stand for an enum
(the compiler is told the enum type at that argument, and the journal is
compiled again with the cast).
"""

import re

# The kinds of the tokens of a logical line: a TEXT is a whole string
# expression (literals, constants and ChrW joined by "&"), as UTF-16 units.
WORD, NUMBER, STRING, PUNCT, TEXT = range(5)

# Visual Basic's names of the types C# spells with a keyword.
TYPES = {"integer": "int", "double": "double", "string": "string", "boolean": "bool",
         "object": "object", "long": "long", "short": "short", "single": "float",
         "byte": "byte", "char": "char", "date": "DateTime", "decimal": "decimal"}
# Words of expressions.
LITERALS = {"nothing": "null", "true": "true", "false": "false", "me": "this"}
BINARY = {"and": "&", "or": "|", "andalso": "&&", "orelse": "||", "xor": "^", "mod": "%",
          "=": "==", "<>": "!=", "&": "+", "+": "+", "-": "-", "*": "*", "/": "/",
          "<": "<", ">": ">", "<=": "<=", ">=": ">=", "is": "==", "isnot": "!="}
# Runtime members whose Visual Basic spelling differs in case from C#'s.
RUNTIME_NAMES = {("math", "pi"): "PI"}
# The blocks a journal opens, and the words that close them.
BLOCK_ENDS = {"module": "End Module", "sub": "End Sub", "try": "End Try", "if": "End If",
              "for": "Next", "while": "End While", "with": "End With",
              "function": "End Function", "select": "End Select", "using": "End Using"}


class TranslationFault(Exception):
    pass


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
    t = text
    if re.fullmatch(r"[0-9]+", t):
        return t
    m = re.fullmatch(r"([0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)([RrDd#]?)", t)
    if not m:
        raise TranslationFault(f"the number '{text}' is not one a journal writes")
    digits = m.group(1)
    if "." not in digits and "e" not in digits.lower():
        digits += ".0"
    return digits


# Words C# keeps that Visual Basic lets a variable be named (a journal
# names arrays after parameters): written @word.
CS_ONLY_KEYWORDS = frozenset("""
abstract as base bool break case checked const continue decimal default delegate do double
event explicit extern fixed float foreach goto implicit in int internal is lock long namespace
null object operator out override params private protected public readonly ref return sbyte
sealed short sizeof stackalloc static string struct switch this throw try typeof uint ulong
unchecked unsafe ushort using virtual void volatile while""".split())


class Variable:
    def __init__(self, name, is_array, assigned, line):
        self.name = "@" + name if name in CS_ONLY_KEYWORDS else name
        self.is_array = is_array
        self.assigned = assigned
        self.line = line


class Block:
    def __init__(self, kind, line, name=None):
        self.kind = kind
        self.line = line
        self.name = name
        self.variables = {}


class Expression:
    """Translates the tokens of one expression, left to right."""

    def __init__(self, translation, tokens, at=0):
        self.tr = translation
        self.t = tokens
        self.i = at

    def peek(self, k=0):
        return self.t[self.i + k] if self.i + k < len(self.t) else (None, None)

    def word(self, k=0):
        kind, text = self.peek(k)
        return text.lower() if kind == WORD else None

    def punct(self, k=0):
        kind, text = self.peek(k)
        return text if kind == PUNCT else None

    def take(self):
        token = self.peek()
        self.i += 1
        return token

    def expect(self, text):
        if self.punct() != text:
            raise TranslationFault(f"'{text}' expected {self.where()}")
        self.i += 1

    def where(self):
        kind, text = self.peek()
        if kind is None:
            return "at the end of the statement"
        return f"before '{text}'" if kind != TEXT else "before a string"

    def done(self):
        return self.i >= len(self.t)

    def binary_operator(self):
        p = self.punct()
        if p in ("<", ">") and self.punct(1) in ("=", ">") and (p, self.punct(1)) != (">", ">"):
            return p + self.punct(1), 2
        if p in BINARY:
            return p, 1
        w = self.word()
        if w in BINARY:
            return w, 1
        return None, 0

    def expression(self):
        out = [self.unary()]
        while True:
            op, width = self.binary_operator()
            if op is None:
                break
            self.i += width
            out.append(BINARY[op])
            out.append(self.unary())
        return " ".join(out)

    def unary(self):
        if self.word() == "not":
            self.i += 1
            return "!(" + self.unary() + ")"
        if self.punct() in ("-", "+"):
            sign = self.take()[1]
            return sign + self.unary()
        return self.postfix()

    def arguments(self, allow_out):
        """The arguments in parentheses (the "(" already taken)."""
        args = []
        if self.punct() == ")":
            self.i += 1
            return args
        while True:
            args.append(self.argument(allow_out))
            if self.punct() == ",":
                self.i += 1
                continue
            self.expect(")")
            return args

    def argument(self, allow_out):
        kind, text = self.peek()
        following = self.punct(1)
        if allow_out and kind == WORD and following in (",", ")"):
            variable = self.tr.lookup(text)
            if variable is not None and not variable.assigned:
                # A variable declared without a value receives an output.
                self.i += 1
                variable.assigned = True
                return "out " + variable.name
        return self.value()

    def value(self):
        """An expression whose value goes to a variable, element or
        parameter of a type it does not name."""
        value = self.expression()
        if re.fullmatch(r"-?[0-9]+", value):
            return self.tr.whole_number_marker(value)
        return value

    def type_name(self):
        """A type: a dotted name, perhaps with "()" for an array."""
        kind, text = self.take()
        if kind != WORD:
            raise TranslationFault("a type name expected")
        parts = [text]
        while self.punct() == "." and self.peek(1)[0] == WORD:
            self.i += 1
            parts.append(self.take()[1])
        array = False
        if self.punct() == "(" and self.punct(1) == ")":
            self.i += 2
            array = True
        return self.tr.cs_type(".".join(parts)) + ("[]" if array else "")

    def primary(self):
        kind, text = self.peek()
        if kind is None:
            raise TranslationFault("an expression expected at the end of the statement")
        if kind == TEXT:
            self.i += 1
            return cs_string(text)
        if kind == NUMBER:
            self.i += 1
            return cs_number(text)
        if kind == PUNCT and text == "(":
            self.i += 1
            inner = self.expression()
            self.expect(")")
            return "(" + inner + ")"
        if kind != WORD:
            raise TranslationFault(f"an expression expected {self.where()}")
        lower = text.lower()
        self.i += 1
        if lower in LITERALS:
            return LITERALS[lower]
        if lower == "new":
            type_name = self.type_name()
            args = []
            if self.punct() == "(":
                self.i += 1
                args = self.arguments(False)
            return f"new {type_name}({', '.join(args)})"
        if lower in ("ctype", "directcast", "trycast") and self.punct() == "(":
            self.i += 1
            value = self.expression()
            self.expect(",")
            type_name = self.type_name()
            self.expect(")")
            return f"(({type_name})({value}))"
        if lower in TYPES and self.punct() == ".":
            return TYPES[lower]
        variable = self.tr.lookup(text)
        if variable is not None:
            if not variable.assigned and not self.tr.assigning:
                raise TranslationFault(f"'{text}' is used before it is given a value")
            return variable.name
        return text

    def postfix(self):
        out = self.primary()
        previous_name = self.t[self.i - 1][1] if self.t[self.i - 1][0] == WORD else None
        indexable = previous_name is not None and self.tr.is_array(previous_name)
        while True:
            if self.punct() == "." and self.peek(1)[0] == WORD:
                member = self.peek(1)[1]
                self.i += 2
                key = (out.lower(), member.lower())
                out += "." + RUNTIME_NAMES.get(key, member)
                indexable = False
            elif self.punct() == "(":
                self.i += 1
                if indexable:
                    index = self.arguments(False)
                    out += "[" + ", ".join(self.tr.plain(a) for a in index) + "]"
                else:
                    out += "(" + ", ".join(self.arguments(True)) + ")"
                indexable = False
            else:
                return out


class Translation:
    """The C# of a journal's logical lines, and the faults of its blocks."""

    def __init__(self, statements, path):
        self.statements = statements
        self.path = path
        self.faults = []
        self.blocks = []
        self.module_ended_at = None
        self.imports = []
        self.body = []
        self.assigning = False
        # Whole numbers passed as arguments: Option Strict Off converts them
        # to an enum the parameter names; the compiler's answer at their
        # place gives the type (see cast_whole_numbers).
        self.whole_numbers = []
        self.current_line = 0
        self.last_line = statements[-1][0] if statements else 0

    # ---- variables ----

    def lookup(self, name):
        lower = name.lower()
        for block in reversed(self.blocks):
            if lower in block.variables:
                return block.variables[lower]
        return None

    def is_array(self, name):
        v = self.lookup(name)
        return v is not None and v.is_array

    def declare(self, name, is_array, assigned):
        if not self.blocks:
            raise TranslationFault("a declaration outside Sub")
        previous = self.lookup(name)
        if previous is not None:
            raise TranslationFault(
                f"'{name}' is declared again (it was declared at line {previous.line})")
        variable = Variable(name, is_array, assigned, self.current_line)
        self.blocks[-1].variables[name.lower()] = variable
        return variable.name

    def cs_type(self, name):
        return TYPES.get(name.lower(), name)

    # ---- whole numbers as enums ----

    def whole_number_marker(self, value):
        index = len(self.whole_numbers)
        self.whole_numbers.append({"value": value, "line": self.current_line, "cast": None})
        return f"\0{index}\0"

    def plain(self, text):
        return re.sub(r"\0([0-9]+)\0", lambda m: self.whole_numbers[int(m.group(1))]["value"],
                      text)

    # ---- blocks ----

    def open_block(self, kind, name=None):
        self.blocks.append(Block(kind, self.current_line, name))

    def close_block(self, kind, words):
        if not self.blocks:
            raise TranslationFault(f"'{words}' closes no block")
        block = self.blocks[-1]
        if block.kind != kind:
            raise TranslationFault(
                f"'{words}' closes the {block.kind.capitalize()} of line {block.line} "
                f"({BLOCK_ENDS[block.kind]} expected)")
        self.blocks.pop()
        if kind == "module":
            self.module_ended_at = self.current_line

    def inside(self, kind):
        return any(b.kind == kind for b in self.blocks)

    # ---- statements ----

    def statement(self, tokens):
        """The C# of one logical line."""
        e = Expression(self, tokens)
        w = e.word()
        if self.module_ended_at is not None:
            raise TranslationFault(f"a statement after End Module (line {self.module_ended_at})")
        if w == "option" and not self.blocks:
            if (len(tokens) == 3 and tokens[1][0] == WORD and tokens[2][0] == WORD
                    and tokens[2][1].lower() in ("on", "off")):
                return ""
            raise TranslationFault("an Option statement other than 'Option <name> On|Off'")
        if w == "imports":
            if self.blocks or self.body:
                raise TranslationFault("Imports after the module began")
            e.i += 1
            name = self.dotted(e)
            self.imports.append(name)
            return ""
        if w == "module":
            if self.blocks:
                raise TranslationFault("a Module inside a block")
            e.i += 1
            name = self.dotted(e)
            self.open_block("module", name)
            return f"public static class {name} {{"
        if w == "end":
            e.i += 1
            what = e.word()
            if what not in BLOCK_ENDS or BLOCK_ENDS[what] == "Next":
                raise TranslationFault("'End' of no block a journal opens")
            e.i += 1
            self.finish(e)
            self.close_block(what, BLOCK_ENDS[what])
            return "}"
        if w == "next":
            e.i += 1
            if e.peek()[0] == WORD:
                e.i += 1
            self.finish(e)
            self.close_block("for", "Next")
            return "}"
        if not self.blocks:
            raise TranslationFault("a statement outside Module")
        if w == "sub":
            if self.blocks[-1].kind != "module":
                raise TranslationFault("a Sub outside Module, or inside another Sub")
            e.i += 1
            name = e.take()[1]
            if e.punct() == "(":
                e.i += 1
                e.expect(")")
            self.finish(e)
            self.open_block("sub", name)
            return f"public static void {name}() {{"
        if not self.inside("sub"):
            raise TranslationFault("a statement outside Sub")
        if w == "dim":
            return self.dim(e)
        if w == "try":
            e.i += 1
            self.finish(e)
            self.open_block("try")
            return "try {"
        if w == "catch":
            return self.catch(e)
        if w == "finally":
            e.i += 1
            self.finish(e)
            self.reopen("try", "Finally")
            return "} finally {"
        if w == "if":
            e.i += 1
            condition = e.expression()
            if e.word() != "then":
                raise TranslationFault("'Then' expected " + e.where())
            e.i += 1
            if not e.done():
                raise TranslationFault("a statement after Then (journals write If blocks)")
            self.open_block("if")
            return f"if ({condition}) {{"
        if w in ("elseif", "else"):
            e.i += 1
            self.reopen("if", "Else")
            if w == "else":
                if e.word() == "if":
                    raise TranslationFault("'Else If' (ElseIf expected)")
                self.finish(e)
                return "} else {"
            condition = e.expression()
            if e.word() != "then":
                raise TranslationFault("'Then' expected " + e.where())
            e.i += 1
            self.finish(e)
            return f"}} else if ({condition}) {{"
        if w == "for":
            return self.for_loop(e)
        if w == "while":
            e.i += 1
            condition = e.expression()
            self.finish(e)
            self.open_block("while")
            return f"while ({condition}) {{"
        if w == "throw":
            e.i += 1
            value = e.expression()
            self.finish(e)
            return f"throw {value};"
        if w == "call":
            e.i += 1
        return self.simple(e)

    def dotted(self, e):
        kind, text = e.take()
        if kind != WORD:
            raise TranslationFault("a name expected")
        parts = [text]
        while e.punct() == "." and e.peek(1)[0] == WORD:
            e.i += 1
            parts.append(e.take()[1])
        self.finish(e)
        return ".".join(parts)

    def finish(self, e):
        if not e.done():
            raise TranslationFault(f"unexpected '{e.peek()[1]}'"
                                   if e.peek()[0] != TEXT else "an unexpected string")

    def reopen(self, kind, words):
        if not self.blocks or self.blocks[-1].kind != kind:
            inner = self.blocks[-1] if self.blocks else None
            where = ""
            if inner:
                where = f" (the {inner.kind.capitalize()} of line {inner.line} is open)"
            raise TranslationFault(f"'{words}' outside {kind.capitalize()}{where}")
        # A new part of the block has its own variables.
        self.blocks[-1].variables = {}

    def dim(self, e):
        e.i += 1
        kind, name = e.take()
        if kind != WORD:
            raise TranslationFault("a variable name expected after Dim")
        bound = None
        array = False
        if e.punct() == "(":
            e.i += 1
            array = True
            if e.punct() != ")":
                bound = e.expression()
            e.expect(")")
        if e.word() != "as":
            raise TranslationFault("'As' expected " + e.where())
        e.i += 1
        if e.word() == "new":
            e.i += 1
            type_name = e.type_name()
            args = []
            if e.punct() == "(":
                e.i += 1
                args = e.arguments(False)
            self.finish(e)
            name = self.declare(name, False, True)
            return f"{type_name} {name} = new {type_name}({', '.join(args)});"
        type_name = e.type_name()
        if type_name.endswith("[]"):
            array = True
            type_name = type_name[:-2]
        declared = type_name + ("[]" if array else "")
        if bound is not None:
            self.finish(e)
            name = self.declare(name, True, True)
            return f"{declared} {name} = new {type_name}[({self.plain(bound)}) + 1];"
        if e.punct() == "=":
            e.i += 1
            value = e.value()
            self.finish(e)
            name = self.declare(name, array, True)
            return f"{declared} {name} = {value};"
        self.finish(e)
        name = self.declare(name, array, False)
        return f"{declared} {name};"

    def catch(self, e):
        e.i += 1
        kind, name = e.take()
        if kind != WORD or e.word() != "as":
            raise TranslationFault("'Catch <name> As <type>' expected")
        e.i += 1
        type_name = e.type_name()
        self.finish(e)
        self.reopen("try", "Catch")
        variable = Variable(name, False, True, self.current_line)
        self.blocks[-1].variables[name.lower()] = variable
        return f"}} catch ({type_name} {variable.name}) {{"

    def for_loop(self, e):
        e.i += 1
        kind, name = e.take()
        if kind != WORD:
            raise TranslationFault("a loop variable expected after For")
        type_name = None
        if e.word() == "as":
            e.i += 1
            type_name = e.type_name()
        e.expect("=")
        start = self.plain(e.expression())
        if e.word() != "to":
            raise TranslationFault("'To' expected " + e.where())
        e.i += 1
        end = self.plain(e.expression())
        step = "1"
        if e.word() == "step":
            e.i += 1
            step = self.plain(e.expression())
        self.finish(e)
        if type_name is None and self.lookup(name) is None:
            raise TranslationFault(f"'{name}' is not declared")
        self.open_block("for")
        if type_name is not None:
            name = self.declare(name, False, True)
            head = f"{type_name} {name} = {start}"
        else:
            variable = self.lookup(name)
            variable.assigned = True
            name = variable.name
            head = f"{name} = {start}"
        condition = f"({step}) >= 0 ? {name} <= {end} : {name} >= {end}"
        return f"for ({head}; {condition}; {name} += {step}) {{"

    def simple(self, e):
        """A call, or an assignment to a variable, property or element."""
        depth = 0
        split = None
        for k in range(e.i, len(e.t)):
            kind, text = e.t[k]
            if kind == PUNCT and text == "(":
                depth += 1
            elif kind == PUNCT and text == ")":
                depth -= 1
            elif kind == PUNCT and text == "=" and depth == 0:
                split = k
                break
        if split is None:
            value = e.expression()
            self.finish(e)
            return value + ";"
        target = Expression(self, e.t[:split], e.i)
        # A variable given a value, or one whose fields are given theirs (a
        # structure declared without a value is filled field by field).
        variable = None
        if target.peek()[0] == WORD:
            variable = self.lookup(target.peek()[1])
        self.assigning = True
        try:
            lhs = target.expression()
        finally:
            self.assigning = False
        self.finish(target)
        e.i = split + 1
        rhs = e.value()
        self.finish(e)
        if variable is not None:
            variable.assigned = True
        return f"{lhs} = {rhs};"

    # ---- the whole journal ----

    def translate(self):
        for line, tokens in self.statements:
            self.current_line = line
            try:
                text = self.statement(tokens)
            except TranslationFault as fault:
                self.faults.append(f"line {line}: {fault}")
                if self.module_ended_at is not None:
                    continue
                text = None
            if text:
                self.body.append((line, text))
        if self.module_ended_at is None and not self.blocks:
            self.faults.append(f"line {self.last_line}: no Module in the journal")
        for block in reversed(self.blocks):
            self.faults.append(
                f"line {self.last_line}: the file ends inside the {block.kind.capitalize()} of "
                f"line {block.line} ({BLOCK_ENDS[block.kind]} missing)")
        return self

    def csharp(self):
        """The C# text; whole numbers cast where the compiler asked."""
        path = self.path.replace("\\", "\\\\").replace('"', '\\"')
        out = [f"using {name};" for name in self.imports]
        out.append("namespace QXOpen {")
        for line, text in self.body:
            out.append(f'#line {line} "{path}"')
            out.append(self.with_numbers(text))
        out.append("#line default")
        out.append("}")
        return "\n".join(out) + "\n"

    def with_numbers(self, text):
        def number(m):
            n = self.whole_numbers[int(m.group(1))]
            if n["cast"] is None:
                return n["value"]
            return f"(({n['cast']})({n['value']}))"
        return re.sub(r"\0([0-9]+)\0", number, text)

    def number_at(self, line, column):
        """The whole number written at a column of the C# line of a journal
        line, else None."""
        for body_line, text in self.body:
            if body_line != line:
                continue
            plain = ""
            rest = text
            while True:
                m = re.search(r"\0([0-9]+)\0", rest)
                if m is None:
                    break
                plain += self.with_numbers(rest[:m.start()])
                n = self.whole_numbers[int(m.group(1))]
                start = len(plain) + 1
                written = self.with_numbers(m.group(0))
                if start == column:
                    return n
                plain += written
                rest = rest[m.end():]
        return None
