#include "scripts/sampletask/SampleTask.h"
#include "scripts/sampletask/SampleBuild.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/AuditItem.h"
#include "lib/IniFile.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"

namespace qs::sample {

using namespace qs::api;

namespace {

std::vector<TSampleUnit> Units()
{
    return {{"320100000000001", "南京汇总单位", "9", ""},
            {"320100000000011", "玄武区第一企业", "0", "320100000000001"},
            {"320100000000012", "秦淮区第二企业", "0", "320100000000001"},
            {"320100000000013", "Gulou Trading Co.", "0", "320100000000001"}};
}

// 信息表: unit name, contact, staff; the mark fields that the task keeps per unit (suspected wrong
// filing, analysis and change marks, found by their notes) and the returned-data header cells.
std::unique_ptr<TcalcRpf> Xxb(TTask& task)
{
    auto r = NewReport(task, "XXB", rkBasic, 6, 2);
    r->DetailName = "基本信息表";
    Text(*r, 0, 0, "单位名称");
    Data(*r, 0, 1, dtC, 60);
    Text(*r, 1, 0, "联系电话");
    Data(*r, 1, 1, dtC, 20);
    Text(*r, 2, 0, "从业人数");
    Data(*r, 2, 1, dtI, 8);
    Text(*r, 3, 0, "疑似填报有误");
    Data(*r, 3, 1, dtC, 2).Note = {"疑似填报有误企业"};
    Text(*r, 4, 0, "参与分析");
    Data(*r, 4, 1, dtC, 1).Note = {"是否参与BI分析"};
    Text(*r, 5, 0, "修改过");
    Data(*r, 5, 1, dtC, 1).Note = {"是否修改过"};
    // The marks are set by the program, not typed: a unit's information may be saved without them.
    for (int row = 3; row <= 5; ++row) r->GetCell(row, 1)->MainCell()->GetDataCell()->AllowNull = 1;
    for (const char* name : {"BACKUSER", "BACKUPDATE"}) {
        TMainCell& mc = *r->AddHeadCell(name).MainCell();
        mc.Kind = mkData;
        TDataCell& dc = *mc.GetDataCell();
        dc.DataType = dtC;
        dc.Width = 20;
        dc.AllowNull = 1;  // filled only for returned data
        dc.id = ++r->MaxCellUniqueId;
    }
    r->IndexCells();
    return r;
}

// B1: income (required, never negative), cost (required) and profit (= income - cost). Audit lines within
// the report, against the earlier period, over a range, one batch line over B1:B3 with its prompt and
// detail following the cell, and a plausibility line (level 0).
std::unique_ptr<TcalcRpf> Basic1(TTask& task)
{
    auto r = NewReport(task, "B1", rkBasic, 3, 2);
    r->DetailName = "收入利润表";
    Text(*r, 0, 0, "营业收入");
    TDataCell& income = Data(*r, 0, 1, dtN, 14, 2);
    income.isAutoSum = 1;
    income.Havesprt = 1;
    income.AllowNull = 0;
    income.DetailName = "营业收入";
    income.dataRange = "@>=0";
    Text(*r, 1, 0, "营业成本");
    TDataCell& cost = Data(*r, 1, 1, dtN, 14, 2);
    cost.isAutoSum = 1;
    cost.AllowNull = 0;
    cost.DetailName = "营业成本";
    Text(*r, 2, 0, "利润总额");
    TDataCell& profit = Data(*r, 2, 1, dtN, 14, 2);
    profit.isAutoSum = 1;
    profit.FormulaExp.Zz = "B1-B2";
    profit.DetailName = "利润总额";
    AddAudit(*r, "B3=B1-B2", "利润总额应等于营业收入减营业成本").AuditTag = "SH00000101";
    AddAudit(*r, "B1>=0", "营业收入不能为负").AuditTag = "SH00000102";
    AddAudit(*r, "B1>=@-1B1", "营业收入不应低于上期", 2).AuditTag = "SH00000103";
    lib::TAuditItem& batch = AddAudit(*r, "[B1:B3]>=0", "指标值<#=[B1:B3]#>不能为负");
    batch.AuditTag = "SH00000104";
    batch.InfoDetail.WriteString("本期值", "[B1:B3]");
    AddAudit(*r, "SUM(B1:B2)>=B3", "收入与成本之和不应小于利润总额").AuditTag = "SH00000105";
    AddAudit(*r, "B2<=B1", "营业成本一般不超过营业收入", 0).AuditTag = "SH00000106";
    r->IndexCells();
    return r;
}

// B2: tax (= B1 profit * 25%), a remark, the tax of the earlier period and income plus cost over a range
// of B1. Audit lines across reports; the last (level 3, its prompt naming the tax) fails for every unit,
// since the tax is a quarter of the profit.
std::unique_ptr<TcalcRpf> Basic2(TTask& task)
{
    auto r = NewReport(task, "B2", rkBasic, 4, 2);
    r->DetailName = "税费表";
    Text(*r, 0, 0, "应纳税额");
    TDataCell& tax = Data(*r, 0, 1, dtN, 14, 2);
    tax.isAutoSum = 1;
    tax.FormulaExp.Zz = "B1->B3*0.25";
    tax.DetailName = "应纳税额";
    Text(*r, 1, 0, "备注");
    Data(*r, 1, 1, dtC, 40);
    Text(*r, 2, 0, "上期应纳税额");
    Data(*r, 2, 1, dtN, 14, 2).FormulaExp.Zz = "@-1B1";
    Text(*r, 3, 0, "收入成本合计");
    Data(*r, 3, 1, dtN, 14, 2).FormulaExp.Zz = "SUM(B1->B1:B1->B2)";
    AddAudit(*r, "B1>=0", "应纳税额不能为负").AuditTag = "SH00000201";
    AddAudit(*r, "B1=B1->B3*0.25", "应纳税额应为利润总额的25%").AuditTag = "SH00000202";
    AddAudit(*r, "B4=B1->B1+B1->B2", "收入成本合计应等于营业收入加营业成本").AuditTag = "SH00000203";
    lib::TAuditItem& failing = AddAudit(*r, "B1<=B1->B3*0.2", "应纳税额<#=B1#>超过了利润总额的20%", 3);
    failing.AuditTag = "SH00000204";
    failing.CanEditAuditNote = true;
    failing.InfoDetail.WriteString("利润总额", "B1->B3");
    r->IndexCells();
    return r;
}

// P1: one row per product (name, quantity), keyed by the product both on its main and its auxiliary index;
// each row shows the same product's quantity of the earlier period (found on the auxiliary index, as a
// text), the change against it (found on the main index) and its share of the unit's total row.
std::unique_ptr<TcalcRpf> Planar(TTask& task)
{
    auto r = NewReport(task, "P1", rkPlanar, 2, 5);
    r->DetailName = "产品明细表";
    Text(*r, 0, 0, "产品名称");
    Text(*r, 0, 1, "数量");
    Text(*r, 0, 2, "上期同品数量(文字)");
    Text(*r, 0, 3, "比上期增减");
    Text(*r, 0, 4, "占本单位合计(%)");
    Data(*r, 1, 0, dtC, 30);
    Data(*r, 1, 1, dtN, 12, 0).isAutoSum = 1;
    Data(*r, 1, 2, dtC, 12).FormulaExp.Zz = "D2EX_CELL(\"B2\",0,-1)";
    Data(*r, 1, 3, dtN, 12, 0).FormulaExp.Zz = "B2-PC(\"B2\",-1)";
    Data(*r, 1, 4, dtN, 8, 2).FormulaExp.Zz = "B2/GETXJ(\"B2\")*100";
    r->D2KeyCells = "A2";
    r->SetPropsText("D2mainindexdef=A2");
    r->LoadProperties();
    r->IndexCells();
    return r;
}

// B3: values from other rows, periods, units and reports: the totals of P1 (this period, the earlier
// one, the summary unit's), B1 in earlier periods and at the first period, the profit of the first period
// as a text, the latest earlier period with data, the summary unit's income and this unit's share of it.
std::unique_ptr<TcalcRpf> Basic3(TTask& task, const std::string& summaryUnit)
{
    struct Row {
        const char* caption;
        std::uint8_t type;
        int width, decimals;
        std::string formula;
    };
    const Row rows[] = {
        {"本期产品数量合计", dtN, 12, 0, "GETHJH(\"P1->B2\")"},
        {"上期产品数量合计", dtN, 12, 0, "GETHJH(\"@-1::P1->B2\")"},
        {"汇总单位产品数量合计", dtN, 12, 0, "GETHJH(\":*" + summaryUnit + ":P1->B2\")"},
        {"上期营业收入", dtN, 14, 2, "HIS(B1->B1,1)"},
        {"2024年营业收入", dtN, 14, 2, "HIS1(B1->B1,\"2024\")"},
        {"2024年利润总额(文字)", dtC, 20, 0, "TXT(\"B1->B3\",\"2024\")"},
        {"上期利润总额", dtN, 14, 2, "TC(\":B1:B3\",\"@-1\",\"\")"},
        {"最近有数期产品数量合计", dtN, 12, 0, "TC(\":HJH@P1:B2\",\"PRE\",\"\")"},
        {"汇总单位营业收入", dtN, 14, 2, "TC(\":B1:B1\",\"\",\"*" + summaryUnit + "\")"},
        {"营业收入占汇总单位比重(%)", dtN, 8, 2, "B1->B1/B9*100"},
        {"上期营业成本(文字)", dtC, 20, 0, "TASK_CELL(\"\",\"B1\",\"@-1\",\"\",\"B2\")"},
        {"PMN函数取数(无值)", dtN, 14, 2, "PMN(B1->B1)"},
    };
    auto r = NewReport(task, "B3", rkBasic, static_cast<int>(std::size(rows)), 2);
    r->DetailName = "往期及汇总取数表";
    r->ColWidths[0] = 200;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const int row = static_cast<int>(i);
        Text(*r, row, 0, rows[i].caption);
        Data(*r, row, 1, rows[i].type, rows[i].width, rows[i].decimals).FormulaExp.Zz = rows[i].formula;
    }
    r->IndexCells();
    return r;
}

double Income(int unit, int period) { return 1000.0 * (unit + 1) + 100.0 * period; }
double Cost(int unit, int period) { return 400.0 * (unit + 1) + 10.0 * period; }

// Income and cost of a unit in a period, a summary unit's summed over its units.
double Summed(double (*amount)(int, int), int unit, int period)
{
    double sum = 0;
    for (int c = (unit == 0 ? 1 : unit); c <= (unit == 0 ? 3 : unit); ++c) sum += amount(c, period);
    return sum;
}

// The total row of a unit's products in P1.
int QuantityTotal(int unit, int period)
{
    return TSampleTask::QuantityOf(unit, period, 0) + TSampleTask::QuantityOf(unit, period, 1);
}

// What B3's formulas give for a unit in a period, in its cell order; '' where they find nothing (the
// first period has no earlier one).
std::vector<std::string> Basic3Values(int unit, int period)
{
    const bool earlier = period > 0;
    const int before = period - 1;
    const double income = Summed(Income, unit, period);
    const double firstProfit = Summed(Income, unit, 0) - Summed(Cost, unit, 0);
    auto ifEarlier = [&](const std::string& text) { return earlier ? text : std::string(); };
    return {std::to_string(QuantityTotal(unit, period)),
            ifEarlier(std::to_string(QuantityTotal(unit, before))),
            std::to_string(QuantityTotal(0, period)),
            ifEarlier(Num(Summed(Income, unit, before))),
            Num(Summed(Income, unit, 0)),
            lib::FloatToStrGeneral(firstProfit),
            ifEarlier(Num(Summed(Income, unit, before) - Summed(Cost, unit, before))),
            ifEarlier(std::to_string(QuantityTotal(unit, before))),
            Num(Summed(Income, 0, period)),
            Num(income / Summed(Income, 0, period) * 100),
            ifEarlier(lib::FormatNumberPlain(8, Summed(Cost, unit, before))),
            ""};
}

// The tax of the first period (a summary unit's of its units).
double EarlierTax(int unit) { return (Summed(Income, unit, 0) - Summed(Cost, unit, 0)) * 0.25; }

// Value ranges take part in audits as logic audit (the range of B1's income).
void WriteDataRangeOption(const std::string& folder)
{
    const std::string dir = fs::CreateFolders(folder, std::string(taskfolder::kResource));
    std::ofstream out(dir + std::string(taskfolder::kDataRange), std::ios::binary);
    out << "zbdatarangecheck=1\r\nB1->B1\r\n";
    if (!out.flush()) throw Exception("sample range option not written: " + dir);
}

}  // namespace

double TSampleTask::AmountOf(int unitIndex, int periodIndex)
{
    return Summed(Income, unitIndex, periodIndex);
}

double TSampleTask::CostOf(int unitIndex, int periodIndex) { return Summed(Cost, unitIndex, periodIndex); }

int TSampleTask::QuantityOf(int unitIndex, int periodIndex, int row)
{
    return 10 * (unitIndex + 1) + row + periodIndex;
}

TSampleTask MakeSampleTask(const std::string& dir)
{
    TSampleTask sample;
    sample.Units = Units();
    std::filesystem::create_directories(dir);
    const std::string folder = fs::CreateFolders(dir);

    TTask task;
    task.FileName = folder + "TASK.PRJ";
    task.Version = 2.0;
    task.Name = "SAMPLE";
    task.Caption = "样例任务";
    task.XxbName = sample.XxbName;
    task.UserNameCell = "B1";
    for (const std::string& name : sample.Reports) task.Reports.push_back(TReportItem{name});

    std::vector<std::unique_ptr<TcalcRpf>> reports;
    reports.push_back(Xxb(task));
    reports.push_back(Basic1(task));
    reports.push_back(Basic2(task));
    reports.push_back(Basic3(task, sample.Units[0].UserId));
    reports.push_back(Planar(task));
    fs::CreateFolders(folder, "_Reports");
    for (auto& r : reports) r->SaveToFile(folder + "_Reports/" + r->Name + ".RPF");
    task.SaveToFile(task.FileName);
    WriteDesktopIni(folder, task.Caption);

    WriteDataRangeOption(folder);
    // The unit list.
    WriteUnitList(folder, sample.Units, [](const TSampleUnit&) { return 3; });

    // Data of every unit in both periods, posted as the sheets post them.
    for (auto& r : reports) r->OpenDataTable();
    TReport& xxb = *reports[0];
    TReport& b1 = *reports[1];
    TReport& b2 = *reports[2];
    TReport& b3 = *reports[3];
    TReport& p1 = *reports[4];
    for (std::size_t p = 0; p < sample.Periods.size(); ++p) {
        for (std::size_t u = 0; u < sample.Units.size(); ++u) {
            const TSampleUnit& unit = sample.Units[u];
            task.CurrentBbq = sample.Periods[p];
            task.CurrentUserid = unit.UserId;
            task.CurrentUpid = unit.Upid;
            task.CurrentBtype = unit.Btype;
            const int ui = static_cast<int>(u);
            const int pi = static_cast<int>(p);
            const double income = Summed(Income, ui, pi);
            const double cost = Summed(Cost, ui, pi);
            xxb.LoadCurrentRecord(0);
            xxb.DataCells[0]->SetText(unit.UserName);
            xxb.DataCells[1]->SetText("025-8" + std::to_string(1000000 + ui));
            xxb.DataCells[2]->SetText(std::to_string(10 * (ui + 1)));
            if (!xxb.LocateCurrentRecord())
                AppendKeyRecord(xxb.MainTable->Table(), task.CurrentBbq, unit.UserId, unit.Btype,
                                unit.UserName, unit.Upid);
            xxb.Modified = 1;
            xxb.PostCurrentRecord();

            b1.LoadCurrentRecord(0);
            b1.DataCells[0]->SetText(Num(income));
            b1.DataCells[1]->SetText(Num(cost));
            b1.DataCells[2]->SetText(Num(income - cost));
            b1.PostCurrentRecord();

            b2.LoadCurrentRecord(0);
            b2.DataCells[0]->SetText(Num((income - cost) * 0.25));
            b2.DataCells[1]->SetText(unit.Btype == "9" ? "汇总" : "");
            b2.DataCells[2]->SetText(p == 0 ? "" : Num(EarlierTax(ui)));
            b2.DataCells[3]->SetText(Num(income + cost));
            b2.PostCurrentRecord();

            b3.LoadCurrentRecord(0);
            const std::vector<std::string> values = Basic3Values(ui, pi);
            for (std::size_t i = 0; i < values.size(); ++i) b3.DataCells[i]->SetText(values[i]);
            b3.PostCurrentRecord();

            // Rows of the variable-length report: two products per unit, and the unit's total row, as
            // its grid posts them.
            xbase::Table& rows = *p1.MainTable->Table();
            const int total = QuantityTotal(ui, pi);
            for (int row = 0; row < 3; ++row) {
                const int rec = AppendKeyRecord(&rows, task.CurrentBbq, unit.UserId, unit.Btype, "", "");
                DbfGoRecord(rows, rec);
                if (row == 2) {
                    RecSetIshj(rows, "1");
                    RecSetField(rows, p1.DataCells[1]->GetDbFieldName(), std::to_string(total));
                } else {
                    const int quantity = TSampleTask::QuantityOf(ui, pi, row);
                    const std::string earlier =
                        p == 0 ? "" : std::to_string(TSampleTask::QuantityOf(ui, pi - 1, row));
                    RecSetField(rows, p1.DataCells[0]->GetDbFieldName(), row == 0 ? "钢材" : "水泥");
                    RecSetField(rows, p1.DataCells[1]->GetDbFieldName(), std::to_string(quantity));
                    RecSetField(rows, p1.DataCells[2]->GetDbFieldName(), earlier);
                    RecSetField(
                        rows, p1.DataCells[3]->GetDbFieldName(),
                        std::to_string(quantity - (p == 0 ? 0 : TSampleTask::QuantityOf(ui, pi - 1, row))));
                    RecSetField(rows, p1.DataCells[4]->GetDbFieldName(), Num(100.0 * quantity / total));
                }
                if (int rc = rows.Flush())
                    throw xbase::XbaseError(rc, "sample rows not written: " + rows.Path());
            }
        }
    }
    // The task's period list, which the task writes into its data folder when it goes.
    task.BbqList = sample.Periods;
    return sample;
}

}  // namespace qs::sample
