#!/usr/bin/python3
"""Makes the seeds of fuzz/corpus/ that are not test fixtures already (scripts/fuzz adds the
workbooks of tests/fixtures/ to them): the workbook stream of roster.xls alone (fuzz_xls wraps
bytes that are no compound file), roster.xlsx's parts cut at NUL bytes (fuzz_xlsx packs such
bytes itself), a small environment workbook and a few instrument records. Needs python3-xlrd."""
import os
import zipfile

from xlrd import compdoc

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")
CORPUS = os.path.join(HERE, "corpus")


def write(path, data):
    with open(os.path.join(CORPUS, path), "wb") as f:
        f.write(data)


with open(os.path.join(FIXTURES, "roster.xls"), "rb") as f:
    doc = compdoc.CompDoc(f.read(), logfile=open(os.devnull, "w"))
write("xls/roster.biff", bytes(doc.get_named_stream("Workbook")))

with zipfile.ZipFile(os.path.join(FIXTURES, "roster.xlsx")) as z:
    parts = [z.read(name) for name in ("xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml")]
write("xlsx/roster.parts", b"\0".join(parts))

rows = [["年级", "班号", "班级名", "项目名称", "测试教师", "测试日期", "测试地点", "测试器材", "测试方式"],
        ["21", "2101", "一班", "身高", "李老师", "2025-09-01", "操场", "身高计", "2"],
        ["21", "2101", "一班", "50米跑", "王老师", "2025/9/2 8:30", "跑道", "秒表", "1"]]


def cell(col, row, value):
    ref = "%s%d" % (chr(ord("A") + col), row)
    if value.isdigit():
        return '<c r="%s"><v>%s</v></c>' % (ref, value)
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, value)


sheet = ('<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
         + "".join('<row r="%d">' % (r + 1) + "".join(cell(c, r + 1, v) for c, v in enumerate(row)) + "</row>"
                   for r, row in enumerate(rows))
         + "</sheetData></worksheet>")
with zipfile.ZipFile(os.path.join(CORPUS, "envir", "envir.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets><sheet name="环境" sheetId="1"/></sheets></workbook>')
    z.writestr("xl/worksheets/sheet1.xml", sheet)

records = ["2060101             113’00", "2060102             01172.5", "2060103             02 50.5",
           "G110101201201010011 0560.8", ""]
# The first byte chooses maker 13 and reads of one byte.
write("instrument/records.txt", b"\x0c" + "\r\n".join(records).encode("gbk") + b"\n" + b"x" * 5000 + b"\n")
