// The analysis objects of analysis sheets: the list objects of query lists and horizontal lists, the
// objects of fixed, floating fixed and view sheets, and the analysis areas (分析区) of fixed sheets with
// their indicators and macros. Each writes its block into the report stream and its keys into the sheet's
// analysis-settings text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/SortAreas.h"
#include "lib/Records.h"
#include "share/api/report/AnalyseObj.h"
#include "share/api/report/ReportStream.h"

namespace qs::api {
class TCell;
class TDataCell;
class TMainCell;
class TZb;
}  // namespace qs::api

namespace qs::analysis {

class TGroupDefCell;

// The calculation methods of area indicators; the names are what the dynamic-analysis files store.
inline constexpr int kCalcMethodCount = 8;
std::string CalcMethodName(int method);         // "" outside 0..7
int CalcMethodOfName(const std::string& name);  // 0 for an unknown name

// The indicators of a list, each with its indicator object (owned by its cell).
using TZbList = std::vector<std::pair<std::string, api::TZb*>>;

// A count read from an option text: each entry needs at least minBytes of the text; a larger count raises.
void CheckTextCount(std::int32_t count, const std::string& text, std::size_t minBytes);

// The caption of a data cell's indicator: its own detail name, else the first fixed cell's text found going
// up its column from the row above; "" when none.
std::string ZbColumnCaption(const api::TDataCell& cell);

class TanalyseListObj : public api::TanalyseObj {
public:
    using TanalyseObj::TanalyseObj;

    void SaveOptions(std::string& text) const override;
    void LoadOptions(const std::string& text) override;
    // The report named PlanarRpf, else the information report.
    api::TReport* GetSourceReport() const override;
    std::string GetSortIndicators() const override { return SortZbs; }
    bool IsSortDescending() const override { return SortDescending; }
    void SetGroupDefCell(api::TLinkObj* object) override;

    // Caption, or "清单列表" + the smallest number no analysis sheet of the task has as its alias.
    virtual std::string GetDefaultName() const;
    // CollectZbs, then forgets the source report (a query list resolves it again).
    virtual void RefreshCells();
    // A copy of the source's block, option text, caption, indicators and filter, through memory.
    virtual void AssignFrom(const TanalyseListObj& source);
    // The messages of the invalid indicators; "" when all are valid.
    virtual std::string ValidateZbs() = 0;
    // Rebuilds Zbs and HasGroupCell from the sheet's data cells.
    void CollectZbs();

    api::TReport* SourceReport = nullptr;
    bool SourceIsPlanar = false;
    std::string Caption;
    std::string SortZbs;
    bool SortDescending = false;
    TZbList Zbs;
    std::int32_t PlanarTag = 0;
    bool ReturnTop = false;
    std::int32_t ReturnRecords = 50;
    bool DisplayReturnRecords = true;
    std::int32_t DisplayReturnRecordsLimit = 0;
    std::string PlanarRpf;
    bool HasGroupCell = false;
    bool OnlyxjRow = false;
    bool IgnoreGroupNullRow = true;

protected:
    virtual void OnGroupCell(TGroupDefCell* /*cell*/) {}
};

class TListQuery : public TanalyseListObj {
public:
    using TanalyseListObj::TanalyseListObj;

    bool CheckValid() override;
    void SaveToStream(lib::TStream& stream) const override;
    void LoadFromStream(lib::TStream& stream) override;
    void RefreshCells() override;
    std::string ValidateZbs() override;
    // AssignFrom, then the same group cell and the wizard's flags.
    void CopyFrom(const TListQuery& source);

    TGroupDefCell* GroupCell = nullptr;
    bool NeedOrder = false;
    bool NeedRowIndex = false;
    bool NeedTotalRow = false;
    bool ZbsChanged = false;

protected:
    void OnGroupCell(TGroupDefCell* cell) override { GroupCell = cell; }

private:
    void ResolveSource();
};

class THoriList : public TanalyseListObj {
public:
    using TanalyseListObj::TanalyseListObj;

    bool CheckValid() override;
    void SaveToStream(lib::TStream& stream) const override;
    void LoadFromStream(lib::TStream& stream) override;
    std::string ValidateZbs() override;

    std::string ListTitle = "横向列表";
    std::int32_t BlockStartCol = 2;
    std::string KeyCell = "B1";
    bool NeedTotal = true;
};

struct TFXQMacro {
    std::string Name;
    std::string Exp;
    std::string Note;
};

class TFXQMacros {
public:
    void SaveOptions(std::string& text) const;
    // One macro for each "m" key from 0 to "count" - 1; a count the text cannot hold raises.
    void LoadOptions(const std::string& text);
    std::vector<TFXQMacro> Items;
};

class TFormatCal : public api::TanalyseObj {
public:
    using TanalyseObj::TanalyseObj;
    void SaveOptions(std::string& text) const override;
    void LoadOptions(const std::string& text) override;

    TFXQMacros Macros;
    TSortinforItems SortItems;
};

class TFloatFormatCal : public api::TanalyseObj {
public:
    using TanalyseObj::TanalyseObj;
    void SaveToStream(lib::TStream& stream) const override;
    void LoadFromStream(lib::TStream& stream) override;
    void SaveOptions(std::string& text) const override;
    void LoadOptions(const std::string& text) override;
    void SetAnalysisArea(api::TFXQ* area) override { CurrentArea = area; }

    TFXQMacros Macros;
    std::vector<std::int32_t> FloatRowCols;
    api::TFXQ* CurrentArea = nullptr;  // the area being processed; not owned
};

class TViewanalyse : public api::TanalyseObj {
public:
    using TanalyseObj::TanalyseObj;
};

class TFxqZb {
public:
    virtual ~TFxqZb() = default;
    virtual void SaveToStream(lib::TStream& stream) const;
    virtual void LoadFromStream(lib::TStream& stream);

    std::string Name;
    std::string Condition;
    std::uint8_t CalcMethod = 0;
    std::string Text;  // not stored
};

// An analysis area: a rectangle of the grid whose cells each receive a statistic of one indicator over
// the units that satisfy one condition.
class TFXQ : public api::TanalyseObj, public api::TFXQ {
public:
    using TanalyseObj::TanalyseObj;

    bool CheckValid() override;
    void SaveToStream(lib::TStream& stream) const override;
    void LoadFromStream(lib::TStream& stream) override;
    void SaveOptions(std::string& text) const override;
    void LoadOptions(const std::string& text) override;
    // The report named exprpf, the information report when it is empty; nullptr when it names none.
    api::TReport* GetSourceReport() const override;
    void SetExprpf(const std::string& name) override { exprpf = name; }

    TFxqZb& AddZb(const std::string& name, std::uint8_t calcMethod);
    // The grid cell of an indicator and a condition; nullptr outside the lists.
    api::TCell* GetCell(int zbIndex, int condIndex) const;
    int ZbIndexOfCell(const api::TCell& cell) const;
    // The condition of a grid row (conditions down the rows) or column; -1 outside.
    int ConditionIndexOf(int gridIndex) const;
    // The sheet's filter when DeaultOption, else the area's own.
    api::IAnalyseFilter* GetFilter() const;
    // "$z" + n → "(" + the n-th indicator's name + ")".
    void ExpandZbRefs(std::string& text) const;
    api::TReport* Sheet() const { return TanalyseObj::Report(); }

    lib::TRect FxqRect{0, 0, 0, 0};
    bool RowisCondition = true;
    std::vector<std::string> CalcConditions;
    std::vector<std::unique_ptr<TFxqZb>> Zbs;
    std::string exprpf;
    bool DeaultOption = true;
};

// "$" + macro name → "(" + its expanded expression + ")"; raises "宏" + name + "出现循环引用:" + expression
// for a macro that refers to itself.
void ExpandMacros(std::string& text, const TFXQMacros* macros);
// The macros of a fixed or floating fixed sheet; nullptr for others.
const TFXQMacros* GetReportMacros(const api::TReport& report);
// Replaces every occurrence of find, ASCII letters compared without case.
std::string ReplaceNoCase(const std::string& text, const std::string& find, const std::string& replacement);
// Checks every analysis area of the report in list order.
void CheckAreas(api::TReport& report);
// Puts the period caption of the sheet's filter into the "ABBQ" property of every fixed cell whose text
// holds "%ABBQ%".
void SetPeriodCaptionCells(api::TReport& report);

}  // namespace qs::analysis
