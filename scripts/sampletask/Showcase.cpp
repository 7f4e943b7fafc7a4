// The showcase task: what a person who starts the program without a task of his own opens. A monthly task
// of a province's enterprises with an information report, a business report of 28 rows with merged titles,
// borders, totals and growth rates by formula, audit lines and a date cell, a tax report that reads the
// business report (its related report, recalculated when it changes), and a variable-length product report
// over a code table, all marked for the summary; twelve months of data for a tree of
// thirteen units whose summary units hold the sums of their units.
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"

#include "lib/RpBbq.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/ChangeLog.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace qs::sample {

using api::AppendKeyRecord;
using api::DbfGoRecord;
using api::RecSetField;

namespace {

// The month count drives both the period list and the month loop of every unit; periods[m - 1]
// relies on ShowcasePeriods giving exactly this many entries.
constexpr int kMonths = 12;

// Units 0-2 are summary units (the province, then two cities), 3-12 base units.
std::vector<TSampleUnit> ShowcaseUnits()
{
    // A base unit's code is the first four digits of its city's code ("3201" or "3205"), seven
    // zeros and 1001 to 1010, so the first Nanjing unit is "320100000001001"; the posting loop
    // later finds a base unit's city by the Upid prefix "3201".
    const std::string province = "320000000000000", nanjing = "320100000000000", suzhou = "320500000000000";
    std::vector<TSampleUnit> units{{province, "江苏省汇总", "9", ""},
                                   {nanjing, "南京市汇总", "9", province},
                                   {suzhou, "苏州市汇总", "9", province}};
    const char* names[] = {"南京钢铁制品有限公司", "金陵水泥股份有限公司", "玄武化工材料厂",
                           "秦淮精密机械有限公司", "栖霞电子科技有限公司", "苏州纺织集团有限公司",
                           "姑苏食品有限公司",     "吴江丝绸印染厂",       "昆山光电器件有限公司",
                           "太仓港物流有限公司"};
    // The first five names go under Nanjing and the last five under Suzhou, which gives each city
    // the five base units that the unit list counts for it.
    for (int i = 0; i < 10; ++i) {
        const std::string& city = i < 5 ? nanjing : suzhou;
        units.push_back({city.substr(0, 4) + "0000000" + std::to_string(1001 + i), names[i], "0", city});
    }
    return units;
}

void SetBorders(TMainCell& mc)
{
    // Every border line of the cell is set to the same solid line, so neighbouring bordered cells
    // draw a closed grid.
    for (lib::TBorderLine& line : mc.Borders) line = {0, 1, lib::psSolid};
}

TMainCell& Title(TReport& r, int row, int cols, const std::string& text, int size)
{
    // The row is merged across all cols columns before the text goes into its first cell, so the
    // centred title spans the whole table.
    r.MergeArea({0, row, 1, cols});
    TMainCell& mc = Text(r, row, 0, text);
    mc.Font = {"宋体", size, lib::fsBold, 0};
    mc.GetLayout().HorizontalAlign = api::TLayout::haCenter;
    mc.GetLayout().VerticalAlign = api::TLayout::vaMiddle;
    return mc;
}

void Heading(TReport& r, int row, const std::vector<std::string>& captions)
{
    // Captions go one per column from column 0, each bold, centred and bordered.
    for (std::size_t c = 0; c < captions.size(); ++c) {
        TMainCell& mc = Text(r, row, static_cast<int>(c), captions[c]);
        mc.Font.Style = lib::fsBold;
        mc.GetLayout().HorizontalAlign = api::TLayout::haCenter;
        mc.GetLayout().VerticalAlign = api::TLayout::vaMiddle;
        SetBorders(mc);
    }
}

// Builds a cell name from a column letter and a 1-based row, e.g. Cell('C', 4) gives "C4".
std::string Cell(char col, int row) { return std::string(1, col) + std::to_string(row); }

// ---- the business report JY ----

// An item: an input, or the sum of other items with signs (+item or -item).
struct TItem {
    const char* caption;
    // Part numbers are 1-based item numbers, and a negative one is subtracted; a part may name
    // only an input or an earlier item, since WithSums computes the items in order.
    std::vector<int> parts;  // empty: input
    // For these items the cumulative column and last year's cumulative take the latest month's
    // value instead of adding the months up.
    bool stock = false;      // a balance at the month's end: the year's figure is the month's
    // Head counts: columns C to E become integer cells and the posted values are rounded to whole
    // numbers.
    bool integer = false;
};

const std::vector<TItem>& JyItems()
{
    // Item n (1-based) is items[n - 1] and sits on cell row JyRow(n); the audit lines, SF's
    // formulas and the posted values all address cells by these numbers, so inserting or
    // reordering items shifts every one of them.
    static const std::vector<TItem> items{
        {"一、营业收入", {2, 3}},
        {"    其中：主营业务收入", {}},
        {"          其他业务收入", {}},
        {"二、营业成本", {5, 6}},
        {"    其中：主营业务成本", {}},
        {"          其他业务成本", {}},
        {"三、税金及附加", {}},
        {"四、销售费用", {}},
        {"五、管理费用", {}},
        {"六、财务费用", {}},
        {"七、营业利润", {1, -4, -7, -8, -9, -10}},
        {"    加：营业外收入", {}},
        {"    减：营业外支出", {}},
        {"八、利润总额", {11, 12, -13}},
        {"    减：所得税费用", {}},
        {"九、净利润", {14, -15}},
        {"十、资产总计", {}, true},
        {"十一、负债合计", {}, true},
        {"十二、所有者权益合计", {17, -18}, true},
        {"十三、从业人员期末人数（人）", {}, true, true},
        {"十四、应付职工薪酬", {}},
        {"十五、应交增值税", {}},
        {"十六、研发费用", {}},
        {"十七、出口交货值", {}},
    };
    return items;
}

constexpr int kJyFirstRow = 3;                      // the grid row of item 1
// Item 1 is on grid row 3 (0-based), which is cell row 4, so JyRow(1) is 4 and item 24 ends on row
// 27.
int JyRow(int item) { return kJyFirstRow + item; }  // the row number in cell names (1-based)

std::string SumFormula(char col, const std::vector<int>& parts)
{
    std::string f;
    for (int p : parts) {
        // A sign goes before every part except a leading positive one, e.g. {1, -4, -7} in column
        // C gives "C4-C7-C10" and {2, 3} gives "C5+C6".
        if (!f.empty() || p < 0) f += p < 0 ? "-" : "+";
        f += Cell(col, JyRow(std::abs(p)));
    }
    return f;
}

std::unique_ptr<TcalcRpf> Jy(TTask& task)
{
    const auto& items = JyItems();
    // Three title rows, one row per item and a closing signature row: 3 + 24 + 1 = 28 grid rows.
    const int rows = kJyFirstRow + static_cast<int>(items.size()) + 1;
    auto r = NewReport(task, "JY", api::rkBasic, rows, 6);
    r->DetailName = "企业经营情况表";
    r->ColWidths = {230, 44, 110, 110, 110, 90};
    Title(*r, 0, 6, "企业经营情况表", 16);
    r->RowHeights[0] = 40;
    r->MergeArea({0, 1, 1, 6});
    TMainCell& unit = Text(*r, 1, 0, "计量单位：万元");
    r->AdjustDatahead = "A2";  // shows the task's unit text while balanced values show
    unit.GetLayout().HorizontalAlign = api::TLayout::haRight;
    Heading(*r, 2, {"项目", "行次", "本月数", "本年累计", "上年同期累计", "增长率(%)"});
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TItem& item = items[i];
        const int row = kJyFirstRow + static_cast<int>(i);
        const int nameRow = row + 1;
        SetBorders(Text(*r, row, 0, item.caption));
        TMainCell& line = Text(*r, row, 1, std::to_string(i + 1));
        line.GetLayout().HorizontalAlign = api::TLayout::haCenter;
        SetBorders(line);
        for (int c = 2; c < 6; ++c) {
            // Column F holds a rate even for the head count, so only columns C to E of an integer
            // item become integer cells.
            const bool integer = item.integer && c < 5;
            TDataCell& dc = Data(*r, row, c, integer ? api::dtI : api::dtN, 14, integer ? 0 : 2);
            // Only columns C to E are marked for summing; the rate in F comes from its own
            // formula.
            dc.isAutoSum = c < 5 ? 1 : 0;
            dc.Havesprt = 1;
            // A rate and a head count keep their values when amounts change their unit.
            if (c == 5 || item.integer) dc.IsUnitAdjust = 0;
            SetBorders(*r->GetCell(row, c)->MainCell());
            const char col = static_cast<char>('A' + c);
            if (c == 5) {
                // The growth of the same row is (year - last year) / last year * 100, or 0 when
                // last year's figure is zero; for item 1 this is "IF(E4<>0,(D4-E4)/E4*100,0)".
                dc.FormulaExp.Zz = "IF(E" + std::to_string(nameRow) + "<>0,(D" + std::to_string(nameRow) +
                                   "-E" + std::to_string(nameRow) + ")/E" + std::to_string(nameRow) +
                                   "*100,0)";
            } else if (!item.parts.empty()) {
                // Summed items carry their formula in each of columns C to E; input items get none
                // and are typed in.
                dc.FormulaExp.Zz = SumFormula(col, item.parts);
            }
        }
    }
    r->MergeArea({0, rows - 1, 1, 5});
    TMainCell& signatures = Text(
        *r, rows - 1, 0, "单位负责人：            统计负责人：            填表人：            报出日期：");
    signatures.GetLayout().HorizontalAlign = api::TLayout::haRight;
    // The report date is column F of the last row, cell F28, which the posting loop fills as
    // YYYYMMDD text.
    TDataCell& reported = Data(*r, rows - 1, 5, api::dtD, 8);
    reported.DateFormat = 3;  // YYYY-MM-DD
    // The tax report reads this one: a change here recalculates it before the save.
    r->RelationshipRps = "SF";
    r->IsAutoSum = 1;
    // The audit lines use JyRow's cell rows: C4 is item 1, C17 to C19 are items 14 to 16, C20 and
    // C21 are items 17 and 18, and C23 is item 20.
    AddAudit(*r, "C4=C5+C6", "营业收入应等于主营业务收入与其他业务收入之和");
    AddAudit(*r, "C19=C17-C18", "利润总额减所得税费用应等于净利润");
    AddAudit(*r, "D4>=C4", "本年累计营业收入不能小于本月数");
    AddAudit(*r, "C20>=C21", "资产总计不能小于负债合计");
    AddAudit(*r, "C23>=0", "从业人员期末人数不能为负");
    r->IndexCells();
    return r;
}

// The month's inputs of a base unit (1-based unit number u, month m), 2 decimals.
std::map<int, double> BaseInputs(int u, int m)
{
    // Every input is rounded to cents, so the sums over units and months agree with the
    // two-decimal texts posted into the cells.
    const auto round2 = [](double v) { return std::round(v * 100) / 100; };
    std::map<int, double> v;
    // For u = 1 and m = 1: main income 552, other income 23, income 575 and main cost 0.72 * 552 =
    // 397.44.
    v[2] = round2(500 + 40.0 * u + 12.0 * m);
    v[3] = round2(20 + 2.0 * u + m);
    const double income = v[2] + v[3];
    v[5] = round2(0.72 * v[2]);
    v[6] = round2(0.5 * v[3]);
    v[7] = round2(0.012 * income);
    v[8] = round2(0.04 * income);
    v[9] = round2(0.05 * income);
    v[10] = round2(3 + 0.2 * u);
    // Only input items are set here; the items with parts are left to WithSums.
    v[12] = 1.5;
    v[13] = round2(0.8 + 0.1 * (m % 3));
    const double operating = income - v[5] - v[6] - v[7] - v[8] - v[9] - v[10];
    // The income tax is a quarter of the profit that items 11 and 14 will give from these same
    // inputs.
    v[15] = round2(0.25 * (operating + v[12] - v[13]));
    v[17] = round2(3000 + 300.0 * u + 10.0 * m);
    v[18] = round2(0.55 * v[17]);
    v[20] = 120 + 15 * u + m % 4;
    v[21] = round2(0.6 * v[20]);
    v[22] = round2(0.13 * (income - v[5] - v[6]));
    v[23] = round2(0.03 * income);
    // The export value is nonzero only for u = 3, 6 and 9.
    v[24] = u % 3 == 0 ? round2(0.2 * v[2]) : 0;
    return v;
}

// Every item's value from the inputs, the sums by the items' formulas.
std::map<int, double> WithSums(std::map<int, double> v)
{
    const auto& items = JyItems();
    // Items are visited in order, so item 11 uses items 1 and 4 once they are already summed, and
    // item 16 uses item 14; a part missing from the map reads as 0 through operator[].
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int item = static_cast<int>(i) + 1;
        if (items[i].parts.empty()) continue;
        double sum = 0;
        for (int p : items[i].parts) sum += p < 0 ? -v[-p] : v[p];
        v[item] = sum;
    }
    return v;
}

// ---- the tax report SF, read from JY ----

std::unique_ptr<TcalcRpf> Sf(TTask& task)
{
    auto r = NewReport(task, "SF", api::rkBasic, 9, 3);
    r->DetailName = "税费情况表";
    r->ColWidths = {220, 120, 120};
    Title(*r, 0, 3, "税费情况表", 16);
    r->RowHeights[0] = 40;
    Heading(*r, 1, {"项目", "本月数", "本年累计"});
    struct Row {
        const char* caption;
        std::string month, year;
    };
    // The month (C) and cumulative (D) columns of JY feed SF: item 1 income, item 22 VAT, item 7
    // taxes and surcharges, item 15 income tax. SF's cell rows 3 to 8 are grid rows 2 to 7.
    const Row rows[] = {
        {"营业收入", "JY->C4", "JY->D4"},
        {"应交增值税", "JY->C25", "JY->D25"},
        {"税金及附加", "JY->C10", "JY->D10"},
        {"所得税费用", "JY->C18", "JY->D18"},
        {"税费合计", "B4+B5+B6", "C4+C5+C6"},
        {"综合税负率(%)", "IF(B3<>0,B7/B3*100,0)", "IF(C3<>0,C7/C3*100,0)"},
    };
    for (int i = 0; i < 6; ++i) {
        SetBorders(Text(*r, 2 + i, 0, rows[i].caption));
        for (int c = 1; c < 3; ++c) {
            TDataCell& dc = Data(*r, 2 + i, c, api::dtN, 14, 2);
            dc.Havesprt = 1;
            // The burden rate in the last data row is left out of summing.
            dc.isAutoSum = i < 5 ? 1 : 0;
            dc.FormulaExp.Zz = c == 1 ? rows[i].month : rows[i].year;
            SetBorders(*r->GetCell(2 + i, c)->MainCell());
        }
    }
    r->MergeArea({0, 8, 1, 3});
    Text(*r, 8, 0, "注：本表数据取自企业经营情况表，由公式计算，不需录入。");
    AddAudit(*r, "B7=B4+B5+B6", "税费合计应等于各项税费之和");
    r->IsAutoSum = 1;
    r->IndexCells();
    return r;
}

// ---- the information report and the product report ----

std::unique_ptr<TcalcRpf> Xxb(TTask& task)
{
    auto r = NewReport(task, "XXB", api::rkBasic, 7, 2);
    r->DetailName = "企业基本情况";
    r->ColWidths = {130, 330};
    const char* captions[] = {"单位名称", "单位代码", "单位地址", "法定代表人",
                              "联系人",   "联系电话", "所属行业"};
    const int widths[] = {60, 18, 80, 20, 20, 20, 4};
    for (int i = 0; i < 7; ++i) {
        SetBorders(Text(*r, i, 0, captions[i]));
        TDataCell& dc = Data(*r, i, 1, api::dtC, widths[i]);
        SetBorders(*r->GetCell(i, 1)->MainCell());
        // The industry cell takes its value from the HY code table that WriteCodeTables writes;
        // its width of 4 holds codes such as "C31".
        if (i == 6) {
            dc.CodeName = "HY";
            dc.SetCodeInput(true);
        }
    }
    r->IndexCells();
    return r;
}

std::unique_ptr<TcalcRpf> Cp(TTask& task)
{
    auto r = NewReport(task, "CP", api::rkPlanar, 2, 6);
    r->DetailName = "主要产品明细表";
    r->ColWidths = {80, 180, 70, 90, 90, 110};
    Heading(*r, 0, {"产品代码", "产品名称", "计量单位", "产量", "销售量", "销售额(万元)"});
    // The product code cell takes its value from CPDM, and D2KeyCells "A2" below keys each row of
    // the variable-length report by this cell.
    TDataCell& code = Data(*r, 1, 0, api::dtC, 4);
    code.CodeName = "CPDM";
    code.SetCodeInput(true);
    Data(*r, 1, 1, api::dtC, 30);
    Data(*r, 1, 2, api::dtC, 6);
    // Quantities keep their own units when the amounts change theirs.
    for (int c : {3, 4}) {
        TDataCell& quantity = Data(*r, 1, c, api::dtN, 12, 0);
        quantity.isAutoSum = 1;
        quantity.IsUnitAdjust = 0;
    }
    Data(*r, 1, 5, api::dtN, 14, 2).isAutoSum = 1;
    for (int c = 0; c < 6; ++c) SetBorders(*r->GetCell(1, c)->MainCell());
    r->D2KeyCells = "A2";
    r->IsAutoSum = 1;
    r->IndexCells();
    return r;
}

struct TProduct {
    const char* code;
    const char* name;
    const char* unit;
};

// The posting loop picks product (unit index + k) % 6, so neighbouring enterprises share products;
// every code here also has to appear in CPDM.COD.
constexpr std::array<TProduct, 6> kProducts{{{"0101", "螺纹钢", "吨"},
                                             {"0102", "线材", "吨"},
                                             {"0201", "普通硅酸盐水泥", "吨"},
                                             {"0301", "纯碱", "吨"},
                                             {"0401", "集成电路", "万块"},
                                             {"0501", "棉纱", "吨"}}};

void WriteGbkLines(const std::string& file, const std::vector<std::string>& lines)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Each line is converted to GBK and ended with CRLF; the stream state is checked once after
    // all lines, so any failed write raises at that point.
    for (const std::string& line : lines) out << enc::Utf8ToGbk(line) << "\r\n";
    if (!out) throw Exception("sample code table not written: " + file);
}

void WriteCodeTables(const std::string& resource)
{
    // The leading line of each table is kept as it stands; entries follow as a code and a name
    // separated by a tab, and CPDM's carry a third column for the unit.
    WriteGbkLines(resource + "HY.COD",
                  {"1\t2", "A\t农、林、牧、渔业", "B\t采矿业", "C\t制造业", "C13\t农副食品加工业",
                   "C17\t纺织业", "C26\t化学原料和化学制品制造业", "C31\t黑色金属冶炼和压延加工业",
                   "C39\t计算机、通信和其他电子设备制造业", "G\t交通运输、仓储和邮政业"});
    std::vector<std::string> products{
        "2\t2", "01\t钢材\t吨", "02\t水泥\t吨", "03\t化工产品\t吨", "04\t电子产品\t万块", "05\t纺织品\t吨"};
    // The group codes 01 to 05 are followed by the six product codes that the CP rows use.
    for (const TProduct& p : kProducts)
        products.push_back(std::string(p.code) + "\t" + p.name + "\t" + p.unit);
    WriteGbkLines(resource + "CPDM.COD", products);
}

// One industry code per base unit, indexed by unit index minus 3; each one is an entry of HY.COD.
const char* kIndustries[] = {"C31", "C31", "C26", "C31", "C39", "C17", "C13", "C17", "C39", "G"};

}  // namespace

std::vector<std::string> ShowcasePeriods()
{
    std::vector<std::string> periods;
    // For m from 1 to 12, 202400 + m gives "202401" to "202412", and "--" is appended, e.g.
    // "202403--".
    for (int m = 1; m <= kMonths; ++m)
        periods.push_back(lib::ZeroPadLeft(std::to_string(2024 * 100 + m), 6) + "--");
    return periods;
}

void MakeShowcaseTask(const std::string& dir)
{
    const std::vector<TSampleUnit> units = ShowcaseUnits();
    const std::vector<std::string> periods = ShowcasePeriods();
    std::filesystem::create_directories(dir);
    const std::string folder = fs::CreateFolders(dir);

    TTask task;
    task.FileName = folder + "TASK.PRJ";
    task.Version = 1.0;
    task.Name = "SHOWCASE";
    task.Caption = "企业月度经营情况统计（样例）";
    task.BbqType = lib::bkMonth;
    task.XxbName = "XXB";
    task.UserNameCell = "B1";
    // The rounding balance shows the amounts in 百万元 (万元 / 100), two decimals kept.
    task.AdjustRate = 100;
    task.ReserveredDec = 2;
    task.Adjuststr = "计量单位：百万元";
    std::vector<std::unique_ptr<TcalcRpf>> reports;
    reports.push_back(Xxb(task));
    reports.push_back(Jy(task));
    reports.push_back(Sf(task));
    reports.push_back(Cp(task));
    // The task's report list follows the reports vector, the same order the posting code relies on
    // in reports[0] to reports[3].
    for (const auto& r : reports) task.Reports.push_back(api::TReportItem{r->Name});
    fs::CreateFolders(folder, "_Reports");
    for (auto& r : reports) r->SaveToFile(folder + "_Reports/" + r->Name + ".RPF");
    task.SaveToFile(task.FileName);
    WriteDesktopIni(folder, task.Caption);
    // Registered as the province's summary installation, so that the task opens without questions.
    api::TRegisterInfo& reg = *task.RegInfo;
    reg.Guid = "{6A1F3C52-7B0D-4E8A-9C21-5D4E3F2A1B00}";
    reg.MajorVersion = "{0C9D8E7F-1A2B-4C3D-8E5F-6A7B8C9D0E1F}";
    reg.MinorVersion = "{1D2E3F40-5A6B-4C7D-9E8F-0A1B2C3D4E5F}";
    reg.RegisterType = 0;
    // The registration names the province, the top summary unit, and is saved as task.ini and
    // Userinfo.ini in the task folder.
    reg.UserId = units[0].UserId;
    reg.UserName = units[0].UserName;
    reg.SaveToFiles(folder + "task.ini", folder + "Userinfo.ini");
    const std::string resource = fs::CreateFolders(folder, "_Resource");
    WriteCodeTables(resource);
    // The code tables have to be written before the dictionary loads them from that folder.
    task.CodeDictionary->LoadFromFolder(resource);  // code cells take their values through it

    // The province (empty Upid) counts its ten base units and each city its five; WriteUnitList
    // asks only for summary units.
    WriteUnitList(folder, units, [](const TSampleUnit& u) { return u.Upid.empty() ? 10 : 5; });

    // The month's values of every unit: base units from their inputs, summary units the sums of the base
    // units below them (the province all ten, each city its five).
    const auto below = [&units](int summary, int base) {
        // The province (index 0) is above every base unit; a city is above only the base units
        // whose Upid is its code.
        return summary == 0 ||
               units[static_cast<std::size_t>(base)].Upid == units[static_cast<std::size_t>(summary)].UserId;
    };
    const auto monthValues = [&](int unit, int month) {
        std::map<int, double> v;
        for (int b = 3; b < static_cast<int>(units.size()); ++b) {
            // A base unit takes only its own inputs, while a summary unit takes those of every
            // base unit below it; the sums are then formed from the summed inputs.
            if (unit >= 3 ? b != unit : !below(unit, b)) continue;
            // BaseInputs takes the base unit's 1-based number b - 2, so unit index 3 is u = 1.
            for (const auto& [item, x] : BaseInputs(b - 2, month)) v[item] += x;
        }
        return WithSums(v);
    };
    const auto& items = JyItems();
    // Last year's cumulative inputs: 92 % of this year's, rounded for each base unit and summed like the
    // months, so that summarising again changes nothing.
    const auto lastYearValues = [&](int unit, int month) {
        std::map<int, double> v;
        for (int b = 3; b < static_cast<int>(units.size()); ++b) {
            if (unit >= 3 ? b != unit : !below(unit, b)) continue;
            std::map<int, double> year;
            for (int m = 1; m <= month; ++m)
                for (const auto& [item, x] : BaseInputs(b - 2, m))
                    year[item] = items[static_cast<std::size_t>(item - 1)].stock ? x : year[item] + x;
            for (const auto& [item, x] : year)
                v[item] += items[static_cast<std::size_t>(item - 1)].integer ? std::round(x * 0.92)
                                                                             : std::round(x * 92) / 100;
        }
        return WithSums(v);
    };

    // Every report's data table has to be open before any LoadCurrentRecord or PostCurrentRecord
    // below.
    for (auto& r : reports) r->OpenDataTable();
    TReport& xxb = *reports[0];
    TReport& jy = *reports[1];
    TReport& sf = *reports[2];
    TReport& cp = *reports[3];
    // The showcase's change log: each enterprise corrected two December figures of JY before reporting,
    // so that "数据修改日志" has rows to show (only "SD" tasks log edits as they are made).
    std::vector<api::TChangeLogRow> corrections;
    for (std::size_t u = 0; u < units.size(); ++u) {
        const TSampleUnit& unit = units[u];
        const int ui = static_cast<int>(u);
        // The unit's running year total is restarted for each unit, since units form the outer
        // loop; stock items are replaced each month instead of added.
        std::map<int, double> year;
        for (int m = 1; m <= kMonths; ++m) {
            task.CurrentBbq = periods[static_cast<std::size_t>(m - 1)];
            task.CurrentUserid = unit.UserId;
            task.CurrentUpid = unit.Upid;
            task.CurrentBtype = unit.Btype;

            xxb.LoadCurrentRecord(0);
            // The district follows the Upid prefix "3201"; summary units get an empty address,
            // legal representative and industry.
            const std::string district = ui < 3 ? "" : (unit.Upid.rfind("3201", 0) == 0 ? "南京市" : "苏州市");
            const std::string values[] = {
                unit.UserName,
                unit.UserId,
                ui < 3 ? "" : district + "人民路" + std::to_string(100 + 7 * ui) + "号",
                ui < 3 ? "" : "张伟",
                ui < 3 ? "统计科" : "李娜",
                "025-8" + std::to_string(3300000 + ui * 17),
                ui < 3 ? "" : kIndustries[u - 3]};
            for (std::size_t i = 0; i < 7; ++i) xxb.DataCells[i]->SetText(values[i]);
            // XXB holds one record per period and unit: when none is found, a key record is
            // appended first, and Modified is set so that the post writes the texts.
            if (!xxb.LocateCurrentRecord())
                AppendKeyRecord(xxb.MainTable->Table(), task.CurrentBbq, unit.UserId, unit.Btype,
                                unit.UserName, unit.Upid);
            xxb.Modified = 1;
            xxb.PostCurrentRecord();

            const std::map<int, double> month = monthValues(ui, m);
            jy.LoadCurrentRecord(0);
            for (std::size_t i = 0; i < items.size(); ++i) {
                const int item = static_cast<int>(i) + 1;
                year[item] = items[i].stock ? month.at(item) : year[item] + month.at(item);
            }
            const std::map<int, double> lastYear = lastYearValues(ui, m);
            for (std::size_t i = 0; i < items.size(); ++i) {
                const int item = static_cast<int>(i) + 1;
                // c, d and e are the month, this year's cumulative and last year's cumulative for
                // columns C, D and E.
                const double c = month.at(item), d = year[item], e = lastYear.at(item);
                const int row = JyRow(item);
                const auto put = [&](char col, double v) {
                    jy.FindDataCell(Cell(col, row))
                        ->SetText(items[i].integer && col != 'F' ? std::to_string(std::lround(v)) : Num(v));
                };
                put('C', c);
                // Only in December, for base units and items 2 and 3 (cells C5 and C6).
                if (m == kMonths && ui >= 3 && (item == 2 || item == 3)) {
                    TDataCell& cell = *jy.FindDataCell(Cell('C', row));
                    const std::string cellName = "JY->" + Cell('C', row);
                    // The log row carries the cell's value, read after its text was set, and 90 %
                    // of the month's figure rounded to cents.
                    corrections.push_back({task.CurrentBbq, unit.UserId, unit.Btype, reg.UserId,
                                           "SHOWCASE-PC", unit.UserName, "JY", cellName, cell.Value,
                                           Num(std::round(c * 90) / 100), 45665.4 + 0.01 * ui, ""});
                }
                put('D', d);
                put('E', e);
                put('F', e != 0 ? (d - e) / e * 100 : 0);
            }
            // Reported on the tenth of the following month.
            jy.FindDataCell(Cell('F', JyRow(static_cast<int>(items.size())) + 1))
                ->SetText(std::to_string(m == kMonths ? 2025 : 2024) +
                          lib::ZeroPadLeft(std::to_string(m % kMonths + 1), 2) + "10");
            // The date text gives, e.g., "20240410" for m = 3 and "20250110" for m = 12.
            jy.Modified = 1;
            jy.PostCurrentRecord();

            sf.LoadCurrentRecord(0);
            // The tax sum adds VAT (22), taxes and surcharges (7) and income tax (15), for the
            // month (k = 0, column B) and the year (k = 1, column C); the cells get the values
            // SF's formulas would give.
            const double taxes[2] = {month.at(22) + month.at(7) + month.at(15), year[22] + year[7] + year[15]};
            const double incomes[2] = {month.at(1), year[1]};
            const int sources[] = {1, 22, 7, 15};
            for (int k = 0; k < 2; ++k) {
                const char col = k == 0 ? 'B' : 'C';
                for (int i = 0; i < 4; ++i)
                    sf.FindDataCell(Cell(col, 3 + i))
                        ->SetText(Num(k == 0 ? month.at(sources[i]) : year[sources[i]]));
                sf.FindDataCell(Cell(col, 7))->SetText(Num(taxes[k]));
                sf.FindDataCell(Cell(col, 8))->SetText(Num(incomes[k] != 0 ? taxes[k] / incomes[k] * 100 : 0));
            }
            sf.Modified = 1;
            sf.PostCurrentRecord();

            // Products: two of the unit's own for a base unit; none for summary units, which sum them.
            if (ui < 3) continue;
            xbase::Table& rows = *cp.MainTable->Table();
            for (int k = 0; k < 2; ++k) {
                // For ui = 3 in month 1 this gives products "0301" and "0401", produced 4050 and
                // 4350, and sold 3848 and 4133 after rounding 95 %; the amount is 35 % of the
                // unrounded sales.
                const TProduct& p = kProducts[static_cast<std::size_t>((ui + k) % kProducts.size())];
                const double made = 1000.0 * (ui + 1) + 50.0 * m + 300.0 * k;
                // Each product is a new record appended with the period and unit key, then filled
                // field by field through the data cells' field names and flushed; a nonzero flush
                // code raises.
                const int rec = AppendKeyRecord(&rows, task.CurrentBbq, unit.UserId, unit.Btype, "", "");
                DbfGoRecord(rows, rec);
                const std::string texts[] = {p.code,
                                             p.name,
                                             p.unit,
                                             std::to_string(std::lround(made)),
                                             std::to_string(std::lround(made * 0.95)),
                                             Num(made * 0.95 * 0.35)};
                for (std::size_t c = 0; c < 6; ++c)
                    RecSetField(rows, cp.DataCells[c]->GetDbFieldName(), texts[c]);
                if (int rc = rows.Flush())
                    throw xbase::XbaseError(rc, "sample rows not written: " + rows.Path());
            }
        }
    }
    api::TUpdatelogTable log;
    // The change log goes to the file that GetChangeLogFileName names for this task folder.
    log.FileNameOverride = api::GetChangeLogFileName(folder);
    log.Open();
    for (const api::TChangeLogRow& row : corrections) log.WriteRow(row);
}

}  // namespace qs::sample
