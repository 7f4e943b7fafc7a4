#!/usr/bin/python3
"""Reads a unit list table with dbfread and prints each live record on one line:

    UserId TAB Btype TAB Upid TAB UserName TAB YSBHS

texts without trailing blanks, YSBHS as an integer (0 when empty). Records marked deleted are left out.
"""
import sys

from dbfread import DBF


def text(value):
    return "" if value is None else str(value).rstrip()


def main(path):
    table = DBF(path, encoding="gbk", load=True, lowernames=True)
    for record in table:
        count = record.get("ysbhs")
        print("\t".join([text(record.get("userid")), text(record.get("btype")), text(record.get("upid")),
                         text(record.get("username")), str(int(count or 0))]))


if __name__ == "__main__":
    main(sys.argv[1])
