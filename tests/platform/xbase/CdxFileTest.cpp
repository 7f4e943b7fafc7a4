// The index file on its own, with synthetic keys: tree changes against a plain ordered model, the
// structural checker after every scenario, the page bytes of a tiny leaf, seeks, scopes and steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "platform/base/Error.h"
#include "platform/xbase/CdxFile.h"
#include "platform/xbase/CdxPage.h"
#include "platform/xbase/Expr.h"
#include "tests/platform/xbase/PerlXBase.h"
#include "tests/support/TempDir.h"

namespace qs::xbase {
namespace {

using Model = std::set<std::pair<std::string, std::uint32_t>>;

// Reads a number key back (the inverse of NumberKey), to compare with what other readers print.
double NumberFromKey(std::string_view key)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) bits = bits << 8 | static_cast<unsigned char>(key[i]);
    bits = (bits >> 63) ? bits & ~(std::uint64_t(1) << 63) : ~bits;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

CdxTagDef Def(std::string name, int keyLength, int unique = kUniqueNone, bool descending = false,
              char type = 'C')
{
    CdxTagDef d;
    d.name = std::move(name);
    d.keyExpr = "KEY";
    d.keyLength = keyLength;
    d.unique = unique;
    d.descending = descending;
    d.keyType = type;
    return d;
}

std::vector<std::pair<std::string, std::uint32_t>> Sorted(const Model& m) { return {m.begin(), m.end()}; }

void ExpectSound(const std::string& path, char type = 'C')
{
    CdxCheckResult r = CheckCdxFile(path, [type](const std::string&) { return type; });
    for (const std::string& p : r.problems) ADD_FAILURE() << p;
}

// Keys with long shared heads and blank tails, so that leaf compression and splits both get exercised.
std::string RandomKey(std::mt19937& rng, int keyLength)
{
    static const char* heads[] = {"202401", "202402", "2024Q1", "A", ""};
    std::string k = heads[rng() % 5];
    int extra = static_cast<int>(rng() % 8);
    for (int i = 0; i < extra; ++i) k += static_cast<char>('0' + rng() % 10);
    k.resize(std::min<std::size_t>(k.size(), static_cast<std::size_t>(keyLength)));
    k.resize(static_cast<std::size_t>(keyLength), ' ');
    return k;
}

struct Mix {
    int keyLength;
    int operations;
};

class CdxTreeMix : public ::testing::TestWithParam<Mix> {};

TEST_P(CdxTreeMix, InsertsAndRemovesMatchAnOrderedModel)
{
    const Mix mix = GetParam();
    test::TempDir dir;
    const std::string path = (dir / "t.cdx").string();
    auto cdx = CdxFile::Create(path, {Def("K", mix.keyLength)});
    CdxTag& tag = cdx->Tag(0);
    std::mt19937 rng(42);
    Model model;
    std::uint32_t nextRec = 1;
    for (int op = 0; op < mix.operations; ++op) {
        bool remove = !model.empty() && rng() % 3 == 0;
        if (remove) {
            auto it = model.begin();
            std::advance(it, static_cast<long>(rng() % model.size()));
            ASSERT_TRUE(tag.Remove(it->first, it->second));
            model.erase(it);
        } else {
            std::string k = RandomKey(rng, mix.keyLength);
            ASSERT_TRUE(tag.Insert(k, nextRec));
            model.emplace(k, nextRec++);
        }
        if (op % 997 == 0) {
            cdx->Flush();
            ExpectSound(path);
        }
    }
    EXPECT_EQ(tag.Entries(), Sorted(model));
    // Empty it again, then fill once more: the freed pages come back from the free list.
    cdx->Flush();
    ExpectSound(path);
    for (const auto& [k, r] : model) ASSERT_TRUE(tag.Remove(k, r));
    cdx->Flush();
    ExpectSound(path);
    EXPECT_TRUE(tag.Entries().empty());
    const auto sizeEmptied = cdx->GetFile().Size();
    Model refill;
    for (const auto& entry : model) {
        if (refill.size() * 3 >= model.size()) break;
        ASSERT_TRUE(tag.Insert(entry.first, entry.second));
        refill.insert(entry);
    }
    cdx->Flush();
    EXPECT_EQ(cdx->GetFile().Size(), sizeEmptied);
    model = refill;
    cdx.reset();
    ExpectSound(path);
    auto again = CdxFile::Open(path, true);
    EXPECT_EQ(again->Tag(0).Entries(), Sorted(model));
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, CdxTreeMix,
                         ::testing::Values(Mix{10, 6000}, Mix{27, 12000}, Mix{100, 3000}, Mix{240, 600}));

// With a page limit far below the tree's size, pages are dropped between operations, never one changed
// and not yet written: inserts, removes, a cursor stepped across them and flushes now and then give what
// an ordered model gives, the file stays sound, and after walks over every page no more than the limit
// stay cached.
TEST(CdxCache, ASmallPageLimitKeepsTheCacheBoundedAndLosesNoChange)
{
    constexpr std::size_t kLimit = 8;
    test::TempDir dir;
    const std::string path = (dir / "t.cdx").string();
    auto cdx = CdxFile::Create(path, {Def("K", 27)});
    cdx->SetCacheLimit(kLimit);
    CdxTag& tag = cdx->Tag(0);
    std::mt19937 rng(7);
    Model model;
    std::uint32_t nextRec = 1;
    CdxCursor cursor;
    std::size_t stepped = 0;
    for (int op = 0; op < 20000; ++op) {
        if (!model.empty() && rng() % 3 == 0) {
            auto it = model.begin();
            std::advance(it, static_cast<long>(rng() % model.size()));
            ASSERT_TRUE(tag.Remove(it->first, it->second));
            model.erase(it);
        } else {
            std::string k = RandomKey(rng, 27);
            ASSERT_TRUE(tag.Insert(k, nextRec));
            model.emplace(k, nextRec++);
        }
        if (op % 7 == 0) {
            if (cursor.positioned ? tag.Next(cursor) : tag.First(cursor)) {
                ++stepped;
                ASSERT_TRUE(model.count({cursor.key, cursor.recno})) << op;
            }
        }
        if (op % 1500 == 0) cdx->Flush();
    }
    EXPECT_GT(stepped, 1000u);
    EXPECT_EQ(tag.Entries(), Sorted(model));
    cdx->Flush();
    EXPECT_EQ(tag.Entries(), Sorted(model));
    EXPECT_LE(cdx->CachedPages(), kLimit);
    std::vector<std::pair<std::string, std::uint32_t>> back;
    for (bool on = tag.Last(cursor); on; on = tag.Prev(cursor)) back.emplace_back(cursor.key, cursor.recno);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, Sorted(model));
    EXPECT_LE(cdx->CachedPages(), kLimit);
    cdx.reset();
    ExpectSound(path);
    auto again = CdxFile::Open(path, true);
    EXPECT_EQ(again->Tag(0).Entries(), Sorted(model));
    EXPECT_GT(again->GetFile().Size(), 10 * kLimit * 512);  // the tree is far larger than the cache
}

// The cache is bounded by the memory its pages take as well as by their number: a walk over a tree
// larger than the memory limit leaves no more than the limit cached, while a walk whose pages fit reads
// none of them from the file again, with the default limits as with a raised one.
TEST(CdxCache, AMemoryLimitBoundsTheCacheAndAWalkWithinItReadsNothingAgain)
{
    test::TempDir dir;
    const std::string path = (dir / "m.cdx").string();
    std::mt19937 rng(3);
    std::vector<CdxFile::TagKeys> tags{{Def("K", 27), {}}};
    Model model;
    for (std::uint32_t r = 1; r <= 20000; ++r) {
        std::string k = RandomKey(rng, 27);
        tags[0].keys.emplace_back(k, r);
        model.emplace(k, r);
    }
    CdxFile::Build(path, tags);
    const auto filePages = static_cast<std::size_t>(std::filesystem::file_size(path) / 512);
    ASSERT_GT(filePages, 200u);
    struct Limit {
        std::size_t bytes;  // 0: the defaults
        bool fits;
    };
    for (const Limit limit : {Limit{0, true}, Limit{64 * 1024, false}, Limit{256 * 1024 * 1024, true}}) {
        auto cdx = CdxFile::Open(path, true);
        if (limit.bytes) cdx->SetCacheMemory(limit.bytes);
        CdxTag& tag = cdx->Tag(0);
        ASSERT_EQ(tag.Entries(), Sorted(model)) << limit.bytes;
        const std::uint64_t read = cdx->PagesRead();
        EXPECT_GE(read, filePages / 2) << limit.bytes;
        ASSERT_EQ(tag.Entries(), Sorted(model)) << limit.bytes;
        if (limit.fits) {
            EXPECT_EQ(cdx->PagesRead(), read) << limit.bytes;
        } else {
            EXPECT_LE(cdx->CachedBytes(), limit.bytes);
            EXPECT_LT(cdx->CachedPages(), filePages / 4);
            EXPECT_GE(cdx->PagesRead(), 2 * read - filePages / 4);
        }
    }
}

TEST(CdxBuild, BulkBuildGivesTheSameTreeContentAsInsertsAndTakesIncrementalChanges)
{
    test::TempDir dir;
    const std::string path = (dir / "b.cdx").string();
    std::mt19937 rng(7);
    Model model;
    std::vector<CdxFile::TagKeys> tags{{Def("MAIN", 27), {}}, {Def("NUM", 8, kUniqueNone, false, 'N'), {}}};
    Model numbers;
    for (std::uint32_t r = 1; r <= 20000; ++r) {
        std::string k = RandomKey(rng, 27);
        tags[0].keys.emplace_back(k, r);
        model.emplace(k, r);
        std::string nk = NumberKey(static_cast<double>(static_cast<int>(rng() % 2001) - 1000) / 8);
        tags[1].keys.emplace_back(nk, r);
        numbers.emplace(nk, r);
    }
    CdxFile::Build(path, tags);
    CdxCheckResult check = CheckCdxFile(path, [](const std::string& t) { return t == "NUM" ? 'N' : 'C'; });
    EXPECT_TRUE(check.Ok()) << check.problems.front();
    ASSERT_EQ(check.keyCounts.size(), 2u);
    EXPECT_EQ(check.keyCounts[0], (std::pair<std::string, std::size_t>("MAIN", 20000)));

    auto cdx = CdxFile::Open(path, false);
    ASSERT_NE(cdx->FindTag("num"), nullptr);
    cdx->FindTag("num")->SetKeyType('N');
    EXPECT_EQ(cdx->FindTag("NUM")->Entries(), Sorted(numbers));
    CdxTag& main = *cdx->FindTag("Main");
    EXPECT_EQ(main.Entries(), Sorted(model));
    for (std::uint32_t r = 20001; r <= 21000; ++r) {
        std::string k = RandomKey(rng, 27);
        main.Insert(k, r);
        model.emplace(k, r);
    }
    cdx->Flush();
    EXPECT_EQ(main.Entries(), Sorted(model));
    check = CheckCdxFile(path, [](const std::string& t) { return t == "NUM" ? 'N' : 'C'; });
    EXPECT_TRUE(check.Ok()) << check.problems.front();
}

TEST(CdxBuild, UniqueTagsKeepOneRecordPerKey)
{
    test::TempDir dir;
    const std::string path = (dir / "u.cdx").string();
    std::vector<CdxFile::TagKeys> tags{{Def("U", 4, kUniqueContinue), {{"BBBB", 3}, {"AAAA", 2}, {"BBBB", 1}}},
                                       {Def("R", 4, kUniqueRefuse), {}}};
    CdxFile::Build(path, tags);
    auto cdx = CdxFile::Open(path, false);
    CdxTag& u = *cdx->FindTag("U");
    EXPECT_EQ(u.Unique(), kUniqueContinue);
    EXPECT_EQ(cdx->FindTag("R")->Unique(), kUniqueRefuse);
    using Entries = std::vector<std::pair<std::string, std::uint32_t>>;
    EXPECT_EQ(u.Entries(), (Entries{{"AAAA", 2}, {"BBBB", 1}}));
    EXPECT_FALSE(u.Insert("AAAA", 9));
    EXPECT_TRUE(u.Insert("CCCC", 9));
    EXPECT_TRUE(u.HasKey("CCCC"));
    EXPECT_FALSE(u.HasKey("CCC"));
}

TEST(CdxBuild, ManyTagsSpreadTheDirectoryOverSeveralPages)
{
    test::TempDir dir;
    const std::string path = (dir / "many.cdx").string();
    std::vector<CdxFile::TagKeys> tags;
    for (int i = 0; i < 70; ++i)
        tags.push_back({Def("T" + std::to_string(i), 4), {{"K" + std::to_string(i % 10) + "  ", 1}}});
    CdxFile::Build(path, tags);
    CdxCheckResult check = CheckCdxFile(path);
    EXPECT_TRUE(check.Ok()) << check.problems.front();
    auto cdx = CdxFile::Open(path, false);
    ASSERT_EQ(cdx->TagCount(), 70);
    ASSERT_NE(cdx->FindTag("t69"), nullptr);
    EXPECT_EQ(cdx->FindTag("T69")->Entries().front().first, "K9  ");
    // The tags behind the directory's later pages take changes like the first.
    CdxTag& last = *cdx->FindTag("T69");
    for (std::uint32_t r = 2; r < 400; ++r)
        ASSERT_TRUE(last.Insert(last.MakeKey("K" + std::to_string(r)), r));
    cdx->Flush();
    check = CheckCdxFile(path);
    EXPECT_TRUE(check.Ok()) << check.problems.front();
    EXPECT_EQ(last.Entries().size(), 399u);
}

// A table of seeks on a character tag holding "AB", "ABC"x2, "ABD", "B": prefix matches, misses that stop
// on the next key, and the end of the tag; ascending and descending.
struct SeekCase {
    bool descending;
    std::string key;
    SeekResult result;
    std::uint32_t recno;  // where the cursor stands (0: nowhere)
};

class CdxSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(CdxSeek, FindsPrefixesAndStopsOnTheFollowingKey)
{
    const SeekCase sc = GetParam();
    test::TempDir dir;
    const std::string path = (dir / "s.cdx").string();
    auto cdx = CdxFile::Create(path, {Def("S", 4, kUniqueNone, sc.descending)});
    CdxTag& tag = cdx->Tag(0);
    const std::pair<const char*, std::uint32_t> rows[] = {
        {"ABC", 1}, {"AB", 2}, {"ABD", 3}, {"ABC", 4}, {"B", 5}};
    for (auto [k, r] : rows) tag.Insert(tag.MakeKey(k), r);
    CdxCursor c;
    EXPECT_EQ(tag.Seek(c, sc.key), sc.result);
    EXPECT_EQ(c.positioned ? c.recno : 0u, sc.recno);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CdxSeek,
    ::testing::Values(SeekCase{false, "ABC", SeekResult::Found, 1}, SeekCase{false, "AB", SeekResult::Found, 2},
                      SeekCase{false, "ABC ", SeekResult::Found, 1},
                      SeekCase{false, "ABCA", SeekResult::After, 3}, SeekCase{false, "A", SeekResult::Found, 2},
                      SeekCase{false, "C", SeekResult::Eof, 0}, SeekCase{false, "ABCDEF", SeekResult::After, 3},
                      SeekCase{true, "ABC", SeekResult::Found, 4}, SeekCase{true, "ABCA", SeekResult::After, 4},
                      SeekCase{true, "AA", SeekResult::Eof, 0}, SeekCase{true, "C", SeekResult::After, 5}));

TEST(CdxCursor, StepsBothWaysInsideScopesAndWalksEqualKeysWithSeekNext)
{
    test::TempDir dir;
    for (bool descending : {false, true}) {
        const std::string path = (dir / (descending ? "d.cdx" : "a.cdx")).string();
        auto cdx = CdxFile::Create(path, {Def("S", 3, kUniqueNone, descending)});
        CdxTag& tag = cdx->Tag(0);
        // 600 records over keys "000".."199": enough for several pages and levels.
        for (std::uint32_t r = 1; r <= 600; ++r) {
            char k[4];
            std::snprintf(k, sizeof k, "%03u", (r * 7) % 200);
            tag.Insert(k, r);
        }
        auto all = tag.Entries();
        if (descending) std::reverse(all.begin(), all.end());
        CdxCursor c;
        std::vector<std::pair<std::string, std::uint32_t>> walked;
        for (bool ok = tag.First(c); ok; ok = tag.Next(c)) walked.emplace_back(c.key, c.recno);
        EXPECT_EQ(walked, all);
        walked.clear();
        for (bool ok = tag.Last(c); ok; ok = tag.Prev(c)) walked.emplace_back(c.key, c.recno);
        std::reverse(walked.begin(), walked.end());
        EXPECT_EQ(walked, all);

        // Scope "010".."019" in the tag's order.
        c.hasTop = c.hasBottom = true;
        c.top = descending ? "019" : "010";
        c.bottom = descending ? "010" : "019";
        std::vector<std::string> keys;
        for (bool ok = tag.First(c); ok; ok = tag.Next(c)) keys.push_back(c.key);
        ASSERT_EQ(keys.size(), 30u);
        EXPECT_EQ(keys.front(), c.top);
        EXPECT_EQ(keys.back(), c.bottom);
        // A key before the scope lands on its first entry; one after it finds nothing.
        EXPECT_EQ(tag.Seek(c, "050"), descending ? SeekResult::After : SeekResult::Eof);
        EXPECT_EQ(tag.Seek(c, "000"), descending ? SeekResult::Eof : SeekResult::After);
        c.hasTop = c.hasBottom = false;

        // Equal keys: "007" has three records; SeekNext walks them, then stops on the next key.
        std::vector<std::uint32_t> recs;
        for (SeekResult r = tag.Seek(c, "007"); r == SeekResult::Found; r = tag.SeekNext(c, "007"))
            recs.push_back(c.recno);
        EXPECT_EQ(recs.size(), 3u);
        EXPECT_TRUE(std::is_sorted(recs.begin(), recs.end()) != descending);
        EXPECT_NE(c.key, "007");

        // A cursor survives changes of the tree under it: the entry it stands on goes away.
        ASSERT_EQ(tag.Seek(c, "100"), SeekResult::Found);
        std::uint32_t gone = c.recno;
        ASSERT_TRUE(tag.Remove(c.key, gone));
        for (std::uint32_t r = 1000; r < 1300; ++r) tag.Insert("150", r);
        ASSERT_TRUE(tag.Next(c));
        EXPECT_EQ(c.key, "100");
        EXPECT_NE(c.recno, gone);
        ASSERT_TRUE(tag.Next(c));
        EXPECT_EQ(c.key, "100");
        ASSERT_TRUE(tag.Next(c));
        EXPECT_EQ(c.key, descending ? "099" : "101");
        cdx->Flush();
        ExpectSound(path);
    }
}

TEST(CdxKey, NumberAndDateKeysSortAsTheirValues)
{
    const double values[] = {-1e300, -1000.5, -1, -0.25, 0, 0.25, 1, 3.5, 1000.5, 1e300};
    for (std::size_t i = 1; i < std::size(values); ++i)
        EXPECT_LT(NumberKey(values[i - 1]), NumberKey(values[i])) << values[i];
    EXPECT_EQ(NumberKey(-0.0), NumberKey(0.0));
    for (double v : values) EXPECT_EQ(NumberFromKey(NumberKey(v)), v);
    EXPECT_EQ(NumberKey(1.0), std::string("\xBF\xF0\0\0\0\0\0\0", 8));
    EXPECT_EQ(NumberKey(-1.0), std::string("\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    // 2000-01-01 is Julian day 2451545.
    EXPECT_EQ(NumberKey(2451545), std::string("\xC1\x42\xB4\x2C\x80\0\0\0", 8));
}

TEST(CdxPageBytes, TinyLeafIsLaidOutAsReadersExpect)
{
    // Keys "ABC " (record 1) and "ABD " (record 2) of a 4-byte character tag in one root leaf.
    cdx::Node n;
    n.root = true;
    n.format = cdx::KeyFormat{4, ' '};
    n.entries.PushBack("ABC ", 1);
    n.entries.PushBack("ABD ", 2);
    unsigned char page[512];
    cdx::EncodeNode(n, page);
    EXPECT_EQ(page[0], 3);  // root + leaf
    EXPECT_EQ(page[2], 2);  // two keys
    EXPECT_EQ(cdx::GetLe32(page + 4), 0xFFFFFFFFu);
    EXPECT_EQ(cdx::GetLe32(page + 8), 0xFFFFFFFFu);
    // Key length 4 needs 3 bits for the duplicate and trailing counts; 3 entry bytes leave 18 bits for
    // the record number.
    EXPECT_EQ(page[20], 18);
    EXPECT_EQ(page[21], 3);
    EXPECT_EQ(page[22], 3);
    EXPECT_EQ(page[23], 3);
    EXPECT_EQ(cdx::GetLe32(page + 14), (1u << 18) - 1);
    EXPECT_EQ(page[18], 7);
    EXPECT_EQ(page[19], 7);
    // Entry 1: record 1, no duplicate bytes, one trailing blank: 1 | 0 << 18 | 1 << 21.
    EXPECT_EQ(page[24] | page[25] << 8 | page[26] << 16, 1 | 1 << 21);
    // Entry 2: record 2, "AB" shared, one trailing blank: stores only "D".
    EXPECT_EQ(page[27] | page[28] << 8 | page[29] << 16, 2 | 2 << 18 | 1 << 21);
    EXPECT_EQ(std::memcmp(page + 508, "DABC", 4), 0);
    // Free: 488 - (3 + 3) - (3 + 1).
    EXPECT_EQ(cdx::GetLe16(page + 12), 478);
    cdx::Node back = cdx::DecodeNode(page, 1024, n.format, "x");
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries.Key(0), "ABC ");
    EXPECT_EQ(back.entries.RecNo(0), 1u);
    EXPECT_EQ(back.entries.Key(1), "ABD ");
    EXPECT_EQ(back.entries.RecNo(1), 2u);
}

// The compact entry list of a decoded page against a plain vector of entries: random inserts in order,
// removals, changed keys, a page cut in two and joined again, for leaf and interior entries and for key
// lengths from 1 to the longest; and a page encoded from such a list decodes to the same entries.
struct EntryListCase {
    const char* name;
    int keyLength;
    bool interior;
};

class CdxEntryList : public ::testing::TestWithParam<EntryListCase> {};

TEST_P(CdxEntryList, MatchesAVectorOfEntries)
{
    const EntryListCase ec = GetParam();
    const auto length = static_cast<std::size_t>(ec.keyLength);
    std::mt19937 rng(5);
    const auto check = [&](const cdx::EntryList& list, const std::vector<cdx::Entry>& model, int step) {
        ASSERT_EQ(list.size(), model.size()) << ec.name << " step " << step;
        for (std::size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(list.Key(i), model[i].key) << ec.name << " step " << step << " entry " << i;
            ASSERT_EQ(list.RecNo(i), model[i].recno) << ec.name << " step " << step << " entry " << i;
            ASSERT_EQ(list.Child(i), ec.interior ? model[i].child : 0u) << ec.name << " entry " << i;
        }
    };
    const auto before = [](const cdx::Entry& a, const cdx::Entry& b) {
        return cdx::CompareEntry(a.key, a.recno, b.key, b.recno) < 0;
    };
    cdx::EntryList list;
    std::vector<cdx::Entry> model;
    for (int step = 0; step < 400; ++step) {
        const unsigned op = rng() % 10;
        if (op == 0 && !model.empty()) {
            const std::size_t at = rng() % model.size();
            list.Erase(at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op == 1 && !model.empty()) {
            // A new greatest key for the last entry, as a parent takes its child's greatest key.
            std::string key = model.back().key;
            key.back() = static_cast<char>(key.back() + 1);
            const auto recno = static_cast<std::uint32_t>(rng());
            list.Set(model.size() - 1, key, recno);
            model.back().key = key;
            model.back().recno = recno;
        } else if (op == 2 && model.size() > 2) {
            // Cut in two (a split) and joined again (a merge).
            const std::size_t cut = rng() % model.size();
            cdx::EntryList right;
            list.MoveTail(cut, right);
            check(list,
                  std::vector<cdx::Entry>(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(cut)),
                  step);
            check(right,
                  std::vector<cdx::Entry>(model.begin() + static_cast<std::ptrdiff_t>(cut), model.end()), step);
            list.Append(right);
        } else {
            std::string key(length, ' ');
            for (std::size_t i = 0; i < std::min<std::size_t>(length, 3); ++i)
                key[i] = static_cast<char>('A' + rng() % 4);
            const cdx::Entry e{key, static_cast<std::uint32_t>(rng() % 1000),
                               static_cast<std::uint32_t>(rng())};
            const auto it = std::lower_bound(model.begin(), model.end(), e, before);
            const std::size_t at = list.LowerBound(e.key, e.recno);
            ASSERT_EQ(at, static_cast<std::size_t>(it - model.begin())) << ec.name << " step " << step;
            if (ec.interior)
                list.InsertChild(at, e.key, e.recno, e.child);
            else
                list.Insert(at, e.key, e.recno);
            model.insert(it, e);
        }
        check(list, model, step);
    }
    // A page of the entries that fit, encoded and decoded.
    cdx::Node n;
    n.leaf = !ec.interior;
    n.format = cdx::KeyFormat{ec.keyLength, ' '};
    std::size_t fit = model.size();
    if (ec.interior)
        fit = std::min(fit, static_cast<std::size_t>(cdx::InteriorCapacity(ec.keyLength)));
    else
        while (fit > 0 && cdx::PlanLeaf(list, 0, fit, n.format).used > cdx::kLeafArea) --fit;
    ASSERT_GT(fit, 0u) << ec.name;
    cdx::EntryList rest;
    list.MoveTail(fit, rest);
    n.entries = list;
    unsigned char page[cdx::kPageSize];
    cdx::EncodeNode(n, page);
    const cdx::Node back = cdx::DecodeNode(page, 1024, n.format, "x");
    model.resize(fit);
    check(back.entries, model, -1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CdxEntryList,
                         ::testing::Values(EntryListCase{"leaf1", 1, false}, EntryListCase{"leaf27", 27, false},
                                           EntryListCase{"leaf240", 240, false},
                                           EntryListCase{"interior10", 10, true},
                                           EntryListCase{"interior240", 240, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CdxDamage, DamagedFilesGiveClearErrors)
{
    test::TempDir dir;
    const std::string path = (dir / "x.cdx").string();
    {
        auto cdx = CdxFile::Create(path, {Def("K", 6)});
        for (std::uint32_t r = 1; r < 400; ++r) cdx->Tag(0).Insert(cdx->Tag(0).MakeKey(std::to_string(r)), r);
    }
    std::string bytes = test::ReadFileBytes(path);
    // Cut after the directory: the tag header is missing.
    dir.WriteFile("short.cdx", bytes.substr(0, 1536));
    EXPECT_THROW(CdxFile::Open((dir / "short.cdx").string(), true), Exception);
    EXPECT_FALSE(CheckCdxFile((dir / "short.cdx").string()).Ok());
    // A root pointer past the end of the file.
    std::string bad = bytes;
    auto tagHeader = CdxFile::Open(path, true)->Tag(0).HeaderOffset();
    cdx::PutLe32(reinterpret_cast<unsigned char*>(bad.data()) + tagHeader, 0x7FFFFE00u);
    dir.WriteFile("bad.cdx", bad);
    auto opened = CdxFile::Open((dir / "bad.cdx").string(), true);
    try {
        opened->Tag(0).Entries();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Index file is damaged"), std::string::npos);
    }
    EXPECT_FALSE(CheckCdxFile((dir / "bad.cdx").string()).Ok());
}

}  // namespace
}  // namespace qs::xbase

namespace qs::xbase {
namespace {

std::string Unpadded(std::string key)
{
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

TEST(CdxPerlReader, ReadsEveryTagAndSeeksPrefixesAfterSplitsAndMerges)
{
    test::TempDir dir;
    const std::string path = (dir / "p.cdx").string();
    std::vector<CdxFile::TagKeys> tags{{Def("MAININDEX", 27), {}},
                                       {Def("AMOUNT", 8, kUniqueNone, false, 'N'), {}},
                                       {Def("BACK", 12, kUniqueNone, true), {}}};
    std::mt19937 rng(3);
    // GBK bytes (two-byte characters with a high first byte) in some keys.
    const std::string names[] = {"\xD6\xD0\xB9\xFA", "\xB1\xB1\xBE\xA9", "ABC", "AB", "X"};
    auto charKey = [&](std::uint32_t r) { return names[r % 5] + std::to_string(r % 37); };
    for (std::uint32_t r = 1; r <= 3000; ++r) {
        std::string k = charKey(r);
        k.resize(27, ' ');
        tags[0].keys.emplace_back(k, r);
        tags[1].keys.emplace_back(NumberKey((static_cast<int>(r % 401) - 200) * 0.5), r);
        std::string b = std::to_string(r % 113);
        b.resize(12, ' ');
        tags[2].keys.emplace_back(b, r);
    }
    CdxFile::Build(path, tags);
    {
        auto cdx = CdxFile::Open(path, false);
        cdx->FindTag("AMOUNT")->SetKeyType('N');
        CdxTag& main = *cdx->FindTag("MAININDEX");
        // Remove two thirds of one region (merges), then add many equal keys elsewhere (splits).
        for (std::uint32_t r = 1; r <= 3000; ++r)
            if (r % 3 != 0 && r % 5 == 2) {
                ASSERT_TRUE(main.Remove(main.MakeKey(charKey(r)), r));
            }
        for (std::uint32_t r = 3001; r <= 4500; ++r) ASSERT_TRUE(main.Insert(main.MakeKey(charKey(r)), r));
    }
    auto check = CheckCdxFile(path, [](const std::string& t) { return t == "AMOUNT" ? 'N' : 'C'; });
    ASSERT_TRUE(check.Ok()) << check.problems.front();

    auto cdx = CdxFile::Open(path, true);
    cdx->FindTag("AMOUNT")->SetKeyType('N');
    std::vector<test::PerlEntry> perl = test::PerlDump(path, {"AMOUNT=N"});
    std::vector<test::PerlEntry> ours;
    for (const char* name : {"AMOUNT", "BACK", "MAININDEX"})  // the directory's (sorted) order
        for (auto& [k, r] : cdx->FindTag(name)->Entries())
            ours.push_back(
                test::PerlEntry{name, std::string(name) == "AMOUNT" ? std::string() : Unpadded(k), r});
    ASSERT_EQ(perl.size(), ours.size());
    const auto amounts = cdx->FindTag("AMOUNT")->Entries();
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i].tag == "AMOUNT") {
            ASSERT_EQ(perl[i].tag, "AMOUNT");
            ours[i].key = perl[i].key;  // compared as numbers below
            EXPECT_EQ(std::stod(perl[i].key), NumberFromKey(amounts[i].first)) << i;
        }
        ASSERT_EQ(perl[i], ours[i]) << i;
    }

    CdxTag& main = *cdx->FindTag("MAININDEX");
    for (const std::string& prefix :
         {names[0], names[1] + "1", std::string("AB"), std::string("ABC3"), std::string("Q")}) {
        std::vector<std::uint32_t> found;
        CdxCursor c;
        for (SeekResult r = main.Seek(c, prefix); r == SeekResult::Found; r = main.SeekNext(c, prefix))
            found.push_back(c.recno);
        EXPECT_EQ(test::PerlSeek(path, "MAININDEX", prefix), found) << prefix;
    }
}

}  // namespace
}  // namespace qs::xbase
