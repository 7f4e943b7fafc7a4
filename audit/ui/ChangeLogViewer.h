// "数据修改日志": the change log of the task by period, unit code or modifier code, one tab per report, with
// the filter of differences above a threshold in the label's money unit. The grid is a model over the
// query's key range that reads its rows page by page.
#pragma once

#include "audit/ChangeLogView.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QTableView;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit::ui {

class TChangeLogModel : public QAbstractTableModel {
public:
    static constexpr int kPage = 200;
    explicit TChangeLogModel(const std::string& fileName, QObject* parent = nullptr);
    // A new query: the first page is read at once, the rest as the view scrolls.
    void Query(const TChangeLogQuery& query);
    void SetCodeShown(bool shown) { m_codeShown = shown; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    const api::TChangeLogRow& Row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }

private:
    TChangeLogCursor m_cursor;
    std::vector<api::TChangeLogRow> m_rows;
    bool m_more = false;
    bool m_codeShown = false;
};

class Tfrmdatachangelog : public QDialog {
public:
    explicit Tfrmdatachangelog(api::TTask& task, QWidget* parent = nullptr);

    // "查询": the chosen period, condition, code and filter over the chosen tab's report.
    void RunQuery();
    TChangeLogModel& Model() const { return *m_model; }
    QComboBox& PeriodBox() const { return *m_period; }
    QComboBox& ConditionBox() const { return *m_condition; }
    QLineEdit& CodeEdit() const { return *m_code; }
    QCheckBox& DifferenceBox() const { return *m_difference; }
    QLineEdit& ThresholdEdit() const { return *m_threshold; }
    QLabel& UnitLabel() const { return *m_unit; }
    QTabBar& Tabs() const { return *m_tabs; }
    QTableView& Grid() const { return *m_grid; }

private:
    api::TReport* TabReport() const;
    void ApplyEnabling();
    void TabChanged();

    api::TTask& m_task;
    std::vector<api::TReport*> m_reports;
    TChangeLogModel* m_model = nullptr;
    QComboBox* m_period = nullptr;
    QComboBox* m_condition = nullptr;
    QLineEdit* m_code = nullptr;
    QCheckBox* m_difference = nullptr;
    QLineEdit* m_threshold = nullptr;
    QLabel* m_unit = nullptr;
    QTabBar* m_tabs = nullptr;
    QTableView* m_grid = nullptr;
};

// The money unit a report states (a text cell beginning with "单位"); empty when it states none.
std::string ReportMoneyUnitText(const api::TReport& report);

// Raises "没有任何数据改动!" without a log; else shows the viewer and waits until it closes.
void ShowChangeLog(api::TTask& task);

}  // namespace qs::audit::ui
