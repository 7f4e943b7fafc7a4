// The indicator cell picker ("拾取指标表元"): a list of indicators (cells or formulas), each with a title and,
// for query lists, an aggregate method. Formulas are typed or built in the formula wizard, calculated
// indicators come from a drop-down tree, and clicking a cell on any open sheet while the picker is open
// turns it into an indicator.
#pragma once

#include "share/api/report/CalcSwitches.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/IndicatorPick.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::winkit {
class TEnhanceStrGrid;
}

namespace qs::workbook {

class TPickUpCellsForm : public QDialog {
public:
    TPickUpCellsForm(api::TReport& report, const std::string& allowed, bool withMethod,
                     QWidget* parent = nullptr);
    ~TPickUpCellsForm() override;

    // Grid rows hold the lines; the first free row is one whose indicator, title and method are empty.
    void Fill(const std::vector<std::string>& lines);
    std::vector<TIndicatorLine> Rows() const;
    int FirstFreeRow() const;
    // The current grid cell (row from 0, column 2 indicator, 3 title, 4 method).
    void SelectCell(int row, int column);
    int CurrentRow() const;
    int CurrentColumn() const;
    // What clicking a cell of a sheet does.
    void PickCell(TRpSheet* sheet, TCellArea area);
    // A calculated indicator chosen from the tool button's tree.
    void ChooseIndicator(const std::string& name);
    void AddRow();
    void InsertRow();
    void DeleteRow(bool ask = true);
    void ClearAll(bool ask = true);
    void RemoveDecimals();
    // "确定": true when every indicator compiles; the result then holds the lines.
    bool Accept();
    // The ellipsis of an indicator cell: the wizard on the cell's text.
    void EditIndicator();

    winkit::TEnhanceStrGrid& Grid() const { return *m_grid; }
    const std::vector<std::string>& Result() const { return m_result; }
    bool Accepted() const { return m_accepted; }
    std::function<void(bool accepted)> OnClosed;
    const api::TReport& Report() const { return m_report; }
    // Cancel (also Escape and the title bar).
    void reject() override;

    static constexpr int kStartRows = 9;

private:
    void Finish();
    void SetRow(int row, const TIndicatorLine& line);
    void Renumber();
    bool Selectable(int row, int column) const;
    int LastColumn() const { return m_withMethod ? 4 : 3; }

    api::TReport& m_report;
    std::string m_allowed;
    bool m_withMethod;
    winkit::TEnhanceStrGrid* m_grid;
    std::vector<std::string> m_result;
    bool m_accepted = false;
    std::optional<api::TValueGuard<std::function<void(TRpSheet*, TCellArea)>>> m_pickHook;
};

// Fills the picker from list, shows it without modality and waits until it closes; true when it closed
// with "确定" (list then holds the new lines).
// The task is closing: the pickers over its reports are cancelled.
void ClosePickUpForms(const api::TTask& task);

bool PickUpCellsDlg(api::TReport& report, std::vector<std::string>& list, const std::string& allowed,
                    bool withMethod);

}  // namespace qs::workbook
