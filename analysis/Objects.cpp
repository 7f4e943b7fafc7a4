/*
 * Saves, loads and checks the analysis objects of a task's sheets: query and horizontal lists,
 * fixed and floating fixed sheets with their macros, and their analysis areas with area
 * indicators. Settings travel two ways: as a binary block written and read field by field in a
 * fixed order, and as option texts of named keys, nested by putting one option text as the value
 * of another. Lists collect their indicators from the report's data cells before those indicators
 * are checked or their source report is resolved. Macro and area indicator references written with
 * "$" are expanded into parenthesised expressions, and the period captions of a sheet's filter are
 * stored in the cells that ask for them.
 */
#include "analysis/Objects.h"

#include <algorithm>
#include <iterator>

#include "analysis/Errors.h"
#include "analysis/FilterOption.h"
#include "analysis/GroupDefCell.h"
#include "analysis/Indicators.h"
#include "analysis/Texts.h"
#include "formula/FormulaTools.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "lib/StreamRecords.h"
#include "lib/StreamUtil.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

// Calculation methods by their stored index; CalcMethodName and CalcMethodOfName map between index
// and name, and index 4 is the percentage that TFXQ::CheckValid splits instead of resolving.
constexpr const char* kCalcMethods[kCalcMethodCount] = {"求和",   "平均值", "最大值",   "最小值",
                                                        "百分比", "计数",   "升序排名", "降序排名"};
constexpr int kPercentMethod = 4;
// Upper bound on the substitution passes of one macro expansion, so that macros that refer to each
// other cannot repeat without end.
constexpr int kMacroPassLimit = 21;

bool IsBlank(const std::string& text) { return lib::Trim(text).empty(); }

bool ContainsNoCase(const std::string& text, const std::string& find)
{
    // Both sides are uppercased in ASCII only, so all other bytes must match exactly.
    return enc::AsciiUpper(text).find(enc::AsciiUpper(find)) != std::string::npos;
}

// The seven items of a query list's block (also the tail of a horizontal list's).
void WriteListItems(const TanalyseListObj& list, lib::TStream& stream)
{
    // The byte and the three empty strings around the sort settings keep the block's layout;
    // ReadListItems reads the same items in the same order and discards everything but SortZbs and
    // SortDescending.
    lib::WriteValue<std::uint8_t>(stream, 0);
    for (int i = 0; i < 3; ++i) lib::WriteCStr("", stream);
    lib::WriteCStr(list.SortZbs, stream);
    lib::WriteValue<std::uint8_t>(stream, list.SortDescending ? 1 : 0);
    lib::WriteValue<std::uint8_t>(stream, 0);
}

void ReadListItems(TanalyseListObj& list, lib::TStream& stream)
{
    lib::ReadValue<std::uint8_t>(stream);
    for (int i = 0; i < 3; ++i) lib::ReadCStr(stream);
    lib::ReadCStr(list.SortZbs, stream);
    list.SortDescending = lib::ReadValue<std::uint8_t>(stream) != 0;
    lib::ReadValue<std::uint8_t>(stream);
}

// The keys that fixed and floating fixed sheets share: their macros and their areas' option texts.
void SaveSheetAreas(const api::TReport* report, const TFXQMacros& macros, std::string& text)
{
    // Area keys are numbered by position in Fxqs, counting every entry including those that are
    // not TFXQ. LoadSheetAreas counts the same way, so it finds each area under the number it was
    // saved with.
    std::string macroText;
    macros.SaveOptions(macroText);
    lib::PutOpt(text, "FXQMacros", macroText);
    if (!report) return;
    int number = 0;
    for (const auto& entry : report->Fxqs) {
        ++number;
        const auto* area = dynamic_cast<const TFXQ*>(entry.second.get());
        if (!area) continue;
        std::string areaText;
        area->SaveOptions(areaText);
        lib::PutOpt(text, "fxq" + std::to_string(number), areaText);
    }
}

void LoadSheetAreas(const api::TReport* report, TFXQMacros& macros, const std::string& text)
{
    macros.LoadOptions(lib::GetOpt(text, "FXQMacros"));
    if (!report) return;
    int number = 0;
    for (const auto& entry : report->Fxqs) {
        ++number;
        const std::string areaText = lib::GetOpt(text, "fxq" + std::to_string(number));
        // An area whose key is missing or blank keeps its current settings.
        if (auto* area = dynamic_cast<TFXQ*>(entry.second.get()); area && !IsBlank(areaText))
            area->LoadOptions(areaText);
    }
}

}  // namespace

std::string ReplaceNoCase(const std::string& text, const std::string& find, const std::string& replacement)
{
    // An empty find would match everywhere, so the text comes back unchanged.
    if (find.empty()) return text;
    const std::string upper = enc::AsciiUpper(text);
    const std::string key = enc::AsciiUpper(find);
    std::string result;
    std::size_t from = 0;
    // Matches are found in the uppercased copy and the original text is copied between them, which
    // needs AsciiUpper to keep every byte in place; replacements are not searched again. Example:
    // replacing "$x" with "(1)" in "a$X+$x" gives "a(1)+(1)".
    for (std::size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + key.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string CalcMethodName(int method)
{
    // An out-of-range method gives an empty name; CalcMethodOfName maps an unknown name to 0.
    return method >= 0 && method < kCalcMethodCount ? kCalcMethods[method] : std::string();
}

int CalcMethodOfName(const std::string& name)
{
    for (int i = 0; i < kCalcMethodCount; ++i)
        if (name == kCalcMethods[i]) return i;
    return 0;
}

void CheckTextCount(std::int32_t count, const std::string& text, std::size_t minBytes)
{
    // A count is accepted only if the text could hold that many items of at least minBytes bytes
    // each; for example, 30 bytes with minBytes 3 allow up to 10. A negative or larger count
    // throws, so a damaged text cannot drive a long read loop.
    if (count < 0 || static_cast<std::size_t>(count) > text.size() / minBytes)
        throw Exception(texts::kOptionCountDamaged);
}

std::string ZbColumnCaption(const api::TDataCell& cell)
{
    // The caption is the cell's DetailName. Failing that, it is the text of the nearest text or
    // fixed main cell above the cell in the same column, searched upward from the row above to row
    // 0. Otherwise it is empty.
    if (!IsBlank(cell.DetailName)) return cell.DetailName;
    const api::TReport* report = cell.GetReport();
    if (!report || !cell.MainCell || !cell.MainCell->Cell) return {};
    const int col = cell.MainCell->Cell->Col;
    for (int row = cell.MainCell->Cell->Row - 1; row >= 0; --row) {
        api::TCell* above = report->GetCell(row, col);
        api::TMainCell* main = above ? above->MainCell() : nullptr;
        if (main && (main->Kind == api::mkText || main->Kind == api::mkFixed)) return main->Text;
    }
    return {};
}

// ---- TanalyseListObj ----

void TanalyseListObj::SaveOptions(std::string& text) const
{
    // Base options come first, then the list's own keys; LoadOptions reads the same keys and gives
    // each missing one false, 0 or empty.
    TanalyseObj::SaveOptions(text);
    lib::PutOptBool(text, "ReturnTop", ReturnTop);
    lib::PutOptInt(text, "ReturnRecords", ReturnRecords);
    lib::PutOpt(text, "PlanarRpf", PlanarRpf);
    lib::PutOptBool(text, "OnlyxjRow", OnlyxjRow);
    lib::PutOptBool(text, "DisplayReturnRecords", DisplayReturnRecords);
    lib::PutOptInt(text, "DisplayReturnRecordsLimit", DisplayReturnRecordsLimit);
    lib::PutOptBool(text, "IgnoreGroupNullRow", IgnoreGroupNullRow);
}

void TanalyseListObj::LoadOptions(const std::string& text)
{
    TanalyseObj::LoadOptions(text);
    lib::GetOptBool(text, "ReturnTop", ReturnTop, false);
    lib::GetOptInt(text, "ReturnRecords", ReturnRecords, 0);
    PlanarRpf = lib::GetOpt(text, "PlanarRpf");
    lib::GetOptBool(text, "OnlyxjRow", OnlyxjRow, false);
    lib::GetOptBool(text, "DisplayReturnRecords", DisplayReturnRecords, false);
    lib::GetOptInt(text, "DisplayReturnRecordsLimit", DisplayReturnRecordsLimit, 0);
    lib::GetOptBool(text, "IgnoreGroupNullRow", IgnoreGroupNullRow, false);
}

api::TReport* TanalyseListObj::GetSourceReport() const
{
    // A report named by PlanarRpf wins when the task has one by that name; otherwise the task's
    // GetXxbReport is the source.
    if (!Task()) return nullptr;
    if (!PlanarRpf.empty())
        if (api::TReport* named = Task()->FindReport(PlanarRpf)) return named;
    return Task()->GetXxbReport();
}

void TanalyseListObj::SetGroupDefCell(api::TLinkObj* object)
{
    HasGroupCell = true;
    OnGroupCell(dynamic_cast<TGroupDefCell*>(object));
}

std::string TanalyseListObj::GetDefaultName() const
{
    if (!IsBlank(Caption)) return Caption;
    // Tries kListDefaultName followed by 1, 2, ... and returns the first name that no analysis
    // object of the task uses as its alias; with the first two taken, it returns the one ending in
    // 3. Without a task, the first name is returned.
    for (int n = 1;; ++n) {
        const std::string name = texts::kListDefaultName + std::to_string(n);
        bool taken = false;
        if (Task())
            for (const auto& item : Task()->AnalysisReports)
                if (item.Object && item.Object->Alias == name) taken = true;
        if (!taken) return name;
    }
}

void TanalyseListObj::CollectZbs()
{
    // Zbs and HasGroupCell are rebuilt from the data cells, in their order. A group definition
    // cell marks the group cell. Every other indicator that is a TZb adds its expression, after a
    // blank caption is replaced by the column caption.
    HasGroupCell = false;
    Zbs.clear();
    if (!Report()) return;
    for (api::TDataCell* cell : Report()->DataCells) {
        api::TLinkObj* link = cell ? cell->Indicator.get() : nullptr;
        if (!link) continue;
        if (link->Kind() == api::lkGroupDefCell) {
            SetGroupDefCell(link);
        } else if (auto* zb = dynamic_cast<api::TZb*>(link)) {
            if (zb->Caption.empty() || zb->Caption == " ") zb->Caption = ZbColumnCaption(*cell);
            Zbs.emplace_back(zb->Expression, zb);
        }
    }
}

void TanalyseListObj::RefreshCells()
{
    CollectZbs();
    // The resolved source is dropped here; TListQuery::RefreshCells resolves it again from the
    // fresh indicators.
    SourceReport = nullptr;
    SourceIsPlanar = false;
}

void TanalyseListObj::AssignFrom(const TanalyseListObj& source)
{
    // The copy goes through the binary block, then the option text, then Caption, the indicators
    // and the filter, in that order. Zbs is cleared first and set last, so the source's indicators
    // are what remain.
    Zbs.clear();
    lib::TMemoryStream memory;
    source.SaveToStream(memory);
    memory.SetPosition(0);
    LoadFromStream(memory);
    std::string options;
    source.SaveOptions(options);
    LoadOptions(options);
    Caption = source.Caption;
    Zbs = source.Zbs;
    TFilterOption* mine = FilterOf(*this);
    const TFilterOption* theirs = FilterOf(source);
    if (mine && theirs) mine->AssignFrom(*theirs);
}

// ---- TListQuery ----

void TListQuery::SaveToStream(lib::TStream& stream) const { WriteListItems(*this, stream); }
void TListQuery::LoadFromStream(lib::TStream& stream) { ReadListItems(*this, stream); }

void TListQuery::RefreshCells()
{
    TanalyseListObj::RefreshCells();
    ResolveSource();
}

void TListQuery::ResolveSource()
{
    api::TTask* task = Task();
    if (!task || !Report()) return;
    // A PlanarRpf that names an existing report decides the source outright, and SourceIsPlanar is
    // taken from that report.
    if (!PlanarRpf.empty()) {
        SourceReport = task->FindReport(PlanarRpf);
        if (SourceReport) {
            SourceIsPlanar = SourceReport->IsPlanar();
            return;
        }
    }
    // Otherwise every indicator text must name a cell, not a calculation item reference, of a
    // planar report, and that cell must not be a planar total cell. The first indicator that fails
    // clears the source and stops the loop. When all pass, the source is the report of the last
    // one, and its name is kept in PlanarRpf; with no indicators, the source stays as it was.
    for (const auto& [text, zb] : Zbs) {
        api::TCell* cell = analysis::IsCalcItemRef(*task, text) ? nullptr : Report()->FindCell(text);
        const bool planar =
            cell && cell->Report && !cell->IsPlanarTotalCell() && cell->Report->Kind == api::rkPlanar;
        SourceIsPlanar = planar;
        if (!planar) {
            SourceReport = nullptr;
            break;
        }
        SourceReport = cell->Report;
    }
    if (SourceReport) PlanarRpf = SourceReport->Name;
}

std::string TListQuery::ValidateZbs()
{
    if (Zbs.empty()) return texts::kZbsAllEmpty;
    std::string message;
    if (api::TReport* source = GetSourceReport()) CheckListZbs(*source, Zbs, message);
    return message;
}

bool TListQuery::CheckValid()
{
    // GroupCell is cleared before the indicators are collected again, and the group selection is
    // compiled on the source only when the indicator check found no error.
    GroupCell = nullptr;
    const std::string header =
        texts::kListHeader1 + (Report() ? Report()->Name : std::string()) + texts::kListHeader2;
    CollectZbs();
    std::string errors = ValidateZbs();
    // The blank lines separate the indicator errors from the closing redefine hint within the one
    // reported message.
    if (!errors.empty()) errors += "\r\n\r\n";
    bool valid = errors.empty();
    if (valid && GroupCell)
        if (api::TReport* source = GetSourceReport()) valid = GroupCell->CompileSelectExp(*source);
    if (!valid) ReportAnalysisError(header + errors + "\r\n" + texts::kListRedefine);
    return valid;
}

void TListQuery::CopyFrom(const TListQuery& source)
{
    AssignFrom(source);
    GroupCell = source.GroupCell;
    NeedOrder = source.NeedOrder;
    NeedRowIndex = source.NeedRowIndex;
    NeedTotalRow = source.NeedTotalRow;
    ZbsChanged = source.ZbsChanged;
}

// ---- THoriList ----

void THoriList::SaveToStream(lib::TStream& stream) const
{
    // Layout: the NeedTotal byte, the KeyCell string and BlockStartCol as an int32, then the list
    // block; LoadFromStream reads them in the same order.
    lib::WriteValue<std::uint8_t>(stream, NeedTotal ? 1 : 0);
    lib::WriteCStr(KeyCell, stream);
    lib::WriteValue<std::int32_t>(stream, BlockStartCol);
    WriteListItems(*this, stream);
}

void THoriList::LoadFromStream(lib::TStream& stream)
{
    NeedTotal = lib::ReadValue<std::uint8_t>(stream) != 0;
    lib::ReadCStr(KeyCell, stream);
    BlockStartCol = lib::ReadValue<std::int32_t>(stream);
    ReadListItems(*this, stream);
}

std::string THoriList::ValidateZbs()
{
    if (Zbs.empty()) return texts::kZbsAllEmpty;
    if (!Report()) return {};
    std::vector<std::string> names;
    for (const auto& entry : Zbs) names.push_back(entry.first);
    std::string bad;
    // Each indicator name must be of one of the types C, D, H, I, L, N or Z; otherwise the text
    // left in bad is returned as the error.
    if (CheckZbNames(*Report(), names, TTypeSet("CDHILNZ"), bad)) return {};
    return bad;
}

bool THoriList::CheckValid()
{
    // Unlike TListQuery::CheckValid, this throws on error, so it only ever returns true.
    CollectZbs();
    const std::string errors = ValidateZbs();
    if (!errors.empty())
        throw Exception(texts::kHoriHeader1 + enc::AsciiUpper(Report() ? Report()->Name : std::string()) +
                        texts::kListHeader2 + errors + "\r\n");
    return true;
}

// ---- macros ----

void TFXQMacros::SaveOptions(std::string& text) const
{
    // Each macro is a nested option text under m0, m1, ..., with the count in front; LoadOptions
    // reads the same keys.
    lib::PutOptInt(text, "count", static_cast<std::int32_t>(Items.size()));
    for (std::size_t i = 0; i < Items.size(); ++i) {
        std::string item;
        lib::PutOpt(item, "name", Items[i].Name);
        lib::PutOpt(item, "exp", Items[i].Exp);
        lib::PutOpt(item, "note", Items[i].Note);
        lib::PutOpt(text, "m" + std::to_string(i), item);
    }
}

void TFXQMacros::LoadOptions(const std::string& text)
{
    std::int32_t count = 0;
    lib::GetOptInt(text, "count", count, 0);
    // Each macro takes at least 3 bytes of the text; Items is replaced only after every macro has
    // been read.
    CheckTextCount(count, text, 3);
    std::vector<TFXQMacro> read;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string item = lib::GetOpt(text, "m" + std::to_string(i));
        read.push_back({lib::GetOpt(item, "name"), lib::GetOpt(item, "exp"), lib::GetOpt(item, "note")});
    }
    Items = std::move(read);
}

namespace {

std::string ExpandedMacro(const TFXQMacro& macro, const std::vector<TFXQMacro>& all)
{
    // Each pass replaces every "$name" in the list with its raw expression in parentheses. Passes
    // run while a "$" remains, at most kMacroPassLimit times, and a "$" left after that, such as
    // one before an unknown name, stays in the text. Example: with A = "$B+1" and B = "2", A
    // expands to "(2)+1" in one pass.
    std::string expanded = enc::AsciiUpper(macro.Exp);
    for (int pass = 0; pass < kMacroPassLimit && expanded.find('$') != std::string::npos; ++pass) {
        // Finding the macro's own name anywhere in its expansion, even without a "$", counts as a
        // cycle and throws.
        if (ContainsNoCase(expanded, macro.Name))
            throw Exception(texts::kMacro + macro.Name + texts::kMacroCycle + macro.Exp);
        for (const TFXQMacro& other : all)
            expanded = ReplaceNoCase(expanded, "$" + other.Name, "(" + other.Exp + ")");
    }
    return expanded;
}

}  // namespace

void ExpandMacros(std::string& text, const TFXQMacros* macros)
{
    if (!macros || text.find('$') == std::string::npos) return;
    // Only named macros whose "$name" occurs are substituted, each by its full expansion in
    // parentheses; with the example above, "$A*2" becomes "((2)+1)*2".
    for (const TFXQMacro& macro : macros->Items)
        if (!macro.Name.empty() && ContainsNoCase(text, "$" + macro.Name))
            text = ReplaceNoCase(text, "$" + macro.Name, "(" + ExpandedMacro(macro, macros->Items) + ")");
}

const TFXQMacros* GetReportMacros(const api::TReport& report)
{
    // Only fixed and floating fixed sheets carry macros; other report kinds, or an analysis object
    // of another type, give none.
    if (report.Kind != api::rkFormatCal && report.Kind != api::rkFloatFormatCal) return nullptr;
    const api::TanalyseObj* object = report.GetAnalyseObj();
    if (const auto* fixed = dynamic_cast<const TFormatCal*>(object)) return &fixed->Macros;
    if (const auto* floating = dynamic_cast<const TFloatFormatCal*>(object)) return &floating->Macros;
    return nullptr;
}

// ---- fixed, floating fixed ----

void TFormatCal::SaveOptions(std::string& text) const
{
    TanalyseObj::SaveOptions(text);
    // The sort items are written only when there are some; LoadOptions clears them and loads from
    // the key, which may be missing.
    if (!SortItems.Items.empty()) {
        std::string sortText;
        SortItems.SaveOptions(sortText);
        lib::PutOpt(text, "SortinforItems", sortText);
    }
    SaveSheetAreas(Report(), Macros, text);
}

void TFormatCal::LoadOptions(const std::string& text)
{
    TanalyseObj::LoadOptions(text);
    SortItems.Items.clear();
    SortItems.LoadOptions(lib::GetOpt(text, "SortinforItems"));
    LoadSheetAreas(Report(), Macros, text);
}

void TFloatFormatCal::SaveToStream(lib::TStream& stream) const
{
    // A count, then one int32 per entry; LoadFromStream checks the count at 4 bytes per entry and
    // appends the entries to FloatRowCols.
    lib::WriteValue<std::int32_t>(stream, static_cast<std::int32_t>(FloatRowCols.size()));
    for (std::int32_t line : FloatRowCols) lib::WriteValue<std::int32_t>(stream, line);
}

void TFloatFormatCal::LoadFromStream(lib::TStream& stream)
{
    const auto count = lib::ReadValue<std::int32_t>(stream);
    api::CheckStreamCount(stream, count, 4, "floating rows");
    for (std::int32_t i = 0; i < count; ++i) FloatRowCols.push_back(lib::ReadValue<std::int32_t>(stream));
}

void TFloatFormatCal::SaveOptions(std::string& text) const
{
    TanalyseObj::SaveOptions(text);
    SaveSheetAreas(Report(), Macros, text);
}

void TFloatFormatCal::LoadOptions(const std::string& text)
{
    TanalyseObj::LoadOptions(text);
    LoadSheetAreas(Report(), Macros, text);
}

// ---- areas ----

void TFxqZb::SaveToStream(lib::TStream& stream) const
{
    lib::WriteCStr(Name, stream);
    lib::WriteCStr(Condition, stream);
    lib::WriteValue<std::uint8_t>(stream, CalcMethod);
}

void TFxqZb::LoadFromStream(lib::TStream& stream)
{
    lib::ReadCStr(Name, stream);
    lib::ReadCStr(Condition, stream);
    CalcMethod = lib::ReadValue<std::uint8_t>(stream);
}

void TFXQ::SaveToStream(lib::TStream& stream) const
{
    // The rectangle goes out as four int32s in the order Left, Top, Right, Bottom. Then come the
    // axis flag, the condition lines, the indicator count and the indicators; LoadFromStream reads
    // them back in that order.
    for (std::int32_t v : {FxqRect.Left, FxqRect.Top, FxqRect.Right, FxqRect.Bottom})
        lib::WriteValue<std::int32_t>(stream, v);
    lib::WriteValue<std::uint8_t>(stream, RowisCondition ? 1 : 0);
    lib::WriteStringsToStream(CalcConditions, stream);
    lib::WriteValue<std::int32_t>(stream, static_cast<std::int32_t>(Zbs.size()));
    for (const auto& zb : Zbs) zb->SaveToStream(stream);
}

void TFXQ::LoadFromStream(lib::TStream& stream)
{
    for (std::int32_t* v : {&FxqRect.Left, &FxqRect.Top, &FxqRect.Right, &FxqRect.Bottom})
        *v = lib::ReadValue<std::int32_t>(stream);
    RowisCondition = lib::ReadValue<std::uint8_t>(stream) != 0;
    CalcConditions.clear();
    lib::ReadStringsFromStream(CalcConditions, stream);
    const auto count = lib::ReadValue<std::int32_t>(stream);
    api::CheckStreamCount(stream, count, 3, "analysis area indicators");
    Zbs.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        auto zb = std::make_unique<TFxqZb>();
        zb->LoadFromStream(stream);
        Zbs.push_back(std::move(zb));
    }
}

void TFXQ::SaveOptions(std::string& text) const
{
    TanalyseObj::SaveOptions(text);
    lib::PutOptRect(text, "FxqRect", FxqRect);
    lib::PutOptBool(text, "RowisCondition", RowisCondition);
    lib::PutOptLines(text, "CalcConditions", CalcConditions);
    // Indicators are nested under the Zbs key as Zb1 to ZbN, numbered from 1, unlike the macros,
    // which start at m0.
    lib::PutOptInt(text, "Zblistcnt", static_cast<std::int32_t>(Zbs.size()));
    std::string zbs;
    for (std::size_t i = 0; i < Zbs.size(); ++i) {
        std::string zb;
        lib::PutOpt(zb, "zbname", Zbs[i]->Name);
        lib::PutOpt(zb, "ZbCondition", Zbs[i]->Condition);
        lib::PutOptInt(zb, "CalcMethod", Zbs[i]->CalcMethod);
        lib::PutOpt(zbs, "Zb" + std::to_string(i + 1), zb);
    }
    lib::PutOpt(text, "Zbs", zbs);
    lib::PutOpt(text, "exprpf", exprpf);
    lib::PutOptBool(text, "DeaultOption", DeaultOption);
}

void TFXQ::LoadOptions(const std::string& text)
{
    TanalyseObj::LoadOptions(text);
    // The rectangle is reset first, so that a text without FxqRect leaves it all zero.
    FxqRect = {0, 0, 0, 0};
    lib::GetOptRect(text, "FxqRect", FxqRect);
    lib::GetOptBool(text, "RowisCondition", RowisCondition, false);
    lib::GetOptLines(text, "CalcConditions", CalcConditions);
    std::int32_t count = 0;
    lib::GetOptInt(text, "Zblistcnt", count, 0);
    const std::string zbs = lib::GetOpt(text, "Zbs");
    CheckTextCount(count, zbs, 4);
    Zbs.clear();
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string zbText = lib::GetOpt(zbs, "Zb" + std::to_string(i));
        // Entries with no text are skipped, so Zbs can end up shorter than Zblistcnt.
        if (zbText.empty()) continue;
        auto zb = std::make_unique<TFxqZb>();
        zb->Name = lib::GetOpt(zbText, "zbname");
        zb->Condition = lib::GetOpt(zbText, "ZbCondition");
        std::int32_t method = 0;
        lib::GetOptInt(zbText, "CalcMethod", method, 0);
        zb->CalcMethod = static_cast<std::uint8_t>(method);
        Zbs.push_back(std::move(zb));
    }
    exprpf = lib::GetOpt(text, "exprpf");
    lib::GetOptBool(text, "DeaultOption", DeaultOption, false);
}

api::TReport* TFXQ::GetSourceReport() const
{
    if (!Task()) return nullptr;
    // An empty exprpf means the task's GetXxbReport; otherwise the source is the report named by
    // exprpf.
    return exprpf.empty() ? Task()->GetXxbReport() : Task()->FindReport(exprpf);
}

TFxqZb& TFXQ::AddZb(const std::string& name, std::uint8_t calcMethod)
{
    auto zb = std::make_unique<TFxqZb>();
    zb->Name = name;
    zb->CalcMethod = calcMethod;
    Zbs.push_back(std::move(zb));
    return *Zbs.back();
}

api::TCell* TFXQ::GetCell(int zbIndex, int condIndex) const
{
    if (zbIndex < 0 || zbIndex >= static_cast<int>(Zbs.size()) || condIndex < 0 ||
        condIndex >= static_cast<int>(CalcConditions.size()) || !Sheet())
        return nullptr;
    // FxqRect counts from 1 and the grid from 0. With RowisCondition, conditions run down the rows
    // and indicators across the columns; otherwise it is the other way round. Example: Left 3, Top
    // 2, RowisCondition, indicator 1 and condition 0 give the cell at row 1, column 3.
    // Out-of-range indexes give null.
    return RowisCondition ? Sheet()->GetCell(FxqRect.Top - 1 + condIndex, FxqRect.Left - 1 + zbIndex)
                          : Sheet()->GetCell(FxqRect.Top - 1 + zbIndex, FxqRect.Left - 1 + condIndex);
}

int TFXQ::ZbIndexOfCell(const api::TCell& cell) const
{
    // The inverse of GetCell along the indicator axis; the result is not checked against Zbs.
    return RowisCondition ? cell.Col - FxqRect.Left + 1 : cell.Row - FxqRect.Top + 1;
}

int TFXQ::ConditionIndexOf(int gridIndex) const
{
    const int index = RowisCondition ? gridIndex - FxqRect.Top + 1 : gridIndex - FxqRect.Left + 1;
    return index >= 0 && index < static_cast<int>(CalcConditions.size()) ? index : -1;
}

api::IAnalyseFilter* TFXQ::GetFilter() const
{
    // With DeaultOption, the sheet's own analysis object supplies the filter; without such an
    // object, the area's own filter is used.
    if (DeaultOption && Sheet())
        if (api::TanalyseObj* object = Sheet()->GetAnalyseObj()) return object->Filter();
    return Filter();
}

void TFXQ::ExpandZbRefs(std::string& text) const
{
    if (text.find('$') == std::string::npos) return;
    const auto hasRef = [&] {
        return text.find("$z") != std::string::npos || text.find("$Z") != std::string::npos;
    };
    // For n from 1, each "$zn" or "$Zn" becomes the nth indicator's trimmed name in parentheses,
    // or nothing for a blank name; the loop stops once no "$z" is left. Example: names A and B
    // turn "$z1+$Z2" into "(A)+(B)".
    for (std::size_t n = 1; n <= Zbs.size() && hasRef(); ++n) {
        const std::string number = std::to_string(n);
        const std::string name = lib::Trim(Zbs[n - 1]->Name);
        const std::string replacement = name.empty() ? std::string() : "(" + name + ")";
        std::string result;
        std::size_t from = 0;
        for (std::size_t at = 0; at + 2 + number.size() <= text.size(); ++at) {
            if (at < from || text[at] != '$' || (text[at + 1] != 'z' && text[at + 1] != 'Z')) continue;
            if (text.compare(at + 2, number.size(), number) != 0) continue;
            const std::size_t end = at + 2 + number.size();
            if (end < text.size() && text[end] >= '0' && text[end] <= '9') continue;  // a longer number
            result.append(text, from, at - from);
            result += replacement;
            from = end;
        }
        result.append(text, from, std::string::npos);
        text = std::move(result);
    }
}

namespace {

std::string AreaName(const TFXQ& area)
{
    const api::TReport* sheet = area.Sheet();
    std::string cell;
    if (sheet)
        if (api::TCell* topLeft = sheet->GetCell(area.FxqRect.Top - 1, area.FxqRect.Left - 1))
            if (api::TMainCell* main = topLeft->MainCell()) cell = main->GetName();
    return texts::kAreaName1 + (sheet ? sheet->Name : std::string()) + texts::kAreaName2 + cell +
           texts::kAreaName3;
}

}  // namespace

bool TFXQ::CheckValid()
{
    const std::string name = AreaName(*this);
    const std::string axis = RowisCondition ? texts::kRowAxis : texts::kColAxis;
    api::TReport* xxb = Task() ? Task()->GetXxbReport() : nullptr;
    // Every non-blank condition line must be logical on the task's GetXxbReport report; the first
    // line that is not, or the lack of such a report, throws.
    for (const std::string& line : CalcConditions) {
        if (IsBlank(line)) continue;
        if (!xxb || !IsExpResultTypeIn(line, name + axis + texts::kCondition, *xxb, TTypeSet("L")))
            throw Exception(name + axis + texts::kCondition + ":" + line + texts::kIllegal);
    }
    if (Zbs.empty()) throw Exception(name + texts::kAreaZbsEmpty);

    const bool basicSheet = Sheet() && Sheet()->Kind == api::rkBasic;
    TTypeSet types("IN");
    types.Add(basicSheet ? 'P' : 'H');
    const std::string rule = basicSheet ? texts::kRuleSamePlanar : texts::kRuleDataReport;
    api::TReport* source = GetSourceReport();
    const std::string sheetName = enc::AsciiUpper(Sheet() ? Sheet()->Name : std::string());
    bool valid = true;
    for (const auto& zb : Zbs) {
        if (zb->Name.empty()) continue;
        bool ok = false;
        if (zb->CalcMethod == kPercentMethod) {
            std::string numerator, denominator;
            double factor = 0;
            ok = formula::SplitPercentFormula(zb->Name, numerator, denominator, factor);
        } else if (source) {
            // Without a source report, every non-percentage indicator fails.
            ok = IsValidZbRef(*source, zb->Name, types, TKindSet{0}) ||
                 IsExpResultTypeIn(zb->Name, texts::kReport + sheetName + texts::kAreaZbCaption + zb->Name,
                                   *source, TTypeSet("IN"));
        }
        // Bad indicators are reported one by one while the loop goes on, so one pass shows all of
        // them and the result is false.
        if (!ok) {
            ReportAnalysisError(name + texts::kAreaZb + zb->Name + texts::kAreaZbIllegal + rule);
            valid = false;
            continue;
        }
        if (!IsBlank(zb->Condition) &&
            !(source && IsExpResultTypeIn(zb->Condition, name + texts::kCondition, *source, TTypeSet("L")))) {
            ReportAnalysisError(name + texts::kAreaZbCondition + zb->Condition + texts::kIllegal);
            valid = false;
        }
    }
    return valid;
}

void CheckAreas(api::TReport& report)
{
    // CheckValid's result is not used here; only a thrown exception stops the check.
    for (const auto& entry : report.Fxqs)
        if (auto* area = dynamic_cast<TFXQ*>(entry.second.get())) area->CheckValid();
}

void SetPeriodCaptionCells(api::TReport& report)
{
    if (!report.IsAnalysisKind() || !report.Task) return;
    const api::TanalyseObj* object = report.GetAnalyseObj();
    const TFilterOption* filter = object ? FilterOf(*object) : nullptr;
    if (!filter) return;
    std::vector<std::string> periods;
    filter->GetBBQList(periods);
    std::string caption;
    // One period gives its own caption, several give a from-to caption of the first and the last,
    // and none gives an empty caption.
    if (periods.size() == 1)
        caption = report.Task->BbqToCaption(periods.front());
    else if (periods.size() > 1)
        caption = texts::kPeriodFrom + report.Task->BbqToCaption(periods.front()) + texts::kPeriodTo +
                  report.Task->BbqToCaption(periods.back());
    // Only fixed main cells whose text holds %ABBQ% in any ASCII case get the caption, stored
    // under their ABBQ property; the head cells and every main cell of the grid are visited.
    const auto mark = [&](api::TMainCell* main) {
        if (main && main->IsFixCell() && enc::AsciiUpper(main->Text).find("%ABBQ%") != std::string::npos)
            lib::PutOpt(main->Props, "ABBQ", caption);
    };
    for (auto& entry : report.HeadCells) mark(entry.second->MainCell());
    for (int row = 0; row < report.RowCount; ++row)
        for (int col = 0; col < report.ColCount; ++col)
            if (api::TCell* cell = report.GetCell(row, col); cell && cell->IsMaincell())
                mark(cell->MainCell());
}

}  // namespace qs::analysis
