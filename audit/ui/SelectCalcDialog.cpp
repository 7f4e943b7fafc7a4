#include "audit/ui/SelectCalcDialog.h"

#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qs::audit::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A page of a label, a check list and the buttons "全选" and "全不选".
QListWidget* AddCheckPage(QTabWidget& tabs, const char* title, const char* label)
{
    auto* page = new QWidget(&tabs);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QString::fromUtf8(label), page));
    auto* list = new QListWidget(page);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    for (const bool checked : {true, false}) {
        auto* button = new QPushButton(checked ? QStringLiteral("全选") : QStringLiteral("全不选"), page);
        QObject::connect(button, &QPushButton::clicked, list, [list, checked] {
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    tabs.addTab(page, QString::fromUtf8(title));
    return list;
}

QListWidgetItem* AddTicked(QListWidget& list, const QString& text)
{
    auto* item = new QListWidgetItem(text, &list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    return item;
}

std::vector<int> Ticked(const QListWidget& list)
{
    std::vector<int> rows;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked) rows.push_back(i);
    return rows;
}

}  // namespace

TfrmSelectCalc::TfrmSelectCalc(api::TTask& task, int selectedUnits, QWidget* parent)
    : QDialog(parent), m_task(task)
{
    setWindowTitle(QStringLiteral("选择计算"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    m_reports = AddCheckPage(*tabs, "选择报表", "选择要计算的报表");
    for (const api::TReportItem& item : task.Reports)
        if (item.Object) AddTicked(*m_reports, Q(item.Object->Name + " (" + item.Object->DetailName + ")"));
    m_periods = AddCheckPage(*tabs, "报表期", "选择要计算的报表期");
    QFont bold = m_periods->font();
    bold.setBold(true);
    for (const std::string& bbq : task.BbqList) {
        QListWidgetItem* item = AddTicked(*m_periods, Q(task.BbqToCaption(bbq)));
        item->setData(Qt::UserRole, Q(bbq));
        item->setFont(bold);
    }
    // The page "高级选项" is not shown; its choice still counts.
    auto* scope = new QGroupBox(QStringLiteral("报表户"), this);
    auto* scopeLayout = new QVBoxLayout(scope);
    auto* all = new QRadioButton(QStringLiteral("计算全部报表户"), scope);
    m_selectedOnly = new QRadioButton(QStringLiteral("只计算选择报表户"), scope);
    scopeLayout->addWidget(all);
    scopeLayout->addWidget(m_selectedOnly);
    (selectedUnits > 1 ? m_selectedOnly : all)->setChecked(true);
    scope->hide();
    layout->addWidget(tabs);
    auto* box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, [this] { Confirm(); });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

workbook::TSelectCalcInfo TfrmSelectCalc::Choice() const
{
    workbook::TSelectCalcInfo choice;
    std::vector<api::TReport*> reports;
    for (const api::TReportItem& item : m_task.Reports)
        if (item.Object) reports.push_back(item.Object.get());
    for (int row : Ticked(*m_reports)) choice.Reports.push_back(reports.at(static_cast<std::size_t>(row)));
    for (int row : Ticked(*m_periods))
        choice.Periods.push_back(m_periods->item(row)->data(Qt::UserRole).toString().toStdString());
    choice.SelectedUnitsOnly = m_selectedOnly->isChecked();
    return choice;
}

void TfrmSelectCalc::Confirm()
{
    if (Ticked(*m_reports).empty()) {
        qs::ui::ShowError("至少选择一张报表!");
        return;
    }
    if (Ticked(*m_periods).empty()) {
        qs::ui::ShowError("至少选择一个报表期!");
        return;
    }
    accept();
}

std::optional<workbook::TSelectCalcInfo> SelectCalcDialog(api::TTask& task, int selectedUnits)
{
    TfrmSelectCalc dialog(task, selectedUnits);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

}  // namespace qs::audit::ui
