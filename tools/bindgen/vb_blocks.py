"""Visual Basic blocks, translated into C#: If, For and For Each, While,
Do ... Loop, Select Case, With, Try, and the statements that leave them.

Each block is checked as the compiler checks it: closed by its own End (or
Next, or Loop), Next naming the loop's own variable, Loop without a
condition when its Do has one, Case before any statement of Select, Exit
inside a block of its kind. Exit jumps to a label after the block, so that
it leaves the right one of nested loops.
"""

from vb_declarations import Variable
from vb_expression import (COMPARISONS, PUNCT, RUNTIME, WORD, ExpressionReader, NotRead,
                           TranslationFault)

# The blocks a journal opens, and the words that close them.
BLOCK_ENDS = {"module": "End Module", "sub": "End Sub", "function": "End Function",
              "try": "End Try", "if": "End If", "for": "Next", "while": "End While",
              "do": "Loop", "with": "End With", "select": "End Select"}
# Exit X leaves the innermost block of these kinds.
EXITS = {"sub": ("sub",), "function": ("function",), "for": ("for",), "do": ("do",),
         "while": ("while",), "select": ("select",), "try": ("try",)}

class Block:
    def __init__(self, kind, line, name=None):
        self.kind = kind
        self.line = line
        self.name = name
        self.variables = {}
        self.label = None  # where Exit jumps to
        self.subject = None  # With's object, Select's value
        self.tail = None  # Do without a condition at its head: closed by "} while"
        self.cased = False  # Select: a Case came
        self.case_else = False
        self.loop_variable = None


class Blocks:
    """The block statements of a Translation."""

    def end(self, t):
        what = self.word(t, 1)
        if what is None and len(t) == 1:
            raise NotRead("the End statement")
        if what not in BLOCK_ENDS or not BLOCK_ENDS[what].startswith("End"):
            raise TranslationFault("'End' of no block a journal opens")
        self.finish(t, 2)
        block = self.close_block(what, BLOCK_ENDS[what])
        if what == "function":
            return self.closing(block, f"return {block.subject}; }}")
        if what == "select":
            return self.closing(block, "} }")
        if what == "with":
            return "}"
        return self.closing(block)

    def next(self, t):
        names = []
        at = 1
        while at < len(t):
            if t[at][0] != WORD:
                raise TranslationFault(f"unexpected '{t[at][1]}'")
            names.append(t[at][1])
            at += 1
            if at < len(t):
                if t[at] != (PUNCT, ","):
                    raise TranslationFault(f"unexpected '{t[at][1]}'")
                at += 1
        out = []
        for name in names or [None]:
            block = self.blocks[-1] if self.blocks else None
            if (name is not None and block is not None and block.kind == "for"
                    and block.loop_variable.lower() != name.lower()):
                # The loop ends all the same, so that what follows is read.
                self.faults.append(
                    f"line {self.current_line}: Next control variable '{name}' does not match "
                    f"For loop control variable '{block.loop_variable}' (BC30070)")
            out.append(self.closing(self.close_block("for", "Next"), "} }"))
        return " ".join(out)

    def loop(self, t):
        block = self.close_block("do", "Loop")
        if len(t) == 1:
            return self.closing(block, "} while (true);" if block.tail else "}")
        w = self.word(t, 1)
        if w not in ("while", "until"):
            raise TranslationFault("'While' or 'Until' expected after Loop")
        if not block.tail:
            raise TranslationFault("'Loop' cannot have a condition if its 'Do' has one "
                                   "(BC30238)")
        condition = self.value(t, 2)
        if w == "until":
            condition = f"!({condition})"
        return self.closing(block, f"}} while ({condition});")

    def try_(self, t):
        self.finish(t, 1)
        self.open_block("try")
        return "try {"

    def reopen(self, kind, words):
        if not self.blocks or self.blocks[-1].kind != kind:
            inner = self.blocks[-1] if self.blocks else None
            where = ""
            if inner:
                where = f" (the {inner.kind.capitalize()} of line {inner.line} is open)"
            raise TranslationFault(f"'{words}' outside {kind.capitalize()}{where}")
        # A new part of the block has its own variables.
        self.blocks[-1].variables = {}
        return self.blocks[-1]

    def catch(self, t):
        if len(t) == 1:
            self.reopen("try", "Catch")
            return "} catch {"
        if self.word(t, 1) is None or self.word(t, 2) != "as":
            raise TranslationFault("'Catch <name> As <type>' expected")
        reader = ExpressionReader(self, t, 3)
        type_name = reader.type_name()
        if reader.word() == "when":
            raise NotRead("Catch ... When")
        self.finish(t, reader.i)
        self.reopen("try", "Catch")
        variable = Variable(t[1][1], type_name, False, True, self.current_line)
        self.blocks[-1].variables[t[1][1].lower()] = variable
        return f"}} catch ({type_name} {variable.cs_name}) {{"

    def finally_(self, t):
        self.finish(t, 1)
        self.reopen("try", "Finally")
        return "} finally {"

    def condition(self, t, at, then):
        """A condition up to Then (when then) or the end."""
        text, end = self.expression(t, at, stops=("then",))
        if then:
            if self.word(t, end) != "then":
                raise TranslationFault("'Then' expected " + self.describe(t, end))
            end += 1
        self.finish(t, end)
        return self.slots.value(text)

    def if_(self, t):
        condition = self.condition(t, 1, True)
        self.open_block("if")
        return f"if ({condition}) {{"

    def else_(self, t):
        w = self.word(t, 0)
        block = self.reopen("if", "Else")
        if block.case_else:
            raise TranslationFault("'Else' after Else")
        if w == "else":
            if self.word(t, 1) == "if":
                raise TranslationFault("'Else If' (ElseIf expected)")
            self.finish(t, 1)
            block.case_else = True
            return "} else {"
        return f"}} else if ({self.condition(t, 1, True)}) {{"

    def loop_variable(self, t, at):
        """The loop variable at token at, with its type when 'As' follows;
        answers the name, a reader past them and the type name or None."""
        name = t[at][1]
        reader = ExpressionReader(self, t, at + 1)
        type_name = None
        if reader.word() == "as":
            reader.i += 1
            type_name = reader.type_name()
        return name, reader, type_name

    def open_loop(self, name, type_name):
        """Opens a For or For Each block over its variable: declared here
        when the loop gives its type, else one declared before."""
        if type_name is None and self.lookup(name) is None:
            raise TranslationFault(f"'{name}' is not declared")
        for block in self.blocks:
            if block.kind == "for" and block.loop_variable.lower() == name.lower():
                # The loop opens all the same, so that what follows is read.
                self.faults.append(
                    f"line {self.current_line}: For loop control variable '{name}' already in "
                    f"use by an enclosing For loop (BC30069)")
        block = self.open_block("for")
        block.loop_variable = name
        if type_name is not None:
            variable = self.declare(name, type_name, False, True)
        else:
            variable = self.lookup(name)
            variable.assigned = True
        block.loop_variable = variable.name
        return variable

    def for_(self, t):
        if self.word(t, 1) == "each":
            return self.for_each(t)
        if self.word(t, 1) is None:
            raise TranslationFault("a loop variable expected after For")
        name, reader, type_name = self.loop_variable(t, 1)
        reader.expect("=")
        start, at = self.expression(t, reader.i, stops=("to",))
        if self.word(t, at) != "to":
            raise TranslationFault("'To' expected " + self.describe(t, at))
        end, at = self.expression(t, at + 1, stops=("step",))
        step = "1"
        if self.word(t, at) == "step":
            step, at = self.expression(t, at + 1)
        self.finish(t, at)
        variable = self.open_loop(name, type_name)
        head = f"{variable.cs_name} = {self.slots.value(start)}"
        if type_name is not None:
            head = f"{type_name} {head}"
        v = variable.cs_name
        last, by = self.fresh("to"), self.fresh("step")
        return (f"{{ var {last} = {end}; var {by} = {step}; "
                f"for ({head}; {by} >= 0 ? {v} <= {last} : {v} >= {last}; "
                f"{v} = {self.slots.value(f'{v} + {by}')}) {{")

    def for_each(self, t):
        if self.word(t, 2) is None:
            raise TranslationFault("a loop variable expected after For Each")
        name, reader, type_name = self.loop_variable(t, 2)
        if reader.word() != "in":
            raise TranslationFault("'In' expected " + reader.where())
        group = self.value(t, reader.i + 1)
        variable = self.open_loop(name, type_name)
        if type_name is not None:
            return f"{{ foreach ({type_name} {variable.cs_name} in {group}) {{"
        each = self.fresh("each")
        return (f"{{ foreach (var {each} in {group}) {{ "
                f"{variable.cs_name} = {self.slots.value(each)};")

    def while_(self, t):
        condition = self.condition(t, 1, False)
        self.open_block("while")
        return f"while ({condition}) {{"

    def do(self, t):
        block = self.open_block("do")
        if len(t) == 1:
            block.tail = True
            return "do {"
        w = self.word(t, 1)
        if w not in ("while", "until"):
            raise TranslationFault("'While' or 'Until' expected after Do")
        condition = self.condition(t, 2, False)
        if w == "until":
            condition = f"!({condition})"
        return f"while ({condition}) {{"

    def select(self, t):
        if self.word(t, 1) != "case":
            raise TranslationFault("'Case' expected after Select")
        value, at = self.expression(t, 2)
        self.finish(t, at)
        block = self.open_block("select")
        block.subject = self.fresh("case")
        return f"{{ var {block.subject} = {value}; if (false) {{"

    def case(self, t):
        block = self.reopen("select", "Case")
        if block.case_else:
            raise TranslationFault("'Case' after Case Else")
        block.cased = True
        if self.word(t, 1) == "else":
            self.finish(t, 2)
            block.case_else = True
            return "} else {"
        tests = []
        at = 1
        compare = f"{RUNTIME}.Compare({block.subject}, "
        while True:
            if self.word(t, at) == "is":
                reader = ExpressionReader(self, t, at + 1)
                op, width = reader.binary_operator()
                if op not in COMPARISONS:
                    raise TranslationFault("a comparison expected after Case Is")
                value, at = self.expression(t, at + 1 + width)
                tests.append(f"{compare}{value}) {COMPARISONS[op]} 0")
            else:
                low, at = self.expression(t, at, stops=("to",))
                if self.word(t, at) == "to":
                    high, at = self.expression(t, at + 1)
                    tests.append(f"({compare}{low}) >= 0 && {compare}{high}) <= 0)")
                else:
                    tests.append(f"{compare}{low}) == 0")
            if at >= len(t):
                break
            if t[at] != (PUNCT, ","):
                self.finish(t, at)
            at += 1
        return f"}} else if ({' || '.join(tests)}) {{"

    def with_(self, t):
        value, at = self.expression(t, 1)
        self.finish(t, at)
        subject = self.fresh("with")
        # The block's subject is named once With's value is read.
        self.open_block("with").subject = subject
        return f"{{ var {subject} = {value};"

    def exit(self, t):
        what = self.word(t, 1)
        if what not in EXITS:
            raise TranslationFault("'Exit' of no block a journal opens")
        self.finish(t, 2)
        words = f"Exit {t[1][1]}"
        procedure = self.innermost("sub", "function")
        if what in ("sub", "function"):
            if procedure is None or procedure.kind != what:
                raise TranslationFault(f"'{words}' outside {what.capitalize()}")
            return "return;" if what == "sub" else f"return {procedure.subject};"
        block = self.innermost(*EXITS[what])
        if block is None or self.blocks.index(block) < self.blocks.index(procedure):
            raise TranslationFault(f"'{words}' outside {what.capitalize()}")
        if block.label is None:
            block.label = self.fresh("exit")
        return f"goto {block.label};"

    def return_(self, t):
        procedure = self.innermost("sub", "function")
        if procedure.kind == "sub":
            self.finish(t, 1)
            return "return;"
        if len(t) == 1:
            raise TranslationFault("'Return' in a Function must return a value (BC30654)")
        return f"return {self.value(t, 1)};"

    def throw(self, t):
        if len(t) == 1:
            if not self.inside("try"):
                raise TranslationFault("'Throw' without a value outside Catch")
            return "throw;"
        return f"throw {self.value(t, 1)};"
