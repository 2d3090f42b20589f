#!/usr/bin/env python3
"""Prints what a word-processing document holds, as JSON, for tests to compare.

    docx_dump.py FILE

Reads FILE (an Office Open XML document, whatever its extension) with python-docx, a reader
independent of the program's own, and prints

    {"bookmarks": {name: text of the table cell, else of the paragraph, that holds it},
     "tables": [[[cell text, ...] per row] per table in the body],
     "paragraphs": [text of each paragraph of the body outside tables],
     "footers": [text of each section's footer, its paragraphs joined by a line feed]}

A cell's text joins its paragraphs with a line feed. Exits with status 1 and a message on
standard error when the file cannot be read as such a document, 2 on wrong usage.
"""
import json
import sys
import zipfile

try:
    import docx
    from docx.opc.exceptions import PackageNotFoundError
    from docx.oxml.ns import qn
    from docx.table import _Cell
    from docx.text.paragraph import Paragraph
except ImportError as e:  # python3-docx is missing
    print(f"docx_dump.py: python-docx is needed: {e}", file=sys.stderr)
    sys.exit(1)


def nearest(element, tag):
    while element is not None and element.tag != tag:
        element = element.getparent()
    return element


def bookmarks(document):
    found = {}
    body = document.element.body
    for mark in body.iter(qn("w:bookmarkStart")):
        name = mark.get(qn("w:name"))
        cell = nearest(mark, qn("w:tc"))
        if cell is not None:
            found[name] = _Cell(cell, document).text
            continue
        paragraph = nearest(mark, qn("w:p"))
        found[name] = Paragraph(paragraph, document).text if paragraph is not None else ""
    return found


def dump(path):
    document = docx.Document(path)
    return {
        "bookmarks": bookmarks(document),
        "tables": [[[cell.text for cell in row.cells] for row in table.rows]
                   for table in document.tables],
        "paragraphs": [p.text for p in document.paragraphs],
        "footers": ["\n".join(p.text for p in section.footer.paragraphs)
                    for section in document.sections],
    }


def main(argv):
    if len(argv) != 2:
        print("usage: docx_dump.py FILE", file=sys.stderr)
        return 2
    try:
        result = dump(argv[1])
    except (OSError, zipfile.BadZipFile, PackageNotFoundError, KeyError, ValueError) as e:
        print(f"docx_dump.py: {argv[1]}: cannot read the document: {e}", file=sys.stderr)
        return 1
    except Exception as e:  # lxml's syntax errors and whatever else a damaged part raises
        print(f"docx_dump.py: {argv[1]}: cannot read the document: {type(e).__name__}: {e}",
              file=sys.stderr)
        return 1
    sys.stdout.reconfigure(encoding="utf-8")
    json.dump(result, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
