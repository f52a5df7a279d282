"""Visual Basic declarations, translated into C#: Sub and Function with
their parameters, Dim (several names, As, As New, bounds, an initial value,
an array literal, none of them) and ReDim.

A variable starts with its type's default value, as in Visual Basic; a
Dim without As is an Object, bound late (C#'s dynamic), unless Option Infer
On gives it the type of its initial value; Option Strict On requires As.
"""

from vb_expression import PUNCT, WORD, ExpressionReader, NotRead, TranslationFault

# Words C# keeps that Visual Basic lets a variable be named (a journal
# names arrays after parameters): written @word.
CS_ONLY_KEYWORDS = frozenset("""
abstract as base bool break case checked const continue decimal default delegate do double
event explicit extern fixed float foreach goto implicit in int internal is lock long namespace
null object operator out override params private protected public readonly ref return sbyte
sealed short sizeof stackalloc static string struct switch this throw try typeof uint ulong
unchecked unsafe ushort using virtual void volatile while""".split())


def cs_identifier(name):
    return "@" + name if name in CS_ONLY_KEYWORDS else name


class Variable:
    def __init__(self, name, cs_type, is_array, assigned, line):
        self.name = name
        self.cs_name = cs_identifier(name)
        self.cs_type = cs_type  # of an element, for an array
        self.is_array = is_array
        self.assigned = assigned
        self.line = line
        self.result_of = None  # the Function whose value it is


class Procedure:
    """A Sub or Function of the journal: its name and ByRef parameters."""

    def __init__(self, name, by_ref):
        self.name = "Main" if name.lower() == "main" else name
        self.by_ref = by_ref


class Declarations:
    """The declaring statements of a Translation."""

    def procedure_head(self, t, at, kind):
        if not self.blocks or self.blocks[-1].kind != "module":
            raise TranslationFault(f"a {kind.capitalize()} outside Module, or inside another")
        if self.word(t, at) is None:
            raise TranslationFault(f"a name expected after {kind.capitalize()}")
        name = t[at][1]
        procedure = self.procedures.setdefault(name.lower(), Procedure(name, []))
        reader = ExpressionReader(self, t, at + 1)
        parameters = []
        if reader.punct() == "(":
            reader.i += 1
            while reader.punct() != ")":
                parameters.append(self.parameter(reader))
                if reader.punct() == ",":
                    reader.i += 1
                elif reader.punct() != ")":
                    raise TranslationFault("',' or ')' expected " + reader.where())
            reader.i += 1
        result = "void"
        if kind == "function":
            result = "dynamic"
            if reader.word() == "as":
                reader.i += 1
                result = reader.type_name()
            elif self.strict:
                raise TranslationFault("Option Strict On requires an As clause (BC30210)")
            else:
                self.uses_dynamic = True
        self.finish(t, reader.i)
        block = self.open_block(kind, procedure.name)
        cs = []
        for name, by_ref, cs_type in parameters:
            variable = self.declare(name, cs_type[:-2] if cs_type.endswith("[]") else cs_type,
                                    cs_type.endswith("[]"), True)
            cs.append(("ref " if by_ref else "") + f"{cs_type} {variable.cs_name}")
        head = f"public static {result} {procedure.name}({', '.join(cs)}) {{"
        if kind == "function":
            variable = self.declare(procedure.name, result, False, True)
            variable.cs_name = self.fresh("result")
            variable.result_of = procedure
            block.subject = variable.cs_name
            head += f" {result} {variable.cs_name} = default({result});"
        return head

    def parameter(self, reader):
        by_ref = False
        while reader.word() in ("byval", "byref", "optional", "paramarray"):
            w = reader.word()
            if w in ("optional", "paramarray"):
                raise NotRead(f"{reader.peek()[1]} parameters")
            by_ref = w == "byref"
            reader.i += 1
        kind, name = reader.peek()
        if kind != WORD:
            raise TranslationFault("a parameter name expected " + reader.where())
        reader.i += 1
        array = False
        if reader.punct() == "(" and reader.punct(1) == ")":
            reader.i += 2
            array = True
        cs_type = "dynamic"
        if reader.word() == "as":
            reader.i += 1
            cs_type = reader.type_name()
        elif self.strict:
            raise TranslationFault("Option Strict On requires an As clause (BC30211)")
        else:
            self.uses_dynamic = True
        if array and not cs_type.endswith("[]"):
            cs_type += "[]"
        return name, by_ref, cs_type

    def dim(self, t):
        at = 1
        out = []
        pending = []  # names waiting for the As of "Dim a, b As T"
        while True:
            if self.word(t, at) is None:
                raise TranslationFault("a variable name expected after Dim")
            name = t[at][1]
            at += 1
            bound = None
            array = False
            if at < len(t) and t[at] == (PUNCT, "("):
                array = True
                if at + 1 < len(t) and t[at + 1] == (PUNCT, ")"):
                    at += 2
                else:
                    bound, at = self.expression(t, at + 1)
                    if at >= len(t) or t[at] != (PUNCT, ")"):
                        raise NotRead("arrays of more than one dimension")
                    at += 1
            if self.word(t, at) != "as" and at < len(t) and t[at] == (PUNCT, ","):
                pending.append((name, array, bound))
                at += 1
                continue
            text, at = self.declarator(t, at, pending + [(name, array, bound)])
            out.append(text)
            pending = []
            if at >= len(t):
                return " ".join(out)
            if t[at] != (PUNCT, ","):
                self.finish(t, at)
            at += 1

    def declarator(self, t, at, names):
        """The C# of the names of one As clause (or none); the index after."""
        reader = ExpressionReader(self, t, at)
        new_args = None
        cs_type = None
        if reader.word() == "as":
            reader.i += 1
            if reader.word() == "new":
                reader.i += 1
                cs_type = reader.type_name()
                if cs_type.endswith("[]"):
                    cs_type = cs_type[:-2]
                # "New T(arguments)" read as the expression it is.
                new_args, reader.i = self.expression(t, at + 1)
            else:
                cs_type = reader.type_name()
        elif self.strict:
            raise TranslationFault("Option Strict On requires an As clause (BC30209)")
        out = []
        initial = None
        if reader.punct() == "=":
            if len(names) > 1:
                raise TranslationFault("an initial value for several variables")
            element = None
            if cs_type is not None:
                element = cs_type[:-2] if cs_type.endswith("[]") else cs_type
                if names[0][1] and not cs_type.endswith("[]"):
                    element = cs_type
            initial, reader.i = self.expression(t, reader.i + 1, array_type=element)
        if reader.i < len(t) and t[reader.i] != (PUNCT, ","):
            self.finish(t, reader.i)
        for name, array, bound in names:
            element = cs_type
            if element is not None and element.endswith("[]"):
                array = True
                element = element[:-2]
            if new_args is not None:
                if array:
                    raise TranslationFault("'New' for an array")
                variable = self.declare(name, element, False, True)
                out.append(f"{element} {variable.cs_name} = {new_args};")
                continue
            if element is None:
                if initial is not None and self.infer:
                    variable = self.declare(name, "var", array, True)
                    out.append(f"var {variable.cs_name} = {initial};")
                    continue
                element = "dynamic"
                self.uses_dynamic = True
            declared = element + ("[]" if array else "")
            if bound is not None:
                variable = self.declare(name, element, True, True)
                out.append(f"{declared} {variable.cs_name} = "
                           f"new {element}[({self.slots.value(bound)}) + 1];")
            elif initial is not None:
                variable = self.declare(name, element, array, True)
                out.append(f"{declared} {variable.cs_name} = {self.slots.value(initial)};")
            else:
                variable = self.declare(name, element, array, False)
                out.append(f"{declared} {variable.cs_name} = default({declared});")
        return " ".join(out), reader.i

    def redim(self, t):
        at = 1
        preserve = self.word(t, at) == "preserve"
        at += preserve
        out = []
        while True:
            if self.word(t, at) is None or at + 1 >= len(t) or t[at + 1] != (PUNCT, "("):
                raise TranslationFault("'ReDim <array>(<bound>)' expected")
            variable = self.lookup(t[at][1])
            if variable is None:
                raise TranslationFault(f"'{t[at][1]}' is not declared")
            if not variable.is_array:
                raise TranslationFault(f"'{t[at][1]}' is not an array")
            bound, at = self.expression(t, at + 2)
            if at >= len(t) or t[at] != (PUNCT, ")"):
                raise NotRead("arrays of more than one dimension")
            size = f"({self.slots.value(bound)}) + 1"
            variable.assigned = True
            if preserve:
                out.append(f"System.Array.Resize(ref {variable.cs_name}, {size});")
            else:
                out.append(f"{variable.cs_name} = new {variable.cs_type}[{size}];")
            at += 1
            if at >= len(t):
                return " ".join(out)
            if t[at] != (PUNCT, ","):
                self.finish(t, at)
            at += 1
