// "ZEPH重码企业列表": the units of the current period whose codes agree from the 7th character on, by class
// in three tabs (a model over each class's rows), ticked for deletion except the unit that stays; printing,
// saving to a text file and "删除选择的重户" with the marks merged into the unit that stays.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "units/sameunit/DuplicateCodes.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace qs::api {
class TTask;
}

namespace qs::units::ui {

class TDuplicateModel;

class TFrmListUniqueQYID2 : public QDialog {
public:
    // columns: one title per indicator ("%s(%s)": the cell and its field).
    TFrmListUniqueQYID2(api::TTask& task, sameunit::TDuplicateClasses classes,
                        std::vector<std::string> columns, QWidget* parent = nullptr);
    ~TFrmListUniqueQYID2() override;

    void ShowTab(int tab);
    void ClearTicks();
    void Print();
    void SaveToFile();
    void DeleteChecked();

    std::vector<sameunit::TDuplicateUnit>& Rows(int tab) { return m_classes[static_cast<std::size_t>(tab)]; }
    QTabWidget* Tabs() const { return m_tabs; }
    QTableView* View(int tab) const { return m_views[tab]; }
    QLabel* TotalLabel() const { return m_total; }
    QLabel* CurrentLabel() const { return m_current; }
    QPushButton* DeleteButton() const { return m_delete; }

    // Opens a saved file with the desktop (replaced in tests).
    std::function<void(const std::string& file)> OpenFile;

private:
    void UpdateLabels();

    api::TTask& m_task;
    sameunit::TDuplicateClasses m_classes;
    std::vector<std::string> m_columns;
    QTabWidget* m_tabs;
    QTableView* m_views[3] = {};
    TDuplicateModel* m_models[3] = {};
    QLabel* m_total;
    QLabel* m_current;
    QPushButton* m_print = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
};

// "企业代码重码检索" over the current period of the current dataset: raises "没有重码的企业!" when no code
// part occurs twice; otherwise shows the list modally.
void ListDuplicateCodes(api::TTask& task);

}  // namespace qs::units::ui
