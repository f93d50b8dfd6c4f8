#!/usr/bin/env python3
"""Reads an exported .xlsx with two readers that are not Sarvik's, openpyxl and LibreOffice, and compares
it with the CSV export of the same table: every cell, its type, its shown text, the styles, the frozen
heading and the column widths.

    check_xlsx.py BOOK.xlsx TABLE.csv WORK_DIR [--inch]

Prints what differs and exits with 1, or exits with 0. --inch: the third heading reads
"Dimensions (Inch)" in the workbook, where the CSV's always reads "Dimensions (mm)".
"""
import csv
import decimal
import io
import os
import subprocess
import sys

import openpyxl

FIGURES = {0, 3, 5, 6, 7}  # #, area, thickness, net and gross weight
BLUE, GROUP_GREY, TOTALS_GREY = "1F538D", "D5DBDB", "D3D3D3"


def read_csv(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return [row for row in csv.reader(f)]


def decimals(text):
    return len(text.split(".")[1]) if "." in text else 0


def plain_number(text):
    body = text[1:] if text.startswith("-") else text
    parts = body.split(".")
    return (len(parts) <= 2 and all(p.isascii() and p.isdigit() for p in parts) and parts[0] != "" and
            (len(parts) == 1 or parts[1] != "") and not (text.startswith("-") and float(text) == 0))


def fill_of(cell):
    fill = cell.fill
    if fill is None or fill.fill_type != "solid":
        return None
    return (fill.fgColor.rgb or "")[-6:].upper()


def main():
    book_path, csv_path, work = sys.argv[1], sys.argv[2], sys.argv[3]
    inch = "--inch" in sys.argv[4:]
    problems = []
    expected = read_csv(csv_path)
    if inch:
        expected[0][2] = "Dimensions (Inch)"
    data_rows = expected[1:]

    # The totals row, summed here from the CSV's item rows as shown.
    def total(col, places):
        s = sum(decimal.Decimal(r[col]) for r in data_rows if r[0] != "" and r[col] != "")
        return f"{s:.{places}f}"
    totals = ["", "TOTALS", "", total(3, 3), "", "", total(6, 2), total(7, 2)]
    expected_all = expected + [totals]

    book = openpyxl.load_workbook(book_path)
    sheet = book.worksheets[0]
    if sheet.max_row != len(expected_all) or sheet.max_column != 8:
        problems.append(f"size {sheet.max_row}x{sheet.max_column}, expected {len(expected_all)}x8")
    if sheet.freeze_panes != "A2":
        problems.append(f"frozen at {sheet.freeze_panes}, expected A2 (the heading row)")

    for r, want_row in enumerate(expected_all, start=1):
        kind = "heading" if r == 1 else "totals" if r == len(expected_all) else (
            "group" if want_row[0] == "" else "item")
        for c, want in enumerate(want_row):
            cell = sheet.cell(row=r, column=c + 1)
            where = f"{cell.coordinate} ({kind})"
            if kind != "heading" and c in FIGURES and plain_number(want):
                if not isinstance(cell.value, (int, float)) or isinstance(cell.value, bool):
                    problems.append(f"{where}: {cell.value!r} is not a number, expected {want}")
                    continue
                fmt = "0" if decimals(want) == 0 else "0." + "0" * decimals(want)
                if cell.number_format != fmt:
                    problems.append(f"{where}: format {cell.number_format!r}, expected {fmt!r}")
                if f"{decimal.Decimal(repr(float(cell.value))):.{decimals(want)}f}" != want:
                    problems.append(f"{where}: {cell.value!r} does not show as {want}")
            elif want == "":
                if cell.value not in (None, ""):
                    problems.append(f"{where}: {cell.value!r}, expected an empty cell")
            elif cell.value != want or not isinstance(cell.value, str):
                problems.append(f"{where}: {cell.value!r}, expected the text {want!r}")
            fill = fill_of(cell)
            want_fill = {"heading": BLUE, "group": GROUP_GREY, "totals": TOTALS_GREY, "item": None}[kind]
            if fill != want_fill:
                problems.append(f"{where}: fill {fill}, expected {want_fill}")
            want_bold = kind in ("heading", "totals") or (kind == "group" and c in (1, 2))
            if bool(cell.font.b) != want_bold:
                problems.append(f"{where}: bold {cell.font.b}, expected {want_bold}")
        if kind == "totals" and sheet.cell(row=r, column=2).border.top.style != "medium":
            problems.append(f"totals row: no rule above it")

    # Every column at least as wide as its longest text.
    for c in range(8):
        letter = openpyxl.utils.get_column_letter(c + 1)
        width = sheet.column_dimensions[letter].width
        longest = max(len(row[c]) for row in expected_all)
        if width is None or width < longest:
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
        if shown != expected_all:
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
