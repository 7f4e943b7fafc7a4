// The base of the analysis objects (their classes come from the analysis subsystem through its seam),
// their filter option, and their records in the report stream.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qs::lib {
class TStream;
}

namespace qs::api {

class TFXQ;
class TLinkObj;
class TReport;
class TRpfGroup;
class TTask;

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

// The report's analysis object (its substitute when it uses one), for query lists, horizontal lists and
// floating analysis tables only.
void WriteAnalyseObj(const TReport& report, lib::TStream& stream);
// For every kind from 2 on: the object the analysis seam makes for the kind (the base object for kinds 2
// and 6 without one) becomes the report's and reads its record.
void ReadAnalyseObj(TReport& report, lib::TStream& stream);

}  // namespace qs::api
