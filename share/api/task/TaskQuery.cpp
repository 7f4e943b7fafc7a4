// Query by example and the value-range search: the conditions of the task and their evaluation for the
// information table's current record.
#include "share/api/task/Task.h"

#include "lib/ExpItem.h"
#include "lib/RtlText.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Qbe.h"

namespace qs::api {

TQBECollections& TTask::GetQbeItems() { return *QbeItems; }

void TTask::BuildQbeItems(TQBECollections& items)
{
    // Only non-planar reports contribute items, in report order and then cell order.
    for (const TReportItem& entry : Reports) {
        TReport* report = entry.Object.get();
        if (!report || report->IsPlanar()) continue;
        for (TDataCell* cell : report->DataCells) {
            // A query text that is empty or a single space counts as no condition.
            if (!cell || !cell->MainCell || cell->QueryCompiled.empty() || cell->QueryCompiled == " ")
                continue;
            const std::string compiled =
                CompileFormula(*report, cell->MainCell->GetName(), cell->QueryCompiled);
            // A condition that compiles to nothing is dropped without an item.
            if (compiled.empty()) continue;
            TQBEItem& item = items.Add();
            item.Report = report;
            item.SetCondition(compiled);
            item.TypedText = cell->QueryCompiled;
            item.Caption = cell->MainCell->GetFullName();
            item.StoredText = cell->QueryText;
        }
    }
}

void TTask::ClearQueryConditions()
{
    for (const TReportItem& entry : Reports) {
        TReport* report = entry.Object.get();
        if (!report || report->IsPlanar()) continue;
        // Both the compiled and the stored query text are cleared, so BuildQbeItems finds nothing
        // afterwards.
        for (TDataCell* cell : report->DataCells) {
            if (!cell) continue;
            cell->QueryCompiled.clear();
            cell->QueryText.clear();
        }
    }
}

void TTask::ClearQbeItems() { QbeItems->Clear(); }

void TTask::SetQbeCondition(TReport* report, const std::string& condition)
{
    if (condition.empty()) return;
    // The new item goes to the front, so it is joined first by JoinQbeItems.
    TQBEItem& item = QbeItems->Insert(0);
    item.Report = report;
    if (condition != "CHECKQBE") {
        item.SetCondition(condition);
        return;
    }
    // Without range text the inserted item is deleted again, leaving the list as it was.
    if (RangeCondition.Text.empty()) {
        QbeItems->Delete(0);
        return;
    }
    item.SetCondition(RangeCondition.Compiled);
    item.TypedText = RangeCondition.Text;
    item.StoredText = RangeCondition.Text;
    item.Caption = texts::kRangeConditionCaption;
    // A nonzero connector joins this item with AND, zero with OR.
    item.Connector = RangeCondition.Connector != 0;
}

void TTask::CompileRangeItems(const std::string& compiled)
{
    // The previous items are disposed first. Without an information-table report the list stays
    // empty.
    lib::DisposeExpItems(RangeExpItems);
    if (TReport* xxb = GetXxbReport()) BuildExpItemList(*xxb, compiled, RangeExpItems);
}

void TTask::CompileRangeCondition() { CompileRangeItems(RangeCondition.Compiled); }

namespace {

// The items' values joined in order by their connectors (true without items).
template <class TValue>
bool JoinQbeItems(const TQBECollections& items, TValue value)
{
    // An empty collection counts as true.
    if (items.Count() == 0) return true;
    bool result = value(items.GetItem(0));
    for (int i = 1; i < items.Count(); ++i) {
        TQBEItem& item = items.GetItem(i);
        const bool next = value(item);
        // Items are joined strictly left to right, with no precedence, and the first item's
        // connector is ignored. Example: A, B (AND), C (OR) gives (A && B) || C.
        result = item.Connector ? result && next : result || next;
    }
    return result;
}

}  // namespace

bool TTask::EvaluateQbe(TQBECollections& items)
{
    if (!RangeCondition.AllUnits) {
        const xbase::Table* table = XxbTable();
        // Unless AllUnits is set, a current record whose trimmed btype is "9" fails outright. At
        // Eof or without a table no such check is made.
        if (table && !table->Eof() && lib::Trim(RecGetBtype(*table)) == "9") return false;
    }
    return JoinQbeItems(items, [](TQBEItem& item) { return item.Evaluate(); });
}

bool QbeDecidedByKind(const TTask& task, const TQBECollections& items)
{
    // True only when every item can be decided from the kind alone; an empty collection counts as
    // true.
    for (int i = 0; i < items.Count(); ++i)
        if (!items.GetItem(i).DecidedByKind(task)) return false;
    return true;
}

bool EvaluateQbeKind(const TTask& task, const TQBECollections& items, std::string_view btype)
{
    // Mirrors EvaluateQbe but takes the btype as given instead of reading the current record.
    if (!task.RangeCondition.AllUnits && btype == "9") return false;
    return JoinQbeItems(items, [btype](const TQBEItem& item) { return item.EvaluateKind(btype); });
}

}  // namespace qs::api
