// Cells by name and by report path, header cell names, and the links of fixed cells to list reports.
#include "share/api/report/Report.h"

#include <algorithm>

#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

namespace qs::api {

// An empty name means this report. With a task, the task looks the name up, which may give
// nullptr. Without a task, only this report's own name matches, compared case-insensitively.
TReport* TReport::ResolveReport(const std::string& name) const
{
    if (name.empty()) return const_cast<TReport*>(this);
    if (Task) return Task->FindReport(name);
    return enc::SameText(name, Name) ? const_cast<TReport*>(this) : nullptr;
}

TCell* TReport::FindCell(const std::string& name) const
{
    // Names are upper-cased first, so "xxb->a1" and "XXB->A1" find the same cell.
    std::string cellName = enc::AsciiUpper(name);
    const TReport* report = this;
    // In "XXB->A1", "XXB" is resolved as the report and "A1" is left as the cell name. An unknown
    // report gives nullptr.
    if (const std::size_t arrow = cellName.find("->"); arrow != std::string::npos) {
        report = ResolveReport(cellName.substr(0, arrow));
        if (!report) return nullptr;
        cellName.erase(0, arrow + 2);
    }
    // A cell part that is empty, or that holds a second "->", names nothing.
    if (cellName.empty() || cellName.find("->") != std::string::npos) return nullptr;
    // Header cell names are tried before grid names, so a header cell that has a grid cell's name
    // hides that grid cell.
    if (THeadCell* head = report->FindHeadCell(cellName)) return head;
    int row = -1, col = -1;
    // The parsed column and row go to GetCell. When ParseCellName leaves them untouched, GetCell
    // is asked for -1, -1.
    lib::ParseCellName(cellName, col, row);
    return report->GetCell(row, col);
}

TDataCell* TReport::FindDataCell(const std::string& name) const
{
    TCell* cell = FindCell(name);
    // A cell inside a merged area resolves through MainCell to the area's main cell. Only a data
    // cell there gives a result.
    TMainCell* main = cell ? cell->MainCell() : nullptr;
    return main ? main->GetDataCell() : nullptr;
}

std::string TReport::GetCellText(const std::string& name) const
{
    TCell* cell = FindCell(name);
    TMainCell* main = cell ? cell->MainCell() : nullptr;
    if (!main) return {};
    // A data cell gives its value, and any other main cell its fixed text. An unknown name gives
    // an empty string.
    if (TDataCell* data = main->GetDataCell()) return data->GetValue();
    return main->GetFixedText();
}

std::pair<int, char> TReport::ClassifyCellRef(const std::string& ref) const
{
    // The results are {4, ' '} for anything that is not a cell, and {0, ' '} for a header cell
    // without a plain-typed data cell. A header cell with one gives {2, type letter}, and a grid
    // cell gives {1, type letter or ' '}.
    constexpr std::pair<int, char> kNone{4, ' '};
    const std::string upper = enc::AsciiUpper(ref);
    if (upper.empty()) return kNone;
    // Header cells carry names of their own ("BACKUSER"): named with their report ("XXB->BACKUSER") they
    // are cells whatever their last character; any other name must end as a cell name does, so that
    // function and report names stay what they are.
    const bool cellEnding = (upper.back() >= '0' && upper.back() <= '9') || upper.back() == '.';
    // For example, "SUM" fails both tests and stays a function name. "A1" passes on its last
    // digit. "XXB->BACKUSER" passes only if that name finds a header cell.
    if (!cellEnding && (upper.find("->") == std::string::npos || !dynamic_cast<THeadCell*>(FindCell(upper))))
        return kNone;
    TCell* cell = FindCell(upper);
    TMainCell* main = cell ? cell->MainCell() : nullptr;
    if (!main) return kNone;
    if (dynamic_cast<THeadCell*>(cell)) {
        if (const TDataCell* data = main->GetDataCell(); data && IsPlainTypeLetter(data->GetTypeChar()))
            return {2, data->GetTypeChar()};
        // The error box is shown only when the switch is on; the result is {0, ' '} either way.
        if (CalcSwitches().FormulaErrorBoxFlag)
            ui::ShowMessage(texts::kCellNameCaption,
                            texts::kHeadCellMissingPre + upper + texts::kHeadCellMissingPost, ui::Icon::Error);
        return {0, ' '};
    }
    const TDataCell* data = main->GetDataCell();
    return {1, data ? data->GetTypeChar() : ' '};
}

void TReport::CompileCells()
{
    // A blank display condition leaves DispConditionHz empty and is never compiled.
    DispConditionHz = lib::Trim(dispcondition).empty()
                          ? std::string()
                          : CompileFormula(*this, texts::kDispConditionCaption, dispcondition);
    for (TDataCell* cell : DataCells) {
        cell->BuildFormulaItems(cell->FormulaExp.Zz, cell->FormulaExp.Hz);
        cell->RegisterPrevPeriodRefs(cell->ConditionExp.Hz);
    }
    // The compiled audits are cleared before the audit seam fills them, so audits from an earlier
    // compile do not remain.
    CompiledAudits.Clear();
    Seam<IAuditSeam>().InitAudits(*this, CompiledAudits);
}

std::string TReport::NewHeadCellName() const
{
    // This counts up from HH1 and returns the first free name. With HH1 and HH2 taken, it gives
    // HH3.
    for (int n = 1;; ++n) {
        std::string name = "HH" + std::to_string(n);
        if (!FindHeadCell(name)) return name;
    }
}

void CollectDataCells(const TReport& report, const std::string& names, std::vector<TDataCell*>& list)
{
    // The list is appended to, not cleared. Names that find no data cell are skipped, and a name
    // given twice adds its cell twice.
    for (const std::string& name : lib::SplitStr(names, ","))
        if (TDataCell* cell = report.FindDataCell(name)) list.push_back(cell);
}

void SortCellList(std::vector<TDataCell*>& list, int order)
{
    // A cell with no main cell, or whose main cell has no grid cell, sorts as if it stood at row
    // 0, column 0.
    auto place = [](const TDataCell* cell) {
        const TCell* at = cell->MainCell ? cell->MainCell->GetCell() : nullptr;
        return at ? std::pair(at->Row, at->Col) : std::pair(0, 0);
    };
    auto less = [&](const TDataCell* a, const TDataCell* b) {
        // Order 2 sorts by id, order 1 by column and then row, and any other value by row and then
        // column. The stable sort keeps equal cells in their input order.
        if (order == 2) return a->id < b->id;
        auto pa = place(a), pb = place(b);
        if (order == 1) {
            std::swap(pa.first, pa.second);
            std::swap(pb.first, pb.second);
        }
        return pa < pb;
    };
    std::stable_sort(list.begin(), list.end(), less);
}

// ---- links ----

namespace {

TReport* LinkedReportOf(const TlinkInfor& link)
{
    // The linked report is found through the task of the report that owns the link's cell. A
    // missing owner or task, or a blank linked name, gives nullptr.
    const TReport* owner = link.MainCell && link.MainCell->Cell ? link.MainCell->Cell->Report : nullptr;
    if (!owner || !owner->Task || lib::Trim(link.LinkedReport).empty()) return nullptr;
    return owner->Task->FindReport(link.LinkedReport);
}

}  // namespace

bool TlinkInfor::IsValid() const
{
    // A link counts as valid only when its main cell's text is blank and the linked report exists
    // with the planar kind.
    if (!MainCell || !lib::Trim(MainCell->Text).empty()) return false;
    const TReport* linked = LinkedReportOf(*this);
    return linked && linked->Kind == rkPlanar;
}

bool TlinkInfor::NeedsSumRow() const
{
    const TReport* linked = LinkedReportOf(*this);
    // A sum row is needed only when the link asks for one and the linked report has rows after its
    // data row.
    return linked && linked->HasRowsAfterDataRow() && NeedHj;
}

bool TlinkInfor::NeedsSortByKey() const
{
    const TReport* linked = LinkedReportOf(*this);
    // Sorting by key applies only when the link asks for it and the linked report names key cells.
    return linked && !lib::Trim(linked->D2KeyCells).empty() && SortByKeyCell;
}

}  // namespace qs::api
