// The smaller task services: task tags, the audit-level scope, copying settings, identity and read-only
// user, the structure digest, code-table lookups, calculated indicators, display refresh, selective-sum
// titles, the unit-name cell, the range condition's items and the rounding balance through its seam.
#include <gtest/gtest.h>

#include "lib/ExpItem.h"
#include "lib/RpBbq.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/PackageSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/share/api/report/GridFixture.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

class TaskLookupsTest : public ::testing::Test {
protected:
    // Every report added this way has numeric (dtN) data cells, and the count of cells is given
    // per report.
    TReport& AddReport(const std::string& name, int kind, int cells)
    {
        return test::AddTaskReport(m_task, name, kind, cells, dtN);
    }

    App m_app;
    TTask m_task;
};

TEST_F(TaskLookupsTest, TaskTags)
{
    struct Case {
        const char* tag;
        int bbqType;
        const char* caption;
        // The six flags are the expected results of the six predicates checked in the loop, in the
        // same order.
        bool sd, sdmfOrYear, dqOrJt, dq, tj, nullAsZero;
    };
    // "SD01" counts for sdmfOrYear only with the year period type. Lower-case "sd01" is not an SD
    // task. Of the captions with an empty tag, only the one containing 会统快报 gives null-as-zero.
    const Case cases[] = {
        {"SDMF01", lib::bkMonth, "", true, true, false, false, false, false},
        {"SD01", lib::bkYear, "", true, true, false, false, false, false},
        {"SD01", lib::bkMonth, "", true, false, false, false, false, false},
        {"SDDQ", lib::bkMonth, "", true, false, true, true, false, false},
        {"SDJT", lib::bkMonth, "", true, false, true, false, false, false},
        {"sd01", lib::bkYear, "", false, false, false, false, false, false},
        {"TJ2024", lib::bkMonth, "", false, false, false, false, true, true},
        {"KT", lib::bkMonth, "", false, false, false, false, false, true},
        {"", lib::bkMonth, "2024会统快报月报", false, false, false, false, false, true},
        {"", lib::bkMonth, "月报会统", false, false, false, false, false, false},
        {"", lib::bkMonth, "会统月", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        m_task.TaskTag = c.tag;
        // BbqType holds a single byte, so the period-type constant is narrowed.
        m_task.BbqType = static_cast<std::uint8_t>(c.bbqType);
        m_task.Caption = c.caption;
        // The label in every failure message names the case by its tag and caption.
        const std::string what = std::string(c.tag) + " " + c.caption;
        EXPECT_EQ(m_task.IsSdTask(), c.sd) << what;
        EXPECT_EQ(m_task.IsSdmfOrYearSd(), c.sdmfOrYear) << what;
        EXPECT_EQ(m_task.IsSdDqOrJt(), c.dqOrJt) << what;
        EXPECT_EQ(m_task.IsSdDq(), c.dq) << what;
        EXPECT_EQ(m_task.IsTjTask(), c.tj) << what;
        EXPECT_EQ(m_task.UsesNullAsZero(), c.nullAsZero) << what;
    }
}

TEST_F(TaskLookupsTest, AuditLevelScopeAndLevelTexts)
{
    const auto levels = [this] {
        // The scope is shown as a digit string over levels 0 to 6. For example, the default scope
        // gives "12345".
        std::string set;
        for (int level = 0; level <= 6; ++level)
            if (m_task.InAuditLevelScope(level)) set += std::to_string(level);
        return set;
    };
    EXPECT_EQ(levels(), "12345");
    // Mode 1 leaves only level 0 and mode 2 gives levels 0 to 5. Mode 3 is stored but keeps
    // whatever set came before.
    m_task.SetAuditLevelScope(1);
    EXPECT_EQ(levels(), "0");
    m_task.SetAuditLevelScope(2);
    EXPECT_EQ(levels(), "012345");
    m_task.SetAuditLevelScope(1);
    m_task.SetAuditLevelScope(3);  // stored, the set stays
    EXPECT_EQ(m_task.AuditScopeMode, 3);
    EXPECT_EQ(levels(), "0");
    EXPECT_FALSE(m_task.InAuditLevelScope(-1));
    EXPECT_FALSE(m_task.InAuditLevelScope(300));

    const std::pair<const char*, bool> lists[] = {
        {"0,5", true}, {"0,6", false}, {"", false}, {"12", false}, {"0, 3", true}};
    for (const auto& [list, has] : lists) EXPECT_EQ(TTask::HasTypeOneToFive(list), has) << list;
    EXPECT_TRUE(TTask::IsLevelZeroText("0"));
    // Level zero is recognised only as the exact text "0", without padding.
    EXPECT_FALSE(TTask::IsLevelZeroText("0 "));
}

TEST_F(TaskLookupsTest, SettingsIdentityAndReadOnlyUser)
{
    TTask other;
    other.Option->UpLoadOption = 3;
    other.Option->UserIdTitle = "纳税人识别号";
    other.SubmitCheckHzUserAudit = other.AllowInputSubNodeData = other.DynamicPageNumber = true;
    other.AutoSaveInterval = 4;
    other.ReserveredDec = 2;
    other.CheckUserCodeNote = "note";
    other.PerfectBBQ = "2024----";
    other.Caption = "任务";
    other.TaskTag = "SD";
    // Name is the one field set here that is not copied. AutoAudit is copied, which is why the
    // target's true becomes false.
    other.Name = "not copied";
    m_task.AutoAudit = true;
    m_task.CopySettingsFrom(&other);
    // Copying from null changes nothing, and every value copied just before survives.
    m_task.CopySettingsFrom(nullptr);
    EXPECT_EQ(m_task.GetUpLoadOption(), 3);
    EXPECT_EQ(m_task.Option->UserIdTitle, "纳税人识别号");
    EXPECT_TRUE(m_task.SubmitCheckHzUserAudit && m_task.AllowInputSubNodeData && m_task.DynamicPageNumber);
    EXPECT_EQ(m_task.AutoSaveInterval, 4);
    EXPECT_EQ(m_task.ReserveredDec, 2);
    EXPECT_EQ(m_task.CheckUserCodeNote, "note");
    // The user-code audit's note follows the copied CheckUserCodeNote.
    EXPECT_EQ(m_task.UserCodeAudit->Note, "note");  // the audit that reads it sees the copied note
    EXPECT_EQ(m_task.PerfectBBQ, "2024----");
    EXPECT_EQ(m_task.Caption, "任务");
    EXPECT_EQ(m_task.TaskTag, "SD");
    EXPECT_TRUE(m_task.Name.empty());
    EXPECT_FALSE(m_task.AutoAudit);
    m_task.SetUpLoadOption(0);
    EXPECT_EQ(m_task.Option->UpLoadOption, 0);

    AddReport("SHMX", rkBasic, 1);
    EXPECT_FALSE(m_task.HasAuditDetailReport());
    // The lower-case name still finds SHMX, so the audit detail report is looked up regardless of
    // case.
    m_task.AuditDetailRpt = "shmx";
    EXPECT_EQ(m_task.GetAuditDetailReport(), m_task.FindReport("SHMX"));
    EXPECT_FALSE(m_task.NeedsAuditNotes());
    m_task.Option->NeedAuditNote = true;
    EXPECT_TRUE(m_task.NeedsAuditNotes());
    EXPECT_EQ(m_task.GetAuditDetail(), nullptr);  // no audit subsystem

    m_task.RegInfo->Guid = "{G}";
    m_task.RegInfo->MajorVersion = "{M}";
    m_task.RegInfo->MinorVersion = "{m}";
    // The identity text joins the GUID and both version parts with no separator.
    EXPECT_EQ(m_task.GetIdentityText(), "{G}{M}{m}");

    m_task.LoginUser.Role = 2;
    EXPECT_FALSE(m_task.IsReadOnlyUser());  // no login asked for
    m_task.SetAdminUserId("admin");
    m_task.SetLoginRequired(true);
    // With an admin id set and login required, role 2 is read-only, and role 1 is not.
    EXPECT_TRUE(m_task.IsReadOnlyUser());
    m_task.LoginUser.Role = 1;
    EXPECT_FALSE(m_task.IsReadOnlyUser());
}

// A digest that records what it is fed.
class RecordingTaskHash : public ITaskStructureHash {
public:
    explicit RecordingTaskHash(std::string& log) : m_log(log) {}
    // Reset overwrites the log instead of appending, so only the latest digest run shows.
    void Reset() override { m_log = "reset;"; }
    void AddReport(const std::string& name, const std::string& typeName, const std::string& digest) override
    {
        m_log += name + "," + typeName + "," + digest + ";";
    }
    std::string GetDigest() override { return "task-digest"; }

private:
    std::string& m_log;
};

class CountingReportHash : public IReportStructureHash {
public:
    void Reset() override { m_fields = 0; }
    void AddField(const std::string&, char, int, int) override { ++m_fields; }
    void AddValue(const std::string&, const std::string&) override {}
    // The digest is just the count of fields added since the last reset, for example "2 fields".
    std::string GetDigest() override { return std::to_string(m_fields) + " fields"; }

private:
    int m_fields = 0;
};

TEST_F(TaskLookupsTest, StructureDigestOverTheBasicReports)
{
    AddReport("XXB", rkBasic, 2);
    AddReport("P1", rkPlanar, 3);
    AddReport("NOTE", rkBasic, 1).IsAuditNoteReport = 1;
    AddReport("FX", rkFormatCal, 1);
    m_task.XxbName = "XXB";
    // Without a package seam the digest cannot be computed and an exception is raised.
    EXPECT_EQ(test::MessageOf([&] { m_task.CalcStructureHash(); }), "no task structure digest is installed");
    std::string log;
    // Both hashes live inside the seam, and the task hash writes into the test's log.
    class Packages : public TAbsentPackageSeam {
    public:
        explicit Packages(std::string& log) : m_task(log) {}
        IReportStructureHash& ReportStructureHash() override { return m_report; }
        ITaskStructureHash& TaskStructureHash() override { return m_task; }

    private:
        RecordingTaskHash m_task;
        CountingReportHash m_report;
    };
    InstallSeam<IPackageSeam>(m_app, std::make_unique<Packages>(log));
    EXPECT_EQ(m_task.CalcStructureHash(), "task-digest");
    // Only XXB, with type name "xxb", and the planar P1 are fed, each with its count of fields.
    // The audit-note report and the formula-calculation report are left out.
    EXPECT_EQ(log, "reset;XXB,xxb,2 fields;P1," + m_task.FindReport("P1")->GetTypeName() + ",3 fields;");
}

TEST_F(TaskLookupsTest, CodeTableLookups)
{
    test::TempDir dir;
    dir.WriteFile("行业.COD",
                  enc::Utf8ToGbk("2\t2\r\n01\t农业\t甲\r\n0101\t水稻\r\n0102\t小麦\r\n02\t工业\r\n"));
    // Each .COD file in the folder becomes a table named after its file, here 行业.
    m_task.CodeDictionary->LoadFromFolder(dir.Path().string());
    EXPECT_EQ(m_task.GetCodeField("行业", "0101", 0), "水稻");
    // Column index 0 is the name and 1 is the next column. An index past the row's columns, or an
    // unknown table, gives "".
    EXPECT_EQ(m_task.GetCodeField("行业", "01", 1), "甲");
    EXPECT_EQ(m_task.GetCodeField("行业", "01", 5), "");
    EXPECT_EQ(m_task.GetCodeField("无此表", "01", 0), "");
    EXPECT_TRUE(m_task.IsLeafCode("行业", "0102"));
    EXPECT_FALSE(m_task.IsLeafCode("行业", "01"));
    EXPECT_FALSE(m_task.IsLeafCode("无此表", "0102"));
    EXPECT_EQ(m_task.GetParentCode("0102", "行业"), "01");
    EXPECT_TRUE(m_task.IsDirectChildCode("01", "0102", "行业"));
    EXPECT_FALSE(m_task.IsDirectChildCode("02", "0102", "行业"));
    // 0399 is not in the table, so the check fails even though it has no parent.
    EXPECT_FALSE(m_task.IsDirectChildCode("", "0399", "行业"));  // no such code, though it has no parent
    EXPECT_FALSE(m_task.IsDirectChildCode("01", "0102", "无此表"));
}

TEST_F(TaskLookupsTest, CalculatedIndicatorsAndDisplayRefresh)
{
    m_task.CalcItems.push_back({"合计", 0, "A1", "NA1", ""});
    m_task.CalcItems.push_back({"Rate", 0, "B1", "NB1", ""});
    // Indicator names match without regard to case, and an index past the end gives null.
    EXPECT_EQ(m_task.IndexOfCalcItem("rate"), 1);
    EXPECT_EQ(m_task.IndexOfCalcItem("无"), -1);
    ASSERT_NE(m_task.GetCalcItem(0), nullptr);
    EXPECT_EQ(m_task.GetCalcItem(0)->Formula, "A1");
    EXPECT_EQ(m_task.GetCalcItem(2), nullptr);
    m_task.ClearCalcItems();
    EXPECT_TRUE(m_task.CalcItems.empty());

    TReport& b1 = AddReport("B1", rkBasic, 2);
    for (TDataCell* cell : b1.DataCells) {
        cell->Value = "12.25";
        cell->DisplayText = "stale";
    }
    // The null entry is skipped, and each cell's display text is rebuilt from its Value through
    // FormatValue.
    m_task.RefreshDisplayTexts({&b1, nullptr});
    EXPECT_EQ(b1.DataCells[0]->DisplayText, b1.DataCells[0]->FormatValue("12.25"));
    EXPECT_NE(b1.DataCells[1]->DisplayText, "stale");
}

TEST_F(TaskLookupsTest, SelectiveSumTitles)
{
    m_task.BbqType = lib::bkMonth;
    m_task.BbqList = {"202401--", "202402--"};
    // Index 1 in BbqList picks the February period, whose caption becomes the title.
    m_task.SetSelectiveSumRange(1, 1);
    const std::string feb = lib::BbqToCaption("202402--", lib::bkMonth);
    m_task.ShowingComputedResult = true;
    EXPECT_EQ(m_task.GetSelectiveSumTitle(), feb);
    EXPECT_TRUE(m_task.IsSelectiveSumView());
    m_task.SetSelectiveSumTitle("202402--", "U1");
    // The index 5 is past the two-period list, so the range and title stay on February.
    m_task.SetSelectiveSumRange(0, 5);  // outside the list: nothing changes
    m_task.ShowingComputedResult = false;
    EXPECT_FALSE(m_task.IsSelectiveSumView());
    m_task.CurrentBbq = "202402--";
    m_task.CurrentUserid = "U1";
    // When no computed result is shown, the title appears only for the period and unit recorded by
    // SetSelectiveSumTitle.
    EXPECT_EQ(m_task.GetSelectiveSumTitle(), feb);
    m_task.CurrentUserid = "U2";
    EXPECT_EQ(m_task.GetSelectiveSumTitle(), "");
    // A current dataset of "main_SS" also counts as a selective-sum view.
    m_task.CurrentDataset = "main_SS";
    EXPECT_TRUE(m_task.IsSelectiveSumView());
}

TEST_F(TaskLookupsTest, UnitNameCellAndSummaryUnit)
{
    auto r = std::make_unique<TcalcRpf>(&m_task);
    r->Name = "XXB";
    r->SetGridSize(1, 1);
    TDataCell& name = *r->GetCell(0, 0)->MainCell()->GetDataCell();
    name.DataType = dtC;
    // The width is in GBK bytes. Each of these Chinese characters takes 2 bytes, so 6 bytes hold 3
    // characters, 南京汇, and a character is never split.
    name.Width = 6;  // GBK bytes
    r->IndexCells();
    m_task.Reports.push_back(TReportItem{"XXB", AdoptOwned<TReport>(std::move(r))});
    m_task.XxbName = "XXB";
    // "A1" names the single cell of the information table XXB.
    m_task.UserNameCell = "A1";
    EXPECT_EQ(m_task.GetUserNameDataCell(), &name);
    m_task.SetUserNameCellText("南京汇总单位");
    EXPECT_EQ(m_task.GetUserNameCellText(), "南京汇");  // cut on whole characters
    m_task.UserNameCell.clear();
    EXPECT_EQ(m_task.GetUserNameDataCell(), nullptr);

    m_task.RegInfo->UserId = "320100";
    EXPECT_TRUE(m_task.IsRegisteredSummaryUnit("320100", "9"));
    // The registered user id must match, and the second argument must be "9".
    EXPECT_FALSE(m_task.IsRegisteredSummaryUnit("320100", "0"));
    EXPECT_FALSE(m_task.IsRegisteredSummaryUnit("320101", "9"));
}

TEST_F(TaskLookupsTest, RangeConditionItems)
{
    class Splitter : public TAbsentFormulaSeam {
    public:
        void BuildExpItemList(TReport& report, const std::string& compiled, lib::TExpItemList& items) override
        {
            // Each character of the compiled text becomes one item prefixed by the report's name,
            // so "ab" on XXB gives XXBa and XXBb.
            for (char c : compiled) {
                items.emplace_back().text = report.Name + c;
            }
        }
    };
    InstallSeam<IFormulaSeam>(m_app, std::make_unique<Splitter>());
    AddReport("XXB", rkBasic, 1);
    m_task.XxbName = "XXB";
    m_task.RangeCondition.Compiled = "ab";
    // The items are built against the information table named by XxbName, from
    // RangeCondition.Compiled.
    m_task.CompileRangeCondition();
    ASSERT_EQ(m_task.RangeExpItems.size(), 2u);
    EXPECT_EQ(m_task.RangeExpItems[1].text, "XXBb");
    m_task.CompileRangeItems("c");  // the earlier items are released first
    ASSERT_EQ(m_task.RangeExpItems.size(), 1u);
    EXPECT_EQ(m_task.RangeExpItems[0].text, "XXBc");
}

TEST_F(TaskLookupsTest, RoundingBalanceThroughTheAuditSeam)
{
    TReport& basic = AddReport("B1", rkBasic, 1);
    TReport& planar = AddReport("P1", rkPlanar, 1);
    TReport& notAdjusted = AddReport("P2", rkPlanar, 1);
    notAdjusted.NeedAdjust = 0;
    TReport& work = AddReport("W1", rkPlanar, 1);
    std::vector<TReport*> list{&basic, &planar, &notAdjusted};
    m_task.BalanceMode = 1;
    // With no audit seam installed, leaving balance mode only resets BalanceMode to 0.
    m_task.LeaveBalanceMode();  // nothing installed: only the mode is left
    EXPECT_EQ(m_task.BalanceMode, 0);
    // With no audit seam installed, the list is left as it was.
    m_task.SubstitutePlanarBalanceReports(list);
    EXPECT_EQ(list, (std::vector<TReport*>{&basic, &planar, &notAdjusted}));

    std::string log;
    class Balance : public TAbsentAuditSeam {
    public:
        Balance(std::string& log, TReport& work) : m_log(log), m_work(work) {}
        void ClearPlanarBalance(TTask&) override { m_log += "clear;"; }
        void RestorePlanarBalance(TTask&, bool) override { m_log += "restore;"; }
        TReport* GetBalanceWorkReport(TTask&, TReport& report) override
        {
            // Only P1 has a work report, so every other entry keeps its own report.
            return report.Name == "P1" ? &m_work : nullptr;
        }

    private:
        std::string& m_log;
        TReport& m_work;
    };
    InstallSeam<IAuditSeam>(m_app, std::make_unique<Balance>(log, work));
    m_task.SubstitutePlanarBalanceReports(list);
    EXPECT_EQ(list, (std::vector<TReport*>{&basic, &work, &notAdjusted}));
    m_task.BalanceMode = 1;
    m_task.ShowingComputedResult = true;
    m_task.LeaveBalanceMode();  // a computed result shown: nothing to restore
    m_task.ShowingComputedResult = false;
    m_task.LeaveBalanceMode();
    // Between them, the two calls logged one clear and one restore.
    EXPECT_EQ(log, "clear;restore;");
}

}  // namespace
}  // namespace qs::api
