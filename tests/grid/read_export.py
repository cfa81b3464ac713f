#!/usr/bin/env python3
"""Reads an exported file back with independent readers and prints it as JSON.

read_export.py xlsx FILE   -> sheets with cells (kind, value, number format, font,
                              fill, borders), column widths, row heights, frozen
                              cell, merges, and the page setup (paper, orientation,
                              margins in inches, print area, rows that start a page)
read_export.py csv FILE ENCODING -> rows of fields (encoding utf-8-sig or gbk),
                              with whether each field was quoted
read_export.py html FILE   -> per page the texts of its memos in document order
                              (lines joined by newlines), the elements seen, and
                              the embedded images
"""
import csv
import datetime
import io
import json
import sys


def cell_json(c):
    v = c.value
    if v is None:
        # A cell without a value matters only for its borders or fill.
        if not any(getattr(c.border, n).style for n in ("left", "right", "top", "bottom")) \
                and c.fill.fill_type != "solid":
            return None
        kind, v = "e", ""
    elif isinstance(v, bool):
        kind = "b"
    elif isinstance(v, (int, float)):
        kind = "n"
    elif isinstance(v, (datetime.datetime, datetime.date)):
        kind = "d"
        v = v.isoformat()
    else:
        kind = "s"
        v = str(v)
    out = {"t": kind, "v": v, "f": c.number_format}
    f = c.font
    if f is not None:
        out["font"] = f.name
        out["size"] = f.sz
        out["bold"] = bool(f.b)
        out["italic"] = bool(f.i)
        if f.color is not None and f.color.type == "rgb":
            out["color"] = f.color.rgb
    if c.fill is not None and c.fill.fill_type == "solid":
        out["fill"] = c.fill.fgColor.rgb
    sides = []
    for name in ("left", "right", "top", "bottom"):
        side = getattr(c.border, name)
        if side is not None and side.style:
            sides.append(name)
    if sides:
        out["border"] = sides
    if c.alignment is not None and c.alignment.wrap_text:
        out["wrap"] = True
    return out


def fit_to_pages(ws):
    """[pages wide, pages tall] when the sheet is scaled to fit, else None;
    an absent count means the format's default of 1."""
    props = ws.sheet_properties.pageSetUpPr
    if props is None or not props.fitToPage:
        return None
    def count(v):
        return 1 if v is None else int(v)
    return [count(ws.page_setup.fitToWidth), count(ws.page_setup.fitToHeight)]


def print_area(ws):
    """The sheet's print area as text ("$A$1:$K$42"); some versions give a list."""
    area = ws.print_area
    if isinstance(area, (list, tuple)):
        area = ",".join(area)
    return area


def read_xlsx(path):
    import openpyxl
    import zipfile
    # Every member's checksum and length, before any reader forgives a fault.
    with zipfile.ZipFile(path) as package:
        damaged = package.testzip()
        if damaged is not None:
            sys.exit("damaged member in the package: " + damaged)
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        rows = [[cell_json(c) for c in row] for row in ws.iter_rows()]
        widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
        heights = {str(k): d.height for k, d in ws.row_dimensions.items() if d.height}
        m = ws.page_margins
        sheets.append({"name": ws.title, "freeze": ws.freeze_panes, "rows": rows,
                       "widths": widths, "heights": heights,
                       "merged": [str(r) for r in ws.merged_cells.ranges],
                       "paper": ws.page_setup.paperSize, "orientation": ws.page_setup.orientation,
                       "margins": [m.left, m.right, m.top, m.bottom],
                       "print_area": print_area(ws),
                       "breaks": [b.id for b in ws.row_breaks.brk],
                       "fit": fit_to_pages(ws)})
    return {"sheets": sheets}


def read_csv(path, encoding):
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode(encoding)
    rows = list(csv.reader(io.StringIO(text, newline="")))
    return {"bom": raw.startswith(b"\xef\xbb\xbf"), "crlf": b"\r\n" in raw,
            "rows": rows, "quoted": quoted_flags(text)}


def quoted_flags(text):
    """Per row, whether each field was written in quotes."""
    rows, row, i, n = [], [], 0, len(text)
    while i < n:
        if text[i] == '"':
            i += 1
            while i < n and not (text[i] == '"' and text[i + 1:i + 2] != '"'):
                i += 2 if text[i] == '"' else 1
            i += 1
            row.append(True)
        else:
            while i < n and text[i] not in ",\r":
                i += 1
            row.append(False)
        if text[i:i + 1] == ",":
            i += 1
            if i == n or text[i] == "\r":
                row.append(False)
        if text[i:i + 2] == "\r\n":
            rows.append(row)
            row = []
            i += 2
    if row:
        rows.append(row)
    return rows


def read_html(path):
    from html.parser import HTMLParser

    class Reader(HTMLParser):
        def __init__(self):
            super().__init__(convert_charrefs=True)
            self.pages, self.tags, self.images = [], {}, []
            self.depth, self.memo_depth, self.lines = 0, None, None

        def handle_starttag(self, tag, attrs):
            a = dict(attrs)
            self.tags[tag] = self.tags.get(tag, 0) + 1
            if tag in ("br", "img", "meta"):
                if tag == "img":
                    self.images.append({"src": a.get("src", "")[:30], "style": a.get("style", "")})
                return
            self.depth += 1
            cls = a.get("class", "")
            if tag == "div" and cls == "page":
                self.pages.append({"id": a.get("id"), "style": a.get("style"), "texts": [],
                                   "styles": []})
            elif tag == "div" and cls == "m":
                self.memo_depth, self.lines = self.depth, []
                self.pages[-1]["styles"].append(a.get("style", ""))
            elif tag == "p" and self.lines is not None:
                self.lines.append("")

        def handle_endtag(self, tag):
            if tag in ("br", "img", "meta"):
                return
            if self.memo_depth == self.depth:
                self.pages[-1]["texts"].append("\n".join(self.lines))
                self.memo_depth, self.lines = None, None
            self.depth -= 1

        def handle_data(self, data):
            if self.lines:
                self.lines[-1] += data

    reader = Reader()
    with open(path, encoding="utf-8") as f:
        reader.feed(f.read())
    return {"pages": reader.pages, "tags": reader.tags, "images": reader.images}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "xlsx":
        data = read_xlsx(path)
    elif kind == "html":
        data = read_html(path)
    else:
        data = read_csv(path, sys.argv[3])
    json.dump(data, sys.stdout, ensure_ascii=False)


main()
