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
    for (const TReportItem& entry : Reports) {
        TReport* report = entry.Object.get();
        if (!report || report->IsPlanar()) continue;
        for (TDataCell* cell : report->DataCells) {
            if (!cell || !cell->MainCell || cell->QueryCompiled.empty() || cell->QueryCompiled == " ")
                continue;
            const std::string compiled =
                CompileFormula(*report, cell->MainCell->GetName(), cell->QueryCompiled);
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
    TQBEItem& item = QbeItems->Insert(0);
    item.Report = report;
    if (condition != "CHECKQBE") {
        item.SetCondition(condition);
        return;
    }
    if (RangeCondition.Text.empty()) {
        QbeItems->Delete(0);
        return;
    }
    item.SetCondition(RangeCondition.Compiled);
    item.TypedText = RangeCondition.Text;
    item.StoredText = RangeCondition.Text;
    item.Caption = texts::kRangeConditionCaption;
    item.Connector = RangeCondition.Connector != 0;
}

void TTask::CompileRangeItems(const std::string& compiled)
{
    lib::DisposeExpItems(RangeExpItems);
    if (TReport* xxb = GetXxbReport()) BuildExpItemList(*xxb, compiled, RangeExpItems);
}

void TTask::CompileRangeCondition() { CompileRangeItems(RangeCondition.Compiled); }

bool TTask::EvaluateQbe(TQBECollections& items)
{
    if (!RangeCondition.AllUnits) {
        const xbase::Table* table = XxbTable();
        if (table && !table->Eof() && lib::Trim(RecGetBtype(*table)) == "9") return false;
    }
    if (items.Count() == 0) return true;
    bool result = items.GetItem(0).Evaluate();
    for (int i = 1; i < items.Count(); ++i) {
        TQBEItem& item = items.GetItem(i);
        const bool value = item.Evaluate();
        result = item.Connector ? result && value : result || value;
    }
    return result;
}

}  // namespace qs::api
