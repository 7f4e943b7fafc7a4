// Update scripts: how the data of one task (the source) are carried into another (the destination) —
// which destination report takes its data from which source reports, which destination field is filled
// from which source field or formula, which periods go where and which units are copied under which codes.
// The object model, the written form and the older head form that is only read, the automatic pairing of
// reports and cells and the completeness rule. The run itself is UpdateScriptRun.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api
namespace qs::lib {
class TProgress;
class TStream;
}  // namespace qs::lib
namespace qs::xbase {
class Field;
}

namespace qs::units::scripts {

class TUpdateScript;
class TReportCouple;

struct TUpdateScriptHeader {
    std::string SrcGuid, SrcMajorVersion, SrcCaption, SrcPath;
    std::string DstGuid, DstMajorVersion, DstCaption, DstPath;
};

// One destination field and where its value comes from: a source field name, or "=" and a formula.
struct TCellCouple {
    std::string DestField;
    xbase::Field* DestHandle = nullptr;
    std::string SrcReport;
    std::string SrcExpr;
    xbase::Field* SrcHandle = nullptr;
    std::string SrcCompiled;

    bool IsFormula() const { return !SrcExpr.empty() && SrcExpr[0] == '='; }
    std::string Formula() const { return IsFormula() ? SrcExpr.substr(1) : std::string(); }
};

// One source report of a couple with its cell couples (in insertion order, one per destination field).
class TReportSource {
public:
    TReportSource(TReportCouple* couple, std::string srcReport, std::string destReport);

    void AddCellCouple(const std::string& expr, const std::string& destField, bool isFormula);
    void RemoveCellCouple(const std::string& destField);
    TCellCouple* FindCellCouple(const std::string& destField);
    // Drops every cell couple; the couple's first source gets its standard cells again.
    void ClearCells();
    bool IsFirstSource() const;
    bool HasEnoughCells() const;
    // Drops cell couples whose destination field the destination report does not have and raises for a
    // source field the source report does not have (formulas stay).
    void Validate();

    std::uint8_t IsFirst = 0;
    TReportCouple* Couple;
    std::vector<TCellCouple> Cells;
    // The destination report's key fields, the fields of its main index first and in that index's order
    // (IndexKeyCount of them): the row key of a variable-length destination is built from those.
    std::vector<std::string> KeyFields;
    std::size_t IndexKeyCount = 0;
    std::string SrcReport;
    std::string DestReport;
    api::TReport* Report = nullptr;
};

// One destination report and its sources, the first of which is the couple's main source.
class TReportCouple {
public:
    TReportCouple(TUpdateScript* script, const std::string& firstSrcReport, std::string reportType,
                  std::string destReport);
    std::unique_ptr<TReportCouple> Clone(TUpdateScript* script) const;

    TReportSource* AddSource(const std::string& srcReport);
    void RemoveSource(const std::string& srcReport);
    TReportSource* FindSource(const std::string& srcReport) const;
    void AddStandardCells();
    void MapField(const std::string& srcReport, const std::string& srcField, const std::string& destField);
    void MapFormula(const std::string& srcReport, const std::string& formula, const std::string& destField);
    void UnmapDest(const std::string& destField);
    bool IsDestMapped(const std::string& destField) const;
    TCellCouple* FindCellCouple(const std::string& destField) const;
    bool IsComplete() const;
    // Mode 0 cell numbers, 1 cell names (source field not used yet), 2 field names; mapped fields stay.
    void AutoPairCells(int mode);

    TUpdateScript* Script;
    std::string DestReport;
    std::string ReportType;  // "xxb", "basic", "planar" or "error"
    std::vector<std::unique_ptr<TReportSource>> Sources;
    api::TReport* Report = nullptr;
};

class TUpdateScript {
public:
    TUpdateScript();
    ~TUpdateScript();
    TUpdateScript(const TUpdateScript&) = delete;
    TUpdateScript& operator=(const TUpdateScript&) = delete;

    // Frees the couples; periods, units and header stay.
    void Clear();
    void SetTasks(api::TTask* source, api::TTask* dest);

    void LoadFromFile(const std::string& fileName);
    // Written under a staging name and put in place only once whole.
    void SaveToFile(const std::string& fileName);
    void LoadFromStream(lib::TStream& stream);
    void SaveToStream(lib::TStream& stream);

    TReportCouple* AddCouple(const std::string& srcReport, const std::string& destReport,
                             const std::string& destType, const std::string& srcType);
    void RemoveCouple(const std::string& destReport);
    TReportCouple* FindCouple(const std::string& destReport) const;
    std::unique_ptr<TReportCouple> CloneCouple(const std::string& destReport) const;
    void RestoreCouple(const std::string& destReport, const TReportCouple& copy);
    // Mode 0 report names, 1 aliases, 2 captions.
    void AutoPairReports(int mode);
    // Mode 0 cell numbers, 1 cell names (source field not used yet), 2 field names.
    void AutoPairCells(int mode);
    bool IsComplete() const;
    int CountFieldUses(const std::string& srcReport, const std::string& srcField) const;

    // The copy run (UpdateScriptRun.cpp).
    void Execute(lib::TProgress& progress);
    // Asks whether the unit's existing data are overwritten; raises "cancel" for "中止".
    bool AskOverwriteUnit(const std::string& unitName);
    std::string FirstRestoredPeriod() const { return RestoredPeriods.empty() ? "" : RestoredPeriods.front(); }
    int IndexOfRestoredPeriod(const std::string& bbq) const;
    int RestoredPeriodCount() const { return static_cast<int>(RestoredPeriods.size()); }

    std::uint8_t Overwrite = 1;
    std::uint8_t AskOverwrite = 1;
    std::vector<std::unique_ptr<TReportCouple>> Couples;
    api::TTask* SourceTask = nullptr;
    api::TTask* DestTask = nullptr;
    std::uint8_t Prepared = 0;
    std::vector<std::string> SrcPeriods, DstPeriods;
    std::vector<std::string> RestoredPeriods;
    std::string DatasetPairs;
    int CopiedCount = 0;
    TUpdateScriptHeader Header;
    std::string BbqPairs;
    int BbqCopyType = 0;
    std::string UserPairs;
    std::string UseridFormula, UseridCompiled;
    std::string FilterFormula, FilterCompiled;
    int UserCopyType = 0;
    std::uint8_t SingleUnitMode = 0;

private:
    friend class TScriptRun;
    void ReadHeadForm(lib::TStream& stream);
    std::unique_ptr<TReportCouple> ReadHeadCouple(lib::TStream& stream, const std::string& tagLine,
                                                  std::string& stop);
    void ReadReportSection(lib::TStream& stream);
    void FillHeaderFromTasks();
};

// "xxb" for the task's information report, "basic" for kind 0, "planar" for kind 1, "error" otherwise.
std::string GetReportTypeText(const api::TReport& report);
// Same letter, both of "IN" or both of "CM".
bool IsCompatibleCellType(char a, char b);
// The header of a script file of either form, the paths from the task registry; raises as the readers do.
void ReadScriptHeader(const std::string& fileName, TUpdateScriptHeader& header);
bool TryReadScriptHeader(const std::string& fileName, TUpdateScriptHeader& header);
// The folder of the registered task of that guid and main version (ending with "/"), empty when none.
std::string RegisteredTaskFolder(const std::string& guid, const std::string& majorVersion);
// A compiled formula evaluated on the report's current record in table mode, formatted by its type letter
// with 2 decimals; the record position and the sheet mode are restored, also on failure.
std::string EvalReportFormula(api::TReport& report, const std::string& compiled);
// Whether the field is one of the standard fields of every report table.
bool IsStandardField(const std::string& name);

}  // namespace qs::units::scripts
