/*
 * Evaluates and stores query-by-example items. An item's condition is either one of the fixed
 * keywords, decided from the current record of its task's information table, or a formula parsed
 * once against the item's report and evaluated when asked. Items find their task through their
 * report first and their owning collection second. The collection owns its items and passes itself
 * to each as its back reference.
 */
#include "share/api/task/Qbe.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qs::api {

namespace {

// Exact, case-sensitive texts that SetCondition leaves unparsed. "INUSERLIST" is not among them,
// so it is parsed as a formula, yet Evaluate still handles it as a keyword.
constexpr std::array<std::string_view, 6> kKeywords = {"CHECKQBE", "CheckTag", "UPIDEXIST",
                                                       "BTYPE=0",  "USERLIST", "WCheckTag"};

}  // namespace

void TCollectionItem::AssignTo(TCollectionItem& dest) const
{
    throw Exception(ClassName() + texts::kCanNotAssignTo + dest.ClassName());
}

TQBEItem::TQBEItem(TQBECollections* collection) : m_collection(collection) {}

TQBEItem::~TQBEItem() = default;

TTask* TQBEItem::Task() const
{
    if (Report && Report->Task) return Report->Task;
    return m_collection ? m_collection->Task : nullptr;
}

void TQBEItem::AssignTo(TCollectionItem& dest) const
{
    auto* item = dynamic_cast<TQBEItem*>(&dest);
    if (!item) {
        TCollectionItem::AssignTo(dest);
        return;
    }
    // Report is copied before SetCondition so that the condition is parsed against the
    // destination's new report.
    item->Report = Report;
    item->SetCondition(m_condition);
    item->TypedText = TypedText;
    item->Caption = Caption;
    item->Connector = Connector;
    item->StoredText = StoredText;
    item->Active = Active;
}

void TQBEItem::SetCondition(const std::string& text)
{
    m_condition = text;
    // Reset first so that a keyword, or an item without a report, keeps no formula from an earlier
    // condition; HasCompiledFormula then reports false.
    m_compiled.reset();
    if (!IsKeyword() && Report) m_compiled = ParseCompiledCondition(*Report, text);
}

bool TQBEItem::IsKeyword() const
{
    return std::find(kKeywords.begin(), kKeywords.end(), m_condition) != kKeywords.end();
}

bool TQBEItem::Evaluate()
{
    const std::string& c = m_condition;
    if (c == "CHECKQBE") return true;
    const bool keyword = IsKeyword() || c == "INUSERLIST";
    TTask* task = keyword ? Task() : nullptr;
    if (keyword) {
        xbase::Table* table = task ? task->XxbTable() : nullptr;
        // With no task, no table, or the table past its end, every keyword except CHECKQBE is
        // false.
        if (!table || table->Eof()) return false;
        // The sheet mode decides whether the marks are read at the current unit or at the current record.
        const bool positioned = CalcSwitches().SheetModeFlag;
        if (c == "CheckTag") return !task->IsMarkASet(positioned);
        if (c == "WCheckTag") return task->IsXxbRecordFlagSet(positioned);
        if (c == "BTYPE=0") return lib::Trim(RecGetBtype(*table)) == "0";
        const std::string userid = RecGetUserid(*table);
        if (c == "UPIDEXIST") {
            // The registered unit itself never passes. Any other unit passes when the table has no
            // key for the current period, its trimmed upper unit code and kind "9".
            if (userid == task->RegInfo->UserId) return false;
            return !KeyExists(*table, MakeRecordKey(task->CurrentBbq, lib::Trim(RecGetUpid(*table)), "9"));
        }
        // What is left is decided by the user list: INUSERLIST is true for a unit listed with its
        // trimmed kind, and USERLIST for one that is not.
        const bool listed = task->GetUserList().Locate(userid, lib::Trim(RecGetBtype(*table)));
        return c == "INUSERLIST" ? listed : !listed;
    }
    return m_compiled ? m_compiled->Evaluate() : true;
}

bool TQBEItem::DecidedByKind(const TTask& task) const
{
    if (m_condition == "CHECKQBE") return true;
    // Only CHECKQBE and BTYPE=0 qualify. BTYPE=0 qualifies only when the item resolves to this
    // very task and that task has an information table.
    return m_condition == "BTYPE=0" && Task() == &task && task.XxbTable();
}

bool TQBEItem::EvaluateKind(std::string_view btype) const
{
    return m_condition == "CHECKQBE" || btype == "0";
}

TQBEItem& TQBECollections::Add()
{
    m_items.push_back(std::make_unique<TQBEItem>(this));
    return *m_items.back();
}

TQBEItem& TQBECollections::Insert(int index)
{
    // Out-of-range indexes are clamped: -2 inserts at the front, and 9 with three items appends at
    // position 3.
    const auto at = m_items.begin() + std::clamp(index, 0, Count());
    return **m_items.insert(at, std::make_unique<TQBEItem>(this));
}

void TQBECollections::Delete(int index)
{
    // Unlike GetItem, an index outside 0..Count-1 is silently ignored.
    if (index >= 0 && index < Count()) m_items.erase(m_items.begin() + index);
}

}  // namespace qs::api
