"""Visual Basic journal statements, translated into C#.

A Visual Basic journal is checked by what its statements do: each
statement of the journal becomes a line of C# that does the same, preceded
by a `#line` directive naming the journal's line, and the C# is compiled
against the C# journal stubs and run. The C# compiler then names, at the
journal's own line, a member the stubs do not have, a wrong argument count,
an unknown enum member or a value of the wrong type; the stubs log the
calls the journal makes, to compare with the calls the host made.

The statements read (keywords and names in any case, as the language
reads them; several statements on a line with ":"):
  Option Strict/Explicit/Infer/Compare, Imports (also an alias), Module,
  Sub and Function
  (ByVal and ByRef parameters, Return, a Function's value by its name),
  Dim (several names, As, As New, bounds, an initial value, none of them),
  ReDim and ReDim Preserve, assignments (also +=, -=, *=, /=, &=), calls
  (also with Call, and without parentheses), If blocks (Else If read as
  ElseIf) and single-line If (also inside another, or after its Else),
  For and For Each (Next with or without the loop's variables), While,
  Do ... Loop (While or Until at either end), Select Case (values, ranges,
  Is comparisons, Case Else), With, Try/Catch/Finally, Throw, Exit
  Sub/Function/For/Do/While/Select/Try.
The blocks are checked here: each closed by its own End (or Next or Loop)
in order, Next naming the loop's own variable, a For variable not that of
an enclosing loop, nothing but blank lines and
comments after End Module, and no block left open at the end of the file.
Any other statement, and the expression forms vb_expression.py does not
read, stop the reading at their line: the journal is then not checked
(see NotRead), rather than called broken.

The rules of the language it carries over besides: every variable is
declared once and starts with its type's default value; an argument that is
a variable declared without a value is an output (C#'s `out`); a name
followed by parentheses indexes an array variable and calls anything else;
the conversions the journal's Option Strict allows are made where the
compiler names them (vb_slots.py).
"""

from vb_blocks import BLOCK_ENDS, Block, Blocks
from vb_declarations import Declarations, Procedure, Variable
from vb_expression import (COMPARISONS, PUNCT, RUNTIME, TEXT, TYPES, WORD, ExpressionReader,
                           NotRead, TranslationFault)
from vb_runtime import runtime_class
from vb_slots import Slots

# Single-line Ifs are read into each other by recursion: bounded.
MAX_SINGLE_LINE_IFS = 50
MODIFIERS = {"public", "private", "friend", "shared", "protected"}
# Operators C# has with Visual Basic's meaning.
NATIVE = {"*": "*", "-": "-", "mod": "%", "<<": "<<", ">>": ">>", "and": "&", "or": "|",
          "xor": "^", "andalso": "&&", "orelse": "||"}
# Statements of the language this reader does not carry.
UNREAD_STATEMENTS = frozenset("""continue goto on resume stop erase static const using synclock
raiseevent addhandler removehandler class structure enum interface namespace property declare
delegate event mid error set let get inherits implements operator custom yield""".split())

class Translation(Declarations, Blocks):
    """The C# of a journal's logical lines, and the faults of its blocks."""

    def __init__(self, statements, path, not_read=None):
        """not_read: the construct not read that ends the statements given."""
        self.statements = statements
        self.path = path
        self.faults = []
        self.not_read = not_read  # (line, construct) of the first construct not read
        self.blocks = []
        self.module_ended_at = None
        self.imports = []
        self.aliases = []
        self.body = []
        self.slots = Slots()
        self.strict = False
        self.infer = False
        self.uses_dynamic = False
        self.counter = 0
        self.current_line = 0
        self.last_line = statements[-1][0] if statements else 0
        self.procedures = {}
        self.started = False  # a statement other than Option came

    # ---- names ----

    def lookup(self, name):
        lower = name.lower()
        for block in reversed(self.blocks):
            if lower in block.variables:
                return block.variables[lower]
        return None

    def procedure(self, name):
        return self.procedures.get(name.lower())

    def declare(self, name, cs_type, is_array, assigned):
        if not self.inside("sub", "function"):
            raise NotRead("declarations outside Sub and Function")
        previous = self.lookup(name)
        if previous is not None:
            raise TranslationFault(
                f"'{name}' is declared again (it was declared at line {previous.line})")
        variable = Variable(name, cs_type, is_array, assigned, self.current_line)
        self.blocks[-1].variables[name.lower()] = variable
        return variable

    def cs_type(self, parts):
        if len(parts) == 1 and parts[0].lower() == "object" and not self.strict:
            # Option Strict Off binds the members of an Object late.
            self.uses_dynamic = True
            return "dynamic"
        if len(parts) == 1 and parts[0].lower() in TYPES:
            return TYPES[parts[0].lower()]
        return ".".join(self.name_slot(p) for p in parts)

    def name_slot(self, name):
        return self.slots.name(name)

    def fresh(self, what):
        self.counter += 1
        return f"__{what}{self.counter}"

    def with_subject(self):
        for block in reversed(self.blocks):
            if block.kind == "with":
                return block.subject
        raise TranslationFault("a '.' member outside With")

    # ---- expressions ----

    def expression(self, tokens, at=0, stops=(), array_type=None):
        """The C# of the expression at tokens[at:] and the index after it."""
        reader = ExpressionReader(self, tokens, at, stops, array_type)
        return reader.read(), reader.i

    def value(self, tokens, at=0, array_type=None):
        """A whole-statement-rest expression as a value slot."""
        text, end = self.expression(tokens, at, array_type=array_type)
        self.finish(tokens, end)
        return self.slots.value(text)

    def binary(self, op, left, right):
        v = self.slots.value
        if op == "+":
            return f"{RUNTIME}.Add({v(left)}, {v(right)})"
        if op == "&":
            return f"{RUNTIME}.Cat({left}, {right})"
        if op == "/":
            return f"{RUNTIME}.Div({v(left)}, {v(right)})"
        if op == "\\":
            return f"{RUNTIME}.IntDiv({v(left)}, {v(right)})"
        if op == "^":
            return f"System.Math.Pow({v(left)}, {v(right)})"
        if op in COMPARISONS:
            return f"({RUNTIME}.Compare({left}, {right}) {COMPARISONS[op]} 0)"
        if op in ("is", "isnot"):
            return f"((object)({left}) {'==' if op == 'is' else '!='} (object)({right}))"
        if op == "like":
            raise NotRead("the Like operator")
        return f"({left} {NATIVE[op]} {right})"

    def unary(self, op, value):
        if op == "not":
            return f"{RUNTIME}.Not({self.slots.value(value)})"
        return f"({op}{value})"

    def argument(self, level, value, tokens):
        """The C# of one argument, index or element."""
        variable = None
        if len(tokens) == 1 and tokens[0][0] == WORD:
            variable = self.lookup(tokens[0][1])
        if level.kind == "args" and level.procedure is not None:
            index = len(level.items)
            by_ref = level.procedure.by_ref
            if index < len(by_ref) and by_ref[index]:
                if variable is not None or self.is_element(tokens):
                    if variable is not None:
                        variable.assigned = True
                    return "ref " + value
                raise NotRead("a ByRef argument that is not a variable or element")
            return self.slots.value(value)
        if (level.kind == "args" and variable is not None
                and not level.callee.startswith(("new ", RUNTIME))):
            # A variable declared without a value receives an output; the
            # compiler's answer tells where another does, or this one not.
            out = not variable.assigned
            variable.assigned = True
            return self.slots.value(value, out)
        return self.slots.value(value)

    def is_element(self, tokens):
        return (len(tokens) > 2 and tokens[0][0] == WORD and tokens[1] == (PUNCT, "(")
                and self.lookup(tokens[0][1]) is not None
                and self.lookup(tokens[0][1]).is_array)

    # ---- blocks ----

    def open_block(self, kind, name=None):
        block = Block(kind, self.current_line, name)
        self.blocks.append(block)
        return block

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
        return block

    def closing(self, block, text="}"):
        """The C# that ends a block: its label after it when Exit uses one."""
        return text + (f" {block.label}: ;" if block.label else "")

    def inside(self, *kinds):
        return any(b.kind in kinds for b in self.blocks)

    def innermost(self, *kinds):
        for block in reversed(self.blocks):
            if block.kind in kinds:
                return block
        return None

    # ---- statements ----

    def logical_line(self, tokens):
        """The C# statements of a logical line (":" separates them)."""
        if tokens[0][0] == WORD and len(tokens) > 1 and tokens[1] == (PUNCT, ":") and (
                len(tokens) == 2 or tokens[2] != (PUNCT, "=")):
            if tokens[0][1].lower() not in ("else", "try", "finally", "loop", "next", "do",
                                            "catch", "return", "throw"):
                raise NotRead("line labels")
        if tokens[0][0] == WORD and tokens[0][1].lower() == "if":
            then = self.single_line_then(tokens)
            if then is not None:
                return [self.single_line_if(tokens, then)]
        if self.word(tokens, 0) == "else" and self.word(tokens, 1) == "if":
            # "Else If c Then" is ElseIf; with statements after Then, an
            # Else whose first statement is a single-line If.
            then = self.single_line_then(tokens[1:])
            if then is None:
                return [self.else_([(WORD, "ElseIf")] + tokens[2:])]
            return [self.else_(tokens[:1]), self.single_line_if(tokens[1:], then)]
        out = []
        for part in self.split(tokens):
            out.append(self.statement(part))
        return out

    def split(self, tokens):
        parts, current = [], []
        for k, token in enumerate(tokens):
            if token == (PUNCT, ":"):
                if k + 1 < len(tokens) and tokens[k + 1] == (PUNCT, "="):
                    raise NotRead("named arguments")
                if current:
                    parts.append(current)
                current = []
            else:
                current.append(token)
        if current:
            parts.append(current)
        return parts

    def single_line_then(self, tokens):
        """The index of Then when statements follow it on the line."""
        depth = 0
        for k, (kind, text) in enumerate(tokens):
            if kind == PUNCT and text in "({":
                depth += 1
            elif kind == PUNCT and text in ")}":
                depth -= 1
            elif depth == 0 and kind == WORD and text.lower() == "then":
                return k if any(tok != (PUNCT, ":") for tok in tokens[k + 1:]) else None
        return None

    def single_line_if(self, tokens, then, nesting=0):
        if not self.inside("sub", "function"):
            raise TranslationFault("a statement outside Sub")
        if nesting > MAX_SINGLE_LINE_IFS:
            raise NotRead(f"single-line Ifs nested deeper than {MAX_SINGLE_LINE_IFS}")
        condition, end = self.expression(tokens, 1, stops=("then",))
        if end != then:
            raise TranslationFault("'Then' expected " + self.describe(tokens, end))
        rest = tokens[then + 1:]
        # Else belongs to the innermost If: one that begins a statement of
        # the Then part takes the rest of the line.
        depth, split, starts = 0, None, True
        for k, (kind, text) in enumerate(rest):
            if kind == PUNCT and text in "({":
                depth += 1
            elif kind == PUNCT and text in ")}":
                depth -= 1
            elif depth == 0 and kind == WORD and text.lower() == "if" and starts:
                break
            elif depth == 0 and kind == WORD and text.lower() == "else":
                split = k
                break
            starts = (kind, text) == (PUNCT, ":")
        parts = [rest] if split is None else [rest[:split], rest[split + 1:]]
        blocks = len(self.blocks)
        texts = []
        for part in parts:
            inner = self.single_line_statements(part, nesting)
            if len(self.blocks) != blocks:
                raise TranslationFault("a block statement in a single-line If")
            texts.append(" ".join(t for t in inner if t))
        text = f"if ({self.slots.value(condition)}) {{ {texts[0]} }}"
        if len(texts) > 1:
            text += f" else {{ {texts[1]} }}"
        return text

    def single_line_statements(self, part, nesting):
        """The C# of the statements of a single-line If's Then or Else part;
        an If among them is single-line too and takes the rest."""
        out = []
        at = 0
        while at < len(part):
            if self.word(part, at) == "if":
                then = self.single_line_then(part[at:])
                if then is not None:
                    out.append(self.single_line_if(part[at:], then, nesting + 1))
                    break
            end = at
            while end < len(part) and (part[end] != (PUNCT, ":")
                                       or part[end + 1:end + 2] == [(PUNCT, "=")]):
                end += 1
            out += [self.statement(p) for p in self.split(part[at:end + 1])]
            at = end + 1
        return out

    def describe(self, tokens, at):
        if at >= len(tokens):
            return "at the end of the statement"
        kind, text = tokens[at]
        return f"before '{text}'" if kind != TEXT else "before a string"

    def finish(self, tokens, at):
        if at < len(tokens):
            kind, text = tokens[at]
            raise TranslationFault(f"unexpected '{text}'" if kind != TEXT
                                   else "an unexpected string")

    def word(self, tokens, at):
        return tokens[at][1].lower() if at < len(tokens) and tokens[at][0] == WORD else None

    def statement(self, t):
        """The C# of one statement."""
        w = self.word(t, 0)
        if self.module_ended_at is not None:
            raise TranslationFault(f"a statement after End Module (line {self.module_ended_at})")
        select = self.blocks[-1] if self.blocks and self.blocks[-1].kind == "select" else None
        if select is not None and not select.cased and w not in ("case", "end"):
            raise TranslationFault("a statement between Select Case and its first Case")
        if w == "option":
            return self.option(t)
        self.started = True
        if w == "imports":
            if self.blocks:
                raise TranslationFault("Imports after the module began")
            if t[1:2] == [(PUNCT, "<")]:
                raise NotRead("Imports of an XML namespace")
            if t[2:3] == [(PUNCT, "=")] and self.word(t, 1) is not None:
                # An alias: the rest is a name, read as C# reads it inside
                # the stubs' namespace.
                self.aliases.append(t[1][1])
                target = self.dotted(t, 3).split(".")
                return f"using {t[1][1]} = {'.'.join(self.name_slot(p) for p in target)};"
            self.imports.append(self.dotted(t, 1))
            return ""
        at = 0
        while self.word(t, at) in MODIFIERS:
            at += 1
        w = self.word(t, at)
        if w == "module":
            if self.blocks:
                raise TranslationFault("a Module inside a block")
            name = self.dotted(t, at + 1)
            self.open_block("module", name)
            return f"public static class {name} {{"
        if w in ("sub", "function"):
            return self.procedure_head(t, at + 1, w)
        if at:
            raise NotRead(f"declarations outside Sub and Function")
        if w == "end":
            return self.end(t)
        if w == "next":
            return self.next(t)
        if w == "loop":
            return self.loop(t)
        if w in UNREAD_STATEMENTS:
            raise NotRead(f"the {t[0][1]} statement")
        if not self.blocks:
            raise TranslationFault("a statement outside Module")
        if not self.inside("sub", "function"):
            if w in ("dim", "private", "public"):
                raise NotRead("declarations outside Sub and Function")
            raise TranslationFault("a statement outside Sub")
        handler = {"dim": self.dim, "redim": self.redim, "try": self.try_, "catch": self.catch,
                   "finally": self.finally_, "if": self.if_, "elseif": self.else_,
                   "else": self.else_, "for": self.for_, "while": self.while_,
                   "do": self.do, "select": self.select, "case": self.case, "with": self.with_,
                   "exit": self.exit, "return": self.return_, "throw": self.throw}.get(w)
        if handler is not None:
            return handler(t)
        if w == "call":
            t = t[1:]
        return self.simple(t)

    def option(self, t):
        if self.started:
            raise TranslationFault("Option after other statements")
        name = self.word(t, 1)
        setting = self.word(t, 2)
        if len(t) > 3 or name not in ("strict", "explicit", "infer", "compare"):
            raise TranslationFault("an Option statement other than 'Option <name> [On|Off]'")
        if name == "compare":
            if setting == "binary":
                return ""
            if setting == "text":
                raise NotRead("Option Compare Text")
            raise TranslationFault("Option Compare takes Binary or Text")
        if setting not in (None, "on", "off"):
            raise TranslationFault(f"Option {t[1][1]} takes On or Off")
        on = setting != "off"
        if name == "strict":
            self.strict = self.slots.strict = on
        elif name == "infer":
            self.infer = on
        elif not on:
            raise NotRead("Option Explicit Off")
        return ""

    def dotted(self, t, at):
        if self.word(t, at) is None:
            raise TranslationFault("a name expected")
        parts = [t[at][1]]
        at += 1
        while at + 1 < len(t) and t[at] == (PUNCT, ".") and t[at + 1][0] == WORD:
            parts.append(t[at + 1][1])
            at += 2
        self.finish(t, at)
        return ".".join(parts)

    def simple(self, t):
        """A call, or an assignment to a variable, property or element."""
        depth = 0
        split = None
        for k, (kind, text) in enumerate(t):
            if kind == PUNCT and text in "({":
                depth += 1
            elif kind == PUNCT and text in ")}":
                depth -= 1
            elif kind == PUNCT and text == "=" and depth == 0:
                split = k
                break
        if split is None:
            value, at = self.expression(t)
            self.finish(t, at)
            # A Sub or method is called without parentheses too.
            return value + (";" if value.endswith(")") else "();")
        compound = None
        if split > 0 and t[split - 1][0] == PUNCT and t[split - 1][1] in "+-*/&\\^":
            compound = t[split - 1][1]
            target_tokens = t[:split - 1]
        else:
            target_tokens = t[:split]
        if not target_tokens:
            raise TranslationFault("an assignment without a target")
        variable = None
        if len(target_tokens) == 1 and target_tokens[0][0] == WORD:
            variable = self.lookup(target_tokens[0][1])
        target, at = self.expression(target_tokens)
        self.finish(target_tokens, at)
        if compound is not None:
            value, at = self.expression(t, split + 1)
            self.finish(t, at)
            op = {"&": "&", "\\": "\\"}.get(compound, compound)
            rhs = self.slots.value(self.binary(op, target, value))
        else:
            element = None
            if variable is not None and variable.is_array:
                element = variable.cs_type
            rhs = self.value(t, split + 1, array_type=element)
        if variable is not None:
            variable.assigned = True
        return f"{target} = {rhs};"

    # ---- the whole journal ----

    def find_procedures(self):
        """The Subs and Functions of the journal, so that calls before their
        declaration know them."""
        for _, tokens in self.statements:
            at = 0
            while self.word(tokens, at) in MODIFIERS:
                at += 1
            if (self.word(tokens, at) not in ("sub", "function")
                    or self.word(tokens, at + 1) is None):
                continue
            by_ref, depth = [], 0
            current = False
            for kind, text in tokens[at + 2:]:
                if kind == PUNCT and text == "(":
                    depth += 1
                elif kind == PUNCT and text == ")":
                    depth -= 1
                    if depth == 0:
                        break
                elif depth == 1 and kind == PUNCT and text == ",":
                    by_ref.append(current)
                    current = False
                elif kind == WORD and text.lower() == "byref":
                    current = True
            by_ref.append(current)
            name = tokens[at + 1][1]
            self.procedures[name.lower()] = Procedure(name, by_ref)

    def translate(self):
        self.find_procedures()
        for line, tokens in self.statements:
            self.current_line = line
            try:
                texts = self.logical_line(tokens)
            except TranslationFault as fault:
                self.faults.append(f"line {line}: {fault}")
                continue
            except NotRead as construct:
                self.not_read = (line, str(construct))
                return self
            for text in texts:
                if text:
                    self.body.append((line, text))
        if self.not_read is not None:
            return self
        if self.module_ended_at is None and not self.blocks:
            self.faults.append(f"line {self.last_line}: no Module in the journal")
        for block in reversed(self.blocks):
            self.faults.append(
                f"line {self.last_line}: the file ends inside the {block.kind.capitalize()} of "
                f"line {block.line} ({BLOCK_ENDS[block.kind]} missing)")
        return self

    def csharp(self):
        """The C# text, with the slots as the compiler's answers mended them."""
        path = self.path.replace("\\", "\\\\").replace('"', '\\"')
        out = [f"using {name};" for name in self.imports]
        out.append("namespace QXOpen {")
        for line, text in self.body:
            out.append(f'#line {line} "{path}"')
            out.append(self.slots.render(text))
        out.append("#line default")
        out.append("#line hidden")
        out.append(runtime_class(self.strict))
        out.append("}")
        return "\n".join(out) + "\n"

    def slot_at(self, line, column, kind):
        """The slot of a kind that begins at a column of the C# of a
        journal line, else None."""
        for body_line, text in self.body:
            if body_line == line:
                k = self.slots.at(text, column, kind)
                if k is not None:
                    return k
        return None
