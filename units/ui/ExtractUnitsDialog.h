// "提取报表户": builds unit list entries from the units that have a record in the information table for
// the task's current period, with their telephone, fax and e-mail taken from chosen character cells.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace qs::api {
class TTask;
class TUserList;
}  // namespace qs::api
namespace qs::xbase {
class Table;
}

namespace qs::units::ui {

// The information report's data table, opened; nullptr for a task without one or when it cannot open.
xbase::Table* OpenInfoTable(api::TTask& task);

class TFormzlbbh : public QDialog {
public:
    // The task must have an information report.
    TFormzlbbh(api::TTask& task, api::TUserList& list, QWidget* parent = nullptr);

    // "开始": extracts, then closes the dialog.
    void Start();
    bool Ran() const { return m_ran; }
    int Count() const { return m_count; }
    // The field names of the character cells, in the order of the boxes' items.
    const std::vector<std::string>& CellFields() const { return m_fields; }

    QComboBox *cbbtel, *cbbfax, *cbbemail;
    QCheckBox *chboverride, *CheckBox1;
    QPushButton *btnStart, *btnCancel;
    QProgressBar* ProgressBar1;
    QStackedWidget* Pages;

    void reject() override;  // stops a running extraction before its next record

private:
    std::string FieldOf(const QComboBox* box) const;

    api::TTask& m_task;
    api::TUserList& m_list;
    std::vector<std::string> m_fields;
    bool m_cancel = false;
    bool m_running = false;
    bool m_ran = false;
    int m_count = 0;
};

// Runs the dialog over the unit list; count receives the units added or overwritten. False when it was
// left without starting or the task has no information report.
bool ExtractUnitsFromData(api::TTask& task, api::TUserList& list, int& count, QWidget* parent = nullptr);

}  // namespace qs::units::ui
