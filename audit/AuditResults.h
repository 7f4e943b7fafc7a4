// What an audit run leaves for the user: the lines of the result window built from a report's failures,
// the failed rows of a list report audited row by row, the choice of showing formulas, and the result
// files the lines are saved to.
#pragma once

#include "share/api/seams/AuditSeam.h"

#include <functional>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit {

// The rows of a list report that failed when all its rows were audited.
struct TPlanarAuditAllResultItem {
    int RecNo = -1;
    std::string Key;
};

class TPlanarAuditAllResultList {
public:
    void Add(int recNo, const std::string& key) { m_items.push_back({recNo, key}); }
    int Count() const { return static_cast<int>(m_items.size()); }
    const TPlanarAuditAllResultItem& Get(int index) const
    {
        return m_items.at(static_cast<std::size_t>(index));
    }
    // The first row's key, empty when there is none.
    std::string FirstKey() const { return m_items.empty() ? std::string() : m_items.front().Key; }
    // The keys that are not blank, separated by sep.
    std::string JoinKeys(const std::string& sep) const;
    void Clear() { m_items.clear(); }
    void Reset() { Clear(); }

private:
    std::vector<TPlanarAuditAllResultItem> m_items;
};

// The code a note of the failure is kept under: for an item made from a batch formula its tag, "." and
// the lower-case digest of its formula, which tells the items of one batch line apart.
std::string NoteTagOf(const api::TAuditFailure& failure);

// One line of the result window.
struct TCheckResultItem {
    std::string Text;    // as listed
    std::string Info;    // report name, its caption and the prompt
    std::string Detail;  // the detail lines, the sides with their values or the related cells
    int RowNo = -1;      // the stored item's row; -1 for a value range and the all-rows line of a list report
    int NoteRecNo = -1;  // the note's record in the note store, -1 without one
    std::string PlanarKey;
    std::string Note;
    std::string Tag;  // under which the note is kept
    std::string ReportName;
    std::string Formula;
    std::string Cells;  // "A1;A2/B1": the cells each side read
    bool Expanded = false;
    bool CanEditNote = false;
    api::TAuditFailure Source;  // the failure the line was made from
};

class TCheckResultItemList {
public:
    // Appends a line; the detail is kept only when it is not blank.
    TCheckResultItem& Add(const std::string& reportName, const std::string& text, const std::string& detail,
                          int rowNo, const std::string& formula);
    // Nullptr outside the list.
    TCheckResultItem* GetItem(int index);
    const TCheckResultItem* GetItem(int index) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear() { m_items.clear(); }
    // The texts of the lines, as saved and printed.
    std::vector<std::string> Texts() const;

private:
    std::vector<TCheckResultItem> m_items;
};

// Whether a line shows its formula: in the list (inDetail false) or in the details (true). Without a
// rule formulas are shown.
class TAuditInfoMgr {
public:
    using TRule = std::function<bool(const std::string& tag, bool inDetail)>;
    void SetRule(TRule rule) { m_rule = std::move(rule); }
    bool ShowFormula(const std::string& tag, bool inDetail) const
    {
        return m_rule ? m_rule(tag, inDetail) : true;
    }

private:
    TRule m_rule;
};

// The rule of the task's options: formulas in the details and in the list as the task says.
TAuditInfoMgr::TRule TaskFormulaRule(const api::TTask& task);

// Appends the lines of one report's audit. A list report whose audit lists no failed item failed on its
// rows: one line says so with the first failed row's key. The note of each line is the one recorded for
// it, else the invitation to write one.
void BuildResultLines(api::TReport& report, const api::TReportAudit& audit, const TAuditInfoMgr& info,
                      TCheckResultItemList& lines);

// The texts of the details panel for a line.
std::string DetailMemoText(const TCheckResultItem& line, const TAuditInfoMgr& info);

// The folder of the result files (the working folder "AuditFileDir"), ending with the separator.
std::string AuditResultFolder();
// The proposed result file of the task's current period: "审核结果" (or "多户审核结果" for a batch over
// many units), the task's caption, the period's caption and ".txt", in the result folder.
std::string AuditResultFileName(const api::TTask& task, bool manyUnits);
// Writes the lines (GBK, CR LF) to the file; with append the file's own lines come first.
void SaveResultLines(const std::string& fileName, const std::vector<std::string>& lines, bool append);

}  // namespace qs::audit
