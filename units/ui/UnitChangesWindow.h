// The window "报表户变更清单": the units added in the current period and those missing from it, compared
// with the unit list or another period, with inserting the missing ones and deleting the added ones.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "units/UnitChanges.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace qs::api {
class TTask;
}

namespace qs::units::ui {

class TUnitChangesModel;

class Tfrmcompare : public QDialog {
public:
    // menuPath: where the main menu holds "修改单位代码" ("" hides the note).
    Tfrmcompare(api::TTask& task, const std::string& menuPath, QWidget* parent = nullptr);
    ~Tfrmcompare() override;

    // 0 the unit list, then the other periods in the task's order.
    void ChooseCompare(int index);
    void ChooseDisplay(int index);
    // "刷新"; false when it failed (the window then closes).
    bool RefreshResult();
    void InsertMissing();
    void DeleteAdded();
    void SaveAsText();
    void PrintText();

    const TUnitChanges& Changes() const { return m_changes; }
    QTableView* Grid() const { return m_grid; }
    QComboBox* CompareBox() const { return m_compare; }
    QLabel* CountLabel() const { return m_count; }
    QLabel* NoteLabel() const { return m_note; }
    QLabel* HintPanel() const { return m_hint; }
    QPushButton* SaveButton() const { return m_save; }

    // Told after units were inserted or deleted (the main window reloads its unit records).
    std::function<void()> UnitsChanged;

private:
    std::vector<TUnitChangeRow> SelectedRows() const;
    void ResultChanged();

    api::TTask& m_task;
    TUnitChanges m_changes;
    std::string m_comparePeriod;
    TChangeDisplay m_display = TChangeDisplay::All;
    bool m_stop = false;
    TUnitChangesModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QComboBox* m_compare = nullptr;
    QComboBox* m_displayBox = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_hint = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_print = nullptr;
};

// "变更清单" for the open task: nothing for a base-unit registration; refused when there is neither a unit
// list nor another period.
void ShowUnitChanges(api::TTask& task, const std::string& menuPath, const std::function<void()>& unitsChanged);

}  // namespace qs::units::ui
