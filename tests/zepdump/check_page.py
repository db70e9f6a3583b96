#!/usr/bin/env python3
"""Checks that an HTML page is well formed, strictly: the HTML5 doctype
first, every element that is not void closed in order, no bare '<' or '&'
in text or attributes, only the character references that a page may hold,
nothing but ASCII bytes. Prints the page's text (references decoded) on
standard output; every fault on standard error, then exits with 1.

Usage: check_page.py PAGE
"""
import html.entities
import html.parser
import sys

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
        "source", "track", "wbr"}
SVG_LEAVES = {"rect", "circle", "line", "path", "polygon", "polyline", "ellipse"}


def allowed(code):
    """A character a page may refer to: no control but white space, no
    surrogate, no noncharacter."""
    if code in (0x09, 0x0A, 0x0C, 0x0D):
        return True
    if code < 0x20 or 0x7F <= code <= 0x9F or 0xD800 <= code <= 0xDFFF:
        return False
    return not (0xFDD0 <= code <= 0xFDEF or (code & 0xFFFE) == 0xFFFE) and code <= 0x10FFFF


class StrictParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.stack = []
        self.faults = []
        self.text = []
        self.doctype = False
        self.seen_tag = False

    def fault(self, what):
        line, column = self.getpos()
        self.faults.append(f"line {line}, column {column + 1}: {what}")

    def handle_decl(self, decl):
        if decl.lower() == "doctype html" and not self.seen_tag:
            self.doctype = True
        else:
            self.fault(f"unexpected declaration <!{decl}>")

    def check_attrs(self, tag, attrs):
        raw = self.get_starttag_text() or ""
        for name, value in attrs:
            if value is None:
                continue
            if "<" in value or "&" in value:
                self.fault(f"<{tag}> attribute {name} holds a bare '<' or '&'")
        if "='" in raw or raw.count('"') % 2:
            self.fault(f"<{tag}> has an attribute that is not in double quotes")

    def handle_starttag(self, tag, attrs):
        self.seen_tag = True
        self.check_attrs(tag, attrs)
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.seen_tag = True
        self.check_attrs(tag, attrs)
        if tag not in VOID and not (tag in SVG_LEAVES and "svg" in self.stack):
            self.fault(f"<{tag}/> closes itself, but only void and SVG elements may")

    def handle_endtag(self, tag):
        if tag in VOID:
            self.fault(f"</{tag}> closes a void element")
        elif not self.stack or self.stack[-1] != tag:
            self.fault(f"</{tag}> where {self.stack[-1:] or 'nothing'} is open")
        else:
            self.stack.pop()

    def handle_data(self, data):
        if "<" in data or "&" in data:
            self.fault(f"bare '<' or '&' in text {data[:40]!r}")
        self.text.append(data)

    def handle_entityref(self, name):
        if name not in ("lt", "gt", "amp", "quot", "apos"):
            self.fault(f"entity &{name}; is not one of the five")
        self.text.append(html.entities.html5.get(name + ";", ""))

    def handle_charref(self, name):
        try:
            code = int(name[1:], 16) if name[:1] in "xX" else int(name)
        except ValueError:
            self.fault(f"bad character reference &#{name};")
            return
        if not allowed(code):
            self.fault(f"character reference &#{name}; names a character a page may not hold")
            return
        self.text.append(chr(code))

    def handle_comment(self, data):
        self.fault("a comment")

    def unknown_decl(self, data):
        self.fault(f"unknown declaration {data!r}")


def main():
    raw = open(sys.argv[1], "rb").read()
    parser = StrictParser()
    try:
        page = raw.decode("ascii")
    except UnicodeDecodeError as e:
        parser.faults.append(f"a byte that is not ASCII at offset {e.start}")
        page = raw.decode("ascii", "replace")
    parser.feed(page)
    parser.close()
    if not parser.doctype:
        parser.faults.append("no <!DOCTYPE html> before the first element")
    if parser.stack:
        parser.faults.append(f"elements never closed: {parser.stack}")
    for needed in ("html", "head", "title", "body"):
        if f"<{needed}" not in page:
            parser.faults.append(f"no <{needed}> element")
    sys.stdout.buffer.write("".join(parser.text).encode("utf-8"))
    for f in parser.faults:
        print(f, file=sys.stderr)
    sys.exit(1 if parser.faults else 0)


if __name__ == "__main__":
    main()
