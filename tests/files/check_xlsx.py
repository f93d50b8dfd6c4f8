#!/usr/bin/env python3
"""Reads an exported .xlsx with two readers that are not Sarvik's, openpyxl and LibreOffice, and compares
it with the CSV export of the same table: every cell, its type, its number format, its shown text, the
styles, the frozen heading and the column widths.

    check_xlsx.py BOOK.xlsx TABLE.csv WORK_DIR [--heading TEXT]

--heading: the third heading the workbook holds ("Dimensions (Inch)"), where the CSV's always reads
"Dimensions (mm)". The workbook's last row is expected to hold the totals, summed here from the CSV's item
rows as shown. Prints what differs and exits with 1, or exits with 0.
"""
import csv
import decimal
import os
import subprocess
import sys

import openpyxl

FIGURES = {0, 3, 5, 6, 7}  # #, area, thickness, net and gross weight
BLUE, GROUP_GREY, TOTALS_GREY = "1F538D", "D5DBDB", "D3D3D3"
# The CSV export puts an apostrophe before a text that a spreadsheet would run as a formula; the
# workbook's text cells need none.
GUARDED = ("=", "+", "-", "@", "\t", "\r")


def read_csv(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return [row for row in csv.reader(f)]


def unguarded(text):
    return text[1:] if text.startswith("'") and text[1:2] in GUARDED and text[1:2] != "" else text


def decimals(text):
    return len(text.split(".")[1]) if "." in text else 0


def number_shown(text):
    """Whether a figure's text is a number a spreadsheet shows exactly as written: plain decimal digits,
    at most 15 significant ones, not a negative zero."""
    body = text[1:] if text.startswith("-") else text
    parts = body.split(".")
    if len(parts) > 2 or not all(p != "" and p.isascii() and p.isdigit() for p in parts):
        return False
    if len(parts[0]) > 1 and parts[0].startswith("0"):
        return False  # shown without its leading zero
    significant = "".join(parts).lstrip("0")
    if len(significant) > 15:
        return False
    return not (text.startswith("-") and decimal.Decimal(text) == 0)


def fill_of(cell):
    fill = cell.fill
    if fill is None or fill.fill_type != "solid":
        return None
    return (fill.fgColor.rgb or "")[-6:].upper()


def totals_of(rows):
    """The summary labels' figures: per item row its area, net and gross weight, as far as they read as
    numbers (a cell that does not ends the row's part), summed exactly as shown."""
    sums = [decimal.Decimal(0)] * 3
    for r in rows:
        if r[0] == "":
            continue  # a group header row
        for i, col in enumerate((3, 6, 7)):
            try:
                sums[i] += decimal.Decimal(r[col])
            except decimal.InvalidOperation:
                break
    return ["", "TOTALS", "", f"{sums[0]:.3f}", "", "", f"{sums[1]:.2f}", f"{sums[2]:.2f}"]


def main():
    book_path, csv_path, work = sys.argv[1], sys.argv[2], sys.argv[3]
    rest = sys.argv[4:]
    problems = []
    expected = [[unguarded(t) for t in row] for row in read_csv(csv_path)]
    if "--heading" in rest:
        expected[0][2] = rest[rest.index("--heading") + 1]
    data_rows = expected[1:]
    expected_all = expected + [totals_of(data_rows)]

    book = openpyxl.load_workbook(book_path)
    if len(book.worksheets) != 1:
        problems.append(f"{len(book.worksheets)} sheets, expected 1")
    sheet = book.worksheets[0]
    if sheet.max_row != len(expected_all) or sheet.max_column != 8:
        problems.append(f"size {sheet.max_row}x{sheet.max_column}, expected {len(expected_all)}x8")
    if sheet.freeze_panes != "A2":
        problems.append(f"frozen at {sheet.freeze_panes}, expected A2 (the heading row)")
    if sheet.print_title_rows not in ("1:1", "$1:$1"):
        problems.append(f"printed title rows {sheet.print_title_rows}, expected the heading row")

    for r, want_row in enumerate(expected_all, start=1):
        kind = "heading" if r == 1 else "totals" if r == len(expected_all) else (
            "group" if want_row[0] == "" else "item")
        for c, want in enumerate(want_row):
            cell = sheet.cell(row=r, column=c + 1)
            where = f"{cell.coordinate} ({kind})"
            if kind != "heading" and c in FIGURES and number_shown(want):
                if not isinstance(cell.value, (int, float)) or isinstance(cell.value, bool):
                    problems.append(f"{where}: {cell.value!r} is not a number, expected {want}")
                else:
                    fmt = "0" if decimals(want) == 0 else "0." + "0" * decimals(want)
                    if cell.number_format != fmt:
                        problems.append(f"{where}: format {cell.number_format!r}, expected {fmt!r}")
                    shown = f"{decimal.Decimal(repr(float(cell.value))):.{decimals(want)}f}"
                    if shown != want:
                        problems.append(f"{where}: {cell.value!r} shows as {shown}, expected {want}")
            elif want == "":
                if cell.value is not None:
                    problems.append(f"{where}: {cell.value!r}, expected an empty cell")
            elif not isinstance(cell.value, str) or cell.value != want:
                problems.append(f"{where}: {cell.value!r}, expected the text {want!r}")
            fill = fill_of(cell)
            want_fill = {"heading": BLUE, "group": GROUP_GREY, "totals": TOTALS_GREY, "item": None}[kind]
            if fill != want_fill:
                problems.append(f"{where}: fill {fill}, expected {want_fill}")
            want_bold = kind in ("heading", "totals") or (kind == "group" and c in (1, 2))
            if bool(cell.font.b) != want_bold:
                problems.append(f"{where}: bold {cell.font.b}, expected {want_bold}")
            if kind == "heading" and (cell.font.color is None or cell.font.color.rgb[-6:] != "FFFFFF"):
                problems.append(f"{where}: heading text not white")
            want_align = "left" if kind == "group" and c == 1 else "center"
            if cell.alignment.horizontal != want_align:
                problems.append(f"{where}: aligned {cell.alignment.horizontal}, expected {want_align}")
        if kind == "totals" and sheet.cell(row=r, column=2).border.top.style != "medium":
            problems.append("totals row: no rule above it")

    # Every column at least as wide as its longest text, and not much wider.
    for c in range(8):
        letter = openpyxl.utils.get_column_letter(c + 1)
        width = sheet.column_dimensions[letter].width
        longest = max(len(row[c]) for row in expected_all)
        if width is None or width < longest or width > min(longest * 1.1 + 4, 256):
            problems.append(f"column {letter}: width {width}, its longest text has {longest} characters")

    # LibreOffice's reading, as the shown texts it writes to CSV.
    profile = "file://" + os.path.abspath(os.path.join(work, "lo-profile"))
    out_dir = os.path.join(work, "lo-out")
    done = subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to",
                           "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", out_dir, book_path],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
    converted = os.path.join(out_dir, os.path.splitext(os.path.basename(book_path))[0] + ".csv")
    if done.returncode != 0 or not os.path.exists(converted):
        problems.append("LibreOffice could not convert the workbook: " + done.stdout.decode(errors="replace"))
    else:
        shown = read_csv(converted)
        for r in range(max(len(shown), len(expected_all))):
            a = shown[r] if r < len(shown) else None
            b = expected_all[r] if r < len(expected_all) else None
            if a != b:
                problems.append(f"LibreOffice row {r + 1}: {a}, expected {b}")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
