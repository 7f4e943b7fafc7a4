// The per-task files that the task hands to other subsystems while it loads: charts, named filters and
// dynamic analyses, and the shared audit-note report; with small fakes standing in for those
// subsystems and hand-made files in a fresh task folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/AuditItem.h"
#include "lib/IniFile.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/ChartSeam.h"
#include "share/api/seams/DynAnalysisSeam.h"
#include "share/api/task/DynamicAnalysis.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

using test::MessageOf;

class TaskLoaders : public ::testing::Test {
protected:
    // The chart, filter and analysis loaders find their folders from this file name, because the
    // tests write every file under dir and set nothing else on the task.
    TaskLoaders() { task.FileName = dir.Str() + "TASK.PRJ"; }

    // Members are destroyed in reverse order, so the task goes before the folder and the App,
    // whose seams the task calls.
    App app;
    test::TempDir dir;
    TTask task;
};

// ---- charts ----

// A chart that keeps the title of its ".cht" file; a file without one cannot be loaded.
class FakeChart : public TChatInfo {
public:
    void LoadFromFile(const std::string& fileName) override
    {
        // The title is read from key Title in section Chart, with an empty default, so a file
        // without that key ends up with an empty title.
        Title = lib::TIniFile(fileName).ReadString("Chart", "Title", "");
        // Throwing here rather than keeping an empty chart is what makes broken.cht fail the whole
        // load in AChartThatFailsFailsTheLoad.
        if (Title.empty()) throw qs::Exception("no chart title in " + fileName);
    }
    std::string Title;
};

void InstallFakeCharts()
{
    // Only MakeChart is overridden, and every other member keeps the behaviour of
    // TAbsentChartSeam.
    class Charts : public TAbsentChartSeam {
    public:
        std::unique_ptr<TChatInfo> MakeChart() override { return std::make_unique<FakeChart>(); }
    };
    // The seam goes into App::Instance(), which is the fixture's app, so it stays installed until
    // the test ends.
    InstallSeam<IChartSeam>(App::Instance(), std::make_unique<Charts>());
}

TEST_F(TaskLoaders, ChartsOfTheChartFolderOnly)
{
    // INI files in GBK; a chart in a subfolder and a file of another kind are not charts of the task.
    dir.WriteFile("_Chart/销售.cht", enc::Utf8ToGbk("[Chart]\r\nTitle=销售额\r\n"));
    // An upper-case extension still counts, and this file loads as chart "b".
    dir.WriteFile("_Chart/b.CHT", "[Chart]\r\nTitle=B\r\n");
    // Files in a subfolder of _Chart are skipped, unlike the dynamic analyses further down.
    dir.WriteFile("_Chart/old/c.cht", "[Chart]\r\nTitle=C\r\n");
    dir.WriteFile("_Chart/readme.txt", "[Chart]\r\nTitle=T\r\n");

    task.LoadCharts();  // no charts subsystem: nothing is loaded and nothing touched
    EXPECT_TRUE(task.Charts.empty());

    InstallFakeCharts();
    task.LoadCharts();
    // Only b.CHT and 销售.cht are loaded, and the expected order puts "b" first.
    ASSERT_EQ(task.Charts.size(), 2u);
    EXPECT_EQ(task.Charts[0]->Name, "b");
    EXPECT_EQ(task.Charts[1]->Name, "销售");
    // The cast holds because every chart comes from FakeChart. The UTF-8 literal matches, so the
    // GBK file reaches Title as UTF-8.
    EXPECT_EQ(static_cast<FakeChart&>(*task.Charts[1]).Title, "销售额");
    EXPECT_EQ(task.IndexOfChart("销售"), 1);
    // "B" finds nothing, while the same name in lower case is found at index 0 further down.
    EXPECT_EQ(task.IndexOfChart("B"), -1);  // names compare in exact case

    // The case differs from "b", so nothing is deleted and both charts stay.
    task.DeleteChart("B");
    EXPECT_EQ(task.Charts.size(), 2u);
    // Deleting by the exact name removes the list entry and its file, and "b" moves to index 0.
    task.DeleteChart("销售");
    ASSERT_EQ(task.Charts.size(), 1u);
    EXPECT_EQ(task.IndexOfChart("b"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "_Chart/销售.cht"));
    EXPECT_TRUE(std::filesystem::exists(dir / "_Chart/b.CHT"));
}

TEST_F(TaskLoaders, AChartThatFailsFailsTheLoad)
{
    InstallFakeCharts();
    dir.WriteFile("_Chart/a.cht", "[Chart]\r\nTitle=A\r\n");
    dir.WriteFile("_Chart/broken.cht", "[Other]\r\n");
    // The load ends with the chart's own exception, whose message carries the full path of the
    // broken file.
    EXPECT_EQ(MessageOf([&] { task.LoadCharts(); }),
              "no chart title in " + (dir / "_Chart/broken.cht").string());
}

// ---- filters ----

// Named filters that note what the task asked of them; saving writes the file.
class FakeFilters : public TFilters2 {
public:
    // Only a reference to the test's call log is kept, so that vector must outlive every filters
    // object the task holds.
    explicit FakeFilters(std::vector<std::string>& calls) : m_calls(calls) {}
    // Only the file name is logged, so the expected calls do not depend on the temporary folder's
    // path.
    void LoadFromFile(const std::string& fileName) override { m_calls.push_back("load " + Name(fileName)); }
    void ImportOldFile(const std::string& fileName) override
    {
        m_calls.push_back("import " + Name(fileName));
    }
    void SaveToFile(const std::string& fileName) override
    {
        m_calls.push_back("save " + Name(fileName));
        // Really writing the file lets the test check afterwards that conversion left Filter2.sys
        // behind.
        lib::WriteStringToFile(fileName, "saved");
    }

private:
    static std::string Name(const std::string& file)
    {
        return std::filesystem::path(file).filename().string();
    }
    std::vector<std::string>& m_calls;
};

// An analysis subsystem that makes the task's filters.
class FilterMaker : public TAbsentAnalysisSeam {
public:
    explicit FilterMaker(std::vector<std::string>& calls) : m_calls(calls) {}
    // Every call makes a new FakeFilters object, and all of them append to the same log.
    std::unique_ptr<TFilters2> MakeFilters(TTask&) override { return std::make_unique<FakeFilters>(m_calls); }

private:
    std::vector<std::string>& m_calls;
};

TEST_F(TaskLoaders, FiltersPreferTheNewFileAndConvertTheOldOne)
{
    std::vector<std::string> calls;
    task.LoadFilters();  // no analysis subsystem: no filters
    EXPECT_FALSE(task.Filters);

    InstallSeam<IAnalysisSeam>(app, std::make_unique<FilterMaker>(calls));
    // older means _Resource/Filter.sys exists and current means Filter2.sys exists. When both
    // exist the new file wins, an old file alone is imported and then saved as Filter2.sys, and
    // with neither there are no calls.
    struct Case {
        bool older, current;
        std::vector<std::string> calls;
    } cases[] = {
        {false, false, {}},
        {false, true, {"load Filter2.sys"}},
        {true, true, {"load Filter2.sys"}},
        {true, false, {"import Filter.sys", "save Filter2.sys"}},
    };
    for (const Case& c : cases) {
        // The folder is emptied on every pass, so each case sees only the files it writes.
        std::filesystem::remove_all(dir / "_Resource");
        if (c.older) dir.WriteFile("_Resource/Filter.sys", "filterCount=0\r\n");
        if (c.current) dir.WriteFile("_Resource/Filter2.sys", "x");
        calls.clear();
        task.LoadFilters();
        EXPECT_EQ(calls, c.calls) << c.older << c.current;
        // A filters object is made even when no filter file exists.
        EXPECT_TRUE(task.Filters);
    }
    // The converted file is there for the next load.
    EXPECT_TRUE(std::filesystem::exists(dir / "_Resource/Filter2.sys"));
    calls.clear();
    // Saving always targets the new file name.
    task.SaveFilters();
    EXPECT_EQ(calls, std::vector<std::string>{"save Filter2.sys"});
}

// ---- dynamic analyses ----

// A dynamic analysis whose file holds its caption; its sheet is an empty fixed analysis report.
class FakeDynamic : public TdynamicAnalyseObj {
public:
    using TdynamicAnalyseObj::TdynamicAnalyseObj;
    void LoadFromFile(const std::string& fileName) override
    {
        // The full path is kept for GetFileName, and the whole file, decoded from GBK, becomes the
        // caption.
        m_file = fileName;
        m_caption = enc::GbkToUtf8(lib::ReadFileToString(fileName));
    }
    std::string GetCaption() const override { return m_caption; }
    std::string GetFileName() const override { return m_file; }
    TOwned<TReport> CreateRpf(TTask& task) override
    {
        // The sheet is a formula-calculation report named after the analysis. Its substitute
        // points back at this object, so GetSubstituteFileName can report m_file.
        auto sheet = MakeOwned<TcalcRpf>(&task);
        sheet->Name = Name;
        sheet->Kind = rkFormatCal;
        sheet->SubstituteAnalyseObj = this;
        sheet->SetUseSubstitute(true);
        return AdoptOwned<TReport>(std::move(sheet));
    }

private:
    std::string m_file, m_caption;
};

// The class of FakeDynamic: it owns the ".mda" files.
class FakeDynamicClass : public IDynamicAnalyseClass {
public:
    // The check is ends_with, which is case-sensitive, so ".MDA" would not count and notes.txt is
    // rejected.
    bool OwnsFile(const std::string& file) const override { return file.ends_with(".mda"); }
    std::unique_ptr<TdynamicAnalyseObj> Make(TTask& t) const override
    {
        return TanalyseObj::Make<FakeDynamic>(&t);
    }
};

TEST_F(TaskLoaders, DynamicAnalysesFromTheOlapFolder)
{
    // The _OLAP folder is created before the check for a registered class, and DynamicAnalyses
    // stays null.
    task.LoadDynamicAnalyses();  // makes the folder even when no class is registered
    EXPECT_TRUE(std::filesystem::is_directory(dir / "_OLAP"));
    EXPECT_FALSE(task.DynamicAnalyses);

    // InstallSeam returns the installed collection, so Register adds the class to the seam the
    // task will use.
    InstallSeam<IDynAnalysisSeam>(app, std::make_unique<TdynamicAnalyseClassCollection>())
        .Register(std::make_unique<FakeDynamicClass>());
    dir.WriteFile("_OLAP/收入分析.mda", enc::Utf8ToGbk("收入多维分析"));
    // This file sits in a subfolder and is still loaded: the count below is 2, with "cmp" at index
    // 0.
    dir.WriteFile("_OLAP/2024/cmp.mda", "Compare");
    dir.WriteFile("_OLAP/notes.txt", "not an analysis");
    task.LoadDynamicAnalyses();
    ASSERT_TRUE(task.DynamicAnalyses);
    ASSERT_EQ(task.DynamicAnalyses->Count(), 2);
    EXPECT_EQ(task.DynamicAnalyses->GetObj(0).Name, "cmp");
    EXPECT_EQ(task.DynamicAnalyses->IndexOfName("收入分析"), 1);
    // Analysis names are matched without regard to case, unlike chart names.
    EXPECT_EQ(task.DynamicAnalyses->IndexOfName("CMP"), 0);

    // Loading also adds a catalogue entry for each analysis. The alias and caption come from the
    // file's caption, and the group is fixed.
    const TReportInfo* info = task.ReportCatalogue->Find("收入分析");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsDynamicAnalysis());
    EXPECT_TRUE(info->Visible);
    EXPECT_EQ(info->Group, "动态分析表");
    EXPECT_EQ(info->Alias, "收入多维分析");
    EXPECT_EQ(info->Caption, "收入多维分析");

    // Opening the entry builds the analysis sheet, which names its analysis's file.
    TReport* sheet = task.ReportCatalogue->OpenReport("收入分析");
    ASSERT_NE(sheet, nullptr);
    // Opening the entry adds the built sheet to the task's reports, so FindReport returns the same
    // pointer.
    EXPECT_EQ(task.FindReport("收入分析"), sheet);
    EXPECT_EQ(sheet->GetSubstituteFileName(), (dir / "_OLAP/收入分析.mda").string());
    // With the substitute off, the sheet no longer reports the analysis file.
    sheet->SetUseSubstitute(false);
    EXPECT_EQ(sheet->GetSubstituteFileName(), "");
}

// ---- the audit-note report ----

// An audit subsystem that makes the audit-note report and counts how often.
class AuditNoteMaker : public TAbsentAuditSeam {
public:
    // The counter is optional, and a null pointer turns counting off, as in the whole-load test.
    explicit AuditNoteMaker(int* made = nullptr) : m_made(made) {}
    TOwned<TReport> MakeAuditNote(TTask& t) override
    {
        if (m_made) ++*m_made;
        auto note = MakeOwned<TcalcRpf>(&t);
        // This name matches AUDITNOTE_SYS.RPF under Auditnote in the program folder, and
        // FindReport looks the note up by it.
        note->Name = "AUDITNOTE_SYS";
        return AdoptOwned<TReport>(std::move(note));
    }

private:
    int* m_made;
};

TEST_F(TaskLoaders, AuditNoteOnlyForTaggedAuditsAndWithItsFile)
{
    test::TempDir home;
    // The program folder becomes the empty home directory, so the note's template exists only once
    // the test writes it.
    test::ScopedEnv program("QUILLSTACK_HOME", home.Path().string());
    int made = 0;
    InstallSeam<IAuditSeam>(app, std::make_unique<AuditNoteMaker>(&made));
    auto basic = MakeOwned<TcalcRpf>(&task);
    basic->Name = "B1";
    // The reference is taken before ownership moves into the task, and it stays valid because the
    // task now holds the same object.
    TReport& b1 = *basic;
    task.AddReport(AdoptOwned<TReport>(std::move(basic)));
    b1.AuditItems.Add(lib::MakeBuiltinAuditItem());
    auto rule = std::make_unique<lib::TAuditItem>();
    rule->AuditTag = "SH00000000";
    // A built-in item comes first, and the second item's tag is changed through this reference
    // between calls.
    lib::TAuditItem& item = b1.AuditItems.Add(std::move(rule));

    // No file beside the program, then no tagged item: no note.
    item.AuditTag = "SH00000003";
    // The item is tagged but the template file is missing, so no note is made.
    task.EnsureAuditNote();
    home.WriteFile("Auditnote/AUDITNOTE_SYS.RPF", "");
    item.AuditTag = "SH00000000";
    // Now the file exists but the tag is all zeros, so again no note. Both conditions are needed.
    task.EnsureAuditNote();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(task.AuditNote, nullptr);

    item.AuditTag = "SH00000003";
    task.EnsureAuditNote();
    // The second call finds the note already present and does not call the seam again, so made
    // stays 1.
    task.EnsureAuditNote();  // made once
    EXPECT_EQ(made, 1);
    ASSERT_NE(task.AuditNote, nullptr);
    // EnsureAuditNote marks the made report as the audit note and adds it to the task's reports.
    EXPECT_TRUE(task.AuditNote->IsAuditNoteReport);
    EXPECT_EQ(task.FindReport("AUDITNOTE_SYS"), task.AuditNote);
}

// ---- a whole load ----

TEST_F(TaskLoaders, LoadingATaskRunsTheLoaders)
{
    test::InstallScriptedUi();
    test::TempDir home;
    test::ScopedEnv program("QUILLSTACK_HOME", home.Path().string());
    home.WriteFile("Auditnote/AUDITNOTE_SYS.RPF", "");
    {
        // A task with one basic report that carries a tagged audit item.
        TTask source;
        // The source task lists one report, B1, and its stream is written as TASK.PRJ.
        source.Reports.push_back(TReportItem{"B1"});
        lib::TMemoryStream m;
        source.WriteStream(m);
        dir.WriteFile("TASK.PRJ", m.Bytes());
        // This report is made without a task only to write its file. Its second audit item carries
        // a non-zero tag, so the load below makes a note.
        TcalcRpf b1(nullptr);
        b1.AuditItems.Add(lib::MakeBuiltinAuditItem());
        auto rule = std::make_unique<lib::TAuditItem>();
        rule->AuditTag = "SH00000001";
        b1.AuditItems.Add(std::move(rule));
        std::filesystem::create_directories(dir / "_Reports");
        // The report file goes under _Reports, named after the report item.
        b1.SaveToFile((dir / "_Reports/B1.RPF").string());
    }
    dir.WriteFile("_Chart/a.cht", "[Chart]\r\nTitle=A\r\n");
    dir.WriteFile("_Resource/Filter2.sys", "x");
    dir.WriteFile("_OLAP/m.mda", "M");

    InstallFakeCharts();
    std::vector<std::string> calls;
    InstallSeam<IAnalysisSeam>(app, std::make_unique<FilterMaker>(calls));
    InstallSeam<IDynAnalysisSeam>(app, std::make_unique<TdynamicAnalyseClassCollection>())
        .Register(std::make_unique<FakeDynamicClass>());
    InstallSeam<IAuditSeam>(app, std::make_unique<AuditNoteMaker>());

    TTask opened;
    opened.LoadFromFolder(dir.Str(), true);
    EXPECT_EQ(opened.Charts.size(), 1u);
    // The single Filter2.sys is loaded, with no import or save.
    EXPECT_EQ(calls, std::vector<std::string>{"load Filter2.sys"});
    ASSERT_TRUE(opened.DynamicAnalyses);
    EXPECT_EQ(opened.DynamicAnalyses->Count(), 1);
    ASSERT_NE(opened.AuditNote, nullptr);
    EXPECT_EQ(opened.FindReport("AUDITNOTE_SYS"), opened.AuditNote);

    // The task file alone: charts and dynamic analyses, but no reports, hence no filters and no note.
    calls.clear();
    TTask fileOnly;
    // Loading only the task file skips the report files, so the filter loader and the audit note
    // never run.
    fileOnly.LoadTaskFileOnly(dir.Str() + "TASK.PRJ");
    EXPECT_EQ(fileOnly.Charts.size(), 1u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fileOnly.DynamicAnalyses->Count(), 1);
    EXPECT_EQ(fileOnly.AuditNote, nullptr);
}

// ---- analysis period captions ----

class PeriodFilter : public IAnalyseFilter {
public:
    void Reset() override {}
    // The fixed text lets the caption seam below tell this filter apart from any other.
    std::string GetText() const override { return "BBQOption=bsFixBBQ"; }
    void SetText(const std::string&) override {}
};

TEST_F(TaskLoaders, AnalysisPeriodCaptions)
{
    class PeriodFilters : public TAbsentAnalysisSeam {
    public:
        std::unique_ptr<IAnalyseFilter> MakeAnalyseFilter(TTask*) override
        {
            return std::make_unique<PeriodFilter>();
        }
    };
    InstallSeam<IAnalysisSeam>(app, std::make_unique<PeriodFilters>());
    TcalcRpf report(&task);
    report.Kind = rkFormatCal;
    // With a seam that does not override GetRangePeriodCaption, the caption comes out empty even
    // though an analysis object is set.
    report.AnalyseObj = TanalyseObj::Make<TanalyseObj>(&report);
    EXPECT_EQ(report.GetAnalysePeriodCaption(), "");  // no analysis subsystem

    class PeriodCaptions : public PeriodFilters {
    public:
        std::string GetRangePeriodCaption(const IAnalyseFilter& filter) override
        {
            // The range caption is returned only for PeriodFilter's text, which shows that the
            // report passes the seam the filter the seam itself made.
            return filter.GetText() == "BBQOption=bsFixBBQ" ? std::string("2024年01月--2024年03月")
                                                            : std::string();
        }
        std::string GetSubstitutePeriodCaption(const TanalyseObj&) override { return std::string("2023年"); }
    };
    // Installing a seam of the same kind again replaces the earlier one.
    InstallSeam<IAnalysisSeam>(app, std::make_unique<PeriodCaptions>());
    EXPECT_EQ(report.GetAnalysePeriodCaption(), "2024年01月--2024年03月");

    auto substitute = TanalyseObj::Make<TanalyseObj>(&task);
    report.SubstituteAnalyseObj = substitute.get();
    // With the substitute in use, the caption comes from GetSubstitutePeriodCaption instead of the
    // range caption.
    report.SetUseSubstitute(true);
    EXPECT_EQ(report.GetAnalysePeriodCaption(), "2023年");
    report.SetUseSubstitute(false);
    // With neither an analysis object nor a substitute in use, the caption is empty.
    report.AnalyseObj.reset();
    EXPECT_EQ(report.GetAnalysePeriodCaption(), "");
}

}  // namespace
}  // namespace qs::api
