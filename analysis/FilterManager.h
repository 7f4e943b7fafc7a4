// The filter manager's working state: copies of the task's named filters in a tree of groups, edited
// freely and handed back to the task (and its "Filter2.sys") only when the user accepts; and the rules of
// the single-filter editor (its report list, its checks, what it stores).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Filters2.h"

namespace qs::api {
class TTask;
}

namespace qs::analysis {

// A node of the manager's tree: a group (no filter) or one filter.
struct TFilterNode {
    std::string GroupName;  // groups only
    std::unique_ptr<TFilter2> Filter;
    bool Checked = false;
    TFilterNode* Parent = nullptr;
    std::vector<std::unique_ptr<TFilterNode>> Children;
    bool IsGroup() const { return !Filter; }
};

// The task's named filters, made on first use.
TFilters2& TaskFilters(api::TTask& task);

// Raises when the name may not be given to the filter being edited (nullptr for a new one).
using TFilterNameCheck = std::function<void(const TFilter2* editing, const std::string& name)>;

class TFilterManager {
public:
    explicit TFilterManager(api::TTask& task);

    api::TTask& Task() const { return m_task; }
    TFilterNode& Root() { return m_root; }
    // Pre-order: every node below the root.
    std::vector<TFilterNode*> AllNodes();
    std::vector<TFilterNode*> FilterNodes();

    // "%s(所属报表:%s):%s" with the condition cut after 50 bytes.
    std::string Caption(const TFilter2& filter) const;
    // The group names from the top joined by "\"; "" for the root.
    static std::string GroupPath(const TFilterNode& node);
    // The group a new filter goes into when this node is selected (nullptr: none).
    static std::string GroupOfSelection(const TFilterNode* selected);

    // The filter under its group path (groups found ignoring case, made when missing), appended last.
    TFilterNode& AddFilter(std::unique_ptr<TFilter2> filter);
    // After an edit: a node whose filter's group no longer matches its place moves to that group.
    TFilterNode& Regroup(TFilterNode& node);
    // Raises "过滤条件名重复:%s!" when another filter node holds the name, letter case ignored.
    void CheckName(const TFilter2* editing, const std::string& name);
    TFilterNameCheck NameCheck();

    // The checked filter nodes in tree order, else the selected node when it is a filter.
    std::vector<TFilterNode*> Chosen(TFilterNode* selected);
    // Removes the node and each group above it that is left empty; the filter goes with it.
    void DeleteNode(TFilterNode& node);
    // "删除": after the confirmation; false when nothing was deleted.
    bool DeleteChosen(TFilterNode* selected);
    bool ClearAll();      // "清空", after the confirmation
    void ClearIllegal();  // "清空非法条件": every filter without a compiled form
    void SetAllChecked(bool checked);

    // "导入": clashes by name are asked about, or overwritten once the user chose so.
    void Import(const std::string& fileName);
    // "导出": the chosen filters without their compiled texts.
    void Export(const std::string& fileName, TFilterNode* selected);

    // "(a)&(b)" or "(a)|(b)" over the chosen filters; "" when none.
    std::string Combined(bool andMode, TFilterNode* selected);
    // Writes the tree's filters to "Filter2.sys" and only then into the task; a failure is shown and
    // leaves both as they were (false).
    bool Commit();

private:
    TFilterNode& GroupNode(const std::string& path);
    void DeleteNodes(const std::vector<TFilterNode*>& nodes);

    api::TTask& m_task;
    TFilterNode m_root;
};

// The single-filter editor's report list: the information report as "任务基本表", variable-length reports
// as "变长表" + name (+ " (" + alias + ")").
struct TFilterReportEntry {
    std::string Caption;
    std::string Name;
};
std::vector<TFilterReportEntry> FilterReportList(const api::TTask& task);
// The entry of the filter's report, or 0 when it is not listed (-1 for an empty list).
int FilterReportIndex(const std::vector<TFilterReportEntry>& list, const std::string& rpf);

struct TFilterInput {
    std::string Name;
    std::string Condition;
    std::string Group;
    int ReportIndex = -1;
};
// The editor's checks on "确定", in order, each failure shown in a box "错误"; false keeps it open.
bool CheckFilterInput(api::TTask& task, const TFilterInput& input, const TFilter2* editing,
                      const TFilterNameCheck& nameCheck);
// What the editor stores on "确定".
void StoreFilterInput(api::TTask& task, const TFilterInput& input, TFilter2& filter);
// The compiled form of a filter's condition against its report (or the information report), silently;
// "" when it does not compile.
std::string CompileFilter(api::TTask& task, const std::string& reportName, const std::string& condition);

}  // namespace qs::analysis
