// The check lists of the calculation dialogs: a page of a label, a list of ticked items and the buttons
// "全选" and "全不选"; the task's periods as bold captions; the choice of the units to calculate.
#pragma once

#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QString;
class QTabWidget;
class QWidget;

namespace qs::api {
class TTask;
}

namespace qs::audit::ui {

QListWidget* AddCheckPage(QTabWidget& tabs, const char* title, const char* label);
QListWidgetItem* AddTicked(QListWidget& list, const QString& text);
// Every period of the task, ticked, its code kept as the item's data.
void AddPeriodItems(QListWidget& list, const api::TTask& task);
std::vector<int> Ticked(const QListWidget& list);
// The codes of the ticked periods.
std::vector<std::string> TickedPeriods(const QListWidget& list);
// The group "报表户" of "计算全部报表户" and "只计算选择报表户" in parent, the second chosen when more
// than one unit is selected; returns the second.
QRadioButton* AddUnitScope(QWidget& parent, int selectedUnits);

}  // namespace qs::audit::ui
