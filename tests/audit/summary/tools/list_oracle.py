#!/usr/bin/python3
"""What the summary of a code-grouped list table must give a summary unit, worked out on its own: the
table is read with dbfread, its rows and the code group go into SQLite, and each way's rows come from
GROUP BY queries. Prints "expected", the expected rows, "actual", the summary unit's rows as the table
holds them; each row as ISHJ|OPTION|code|quantity|amount, sorted.

    list_oracle.py TABLE CODES PERIOD UNIT WAY SUBTOTALS SPECIALS COPYTOTALS CODE QTY AMOUNT CHILDREN

CODES: the code group file (first line the level lengths, then code TAB name). SPECIALS: codes joined by
",". COPYTOTALS: 1 when lower total rows are copied as subtotal rows. CHILDREN: the lower units in key
order as unit:btype joined by ",". Way 2 writes each lower unit's code into the code column.
"""
import sqlite3
import sys

from dbfread import DBF


def null_bits(table):
    bits, bit = {}, 0
    for f in table.fields:
        if f.type in "VQ":
            bit += 1
        if f.reserved1 & 0x02:
            bits[f.name] = bit
            bit += 1
    return bits


def read_rows(path, period, names):
    table = DBF(path, encoding="gbk", load=True)
    bits = null_bits(table)
    rows = []
    for rid, rec in enumerate(table.records):
        flags = rec.get("_NullFlags", b"") or b""

        def value(name):
            b = bits.get(name)
            if b is not None and b // 8 < len(flags) and flags[b // 8] >> (b % 8) & 1:
                return None
            v = rec[name]
            return v.strip() if isinstance(v, str) else v

        if (value("BBQ") or "") != period:
            continue
        rows.append((rid, value("USERID") or "", value("BTYPE") or "", value("ISHJ") or "",
                     value("OPTION") or "", value(names[0]) or "", value(names[1]), value(names[2])))
    return rows


def read_codes(path):
    with open(path, encoding="gbk") as f:
        lines = [l.rstrip("\r\n") for l in f if l.strip()]
    lengths = [int(x) for x in lines[0].split("\t")]
    codes = [l.split("\t")[0] for l in lines[1:]]
    known = set(codes)
    out = []
    for c in codes:
        parent, total = "", 0
        for n in lengths:
            if total + n >= len(c):
                break
            total += n
        if total and c[:total] in known:
            parent = c[:total]
        out.append((c, parent))
    return out


def num(v):
    if v is None:
        return ""
    text = ("%.6f" % float(v)).rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def main(argv):
    (path, codes_path, period, unit, way, subtotals, specials, copy_totals, code_f, qty_f, amount_f,
     children) = argv
    way, subtotals, copy_totals = min(int(way), 4), subtotals == "1", copy_totals == "1"
    db = sqlite3.connect(":memory:")
    db.execute("CREATE TABLE rows(rid, unit, btype, ishj, option, code, qty, amount)")
    db.executemany("INSERT INTO rows VALUES(?,?,?,?,?,?,?,?)", read_rows(path, period, [code_f, qty_f, amount_f]))
    db.execute("CREATE TABLE codes(code, parent)")
    db.executemany("INSERT INTO codes VALUES(?,?)", read_codes(codes_path))
    db.execute("CREATE TABLE specials(code)")
    db.executemany("INSERT INTO specials VALUES(upper(?))", [(s,) for s in specials.split(",") if s])
    db.execute("CREATE TABLE kids(ord, unit, btype)")
    db.executemany("INSERT INTO kids VALUES(?,?,?)",
                   [(i, *k.split(":")) for i, k in enumerate(children.split(",")) if k])
    # The ordinary rows of the lower units that summaries read.
    db.execute("""CREATE VIEW ordinary AS SELECT r.* FROM rows r JOIN kids k USING(unit, btype)
                  WHERE r.ishj = '0' AND r.option NOT LIKE '1%'""")
    # Each code with the codes it rolls up into: itself when it has sub-codes, then its parents.
    db.execute("""CREATE VIEW rollup AS WITH RECURSIVE up(code, target) AS (
                      SELECT code, code FROM codes WHERE code IN (SELECT parent FROM codes)
                      UNION ALL SELECT code, parent FROM codes WHERE parent <> ''
                      UNION ALL SELECT up.code, c.parent FROM up JOIN codes c ON c.code = up.target
                                WHERE c.parent <> '')
                  SELECT DISTINCT code, target FROM up""")
    expected = []
    total = None
    if way == 0:
        q, a, n = db.execute("""SELECT COALESCE(SUM(qty),0), COALESCE(SUM(amount),0), COUNT(*) FROM rows r
                                JOIN kids USING(unit, btype) WHERE r.ishj = '1'""").fetchone()
        if n:
            expected.append(("0", "0", "", num(q), num(a)))
        total = (q, a)
    elif way == 2:
        for kid, opt, q, a in db.execute("""SELECT k.unit, t.option, t.qty, t.amount FROM kids k
                LEFT JOIN rows t ON t.unit = k.unit AND t.btype = k.btype AND t.ishj = '1'
                WHERE EXISTS(SELECT 1 FROM rows o WHERE o.unit = k.unit AND o.btype = k.btype AND o.ishj = '0')
                ORDER BY k.ord"""):
            expected.append(("0", opt or "", kid, num(q), num(a)))
        total = db.execute("""SELECT COALESCE(SUM(t.qty),0), COALESCE(SUM(t.amount),0) FROM kids k
                JOIN rows t ON t.unit = k.unit AND t.btype = k.btype AND t.ishj = '1'
                WHERE EXISTS(SELECT 1 FROM rows o WHERE o.unit = k.unit AND o.btype = k.btype AND o.ishj = '0')
                """).fetchone()
    elif way in (3, 4):
        rolled = db.execute("""SELECT u.target, COALESCE(SUM(o.qty),0), COALESCE(SUM(o.amount),0)
                FROM ordinary o JOIN rollup u ON u.code = o.code
                WHERE upper(o.code) NOT IN (SELECT code FROM specials) GROUP BY u.target""").fetchall()
        if way == 3:
            tops = {c for (c,) in db.execute("SELECT code FROM codes WHERE parent = ''")}
            written = [r for r in rolled if r[0] in tops]
            expected += [("0", "0", c, num(q), num(a)) for c, q, a in written]
            total = (sum(r[1] for r in written), sum(r[2] for r in written))
        else:
            if subtotals:
                expected += [("0", "1", c, num(q), num(a)) for c, q, a in rolled]
            per_code = db.execute("""SELECT code, COALESCE(SUM(qty),0), COALESCE(SUM(amount),0),
                    upper(code) IN (SELECT code FROM specials) FROM ordinary GROUP BY upper(code)""").fetchall()
            expected += [("0", "0", c, num(q), num(a)) for c, q, a, _ in per_code]
            total = (sum(r[1] for r in per_code if not r[3]), sum(r[2] for r in per_code if not r[3]))
    else:
        sources = db.execute("""SELECT r.ishj, r.option, r.code, r.qty, r.amount FROM rows r
                JOIN kids k USING(unit, btype) WHERE ? OR (r.ishj = '0' AND r.option NOT LIKE '1%')
                ORDER BY k.ord, r.ishj, r.rid""", (copy_totals,)).fetchall()
        if sources:
            for ishj, opt, code, q, a in sources:
                expected.append(("0", "A", "小计", num(q), num(a)) if ishj == "1" else ("0", opt, code, num(q), num(a)))
            counted = [s for s in sources if s[0] == "0" and s[1] in ("", "0")]
            total = (sum(s[3] or 0 for s in counted), sum(s[4] or 0 for s in counted))
            expected.append(("1", "A", "", num(total[0]), num(total[1])))
            total = None
    if total is not None:
        expected.append(("1", "", "", num(total[0]), num(total[1])))

    actual = db.execute("SELECT ishj, option, code, qty, amount FROM rows WHERE unit = ? AND btype = '9'",
                        (unit,)).fetchall()
    print("expected")
    for row in sorted("|".join(r) for r in expected):
        print(row)
    print("actual")
    for row in sorted("|".join((i, o, c, num(q), num(a))) for i, o, c, q, a in actual):
        print(row)


if __name__ == "__main__":
    main(sys.argv[1:])
