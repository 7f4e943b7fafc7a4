// Tables with their production index: tags kept right through appends, key edits, deletions, recalls, pack
// and reindex (checked against keys the test computes from the rows, by our structural checker and by Perl's
// XBase reader), seeks and walks over the selected tag, unique modes, and locks between processes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/encoding/Gbk.h"
#include "platform/xbase/Expr.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Lock.h"
#include "platform/xbase/Table.h"
#include "tests/platform/xbase/PerlXBase.h"
#include "tests/support/TempDir.h"

namespace qs::xbase {
namespace {

std::vector<FieldInfo> ReportFields()
{
    return {{"BBQ", 'C', 8, 0, true},
            {"USERID", 'C', 18, 0, true},
            {"BTYPE", 'C', 1, 0, true},
            {"AMOUNT", 'N', 12, 2, true},
            {"NOTE", 'M', 4, 0, true}};
}

std::vector<TagInfo> ReportTags()
{
    return {{"MainIndex", "BBQ+USERID+BTYPE", ".NOT. DELETED()", 0, false},
            {"AMT", "AMOUNT", "", 0, true},
            {"UNIT", "USERID", ".NOT.DELETED()", code::kUniqueContinue, false}};
}

std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct Row {
    std::string bbq, userid, btype;
    double amount;
};

class IndexTest : public ::testing::Test {
protected:
    IndexTest()
    {
        TableIndex::Install(m_engine);
        m_engine.lockDelayMs = 20;  // keeps the refused-lock cases quick; the count of attempts stays
    }
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    // The contention tests check that nothing is lost or broken while processes take turns; on a loaded
    // machine a process may wait for a lock far longer than the program's half second, which is not
    // what they test.
    static void WaitLongForLocks(Engine& e)
    {
        e.lockAttempts = 300;
        e.lockDelayMs = 100;
    }

    static void Put(Table& t, const Row& r)
    {
        ASSERT_EQ(t.FieldByName("BBQ")->Assign(r.bbq), 0);
        ASSERT_EQ(t.FieldByName("USERID")->Assign(r.userid), 0);
        ASSERT_EQ(t.FieldByName("BTYPE")->Assign(r.btype), 0);
        ASSERT_EQ(t.FieldByName("AMOUNT")->AssignDouble(r.amount), 0);
    }
    static int Add(Table& t, const Row& r, const std::string& note = {})
    {
        if (int rc = t.AppendStart()) return rc;
        t.Blank();
        Put(t, r);
        if (!note.empty()) t.FieldByName("NOTE")->MemoAssign(note);
        return t.Append();
    }

    // What each tag must hold, computed from the rows alone: (key bytes, record) in key order.
    using Entries = std::vector<std::pair<std::string, std::uint32_t>>;
    static std::map<std::string, Entries> Expected(Table& t)
    {
        std::map<std::string, Entries> out;
        std::map<std::string, std::uint32_t> firstUnit;
        for (std::int64_t r = 1; r <= t.RecCount(); ++r) {
            t.Go(r);
            const auto rec = static_cast<std::uint32_t>(r);
            std::string key = std::string(t.FieldByName("BBQ")->Raw()) +
                              std::string(t.FieldByName("USERID")->Raw()) +
                              std::string(t.FieldByName("BTYPE")->Raw());
            if (!t.Deleted()) out["MAININDEX"].emplace_back(key, rec);
            out["AMT"].emplace_back(NumberKey(t.FieldByName("AMOUNT")->Double()), rec);
            std::string unit(t.FieldByName("USERID")->Raw());
            if (!t.Deleted() && !firstUnit.count(unit)) firstUnit[unit] = rec;
        }
        for (auto& [k, r] : firstUnit) out["UNIT"].emplace_back(k, r);
        for (auto& [name, e] : out) std::sort(e.begin(), e.end());
        return out;
    }

    // Our tags, the checker and Perl's reader all agree with the rows.
    void ExpectIndexMatchesRows(Table& t, bool uniqueFromRows = true)
    {
        TableIndex* x = TableIndex::Of(t);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->Cdx(), nullptr);
        auto expected = Expected(t);
        for (int i = 0; i < x->TagCount(); ++i) {
            IndexTag& tag = x->TagAt(i);
            if (tag.Name() == "UNIT" && !uniqueFromRows) continue;
            EXPECT_EQ(tag.Cdx().Entries(), expected[tag.Name()]) << tag.Name();
        }
        x->Cdx()->Flush();
        CdxCheckResult check =
            CheckCdxFile(x->Cdx()->Path(), [](const std::string& n) { return n == "AMT" ? 'N' : 'C'; });
        for (const auto& p : check.problems) ADD_FAILURE() << p;
        std::map<std::string, std::vector<std::uint32_t>> perl;
        for (const test::PerlEntry& e : test::PerlDump(x->Cdx()->Path(), {"AMT=N"}))
            perl[e.tag].push_back(e.recno);
        for (int i = 0; i < x->TagCount(); ++i) {
            IndexTag& tag = x->TagAt(i);
            std::vector<std::uint32_t> ours;
            for (auto& [k, r] : tag.Cdx().Entries()) ours.push_back(r);
            EXPECT_EQ(perl[tag.Name()], ours) << tag.Name();
        }
    }

    Engine m_engine;
    test::TempDir m_dir;
};

TEST_F(IndexTest, ScriptedMixKeepsEveryTagRightThroughPackAndReindex)
{
    auto t = Table::Create(m_engine, PathOf("rep.dbf"), ReportFields(), ReportTags());
    // Enough rows for several leaf pages per tag; unit codes with Chinese text.
    for (int i = 0; i < 700; ++i) {
        Row r{"2024" + std::to_string(1 + i % 12), (i % 3 ? "U" : "单位") + std::to_string(i),
              std::to_string(i % 4), (i % 17) * 10.5 - 40};
        ASSERT_EQ(Add(*t, r, i % 5 == 0 ? "memo " + std::to_string(i) : std::string()), 0);
    }
    ExpectIndexMatchesRows(*t);

    // Key edits, deletions and recalls, each change checked as it is written (not only at the checkpoints).
    CdxFile::SetCheckAfterFlush(true);
    struct Off {
        ~Off() { CdxFile::SetCheckAfterFlush(false); }
    } off;
    for (std::int64_t r = 1; r <= 700; r += 7) {
        ASSERT_EQ(t->Go(r), 0);
        ASSERT_EQ(t->FieldByName("BBQ")->Assign("2023" + std::to_string(r % 9)), 0);
        ASSERT_EQ(t->FieldByName("AMOUNT")->AssignDouble(r * -1.25), 0);
        ASSERT_EQ(t->Flush(), 0);
    }
    for (std::int64_t r = 2; r <= 700; r += 3) {
        ASSERT_EQ(t->Go(r), 0);
        ASSERT_EQ(t->Delete(), 0);
    }
    for (std::int64_t r = 2; r <= 700; r += 9) {
        ASSERT_EQ(t->Go(r), 0);
        ASSERT_EQ(t->Recall(), 0);
    }
    t->Top();
    CdxFile::SetCheckAfterFlush(false);
    ExpectIndexMatchesRows(*t);

    // Pack: the marked records go, memos of live records stay, tags are rebuilt.
    const auto memoBefore = std::filesystem::file_size(PathOf("rep.fpt"));
    TableIndex& x = *TableIndex::Of(*t);
    ASSERT_EQ(x.Pack(), 0);
    EXPECT_LT(std::filesystem::file_size(PathOf("rep.fpt")), memoBefore);
    std::int64_t live = 0;
    for (std::int64_t r = 1; r <= t->RecCount(); ++r) {
        t->Go(r);
        EXPECT_FALSE(t->Deleted());
        ++live;
        std::string note = t->FieldByName("NOTE")->MemoStr();
        if (!note.empty()) {
            EXPECT_EQ(note.rfind("memo ", 0), 0u);
        }
    }
    EXPECT_EQ(live, 700 - (700 - 2 + 3) / 3 + (700 - 2 + 9) / 9);
    ExpectIndexMatchesRows(*t);

    // Reindex with a new tag list, then reopen: the production index opens with the table.
    ASSERT_EQ(x.Reindex({{"MainIndex", "BBQ+USERID+BTYPE", ".NOT. DELETED()", 0, false}}), 0);
    EXPECT_EQ(x.TagCount(), 1);
    t.reset();
    t = Table::Open(m_engine, PathOf("rep.dbf"));
    ASSERT_EQ(TableIndex::Of(*t)->TagCount(), 1);
    ExpectIndexMatchesRows(*t);
    // No tags at all: the index file goes.
    ASSERT_EQ(TableIndex::Of(*t)->Reindex(std::vector<TagInfo>{}), 0);
    EXPECT_FALSE(std::filesystem::exists(PathOf("rep.cdx")));
    t.reset();
    t = Table::Open(m_engine, PathOf("rep.dbf"));
    EXPECT_EQ(TableIndex::Of(*t)->Cdx(), nullptr);
}

// A write follows in the index only the tags whose key or filter reads a changed byte. Tags that read
// parts of fields, a field only in the filter, the deletion mark, or fields a change leaves alone: after
// each kind of write every tag holds exactly the keys its expressions give for the records.
TEST_F(IndexTest, WritesKeepEveryTagRightWhateverBytesTheyChange)
{
    const std::vector<TagInfo> tags{{"MainIndex", "BBQ+USERID+BTYPE", ".NOT. DELETED()", 0, false},
                                    {"PART", "SUBSTR(USERID,2,3)+BTYPE", "", 0, false},
                                    {"AMT", "AMOUNT", "", 0, true},
                                    {"SUMS", "UPPER(BBQ)", "BTYPE=\"9\"", 0, false},
                                    {"LIVE", "STR(AMOUNT,12,2)", ".NOT.DELETED()", 0, false}};
    auto t = Table::Create(m_engine, PathOf("w.dbf"), ReportFields(), tags);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(Add(*t, Row{"2024" + std::to_string(10 + i % 3), "U" + std::to_string(1000 + i),
                              i % 5 ? "0" : "9", i * 1.5}),
                  0);
    struct Change {
        const char* name;
        std::function<int(Table&, std::int64_t)> apply;
    };
    const std::vector<Change> changes{
        {"key field read whole",
         [](Table& tb, std::int64_t r) {
             return tb.FieldByName("BBQ")->Assign("2023" + std::to_string(r % 7));
         }},
        {"key field read in part, outside the part",
         [](Table& tb, std::int64_t r) {
             return tb.FieldByName("USERID")->Assign("U" + std::to_string(1000 + r) + "X");
         }},
        {"key field read in part, inside the part",
         [](Table& tb, std::int64_t r) {
             return tb.FieldByName("USERID")->Assign("V" + std::to_string(9000 - r));
         }},
        {"field of a filter only",
         [](Table& tb, std::int64_t r) { return tb.FieldByName("BTYPE")->Assign(r % 2 ? "9" : "0"); }},
        {"number key",
         [](Table& tb, std::int64_t r) { return tb.FieldByName("AMOUNT")->AssignDouble(-0.25 * r); }},
        {"no key field",
         [](Table& tb, std::int64_t r) {
             return tb.FieldByName("NOTE")->MemoAssign("note " + std::to_string(r));
         }},
        {"the same values",
         [](Table& tb, std::int64_t) {
             return tb.FieldByName("BBQ")->Assign(std::string(tb.FieldByName("BBQ")->Raw()));
         }},
        {"deletion mark", [](Table& tb, std::int64_t) { return tb.Delete(); }},
        {"recall", [](Table& tb, std::int64_t) { return tb.Recall(); }},
    };
    TableIndex& x = *TableIndex::Of(*t);
    for (const Change& change : changes) {
        for (std::int64_t r = 1; r <= 300; r += 4) {
            ASSERT_EQ(t->Go(r), 0);
            ASSERT_EQ(change.apply(*t, r), 0) << change.name;
            ASSERT_EQ(t->Flush(), 0) << change.name;
        }
        // What each tag must hold: its own expressions over every record.
        std::map<std::string, Entries> expected;
        for (std::int64_t r = 1; r <= t->RecCount(); ++r) {
            ASSERT_EQ(t->Go(r), 0);
            for (int i = 0; i < x.TagCount(); ++i)
                if (const auto key = x.TagAt(i).KeyOf(t->Record()))
                    expected[x.TagAt(i).Name()].emplace_back(*key, static_cast<std::uint32_t>(r));
        }
        for (int i = 0; i < x.TagCount(); ++i) {
            Entries& e = expected[x.TagAt(i).Name()];
            std::sort(e.begin(), e.end());
            EXPECT_EQ(x.TagAt(i).Cdx().Entries(), e) << change.name << ", tag " << x.TagAt(i).Name();
        }
        x.Cdx()->Flush();
        CdxCheckResult check =
            CheckCdxFile(x.Cdx()->Path(), [](const std::string& n) { return n == "AMT" ? 'N' : 'C'; });
        for (const auto& p : check.problems) ADD_FAILURE() << change.name << ": " << p;
    }
}

TEST_F(IndexTest, SelectedTagOrdersSkipsAndSeeksWithPrefixes)
{
    auto t = Table::Create(m_engine, PathOf("s.dbf"), ReportFields(), ReportTags());
    const Row rows[] = {{"20240101", "B", "0", 3},
                        {"20240101", "A", "0", 1},
                        {"20240102", "A", "1", 2},
                        {"20240101", "A", "1", 5},
                        {"20230101", "C", "0", 4}};
    for (const Row& r : rows) ASSERT_EQ(Add(*t, r), 0);
    TableIndex& x = *TableIndex::Of(*t);
    x.Select(x.FindTag("mainindex"));
    auto walk = [&](bool forward) {
        std::vector<std::int64_t> recs;
        for (int rc = forward ? t->Top() : t->Bottom(); rc == 0 && !t->Eof() && !t->Bof();
             rc = t->Skip(forward ? 1 : -1))
            recs.push_back(t->RecNo());
        return recs;
    };
    EXPECT_EQ(walk(true), (std::vector<std::int64_t>{5, 2, 4, 1, 3}));
    EXPECT_EQ(walk(false), (std::vector<std::int64_t>{3, 1, 4, 2, 5}));
    x.Select(x.FindTag("AMT"));  // descending numbers
    EXPECT_EQ(walk(true), (std::vector<std::int64_t>{4, 5, 1, 3, 2}));

    x.Select(x.FindTag("MAININDEX"));
    EXPECT_EQ(x.Seek("20240101A"), code::kSuccess);
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_EQ(x.SeekNext("20240101A"), code::kSuccess);
    EXPECT_EQ(t->RecNo(), 4);
    EXPECT_EQ(x.SeekNext("20240101A"), code::kAfter);
    EXPECT_EQ(t->RecNo(), 1);
    EXPECT_EQ(x.Seek("20240101AA"), code::kAfter);
    EXPECT_EQ(x.Seek("2025"), code::kEof);
    EXPECT_TRUE(t->Eof());
    x.Select(x.FindTag("AMT"));
    EXPECT_EQ(x.Seek("4"), code::kSuccess);
    EXPECT_EQ(t->RecNo(), 5);
    EXPECT_EQ(x.Seek("4.5"), code::kAfter);  // descending: the next key is 4
    EXPECT_EQ(t->RecNo(), 5);

    // A scope on the main tag: only 20240101.
    x.Select(x.FindTag("MAININDEX"));
    x.SetScope("20240101", "20240101");
    EXPECT_EQ(walk(true), (std::vector<std::int64_t>{2, 4, 1}));
    x.ClearScope();

    // A deleted record leaves the filtered tag; recalled, it comes back.
    t->Go(4);
    ASSERT_EQ(t->Delete(), 0);
    ASSERT_EQ(t->Flush(), 0);
    EXPECT_EQ(walk(true), (std::vector<std::int64_t>{5, 2, 1, 3}));
    t->Go(4);
    ASSERT_EQ(t->Recall(), 0);
    ASSERT_EQ(t->Flush(), 0);
    EXPECT_EQ(walk(true), (std::vector<std::int64_t>{5, 2, 4, 1, 3}));
}

// The key walk hands over exactly what seeking key by key finds: across batch boundaries, with duplicate
// keys, deleted records (left out by a filtered tag, kept by an unfiltered one), a scope, a descending tag,
// an empty table and a missing key; taken in pieces it hands over the same; ForEachRecord stands on each
// record, and a change another handle makes while the walk runs shows from the next batch on.
TEST_F(IndexTest, KeyWalkAgreesWithSeekingKeyByKey)
{
    auto t = Table::Create(m_engine, PathOf("w.dbf"), ReportFields(), ReportTags());
    auto other = Table::Open(m_engine, PathOf("w.dbf"));  // changes the table while a walk runs (below)
    TableIndex& x = *TableIndex::Of(*t);
    const auto bySeeks = [&](const std::string& key) {
        std::vector<std::int64_t> recs;
        for (int rc = x.Seek(key); rc == code::kSuccess; rc = x.SeekNext(key)) recs.push_back(t->RecNo());
        return recs;
    };
    const auto byKeys = [&](const std::string& key) {
        std::vector<std::int64_t> recs;
        x.ForEachKey(key, [&](std::string_view k, std::int64_t rec) {
            if (x.Selected()->KeyType() == 'C') {
                EXPECT_EQ(k.substr(0, std::min(k.size(), key.size())), key);
            }
            recs.push_back(rec);
            return true;
        });
        return recs;
    };
    // The walk taken 97 entries at a time, each piece going on behind the last entry of the one before.
    const auto byPieces = [&](const std::string& key) {
        std::vector<std::int64_t> recs;
        std::optional<TableIndex::KeyPlace> after;
        for (std::size_t before = 0;; before = recs.size()) {
            int taken = 0;
            x.ForEachKey(
                key,
                [&](std::string_view k, std::int64_t rec) {
                    recs.push_back(rec);
                    after = TableIndex::KeyPlace{std::string(k), rec};
                    return ++taken < 97;
                },
                after ? &*after : nullptr);
            if (recs.size() == before) return recs;
        }
    };
    const auto byRecords = [&](const std::string& key) {
        std::vector<std::int64_t> recs;
        x.ForEachRecord(key, [&] {
            recs.push_back(t->RecNo());
            return true;
        });
        return recs;
    };
    x.Select(x.FindTag("MAININDEX"));
    EXPECT_TRUE(byKeys("2024").empty());  // an empty table
    EXPECT_EQ(x.ForEachKey("2024", [](std::string_view, std::int64_t) { return true; }), 1);

    // 2,600 records: three of four in 2024 (units repeating, so keys come in duplicates), every seventh deleted.
    for (int i = 0; i < 2600; ++i)
        ASSERT_EQ(Add(*t, {i % 4 == 3 ? "20230101" : "20240101", "U" + std::to_string(i % 500),
                           std::to_string(i % 2), static_cast<double>(i % 37)}),
                  0);
    for (int r = 7; r <= 2600; r += 7) {
        ASSERT_EQ(t->Go(r), 0);
        ASSERT_EQ(t->Delete(), 0);
    }
    ASSERT_EQ(t->Flush(), 0);

    struct Case {
        const char* tag;
        std::string key, top, bottom;
    };
    const Case cases[] = {
        {"MAININDEX", "2024", "", ""},
        {"MAININDEX", "20240101U1", "", ""},  // a prefix of many units
        {"MAININDEX", "20240101U12 ", "", ""},
        {"MAININDEX", "2025", "", ""},  // a missing key
        {"MAININDEX", "", "", ""},
        {"MAININDEX", "2024", "20240101U2", "20240101U3"},
        {"AMT", "5", "", ""},
        {"AMT", "", "", ""},  // descending, deleted records kept
        {"UNIT", "U4", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " '" + c.key + "'");
        x.Select(x.FindTag(c.tag));
        if (!c.top.empty()) x.SetScope(c.top, c.bottom);
        const std::vector<std::int64_t> expected = bySeeks(c.key);
        EXPECT_EQ(byKeys(c.key), expected);
        EXPECT_EQ(byPieces(c.key), expected);
        EXPECT_EQ(byRecords(c.key), expected);
        x.ClearScope();
    }
    x.Select(x.FindTag("MAININDEX"));
    EXPECT_GT(bySeeks("2024").size(), 1024u * 1);  // the walk above crossed batches

    // Stopping early.
    int seen = 0;
    x.ForEachKey("2024", [&](std::string_view, std::int64_t) { return ++seen < 3; });
    EXPECT_EQ(seen, 3);

    // A piece goes on from the entry that followed the last one handed over when that entry went meanwhile.
    {
        const std::vector<std::int64_t> all = bySeeks("2024");
        std::optional<TableIndex::KeyPlace> last;
        x.ForEachKey("2024", [&](std::string_view k, std::int64_t rec) {
            last = TableIndex::KeyPlace{std::string(k), rec};
            return rec != all[10];
        });
        ASSERT_TRUE(last);
        ASSERT_EQ(other->Go(all[10]), 0);
        const std::string bbq = other->FieldByName("BBQ")->Str();
        ASSERT_EQ(other->FieldByName("BBQ")->Assign("20220101"), 0);
        ASSERT_EQ(other->Flush(), 0);
        std::vector<std::int64_t> rest;
        x.ForEachKey(
            "2024",
            [&](std::string_view, std::int64_t rec) {
                rest.push_back(rec);
                return true;
            },
            &*last);
        EXPECT_EQ(rest, std::vector<std::int64_t>(all.begin() + 11, all.end()));
        ASSERT_EQ(other->FieldByName("BBQ")->Assign(bbq), 0);
        ASSERT_EQ(other->Flush(), 0);
    }

    // Another handle moves a record of the last batch out of 2024 and deletes one: neither is handed over.
    const std::vector<std::int64_t> before = bySeeks("2024");
    const std::int64_t moved = before.back(), gone = before[before.size() - 2];
    std::vector<std::int64_t> walked;
    x.ForEachRecord("2024", [&] {
        if (walked.empty()) {
            EXPECT_EQ(other->Go(moved), 0);
            EXPECT_EQ(other->FieldByName("BBQ")->Assign("20220101"), 0);
            EXPECT_EQ(other->Go(gone), 0);
            EXPECT_EQ(other->Delete(), 0);
            EXPECT_EQ(other->Flush(), 0);
        }
        walked.push_back(t->RecNo());
        return true;
    });
    std::vector<std::int64_t> expected = before;
    expected.resize(before.size() - 2);
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(bySeeks("2024"), expected);
}

TEST_F(IndexTest, UniqueModesRefuseOrKeepDuplicatesAndSurviveReopening)
{
    std::vector<TagInfo> tags{{"MAIN", "BBQ+USERID+BTYPE", ".NOT.DELETED()", code::kUnique, false},
                              {"UNIT", "USERID", "", code::kUniqueContinue, false}};
    {
        auto t = Table::Create(m_engine, PathOf("u.dbf"), ReportFields(), tags);
        ASSERT_EQ(Add(*t, {"2024", "A", "0", 1}), 0);
        EXPECT_EQ(Add(*t, {"2024", "A", "0", 2}), code::kUnique);
        EXPECT_EQ(m_engine.TakeErrorCode(), code::kUnique);
        EXPECT_EQ(t->RecCount(), 1);
        t->AppendCancel();
        ASSERT_EQ(Add(*t, {"2024", "A", "1", 3}), 0);  // same unit: kept, but UNIT indexes only the first
        EXPECT_EQ(t->RecCount(), 2);
        // An edit onto an existing key is refused too.
        t->Go(2);
        t->FieldByName("BTYPE")->Assign("0");
        EXPECT_EQ(t->Flush(), code::kUnique);
        t->RefreshRecord();
        // Deleting the first frees its key in the filtered tag.
        t->Go(1);
        ASSERT_EQ(t->Delete(), 0);
        ASSERT_EQ(t->Flush(), 0);
        EXPECT_EQ(Add(*t, {"2024", "A", "0", 4}), 0);
    }
    auto t = Table::Open(m_engine, PathOf("u.dbf"));
    TableIndex& x = *TableIndex::Of(*t);
    EXPECT_EQ(x.FindTag("MAIN")->Unique(), code::kUnique);
    EXPECT_EQ(x.FindTag("unit")->Unique(), code::kUniqueContinue);
    EXPECT_EQ(x.FindTag("UNIT")->Cdx().Entries(), (Entries{{std::string("A") + std::string(17, ' '), 1}}));
    EXPECT_EQ(x.FindTag("MAIN")->Cdx().Entries().size(), 2u);
}

// ---------------------------------------------------------------------------------------------------
// Locks between handles and processes

// Starts `child` in a forked process; ChildResult waits for it and answers its exit status (the child's
// result code).
pid_t StartChild(const std::function<int()>& child)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 99;
        try {
            rc = child();
        } catch (...) {
            rc = 98;
        }
        ::_exit(rc);
    }
    return pid;
}

int ChildResult(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 97;
}

int InChild(const std::function<int()>& child) { return ChildResult(StartChild(child)); }

// A walk whose key order scatters its records over the file (as a walk down a unit tree does) reads each
// stretch of the file a few times instead of once per record, and still sees every write it must: its own
// handle's and another handle's of this process at once (also writes that leave the index alone), another
// process's once that process changed the index, and everything written before the next walk starts.
TEST_F(IndexTest, AWalkInScatteredOrderReadsTheFileInBlocksAndSeesWhatOthersWrote)
{
    constexpr int kRecords = 3000;  // two blocks and a bit of records of this table
    auto t = Table::Create(m_engine, PathOf("s.dbf"), ReportFields(), ReportTags());
    auto other = Table::Open(m_engine, PathOf("s.dbf"));
    for (int i = 0; i < kRecords; ++i) {
        char unit[16];
        std::snprintf(unit, sizeof unit, "U%05d", (i * 1777) % kRecords);  // key order far from file order
        ASSERT_EQ(Add(*t, {"20240101", unit, "0", static_cast<double>(i % 37)}), 0);
    }
    ASSERT_EQ(t->Flush(), 0);
    TableIndex& x = *TableIndex::Of(*t);
    x.Select(x.FindTag("MAININDEX"));
    std::vector<std::int64_t> order;
    for (int rc = x.Seek("2024"); rc == code::kSuccess; rc = x.SeekNext("2024")) order.push_back(t->RecNo());
    ASSERT_EQ(order.size(), std::size_t(kRecords));

    // The walk; at visit n, changes[n] runs first. Answers what each visit read (record, amount, memo).
    struct Seen {
        std::int64_t recNo;
        double amount;
        std::string note;
        bool operator==(const Seen&) const = default;
    };
    const auto walk = [&](const std::map<std::size_t, std::function<void()>>& changes) {
        std::vector<Seen> seen;
        x.ForEachRecord("2024", [&] {
            const std::int64_t at = t->RecNo();
            if (auto change = changes.find(seen.size()); change != changes.end()) {
                change->second();
                EXPECT_EQ(t->Go(at), 0);
            }
            seen.push_back({at, t->FieldByName("AMOUNT")->Double(), t->FieldByName("NOTE")->MemoStr()});
            return true;
        });
        return seen;
    };
    const auto expected = [&](const std::map<std::int64_t, std::pair<double, std::string>>& changed) {
        std::vector<Seen> out;
        for (std::int64_t r : order) {
            auto c = changed.find(r);
            out.push_back(c != changed.end() ? Seen{r, c->second.first, c->second.second}
                                             : Seen{r, static_cast<double>((r - 1) % 37), ""});
        }
        return out;
    };
    const auto setNote = [&](Table& table, std::int64_t recNo, const std::string& note) {
        ASSERT_EQ(table.Go(recNo), 0);
        table.FieldByName("NOTE")->MemoAssign(note);
        ASSERT_EQ(table.Flush(), 0);
    };

    const std::uint64_t readsBefore = t->RecordReads();
    EXPECT_EQ(walk({}), expected({}));
    // Each block's first record alone, then the block: a handful of reads, not one per record.
    EXPECT_LT(t->RecordReads() - readsBefore, 12u);

    // Within the first batch of keys (no look at the index between): a memo written through this handle,
    // one written through another handle; neither changes a key, so only the copies tell.
    const std::int64_t own = order[200], others = order[400], late = order[1500], after = order[2500];
    std::map<std::int64_t, std::pair<double, std::string>> changed;
    changed[own] = {static_cast<double>((own - 1) % 37), "own"};
    changed[others] = {static_cast<double>((others - 1) % 37), "other handle"};
    changed[late] = {12.5, "other process"};
    const std::map<std::size_t, std::function<void()>> changes = {
        {100, [&] { setNote(*t, own, "own"); }},
        {300, [&] { setNote(*other, others, "other handle"); }},
        // Another process changes a key (the amount's tag) and a memo of a record of a later batch.
        {600,
         [&] {
             EXPECT_EQ(InChild([&] {
                           Engine e;
                           TableIndex::Install(e);
                           auto c = Table::Open(e, PathOf("s.dbf"));
                           if (c->Go(late) != 0 || c->FieldByName("AMOUNT")->AssignDouble(12.5) != 0)
                               return 1;
                           c->FieldByName("NOTE")->MemoAssign("other process");
                           return c->Flush();
                       }),
                       0);
         }},
    };
    EXPECT_EQ(walk(changes), expected(changed));

    // Another process's write that leaves the index alone, made between two walks: the next walk sees it.
    EXPECT_EQ(InChild([&] {
                  Engine e;
                  TableIndex::Install(e);
                  auto c = Table::Open(e, PathOf("s.dbf"));
                  if (c->Go(after) != 0) return 1;
                  c->FieldByName("NOTE")->MemoAssign("between walks");
                  return c->Flush();
              }),
              0);
    changed[after] = {static_cast<double>((after - 1) % 37), "between walks"};
    EXPECT_EQ(walk({}), expected(changed));
}

TEST_F(IndexTest, RecordLocksExcludeOtherHandlesAndProcesses)
{
    auto a = Table::Create(m_engine, PathOf("l.dbf"), ReportFields(), ReportTags());
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(Add(*a, {"2024", "U" + std::to_string(i), "0", 1.0 * i}), 0);
    TableIndex& xa = *TableIndex::Of(*a);
    ASSERT_EQ(xa.LockRecord(3), 0);

    // A second handle in this process conflicts (the locks belong to the handle, not the process).
    {
        auto b = Table::Open(m_engine, PathOf("l.dbf"));
        EXPECT_EQ(TableIndex::Of(*b)->LockRecord(3), code::kErrLock);
        EXPECT_EQ(TableIndex::Of(*b)->LockRecord(4), 0);
        // Writing record 3 needs its lock: the write is refused with the lock code.
        b->Go(3);
        EXPECT_EQ(b->FieldByName("AMOUNT")->AssignDouble(9), code::kErrLock);
        EXPECT_EQ(m_engine.TakeErrorCode(), code::kErrLock);
    }
    // Closing the other handle left our lock in place.
    EXPECT_EQ(InChild([&] {
                  Engine e;
                  TableIndex::Install(e);
                  e.lockDelayMs = 20;
                  auto c = Table::Open(e, PathOf("l.dbf"));
                  TableIndex& xc = *TableIndex::Of(*c);
                  if (xc.LockRecord(3) != code::kErrLock) return 1;
                  if (xc.LockRecord(2) != 0) return 2;
                  c->Go(2);
                  if (c->FieldByName("AMOUNT")->AssignDouble(22) != 0 || c->Flush() != 0) return 3;
                  return 0;
              }),
              0);
    a->Go(2);
    EXPECT_EQ(a->FieldByName("AMOUNT")->Double(), 22);

    // The header lock held here blocks the other process's append.
    ASSERT_TRUE(a->DbfFile().TryLock(kLockHeader, 1, true));
    EXPECT_EQ(InChild([&] {
                  Engine e;
                  TableIndex::Install(e);
                  e.lockDelayMs = 20;
                  auto c = Table::Open(e, PathOf("l.dbf"));
                  return Add(*c, {"2024", "X", "0", 0}) == code::kErrLock ? 0 : 1;
              }),
              0);
    a->DbfFile().Unlock(kLockHeader, 1);
    EXPECT_EQ(a->RecCount(), 5);

    // Pack needs the table to itself.
    {
        auto b = Table::Open(m_engine, PathOf("l.dbf"));
        EXPECT_EQ(xa.Pack(), code::kErrLock);
    }
    EXPECT_EQ(xa.Pack(), 0);
}

TEST_F(IndexTest, TwoProcessesAppendingLoseNoRecordAndBreakNoTag)
{
    {
        auto t = Table::Create(m_engine, PathOf("c.dbf"), ReportFields(), ReportTags());
    }
    const int perChild = 250;
    std::vector<pid_t> kids;
    for (int k = 0; k < 2; ++k) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 0;
            try {
                Engine e;
                TableIndex::Install(e);
                WaitLongForLocks(e);
                auto t = Table::Open(e, PathOf("c.dbf"));
                for (int i = 0; i < perChild && rc == 0; ++i) {
                    Row r{"2024" + std::to_string(i % 10), "P" + std::to_string(k) + "-" + std::to_string(i),
                          "0", static_cast<double>(i)};
                    if (Add(*t, r, i % 4 == 0 ? "note" : "") != 0) rc = 1;
                    // Edits of own records between appends, so that pages change under the other process.
                    if (i % 10 == 9) {
                        t->Go(t->RecNo());
                        if (t->FieldByName("BTYPE")->Assign("1") != 0 || t->Flush() != 0) rc = 2;
                    }
                }
            } catch (...) {
                rc = 3;
            }
            ::_exit(rc);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    auto t = Table::Open(m_engine, PathOf("c.dbf"));
    EXPECT_EQ(t->RecCount(), 2 * perChild);
    // Every memo is the one its record was given (the two processes never shared memo blocks).
    for (std::int64_t r = 1; r <= t->RecCount(); ++r) {
        t->Go(r);
        std::string unit = TrimRight(t->FieldByName("USERID")->Str());
        int i = std::stoi(unit.substr(unit.find('-') + 1));
        EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), i % 4 == 0 ? "note" : "") << unit;
    }
    ExpectIndexMatchesRows(*t);
}

// A batch under the file lock writes the count, the memo header and the index pages only at Flush and when
// the lock goes: another handle reads the state before the batch until then, and a process waiting for the
// file lock gets it only after the batch and then finds every record in every tag.
TEST_F(IndexTest, ABatchUnderTheFileLockIsSeenWholeByTheProcessWaitingForIt)
{
    const int batch = 600;
    auto a = Table::Create(m_engine, PathOf("b.dbf"), ReportFields(), ReportTags());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Add(*a, {"2023", "OLD" + std::to_string(i), "0", 1.0 * i}), 0);
    auto reader = Table::Open(m_engine, PathOf("b.dbf"));
    TableIndex& xr = *TableIndex::Of(*reader);
    xr.Select(xr.FindTag("MAININDEX"));
    auto walk = [&] {
        std::size_t n = 0;
        for (reader->Top(); !reader->Eof(); reader->Skip(1)) ++n;
        return n;
    };

    TableIndex& xa = *TableIndex::Of(*a);
    ASSERT_EQ(xa.LockFile(), 0);
    const pid_t pid = StartChild([&] {
        Engine e;
        TableIndex::Install(e);
        WaitLongForLocks(e);
        auto t = Table::Open(e, PathOf("b.dbf"));
        TableIndex& x = *TableIndex::Of(*t);
        if (x.LockFile() != 0) return 1;
        // The lock came only after the whole batch (and the record added after its Flush).
        if (t->RecCount() != 5 + batch + 1) return 2;
        auto expected = Expected(*t);
        for (int i = 0; i < x.TagCount(); ++i)
            if (x.TagAt(i).Cdx().Entries() != expected[x.TagAt(i).Name()]) return 3 + i;
        for (std::int64_t r = 6; r <= t->RecCount(); r += 7) {
            t->Go(r);
            if (t->FieldByName("NOTE")->MemoStr() != (r % 5 == 0 ? "memo " + std::to_string(r) : ""))
                return 10;
        }
        if (Add(*t, {"2025", "CHILD", "0", 0}, "child memo") != 0) return 11;
        x.UnlockAll();
        return e.TakeErrorCode() == 0 ? 0 : 12;
    });

    for (int i = 0; i < batch; ++i) {
        const std::int64_t recNo = 6 + i;
        ASSERT_EQ(
            Add(*a, {"2024" + std::to_string(i % 7), "B" + std::to_string((i * 7919) % batch), "0", 1.0 * i},
                recNo % 5 == 0 ? "memo " + std::to_string(recNo) : ""),
            0);
        // Key edits and deletions inside the batch move and remove keys that are not on disk yet.
        if (i % 50 == 49) {
            ASSERT_EQ(a->Go(recNo - 10), 0);
            ASSERT_EQ(a->FieldByName("BTYPE")->Assign("1"), 0);
            if (i % 100 == 99) {
                ASSERT_EQ(a->Delete(), 0);
            }
            ASSERT_EQ(a->FlushRecord(), 0);
        }
    }
    // Nothing of the batch is on disk yet: the other handle still reads the table as it was.
    EXPECT_EQ(reader->RecCount(), 5);
    EXPECT_EQ(walk(), 5u);
    // Flush writes what was held back; the lock stays.
    ASSERT_EQ(a->Flush(), 0);
    EXPECT_EQ(reader->RecCount(), 5 + batch);
    EXPECT_EQ(walk(), 5u + batch - batch / 100);
    ASSERT_EQ(Add(*a, {"2024", "LAST", "0", 0}, "memo last"), 0);
    xa.UnlockAll();
    EXPECT_EQ(m_engine.TakeErrorCode(), 0);

    EXPECT_EQ(ChildResult(pid), 0);
    reader.reset();
    a.reset();

    auto t = Table::Open(m_engine, PathOf("b.dbf"));
    const std::int64_t count = 5 + batch + 2;
    EXPECT_EQ(t->RecCount(), count);
    // The file ends with the end mark right after the last record.
    EXPECT_EQ(std::filesystem::file_size(PathOf("b.dbf")),
              std::uintmax_t(t->HeaderLength()) + count * t->RecordLength() + 1);
    char eof = 0;
    t->DbfFile().ReadAt(std::uint64_t(t->HeaderLength()) + count * t->RecordLength(), &eof, 1);
    EXPECT_EQ(eof, 0x1A);
    t->Go(count - 1);
    EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), "memo last");
    t->Go(count);
    EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), "child memo");
    ExpectIndexMatchesRows(*t);
}

// A bulk write holds the file lock from its start to its end: Flush inside it writes only the current record
// (another handle reads the table as it was before the run), letting go of the locks inside it keeps the
// file lock, runs nest, and records appended in the run read and change from memory before they reach the
// file. Its end writes everything, and the files then agree with the rows (Perl's reader among the checks).
TEST_F(IndexTest, ABulkWriteShowsItsRecordsOnlyWhenItEnds)
{
    auto a = Table::Create(m_engine, PathOf("bulk.dbf"), ReportFields(), ReportTags());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Add(*a, {"2023", "OLD" + std::to_string(i), "0", 1.0 * i}), 0);
    auto reader = Table::Open(m_engine, PathOf("bulk.dbf"));
    TableIndex& xr = *TableIndex::Of(*reader);
    xr.Select(xr.FindTag("MAININDEX"));
    const auto walk = [&] {
        std::size_t n = 0;
        for (reader->Top(); !reader->Eof(); reader->Skip(1)) ++n;
        return n;
    };
    TableIndex& xa = *TableIndex::Of(*a);
    const int added = 400;
    std::set<std::int64_t> changed;
    {
        BulkWrite run(*a);
        {
            BulkWrite inner(*a);
            for (int i = 0; i < added; ++i) {
                const std::int64_t recNo = 6 + i;
                ASSERT_EQ(Add(*a, {"2024", "B" + std::to_string((i * 7919) % added), "0", 1.0 * i},
                              recNo % 5 == 0 ? "memo " + std::to_string(recNo) : ""),
                          0);
                if (i % 40 == 39) {
                    // A record of this run (still held back) and one from before it change their keys.
                    for (const std::int64_t r : {recNo - 3, std::int64_t(1 + (i / 40) % 5)}) {
                        changed.insert(r);
                        ASSERT_EQ(a->Go(r), 0);
                        ASSERT_EQ(a->FieldByName("BTYPE")->Assign("1"), 0);
                        ASSERT_EQ(a->FieldByName("AMOUNT")->AssignDouble(-1.0 * r), 0);
                        ASSERT_EQ(a->Flush(), 0);
                        ASSERT_EQ(a->Go(r == 1 ? 2 : 1), 0);
                        ASSERT_EQ(a->Go(r), 0);
                        EXPECT_EQ(a->FieldByName("AMOUNT")->Double(), -1.0 * r) << r;
                    }
                }
            }
            xa.UnlockAll();
            EXPECT_EQ(xr.LockRecord(1), code::kErrLock) << "the run let go of the file lock";
            EXPECT_EQ(m_engine.TakeErrorCode(), code::kErrLock);
            inner.End();
        }
        EXPECT_EQ(reader->RecCount(), 5);
        EXPECT_EQ(walk(), 5u);
        run.End();
    }
    EXPECT_EQ(m_engine.TakeErrorCode(), 0);
    EXPECT_EQ(reader->RecCount(), 5 + added);
    EXPECT_EQ(walk(), 5u + added);
    ASSERT_EQ(xr.LockRecord(1), 0);
    xr.UnlockAll();
    reader.reset();
    a.reset();
    auto t = Table::Open(m_engine, PathOf("bulk.dbf"));
    for (std::int64_t r = 1; r <= t->RecCount(); ++r) {
        ASSERT_EQ(t->Go(r), 0);
        EXPECT_EQ(t->FieldByName("AMOUNT")->Double() < 0, changed.count(r) == 1) << r;
        EXPECT_EQ(std::string(t->FieldByName("BTYPE")->Raw()), changed.count(r) ? "1" : "0") << r;
        EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), r > 5 && r % 5 == 0 ? "memo " + std::to_string(r) : "");
    }
    ExpectIndexMatchesRows(*t);
}

TEST_F(IndexTest, AReaderWalkingTheTagWhileAnotherProcessAppendsSeesItInOrder)
{
    {
        auto t = Table::Create(m_engine, PathOf("w.dbf"), ReportFields(), ReportTags());
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(Add(*t, {"2024", "S" + std::to_string(1000 + i), "0", 1.0 * i}), 0);
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 0;
        try {
            Engine e;
            TableIndex::Install(e);
            WaitLongForLocks(e);
            auto t = Table::Open(e, PathOf("w.dbf"));
            for (int i = 0; i < 400 && rc == 0; ++i)
                if (Add(*t, {"2024", "S" + std::to_string(2000 + (i * 7919) % 4000), "0", 0}) != 0) rc = 1;
        } catch (...) {
            rc = 2;
        }
        ::_exit(rc);
    }
    WaitLongForLocks(m_engine);
    auto t = Table::Open(m_engine, PathOf("w.dbf"));
    TableIndex& x = *TableIndex::Of(*t);
    x.Select(x.FindTag("MAININDEX"));
    std::size_t lastCount = 0;
    int walks = 0;
    for (int status = 0; ::waitpid(pid, &status, WNOHANG) == 0 || walks == 0; ++walks) {
        std::vector<std::string> keys;
        for (t->Top(); !t->Eof(); t->Skip(1)) keys.push_back(std::string(t->FieldByName("USERID")->Raw()));
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "walk " << walks;
        EXPECT_GE(keys.size(), lastCount) << "walk " << walks;
        lastCount = keys.size();
        if (::testing::Test::HasFailure()) break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(t->RecCount(), 450);
    std::size_t walked = 0;
    for (t->Top(); !t->Eof(); t->Skip(1)) ++walked;
    EXPECT_EQ(walked, 450u);
    ExpectIndexMatchesRows(*t);
}

}  // namespace
}  // namespace qs::xbase
