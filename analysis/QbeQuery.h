// Query by example: the overall condition of the query-by-example bar (checked against the information
// report and stored into the task's settings) and the confirmation list shown before a query runs, where
// single conditions are switched off or joined the other way.
#pragma once

#include <string>

#include "share/api/task/Qbe.h"

namespace qs::api {
class TTask;
struct TRangeCondition;
}  // namespace qs::api

namespace qs::analysis {

enum class TQbeCheck {
    Valid,        // also an empty condition, or no task
    NotCompiled,  // the compiler showed its own messages
    NotLogical,   // "示例查询条件必须为逻辑型表达式!"
};
// The bar's condition compiled against the task's information report (caption "示例查询条件").
TQbeCheck CheckQbeCondition(api::TTask* task, const std::string& condition);

// What the bar stores: the trimmed condition and its compiled text (none for a blank one), the joining to
// the examples, the inclusion of summary units.
void StoreQbeSettings(api::TTask& task, api::TRangeCondition& settings, const std::string& condition,
                      bool andWithExamples, bool includeSummary);

// The columns of the confirmation list.
enum TQbeColumn { qcNumber, qcEnabled, qcIndicator, qcDetailName, qcFormula, qcAnd, qcOr, qcColumnCount };

// The confirmation over a working copy of the task's query conditions: nothing reaches the task before
// Accept.
class TQbeConfirmation {
public:
    explicit TQbeConfirmation(api::TTask& task);

    int Count() const { return m_copy.Count(); }
    const api::TQBEItem& Item(int row) const { return m_copy.GetItem(row); }
    // The text of a text column ("" for the picture columns): the number from 1, the indicator, the
    // caption of the information report's data cell of that name, the formula.
    std::string Text(int row, int column) const;
    // The picture columns: enabled, joined by "and", joined by "or".
    bool Checked(int row, int column) const;
    // A double click: "是否执行" switches the condition on or off, "AND" and "OR" switch its joining; false
    // for any other column.
    bool Toggle(int row, int column);

    bool IncludeSummary;
    // "开始": the task keeps copies of the enabled conditions, in order, and the summary choice.
    void Accept();

private:
    api::TTask& m_task;
    api::TQBECollections m_copy;
};

// A query with no condition starts without asking.
bool NeedsQueryConfirmation(const api::TTask& task);

}  // namespace qs::analysis
