// The insert path of the index: the leaf plan kept across inserts against a plan of the whole page, and
// insert orders (ascending appends, descending, one narrow key range, equal keys, record numbers that
// widen the entries) against an ordered model, the structural check and the independent Perl reader.
// The page cache under walks that outgrow it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/xbase/CdxFile.h"
#include "platform/xbase/CdxPage.h"
#include "platform/xbase/Expr.h"
#include "tests/platform/xbase/PerlXBase.h"
#include "tests/support/TempDir.h"

namespace qs::xbase {
namespace {

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

struct PlanCase {
    const char* name;
    int keyLength;
    char pad;
    int alphabet;          // distinct bytes after the shared head
    std::uint32_t recMax;  // record numbers drawn below it
};

class CdxLeafPlan : public ::testing::TestWithParam<PlanCase> {};

// A page grown one entry at a time at random places: the plan kept after each insert equals the plan
// of the whole page (bytes used, entry width, record bits), also once entries were taken out and the plan
// dropped.
TEST_P(CdxLeafPlan, KeptPlanEqualsThePlanOfTheWholePage)
{
    const PlanCase pc = GetParam();
    const cdx::KeyFormat format{pc.keyLength, pc.pad};
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        cdx::Node leaf;
        leaf.format = format;
        for (int step = 0; step < 120; ++step) {
            if (step % 37 == 36 && !leaf.entries.empty()) {
                leaf.entries.Erase(rng() % leaf.entries.size());
                leaf.planned = false;  // what the tree does after any change but an insert
                continue;
            }
            // A shared head, a few varying bytes, then pad: dup and trail counts of every size.
            std::string key = pc.keyLength > 4 ? std::string("2024") : std::string();
            const int varying = static_cast<int>(rng() % 4);
            for (int i = 0; i < varying; ++i) key += static_cast<char>('A' + rng() % pc.alphabet);
            if (rng() % 5 == 0) key.clear();  // all pad
            key.resize(static_cast<std::size_t>(pc.keyLength), pc.pad);
            const auto recno = static_cast<std::uint32_t>(rng() % pc.recMax);
            const std::size_t at = leaf.entries.LowerBound(key, recno);
            leaf.entries.Insert(at, key, recno);
            const auto kept = cdx::PlanAfterInsert(leaf, at);
            const auto whole = cdx::PlanLeaf(leaf.entries, format);
            ASSERT_EQ(kept.used, whole.used) << pc.name << " round " << round << " step " << step;
            ASSERT_EQ(kept.entryBytes, whole.entryBytes);
            ASSERT_EQ(kept.recBits, whole.recBits);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CdxLeafPlan,
                         ::testing::Values(PlanCase{"char27", 27, ' ', 3, 5000},
                                           PlanCase{"char1", 1, ' ', 2, 300},
                                           PlanCase{"number8", 8, '\0', 4, 1u << 20},
                                           PlanCase{"wideRecords", 12, ' ', 5, 0xFFFFFFFFu},
                                           PlanCase{"char240", 240, ' ', 2, 100000}));

// Orders of inserts into one tag.
enum class Order { Ascending, AscendingEqualKeys, Descending, NarrowRange, WideningRecords, MaxLength };

struct InsertCase {
    const char* name;
    Order order;
    int keyLength;
    int count;
    bool fullPages;  // the pages come out as full as a bulk build makes them
};

std::string Key(int keyLength, const std::string& text)
{
    std::string k = text.substr(0, static_cast<std::size_t>(keyLength));
    k.resize(static_cast<std::size_t>(keyLength), ' ');
    return k;
}

std::string Digits(int i, int width)
{
    std::string s = std::to_string(i);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

// The entries of a case, in the order they are inserted.
Entries Generate(const InsertCase& ic)
{
    Entries out;
    std::mt19937 rng(5);
    for (int i = 0; i < ic.count; ++i) {
        const auto recno = static_cast<std::uint32_t>(i + 1);
        switch (ic.order) {
        case Order::Ascending:
            out.emplace_back(Key(ic.keyLength, "202401" + Digits(i, 7) + "0"), recno);
            break;
        case Order::AscendingEqualKeys:  // runs of one key, record numbers rising
            out.emplace_back(Key(ic.keyLength, "U" + Digits(i / 500, 4)), recno);
            break;
        case Order::Descending:
            out.emplace_back(Key(ic.keyLength, "K" + Digits(ic.count - i, 6)), recno);
            break;
        case Order::NarrowRange:  // every key between two neighbours: inserts land in a few pages
            out.emplace_back(Key(ic.keyLength, "M" + Digits(static_cast<int>(rng() % 40), 2)), recno);
            break;
        case Order::WideningRecords:  // ascending keys, record numbers jumping past 2^16 and 2^24
            out.emplace_back(Key(ic.keyLength, "W" + Digits(i, 6)),
                             i < ic.count / 3 ? recno : (i < 2 * ic.count / 3 ? recno << 9 : recno << 17));
            break;
        case Order::MaxLength:  // keys of the longest length that differ early and carry no pad
            out.emplace_back(Digits(i, 6) + std::string(static_cast<std::size_t>(ic.keyLength - 6), 'x'),
                             recno);
            break;
        }
    }
    return out;
}

class CdxInsertOrder : public ::testing::TestWithParam<InsertCase> {};

TEST_P(CdxInsertOrder, TreeMatchesTheModelReadersAgreeAndPagesFill)
{
    const InsertCase ic = GetParam();
    test::TempDir dir;
    const std::string path = (dir / "i.cdx").string();
    const Entries input = Generate(ic);
    std::set<std::pair<std::string, std::uint32_t>> model;
    CdxTagDef def;
    def.name = "K";
    def.keyExpr = "KEY";
    def.keyLength = ic.keyLength;
    {
        auto cdx = CdxFile::Create(path, {def});
        CdxTag& tag = cdx->Tag(0);
        for (std::size_t i = 0; i < input.size(); ++i) {
            ASSERT_TRUE(tag.Insert(input[i].first, input[i].second));
            model.insert(input[i]);
            if (i % 1009 == 0) {
                cdx->Flush();
                const CdxCheckResult check = CheckCdxFile(path);
                ASSERT_TRUE(check.Ok()) << ic.name << " after " << i << ": " << check.problems.front();
            }
        }
        EXPECT_EQ(tag.Entries(), Entries(model.begin(), model.end()));
        cdx->Flush();
        if (ic.fullPages) {
            // Against the bulk build of the same entries: keys added in order leave pages full, not half full.
            const std::string built = (dir / "b.cdx").string();
            std::vector<CdxFile::TagKeys> tags{{def, Entries(model.begin(), model.end())}};
            CdxFile::Build(built, tags);
            const auto bulkSize = CdxFile::Open(built, true)->GetFile().Size();
            EXPECT_LE(cdx->GetFile().Size(), bulkSize * 21 / 20 + 4 * cdx::kPageSize) << ic.name;
        }
        // A few removals and inserts in the middle after the appends: full pages split and merge soundly.
        for (std::size_t i = input.size() / 2; i < input.size() / 2 + 50 && i < input.size(); ++i) {
            ASSERT_TRUE(tag.Remove(input[i].first, input[i].second));
            model.erase(input[i]);
        }
        for (std::size_t i = input.size() / 4; i < input.size() / 4 + 50 && i < input.size(); ++i) {
            const std::pair<std::string, std::uint32_t> extra{input[i].first, input[i].second + 0x100000u};
            ASSERT_TRUE(tag.Insert(extra.first, extra.second));
            model.insert(extra);
        }
    }
    const CdxCheckResult check = CheckCdxFile(path);
    ASSERT_TRUE(check.Ok()) << ic.name << ": " << check.problems.front();
    const Entries expected(model.begin(), model.end());
    EXPECT_EQ(CdxFile::Open(path, true)->Tag(0).Entries(), expected);

    std::vector<test::PerlEntry> perl = test::PerlDump(path);
    ASSERT_EQ(perl.size(), expected.size()) << ic.name;
    for (std::size_t i = 0; i < perl.size(); ++i) {
        std::string key = expected[i].first;
        while (!key.empty() && key.back() == ' ') key.pop_back();
        ASSERT_EQ(perl[i], (test::PerlEntry{"K", key, expected[i].second})) << ic.name << " entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, CdxInsertOrder,
                         ::testing::Values(InsertCase{"ascending", Order::Ascending, 27, 20000, true},
                                           InsertCase{"equalKeys", Order::AscendingEqualKeys, 20, 12000, true},
                                           InsertCase{"descending", Order::Descending, 10, 6000, false},
                                           InsertCase{"narrowRange", Order::NarrowRange, 27, 6000, false},
                                           InsertCase{"wideningRecords", Order::WideningRecords, 12, 9000, true},
                                           InsertCase{"maxLength", Order::MaxLength, 240, 600, true}),
                         [](const ::testing::TestParamInfo<InsertCase>& param) {
                             return std::string(param.param.name);
                         });

// The page cache after pages used again and again (as a load leaves them) and a few walks of other key
// ranges that outgrow it: a range walked last is found cached when walked again, instead of being read
// from the file anew while the old pages stay; the cache keeps within its limit, and walks entry by entry
// and in batches see every entry of their range.
TEST(CdxCacheWalk, ARangeWalkedLastStaysCachedAfterPagesUsedOftenLongAgo)
{
    constexpr std::uint32_t kEntries = 30000;
    test::TempDir dir;
    const std::string path = (dir / "w.cdx").string();
    CdxTagDef def;
    def.name = "K";
    def.keyExpr = "KEY";
    def.keyLength = 27;
    std::vector<CdxFile::TagKeys> tags{{def, {}}};
    for (std::uint32_t r = 1; r <= kEntries; ++r)
        tags[0].keys.emplace_back(Key(27, "202401" + Digits(static_cast<int>(r * 7919 % kEntries), 7)), r);
    CdxFile::Build(path, tags);
    for (const bool batches : {false, true}) {
        auto cdx = CdxFile::Open(path, true);
        CdxTag& tag = cdx->Tag(0);
        // Walks the thousand keys of range n ("202401000n…"); answers the pages it read from the file.
        const auto walk = [&](int n) {
            const std::string prefix = "202401000" + std::to_string(n);
            const std::uint64_t before = cdx->PagesRead();
            std::uint32_t seen = 0;
            CdxCursor c;
            if (!batches) {
                for (bool on = tag.Seek(c, prefix) == SeekResult::Found; on;
                     on = tag.Next(c) && c.key.compare(0, prefix.size(), prefix) == 0)
                    ++seen;
            } else {
                std::vector<std::uint32_t> recnos;
                bool more = tag.Seek(c, prefix) == SeekResult::Found;
                while (more) {
                    recnos.clear();
                    more = tag.TakeRecNos(c, prefix, 100, recnos);
                    seen += static_cast<std::uint32_t>(recnos.size());
                    if (more)
                        more = tag.GoTo(c, c.key, c.recno) && tag.SeekNext(c, prefix) == SeekResult::Found;
                }
            }
            EXPECT_EQ(seen, 1000u) << prefix;
            return cdx->PagesRead() - before;
        };
        const std::uint64_t range = walk(9);  // the pages of one range, read into a cache far from full
        ASSERT_GT(range, 8u) << batches;
        const std::size_t limit = 3 * range;
        cdx->SetCacheLimit(limit);
        for (int again = 0; again < 4; ++again) walk(0);  // used often
        for (int n = 1; n <= 4; ++n) walk(n);             // four more ranges: past the limit
        EXPECT_LE(cdx->CachedPages(), limit) << batches;
        EXPECT_LE(walk(4), range / 4) << batches;
    }
}

}  // namespace
}  // namespace qs::xbase
