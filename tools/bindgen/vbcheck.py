#!/usr/bin/env python3
"""Checks a Visual Basic journal without a Visual Basic compiler.

    vbcheck.py JOURNAL.vb                  faults, one a line, to standard error
    vbcheck.py --stubs STUBS.dll JOURNAL.vb  also compiled and run against the
                                           C# stubs: the calls to standard output
    vbcheck.py --strings JOURNAL.vb        the string values to standard output

A lexical reader of the language's rules reads what the journal's text means
to the compiler: string literals with every character the language reads as
a quote, Char literals ("x"c), ChrW pieces and the vb* constants joined by
"&", numbers with their type character, comments (' and Rem), line ends
(CR, LF, CR LF, U+2028, U+2029), continuations (" _", and without it after
an operator, "(", "{", "," or ".", and before ")" or "}") and ":" between
statements; a character of a construct it does not read (a date literal,
an escaped name, ...) ends the reading there. Its statements are then read into C# (vb_translate.py),
which checks the blocks: every block opened and closed in order, nothing
after End Module but blank lines and comments, every variable declared
once. With --stubs, the C# is compiled against the C# journal stubs of the
bound classes (bindgen.py --stubs cs, compiled with runtime/cs; Mono's mcs
and mono), so that every member, argument count, enum member and variable
is checked as a compiler checks it (names in any case and the conversions
of the journal's Option Strict as Visual Basic reads them, vb_slots.py;
arithmetic checked for overflow, as Visual Basic's is),
and run: the stubs print the calls the journal makes, one a line, to
compare with the calls the host made. Without --stubs, a line says that
members, arguments and calls were not checked.

Each fault names the journal's line ("line N: what"). The exit status is
1 when there is one (the journal is broken), 2 when the file, the stubs or
a compiler cannot be read or run, 3 when the journal holds a construct
this checker does not read ("vbcheck cannot check line N: it does not read
<construct>"): the journal is then not checked, which says nothing of its
validity; 4 when its run was stopped at the time limit (--time-limit,
120 seconds) or the limit on its calls' output (--output-limit, 64 MiB):
an endless loop, or a journal that needs more.

With --strings it prints each string expression of the code, in order, as
the journal stubs log a string: "s" and its UTF-16 code units in hex, four
digits each.

The file's encoding is taken from its byte-order mark (UTF-8, UTF-16 little
or big endian); a file without one is read as UTF-8, which ASCII is.
Python 3.11 standard library only.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

from vb_expression import CHAR, NUMBER, PUNCT, STRING, TEXT, WORD
from vb_slots import NAME_LISTER, Names, conversion, literal_zero, vb_type
from vb_run import mono_environment, run_journal
from vb_translate import Translation

QUOTES = {'"', "\u201c", "\u201d", "\uff02"}
APOSTROPHES = {"'", "\u2018", "\u2019", "\uff07"}
LINE_ENDS = {"\r", "\n", "\u2028", "\u2029"}
PUNCTUATION = set("()=,.&+-*/<>{}\\^:")
# What a logical line goes on after without a " _".
IMPLICIT_AFTER = set("(,{.=&+-*/\\^<>")
OPERATOR_WORDS = {"and", "andalso", "or", "orelse", "xor", "mod", "not", "is", "isnot", "like"}
# The type character after a number: "2#" is a Double.
NUMBER_TYPE_CHARACTERS = "#!@%&"
# Characters of constructs this reader does not carry.
UNREAD_CHARACTERS = {"#": "date literals", "[": "escaped names ([name])",
                     "]": "escaped names ([name])", "!": "the ! member access",
                     "$": "type characters on names", "%": "type characters on names",
                     "@": "type characters on names", "?": "nullable types and ?."}
# The constants of the language's runtime; vbNewLine is the line end of the
# platform journals are written for, CR LF.
CONSTANTS = {"vbtab": "\t", "vbcr": "\r", "vblf": "\n", "vbcrlf": "\r\n", "vbnewline": "\r\n",
             "vbnullchar": "\0", "vbback": "\b", "vbformfeed": "\f", "vbverticaltab": "\v"}



def is_ident_start(c):
    return ("A" <= c <= "Z") or ("a" <= c <= "z") or c == "_"


def is_ident(c):
    return is_ident_start(c) or ("0" <= c <= "9")


def utf16_units(text):
    """The UTF-16 code units of a text (a list of ints)."""
    units = []
    for c in text:
        n = ord(c)
        if n >= 0x10000:
            n -= 0x10000
            units += [0xD800 + (n >> 10), 0xDC00 + (n & 0x3FF)]
        else:
            units.append(n)
    return units


class Reader:
    def __init__(self, text):
        self.text = text
        self.at = 0
        self.line = 1
        self.first_line = 1  # of the logical line being read
        self.strings = []  # each a list of UTF-16 code units
        self.faults = []
        self.statements = []  # (first line, tokens) of each logical line with code
        self.not_read = None  # (line, construct) of the first construct not read
        self.unread_from = None  # the first line of the logical line holding it

    def fault(self, what):
        self.faults.append(f"line {self.line}: {what}")

    def not_reading(self, construct):
        if self.not_read is None:
            self.not_read = (self.line, construct)
            self.unread_from = self.first_line

    def continues(self, tokens):
        """Whether the logical line goes on past the line end just stepped
        over, as Visual Basic reads it without a " _": after an operator,
        "(", "{", "," or ".", and before ")" or "}" that close one."""
        if not tokens:
            return False
        kind, text = tokens[-1]
        if kind == PUNCT and text in IMPLICIT_AFTER:
            return True
        if kind == WORD and text.lower() in OPERATOR_WORDS:
            return True
        at = self.at
        while at < len(self.text) and self.text[at] in " \t":
            at += 1
        depth = sum({"(": 1, "{": 1, ")": -1, "}": -1}.get(t, 0)
                    for k, t in tokens if k == PUNCT)
        return depth > 0 and self.peek(at) in (")", "}")

    def peek(self, at):
        return self.text[at] if at < len(self.text) else ""

    def skip_line_end(self):
        """Steps over one line end (CR LF counts once)."""
        if self.text[self.at] == "\r" and self.peek(self.at + 1) == "\n":
            self.at += 1
        self.at += 1
        self.line += 1

    def skip_comment(self):
        while self.at < len(self.text) and self.text[self.at] not in LINE_ENDS:
            self.at += 1

    def line_is_blank(self, at):
        while at < len(self.text) and self.text[at] in " \t":
            at += 1
        return at >= len(self.text) or self.text[at] in LINE_ENDS

    def read_string(self, tokens):
        opening = self.text[self.at]
        self.at += 1
        if opening != '"':
            self.fault(f"a string literal opens with U+{ord(opening):04X}")
        value = []
        while True:
            if self.at >= len(self.text) or self.text[self.at] in LINE_ENDS:
                self.fault("a line end inside a string literal")
                break
            c = self.text[self.at]
            self.at += 1
            if c not in QUOTES:
                value.append(c)
                continue
            following = self.peek(self.at)
            if following in QUOTES and following:
                # A doubled quote stands for one; only the plain pair says
                # unambiguously which.
                if c != '"' or following != '"':
                    self.fault(f"the quote pair U+{ord(c):04X} U+{ord(following):04X} in a literal")
                value.append('"')
                self.at += 1
                continue
            if c != '"':
                self.fault(f"a string literal ends at U+{ord(c):04X}")
            break
        if (self.peek(self.at) in ("c", "C")
                and not is_ident(self.peek(self.at + 1) or " ")):
            # "x"c: a Char, of exactly one character.
            self.at += 1
            if len(utf16_units("".join(value))) != 1:
                self.fault("a Char literal that does not hold one character (BC30004)")
            tokens.append((CHAR, "".join(value)))
            return
        if self.at < len(self.text) and is_ident(self.text[self.at]):
            self.fault("a type character after a string literal")
        tokens.append((STRING, "".join(value)))

    def read_logical_line(self):
        tokens = []
        first_line = self.first_line = self.line
        text = self.text
        while self.at < len(text):
            c = text[self.at]
            if c in LINE_ENDS:
                self.skip_line_end()
                if not self.continues(tokens):
                    break
                if self.line_is_blank(self.at):
                    self.not_reading("a blank line after an implicit line continuation")
                    break
                continue
            if c in " \t":
                self.at += 1
                continue
            if c in APOSTROPHES:
                self.skip_comment()
                continue
            if c in QUOTES:
                self.read_string(tokens)
                continue
            if (c == "_" and self.at > 0 and text[self.at - 1] in " \t"
                    and self.line_is_blank(self.at + 1)):
                # A continuation joins the next line, which must hold code.
                self.at += 1
                while self.at < len(text) and text[self.at] in " \t":
                    self.at += 1
                if self.at >= len(text):
                    self.fault("a continuation at the end of the file")
                    continue
                self.skip_line_end()
                if self.line_is_blank(self.at):
                    self.fault("a continuation followed by an empty line")
                continue
            if is_ident_start(c):
                end = self.at
                while end < len(text) and is_ident(text[end]):
                    end += 1
                word = text[self.at:end]
                self.at = end
                if word.lower() == "rem":
                    self.skip_comment()
                    continue
                tokens.append((WORD, word))
                continue
            if "0" <= c <= "9":
                end = self.at
                while end < len(text) and (
                        is_ident(text[end]) or text[end] == "."
                        or (text[end] in "+-" and text[end - 1] in "eE")):
                    end += 1
                if self.peek(end) in NUMBER_TYPE_CHARACTERS and self.peek(end):
                    end += 1
                tokens.append((NUMBER, text[self.at:end]))
                self.at = end
                continue
            if c == "&" and self.peek(self.at + 1) in "HhOo" and self.peek(self.at + 1):
                # &H and &O literals: the digits and a type character.
                end = self.at + 2
                while end < len(text) and is_ident(text[end]):
                    end += 1
                tokens.append((NUMBER, text[self.at:end]))
                self.at = end
                continue
            if c in PUNCTUATION:
                tokens.append((PUNCT, c))
                self.at += 1
                continue
            if c in UNREAD_CHARACTERS:
                # Valid Visual Basic this reader does not carry.
                self.not_reading(UNREAD_CHARACTERS[c] if tokens or c != "#"
                                 else "preprocessor directives")
            else:
                self.fault(f"the character U+{ord(c):04X} outside a literal")
            self.at += 1
        tokens = self.evaluate(tokens)
        if tokens:
            self.statements.append((first_line, tokens))

    def piece(self, t, i, out):
        """A string piece at token i (a literal, a constant or ChrW(n)):
        appends its code units and answers the index after it, else None."""
        if i < len(t) and t[i][0] == STRING:
            out += utf16_units(t[i][1])
            return i + 1
        if i < len(t) and t[i][0] == WORD and t[i][1].lower() in CONSTANTS:
            out += utf16_units(CONSTANTS[t[i][1].lower()])
            return i + 1
        if (i + 3 < len(t) and t[i][0] == WORD and t[i][1].lower() == "chrw"
                and t[i + 1][1] == "(" and t[i + 2][0] == NUMBER and t[i + 3][1] == ")"):
            digits = t[i + 2][1]
            try:
                n = int(digits, 10)
            except ValueError:
                n = None
            if n is None or n < -32768 or n > 65535:
                self.fault(f"ChrW({digits}) is out of range")
                n = 0 if n is None else n
            out.append(n & 0xFFFF)
            return i + 4
        return None

    def evaluate(self, t):
        """Joins each string expression into one TEXT token (its code units)
        and keeps its value; answers the line's tokens."""
        depth = 0
        for kind, text in t:
            if kind == PUNCT and text == "(":
                depth += 1
            elif kind == PUNCT and text == ")":
                depth -= 1
        if depth != 0:
            self.fault("unbalanced parentheses")
        out = []
        i = 0
        while i < len(t):
            value = []
            after = self.piece(t, i, value)
            if after is None:
                out.append(t[i])
                i += 1
                continue
            i = after
            while i + 1 < len(t) and t[i][1] == "&":
                after = self.piece(t, i + 1, value)
                if after is None:
                    break
                i = after
            self.strings.append(value)
            out.append((TEXT, value))
        return out

    def read(self):
        while self.at < len(self.text):
            self.read_logical_line()
        return self


def decode(data):
    """The journal's text by its byte-order mark; raises ValueError."""
    boms = [(b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")]
    for bom, encoding in boms:
        if data.startswith(bom):
            data = data[len(bom):]
            break
    else:
        encoding = "utf-8"
    try:
        return data.decode(encoding)
    except UnicodeDecodeError as error:
        raise ValueError(f"not valid {encoding.upper()} at byte {error.start}") from None


def check_text(text, path="journal.vb"):
    """The faults, the strings (lists of UTF-16 code units) and the C#
    translation of a text."""
    reader = Reader(text).read()
    statements, faults = reader.statements, reader.faults
    if reader.not_read is not None:
        # The journal is read up to the logical line holding what is not.
        statements = [s for s in statements if s[0] < reader.unread_from]
        faults = [f for f in faults if fault_line(f) < reader.unread_from]
    translation = Translation(statements, path, reader.not_read).translate()
    faults = sorted(faults + translation.faults, key=fault_line)
    return faults, reader.strings, translation


def fault_line(fault):
    m = re.match(r"line ([0-9]+):", fault)
    return int(m.group(1)) if m else 0


def stub_string(units):
    return "s" + "".join(f"{u:04x}" for u in units)


# A compiler message at a place: "file(line,column): error CSnnnn: text".
COMPILER_MESSAGE = re.compile(r"^(.*)\(([0-9]+),([0-9]+)\+?\): error (CS[0-9]+): (.*)$")
# A value of one type where another is taken: (source, target).
CONVERSIONS = [re.compile(r"Cannot implicitly convert type `([^']+)' to `([^']+)'"),
               re.compile(r"cannot convert `([^']+)' expression to type `([^']+)'"),
               re.compile(r"Literal of type (double) cannot be implicitly converted to type "
                          r"`([^']+)'")]
CONSTANT = re.compile(r"Constant value `([^']*)' cannot be converted to a `([^']+)'")
# A name the compiler did not find (perhaps spelled in another case).
NAME_CODES = {"CS0103", "CS0117", "CS0234", "CS0246", "CS0426", "CS1061"}
WARNINGS_OFF = "-nowarn:108,162,164,168,219,429,618,649,652"

# Exit statuses: the journal is broken; a file or a compiler could not be
# read or run; the journal holds a construct vbcheck does not read, so it
# was not checked; its run was stopped at a limit (vb_run.py).
BROKEN, UNREADABLE, NOT_CHECKED, STOPPED = 1, 2, 3, 4


class Unchecked(Exception):
    """A line the C# compiler could not read for its own limits."""

    def __init__(self, line, construct):
        super().__init__(construct)
        self.line = line
        self.construct = construct


def converted_types(text):
    """(source, target) of a conversion the compiler refused, else None."""
    for pattern in CONVERSIONS:
        m = pattern.search(text)
        if m:
            return m.group(1), m.group(2)
    m = CONSTANT.search(text)
    if m:
        return ("int" if re.fullmatch(r"-?[0-9]+", m.group(1)) else "double"), m.group(2)
    return None


def list_names(stubs, work, imports, aliases):
    """The names of the stubs' namespaces, types and members."""
    source = os.path.join(work, "names.cs")
    program = os.path.join(work, "names.exe")
    with open(source, "w", encoding="utf-8") as f:
        f.write(NAME_LISTER)
    subprocess.run(["mcs", "-out:" + program, source], capture_output=True, text=True,
                   check=True)
    run = subprocess.run(["mono", program, os.path.abspath(stubs)], capture_output=True,
                         text=True, env=mono_environment(stubs), check=True)
    return Names(run.stdout.splitlines(), imports, aliases)


def mend(translation, place, code, text, names):
    """Mends the slot at a place the compiler refused, as Visual Basic
    reads it; answers True, or the fault to report instead."""
    line, column = place
    types = converted_types(text)
    if types is not None:
        k = translation.slot_at(line, column, "value")
        slot = translation.slots.slots[k] if k is not None else None
        zero = literal_zero(slot, types[1]) if slot is not None else None
        if zero is True:
            return True
        if slot is not None and (slot["cast"] is None or zero is False):
            cast = conversion(types[0], types[1], translation.strict)
            if cast is not None:
                slot["cast"] = cast
                return True
            if translation.strict:
                return (f"line {line}: Option Strict On disallows implicit conversions from "
                        f"'{vb_type(types[0])}' to '{vb_type(types[1])}' (BC30512)")
    if code == "CS1615" or (code == "CS1620" and "`out'" in text):
        k = translation.slot_at(line, column, "value")
        slot = translation.slots.slots[k] if k is not None else None
        if slot is not None and slot["out"] is not None:
            slot["out"] = code == "CS1620"
            return True
    if code in ("CS0428", "CS1503") and "method group" in text:
        # A method named without parentheses where a value is taken:
        # Visual Basic calls it.
        k = translation.slot_at(line, column, "name")
        if k is not None and not translation.slots.slots[k]["text"].endswith("()"):
            translation.slots.slots[k]["text"] += "()"
            return True
    if code in NAME_CODES:
        k = translation.slot_at(line, column, "name")
        if k is not None:
            slot = translation.slots.slots[k]
            spelling = names().spelling(code, text, slot["text"])
            if spelling is not None:
                slot["text"] = spelling
                return True
    return f"line {line}: {text} ({code})"


def without_summaries(faults):
    """The faults less "has some invalid arguments" where the line's
    argument is named by a fault of its own."""
    lines = [fault_line(f) for f in faults if not f.endswith("(CS1502)")]
    return [f for f in faults if not (f.endswith("(CS1502)") and fault_line(f) in lines)]


def compile_journal(translation, stubs, work):
    """Compiles the translation against the stubs; answers the faults
    (each at the journal's line) and the program's path."""
    source = os.path.join(work, "journal.cs")
    program = os.path.join(work, "journal.exe")
    listed = []

    def names():
        if not listed:
            listed.append(list_names(stubs, work, translation.imports,
                                     translation.aliases))
        return listed[0]

    references = ["-r:" + stubs]
    if translation.uses_dynamic:
        references.append("-r:Microsoft.CSharp")
    # Each pass mends the slots the compiler named (a conversion, a name's
    # case); a pass that mends none gives the journal's faults.
    for _ in range(len(translation.slots.slots) + 1):
        with open(source, "w", encoding="utf-8") as f:
            f.write(translation.csharp())
        # Checked arithmetic: Visual Basic stops on an overflow (Integer *
        # and -, a Double too large for an Integer, a For counter stepped
        # past its type's end) where C# would wrap.
        run = subprocess.run(["mcs", "-debug", "-checked+", WARNINGS_OFF] + references +
                             ["-out:" + program, source], capture_output=True, text=True)
        if run.returncode == 0:
            return [], program
        faults, mended = [], False
        for message in (run.stdout + run.stderr).splitlines():
            m = COMPILER_MESSAGE.match(message)
            if m is None:
                continue
            at, line, column, code, text = (m.group(1), int(m.group(2)), int(m.group(3)),
                                            m.group(4), m.group(5))
            if at != translation.path:
                faults.append(message)
                continue
            if code == "CS0584":
                # The compiler's own limit (an expression nested deeper
                # than its stack): the journal is not checked, not broken.
                raise Unchecked(line, "an expression nested deeper than the C# compiler reads")
            if code == "CS0576":
                # Visual Basic lets an Imports alias hide a type of an
                # imported namespace; the C# it is read as cannot.
                raise Unchecked(line, "an Imports alias named as a type of an imported namespace")
            answer = mend(translation, (line, column), code, text, names)
            if answer is True:
                mended = True
            else:
                faults.append(answer)
        if not mended:
            return without_summaries(faults) or [(run.stdout + run.stderr).strip()], None
    return ["the journal's conversions and names could not be settled"], None


def positive(kind):
    def read(text):
        value = kind(text)
        if not 0 < value < float("inf"):
            raise argparse.ArgumentTypeError(f"not a positive number: {text}")
        return value
    return read


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Check a Visual Basic journal: by the language's rules, and against the "
                    "C# journal stubs of the bound classes.")
    what = parser.add_mutually_exclusive_group()
    what.add_argument("--strings", action="store_true",
                      help="print the string values of the code, one a line, as the stubs log them")
    what.add_argument("--stubs", metavar="STUBS.dll",
                      help="compile the journal against these C# stubs (bindgen --stubs cs, "
                           "compiled with runtime/cs) and run it: the calls it makes are printed")
    parser.add_argument("--cs", metavar="FILE", help="also write the C# the journal is read as")
    parser.add_argument("--time-limit", metavar="SECONDS", type=positive(float), default=120,
                        help="stop a run after this long (default 120)")
    parser.add_argument("--output-limit", metavar="BYTES", type=positive(int), default=64 << 20,
                        help="stop a run whose calls pass this size (default 64 MiB)")
    parser.add_argument("journal")
    args = parser.parse_args(argv)
    try:
        with open(args.journal, "rb") as f:
            text = decode(f.read())
    except (OSError, ValueError) as error:
        print(f"{args.journal}: {error}", file=sys.stderr)
        return UNREADABLE
    if args.stubs and not os.path.isfile(args.stubs):
        print(f"{args.stubs}: no such file (the C# stubs, compiled with runtime/cs)",
              file=sys.stderr)
        return UNREADABLE
    path = os.path.abspath(args.journal)
    faults, strings, translation = check_text(text, path)
    stopped = None
    if args.cs:
        with open(args.cs, "w", encoding="utf-8") as f:
            f.write(translation.csharp())
    if args.strings:
        sys.stdout.write("".join(stub_string(s) + "\n" for s in strings))
    if not faults and translation.not_read is None and args.stubs:
        with tempfile.TemporaryDirectory(prefix="vbcheck_") as work:
            try:
                faults, program = compile_journal(translation, args.stubs, work)
                if program is not None:
                    calls, faults, stopped = run_journal(program, args.stubs, path,
                                                         args.time_limit, args.output_limit)
                    sys.stdout.write(calls)
            except FileNotFoundError as error:
                print(f"{args.journal}: {error.filename} is not installed (apt-get install "
                      "mono-mcs mono-runtime)", file=sys.stderr)
                return UNREADABLE
            except Unchecked as unchecked:
                translation.not_read = (unchecked.line, unchecked.construct)
            except subprocess.CalledProcessError as error:
                print(f"{args.journal}: the stubs' names could not be listed: "
                      f"{error.stderr.strip()}", file=sys.stderr)
                return UNREADABLE
    for fault in faults:
        print(f"{args.journal}: {fault}", file=sys.stderr)
    if translation.not_read is not None:
        line, construct = translation.not_read
        print(f"vbcheck cannot check line {line}: it does not read {construct}", file=sys.stderr)
    if faults:
        return BROKEN
    if translation.not_read is not None:
        return NOT_CHECKED
    if stopped is not None:
        print(f"{args.journal}: the run was stopped: {stopped}; the journal's calls so far are "
              "printed, whether it ends is not known", file=sys.stderr)
        return STOPPED
    if not args.stubs:
        print(f"{args.journal}: members, arguments and calls were not checked (no --stubs); "
              "the blocks and declarations were", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
