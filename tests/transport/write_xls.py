#!/usr/bin/env python3
"""Writes an ".xls" workbook for the enterprise-list tests with xlwt, an independent writer.

Usage: write_xls.py OUTPUT SHEETS_JSON
SHEETS_JSON is a list of sheets, each a list of rows, each a list of cells (text, number or null).
"""
import json
import sys

import xlwt


def main():
    out, sheets = sys.argv[1], json.loads(sys.argv[2])
    book = xlwt.Workbook(encoding="utf-8")
    for n, rows in enumerate(sheets):
        sheet = book.add_sheet("Sheet%d" % (n + 1))
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is not None:
                    sheet.write(r, c, value)
    book.save(out)


if __name__ == "__main__":
    main()
