// "同户调整工具": the tool report of a query list shown as a sheet with its own header strips, its rows
// marked in the column "是否删除"; "执行删除" takes the marked units out of the current same-unit dataset,
// "刷新数据" builds the rows from the query list again.
#pragma once

#include <QDialog>

#include "analysis/ui/AdvSheet.h"

#include <functional>

class QAction;
class QToolBar;

namespace qs::lib {
class IProgress;
}
namespace qs::workbook {
class TTaskBook;
}
namespace qs::units::sameunit {
class TsamebbhrpfFactory;
}

namespace qs::units::ui {

class Tfrmsamebbhtool : public QDialog {
public:
    Tfrmsamebbhtool(workbook::TTaskBook& book, sameunit::TsamebbhrpfFactory& factory,
                    QWidget* parent = nullptr);
    ~Tfrmsamebbhtool() override;

    // "执行删除" after the question; the sheet shows the table again afterwards, also after a failure.
    void DeleteMarked();
    // "刷新数据" after the question; the sheet shows the table again afterwards, also after a failure.
    void RefreshData();

    QAction* DeleteAction() const { return m_delete; }
    QAction* RefreshAction() const { return m_refresh; }
    QAction* QuitAction() const { return m_quit; }
    QWidget* SheetPanel() const { return m_panel; }
    analysis::ui::Tadvsheet& View() { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Inside the sheet Tab, Enter and the arrows belong to the grid, not to the dialog.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool FocusInSheet() const;
    void ReloadSheet();
    // The work under the progress object; the sheet shows the table again afterwards, also after a failure.
    void RunAndReload(const char* caption, const std::function<void(lib::IProgress*)>& work);

    sameunit::TsamebbhrpfFactory& m_factory;
    analysis::ui::Tadvsheet m_view;
    QToolBar* m_bar;
    QWidget* m_panel;
    QAction* m_delete;
    QAction* m_refresh;
    QAction* m_quit;
};

// "同户集工具" on the task book's active sheet: when the tool accepts its report, the tool report is built,
// the window shown modally and everything freed afterwards; false when the report is not accepted.
bool RunSameBbhTool(workbook::TTaskBook& book);

}  // namespace qs::units::ui
