// What the task and report model use of the analysis objects (subsystem 11): the classes it defines
// (linked objects of data cells, filter options, analysis objects, analysis areas), the task's named
// filters, the captions of analysis periods, the temporary indicator tables, the cells of sort indicators
// and the sort areas of fixed analysis sheets. Without it a task has no filters (its filter files are left
// as they are), analysis reports show no period caption, no temporary indicator report can open its
// table, no list sorts by indicators, no sheet has sort areas, no cell lies in an analysis area, cells of
// analysis sheets give no pick text, and reports whose stream holds the subsystem's objects cannot be read.
#pragma once

#include <cstdint>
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

// A value accumulator of the list analysis: reset, fed values, asked for the result (0 with no values).
class IValueAccumulator {
public:
    virtual ~IValueAccumulator() = default;
    virtual void Reset() = 0;
    virtual void Add(double value) = 0;
    virtual double Result() const = 0;
};

// The accumulators every list analysis has: 5 mean absolute deviation, 6 population variance, 7 population
// standard deviation; other kinds the sum. The analysis subsystem adds its own kinds to these.
std::unique_ptr<IValueAccumulator> MakeStandardAccumulator(int kind);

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

class IAnalysisSeam {
public:
    virtual ~IAnalysisSeam() = default;
    static IAnalysisSeam& Absent();

    // The linked object of a data cell of kinds 2 to 6 (floating indicators, group definitions, dimensions).
    virtual std::unique_ptr<TLinkObj> MakeLinkObj(std::uint8_t kind) = 0;
    // The filter option of an analysis object.
    virtual std::unique_ptr<IAnalyseFilter> MakeAnalyseFilter(TTask* task) = 0;
    // The analysis object of a report kind (2 TFormatCal, 3 TListQuery, 4 THoriList, 5 TFloatFormatCal,
    // 6 TViewanalyse) for its report.
    virtual std::unique_ptr<TanalyseObj> MakeAnalyseObj(std::uint8_t kind, TReport& report) = 0;
    // An analysis area of the report.
    virtual std::unique_ptr<TFXQ> MakeFxq(TReport* report) = 0;
    // The task's named filters.
    virtual std::unique_ptr<TFilters2> MakeFilters(TTask& task) = 0;
    // The caption of the one period of a filter's period option, or of the first and last joined by "--".
    virtual std::string GetRangePeriodCaption(const IAnalyseFilter& filter) = 0;
    // The period caption of a substitute analysis object.
    virtual std::string GetSubstitutePeriodCaption(const TanalyseObj& object) = 0;
    // The folder of the open task's temporary indicator tables, ending with a separator.
    virtual std::string GetTempzbFolder(TTask& task) = 0;
    // The unit-code data cell of a temporary indicator report, or nullptr.
    virtual TDataCell* FindUseridZbCell(TReport& report) = 0;
    // The names of the report's cells whose indicators carry the given (";"-separated) names, separated
    // by ";"; "" when none.
    virtual std::string GetSortCellNames(TReport& report, const std::string& indicators) = 0;
    // The cell lies in a sort area of a fixed analysis sheet.
    virtual bool IsSortedAreaCell(TCell& cell) = 0;
    // The analysis area as the cell queries read it; false when it cannot say.
    virtual bool DescribeFxq(const TFXQ& area, TFxqArea& description) = 0;
    // The floating rows of a floating analysis table's object (1-based), or its floating columns when it
    // sets columns; false when it has none.
    virtual bool GetFloatLines(const TanalyseObj& object, std::vector<int>& lines, bool& columns) = 0;
    // The text put into a formula when the user picks a cell of an analysis sheet.
    virtual std::string GetAnalysePickText(TCell& cell) = 0;
    // The text and the expression text of a group-definition cell (its indicator and its group basis).
    virtual bool GetGroupDefTexts(const TLinkObj& groupDef, std::string& text, std::string& expression) = 0;
    // The form of a report name that new report names are numbered from.
    virtual std::string NormalizeReportName(const std::string& name) = 0;
    // The value accumulator of the list analysis for a kind.
    virtual std::unique_ptr<IValueAccumulator> MakeValueAccumulator(int kind) = 0;
    // For the report text file: a data cell's analysis-object keys as CR LF "name=value" lines, an
    // analysis area as its "<fxq …>" … "</fxq>" element, an analysis report's settings lines.
    virtual std::string ReportTextCellKeys(const TDataCell& cell) = 0;
    virtual std::string ReportTextArea(TReport& report, const TFXQ& area) = 0;
    virtual std::string ReportTextAnalyseSetup(TReport& report) = 0;
    // Refreshes a query-list or horizontal-list sheet: its table is filled again from the list's source.
    virtual void CalcListAnalysis(TReport& report) = 0;
    // Computes the analysis areas of a sheet; a sheet recalculation runs it before the sheet's own formulas.
    virtual void CalcReportFxqs(TReport& report) = 0;
    // The fixed sheet a floating analysis sheet unfolds into, and the sheet a horizontal list lays its
    // records out in; each registered in the report's task (which owns it) and named as the report's
    // companion. nullptr for other kinds and for a horizontal list whose block cannot be repeated.
    virtual TReport* BuildFloatReport(TReport& report) = 0;
    virtual TReport* BuildHorizontalList(TReport& report) = 0;
};

class TAbsentAnalysisSeam : public IAnalysisSeam {
public:
    // nullptr: floating indicators cannot be read, a group definition keeps its kind alone.
    std::unique_ptr<TLinkObj> MakeLinkObj(std::uint8_t kind) override;
    std::unique_ptr<IAnalyseFilter> MakeAnalyseFilter(TTask* task) override;  // nullptr: no filter option
    // nullptr: the base object stands in for kinds 2 and 6, the other kinds cannot be read.
    std::unique_ptr<TanalyseObj> MakeAnalyseObj(std::uint8_t kind, TReport& report) override;
    std::unique_ptr<TFXQ> MakeFxq(TReport* report) override;              // raises: areas cannot be read
    std::unique_ptr<TFilters2> MakeFilters(TTask& task) override;         // nullptr: the task has no filters
    std::string GetRangePeriodCaption(const IAnalyseFilter&) override;    // ""
    std::string GetSubstitutePeriodCaption(const TanalyseObj&) override;  // ""
    std::string GetTempzbFolder(TTask& task) override;                    // raises: tables unreachable
    TDataCell* FindUseridZbCell(TReport&) override;                       // nullptr
    std::string GetSortCellNames(TReport&, const std::string&) override;  // ""
    bool IsSortedAreaCell(TCell&) override;                               // false
    bool DescribeFxq(const TFXQ&, TFxqArea&) override;                    // false
    bool GetFloatLines(const TanalyseObj&, std::vector<int>&, bool&) override;    // false
    std::string GetAnalysePickText(TCell&) override;                              // ""
    bool GetGroupDefTexts(const TLinkObj&, std::string&, std::string&) override;  // false
    std::string NormalizeReportName(const std::string& name) override;            // the name as it is
    std::unique_ptr<IValueAccumulator> MakeValueAccumulator(int kind) override;   // the standard ones
    std::string ReportTextCellKeys(const TDataCell&) override;                    // "": nothing written
    std::string ReportTextArea(TReport&, const TFXQ&) override;                   // ""
    std::string ReportTextAnalyseSetup(TReport&) override;                        // ""
    void CalcListAnalysis(TReport&) override;                                     // nothing
    void CalcReportFxqs(TReport&) override;                                       // nothing
    TReport* BuildFloatReport(TReport&) override;                                 // nullptr
    TReport* BuildHorizontalList(TReport&) override;                              // nullptr
};

// False without the analysis subsystem.
bool IsSortedAreaCell(TCell& cell);

}  // namespace qs::api
