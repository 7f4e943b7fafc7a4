// Tables whose index does not follow their records (a writer that stopped half-way, another program that
// changed the table without the index): found on open and rebuilt with a notice, refused when it cannot be
// rebuilt, and a walk along such a tag stops with the damaged-index error instead of going round. New tables
// appear whole under their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/xbase/CdxFile.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Lock.h"
#include "platform/xbase/PosixFile.h"
#include "platform/xbase/Table.h"
#include "tests/support/TempDir.h"

namespace qs::xbase {
namespace {

constexpr std::uint64_t kChangingMark = 32;  // the byte of the index header that a writer sets

class DamageTest : public ::testing::Test {
protected:
    DamageTest()
    {
        TableIndex::Install(m_engine);
        m_engine.lockDelayMs = 10;
        m_engine.onNotice = [this](const std::string& text) { m_notices.push_back(text); };
    }
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    // A table of `keys.size()` records with a character tag over NAME (and the `more` tags).
    void MakeTable(const std::vector<std::string>& keys, const std::vector<TagInfo>& more = {})
    {
        std::vector<TagInfo> tags = {{"BYNAME", "NAME", ".NOT. DELETED()", 0, false}};
        tags.insert(tags.end(), more.begin(), more.end());
        auto t = Table::Create(m_engine, PathOf("d.dbf"), {{"NAME", 'C', 6}, {"N", 'N', 4}}, tags);
        int n = 0;
        for (const std::string& k : keys) {
            ASSERT_EQ(t->AppendStart(), 0);
            t->Blank();
            t->FieldByName("NAME")->Assign(k);
            t->FieldByName("N")->AssignLong(++n);
            ASSERT_EQ(t->Append(), 0);
        }
    }
    // Changes a record the way a program without our index layer does: the index stays as it was.
    void ChangeWithoutIndex(std::int64_t recNo, const std::string& name)
    {
        Engine plain;
        auto t = Table::Open(plain, PathOf("d.dbf"));
        ASSERT_EQ(t->Go(recNo), 0);
        t->FieldByName("NAME")->Assign(name);
        ASSERT_EQ(t->Flush(), 0);
    }
    void AppendWithoutIndex(const std::string& name)
    {
        Engine plain;
        auto t = Table::Open(plain, PathOf("d.dbf"));
        ASSERT_EQ(t->AppendStart(), 0);
        t->Blank();
        t->FieldByName("NAME")->Assign(name);
        ASSERT_EQ(t->Append(), 0);
    }
    void SetChangingMark(const std::string& cdx = "d.cdx")
    {
        std::fstream f(PathOf(cdx), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(kChangingMark);
        f.put(1);
    }
    // The records in the tag's order, walking at most `limit` steps.
    static std::vector<std::int64_t> Walk(Table& t, int limit = 100)
    {
        std::vector<std::int64_t> order;
        for (int rc = t.Top(); rc == 0 && static_cast<int>(order.size()) < limit; rc = t.Skip())
            order.push_back(t.RecNo());
        return order;
    }
    // The same from the last record back to the first.
    static std::vector<std::int64_t> WalkBack(Table& t, int limit = 100)
    {
        std::vector<std::int64_t> order;
        for (int rc = t.Bottom(); rc == 0 && static_cast<int>(order.size()) < limit; rc = t.Skip(-1))
            order.push_back(t.RecNo());
        return order;
    }
    // Opens d.dbf along its tag BYNAME and walks it to the damage: the repair is offered once, naming the
    // index, and answered with repair. The records met go to order; the table stays open for more checks.
    std::unique_ptr<Table> OpenAndWalkToDamage(bool forward, bool repair, std::vector<std::int64_t>& order)
    {
        int offers = 0;
        m_engine.onRepairOffer = [&offers, repair](const std::string& text) {
            ++offers;
            EXPECT_NE(text.find("d.cdx"), std::string::npos) << text;
            return repair;
        };
        auto t = Table::Open(m_engine, PathOf("d.dbf"));
        TableIndex* x = TableIndex::Of(*t);
        x->Select(x->FindTag("BYNAME"));
        order = WalkToDamage(*t, forward, repair);
        EXPECT_EQ(offers, 1);
        m_engine.onRepairOffer = nullptr;
        return t;
    }
    // A walk along a damaged tag: it stops with the damaged-index error unless the repair offered is taken
    // (then it ends). The records it met.
    static std::vector<std::int64_t> WalkToDamage(Table& t, bool forward, bool repair)
    {
        std::vector<std::int64_t> order;
        try {
            order = forward ? Walk(t) : WalkBack(t);
            EXPECT_TRUE(repair) << "walked " << ::testing::PrintToString(order);
        } catch (const XbaseError& e) {
            EXPECT_FALSE(repair) << e.what();
            EXPECT_EQ(e.Code(), code::kErrData);
            EXPECT_NE(std::string(e.what()).find("d.cdx"), std::string::npos) << e.what();
        }
        return order;
    }
    // Adds a second entry for a record to the tag, through the index file alone.
    void AddEntry(const std::string& key, std::uint32_t recNo)
    {
        auto cdx = CdxFile::Open(PathOf("d.cdx"), false);
        CdxTag& tag = *cdx->FindTag("BYNAME");
        ASSERT_TRUE(tag.Insert(tag.MakeKey(key), recNo));
        cdx->Flush();
    }
    // Every live record is in the tag under its own key, and the tag holds nothing else.
    static void ExpectTagFollowsRecords(Table& t)
    {
        TableIndex* x = TableIndex::Of(t);
        ASSERT_NE(x, nullptr);
        IndexTag& tag = *x->FindTag("BYNAME");
        std::vector<std::pair<std::string, std::uint32_t>> want;
        for (std::int64_t r = 1; r <= t.RecCount(); ++r) {
            t.Go(r);
            if (auto key = tag.KeyOf(t.Record())) want.emplace_back(*key, static_cast<std::uint32_t>(r));
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(tag.Cdx().Entries(), want);
    }

    Engine m_engine;
    std::vector<std::string> m_notices;
    test::TempDir m_dir;
};

// Each way an index comes to disagree with its table is found when the table is opened, and the tags are
// rebuilt from the records with a notice that names the index file.
TEST_F(DamageTest, AnIndexThatDoesNotFollowItsTableIsRebuiltOnOpenWithANotice)
{
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const std::vector<Case> cases = {
        {"a writer stopped while changing the index", [this] { SetChangingMark(); }},
        {"a record appended without the index", [this] { AppendWithoutIndex("zz"); }},
        {"the last record's key changed without the index", [this] { ChangeWithoutIndex(3, "aa"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTable({"c", "b", "d"});
        c.damage();
        m_notices.clear();
        auto t = Table::Open(m_engine, PathOf("d.dbf"));
        ASSERT_EQ(m_notices.size(), 1u);
        EXPECT_NE(m_notices[0].find("d.cdx"), std::string::npos) << m_notices[0];
        ExpectTagFollowsRecords(*t);
        // Opening again finds nothing to mend.
        t.reset();
        t = Table::Open(m_engine, PathOf("d.dbf"));
        EXPECT_EQ(m_notices.size(), 1u);
    }
}

// A unique tag holds each key once, under the first record that had it: a record among the last ones that
// repeats a key the tag holds, or whose key left the tag with the deleted record that held it, is out of the
// tag by that rule, not missing from it. Opening such a table finds no damage, also while another handle
// has it open (where a rebuild would be refused) and in a table whose only tag is the unique one; a record
// appended without the index is still found.
TEST_F(DamageTest, RecordsLeftOutOfAUniqueTagAreNoDamage)
{
    struct Case {
        const char* what;
        bool secondTag;
        bool deleteFirst;
    };
    for (const Case& c : {Case{"repeated key, unique tag only", false, false},
                          Case{"repeated key, beside another tag", true, false},
                          Case{"key's record deleted, unique tag only", false, true},
                          Case{"key's record deleted, beside another tag", true, true}}) {
        SCOPED_TRACE(c.what);
        std::vector<TagInfo> tags{{"BYNAME", "NAME", ".NOT. DELETED()", code::kUniqueContinue, false}};
        if (c.secondTag) tags.push_back({"BYN", "N", "", 0, false});
        auto t = Table::Create(m_engine, PathOf("d.dbf"), {{"NAME", 'C', 6}, {"N", 'N', 4}}, tags);
        for (const char* name : {"a", "b", "c", "a"}) {
            ASSERT_EQ(t->AppendStart(), 0);
            t->Blank();
            t->FieldByName("NAME")->Assign(name);
            t->FieldByName("N")->AssignLong(t->RecCount() + 1);
            ASSERT_EQ(t->Append(), 0);
        }
        if (c.deleteFirst) {
            ASSERT_EQ(t->Go(1), 0);
            ASSERT_EQ(t->Delete(), 0);
            ASSERT_EQ(t->Flush(), 0);
        }
        const auto entries = TableIndex::Of(*t)->FindTag("BYNAME")->Cdx().Entries();
        // Record 4 is out of the tag in both cases; "a" is there under record 1 or not at all.
        EXPECT_EQ(entries.size(), c.deleteFirst ? 2u : 3u);
        m_notices.clear();
        std::unique_ptr<Table> second;
        EXPECT_NO_THROW(second = Table::Open(m_engine, PathOf("d.dbf")));
        EXPECT_TRUE(m_notices.empty());
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(TableIndex::Of(*second)->FindTag("BYNAME")->Cdx().Entries(), entries);
        second.reset();
        t.reset();

        AppendWithoutIndex("zz");
        t = Table::Open(m_engine, PathOf("d.dbf"));
        EXPECT_EQ(m_notices.size(), 1u) << "the record appended without the index was not found";
    }
}

// A damaged index is never used as it is: when it cannot be rebuilt (the table is open elsewhere, or opened
// read-only) opening raises the damaged-index error.
TEST_F(DamageTest, ADamagedIndexThatCannotBeRebuiltIsRefused)
{
    MakeTable({"c", "b", "d"});
    SetChangingMark();
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "open elsewhere");
        // Another handle holds the table open as every handle of the index layer does (a rebuild needs
        // the table alone).
        PosixFile other(PathOf("d.dbf"), PosixFile::Mode::ReadOnly);
        if (!readOnly) {
            ASSERT_TRUE(other.Lock(kLockOpen, 1, false));
        }
        try {
            Table::Open(m_engine, PathOf("d.dbf"), readOnly);
            ADD_FAILURE() << "opened";
        } catch (const XbaseError& e) {
            EXPECT_EQ(e.Code(), code::kErrData);
            EXPECT_NE(std::string(e.what()).find("d.cdx"), std::string::npos) << e.what();
        }
        EXPECT_EQ(m_engine.TakeErrorCode(), code::kErrData);
        EXPECT_TRUE(m_notices.empty());
    }
}

// A writer that dies while another waits for the index lock: the waiting one finds the mark the dead one
// left once it has the lock, and rebuilds the tags before its own change. Flushing its change over the
// half-done one would clear the mark and leave the dead writer's record out of the tag, unnoticed.
TEST_F(DamageTest, AWriterWaitingForTheIndexMendsWhatAWriterThatDiedMeanwhileLeft)
{
    MakeTable({"c", "b", "d"});
    m_engine.lockAttempts = 1000;  // the waiting writer waits for as long as the test needs
    auto t = Table::Open(m_engine, PathOf("d.dbf"));
    // The dying writer, seen from outside: it holds the index lock while it changes the index.
    PosixFile dying(PathOf("d.cdx"), PosixFile::Mode::ReadWrite);
    ASSERT_TRUE(dying.TryLock(kLockIndex, 1, true));
    int rc = -1;
    std::thread waiting([&] {
        ASSERT_EQ(t->AppendStart(), 0);
        t->Blank();
        t->FieldByName("NAME")->Assign("e");
        rc = t->Append();
    });
    // The waiting writer holds the header lock once it is past everything before the index lock.
    PosixFile probe(PathOf("d.dbf"), PosixFile::Mode::ReadOnly);
    while (probe.TryLock(kLockHeader, 1, false)) {
        probe.Unlock(kLockHeader, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The dying writer's record and count are on disk, its index entry is not, its mark is left.
    AppendWithoutIndex("a");
    SetChangingMark();
    dying.Unlock(kLockIndex, 1);
    waiting.join();
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_NE(m_notices[0].find("d.cdx"), std::string::npos) << m_notices[0];
    ExpectTagFollowsRecords(*t);
    EXPECT_EQ(t->RecCount(), 5);
}

// A record changed without the index, too early in the table for the check on open: the walk along the tag
// meets it, stops with the damaged-index error instead of going round (records 2 1 2 1 ...), and after a
// reindex walks every record once.
TEST_F(DamageTest, AWalkAlongATagThatDoesNotFollowTheTableStops)
{
    std::vector<std::string> keys = {"c", "b"};
    for (int i = 0; i < 12; ++i) keys.push_back("x" + std::to_string(10 + i));
    MakeTable(keys);
    ChangeWithoutIndex(1, "a");
    auto t = Table::Open(m_engine, PathOf("d.dbf"));
    EXPECT_TRUE(m_notices.empty());
    TableIndex* x = TableIndex::Of(*t);
    x->Select(x->FindTag("BYNAME"));
    try {
        Walk(*t);
        ADD_FAILURE() << "walked";
    } catch (const XbaseError& e) {
        EXPECT_EQ(e.Code(), code::kErrData);
        EXPECT_NE(std::string(e.what()).find("d.cdx"), std::string::npos) << e.what();
    }
    ASSERT_EQ(x->Reindex(), 0);
    std::vector<std::int64_t> order = Walk(*t);
    std::vector<std::int64_t> want = {1, 2};
    for (std::int64_t r = 3; r <= 14; ++r) want.push_back(r);
    EXPECT_EQ(order, want);
}

// The walk that finds the damage offers the repair: taken, the tags are rebuilt and the walk goes on past
// the key it had reached, each record once; declined, or when the table is open elsewhere, the walk stops
// with the damage error.
TEST_F(DamageTest, AWalkThatFindsTheDamageOffersTheRepair)
{
    struct Case {
        const char* what;
        bool accept;
        bool openElsewhere;
        bool walks;
    };
    const Case cases[] = {
        {"declined", false, false, false},
        {"taken", true, false, true},
        {"taken while the table is open elsewhere", true, true, false},
    };
    std::vector<std::string> keys = {"c", "b"};
    for (int i = 0; i < 12; ++i) keys.push_back("x" + std::to_string(10 + i));
    // Along the damaged tag "b" (2), then "c", which record 1 no longer has; the rest follows the rebuilt tag.
    std::vector<std::int64_t> want = {2, 1};
    for (std::int64_t r = 3; r <= 14; ++r) want.push_back(r);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTable(keys);
        ChangeWithoutIndex(1, "a");
        std::vector<std::string> asked;
        m_engine.onRepairOffer = [&](const std::string& text) {
            asked.push_back(text);
            return c.accept;
        };
        auto t = Table::Open(m_engine, PathOf("d.dbf"));
        std::unique_ptr<Table> other;
        if (c.openElsewhere) other = Table::Open(m_engine, PathOf("d.dbf"));
        TableIndex* x = TableIndex::Of(*t);
        x->Select(x->FindTag("BYNAME"));
        try {
            EXPECT_EQ(Walk(*t), want);
            EXPECT_TRUE(c.walks);
            ExpectTagFollowsRecords(*t);
        } catch (const XbaseError& e) {
            EXPECT_FALSE(c.walks) << e.what();
            EXPECT_EQ(e.Code(), code::kErrData);
            EXPECT_NE(std::string(e.what()).find("d.cdx"), std::string::npos) << e.what();
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find("d.cdx"), std::string::npos) << asked[0];
        m_engine.onRepairOffer = nullptr;
    }
}

// A tag that lists a record a second time under another key: a walk either way meets the record by the
// entry that is not its key and stops with the damaged-index error, instead of going back to the record's
// own entry and round again (records 5 4 3 2 1 5 4 ... for the first case walked backwards) or skipping
// what lies between. The repair it offers, taken, rebuilds the tag and the walk ends along it.
TEST_F(DamageTest, AWalkAlongATagThatListsARecordTwiceStops)
{
    const std::vector<std::string> keys = {"b", "d", "f", "h", "j", "l"};
    struct Case {
        const char* what;
        const char* key;  // the second entry
        std::uint32_t recNo;
    };
    const Case cases[] = {
        {"again under a smaller key", "a", 5},
        {"again under a greater key", "z", 2},
        {"again between its neighbours", "g", 3},
    };
    for (const Case& c : cases) {
        for (const bool forward : {true, false}) {
            for (const bool repair : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (forward ? ", forward" : ", backward") +
                             (repair ? ", repair taken" : ", no repair"));
                MakeTable(keys);
                AddEntry(c.key, c.recNo);
                std::vector<std::int64_t> order;
                auto t = OpenAndWalkToDamage(forward, repair, order);
                if (repair) {
                    // The walk met the record by its second entry once at most, and ended in the
                    // rebuilt tag's order.
                    EXPECT_LE(std::count(order.begin(), order.end(), c.recNo), 2);
                    EXPECT_LE(order.size(), keys.size() + 1);
                    ExpectTagFollowsRecords(*t);
                    std::vector<std::int64_t> want = {1, 2, 3, 4, 5, 6};
                    if (!forward) std::reverse(want.begin(), want.end());
                    EXPECT_EQ(forward ? Walk(*t) : WalkBack(*t), want);
                }
                m_engine.onRepairOffer = nullptr;
            }
        }
    }
}

// A tag whose entries name records the table does not have (blank keys, so that each entry agrees with the
// blank record read past the end): a walk meets more entries than the table has records and stops with the
// damaged-index error; with the repair taken it ends along the rebuilt tag, which holds the six records.
TEST_F(DamageTest, AWalkThatMeetsMoreEntriesThanTheTableHasRecordsStops)
{
    for (const bool repair : {false, true}) {
        SCOPED_TRACE(repair ? "repair taken" : "no repair");
        MakeTable({"b", "d", "f", "h", "j", "l"});
        for (std::uint32_t r = 7; r <= 12; ++r) AddEntry("", r);
        int offers = 0;
        m_engine.onRepairOffer = [&](const std::string&) {
            ++offers;
            return repair;
        };
        auto t = Table::Open(m_engine, PathOf("d.dbf"));
        TableIndex* x = TableIndex::Of(*t);
        x->Select(x->FindTag("BYNAME"));
        EXPECT_LE(WalkToDamage(*t, true, repair).size(), 14u);
        EXPECT_EQ(offers, 1);
        if (repair) {
            EXPECT_EQ(Walk(*t), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
        }
        m_engine.onRepairOffer = nullptr;
    }
}

// A tag whose first or last entry names a record past the table's end (of an empty table, or of one whose
// records it otherwise follows): Top and Bottom meet the damage and offer the repair as a walk does, instead
// of handing over a blank record past the end and ending the walk there. Declined, the walk stops with the
// damaged-index error; taken, it goes along the rebuilt tag.
TEST_F(DamageTest, TopAndBottomOnAnEntryPastTheTablesEndOfferTheRepair)
{
    struct Case {
        const char* what;
        std::vector<std::string> keys;                               // the table's records
        std::vector<std::pair<std::string, std::uint32_t>> entries;  // added to the tag alone
    };
    const Case cases[] = {
        {"an empty table", {}, {{"x", 1}, {"y", 2}}},
        {"past the end at the first key", {"b", "d"}, {{"a", 3}}},
        {"past the end at the last key", {"b", "d"}, {{"z", 3}}},
        {"past the end at both ends", {"b", "d"}, {{"a", 4}, {"z", 3}}},
    };
    for (const Case& c : cases) {
        for (const bool forward : {true, false}) {
            for (const bool repair : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (forward ? ", forward" : ", backward") +
                             (repair ? ", repair taken" : ", no repair"));
                MakeTable(c.keys);
                for (const auto& [key, recNo] : c.entries) AddEntry(key, recNo);
                std::vector<std::int64_t> order;
                auto t = OpenAndWalkToDamage(forward, repair, order);
                std::vector<std::int64_t> want;
                for (std::int64_t r = 1; r <= static_cast<std::int64_t>(c.keys.size()); ++r)
                    want.push_back(r);
                if (!forward) std::reverse(want.begin(), want.end());
                if (repair) {
                    EXPECT_EQ(order, want);
                    ExpectTagFollowsRecords(*t);
                }
                m_engine.onRepairOffer = nullptr;
            }
        }
    }
}

// The pattern of callers that walk along another tag and select the one they found selected afterwards (or
// keep tags found once): a repair taken during the walk rebuilds the index, and the tags kept from before
// are still the table's tags, which select, seek and walk along the rebuilt index.
TEST_F(DamageTest, TagsKeptFromBeforeARepairDuringAWalkStillWork)
{
    struct Case {
        const char* what;
        bool forward;
        std::function<void()> damage;
    };
    const std::vector<Case> cases = {
        {"a record's key changed without the index, met by Skip", true, [this] { ChangeWithoutIndex(1, "a"); }},
        {"an entry past the end, met by Bottom", false, [this] { AddEntry("zz", 40); }},
    };
    std::vector<std::string> keys = {"c", "b"};
    for (int i = 0; i < 12; ++i) keys.push_back("x" + std::to_string(10 + i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTable(keys, {{"BYN", "STR(N,4)", "", 0, false}});
        c.damage();
        int offers = 0;
        m_engine.onRepairOffer = [&](const std::string&) { return ++offers > 0; };
        auto t = Table::Open(m_engine, PathOf("d.dbf"));
        TableIndex* x = TableIndex::Of(*t);
        IndexTag* byN = x->FindTag("BYN");
        IndexTag* byName = x->FindTag("BYNAME");
        ASSERT_NE(byN, nullptr);
        ASSERT_NE(byName, nullptr);
        x->Select(byN);
        {
            // Saved, a walk along another tag, the saved one selected again.
            IndexTag* saved = x->Selected();
            x->Select(byName);
            EXPECT_EQ(c.forward ? Walk(*t).size() : WalkBack(*t).size(), keys.size());
            x->Select(saved);
        }
        EXPECT_EQ(offers, 1);
        EXPECT_EQ(x->Selected(), byN);
        EXPECT_EQ(x->FindTag("BYN"), byN);
        EXPECT_EQ(x->FindTag("BYNAME"), byName);
        EXPECT_EQ(x->Seek("   7"), code::kSuccess);
        EXPECT_EQ(t->RecNo(), 7);
        x->Select(byName);
        EXPECT_EQ(x->Seek("x10"), code::kSuccess);
        EXPECT_EQ(t->RecNo(), 3);
        std::vector<std::int64_t> want(keys.size());
        for (std::size_t i = 0; i < want.size(); ++i) want[i] = static_cast<std::int64_t>(i) + 1;
        x->Select(byN);
        EXPECT_EQ(Walk(*t), want);
        ExpectTagFollowsRecords(*t);
        m_engine.onRepairOffer = nullptr;
    }
}

// A tag kept by a caller from before a reindex that dropped it selects the record order.
TEST_F(DamageTest, ATagDroppedByAReindexSelectsTheRecordOrder)
{
    MakeTable({"c", "b", "a"}, {{"BYN", "STR(N,4)", "", 0, false}});
    auto t = Table::Open(m_engine, PathOf("d.dbf"));
    TableIndex* x = TableIndex::Of(*t);
    IndexTag* byName = x->FindTag("BYNAME");
    IndexTag* byN = x->FindTag("BYN");
    x->Select(byName);
    ASSERT_EQ(x->Reindex({{"BYN", "STR(N,4)", "", 0, false}}), 0);
    EXPECT_EQ(x->Selected(), nullptr);
    EXPECT_EQ(x->FindTag("BYN"), byN);
    x->Select(byName);
    EXPECT_EQ(x->Selected(), nullptr);
    EXPECT_EQ(Walk(*t), (std::vector<std::int64_t>{1, 2, 3}));
    x->Select(byN);
    EXPECT_EQ(x->Selected(), byN);
    EXPECT_EQ(x->Seek("   2"), code::kSuccess);
    EXPECT_EQ(t->RecNo(), 2);
}

// Leaf pages whose chain goes round (the last leaf names the first as its right neighbour): a walk along the
// keys stops with the damaged-index error instead of handing the same keys over again and again.
TEST_F(DamageTest, AKeyWalkAlongLeavesThatGoRoundStops)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; ++i) keys.push_back("k" + std::to_string(10000 + i));
    MakeTable(keys);
    {
        // The tag's leaves: pages marked leaf and not root; the first has no left neighbour, the last no right.
        std::fstream f(PathOf("d.cdx"), std::ios::in | std::ios::out | std::ios::binary);
        const auto size = static_cast<std::uint32_t>(std::filesystem::file_size(PathOf("d.cdx")));
        const auto le32 = [](const unsigned char* b) {
            return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                   std::uint32_t(b[3]) << 24;
        };
        std::uint32_t first = 0, last = 0;
        for (std::uint32_t off = 1024; off + 512 <= size; off += 512) {
            unsigned char page[512];
            f.seekg(off);
            f.read(reinterpret_cast<char*>(page), sizeof page);
            if ((page[0] & 3) != 2) continue;
            if (le32(page + 4) == 0xFFFFFFFFu) first = off;
            if (le32(page + 8) == 0xFFFFFFFFu) last = off;
        }
        ASSERT_NE(first, 0u);
        ASSERT_NE(last, 0u);
        ASSERT_NE(first, last);
        f.seekp(last + 8);
        const char right[4] = {char(first & 0xFF), char(first >> 8 & 0xFF), char(first >> 16 & 0xFF),
                               char(first >> 24 & 0xFF)};
        f.write(right, 4);
    }
    auto t = Table::Open(m_engine, PathOf("d.dbf"));
    TableIndex* x = TableIndex::Of(*t);
    x->Select(x->FindTag("BYNAME"));
    std::size_t seen = 0;
    try {
        x->ForEachKey("k", [&](std::string_view, std::int64_t) { return ++seen < 10 * keys.size(); });
        ADD_FAILURE() << "the walk ended after " << seen << " keys";
    } catch (const XbaseError& e) {
        EXPECT_EQ(e.Code(), code::kErrData);
        EXPECT_NE(std::string(e.what()).find("d.cdx"), std::string::npos) << e.what();
    }
    EXPECT_LE(seen, keys.size());
}

// Short walks from records the table went to add up to many more steps than the table has records: that
// is no damage (only one walk that goes on is held against the record count).
TEST_F(DamageTest, ShortWalksFromRecordsGoneToAreNoDamage)
{
    MakeTable({"b", "d", "f", "h"});
    auto t = Table::Open(m_engine, PathOf("d.dbf"));
    TableIndex* x = TableIndex::Of(*t);
    x->Select(x->FindTag("BYNAME"));
    int steps = 0;
    for (int round = 0; round < 5; ++round) {
        for (std::int64_t r = 1; r <= 3; ++r) {
            ASSERT_EQ(t->Go(r), 0);
            ASSERT_EQ(t->Skip(1), 0);
            EXPECT_EQ(t->RecNo(), r + 1);
            ++steps;
        }
    }
    EXPECT_GT(steps, 4 * 3);
}

// A new table takes its name only once its memo file and index are complete; a table that cannot be made
// leaves an old one of the same name as it was, and no files of its own.
TEST_F(DamageTest, NewTablesAppearWholeUnderTheirNames)
{
    MakeTable({"a", "b"});
    EXPECT_THROW(Table::Create(m_engine, PathOf("d.dbf"), {{"NAME", 'C', 6}, {"NOTE", 'M', 4}},
                               {{"BAD", "NOSUCHFIELD", "", 0, false}}),
                 XbaseError);
    m_engine.TakeErrorCode();
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(files(), (std::vector<std::string>{"d.cdx", "d.dbf"}));
    {
        auto t = Table::Open(m_engine, PathOf("d.dbf"));
        EXPECT_EQ(t->RecCount(), 2);
        ExpectTagFollowsRecords(*t);
    }
    // Made again with a memo field and no tags: the old index goes, the memo file comes.
    auto t = Table::Create(m_engine, PathOf("d.dbf"), {{"NAME", 'C', 6}, {"NOTE", 'M', 4}});
    EXPECT_EQ(t->RecCount(), 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"d.dbf", "d.fpt"}));
    EXPECT_TRUE(m_notices.empty());
}

// A pack writes the packed table and memo file beside the old ones and renames them into place once they
// are complete. Cut off at each point, it leaves the old table whole, or the packed one finished by the next
// open; never records of one with memos of the other. The index is rebuilt either way (the pack marks it).
TEST_F(DamageTest, APackCutOffLeavesTheOldTableOrThePackedOne)
{
    namespace fs = std::filesystem;
    using Notes = std::vector<std::pair<std::string, std::string>>;
    const auto notesOf = [](Table& t) {
        Notes notes;
        for (std::int64_t r = 1; r <= t.RecCount(); ++r) {
            t.Go(r);
            notes.emplace_back(t.FieldByName("NAME")->Str(), t.FieldByName("NOTE")->MemoStr());
        }
        return notes;
    };
    const auto copy = [](const fs::path& from, const fs::path& to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    };
    // The old table: six records with memos of different lengths, the 2nd and 4th marked deleted.
    const auto makeOld = [this] {
        for (const char* ext : {"dbf", "fpt", "cdx"}) fs::remove(m_dir / (std::string("p.") + ext));
        auto t = Table::Create(m_engine, PathOf("p.dbf"), {{"NAME", 'C', 6}, {"NOTE", 'M'}},
                               {{"BYNAME", "NAME", "", 0, false}});
        for (int i = 1; i <= 6; ++i) {
            ASSERT_EQ(t->AppendStart(), 0);
            t->Blank();
            t->FieldByName("NAME")->Assign("r" + std::to_string(i));
            t->FieldByName("NOTE")->MemoAssign(std::string(static_cast<std::size_t>(i) * 50, char('a' + i)));
            ASSERT_EQ(t->Append(), 0);
            if (i % 2 == 0 && i < 6) {
                ASSERT_EQ(t->Delete(), 0);
            }
        }
        ASSERT_EQ(t->Flush(), 0);
    };
    makeOld();
    Notes oldNotes, packedNotes;
    {
        auto t = Table::Open(m_engine, PathOf("p.dbf"));
        oldNotes = notesOf(*t);
    }
    // The packed files, made by a pack of a copy.
    fs::create_directory(m_dir / "copy");
    for (const char* ext : {"dbf", "fpt", "cdx"})
        copy(m_dir / (std::string("p.") + ext), m_dir / "copy" / (std::string("p.") + ext));
    {
        auto t = Table::Open(m_engine, (m_dir / "copy" / "p.dbf").string());
        ASSERT_EQ(TableIndex::Of(*t)->Pack(), 0);
        packedNotes = notesOf(*t);
    }
    ASSERT_EQ(packedNotes.size(), 4u);

    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;  // (from the packed copy, to the table's folder)
        bool packed;                                             // the packed table is what opens
    };
    const std::vector<Case> cases = {
        {"cut off while writing", {{"p.dbf", "p.pack.dbf"}, {"p.fpt", "p.pack.fpt"}}, false},
        {"cut off after the commit", {{"p.dbf", "p.packed.dbf"}, {"p.fpt", "p.pack.fpt"}}, true},
        {"cut off after the memo file took its name", {{"p.dbf", "p.packed.dbf"}, {"p.fpt", "p.fpt"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeOld();
        for (const auto& [from, to] : c.files) copy(m_dir / "copy" / from, m_dir / to);
        SetChangingMark("p.cdx");
        m_notices.clear();
        auto t = Table::Open(m_engine, PathOf("p.dbf"));
        EXPECT_EQ(notesOf(*t), c.packed ? packedNotes : oldNotes);
        EXPECT_EQ(m_notices.size(), 1u);
        ExpectTagFollowsRecords(*t);
        if (c.packed) {
            EXPECT_FALSE(fs::exists(m_dir / "p.packed.dbf"));
            EXPECT_FALSE(fs::exists(m_dir / "p.pack.fpt"));
        }
        // A pack now overwrites what an earlier one left.
        ASSERT_EQ(TableIndex::Of(*t)->Pack(), 0);
        EXPECT_EQ(notesOf(*t), packedNotes);
        ExpectTagFollowsRecords(*t);
        for (const char* left : {"p.pack.dbf", "p.pack.fpt", "p.packed.dbf"})
            EXPECT_FALSE(fs::exists(m_dir / left));
    }
}

}  // namespace
}  // namespace qs::xbase
