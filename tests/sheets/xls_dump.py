#!/usr/bin/python3
"""Dumps an .xls file as JSON, read by python3-xlrd (an independent reader): sheet names, every
cell with its type, value, number format, font and alignment and borders, merged ranges, column
widths and formats, row heights, grid lines, the cells of the further sheets, and the page set-up
records (margins, centring, orientation,
footer), which xlrd does not interpret and which are read here from the sheet's records."""
import json
import struct
import sys

import xlrd
from xlrd import compdoc


def page_setup(path, book):
    with open(path, "rb") as f:
        data = f.read()
    stream = compdoc.CompDoc(data, logfile=open("/dev/null", "w")).get_named_stream("Workbook")
    pos = book._sh_abs_posn[0] - book.base
    setup = {}
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, pos)
        body = stream[pos + 4 : pos + 4 + size]
        pos += 4 + size
        if rtype == 0x000A:
            break
        if rtype in (0x26, 0x27, 0x28, 0x29):
            name = {0x26: "left", 0x27: "right", 0x28: "top", 0x29: "bottom"}[rtype]
            setup[name] = round(struct.unpack("<d", body)[0] * 72, 2)
        elif rtype == 0x83:
            setup["hcenter"] = struct.unpack("<H", body)[0]
        elif rtype == 0xA1:
            grbit = struct.unpack_from("<H", body, 10)[0]
            setup["portrait"] = bool(grbit & 2)
        elif rtype == 0x15:
            if size:
                cch, flags = struct.unpack_from("<HB", body)
                raw = body[3 : 3 + cch * (2 if flags & 1 else 1)]
                setup["footer"] = raw.decode("utf-16-le" if flags & 1 else "latin-1")
            else:
                setup["footer"] = ""
    return setup


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = {"sheets": book.sheet_names(), "sheet": {}}
    sh = book.sheet_by_index(0)
    cells = []
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            xf = book.xf_list[cell.xf_index]
            fmt = book.format_map[xf.format_key].format_str
            font = book.font_list[xf.font_index]
            b = xf.border
            value = cell.value
            if cell.ctype == xlrd.XL_CELL_DATE:
                value = "%04d-%02d-%02d" % xlrd.xldate_as_tuple(cell.value, book.datemode)[:3]
            cells.append({
                "row": r + 1, "col": c + 1, "type": cell.ctype, "value": value, "format": fmt,
                "font": font.name, "size": font.height // 20, "bold": font.bold, "underline": font.underline_type,
                "halign": xf.alignment.hor_align, "valign": xf.alignment.vert_align,
                "wrap": xf.alignment.text_wrapped,
                "borders": [b.left_line_style, b.top_line_style, b.bottom_line_style, b.right_line_style],
            })
    out["sheet"] = {
        "name": sh.name,
        "cells": cells,
        "merged": [[r1 + 1, c1 + 1, r2, c2] for (r1, r2, c1, c2) in sh.merged_cells],
        "colwidths": {str(c + 1): info.width for c, info in sh.colinfo_map.items()},
        "colformats": {str(c + 1): book.format_map[book.xf_list[info.xf_index].format_key].format_str
                       for c, info in sh.colinfo_map.items()},
        "rowheights": {str(r + 1): info.height for r, info in sh.rowinfo_map.items() if info.has_default_height == 0},
        "gridlines": sh.show_grid_lines,
        "page": page_setup(path, book),
    }
    out["others"] = []
    for index in range(1, book.nsheets):
        other = book.sheet_by_index(index)
        out["others"].append({
            "name": other.name,
            "cells": [{"row": r + 1, "col": c + 1, "value": other.cell(r, c).value,
                       "format": book.format_map[book.xf_list[other.cell(r, c).xf_index].format_key].format_str}
                      for r in range(other.nrows) for c in range(other.ncols)
                      if other.cell(r, c).ctype != xlrd.XL_CELL_EMPTY],
        })
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
