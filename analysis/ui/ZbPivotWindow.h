// The indicator pivot's window "指标透视工具": the pivot's list shown through the tool sheet, following
// the cursor (the row's unit becomes the main window's unit, the column's cell is selected in its basic
// sheet), and writing edited values back on request or when it closes.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ZbPivot.h"
#include "analysis/ui/AdvSheet.h"

class QPlainTextEdit;
class QToolButton;

namespace qs::api {
class TTask;
}

namespace qs::workbook {
class TTaskBook;
}

namespace qs::analysis::ui {

// The pivot's indicators, one a line, prefilled from the cells selected in the task's sheets; false when
// cancelled. A list without an indicator is refused ("指标不能全为空!") and the dialog stays.
class TfrmPivotZbs : public QDialog {
public:
    TfrmPivotZbs(api::TTask& task, QWidget* parent = nullptr);
    bool TryAccept();
    std::vector<TPivotZb> Zbs() const;

    QPlainTextEdit* zbEdit;

private:
    std::vector<TPivotZb> m_candidates;
};
bool AskPivotZbs(api::TTask& task, std::vector<TPivotZb>& zbs, QWidget* owner = nullptr);

class TfrmSpecialPlanar : public QWidget {
public:
    // The main window's move to a unit of the current period (unit kind "0").
    using TLocateUnit = std::function<void(const std::string& userid)>;

    // Builds the pivot and shows its sheet in the window.
    TfrmSpecialPlanar(workbook::TTaskBook& book, api::TTask& task, const std::vector<TPivotZb>& zbs,
                      TLocateUnit locate, QWidget* parent = nullptr);
    ~TfrmSpecialPlanar() override;

    TZbPivot& Pivot() { return *m_pivot; }
    Tadvsheet& View() { return m_view; }
    // The sheet's pending edit is ended and its row posted.
    void PostEdits();
    // The write-back under a progress window that can stop it; the open sheets show the new values.
    // True when it ran through (a failure is shown).
    bool WriteBack();
    // Asks "数据已修改，是否要回写基本表?" when the list changed: Yes writes back, No lets go, Cancel keeps
    // the tool. True when the tool may close.
    bool MayClose();
    // The grid's move to a cell: the row's unit, the column's basic cell.
    void FollowCell(int row, int col);

    QToolButton* closeButton;  // closes the tool as the panel's close request does

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The close button and the main window hiding its bottom panel: closes only when MayClose agrees.
    void closeEvent(QCloseEvent* event) override;

private:
    workbook::TTaskBook& m_book;
    api::TTask& m_task;
    TLocateUnit m_locate;
    std::unique_ptr<TZbPivot> m_pivot;
    QWidget* m_panel;
    Tadvsheet m_view;
    bool m_busy = false;
};

}  // namespace qs::analysis::ui
