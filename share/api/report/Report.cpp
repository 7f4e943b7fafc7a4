/*
 * Holds a report: its grid of cells, its head cells, the cell lists that point into them, its
 * tables and datasets, and its options. The constructor and InitFields set defaults. The
 * destructor detaches the report from undo and its listeners, then frees everything through
 * FreeOwned. Options live as lines of property text. LoadProperties reads keys from those lines
 * into fields, and StoreProperties writes the fields back into the same lines. Calculation hooks
 * have neutral defaults here. The kind table gives each kind its display name and type name.
 */
#include "share/api/report/Report.h"

#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/Printers.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Picture.h"
#include "share/api/report/ReportStream.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/DynamicAnalysis.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <iterator>

namespace qs::api {

namespace {

struct KindInfo {
    const char* name;
    const char* typeName;
};
// This table is indexed directly by the kind number, so its rows must stay in the order of the
// kind values. The last row has no type name, and GetTypeName turns that into an empty string.
constexpr KindInfo kKinds[] = {
    {"基本表", "basic"},
    {"变长表", "planar"},
    {"固定统计分析表", "RPType_FormatCal"},
    {"清单列表", "RpType_QueryList"},
    {"横向列表", "RpType_HoriList"},
    {"浮动分析表", "RpType_FloatFormatCal"},
    {"视图表", "RpType_View"},
    {"多维分析表", nullptr},
};

// Text made only of spaces counts as blank, as well as empty text.
bool IsBlank(const std::string& s) { return lib::Trim(s).empty(); }

// An integer key of the property text: absent or no number leaves the value; a decimal text is rounded.
void ReadIntKey(const std::string& text, const char* key, std::int32_t& value)
{
    const std::string v = lib::GetOpt(text, key);
    long double number = 0;
    // Non-numeric text such as "abc" fails TryStrToFloat and leaves value alone. A decimal such as
    // "2.6" is rounded to 3.
    if (!v.empty() && lib::TryStrToFloat(v, number)) value = lib::StrToIntRound(v, value);
}

}  // namespace

const char* ReportKindName(int kind)
{
    // Negative kinds and kinds past the table both give nullptr, never an out-of-range read.
    return kind >= 0 && kind < static_cast<int>(std::size(kKinds)) ? kKinds[kind].name : nullptr;
}

const char* ReportKindTypeName(int kind)
{
    return kind >= 0 && kind < static_cast<int>(std::size(kKinds)) ? kKinds[kind].typeName : nullptr;
}

// ---- lifecycle ----

TReport::TReport(TTask* task) { InitFields(task); }

TReport::~TReport()
{
    // Undo and listeners are told before FreeOwned runs, so the report's contents are still in
    // place while they react.
    ForgetUndoObject(this);
    NotifyReportClosing(*this);
    FreeOwned();
}

// Row heights and column widths are left as they are here. SetGridSize assigns them again for the
// new size.
void TReport::FreeGrid()
{
    Cells.clear();
    RowCount = 0;
    ColCount = 0;
}

void TReport::FreeHeadCells() { HeadCells.clear(); }

void TReport::FreeOwned()
{
    // Cell lists observe the cells: clear them before the cells go.
    if (Task && std::find(DataCells.begin(), DataCells.end(), Task->TaxAuthorityCell) != DataCells.end())
        Task->TaxAuthorityCell = nullptr;
    DataCells.clear();
    FormulaCells.clear();
    KeyCells.clear();
    MainIndexCells.clear();
    IndicatorObjects.clear();
    HzCodeCell = nullptr;
    // The earlier-period buffers point at data cells: they go with the grid.
    PrevPeriodBuffers.clear();
    // Head cells are freed before the grid, and both go after every list that points at their
    // cells.
    FreeHeadCells();
    FreeGrid();
    Pictures.clear();
    Fxqs.clear();
    CurrentTable = nullptr;
    Datasets.clear();
    NationalTaxTable.reset();
    LocalTaxTable.reset();
    ForeignTaxTable.reset();
    MainDatasetTable.reset();
    MainTable.reset();
    CompiledAudits.Clear();  // may refer to items of AuditItems
    AuditItems.Clear();
    BalanceRoots.clear();
    DelayBalanceRoots.clear();
    FontNames.clear();
    PropsText.clear();
    Specialcodelist.clear();
    addprops.Clear();
    AnalyseObj.reset();
}

void TReport::InitFields(TTask* task)
{
    // What the report keeps across a reload in place stays: its name (the file's, not in the stream), the
    // sheet's window and repaint hook, and the editing state the sheet holds.
    Modified = 0;
    OnBeforeSaveCell = nullptr;
    OnAfterSaveCell = nullptr;
    // Both substitute flags are set through the setter so that they start equal.
    SetUseSubstitute(false);
    AnalyseOptionsLoaded = 0;
    AnalysisId.clear();
    RowHeights.clear();
    ColWidths.clear();
    Origin = {};
    Task = task;
    ZoomX = ZoomY = 1.0f;
    NeedSubmit = NeedHandRound = 0;
    useColorPlanColor = 0;
    DetailName.clear();
    Alias.clear();
    Kind = rkBasic;
    D2KeyCells.clear();
    SortByKeyCell = SpareFlag = PrintZero = IsAutoSum = hzneedxiaoji = 0;
    D2GatherType = 0;
    D2HZCodeCellName.clear();
    D2SubHJ = 0;
    PrintOption = lib::TPrintOption{};
    // The print options are first reset to a fresh value, then given the default printer.
    PrintOption.PrinterName = lib::DefaultPrinterName();
    Color = 0xFFFFFF;
    ColorPlan = kDefaultColorPlan;
    DataCellmode = FixCellMode = ColorRow = 0;
    FixCellDefaultColor = 1;
    ExpCalcSequence.clear();
    Selection = {};
    FixRowCol = {};
    viewRate = 5;
    MaxCellUniqueId = 0;
    NextCellId = -1;
    RelationshipRps.clear();
    dispcondition.clear();
    DispConditionHz.clear();
    EditableCellNames.clear();
    AuditItemsLinked = 0;
    TaskVersionStamp.clear();
    Planar_DataRowHeight = 30;
    SavedDataRowHeight = 0;
    CalcEnabled = 1;
    SourceReport = ResultReport = nullptr;
    IsVisible = 1;
    PlanarGatherFilter = {};
    NeedAdjust = 1;
    TailText.clear();
    AdjustDatahead.clear();
    D2mainindexdef.clear();
    // This is the same default that GetGroupName falls back to when Groupname is empty.
    Groupname = "分析报表";
    IsTempIndicatorReport = IsSameUnitReport = FactoryFlag1 = FactoryFlag2 = IsAuditNoteReport = 0;
    ShowSortText = SuspendFlag = 0;
    AutoFloatSave = 1;
    KeyCellNames.clear();
    AutoAddCode = AutoCopyPrior = 0;
    CodeDispOption = {};
    Code_AddUser_Option = {};
    RowDisplayexp = {};
    FirstDataCellRow = -1;
}

// ---- behaviour the calculating report supplies ----

void TReport::RecalcAfterChange(TDataCell& /*cell*/) {}
// The base report treats every cell as calculable and enabled and none as out of range.
// Expressions evaluate to empty text.
bool TReport::IsCellCalculable(const TDataCell& /*cell*/) { return true; }
bool TReport::IsCellEnabled(const TDataCell& /*cell*/) { return true; }
void TReport::ApplyDefaultValues(bool /*all*/) {}
bool TReport::IsOutOfDataRange(TDataCell& /*cell*/) { return false; }
std::string TReport::EvaluateExpression(const std::string& /*compiled*/) { return {}; }

// ---- kinds and titles ----

std::string TReport::GetTitle(int mode) const
{
    // Mode 1 picks Alias, mode 2 DetailName, any other mode Name. For example, mode 1 with an
    // Alias of "  " falls back to Name.
    const std::string& chosen = mode == 1 ? Alias : mode == 2 ? DetailName : Name;
    return IsBlank(chosen) ? Name : chosen;
}

std::string TReport::GetGroupName() const
{
    // Basic kinds always get the fixed group name, whatever Groupname holds.
    if (IsBasicKind()) return "基本报表";
    return Groupname.empty() ? "分析报表" : Groupname;
}

std::string TReport::GetTypeName() const
{
    // The xxb check comes before the kind table, so it overrides any kind's type name.
    if (IsXxb()) return "xxb";
    const char* name = ReportKindTypeName(Kind);
    return name ? name : std::string();
}

void TReport::SetUseSubstitute(bool value)
{
    // Both flags change together here, and GetAnalyseObj reads only UseSubstitute2.
    UseSubstitute = value;
    UseSubstitute2 = value;
}

TanalyseObj* TReport::GetAnalyseObj() const
{
    // The substitute is used only when the flag is set and the pointer is non-null. Otherwise the
    // report's own object is returned, which may be null.
    return UseSubstitute2 && SubstituteAnalyseObj ? SubstituteAnalyseObj : AnalyseObj.get();
}

bool TReport::IsStandaloneFormatCalc() const
{
    // A formula-calculation report counts as standalone only when it has no active substitute and
    // no source report.
    return Kind == rkFormatCal && !(UseSubstitute2 && SubstituteAnalyseObj) && !SourceReport;
}

bool TReport::IsSummaryUnitData() const
{
    // The task's current Btype is trimmed first, so " 9 " matches too.
    return Task && IsBasicKind() && lib::Trim(Task->CurrentBtype) == "9";
}

std::string TReport::GetAnalysePeriodCaption() const
{
    IAnalysisSeam& analysis = Seam<IAnalysisSeam>();
    // A substitute takes its caption from the analysis seam. Without one, the caption comes from
    // the own object's filter, or is empty when there is none.
    if (UseSubstitute2 && SubstituteAnalyseObj)
        return analysis.GetSubstitutePeriodCaption(*SubstituteAnalyseObj);
    const IAnalyseFilter* filter = AnalyseObj ? AnalyseObj->Filter() : nullptr;
    return filter ? analysis.GetRangePeriodCaption(*filter) : std::string();
}

std::string TReport::GetSubstituteFileName() const
{
    if (!UseSubstitute2) return {};
    // A substitute that is not a dynamic analysis object yields an empty file name.
    const auto* dynamic = dynamic_cast<const TdynamicAnalyseObj*>(SubstituteAnalyseObj);
    return dynamic ? dynamic->GetFileName() : std::string();
}

void TReport::AssertAssigned(const void* object, const std::string& what)
{
    if (!object) throw Exception(what + texts::kNotAssigned);
}

// ---- property text ----

std::string TReport::GetPropsText() const { return lib::JoinStrings(PropsText, "\r\n"); }

// Splitting the text into lines is the reverse of the CRLF join in GetPropsText. LoadProperties
// and StoreProperties both go through this pair.
void TReport::SetPropsText(const std::string& text) { PropsText = lib::SplitTextLines(text); }

void TReport::LoadProperties()
{
    const std::string text = GetPropsText();
    D2mainindexdef = lib::GetOpt(text, "D2mainindexdef");
    AdjustDatahead = lib::GetOpt(text, "AdjustDatahead");
    BalanceRoots.clear();
    lib::GetOptList("BalanceRoots", BalanceRoots, text);
    DelayBalanceRoots.clear();
    lib::GetOptList("DelayBalanceRoots", DelayBalanceRoots, text);
    dispcondition = lib::GetOpt(text, "dispcondition");

    // Absent or non-numeric print keys keep the values the print options already hold.
    ReadIntKey(text, "FloatRowCount", PrintOption.FloatRowCount);
    ReadIntKey(text, "FloatColCount", PrintOption.FloatColCount);
    ReadIntKey(text, "FixRowCount", PrintOption.FixRowCount);
    ReadIntKey(text, "FixColCount", PrintOption.FixColCount);
    std::string value;
    // MultiPage is true only for the exact lower-case "true". ColorRow below is compared after
    // lower-casing.
    if (lib::FindListOption(text, "MultiPage", value)) PrintOption.MultiPage = value == "true";
    ReadIntKey(text, "PageType", PrintOption.PageType);
    ReadIntKey(text, "PageSizex", PrintOption.PageSizex);
    ReadIntKey(text, "PageSizey", PrintOption.PageSizey);
    if (lib::FindListOption(text, "PrinterName", value)) PrintOption.PrinterName = value;

    ColorRow = enc::AsciiLower(lib::GetOpt(text, "ColorRow")) == "true";
    AnalysisId = lib::GetOpt(text, "AnalysisId");
    value = lib::GetOpt(text, "useColorPlanColor");
    // A blank or absent useColorPlanColor counts as true. Only any other text is compared with
    // "TRUE".
    useColorPlanColor = IsBlank(value) || enc::AsciiUpper(value) == "TRUE";
    // addprops is replaced only when its key is present, and kept otherwise.
    if (lib::FindListOption(text, "addprops", value)) {
        addprops.Clear();
        addprops.SetText(value);
    }

    // These keys are read only for planar reports. flag is reused across the three boolean keys
    // and copied into its field after each read.
    if (IsPlanar()) {
        lib::GetOptByte(text, "CodeDispOption.mode", CodeDispOption.Mode);
        lib::GetOptByte(text, "CodeDispOption.level", CodeDispOption.Level);
        bool flag = false;
        lib::GetOptBool(text, "AutoAddCode", flag, false);
        AutoAddCode = flag;
        lib::GetOptBool(text, "AutoCopyPrior", flag, false);
        AutoCopyPrior = flag;
        lib::GetOptByte(text, "Code_AddUser_Option.mode", Code_AddUser_Option.Mode);
        lib::GetOptByte(text, "Code_AddUser_Option.level", Code_AddUser_Option.Level);
        RowDisplayexp = {};
        lib::GetOptExp(text, "RowDisplayexp", RowDisplayexp);
        lib::GetOptBool(text, "hzneedxiaoji", flag, true);
        hzneedxiaoji = flag;
    }
}

void TReport::StoreProperties()
{
    // Font names are rebuilt from the cells first. Analysis options are written into the lines
    // before they are joined, so the keys below land in text that already holds them.
    RebuildFontNames();
    if (IsAnalysisKind())
        if (const TanalyseObj* object = GetAnalyseObj()) TanalyseObj::SaveOptionsToLines(*object, PropsText);
    std::string text = GetPropsText();
    lib::PutOpt(text, "AdjustDatahead", AdjustDatahead);
    lib::PutOptList("BalanceRoots", BalanceRoots, text);
    lib::PutOptList("DelayBalanceRoots", DelayBalanceRoots, text);
    lib::PutOpt(text, "dispcondition", dispcondition);
    lib::PutOptInt(text, "FloatRowCount", PrintOption.FloatRowCount);
    lib::PutOptInt(text, "FloatColCount", PrintOption.FloatColCount);
    lib::PutOptInt(text, "FixRowCount", PrintOption.FixRowCount);
    lib::PutOptInt(text, "FixColCount", PrintOption.FixColCount);
    lib::PutOpt(text, "MultiPage", PrintOption.MultiPage ? "true" : "false");
    lib::PutOptInt(text, "PageType", PrintOption.PageType);
    lib::PutOptInt(text, "PageSizex", PrintOption.PageSizex);
    lib::PutOptInt(text, "PageSizey", PrintOption.PageSizey);
    lib::PutOpt(text, "PrinterName", PrintOption.PrinterName);
    lib::PutOptBool(text, "ColorRow", ColorRow != 0);
    lib::PutOpt(text, "AnalysisId", AnalysisId);
    lib::PutOptBool(text, "useColorPlanColor", useColorPlanColor != 0);
    lib::PutOpt(text, "addprops", addprops.GetText());
    if (IsPlanar()) {
        lib::PutOptByte(text, "CodeDispOption.mode", CodeDispOption.Mode);
        lib::PutOptByte(text, "CodeDispOption.level", CodeDispOption.Level);
        lib::PutOptBool(text, "AutoAddCode", AutoAddCode != 0);
        lib::PutOptBool(text, "AutoCopyPrior", AutoCopyPrior != 0);
        lib::PutOptByte(text, "Code_AddUser_Option.mode", Code_AddUser_Option.Mode);
        lib::PutOptByte(text, "Code_AddUser_Option.level", Code_AddUser_Option.Level);
        lib::PutOptExp(text, "RowDisplayexp", RowDisplayexp);
        lib::PutOptBool(text, "hzneedxiaoji", hzneedxiaoji != 0);
    }
    // The edited text goes back into PropsText as lines, replacing the lines it was built from.
    SetPropsText(text);
}

// ---- cells ----

TCell* TReport::GetCell(int row, int col) const
{
    // Each row's length is checked on its own, so a short row gives nullptr rather than a read
    // past its end.
    if (row < 0 || col < 0 || row >= static_cast<int>(Cells.size())) return nullptr;
    const auto& line = Cells[row];
    return col < static_cast<int>(line.size()) ? line[col].get() : nullptr;
}

bool TReport::IsMainCellAt(int row, int col) const
{
    const TCell* cell = GetCell(row, col);
    return cell && cell->IsMaincell();
}

void TReport::SetGridSize(int rowCount, int colCount)
{
    // The counts are stored as 16-bit values below, so anything above 0xFFFF would be truncated.
    if (rowCount < 0 || colCount < 0 || rowCount > 0xFFFF || colCount > 0xFFFF)
        throw Exception("invalid grid size");
    FreeGrid();
    Cells.resize(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        Cells[r].reserve(colCount);
        for (int c = 0; c < colCount; ++c) {
            auto cell = std::make_unique<TCell>(this);
            cell->Row = r;
            cell->Col = c;
            // Every new cell starts with all four edges set. The last row and last column are
            // marked as well.
            cell->Flags = cfTopEdge | cfLeftEdge | cfBottomEdge | cfRightEdge;
            if (r == rowCount - 1) cell->Flags |= cfLastRow;
            if (c == colCount - 1) cell->Flags |= cfLastCol;
            Cells[r].push_back(std::move(cell));
        }
    }
    RowCount = static_cast<std::uint16_t>(rowCount);
    ColCount = static_cast<std::uint16_t>(colCount);
    RowHeights.assign(rowCount, 0);
    ColWidths.assign(colCount, 0);
}

THeadCell* TReport::FindHeadCell(const std::string& name) const
{
    // Names compare without regard to case. With duplicate names, the first head cell added wins.
    for (const auto& [key, cell] : HeadCells)
        if (enc::SameText(key, name)) return cell.get();
    return nullptr;
}

void TReport::CollectSelectedNumericCells(std::vector<TDataCell*>& list) const
{
    for (TDataCell* cell : DataCells) {
        if (!cell || !cell->MainCell || !cell->MainCell->Selected) continue;
        if (const char type = cell->GetTypeChar(); type == 'I' || type == 'N') list.push_back(cell);
    }
}

void TReport::RefreshDisplayTexts()
{
    for (TDataCell* cell : DataCells)
        if (cell) cell->RefreshDisplayText();
}

void TReport::RefreshHeadCells()
{
    for (const auto& entry : HeadCells)
        if (TMainCell* main = entry.second->OwnMainCell.get(); main && main->DataCell)
            main->DataCell->RefreshDisplayText();
}

void TReport::SetDelayBalanceForSelection(bool add)
{
    for (const auto& line : Cells)
        for (const auto& cell : line) {
            const TMainCell* main = cell->IsMaincell() ? cell->OwnMainCell.get() : nullptr;
            if (!main || !main->Selected) continue;
            const std::string name = main->GetName();
            // The name is looked up without regard to case. Adding skips names already listed, and
            // removing erases only the first match.
            const auto listed =
                std::find_if(DelayBalanceRoots.begin(), DelayBalanceRoots.end(),
                             [&name](const std::string& root) { return enc::SameText(root, name); });
            if (add && listed == DelayBalanceRoots.end()) DelayBalanceRoots.push_back(name);
            if (!add && listed != DelayBalanceRoots.end()) DelayBalanceRoots.erase(listed);
        }
}

THeadCell& TReport::AddHeadCell(const std::string& name)
{
    auto cell = std::make_unique<THeadCell>(this);
    // The reference is taken before the move. Moving the unique_ptr leaves the object where it is,
    // so the reference stays valid.
    THeadCell& ref = *cell;
    ref.HeadMainCell()->Name = name;
    // Names are not checked for duplicates here, so FindHeadCell returns the earliest head cell
    // with a given name.
    HeadCells.emplace_back(name, std::move(cell));
    return ref;
}

void TReport::RebuildFontNames()
{
    FontNames.clear();
    // Each font name is kept once, compared exactly. Head cells come first, then the grid's main
    // cells row by row.
    const auto add = [this](const TMainCell* main) {
        if (main && std::find(FontNames.begin(), FontNames.end(), main->Font.Name) == FontNames.end())
            FontNames.push_back(main->Font.Name);
    };
    for (const auto& entry : HeadCells) add(entry.second->OwnMainCell.get());
    for (const auto& line : Cells)
        for (const auto& cell : line)
            if (cell->IsMaincell()) add(cell->OwnMainCell.get());
}

}  // namespace qs::api
