/*
 * Builds the tick lists of the calculation dialogs and reads them back. AddCheckPage creates a tab
 * page, and its list is then filled through AddTicked or AddPeriodItems. Ticked turns the check
 * states into row numbers, and TickedPeriods maps those rows to the period codes stored with each
 * item. AddUnitScope adds the radio pair for the units and works apart from the lists.
 */
#include "audit/ui/CheckLists.h"

#include "share/api/task/Task.h"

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

QListWidget* AddCheckPage(QTabWidget& tabs, const char* title, const char* label)
{
    auto* page = new QWidget(&tabs);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QString::fromUtf8(label), page));
    auto* list = new QListWidget(page);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    // One loop makes both buttons: true gives the one that ticks every item and false the one that
    // unticks them, and each lambda keeps its own copy of checked.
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
    // Adding ItemIsUserCheckable lets the user toggle the box, and every item starts ticked.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    return item;
}

void AddPeriodItems(QListWidget& list, const api::TTask& task)
{
    QFont bold = list.font();
    bold.setBold(true);
    for (const std::string& bbq : task.BbqList) {
        QListWidgetItem* item = AddTicked(list, QString::fromStdString(task.BbqToCaption(bbq)));
        // The code is kept under Qt::UserRole, so TickedPeriods returns codes rather than the
        // captions shown.
        item->setData(Qt::UserRole, QString::fromStdString(bbq));
        item->setFont(bold);
    }
}

std::vector<int> Ticked(const QListWidget& list)
{
    std::vector<int> rows;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked) rows.push_back(i);
    return rows;
}

std::vector<std::string> TickedPeriods(const QListWidget& list)
{
    std::vector<std::string> periods;
    for (int row : Ticked(list))
        periods.push_back(list.item(row)->data(Qt::UserRole).toString().toStdString());
    return periods;
}

QRadioButton* AddUnitScope(QWidget& parent, int selectedUnits)
{
    auto* scope = new QGroupBox(QStringLiteral("报表户"), &parent);
    auto* layout = new QVBoxLayout(scope);
    auto* all = new QRadioButton(QStringLiteral("计算全部报表户"), scope);
    auto* selectedOnly = new QRadioButton(QStringLiteral("只计算选择报表户"), scope);
    layout->addWidget(all);
    layout->addWidget(selectedOnly);
    (selectedUnits > 1 ? selectedOnly : all)->setChecked(true);
    // When parent has no layout, the box is still its child but is not placed.
    if (parent.layout()) parent.layout()->addWidget(scope);
    return selectedOnly;
}

}  // namespace qs::audit::ui
