// The main window's dataset actions: copying the selected units into a dataset (also from the unit
// pop-up's "复制数据集到"), making a dataset current, deleting and merging datasets, building a same-unit
// dataset and sending the data into a task of longer periods.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the dataset actions to the window's handler table.
void InstallDatasetActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

// Copies the selected units of the current dataset into the target, asking how an existing target's data
// are treated (or, for a same-unit target, whether it is rebuilt), then makes the target current. False
// when the user cancelled.
bool CopyIntoDataset(TMainForm& form, const std::string& target);

// Whether the pop-up offers "复制数据集到": a task is open and not exactly one base unit is selected.
bool CopyDatasetMenuShown(bool taskOpen, int selectedUnits, const std::string& currentBtype);

}  // namespace qs::shell::ui
