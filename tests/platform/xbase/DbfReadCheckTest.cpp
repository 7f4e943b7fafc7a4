// Files our engine writes, read back by independent readers (python3-dbfread; Perl's XBase module for a
// second view): every value of every type, NULLs decoded from the raw null-flag bytes, memos over several
// blocks and rewritten, GBK cut on whole characters, deleted records.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "platform/encoding/Gbk.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace qs::xbase {
namespace {

// Each byte becomes two lowercase hex digits, high nibble first, so "\xd6\xd0" gives "d6d0".
// Taking each byte as unsigned char keeps bytes of 0x80 and above from going negative before the
// shift.
std::string Hex(std::string_view bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// S marks a text value, compared as the hex of its UTF-8 bytes, and B marks a binary value,
// compared as the hex of its raw bytes. Hexing keeps NULs, tabs and newlines in values from
// breaking the reader's tab-separated lines.
std::string S(std::string_view utf8) { return "S:" + Hex(utf8); }
std::string B(std::string_view bytes) { return "B:" + Hex(bytes); }

// Record number -> field name -> value as the reader shows it (see tools/dbf_read.py).
using Rows = std::map<int, std::map<std::string, std::string>>;

// The reader's output is a record count, then one "recno<TAB>field<TAB>value" line per field. The
// count comes back through the out parameter. A non-zero exit is only an EXPECT here, so a failure
// still returns whatever rows were parsed.
Rows ReadWithDbfread(const std::string& path, int& count)
{
    std::string out;
    int rc = test::RunProgram(
        {"/usr/bin/python3", std::string(QS_SOURCE_DIR) + "/tests/platform/xbase/tools/dbf_read.py", path},
        out);
    EXPECT_EQ(rc, 0) << out;
    std::istringstream in(out);
    Rows rows;
    in >> count;
    std::string line;
    // This consumes the rest of the count line, so the loop starts at the first field line.
    std::getline(in, line);
    while (std::getline(in, line)) {
        auto t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos) {
            ADD_FAILURE() << "unexpected line: " << line;
            continue;
        }
        // The value is everything after the second tab, so "2\tNAME\tnull" sets rows[2]["NAME"] to
        // "null".
        rows[std::stoi(line.substr(0, t1))][line.substr(t1 + 1, t2 - t1 - 1)] = line.substr(t2 + 1);
    }
    return rows;
}

// There are 15 fields and the first 14 are nullable. Their order fixes the null-flag bits: NAME is
// bit 0 and RAW is bit 13. FIXED is last and not nullable, so it takes no bit.
std::vector<FieldInfo> Layout()
{
    return {
        {"NAME", 'C', 5, 0, true},  {"AMOUNT", 'N', 8, 2, true}, {"COUNT", 'N', 5, 0, true},
        {"RATE", 'F', 10, 3, true}, {"DAY", 'D', 8, 0, true},    {"OK", 'L', 1, 0, true},
        {"NOTE", 'M', 4, 0, true},  {"PIC", 'G', 4, 0, true},    {"DBL", 'B', 8, 2, true},
        {"CNT", 'I', 4, 0, true},   {"STAMP", 'T', 8, 0, true},  {"BLOB", 'X', 4, 0, true},
        {"MONEY", 'Y', 8, 4, true}, {"RAW", 'Z', 4, 0, true},    {"FIXED", 'C', 3, 0, false},
    };
}

TEST(DbfReadCheck, EveryTypeNullsMemosAndDeletes)
{
    test::TempDir dir;
    Engine engine;
    std::string path = (dir / "check.dbf").string();
    const std::string longNote = "长备注" + std::string(200, 'x') + "结束";  // 208 GBK bytes: 4 blocks of 64
    // The length argument is needed because the literal begins with a NUL, which would otherwise
    // end the string at once.
    const std::string ole("\x00\x01\xd6\xd0\xff\x00", 6);                    // NUL, a GBK pair, 0xFF
    {
        // The inner scope ends the table's lifetime before the outside reader opens the file.
        auto t = Table::Create(engine, path, Layout());
        // Record 1: a value in every field.
        EXPECT_EQ(t->AppendStart(), 0);
        t->Blank();
        t->FieldByName("NAME")->Assign("中文字");  // 6 GBK bytes into 5: "中文" and a blank
        t->FieldByName("AMOUNT")->AssignDouble(-9999.99);
        t->FieldByName("COUNT")->AssignLong(-1234);
        t->FieldByName("RATE")->AssignDouble(0.125);
        t->FieldByName("DAY")->Assign("20240229");
        t->FieldByName("OK")->Assign("T");
        t->FieldByName("NOTE")->MemoAssign(longNote);
        t->FieldByName("PIC")->MemoAssignBytes(ole);
        t->FieldByName("DBL")->AssignDouble(-1.0 / 3);
        t->FieldByName("CNT")->AssignLong(-2147483647 - 1);
        // The date-time is given as YYYYMMDDhh:mm:ss; the reader shows it as 2023-12-31T23:59:58.
        t->FieldByName("STAMP")->AssignDateTime("2023123123:59:58");
        t->FieldByName("BLOB")->MemoAssignBytes(ole + ole);
        t->FieldByName("MONEY")->AssignDouble(-12.3456);
        t->FieldByName("RAW")->Assign("ab");
        t->FieldByName("FIXED")->Assign("xyz");
        ASSERT_EQ(t->Append(), 0);
        // Record 2: blank, every nullable field NULL.
        EXPECT_EQ(t->AppendStart(), 0);
        t->Blank();
        ASSERT_EQ(t->Append(), 0);
        // Record 3: empty but not NULL values, then deleted.
        EXPECT_EQ(t->AppendStart(), 0);
        t->Blank();
        t->FieldByName("NAME")->Assign("");
        t->FieldByName("COUNT")->AssignLong(0);
        t->FieldByName("OK")->Assign("F");
        t->FieldByName("NOTE")->MemoAssign("短");
        ASSERT_EQ(t->Append(), 0);
        // Delete acts on the current record, which is record 3, the one just appended.
        EXPECT_EQ(t->Delete(), 0);
        ASSERT_EQ(t->Flush(), 0);
    }
    int count = 0;
    Rows rows = ReadWithDbfread(path, count);
    // The deleted record still counts, so three are expected.
    ASSERT_EQ(count, 3);
    std::map<std::string, std::string> want1 = {
        {"_DELETED", " "},
        {"NAME", S("中文")},
        {"AMOUNT", "F:-9999.99"},
        {"COUNT", "I:-1234"},
        {"RATE", "F:0.125"},
        {"DAY", "D:2024-02-29"},
        {"OK", "L:T"},
        {"NOTE", S(longNote)},
        {"PIC", B(ole)},
        {"DBL", "F:-0.3333333333333333"},
        {"CNT", "I:-2147483648"},
        {"STAMP", "D:2023-12-31T23:59:58"},
        {"BLOB", B(ole + ole)},
        {"MONEY", "Y:-12.3456"},
        {"RAW", S("ab")},
        {"FIXED", S("xyz")},
        {"_NullFlags", "B:0000"},
    };
    // Comparing the whole map also rules out extra fields. "B:0000" is two null-flag bytes with no
    // bit set.
    EXPECT_EQ(rows[1], want1);
    for (const FieldInfo& f : Layout()) {
        if (f.nullable) {
            EXPECT_EQ(rows[2][f.name], "null") << f.name;
        }
    }
    // FIXED cannot be NULL, so a blanked record leaves it as empty text.
    EXPECT_EQ(rows[2]["FIXED"], S(""));
    // The 14 bits are 0xff in the first byte for bits 0-7 and 0x3f in the second for bits 8-13.
    EXPECT_EQ(rows[2]["_NullFlags"], "B:ff3f");  // 14 nullable fields: bits 0-13
    EXPECT_EQ(rows[3]["_DELETED"], "*");
    EXPECT_EQ(rows[3]["NAME"], S(""));
    EXPECT_EQ(rows[3]["COUNT"], "I:0");
    EXPECT_EQ(rows[3]["OK"], "L:F");
    EXPECT_EQ(rows[3]["NOTE"], S("短"));
    // AMOUNT is never assigned in record 3, so the NULL that Blank left stays.
    EXPECT_EQ(rows[3]["AMOUNT"], "null");
    // NAME is bit 0, COUNT bit 2, OK bit 5, NOTE bit 6: those four clear.
    EXPECT_EQ(rows[3]["_NullFlags"], "B:9a3f");

    // Memos rewritten: shorter (in place), longer (appended), and a value set to NULL.
    const std::string longer = std::string(500, 'y') + "尾";
    {
        // Edits are made on the reopened file without an explicit Flush, and the second read shows
        // they still reach the file once the scope ends.
        auto t = Table::Open(engine, path);
        t->Go(1);
        t->FieldByName("NOTE")->MemoAssign("短了");
        t->FieldByName("BLOB")->MemoAssignBytes(ole + longer + ole);
        t->FieldByName("AMOUNT")->AssignNull();
        ASSERT_EQ(t->Go(3), 0);
        t->FieldByName("NOTE")->MemoAssign(longer);
        // Recall clears record 3's deletion mark, so the reader later shows a blank flag.
        EXPECT_EQ(t->Recall(), 0);
    }
    rows = ReadWithDbfread(path, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(rows[1]["NOTE"], S("短了"));
    EXPECT_EQ(rows[1]["BLOB"], B(ole + longer + ole));  // binary: the bytes as given
    EXPECT_EQ(rows[1]["AMOUNT"], "null");
    // PIC is not touched by the rewrites of the other memos in record 1, and its bytes must come
    // back unchanged.
    EXPECT_EQ(rows[1]["PIC"], B(ole));
    EXPECT_EQ(rows[3]["NOTE"], S(longer));
    EXPECT_EQ(rows[3]["_DELETED"], " ");
}

// Random appends, edits, memo rewrites (shorter and longer), NULLs, deletes and recalls through two
// handles, checked against a plain model, then the files read by the independent reader.
TEST(DbfReadCheck, RandomChangesThroughTwoHandlesMatchAModel)
{
    test::TempDir dir;
    Engine engine;
    std::string path = (dir / "random.dbf").string();
    // The model holds each record's expected state, indexed from 0 for record 1. BLOB is not
    // nullable, so it is a plain string.
    struct Row {
        std::optional<std::string> name;  // nullopt = NULL
        std::optional<long> qty;
        std::optional<std::string> note;
        std::string blob;
        bool deleted = false;
    };
    std::vector<Row> model;
    auto a = Table::Create(engine, path,
                           {{"NAME", 'C', 6, 0, true},
                            {"QTY", 'N', 9, 0, true},
                            {"NOTE", 'M', 4, 0, true},
                            {"BLOB", 'X', 4, 0, false}});
    // Both handles stay open on one file, and each step uses one of them at random. An append made
    // through one handle must therefore be seen by the other.
    auto b = Table::Open(engine, path);
    // The fixed seed makes every run take the same 400 steps.
    std::mt19937 random(12345);
    // The longest name, "丁x戊", is 5 GBK bytes and fits NAME's 6, so names are never cut.
    const char* names[] = {"甲", "乙丙", "abc", "丁x戊", ""};
    // This builds 0 to max-1 characters. Each one is "汉" with one chance in three, otherwise a
    // lowercase letter.
    auto text = [&](std::size_t max) {
        std::string s;
        std::size_t n = random() % max;
        for (std::size_t i = 0; i < n; ++i)
            s += (random() % 3 == 0) ? "汉" : std::string(1, char('a' + random() % 26));
        return s;
    };
    for (int step = 0; step < 400; ++step) {
        Table& t = random() % 2 ? *a : *b;
        int op = static_cast<int>(random() % 10);
        // Ops 0-2 append, which is 30% of steps. An append is also forced while the model is
        // empty, since the edit ops need a record to pick.
        if (model.empty() || op < 3) {
            Row r;
            r.name = names[random() % std::size(names)];
            r.qty = static_cast<long>(random() % 200000) - 100000;
            if (random() % 3 == 0) r.note = text(300);
            // The trailing NUL checks that a binary memo keeps a final zero byte.
            r.blob = text(150) + std::string(1, '\0');
            EXPECT_EQ(t.AppendStart(), 0);
            t.Blank();
            t.FieldByName("NAME")->Assign(*r.name);
            t.FieldByName("QTY")->AssignLong(*r.qty);
            if (r.note) t.FieldByName("NOTE")->MemoAssign(*r.note);
            t.FieldByName("BLOB")->MemoAssignBytes(r.blob);
            ASSERT_EQ(t.Append(), 0);
            model.push_back(r);
            // After Append, RecNo equals the total number of records appended through either
            // handle.
            ASSERT_EQ(t.RecNo(), static_cast<std::int64_t>(model.size()));
            continue;
        }
        std::size_t i = random() % model.size();
        Row& r = model[i];
        // Go takes 1-based record numbers.
        ASSERT_EQ(t.Go(static_cast<std::int64_t>(i + 1)), 0);
        switch (op) {
        case 3:
            r.note = text(400);
            t.FieldByName("NOTE")->MemoAssign(*r.note);
            break;
        case 4:
            r.note.reset();
            t.FieldByName("NOTE")->AssignNull();
            break;
        case 5:
            r.blob = text(200);
            t.FieldByName("BLOB")->MemoAssignBytes(r.blob);
            break;
        case 6:
            r.qty = static_cast<long>(random() % 2000) - 1000;
            t.FieldByName("QTY")->AssignLong(*r.qty);
            break;
        case 7:
            r.name.reset();
            t.FieldByName("NAME")->AssignNull();
            break;
        case 8:
            r.deleted = true;
            EXPECT_EQ(t.Delete(), 0);
            break;
        // Only op 9 reaches here, because ops 0-2 left the loop through continue.
        default: r.deleted = false; EXPECT_EQ(t.Recall(), 0);
        }
        ASSERT_EQ(t.Flush(), 0);
    }
    // Both handles are released before the file is reopened and read.
    a.reset();
    b.reset();

    auto check = [&](const Rows& rows, bool viaReader) {
        for (std::size_t i = 0; i < model.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i + 1) + (viaReader ? " (reader)" : " (engine)"));
            const Row& r = model[i];
            // at() fails if a record is missing. The row is a copy, so operator[] can add empty
            // entries for missing fields, and those then fail their comparison.
            auto got = rows.at(static_cast<int>(i + 1));
            EXPECT_EQ(got["_DELETED"], r.deleted ? "*" : " ");
            EXPECT_EQ(got["NAME"], r.name ? S(*r.name) : "null");
            EXPECT_EQ(got["QTY"], r.qty ? "I:" + std::to_string(*r.qty) : "null");
            // An empty memo has no entry: the reader shows no value.
            EXPECT_EQ(got["NOTE"], !r.note ? "null" : r.note->empty() && viaReader ? "none" : S(*r.note));
            EXPECT_EQ(got["BLOB"], B(r.blob));
        }
    };
    // The engine's own view, in the reader's notation.
    Rows mine;
    auto t = Table::Open(engine, path, true);
    ASSERT_EQ(t->RecCount(), static_cast<std::int64_t>(model.size()));
    // Top and Skip return 0 while on a record. Check expects every record, so deleted ones must be
    // visited too.
    for (int rc = t->Top(); rc == 0; rc = t->Skip()) {
        auto& row = mine[static_cast<int>(t->RecNo())];
        row["_DELETED"] = t->Deleted() ? "*" : " ";
        std::string name = t->FieldByName("NAME")->Str();
        // This strips the blank padding. For an all-blank value find_last_not_of gives npos, npos
        // + 1 wraps to 0, and the whole string is erased, leaving "".
        row["NAME"] = t->FieldByName("NAME")->IsNull() ? "null" : S(name.erase(name.find_last_not_of(' ') + 1));
        row["QTY"] =
            t->FieldByName("QTY")->IsNull() ? "null" : "I:" + std::to_string(t->FieldByName("QTY")->Long());
        row["NOTE"] = t->FieldByName("NOTE")->IsNull() ? "null" : S(t->FieldByName("NOTE")->MemoStr());
        row["BLOB"] = B(t->FieldByName("BLOB")->MemoBytes());
    }
    check(mine, false);
    int count = 0;
    Rows theirs = ReadWithDbfread(path, count);
    ASSERT_EQ(count, static_cast<int>(model.size()));
    check(theirs, true);

    // A second reader, Perl's XBase module: deletion marks, texts (GBK, trimmed), numbers and memo texts.
    std::string out;
    ASSERT_EQ(test::RunProgram(
                  {"/usr/bin/perl", std::string(QS_SOURCE_DIR) + "/tests/platform/xbase/tools/dbf_dump.pl",
                   path, "NAME", "QTY", "NOTE"},
                  out),
              0)
        << out;
    std::istringstream lines(out);
    std::string line;
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << "record " << i + 1;
        const Row& r = model[i];
        // The Perl dump gives raw GBK bytes, so expected texts are converted from UTF-8 before
        // hexing. A NULL name, quantity or note is expected as an empty column.
        std::string want =
            std::string(r.deleted ? "*" : " ") + "\t" + Hex(enc::Utf8ToGbk(r.name.value_or(""))) + "\t" +
            (r.qty ? Hex(std::to_string(*r.qty)) : "") + "\t" + Hex(enc::Utf8ToGbk(r.note.value_or("")));
        EXPECT_EQ(line, want) << "record " << i + 1;
    }
}

}  // namespace
}  // namespace qs::xbase
