#!/usr/bin/python3
"""Reads every report table of a dataset folder with dbfread and prints each live record on one line:

    TABLE TAB BBQ|USERID|BTYPE TAB FIELD=value;FIELD=value;...

TABLE is the file name without its extension, upper-cased; texts lose their trailing blanks, empty values
print as nothing, numbers as Python shows them. Records marked deleted are left out. Other files are skipped.
"""
import os
import sys

from dbfread import DBF


def text(value):
    if value is None:
        return ""
    if isinstance(value, str):
        return value.rstrip()
    if isinstance(value, bytes):
        return value.hex()
    if isinstance(value, float) and value == int(value):
        return str(int(value))
    return str(value)


def main(folder):
    for entry in sorted(os.listdir(folder)):
        base, ext = os.path.splitext(entry)
        if ext.lower() != ".dbf":
            continue
        table = DBF(os.path.join(folder, entry), encoding="gbk", char_decode_errors="surrogateescape",
                    load=True, ignore_missing_memofile=False)
        for record in table:
            key = "|".join(text(record.get(f)) for f in ("BBQ", "USERID", "BTYPE"))
            row = ";".join("%s=%s" % (name, text(value)) for name, value in record.items()
                           if name != "_NullFlags")
            print("%s\t%s\t%s" % (base.upper(), key, row))


if __name__ == "__main__":
    main(sys.argv[1])
