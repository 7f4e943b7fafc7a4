// "选择计算": the reports, periods and unit scope of the selective calculation.
#pragma once

#include "workbook/ui/TaskBook.h"

#include <QDialog>

#include <optional>
#include <vector>

class QListWidget;
class QRadioButton;

namespace qs::api {
class TTask;
}

namespace qs::audit::ui {

class TfrmSelectCalc : public QDialog {
public:
    // Every data report and every period ticked; the scope "只计算选择报表户" when several units are selected.
    TfrmSelectCalc(api::TTask& task, int selectedUnits, QWidget* parent = nullptr);
    // "确定": refused with "至少选择一张报表!" or "至少选择一个报表期!" (the dialog stays open).
    void Confirm();
    workbook::TSelectCalcInfo Choice() const;
    QListWidget& Reports() const { return *m_reports; }
    QListWidget& Periods() const { return *m_periods; }
    QRadioButton& SelectedOnly() const { return *m_selectedOnly; }

private:
    api::TTask& m_task;
    QListWidget* m_reports = nullptr;
    QListWidget* m_periods = nullptr;
    QRadioButton* m_selectedOnly = nullptr;
};

// nullopt when cancelled.
std::optional<workbook::TSelectCalcInfo> SelectCalcDialog(api::TTask& task, int selectedUnits);

}  // namespace qs::audit::ui
