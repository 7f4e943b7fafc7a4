// A report sheet of a task: its grid of cells, header and footer cells, page, colour and print settings,
// property text, analysis object and the lists the cells are indexed into.
#pragma once

#include "lib/AuditItem.h"
#include "lib/Records.h"
#include "lib/StringMap.h"
#include "share/api/report/AnalyseObj.h"
#include "share/api/report/CellRange.h"
#include "share/api/report/Condition.h"
#include "share/api/report/LinkObj.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::ui {
class ICanvas;
}  // namespace qs::ui

namespace qs::api {

class TCell;
class TDataCell;
class THeadCell;
class THeadMainCell;
class TMainCell;
class TTask;
class TRPpicture;
class TFXQ;
class TRpDataset;
class TCode;

enum TReportKind : std::uint8_t {
    rkBasic = 0,           // 基本表
    rkPlanar = 1,          // 变长表
    rkFormatCal = 2,       // 固定统计分析表
    rkQueryList = 3,       // 清单列表
    rkHoriList = 4,        // 横向列表
    rkFloatFormatCal = 5,  // 浮动分析表
    rkView = 6,            // 视图表
    rkOlap = 7,            // 多维分析表 (only named)
};

const char* ReportKindName(int kind);      // the name shown; nullptr outside 0..7
const char* ReportKindTypeName(int kind);  // the type name of structure digests; nullptr for 7 and others

// How codes are offered: 0 all codes, 1 from the top level down to Level, 2 leaf codes only.
struct TCodeDispOption {
    std::uint8_t Mode = 0;
    std::string Text;  // captions of the three choices, set by the property dialog; never stored
    std::uint8_t Level = 0;
};

// The two flags of the task's BalanceMode.
inline constexpr std::uint8_t kBalanceBasicReports = 0x01;
inline constexpr std::uint8_t kBalanceCalcSheets = 0x02;

// The sheet window that shows a report (the workbook's); the model only keeps it for the workbook.
class IReportView {
public:
    virtual ~IReportView() = default;
};

class TReport {
public:
    explicit TReport(TTask* task);
    virtual ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // Recalculates what depends on the cell (the calculating subclass does).
    virtual void RecalcAfterChange(TDataCell& cell);
    virtual bool IsCellCalculable(const TDataCell& cell);
    // Whether the cell's calculation condition holds (the calculating subclass evaluates it).
    virtual bool IsCellEnabled(const TDataCell& cell);
    virtual void ApplyDefaultValues(bool all);
    // Whether the data cell's value fails its value-range condition (the calculating subclass evaluates
    // it; the report itself finds no failure).
    virtual bool IsOutOfDataRange(TDataCell& cell);
    // Evaluates a compiled expression on this report and gives the result text ("TRUE", "T", a number,
    // ...). The report itself cannot calculate: it answers "" (nothing holds); the calculating subclass
    // evaluates.
    virtual std::string EvaluateExpression(const std::string& compiled);

    // Frees what the report owns and sets every field to its value at creation; with a following stream
    // read it reloads the report in place (sheets keep the object).
    void FreeOwned();
    void InitFields(TTask* task);
    void FreeGrid();
    void FreeHeadCells();

    // Kinds and titles.
    bool IsBasicKind() const { return Kind == rkBasic || Kind == rkPlanar; }
    bool IsAnalysisKind() const { return !IsBasicKind(); }
    bool IsPlanar() const { return Kind == rkPlanar || Kind == rkQueryList; }
    bool IsCalcSheetKind() const { return Kind == rkFormatCal || Kind == rkView; }
    // 1 the alias, 2 the detailed name, otherwise the name; a blank choice falls back to the name.
    std::string GetTitle(int mode) const;
    std::string GetGroupName() const;
    // The report's structure digest: every data cell's name, type letter, decimals and width (D as 12, L as
    // 8), then "ShortName", "ReportType" and for the information report "usernamecell". Raises when no
    // digest is installed.
    std::string GetStructureHash() const;
    // The task's analysis report group of that name, nullptr when none.
    TRpfGroup* GetRpfGroup() const;
    // The task's information report (信息表), by its name ignoring case.
    bool IsXxb() const;
    // The report shows magnitude-adjusted (rounding-balance) values: it takes part in rounding balance and
    // the task's balance mode covers its kind (kBalanceBasicReports for basic and variable-length reports,
    // kBalanceCalcSheets for the calculation-sheet kinds).
    bool IsUnitAdjusted() const;
    // The type name of structure digests: "xxb" for the information report, else by kind.
    std::string GetTypeName() const;
    void SetUseSubstitute(bool value);
    TanalyseObj* GetAnalyseObj() const;
    bool HasNoResultReport() const { return ResultReport == nullptr; }
    bool IsStandaloneFormatCalc() const;
    // A basic report showing the data of a summary unit (the task's current unit type "9").
    bool IsSummaryUnitData() const;
    // The caption of the report periods the analysis object covers: one period's caption, or the first
    // and last joined by "--"; '' without an analysis object or without the analysis subsystem.
    std::string GetAnalysePeriodCaption() const;
    // With a substitute analysis object (a dynamic analysis), the file of that analysis; else ''.
    std::string GetSubstituteFileName() const;

    // Files: <task folder>_Reports/<Name>.RPF; the shared audit-note report lies in the program folder's
    // "Auditnote/AUDITNOTE_SYS.RPF".
    std::string GetFileName() const;
    // Makes this report a copy of source through the report stream; list kinds keep source's template
    // row height.
    void CopyFrom(TReport& source);
    // Takes the report out of its task's list for its kind class, deleting its .RPF file when asked, and
    // hands its ownership to the caller; nothing happens (nullptr) when the task does not hold it.
    std::unique_ptr<TReport, void (*)(TReport*)> RemoveFromTask(bool deleteFile);

    // The property text.
    void LoadProperties();
    void StoreProperties();
    std::string GetPropsText() const;
    void SetPropsText(const std::string& text);

    // Cells.
    TCell* GetCell(int row, int col) const;  // nullptr outside the grid
    // The first grid row that holds a data cell (the template row of list kinds), -1 when none.
    int FirstDataRow() const;
    // Grid rows follow the first data row.
    bool HasRowsAfterDataRow() const;
    // The data cell (of DataCells) stored in that field, ignoring case; nullptr when none.
    TDataCell* FindCellByFieldName(std::string_view fieldName) const;
    // The largest cell id among DataCells, -1 when none.
    std::int32_t GetMaxCellId() const;
    // D2HZCodeCellName (when set) followed by the cells of D2KeyCells (separated by "," or ";").
    std::vector<std::string> GetKeyCellNames() const;
    // Some data cell carries a group-definition object.
    bool HasGroupDefCells() const;
    bool IsMainCellAt(int row, int col) const;
    // Makes the range one area (its top-left cell the main cell): the edge bits of its cells as the stream
    // stores them. IndexCells links the areas afterwards.
    void MergeArea(const TCellRange& range);
    // Makes an empty grid of rowCount x colCount single cells (each its own area).
    void SetGridSize(int rowCount, int colCount);
    THeadCell* FindHeadCell(const std::string& name) const;
    // Appends the data cells (of DataCells) of selected main cells typed I or N.
    void CollectSelectedNumericCells(std::vector<TDataCell*>& list) const;
    // Recomputes the display text of every data cell; RefreshHeadCells of the header cells' only.
    void RefreshDisplayTexts();
    void RefreshHeadCells();
    // Adds the names of the grid's selected main cells to DelayBalanceRoots (those not there yet), or
    // takes them out.
    void SetDelayBalanceForSelection(bool add);

    // Geometry (ReportGeometry.cpp). Pixel values are zoomed, stored sizes unzoomed. Column lefts come from
    // the rounded-down cumulative width, so adjacent columns never leave a gap; rows likewise.
    lib::TIntPair GetScaledGridOrigin() const;
    // Pixels divided by the zoom, rounded half away from zero, into Origin.
    void SetScaledGridOrigin(const lib::TIntPair& point);
    void SetScaledGridOriginX(int pixels);
    void SetScaledGridOriginY(int pixels);
    int GetColLeft(int col) const;
    int GetColWidthPx(int col) const;
    int GetRowTop(int row) const;
    int GetRowHeightPx(int row) const;
    // Store pixels divided by the zoom, rounded half away from zero.
    void SetColWidthPx(int col, int pixels);
    void SetRowHeightPx(int row, int pixels);
    int GetColsWidthPx() const;
    int GetRowsHeightPx() const;
    lib::TIntPair GetGridSize() const;
    // Grid size plus origin, the height raised to the bottom of any visible header cell.
    lib::TIntPair GetContentExtent() const;
    lib::TIntPair GetRangeSizePx(const TCellRange& range) const;
    lib::TRect RangeToRect(const TCellRange& range) const;
    // Both corners to cells, clipped to the grid; false when nothing of the grid is left.
    bool RectToRange(const lib::TRect& rect, TCellRange& range) const;
    // -1 at or left of the origin, ColCount right of the grid; a column covers (left, right].
    int ColAtX(int x) const;
    int RowAtY(int y) const;
    void CellAtPoint(const lib::TIntPair& point, int& col, int& row) const;
    // The main cell of the area that holds the grid position; nullptr outside the grid.
    TMainCell* AreaMainCellAt(int row, int col) const;
    // With header cells, the first visible one under the point; else the grid's area main cell there.
    TMainCell* HitTest(const lib::TIntPair& point, bool withHeadCells) const;
    THeadMainCell* HeadCellAt(const lib::TIntPair& point) const;
    // The range's edges run along area edges all round.
    bool IsAreaRange(const TCellRange& range) const;
    // False only when the range is exactly the area of its top-left cell.
    bool RangeIsNotOneArea(const TCellRange& range) const;
    // From the area of the top-left cell to the end of the area of the bottom-right cell; the top-left
    // cell's area alone when that cuts through areas.
    TCellRange ExpandRangeToAreas(const TCellRange& range) const;
    bool SnapRect(const lib::TRect& rect, TCellRange& range) const;
    static bool IsValidRange(const TCellRange& range);
    // The smallest range that covers both; a when neither covers a cell.
    static TCellRange UnionRanges(const TCellRange& a, const TCellRange& b);
    static bool IntersectRanges(TCellRange& r, const TCellRange& a, const TCellRange& b);
    // Sets Selected of the range's main cells; the cells that changed (for the sheet to repaint).
    std::vector<TMainCell*> SelectRange(const TCellRange& range, bool select);
    // No main cell of the range is a fixed cell other than a list total cell.
    bool RangeHasOnlyDataCells(const TCellRange& range) const;
    // Header cells whose rectangle, grown by 4 (and moved by (1, 1) while selected), meets rect.
    std::vector<THeadMainCell*> CollectHeadCellsInRect(const lib::TRect& rect) const;
    THeadMainCell* FindSelectedHeadCell() const;
    float GetZoomFactor() const { return ZoomX < ZoomY ? ZoomX : ZoomY; }
    // Moves a header cell horizontally by its alignment option: to the grid's left edge, right edge or
    // centre (unzoomed); the manual option leaves it.
    void AlignHeadCell(THeadMainCell& cell) const;
    // A new title header cell (named by NewHeadCellName) above or below the grid, placed by alignment:
    // 0 at the origin, 1 right-aligned to the columns (5 pixels in), 2 centred over them (not left of 0),
    // other values at 0. textSize is the text's size measured at zoom 1.0 with font (size 24 when no font
    // is given); the window kit measures. Without a font the title gets "楷体_GB2312" 24 bold.
    THeadCell& AddTitleCell(const std::string& text, int alignment, const lib::TFont* font, bool above,
                            const lib::TIntPair& textSize);
    // The header cell's rectangle moved down by the grid row its top lies in, or by RowCount + 1 below
    // the grid (how the page export keeps rows apart).
    lib::TRect GetHeadCellRowPlace(const THeadMainCell& cell) const;
    // The rectangle a header cell's text needs (1.1 times its width in the cell's font), placed by the
    // layout's horizontal alignment within the cell's unzoomed position and then zoomed.
    lib::TRect FitHeadCellToText(THeadMainCell& cell, ui::ICanvas& canvas, const std::string& text) const;
    // Every header text cell with a text gets 1.1 times its text's width, then is aligned.
    void FitHeadCellWidths(ui::ICanvas& canvas);

    // Painting (ReportPaint.cpp). The main cells of the range, row band by row band; list kinds paint
    // their template row without background or raised borders and linked cells without background.
    void PaintCells(ui::ICanvas& canvas, const TCellRange& range);
    // The cells that meet clipRect within visible (the range the sheet shows), then, withHeadCells, the
    // header cells that meet it, the last collected first.
    void PaintRect(ui::ICanvas& canvas, const lib::TRect& clipRect, bool withHeadCells,
                   const TCellRange& visible);
    // The cell's display text at point in its zoomed font; point moves on by (12, 12).
    void DrawCellTextAt(ui::ICanvas& canvas, TMainCell& mainCell, lib::TIntPair& point);
    // The header cell's frame (grown by 3, moved by 1, red, width 2) drawn xor: twice removes it.
    static void DrawHeadCellFrame(TMainCell& mainCell, ui::ICanvas& canvas);
    // Set while the report is painted for the printer: boxes then paint only a non-blank text.
    bool Printing = false;

    // Names (ReportNames.cpp). FindCell takes a header cell's name, a grid name ("B3") or a report path
    // ("report->B3"; "->B3" is this report), ignoring case; header cells shadow grid cells of the same
    // name. nullptr when the report or the cell does not exist.
    TCell* FindCell(const std::string& name) const;
    // The main cell's data cell of FindCell; nullptr for a fixed cell or a merged cell that is not the
    // area's top-left cell.
    TDataCell* FindDataCell(const std::string& name) const;
    // The task's report of that name; this report for an empty name (or its own name without a task).
    TReport* ResolveReport(const std::string& name) const;
    // '' without a main cell; a data cell's value; a fixed cell's text with its macros expanded.
    std::string GetCellText(const std::string& name) const;
    // What the formula compiler needs of a reference: kind 1 a grid cell (with its data type letter, blank
    // for a fixed cell), 2 a header cell with a plain-typed data cell (and its letter), 0 another header
    // cell (reported while formula messages are on), 4 anything else; the letter is blank unless said.
    std::pair<int, char> ClassifyCellRef(const std::string& ref) const;
    // Compiles the display condition into DispConditionHz, rebuilds every data cell's expression items
    // from its compiled formula, registers the earlier-period references of the compiled formulas and
    // calculation conditions, and rebuilds CompiledAudits from AuditItems (through the audit subsystem).
    void CompileCells();
    // "HH" and the smallest number from 1 that no header cell uses yet.
    std::string NewHeadCellName() const;
    THeadCell& AddHeadCell(const std::string& name);
    // The distinct font names of the header cells, then of the grid's main cells.
    void RebuildFontNames();

    // The binary report stream (the report's name is the file's, not stored). A stream that ends early or
    // holds impossible counts raises EReportStreamError.
    void LoadFromStream(lib::TStream& stream);
    void SaveToStream(lib::TStream& stream);
    void LoadFromFile(const std::string& fileName);
    // Writes the whole stream first, so that a failure leaves the old file in place.
    void SaveToFile(const std::string& fileName);
    TRPpicture* FindPicture(const std::string& name) const;
    // The cell cursor (ReportCursor.cpp). Each move walks the range from cell (a grid cell; nullptr or a
    // header cell start at grid cell (0, 0), or at the range's first cell when (0, 0) lies outside it,
    // returned at once when it qualifies) and gives the next owner cell that qualifies; coming back to
    // the start gives the start. NextCell: rightwards, then the next row; a cell qualifies when it is
    // not fixed (unless includeFixed) and, with editableOnly, may be entered; past the last row it goes on
    // at the first with wrap, else gives nullptr. The others always wrap and take enterable cells:
    // NextCellDown downwards then the next column, PrevCell leftwards then the previous row, PrevCellUp
    // upwards then the previous column.
    TCell* NextCell(const TCellRange& range, TCell* cell, bool editableOnly, bool includeFixed, bool wrap);
    TCell* NextCellDown(const TCellRange& range, TCell* cell);
    TCell* PrevCell(const TCellRange& range, TCell* cell);
    TCell* PrevCellUp(const TCellRange& range, TCell* cell);
    // A cell may be entered unless it is fixed or its calculation is in force (outside query by example
    // and the magnitude-adjusted view), so that its value is computed.
    bool CanEnterCell(TMainCell& mainCell);
    // Any non-fixed cell of a basic report in the rounding-balance dataset; otherwise an enterable cell
    // of a report without a substitute analysis object, which for a summary unit must also not be an
    // auto-sum cell of an auto-summing report nor a cell that is calculated; cells carrying an indicator
    // object only in temporary-indicator reports and reports of the second factory flag.
    bool CanEditCell(TMainCell& mainCell);
    // A list-kind report named as the task's audit-detail report.
    bool IsAuditDetailReport() const;

    // The selection (ReportCursor.cpp).
    // The grid cell at the top-left of Selection, else the first selected header cell, else nullptr.
    TCell* GetSelectedCell() const;
    bool HasFixedRowsCols() const { return FixRowCol.X > 0 || FixRowCol.Y > 0; }
    // The grid without its frozen rows and columns.
    TCellRange GetScrollRange() const;
    // Selects range, replacing the selection or, with extend, adding to it (only a range of data cells
    // can be added). Other reports of the task drop their selection when the kind of selection changes;
    // the open sheet repaints the old and the new selected cell, RepaintHook gets the old selection and
    // the event hub hears of the change.
    void SetSelection(const TCellRange& range, bool extend);
    // The area of the cell's main cell; nullptr and header cells give an empty selection.
    void SelectCell(TCell* cell);
    void SetRepaintHook(std::function<void(const TCellRange& oldSelection)> hook)
    {
        RepaintHook = std::move(hook);
    }
    void MoveHeadCell(THeadMainCell& cell, int dx, int dy);
    int CountSelectedCells() const;

    // Checks and lookups over the cells and the current record (ReportChecks.cpp).
    // The first data cell whose stored field name (TDataCell::GetStoredFieldName) is fieldName, ignoring
    // case; nullptr when none.
    TDataCell* FindDataCellByFieldName(std::string_view fieldName) const;
    // False, with the cell's name and its note lines joined by CR LF, for the first data cell that must
    // not be empty and is; true when every such cell has a value.
    bool FindEmptyRequiredCell(std::string& cellName, std::string& note) const;
    // The field's text in the main table's current record; '' without a table or such a field.
    std::string GetFieldText(std::string_view fieldName) const;
    // The key text of the main table's record recNo (the table goes back to its record afterwards): the
    // HZ code cell's value (display-formatted when asked) and the values of KeyCells, each followed by
    // separator, or without one padded to the cell's width; no trailing separator. '' for recNo <= 0.
    std::string GetKeyTextAtRecord(int recNo, const std::string& separator, bool useDisplayFormat);
    // The display condition is blank, or evaluated on the information report it gives "T".
    bool IsDisplayConditionTrue();
    // EditableCellNames := "," + the upper-cased names of the cells that the display condition reads + ",".
    void BuildEditableCellNames();
    // A compiled audit item whose text, cut to 100 characters, equals text ignoring case.
    bool HasCompiledAudit(const std::string& text) const;
    // Once per report: every audit item's sub-item list is emptied and, for an expanding audit ("["
    // outside quotes), refers to the compiled audit items of its audit code, from the first of them on.
    void LinkAuditItems();
    // The record filter of variable-length tables summed with subtotals (D2GatherType 1): total and
    // subtotal rows pass only while hzneedxiaoji is set; other reports take every record.
    bool FilterSubtotalRows();
    // The code table of the HZ code cell's code group; nullptr without the cell or the table.
    TCode* GetHzCodeTable() const;
    void SetAnalyseObj(std::unique_ptr<TanalyseObj> obj) { AnalyseObj = std::move(obj); }
    void FreeAnalyseObj() { AnalyseObj.reset(); }

    // The sort order of DataCells.
    static int CompareDataCellsById(const TDataCell& a, const TDataCell& b);
    int GetFirstDataCellRow() const { return FirstDataCellRow; }
    // Rebuilds the lists of cells after loading or editing the grid: DataCells (sorted by cell id),
    // FormulaCells, IndicatorObjects, NextCellId, FirstDataCellRow, the area links of the grid, and for
    // list kinds HzCodeCell, SavedDataRowHeight, KeyCells and MainIndexCells; then KeyCellNames and, for
    // the information report, the task's TaxAuthorityCell.
    virtual void IndexCells();

    // Report data tables (one DBF per dataset; the record key BBQ + USERID + BTYPE).
    std::string GetDataTableFileName() const;
    void OpenDataTable();
    void OpenDataTableFile(const std::string& fileName, bool recreate);
    // Opens table over fileName, checking its structure against the cells: a basic report raises the file
    // name and " 数据库结构不符！" on a mismatch, other kinds recreate the table.
    void OpenDataset(TRpDataset& table, const std::string& fileName, bool recreate);
    void CreateDataTable(TRpDataset& table, const std::string& fileName);
    void DefineTableFields(TRpDataset& table) const;
    // Also takes the tax-code options' sort cells into D2mainindexdef.
    void DefineIndexes(TRpDataset& table);
    bool CheckTableStructure(TRpDataset& table);
    void EnsureHzIndex(TRpDataset& table, bool add);
    // '' or "main": the main table; others registered in Datasets, opened on demand.
    TRpDataset* GetDataset(const std::string& datasetName, bool openIfMissing);
    bool RemoveDataset(const std::string& datasetName);
    // The table over data/main/<Name>.dbf, made on first use and not opened here.
    TRpDataset* GetMainDatasetTable();
    // Makes target hold the current unit's record (every row of it for a planar report) as the main table
    // has it, or none when the main table has none. Analysis reports and closed targets are left alone.
    void CopyCurrentRecordTo(TRpDataset& target);
    // Frees every table of Datasets (tables of other datasets opened on demand).
    void FreeDatasets();
    std::string BuildKeyExpression(const std::string& cellNames) const;
    TDataCell* FindDataCellByName(const std::string& name) const;

    // The current record (the task's current period and unit).
    std::string GetCurrentKey() const;
    bool SeekKey(const std::string& bbq, const std::string& userid, const std::string& btype);
    bool LocateCurrentRecord();
    void LoadCurrentRecord(std::uint8_t modified);
    void ReloadCellValues();
    void ClearCellValues();
    // Writes the values of the current period and unit. A blank or too long unit code raises before
    // anything is written ("impossible!" for a blank one).
    void PostCurrentRecord();
    void WriteKeyFields(TRpDataset& table);
    bool NeedsChangeLog() const;
    void WriteChangeLog();
    std::string GetHzTableFileName() const;

    // Values of earlier periods for formulas: a reference "@-" n cell (the cell may be "report->cell")
    // registers the cell; FillPrevPeriodBuffers reads its value n periods before the period given ("NULL"
    // when there is no record).
    struct TCellBufItem {
        int Count = 0;
        TDataCell* Cell = nullptr;
        std::string Value;
    };
    void RegisterPrevPeriodRef(const std::string& ref);
    void FillPrevPeriodBuffers(const std::string& bbq, const std::string& userid, const std::string& btype);
    // Whether the current record of the main table passes RowDisplayexp (a logical compiled expression).
    bool FilterByRowDisplayExp();
    // Whether the current record's code of the HZ code cell passes CodeDispOption: mode 1 codes above the
    // option's level (level 0, empty codes and groups of fewer levels pass), mode 2 leaf codes.
    bool FilterByCodeLevel();

    // Raises what + " havn't  assigned!" when object is null.
    static void AssertAssigned(const void* object, const std::string& what);

    // ---- fields, in the order the report keeps them ----
    // The fields that InitFields sets take their first values there, and only there: a report read again
    // in place starts from the same values as a new one.
    std::function<void(const TCellRange& oldSelection)> RepaintHook;
    std::uint8_t Modified;
    std::function<void(TReport&, TMainCell&)> OnBeforeSaveCell;
    std::function<void(TReport&, TMainCell&)> OnAfterSaveCell;
    std::uint8_t UseSubstitute = 0;
    std::unique_ptr<TanalyseObj> AnalyseObj;
    std::uint8_t AnalyseOptionsLoaded;
    lib::TStringMap addprops{";", "="};
    std::string AnalysisId;
    std::vector<std::string> BalanceRoots;
    std::vector<std::string> DelayBalanceRoots;
    std::vector<std::int32_t> RowHeights;
    std::vector<std::int32_t> ColWidths;
    std::uint8_t RecordPending = 0;
    std::uint16_t RowCount = 0;
    std::uint16_t ColCount = 0;
    lib::TIntPair Origin;
    std::vector<std::string> FontNames;
    IReportView* Window = nullptr;  // the sheet that shows the report; not owned
    std::vector<TDataCell*> DataCells;
    std::vector<TDataCell*> FormulaCells;
    std::vector<TDataCell*> KeyCells;
    std::vector<TDataCell*> MainIndexCells;
    std::vector<TLinkObj*> IndicatorObjects;
    TTask* Task;
    float ZoomX;
    float ZoomY;
    std::uint8_t NeedSubmit;
    std::uint8_t NeedHandRound;
    std::uint8_t useColorPlanColor;
    std::string Name;
    std::string DetailName;  // 报表详细名称
    std::string Alias;       // 报表简称
    std::uint8_t Kind;
    std::string D2KeyCells;
    std::uint8_t SortByKeyCell;
    std::uint8_t SpareFlag;  // kept and written back
    std::uint8_t PrintZero;
    std::uint8_t IsAutoSum;
    std::uint8_t hzneedxiaoji;
    std::uint8_t FixCellDefaultColor;
    std::uint8_t D2GatherType;
    std::string D2HZCodeCellName;
    std::uint8_t D2SubHJ;
    std::vector<std::pair<std::string, std::unique_ptr<THeadCell>>> HeadCells;
    lib::TPrintOption PrintOption;
    std::vector<std::string> Specialcodelist;
    std::vector<std::string> PropsText;
    std::int32_t Color;
    std::array<std::int32_t, 9> ColorPlan{};
    std::uint8_t DataCellmode;
    std::uint8_t FixCellMode;
    std::uint8_t ColorRow;
    std::string ExpCalcSequence;
    std::vector<std::vector<std::unique_ptr<TCell>>> Cells;
    TCellRange Selection;
    std::uint8_t Editing = 0;
    lib::TIntPair FixRowCol;  // frozen columns, frozen rows
    std::int32_t viewRate;
    std::int32_t MaxCellUniqueId;
    std::int32_t NextCellId;
    std::string RelationshipRps;
    std::uint8_t ValuesChanged = 0;
    std::uint8_t DefinitionChanged = 0;
    std::string dispcondition;
    std::string DispConditionHz;  // dispcondition compiled by CompileCells; '' when blank or invalid
    std::string EditableCellNames;
    std::uint8_t AuditItemsLinked;  // LinkAuditItems ran
    std::string TaskVersionStamp;
    std::int32_t Planar_DataRowHeight;
    std::int32_t SavedDataRowHeight;
    std::uint8_t CalcEnabled;
    TReport* SourceReport;
    TReport* ResultReport;
    std::uint8_t IsVisible;
    TExp PlanarGatherFilter;
    std::uint8_t NeedAdjust;
    std::string TailText;
    std::string AdjustDatahead;
    std::string D2mainindexdef;
    std::string Groupname;
    std::uint8_t UseSubstitute2 = 0;
    std::uint8_t IsTempIndicatorReport;
    std::uint8_t IsSameUnitReport;
    std::uint8_t FactoryFlag1;
    std::uint8_t FactoryFlag2;
    std::uint8_t IsAuditNoteReport;
    std::uint8_t ShowSortText;
    std::uint8_t SuspendFlag;
    TanalyseObj* SubstituteAnalyseObj = nullptr;
    std::uint8_t AutoFloatSave;
    std::uint8_t XxbState = 0;
    TMainCell* HzCodeCell = nullptr;
    std::vector<std::string> KeyCellNames;
    std::uint8_t AutoAddCode;    // 新增报表户自动添加代码
    std::uint8_t AutoCopyPrior;  // 新增报表户自动取上期数据
    TCodeDispOption CodeDispOption;
    TCodeDispOption Code_AddUser_Option;
    TExp RowDisplayexp;
    std::int32_t FirstDataCellRow;
    // Stored with the report stream.
    std::vector<std::pair<std::string, std::unique_ptr<TRPpicture>>> Pictures;
    lib::TAuditItemList AuditItems;      // item 0 is the built-in check, never stored
    lib::TAuditItemList CompiledAudits;  // rebuilt from AuditItems by CompileCells
    std::vector<std::pair<std::string, std::unique_ptr<TFXQ>>> Fxqs;
    // Data tables.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, TCellBufItem>>>> PrevPeriodBuffers;
    std::unique_ptr<TRpDataset> MainTable;
    TRpDataset* CurrentTable = nullptr;
    // The tables of the split tax-authority datasets ("国税", "地税", "外税"), made by their owner.
    std::unique_ptr<TRpDataset> NationalTaxTable;
    std::unique_ptr<TRpDataset> LocalTaxTable;
    std::unique_ptr<TRpDataset> ForeignTaxTable;
    // The report's table in the main dataset, made (not opened) by GetMainDatasetTable.
    std::unique_ptr<TRpDataset> MainDatasetTable;
    std::vector<std::pair<std::string, std::unique_ptr<TRpDataset>>> Datasets;
};

// The data cells of the report's cells named in the comma-separated names, in order; names that find no
// cell, a merged cell without a main cell or a fixed cell add nothing.
void CollectDataCells(const TReport& report, const std::string& names, std::vector<TDataCell*>& list);
// Sorts data cells: order 0 by row then column, 1 by column then row, 2 by their ids; each ascending.
void SortCellList(std::vector<TDataCell*>& list, int order);
// Whether a code is offered under the option: mode 1 codes above its level (level 0, empty codes and groups
// of fewer levels pass), mode 2 leaf codes, other modes every code.
bool CodePassesDispOption(const TCode& group, const std::string& code, const TCodeDispOption& option);
// The first data cell (of DataCells) of type C whose code group is groupName (exact case); nullptr when none.
TDataCell* FindCodeCell(const TReport& report, const std::string& groupName);
// FindCodeCell with the group that "GD_CODENAME" of "system.cfg" names ("监控属性" by default): the
// information report's tax-authority cell.
TDataCell* FindMonitorCodeCell(const TReport& report);

// The defaults of the colour plan: by data type I, N, L, C, D, M, G, X, then fixed cells.
inline constexpr std::array<std::int32_t, 9> kDefaultColorPlan = {0xFFFF80,
                                                                  0xFFFF80,
                                                                  0x99FF80,
                                                                  0xFFFFFF,
                                                                  0xE4FFBF,
                                                                  0xFFFFFF,
                                                                  static_cast<std::int32_t>(0x8000000F),
                                                                  0xFFFFFF,
                                                                  static_cast<std::int32_t>(0x8000000F)};

}  // namespace qs::api
