#!/usr/bin/env python3
"""Checks a Visual Basic journal without a Visual Basic compiler.

    vbcheck.py JOURNAL.vb            faults, one a line, to standard error
    vbcheck.py --strings JOURNAL.vb  also the string values to standard output

A lexical reader of the language's rules reads what the journal's text means
to the compiler: string literals with every character the language reads as
a quote, ChrW pieces and the vb* constants joined by "&", comments (' and
Rem), line ends (CR, LF, CR LF, U+2028, U+2029) and " _" continuations. It
reports every place the text would not compile or would mean something else
than a journal writes ("line N: what"), and exits with status 1 when there
is one (2 when the file cannot be read).

With --strings it prints each string expression of the code, in order, as
the journal stubs of the other languages log a string: "s" and its UTF-16
code units in hex, four digits each. The strings the host passed to the
calls it recorded, in the same form and order, must match them.

The file's encoding is taken from its byte-order mark (UTF-8, UTF-16 little
or big endian); a file without one is read as UTF-8, which ASCII is.
Python 3.11 standard library only.
"""

import argparse
import sys

QUOTES = {'"', "\u201c", "\u201d", "\uff02"}
APOSTROPHES = {"'", "\u2018", "\u2019", "\uff07"}
LINE_ENDS = {"\r", "\n", "\u2028", "\u2029"}
PUNCTUATION = set("()=,.&+-*/<>")
# The constants of the language's runtime; vbNewLine is the line end of the
# platform journals are written for, CR LF.
CONSTANTS = {"vbtab": "\t", "vbcr": "\r", "vblf": "\n", "vbcrlf": "\r\n", "vbnewline": "\r\n",
             "vbnullchar": "\0", "vbback": "\b", "vbformfeed": "\f", "vbverticaltab": "\v"}

WORD, NUMBER, STRING, PUNCT = range(4)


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
        self.strings = []  # each a list of UTF-16 code units
        self.faults = []

    def fault(self, what):
        self.faults.append(f"line {self.line}: {what}")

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
        if self.at < len(self.text) and is_ident(self.text[self.at]):
            self.fault("a type character after a string literal")
        tokens.append((STRING, "".join(value)))

    def read_logical_line(self):
        tokens = []
        text = self.text
        while self.at < len(text):
            c = text[self.at]
            if c in LINE_ENDS:
                self.skip_line_end()
                break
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
                tokens.append((NUMBER, text[self.at:end]))
                self.at = end
                continue
            if c == ":":
                self.fault("a statement separator outside a literal")
                self.at += 1
                continue
            if c in PUNCTUATION:
                tokens.append((PUNCT, c))
                self.at += 1
                continue
            self.fault(f"the character U+{ord(c):04X} outside a literal")
            self.at += 1
        self.evaluate(tokens)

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
        depth = 0
        for kind, text in t:
            if kind == PUNCT and text == "(":
                depth += 1
            elif kind == PUNCT and text == ")":
                depth -= 1
        if depth != 0:
            self.fault("unbalanced parentheses")
        i = 0
        while i < len(t):
            value = []
            after = self.piece(t, i, value)
            if after is None:
                i += 1
                continue
            i = after
            while i + 1 < len(t) and t[i][1] == "&":
                after = self.piece(t, i + 1, value)
                if after is None:
                    i += 1
                    break
                i = after
            self.strings.append(value)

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


def check_text(text):
    """The faults and the strings (lists of UTF-16 code units) of a text."""
    reader = Reader(text).read()
    return reader.faults, reader.strings


def stub_string(units):
    return "s" + "".join(f"{u:04x}" for u in units)


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Check a Visual Basic journal by the language's lexical rules.")
    parser.add_argument("--strings", action="store_true",
                        help="print the string values of the code, one a line, as the stubs log them")
    parser.add_argument("journal")
    args = parser.parse_args(argv)
    try:
        with open(args.journal, "rb") as f:
            text = decode(f.read())
    except (OSError, ValueError) as error:
        print(f"{args.journal}: {error}", file=sys.stderr)
        return 2
    faults, strings = check_text(text)
    for fault in faults:
        print(f"{args.journal}: {fault}", file=sys.stderr)
    if args.strings:
        sys.stdout.write("".join(stub_string(s) + "\n" for s in strings))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
