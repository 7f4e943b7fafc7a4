#!/usr/bin/python3
"""Reads a DBF (and its FPT) with dbfread and prints every record, one field a line:

    <record number> TAB <field name> TAB <value>

Values: "null" when the field's bit in _NullFlags is set (decoded here from the raw bytes, one bit per
nullable field in field order, lowest bit first), else S:<hex of UTF-8 text>, B:<hex of bytes>,
I:<int>, F:<float repr>, Y:<decimal>, D:<ISO date or date-time>, L:T / L:F, none (empty value).
Deleted records print "*" as their deletion line, others " ". The first line is the record count.
"""
import datetime
import decimal
import sys

from dbfread import DBF


def show(value):
    if value is None:
        return "none"
    if isinstance(value, bool):
        return "L:T" if value else "L:F"
    if isinstance(value, bytes):
        return "B:" + value.hex()
    if isinstance(value, str):
        return "S:" + value.encode("utf-8", "surrogateescape").hex()
    if isinstance(value, int):
        return "I:%d" % value
    if isinstance(value, float):
        return "F:" + repr(value)
    if isinstance(value, decimal.Decimal):
        return "Y:" + str(value)
    if isinstance(value, (datetime.date, datetime.datetime)):
        return "D:" + value.isoformat()
    return "?:" + repr(value)


def main(path):
    table = DBF(path, encoding="gbk", char_decode_errors="surrogateescape", load=True)
    fields = table.fields
    nullable = {}
    bit = 0
    for f in fields:
        flags = f.reserved1 & 0xFF
        if f.type in "VQ":
            bit += 1
        if flags & 0x02:
            nullable[f.name] = bit
            bit += 1
    # dbfread keeps live and deleted records apart; the record number puts them back in file order.
    rows = []
    start = table.header.headerlen
    reclen = table.header.recordlen
    with open(path, "rb") as raw:
        data = raw.read()
    for i in range(table.header.numrecords):
        rows.append(data[start + i * reclen:start + i * reclen + 1])
    live = iter(table.records)
    deleted = iter(table.deleted)
    print(table.header.numrecords)
    for i, mark in enumerate(rows, 1):
        record = next(deleted) if mark == b"*" else next(live)
        print("%d\t_DELETED\t%s" % (i, "*" if mark == b"*" else " "))
        flags = record.get("_NullFlags", b"")
        for f in fields:
            if f.type == "0":
                print("%d\t_NullFlags\tB:%s" % (i, flags.hex()))
                continue
            value = record[f.name]
            if f.name in nullable:
                b = nullable[f.name]
                if flags[b // 8] >> (b % 8) & 1:
                    print("%d\t%s\tnull" % (i, f.name))
                    continue
            print("%d\t%s\t%s" % (i, f.name, show(value)))


if __name__ == "__main__":
    main(sys.argv[1])
