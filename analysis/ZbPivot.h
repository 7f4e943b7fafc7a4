// The indicator pivot (指标透视): chosen indicators of every unit of the current period as one list, one
// row per unit, built as a query list over the information report that the task does not keep. Its rows
// name the unit the main window should show, its columns the basic cells they came from; edited values
// go back into the basic tables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "share/api/task/TaskParts.h"

namespace qs::api {
class TDataCell;
class TReport;
class TTask;
class TZb;
}  // namespace qs::api

namespace qs::lib {
class IProgress;
}

namespace qs::ui {
class ICanvas;
}

namespace qs::analysis {

class TListQuery;

// A column of the pivot: its indicator and caption.
struct TPivotZb {
    std::string Text;
    std::string Caption;
};

// The unit-code "ID()" and unit-name "Name()" indicators lead the columns: each is put in front when the
// list lacks it (compared ignoring case and blanks at the ends), the code first.
std::vector<TPivotZb> WithPivotKeyZbs(std::vector<TPivotZb> zbs);

class TZbPivot {
public:
    // Builds the list over the information report for the current period with the key columns ensured,
    // laid out in 9-point cells from the grid's corner, without title cells, held apart from the task's
    // reports, and computes its rows into a new table file of the temporary folder. The code and name
    // columns then calculate "self()" (first in the calculation cell list), so a recalculation keeps them.
    TZbPivot(api::TTask& task, const std::vector<TPivotZb>& zbs, qs::ui::ICanvas& canvas);
    // Closes the list's table and deletes its files.
    ~TZbPivot();
    TZbPivot(const TZbPivot&) = delete;
    TZbPivot& operator=(const TZbPivot&) = delete;

    api::TReport& Report() { return *m_report; }
    // The first data cell whose indicator is exactly "ID()".
    api::TDataCell* CodeCell() const { return m_code; }
    // The trimmed unit code of the list's current record ("" without one).
    std::string CurrentUnitCode();
    // The basic cell a column writes into and the cell the main window selects for it; nullptr for the key
    // columns and for expressions.
    api::TDataCell* TargetOf(const api::TDataCell& column) const;
    const std::string& TableFile() const { return m_tableFile; }

    // The list's values differ from what the build or the last write-back left.
    bool DataChanged();
    // What is there now counts as unchanged (the user chose not to write back).
    void MarkUnchanged();

    // Every row's plain-cell columns into the unit's records of the current period: units without a
    // record of the information report are skipped; another report gets the unit's record appended when
    // it has none. A stop or a failure puts every table back as it was and raises. The fields written.
    int WriteBack(lib::IProgress* progress = nullptr);

private:
    api::TTask& m_task;
    api::TOwned<api::TReport> m_report = api::NoOwned<api::TReport>();
    std::vector<std::unique_ptr<api::TZb>> m_zbs;
    api::TDataCell* m_code = nullptr;
    std::string m_tableFile;
    std::string m_snapshot;
};

}  // namespace qs::analysis
