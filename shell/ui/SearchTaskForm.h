// "搜索任务": searches a folder for task folders, task packages or data packages, lists them on three
// pages and hands the chosen one back to the caller (a task to open, a package to load).
#pragma once

#include "shell/TaskSearch.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace qs::shell::ui {

class TSearchTaskForm : public QDialog {
public:
    explicit TSearchTaskForm(QWidget* parent = nullptr);

    // What the user chose; Kind tells which list it came from. Empty File: nothing.
    struct TChoice {
        TSearchKind Kind = TSearchKind::Tasks;
        std::string File;
    };
    const TChoice& Choice() const { return m_choice; }

    void Search();
    void Stop() { m_stop = true; }
    bool Searching() const { return m_searching; }
    // The path box was left: an existing folder moves to the front of the history.
    void PathEdited();
    const std::vector<std::string>& History() const { return m_history; }
    TSearchKind Kind() const;
    QTreeWidget* List(TSearchKind kind) const { return m_lists[static_cast<std::size_t>(kind)]; }
    QLabel* CountLabel(TSearchKind kind) const { return m_labels[static_cast<std::size_t>(kind)]; }
    // The page's buttons: tasks "打开", "注册"; packages "载入报表任务" / "接收上报数据", "删除".
    QPushButton* Button(TSearchKind kind, int index) const
    {
        return m_buttons[static_cast<std::size_t>(kind)][static_cast<std::size_t>(index)];
    }

    QComboBox* KindBox = nullptr;
    QComboBox* PathBox = nullptr;
    QPushButton* BrowseButton = nullptr;
    QCheckBox* SubfolderCheck = nullptr;
    QPushButton* SearchButton = nullptr;
    QPushButton* StopButton = nullptr;
    QLabel* StatusLabel = nullptr;
    // A busy bar that moves while the search runs.
    QProgressBar* Animation = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddRow(TSearchKind kind, const TFoundItem& item);
    void UpdateButtons();
    void EndSearch();
    void Choose(TSearchKind kind);
    void DeleteSelected(TSearchKind kind);

    QStackedWidget* m_pages = nullptr;
    std::array<QTreeWidget*, 3> m_lists{};
    std::array<QLabel*, 3> m_labels{};
    std::array<std::array<QPushButton*, 2>, 3> m_buttons{};
    std::vector<std::string> m_history;
    TChoice m_choice;
    bool m_searching = false;
    bool m_stop = false;
    bool m_pathChanged = false;
};

// Shows the window modally; the choice, when one was made.
TSearchTaskForm::TChoice SearchTasks(QWidget* parent = nullptr);
// Tests drive the window here instead of exec.
std::function<void(TSearchTaskForm&)>& SearchTaskRunner();

}  // namespace qs::shell::ui
