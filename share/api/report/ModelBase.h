// Small classes the task and report model is built from: the linked objects of data cells, the text
// layout of a cell, the task's option set, the base of the analysis objects and the condition pair.
#pragma once

#include "lib/Records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {
class TStream;
}

namespace qs::api {

class TReport;
class TRpfGroup;
class TFXQ;
class TTask;

// A condition: the text as written (Zz) and its compiled form (Hz).
using TExp = lib::TExp;

// ---- linked objects of data cells ----

enum LinkObjKind : std::uint8_t {
    lkZb = 0,              // TZb, an indicator
    lkFloatZb = 2,         // floating indicator
    lkSubNodeFloatZb = 3,  // floating indicator over sub-nodes
    lkSubCodeFloatZb = 4,  // floating indicator over a code group
    lkGroupDefCell = 5,    // group-definition cell of a query list
    lkOLAP = 6,            // dimension of a multidimensional analysis
};

// The data cell owns its linked object, so nothing is left over to free at program end.
class TLinkObj {
public:
    virtual ~TLinkObj() = default;
    std::uint8_t Kind() const { return m_kind; }

    // The object's own stream record after the kind byte (floating indicators have one; the analysis
    // subsystem supplies them).
    virtual void WriteRecord(lib::TStream& stream) const;
    virtual void ReadRecord(lib::TStream& stream);

    // The object's option text, kept in its data cell's property text (group definitions, floating and
    // linked indicators; their classes come from the analysis subsystem). False: the object has none and
    // nothing is written.
    virtual bool SaveOptions(std::string& /*text*/) const { return false; }
    virtual void LoadOptions(const std::string& /*text*/) {}

protected:
    explicit TLinkObj(std::uint8_t kind) : m_kind(kind) {}

private:
    std::uint8_t m_kind;
};

class TZb : public TLinkObj {
public:
    TZb() : TLinkObj(lkZb) {}

    std::string Expression;
    std::string Caption;
    // Working values of the analysis objects; their meaning lies with them.
    double Value = 0;
    std::int32_t IntValue = 0;
    std::uint8_t ValueType = 0;

protected:
    explicit TZb(std::uint8_t kind) : TLinkObj(kind) {}
};

// Stands for a linked object whose stream record is its kind byte alone (a group-definition cell) while
// the module that owns its class is not installed: the kind is all there is to keep, and keeping it
// means that saving the report again does not drop the cell's link.
class TKindOnlyLinkObj : public TLinkObj {
public:
    explicit TKindOnlyLinkObj(std::uint8_t kind) : TLinkObj(kind) {}
};

// Makes the linked objects of kinds 2 to 6, which the analysis subsystems define. Installed into the App
// at start; without it such objects cannot be made.
struct TLinkObjFactory {
    std::function<std::unique_ptr<TLinkObj>(std::uint8_t kind)> make;
};

// ---- the text layout of a cell, packed into one byte ----

class TLayout {
public:
    enum VAlign : std::uint8_t { vaTop = 0, vaBottom = 1, vaMiddle = 2 };
    enum HAlign : std::uint8_t { haLeft = 0, haRight = 1, haCenter = 2 };

    static std::unique_ptr<TLayout> CreateFromFlags(std::uint8_t flags);
    std::uint8_t GetFlags() const;
    // Everything but the print colour.
    void Assign(const TLayout& source);

    struct TextStyle {
        bool wrap, shrinkToFit, horizontalText;
        std::uint8_t vAlign, hAlign;
    };
    TextStyle GetTextStyle() const
    {
        return {Wrap, ShrinkToFit, HorizontalText, VerticalAlign, HorizontalAlign};
    }
    bool GetWrap() const { return Wrap; }
    void SetBkColor(std::uint32_t colour) { BkColor = colour; }
    // The cell property "ReturnorFillfont": wrap, or shrink the font until the text fits.
    void SetWrapOrAutofit(bool wrap)
    {
        Wrap = wrap;
        ShrinkToFit = !wrap;
    }

    std::uint32_t BkColor = 0xFFFFFF;
    bool HorizontalText = true;
    std::uint8_t VerticalAlign = vaTop;
    std::uint8_t HorizontalAlign = haLeft;
    bool Wrap = false;
    bool ShrinkToFit = true;
    std::uint32_t PrintColor = 0xFFFFFF;  // white: none
};

// ---- the option set of a task ----

class TTaskOption {
public:
    bool CopyBBHFromPriorBBQ = false;
    std::uint8_t DefaultRegMode = 0;
    std::uint8_t DeleteNodeOpt = 1;
    std::uint8_t UpLoadErrUserMode = 1;
    std::uint8_t RecieveUnExistUserMode = 1;
    bool AutoDoD2Table = true;
    std::string UserIdTitle = "单位代码";
    std::string UserNameTitle = "单位名称";
    std::uint8_t BalanceDegree = 2;  // 0 标准, 1 较深, 2 深入
    bool checkusername = true;
    bool IgnoreInvisibleRptData = false;
    bool DeleteHzWhenSubmit = true;
    bool PlanarHjAsXiaoJi = true;
    std::string hzUserTitle;
    std::string baseUserTitle;
    bool promtDataChanged = false;
    std::uint8_t defaultDec = 0;
    std::uint8_t DefaultLen = 0;
    char DefaultType = 0;  // the type letter of new cells; 0 = none
    bool NeedAuditNote = false;
    bool ignoreAuditNoteExp = false;
    std::uint8_t Reserved = 0;  // kept for its users
    bool uploadCheckInfoAudit = false;
    bool CheckXxbEmpty = true;
    bool IsSubmitAllInBbhList = false;
    bool IsShowAuditExpInDetail = true;
    bool IsShowAuditExpInList = true;
    // What a submission takes: 0 ask first (上报前提示), 1 own unit as a base unit, 2 own unit and its direct
    // subordinates, 3 all, 4 the selected units. Kept in the option text.
    std::uint8_t UpLoadOption = 1;

    void Assign(const TTaskOption& source) { *this = source; }
};

// ---- analysis objects ----

// The filter option of an analysis object (its class comes from the analysis subsystem).
class IAnalyseFilter {
public:
    virtual ~IAnalyseFilter() = default;
    // Clears the period switch, the name and the written condition; first unit range, unit kind and
    // planar choice ("brAllBBH", "boBasicUser", "poSingle").
    virtual void Reset() = 0;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

// Makes the filter option of an analysis object; installed into the App by the analysis subsystem.
struct TAnalyseFilterFactory {
    std::function<std::unique_ptr<IAnalyseFilter>(TTask* task)> make;
};

class TanalyseObj {
public:
    // The owner is a report (report and its task) or a task (no report); raises "my father is nil!" for
    // neither. Call Init() right after construction (it runs the virtual ResetOptions).
    explicit TanalyseObj(TReport* owner);
    explicit TanalyseObj(TTask* owner);
    virtual ~TanalyseObj();
    TanalyseObj(const TanalyseObj&) = delete;
    TanalyseObj& operator=(const TanalyseObj&) = delete;

    // Creates an object and runs its virtual initialisation, so that no caller can forget it.
    template <class T, class Owner>
    static std::unique_ptr<T> Make(Owner* owner)
    {
        auto object = std::make_unique<T>(owner);
        object->Init();
        return object;
    }

    virtual void ResetOptions();
    // The analysis report group named by the owner report's group name; nullptr when the task has none.
    virtual TRpfGroup* GetRpfGroup() const;
    virtual bool CheckValid() { return true; }
    virtual void SaveToStream(lib::TStream& /*stream*/) const {}
    virtual void LoadFromStream(lib::TStream& /*stream*/) {}
    // "NeedAnalysefilter" and "Analysefilter" of the filter option (nothing without one).
    virtual void SaveOptions(std::string& text) const;
    virtual void LoadOptions(const std::string& text);
    // The report the analysis starts from: the task's information report.
    virtual TReport* GetSourceReport() const;
    // The sort indicators (";"-separated indicator names) and the descending flag of a list analysis; the
    // list classes of the analysis subsystem override them, other analyses sort by nothing.
    virtual std::string GetSortIndicators() const { return {}; }
    virtual bool IsSortDescending() const { return false; }
    // Told by the report's cell index: a data cell defines groups (the list marks itself grouped and keeps
    // the object), and a floating analysis table's first analysis area. Others ignore both.
    virtual void SetGroupDefCell(TLinkObj* /*object*/) {}
    virtual void SetAnalysisArea(TFXQ* /*area*/) {}

    void LoadOptionsFromLines(const std::vector<std::string>& lines);
    void LoadOptionsText(const std::string& text);
    static void SaveOptionsToLines(const TanalyseObj& object, std::vector<std::string>& lines);

    TReport* Report() const { return m_report; }
    TTask* Task() const { return m_task; }
    IAnalyseFilter* Filter() const { return m_filter.get(); }

protected:
    void Init();

private:
    TReport* m_report = nullptr;
    TTask* m_task = nullptr;
    std::unique_ptr<IAnalyseFilter> m_filter;
};

// Makes the analysis object of a report kind (2 TFormatCal, 3 TListQuery, 4 THoriList, 5 TFloatFormatCal,
// 6 TViewanalyse) for its report; installed into the App by the analysis subsystem.
struct TAnalyseObjFactory {
    std::function<std::unique_ptr<TanalyseObj>(std::uint8_t kind, TReport& report)> make;
};

// ---- stream records of the report stream ----

// Nothing for a missing object; else its kind byte, then for an indicator its expression and for a
// floating indicator its own record.
void WriteLinkObj(const TLinkObj* object, lib::TStream& stream);
// Kind 0 an indicator, 2 to 4 floating indicators, 5 a group-definition cell (a TKindOnlyLinkObj when no
// factory makes one); other kinds no object.
std::unique_ptr<TLinkObj> ReadLinkObj(lib::TStream& stream);
// The report's analysis object (its substitute when it uses one), for query lists, horizontal lists and
// floating analysis tables only.
void WriteAnalyseObj(const TReport& report, lib::TStream& stream);
// For every kind from 2 on: the object of that kind becomes the report's and reads its record.
void ReadAnalyseObj(TReport& report, lib::TStream& stream);
void WriteExp(const TExp& exp, lib::TStream& stream);
void ReadExp(TExp& exp, lib::TStream& stream);

// ---- group-definition cells ----

// "求和" 0, "平均值" 1, "计数" 2, "最大值" 3, "最小值" 4, "平均差" 5, "方差" 6, "标准差" 7, "百分比" 8; others 0.
int AggregateIndex(std::string_view name);
const char* AggregateName(int index);  // nullptr outside 0..8
// The option "method" of a cell's option text as an integer; 0 when absent or above 8.
int ReadGroupMethod(std::string_view optionText);
void WriteGroupMethod(int method, std::string& optionText);

// The text without its first and last characters; empty for fewer than 3 characters.
std::string StripOuterChars(std::string_view text);

}  // namespace qs::api
