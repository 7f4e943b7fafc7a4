/*
 * Checks how a period choice becomes a list of periods and a caption. It also checks how a full
 * filter option round-trips through its option text, copes with unknown or missing names and
 * compares for equality. Finally it covers the named-filter list: saving to and reading from
 * Filter2.sys, and moving the older Filter.sys form over when the task loads its filters. The
 * fixture is the in-memory analysis task with the twelve monthly periods of 2024, March current.
 * Periods wraps GetBBQList so expectations compare whole vectors.
 */
#include "analysis/FilterOption.h"
#include "analysis/Filters2.h"

#include <filesystem>

#include "lib/BbqRange.h"
#include "lib/FileUtils.h"
#include "lib/OptionText.h"
#include "lib/ShortOption.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "tests/analysis/Fixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

class FilterOptions : public test::AnalysisTask, public ::testing::Test {
protected:
    // GetBBQList fills a list supplied by the caller, so this returns a fresh one per call.
    std::vector<std::string> Periods(const TBBQOption& option)
    {
        std::vector<std::string> list;
        option.GetBBQList(list);
        return list;
    }
};

TEST_F(FilterOptions, PeriodListsAndCaptions)
{
    TBBQOption option(&task);
    // By default only the current period, March, is chosen.
    EXPECT_EQ(Periods(option), (std::vector<std::string>{"202403--"}));
    EXPECT_EQ(option.Caption(), "当前报表期");
    option.SelectKind = bsAllBBQ;
    // All periods means the task's twelve monthly periods.
    EXPECT_EQ(Periods(option).size(), 12u);
    EXPECT_EQ(option.Caption(), "所有报表期");

    option.SelectKind = bsFixBBQ;
    option.FixedBBQs = {"202405--", "202301--", "202402--"};  // 2023 is not a period of the task
    // Fixed periods keep their given order and drop any the task does not list.
    EXPECT_EQ(Periods(option), (std::vector<std::string>{"202405--", "202402--"}));
    // With more than one fixed period the caption names the first and adds "...等".
    EXPECT_EQ(option.Caption(), "指定报表期:" + task.BbqToCaption("202405--") + "...等");
    option.FixedBBQs = {"202405--"};
    EXPECT_EQ(option.Caption(), "指定报表期:" + task.BbqToCaption("202405--"));

    option.SelectKind = bsCustomBBQ;
    option.CustomKind = cbFromtoCurent;
    option.PreBBQi = 2;
    // PreBBQi counts back from the current period, so 2 from March gives January to March
    // inclusive.
    EXPECT_EQ(Periods(option), (std::vector<std::string>{"202401--", "202402--", "202403--"}));
    EXPECT_EQ(option.Caption(), "从上2期到如今");

    option.CustomKind = cbSpecial;
    option.SpecialKind = lib::brThisQuarter;
    // This quarter, for a current period of March, is January to March.
    EXPECT_EQ(Periods(option), (std::vector<std::string>{"202401--", "202402--", "202403--"}));
    EXPECT_EQ(option.Caption(), "本季度");
    option.SpecialKind = 10;  // an unknown special range selects nothing and has no caption
    EXPECT_TRUE(Periods(option).empty());
    EXPECT_EQ(option.Caption(), "");

    option.CustomKind = cbFromto;
    option.FromBBQ = "202410--";
    option.ToBBQ = "202412--";
    // A from–to range is inclusive at both ends, and a reversed or malformed end gives no periods
    // at all.
    EXPECT_EQ(Periods(option), (std::vector<std::string>{"202410--", "202411--", "202412--"}));
    EXPECT_EQ(option.Caption(), "从" + task.BbqToCaption("202410--") + "到" + task.BbqToCaption("202412--"));
    option.ToBBQ = "202409--";
    EXPECT_TRUE(Periods(option).empty());
    option.ToBBQ = "2024x---";
    EXPECT_TRUE(Periods(option).empty());

    option.CustomKind = cbSameBBQ;
    task.BbqList.push_back("202503--");
    // Same-period picks the current month in every year the task lists, here March 2024 and March
    // 2025, and it has no caption.
    EXPECT_EQ(Periods(option), (std::vector<std::string>{"202403--", "202503--"}));
    EXPECT_EQ(option.Caption(), "");
    task.BbqType = lib::bkYear;
    // With yearly periods the same-period choice selects nothing.
    EXPECT_TRUE(Periods(option).empty());
}

TEST_F(FilterOptions, TextsUnknownNamesAndEquality)
{
    TFilterOption option(nullptr, &task);
    option.BBQOption.SelectKind = bsCustomBBQ;
    option.BBQOption.CustomKind = cbFromto;
    option.BBQOption.SpecialKind = 4;
    option.BBQOption.PreBBQi = 3;
    option.BBQOption.FromBBQ = "202401--";
    option.BBQOption.ToBBQ = "202406--";
    // The name holds a semicolon, and the condition texts hold quotes, an equals sign, a control
    // byte and a line break. The option text must carry all of them through the round trip
    // unchanged.
    option.FilterName = "大户;";
    option.Filter = {"B1>\"a=b\"",
                     "L\x01"
                     "B1\r\n"};
    option.BBhRange = brAllsubNodesofCurrentNode;
    option.BtypeOption = boHzUser;
    option.PlanarOption = poAll;
    option.IncludeMultiRow = true;
    std::string text;
    option.SaveText(text);

    TFilterOption read(nullptr, &task);
    read.LoadText(text);
    EXPECT_EQ(read.BBQOption.SelectKind, bsCustomBBQ);
    EXPECT_EQ(read.BBQOption.CustomKind, cbFromto);
    EXPECT_EQ(read.BBQOption.SpecialKind, 4);
    EXPECT_EQ(read.BBQOption.PreBBQi, 3);
    EXPECT_EQ(read.BBQOption.FromBBQ, "202401--");
    EXPECT_EQ(read.BBQOption.ToBBQ, "202406--");
    EXPECT_EQ(read.FilterName, "大户;");
    EXPECT_EQ(read.Filter, option.Filter);
    EXPECT_EQ(read.BBhRange, brAllsubNodesofCurrentNode);
    EXPECT_EQ(read.BtypeOption, boHzUser);
    EXPECT_EQ(read.PlanarOption, poAll);
    EXPECT_TRUE(read.IncludeMultiRow);
    // The read option equals the saved one, and its captions follow from the loaded kinds.
    EXPECT_TRUE(read.Equals(option));
    // A from–to choice shows as the two period captions joined by "--".
    EXPECT_EQ(read.BBQRangeText(), task.BbqToCaption("202401--") + "--" + task.BbqToCaption("202406--"));
    EXPECT_EQ(read.FilterCaption(), "大户;");
    EXPECT_EQ(read.RangeCaption(), "当前节点全部下级");
    EXPECT_EQ(read.BtypeCaptionText(), "汇总户");
    EXPECT_EQ(read.PlanarCaptionText(), "全部");

    // Unknown or missing names: no period, no caption; the unit indexes stay as they were.
    std::string odd;
    std::string periods;
    lib::PutOpt(periods, "BBQSelectOption", "bsSomething");
    lib::PutOpt(odd, "BBQOption", periods);
    lib::PutOpt(odd, "BBhRange", "brNowhere");
    // odd holds only an unknown select name and an unknown range name.
    read.LoadText(odd);
    // An unknown select name gives index 4 and empty caption and range texts. The unknown range
    // name and the missing user-kind key keep earlier values, and the missing multi-row flag reads
    // as false.
    EXPECT_EQ(read.BBQOption.SelectKind, 4);
    EXPECT_EQ(read.BBQCaption(), "");
    EXPECT_EQ(read.BBQRangeText(), "");
    EXPECT_EQ(read.BBhRange, brAllsubNodesofCurrentNode);
    EXPECT_EQ(read.BtypeOption, boHzUser);
    EXPECT_FALSE(read.IncludeMultiRow);
    std::string again;
    read.SaveText(again);  // an unknown index writes an empty name, never past its table
    // GetOpt on the nested BBQOption text reaches the select name.
    EXPECT_EQ(lib::GetOpt(lib::GetOpt(again, "BBQOption"), "BBQSelectOption"), "");

    std::string custom;
    lib::PutOpt(custom, "BBQSelectOption", "bsCustomBBQ");
    lib::PutOpt(custom, "CustomBBQOption", "cbOther");
    lib::PutOpt(custom, "SpecialBBQption", "sbOther");
    lib::PutOpt(custom, "PreBBQi", "2.6");
    lib::PutOpt(custom, "FromBBQ", "202402--");
    lib::PutOpt(custom, "ToBBQ", "202403--");
    TBBQOption unknown(&task);
    unknown.LoadOptions(custom);
    // Unknown custom and special names give 4 and 10, and a PreBBQi of "2.6" rounds to 3.
    EXPECT_EQ(unknown.CustomKind, 4);
    EXPECT_EQ(unknown.SpecialKind, 10);
    EXPECT_EQ(unknown.PreBBQi, 3);
    EXPECT_EQ(Periods(unknown), (std::vector<std::string>{"202402--", "202403--"}));  // as cbFromto
    EXPECT_EQ(unknown.Caption(), "");
    lib::PutOpt(custom, "PreBBQi", "x");
    unknown.LoadOptions(custom);
    // A PreBBQi that is not a number reads as 1.
    EXPECT_EQ(unknown.PreBBQi, 1);

    // Equality: fixed periods in any order; planar rows count only for a planar report.
    TFilterOption a(nullptr, &task), b(nullptr, &task);
    a.BBQOption.SelectKind = b.BBQOption.SelectKind = bsFixBBQ;
    a.BBQOption.FixedBBQs = {"202401--", "202402--"};
    b.BBQOption.FixedBBQs = {"202402--", "202401--"};
    a.PlanarOption = poSum;
    b.FilterName = "other name";
    b.Filter.Hz = "compiled";
    // Neither the filter name nor the compiled text takes part, and the planar row choice is
    // ignored while no report is set.
    EXPECT_TRUE(a.Equals(b));
    api::TReport& planar = AddSheet("P", api::rkPlanar, 2, 2);
    a.Report = b.Report = &planar;
    // Once both point at a planar report, the differing PlanarOption makes them unequal.
    EXPECT_FALSE(a.Equals(b));
    b.PlanarOption = poSum;
    EXPECT_TRUE(a.Equals(b));
    b.Filter.Zz = "B1>0";
    // The source condition text and the count of fixed periods do take part.
    EXPECT_FALSE(a.Equals(b));
    b.Filter.Zz.clear();
    b.BBQOption.FixedBBQs.push_back("202403--");
    EXPECT_FALSE(a.Equals(b));

    // A reset puts back the defaults of an analysis object.
    read.Reset();
    EXPECT_EQ(read.BBQOption.SelectKind, bsAlwaysCurrent);
    EXPECT_EQ(read.BBhRange, brAllBBH);
    EXPECT_EQ(read.BtypeOption, boBasicUser);
    EXPECT_EQ(read.Filter.Zz, "");
    TFilterOption copy(nullptr, &task);
    // AssignFrom copies the name too, though Equals would not notice it.
    copy.AssignFrom(option);
    EXPECT_TRUE(copy.Equals(option));
    EXPECT_EQ(copy.FilterName, option.FilterName);
}

TEST_F(FilterOptions, NamedFiltersFileAndTheOlderForm)
{
    qs::test::TempDir dir;
    TFilters2 filters;
    filters.AddNew("普通", "B1>0").Group = "组";
    TFilter2& quoted = filters.AddNew("引号", "\"A\"=C1");
    // The second filter has a compiled text with a control byte and an rpf holding an equals sign,
    // so quoting is exercised.
    quoted.hzexp =
        "L\x01"
        "C1";
    quoted.rpf = "R=1";
    filters.AddNew("两行", "B1>0\r\nAND B2>0");
    filters.AddNew("普通", "B9>9");  // same name: both kept, the first found
    // IndexOfName is an exact match returning the first index, or -1 when absent; a trailing space
    // does not match.
    EXPECT_EQ(filters.IndexOfName("普通"), 0);
    EXPECT_EQ(filters.IndexOfName("普通 "), -1);
    const std::string file = dir.Str() + "Filter2.sys";
    filters.SaveToFile(file);
    const std::string written = enc::GbkToUtf8(lib::LoadFileToStr(file));
    // The file is GBK text of <filters> and <filter> blocks with key=value CRLF lines, and empty
    // fields are still written.
    EXPECT_TRUE(written.starts_with(
        "<filters>\r\n<filter>\r\nname=普通\r\ngroup=组\r\nzzexp=B1>0\r\nhzexp=\r\nrpf=\r\n</filter>"))
        << written;
    // Values holding = or a quote are quoted, with inner quotes doubled.
    EXPECT_NE(written.find("rpf=\"R=1\""), std::string::npos);
    EXPECT_NE(written.find("zzexp=\"\"\"A\"\"=C1\""), std::string::npos);

    TFilters2 read;
    read.LoadFromFile(file);
    ASSERT_EQ(read.Count(), 4);
    // All four round-trip, including the two-line condition and the duplicate name.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read.Get(i).Name, filters.Get(i).Name);
        EXPECT_EQ(read.Get(i).Group, filters.Get(i).Group);
        EXPECT_EQ(read.Get(i).zzexp, filters.Get(i).zzexp) << i;
        EXPECT_EQ(read.Get(i).hzexp, filters.Get(i).hzexp) << i;
        EXPECT_EQ(read.Get(i).rpf, filters.Get(i).rpf) << i;
    }
    // Without the compiled texts no "hzexp=" line is written and they read back empty.
    filters.SaveToFile(file, false);
    EXPECT_EQ(enc::GbkToUtf8(lib::LoadFileToStr(file)).find("hzexp="), std::string::npos);
    read.LoadFromFile(file);
    // Reading such a file leaves hzexp empty while the quoted condition comes back intact.
    EXPECT_EQ(read.Get(1).hzexp, "");
    EXPECT_EQ(read.Get(1).zzexp, "\"A\"=C1");

    // An empty list saves an empty file; loading it empties the list; a missing file changes nothing.
    TFilters2 empty;
    empty.SaveToFile(file);
    EXPECT_EQ(lib::LoadFileToStr(file), "");
    read.LoadFromFile(file);
    EXPECT_EQ(read.Count(), 0);
    read.AddNew("x", "y");
    // Loading a missing file leaves the one added filter in place.
    read.LoadFromFile(dir.Str() + "missing.sys");
    EXPECT_EQ(read.Count(), 1);
    // A filter left open is an error and leaves the list as it was.
    EXPECT_THROW(read.LoadFromText("<filters>\r\n<filter>\r\nname=a\r\n"), Exception);
    EXPECT_EQ(read.Count(), 1);
    // Delete(-1) changes nothing; Delete(0) removes the only filter.
    read.Delete(-1);
    read.Delete(0);
    EXPECT_EQ(read.Count(), 0);
    auto own = std::make_unique<TFilter2>();
    TFilter2* raw = own.get();
    read.Add(std::move(own));
    // Add takes ownership, and IndexOf finds the filter by pointer.
    EXPECT_EQ(read.IndexOf(raw), 0);

    // The older form moves into Filter2.sys when the task loads its filters.
    std::string entry;
    // The older form nests lists: a filterCount, then filterN entries each holding name, rpf and
    // an exp list of zzexp and hzexp.
    lib::SetListOption(entry, "name", "旧");
    lib::SetListOption(entry, "rpf", "B1");
    std::string exp;
    lib::SetListOption(exp, "zzexp", "B1>1");
    lib::SetListOption(exp, "hzexp", "L1");
    lib::SetListOption(entry, "exp", exp);
    std::string old;
    lib::SetListOptionInt(old, "filterCount", 1);
    lib::SetListOption(old, "filter0", entry);
    std::filesystem::create_directories(dir.Str() + "task/_Resource");
    lib::SaveStrToFile(enc::Utf8ToGbk(old), dir.Str() + "task/_Resource/Filter.sys");
    task.FileName = dir.Str() + "task/task.tsk";
    // LoadFilters reads Filter.sys from _Resource beside task.tsk into a TFilters2 and writes
    // Filter2.sys there.
    task.LoadFilters();
    auto* taskFilters = dynamic_cast<TFilters2*>(task.Filters.get());
    ASSERT_TRUE(taskFilters);
    ASSERT_EQ(taskFilters->Count(), 1);
    EXPECT_EQ(taskFilters->Get(0).zzexp, "B1>1");
    EXPECT_EQ(taskFilters->Get(0).hzexp, "L1");
    EXPECT_EQ(taskFilters->Get(0).rpf, "B1");
    TFilters2 moved;
    moved.LoadFromFile(dir.Str() + "task/_Resource/Filter2.sys");
    ASSERT_EQ(moved.Count(), 1);
    EXPECT_EQ(moved.Get(0).Name, "旧");

    // A count the older text cannot hold is refused.
    lib::SetListOptionInt(old, "filterCount", 5);
    // filterCount 5 with only filter0 present throws.
    EXPECT_THROW(TFilters2().LoadOldText(old), Exception);
}

}  // namespace
}  // namespace qs::analysis
