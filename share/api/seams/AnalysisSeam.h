// What the task and report model use of the analysis-object subsystem beyond the factories of
// ModelBase.h: the task's named filters, the captions of analysis periods, the temporary indicator tables,
// the cells of sort indicators and the sort areas of fixed analysis sheets. That subsystem installs these
// into the App at start. Without them a task has no filters (its filter files are left as they are),
// analysis reports show no period caption, no temporary indicator report can open its table, no list
// sorts by indicators, no sheet has sort areas, no cell lies in an analysis area and cells of analysis
// sheets give no pick text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {

class IAnalyseFilter;
class TDataCell;
class TReport;
class TCell;
class TLinkObj;
class TFXQ;
class TanalyseObj;
class TTask;

// The task's named filters.
class TFilters2 {
public:
    virtual ~TFilters2() = default;
    // Nothing happens when the file is missing.
    virtual void LoadFromFile(const std::string& fileName) = 0;
    // Reads the older form (with "filterCount").
    virtual void ImportOldFile(const std::string& fileName) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
};

// An analysis area (分析区) as the cell queries of analysis sheets read it: its first and last column and
// row, 1-based and both included; whether its rows are the conditions (else its columns are); the source
// texts of its calculation conditions and of its indicators.
struct TFxqArea {
    int Left = 0;
    int Top = 0;
    int Right = -1;
    int Bottom = -1;
    bool RowsAreConditions = false;
    std::vector<std::string> Conditions;
    std::vector<std::string> Indicators;
};

struct TAnalysisServices {
    std::function<std::unique_ptr<TFilters2>(TTask& task)> MakeFilters;
    // The caption of the one period of a filter's period option, or of the first and last joined by "--".
    std::function<std::string(const IAnalyseFilter& filter)> GetRangePeriodCaption;
    // The period caption of a substitute analysis object.
    std::function<std::string(const TanalyseObj& object)> GetSubstitutePeriodCaption;
    // The folder of the open task's temporary indicator tables, ending with a separator.
    std::function<std::string(TTask& task)> GetTempzbFolder;
    // The unit-code data cell of a temporary indicator report, or nullptr.
    std::function<TDataCell*(TReport& report)> FindUseridZbCell;
    // The names of the report's cells whose indicators carry the given (";"-separated) names, separated
    // by ";"; "" when none.
    std::function<std::string(TReport& report, const std::string& indicators)> GetSortCellNames;
    // The cell lies in a sort area of a fixed analysis sheet.
    std::function<bool(TCell& cell)> IsSortedAreaCell;
    // The analysis area as the cell queries read it; false when it cannot say.
    std::function<bool(const TFXQ& area, TFxqArea& description)> DescribeFxq;
    // The floating rows of a floating analysis table's object (1-based), or its floating columns when it
    // sets columns; false when it has none.
    std::function<bool(const TanalyseObj& object, std::vector<int>& lines, bool& columns)> GetFloatLines;
    // The text put into a formula when the user picks a cell of an analysis sheet.
    std::function<std::string(TCell& cell)> GetAnalysePickText;
    // The text and the expression text of a group-definition cell (its indicator and its group basis).
    std::function<bool(const TLinkObj& groupDef, std::string& text, std::string& expression)> GetGroupDefTexts;
};

void InstallAnalysisServices(TAnalysisServices services);
// The installed services, or nullptr.
const TAnalysisServices* AnalysisServices();
// False without the analysis subsystem.
bool IsSortedAreaCell(TCell& cell);

}  // namespace qs::api
