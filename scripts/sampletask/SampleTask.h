// A small but whole task folder written through the system's own writers: the task file, an information
// report with mark fields, two basic reports with formulas and audit lines, a basic report whose formulas
// read other rows, periods, units and reports (totals of the variable-length report, earlier periods, the
// latest earlier period with data, the summary unit), a variable-length report whose rows read the same
// product's earlier row and their unit's total, a unit list of one summary unit with three base units,
// data of every unit in two periods in the main dataset (the formula cells hold what the formulas give),
// the period list and the folder's "desktop.ini", so that every operation on a task accepts it.
// The formulas read their own report, another report, the earlier period and ranges; the audit lines do
// too, with levels (one a plausibility check), a batch line, prompts and details with values, required
// cells and a value range that takes part in audits. Every audit line passes for every unit and period
// except one of B2 ("B1<=B1->B3*0.2", level 3, code "SH00000204").
#pragma once

#include <string>
#include <vector>

namespace qs::sample {

struct TSampleUnit {
    std::string UserId;
    std::string UserName;
    std::string Btype;  // "0" base unit, "9" summary unit
    std::string Upid;
};

// What the sample holds, so that tests can check the folder against it.
struct TSampleTask {
    std::string XxbName = "XXB";
    std::vector<std::string> Reports{"XXB", "B1", "B2", "B3", "P1"};
    std::vector<std::string> Periods{"2024----", "2025----"};
    std::vector<TSampleUnit> Units;
    // The income of report B1 (its cell B1) of a unit in a period; a summary unit holds the sum of its units.
    static double AmountOf(int unitIndex, int periodIndex);
    // The cost of report B1 (its cell B2), summed alike.
    static double CostOf(int unitIndex, int periodIndex);
    // The quantity of a unit's product row (0 or 1) of report P1 in a period; a summary unit's are its own.
    static int QuantityOf(int unitIndex, int periodIndex, int row);
};

// Writes the task folder into dir (created when missing; existing files of the same names are replaced).
// Needs the App object (the data module's table engine).
TSampleTask MakeSampleTask(const std::string& dir);

// The periods of the showcase task: the twelve months of 2024 ("202401--" ...).
std::vector<std::string> ShowcasePeriods();
// Writes the showcase task into dir: what the program opens for a person who names no task of his own.
// A monthly task of thirteen units in a tree (a province, two cities, ten enterprises) with an
// information report "XXB", a business report "JY" of 28 rows, a tax report "SF" that reads it and a
// variable-length product report "CP" over the code table "CPDM"; twelve months of data.
void MakeShowcaseTask(const std::string& dir);

}  // namespace qs::sample
