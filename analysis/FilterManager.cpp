/*
 * Keeps an editable copy of the task's named filters as a tree of group nodes and filter nodes,
 * and holds the rules of the single-filter editor. The constructor copies each task filter into
 * the tree under its group path. The editing calls (add, regroup, delete, import, check marks)
 * change only that tree. Commit is the one call that writes back: it rebuilds each filter's group
 * from its place in the tree and saves the file, and only after the save succeeds does it replace
 * the task's filters. CompileFilter, FilterReportList and the editor checks work on the task
 * directly.
 */
#include "analysis/FilterManager.h"

#include "analysis/Texts.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

#include <algorithm>

namespace qs::analysis {

namespace {

// Bytes of the condition, as GbkWidth counts them, that a caption shows before cutting: a 60-byte
// condition becomes its first 50 bytes plus "...", while a 50-byte one is kept whole.
constexpr std::size_t kCaptionConditionBytes = 50;

void ShowFilterError(const std::string& text)
{
    ui::Port().ShowMessage({texts::kErrorCaption, text, ui::Icon::Error, ui::Buttons::Ok, 0, true});
}

// Pre-order walk below node, so each child is recorded before its own children. With filtersOnly,
// group nodes are left out of the result but still descended into, so filters in nested groups are
// found.
void CollectNodes(TFilterNode& node, std::vector<TFilterNode*>& out, bool filtersOnly)
{
    for (const auto& child : node.Children) {
        if (!filtersOnly || !child->IsGroup()) out.push_back(child.get());
        CollectNodes(*child, out, filtersOnly);
    }
}

std::unique_ptr<TFilter2> CopyFilter(const TFilter2& filter) { return std::make_unique<TFilter2>(filter); }

}  // namespace

TFilters2& TaskFilters(api::TTask& task)
{
    // Gives the task an empty filter list on first use; a list of any type other than TFilters2
    // raises instead of being replaced.
    if (!task.Filters) task.Filters = api::AdoptOwned<api::TFilters2>(std::make_unique<TFilters2>());
    auto* filters = dynamic_cast<TFilters2*>(task.Filters.get());
    if (!filters) throw Exception("task filters are not the analysis subsystem's");
    return *filters;
}

std::string CompileFilter(api::TTask& task, const std::string& reportName, const std::string& condition)
{
    // An empty report name compiles against the information report; a name the task does not know
    // gives "" without compiling.
    api::TReport* report = reportName.empty() ? task.GetXxbReport() : task.FindReport(reportName);
    if (!report) return {};
    return api::CompileFormulaSilent(*report, texts::kQueryConditionCaption, condition);
}

// ---- the manager ----

TFilterManager::TFilterManager(api::TTask& task) : m_task(task)
{
    const TFilters2& filters = TaskFilters(task);
    // Each filter is copied, so edits in the tree leave the task's list untouched until Commit.
    for (int i = 0; i < filters.Count(); ++i) AddFilter(CopyFilter(filters.Get(i)));
}

std::vector<TFilterNode*> TFilterManager::AllNodes()
{
    std::vector<TFilterNode*> out;
    CollectNodes(m_root, out, false);
    return out;
}

std::vector<TFilterNode*> TFilterManager::FilterNodes()
{
    std::vector<TFilterNode*> out;
    CollectNodes(m_root, out, true);
    return out;
}

std::string TFilterManager::Caption(const TFilter2& filter) const
{
    std::string report = texts::kFilterXxbCaption;
    // A filter whose report is not found, or is not planar, is captioned as belonging to the
    // information report.
    const api::TReport* own = filter.rpf.empty() ? nullptr : m_task.FindReport(filter.rpf);
    if (own && own->Kind == api::rkPlanar) report = texts::kFilterPlanarCaption + filter.rpf;
    std::string condition = filter.zzexp;
    if (enc::GbkWidth(condition) > kCaptionConditionBytes)
        condition = enc::GbkCut(condition, kCaptionConditionBytes) + "...";
    return filter.Name + texts::kFilterNodeFormat1 + report + texts::kFilterNodeFormat2 + condition;
}

std::string TFilterManager::GroupPath(const TFilterNode& node)
{
    std::string path;
    // Walks up to the root but not into it, taking only group names: for a filter in group B
    // inside group A, the path from the filter node is "A\B".
    for (const TFilterNode* at = &node; at && at->Parent; at = at->Parent) {
        if (!at->IsGroup()) continue;
        path = path.empty() ? at->GroupName : at->GroupName + "\\" + path;
    }
    return path;
}

std::string TFilterManager::GroupOfSelection(const TFilterNode* selected)
{
    if (!selected) return {};
    // A selected filter yields its parent group's path, and a selected group yields its own.
    return GroupPath(selected->IsGroup() ? *selected : *selected->Parent);
}

TFilterNode& TFilterManager::GroupNode(const std::string& path)
{
    TFilterNode* at = &m_root;
    // An empty path puts the filter in the default group. Each backslash-separated name reuses a
    // child group that matches it ignoring case, or else appends a new group, so "A\B" with only A
    // present creates B under A.
    const std::string effective = path.empty() ? std::string(texts::kDefaultGroup) : path;
    for (const std::string& name : lib::SplitStr(effective, "\\")) {
        auto found = std::find_if(at->Children.begin(), at->Children.end(), [&](const auto& child) {
            return child->IsGroup() && enc::SameText(child->GroupName, name);
        });
        if (found != at->Children.end()) {
            at = found->get();
            continue;
        }
        auto group = std::make_unique<TFilterNode>();
        group->GroupName = name;
        group->Parent = at;
        at->Children.push_back(std::move(group));
        at = at->Children.back().get();
    }
    return *at;
}

TFilterNode& TFilterManager::AddFilter(std::unique_ptr<TFilter2> filter)
{
    TFilterNode& group = GroupNode(filter->Group);
    auto node = std::make_unique<TFilterNode>();
    node->Filter = std::move(filter);
    node->Parent = &group;
    group.Children.push_back(std::move(node));
    return *group.Children.back();
}

TFilterNode& TFilterManager::Regroup(TFilterNode& node)
{
    if (node.IsGroup()) return node;
    // Nothing moves when the filter's group (empty meaning the default group) already names the
    // node's place, ignoring case.
    const std::string wanted = node.Filter->Group.empty() ? texts::kDefaultGroup : node.Filter->Group;
    if (enc::SameText(wanted, GroupPath(*node.Parent))) return node;
    // The original filter is kept aside and re-added by AddFilter, which recreates its groups.
    // DeleteNode destroys node itself, so callers must go on with the returned node.
    std::unique_ptr<TFilter2> filter = std::move(node.Filter);
    node.Filter = CopyFilter(*filter);  // DeleteNode takes the copy with it
    DeleteNode(node);
    return AddFilter(std::move(filter));
}

void TFilterManager::CheckName(const TFilter2* editing, const std::string& name)
{
    // Filters are compared by identity, so the filter being edited may keep its own name; with
    // nullptr for a new filter, the name is checked against every filter.
    for (const TFilterNode* node : FilterNodes())
        if (node->Filter.get() != editing && enc::SameText(node->Filter->Name, name))
            throw Exception(texts::kFilterNameDup1 + name + "!");
}

TFilterNameCheck TFilterManager::NameCheck()
{
    // The returned check holds this manager and must not outlive it.
    return [this](const TFilter2* editing, const std::string& name) { CheckName(editing, name); };
}

std::vector<TFilterNode*> TFilterManager::Chosen(TFilterNode* selected)
{
    std::vector<TFilterNode*> chosen;
    for (TFilterNode* node : FilterNodes())
        if (node->Checked) chosen.push_back(node);
    // Checked groups count for nothing here; the selection stands in only when no filter node is
    // checked.
    if (chosen.empty() && selected && !selected->IsGroup()) chosen.push_back(selected);
    return chosen;
}

void TFilterManager::DeleteNode(TFilterNode& node)
{
    TFilterNode* parent = node.Parent;
    TFilterNode* gone = &node;
    // After a node is removed, its parent group is removed too when it is left empty, repeating
    // upward; the root is never removed. Erasing destroys the removed node, so node dangles after
    // the call.
    while (parent) {
        auto& siblings = parent->Children;
        siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                    [&](const auto& child) { return child.get() == gone; }));
        if (parent == &m_root || !parent->Children.empty()) break;
        gone = parent;
        parent = parent->Parent;
    }
}

void TFilterManager::DeleteNodes(const std::vector<TFilterNode*>& nodes)
{
    // The pointers stay valid across the loop as long as every node is a filter node, because a
    // group removed for being empty holds none of the remaining ones.
    for (TFilterNode* node : nodes) DeleteNode(*node);
}

bool TFilterManager::DeleteChosen(TFilterNode* selected)
{
    const std::vector<TFilterNode*> chosen = Chosen(selected);
    // Nothing is asked when nothing is chosen.
    if (chosen.empty() || !ui::Confirm(texts::kFilterDeleteAsk)) return false;
    DeleteNodes(chosen);
    return true;
}

bool TFilterManager::ClearAll()
{
    if (!ui::Confirm(texts::kFilterClearAsk)) return false;
    // Only the tree is emptied; the task keeps its filters until Commit.
    m_root.Children.clear();
    return true;
}

void TFilterManager::ClearIllegal()
{
    std::vector<TFilterNode*> illegal;
    for (TFilterNode* node : FilterNodes())
        if (node->Filter->hzexp.empty()) illegal.push_back(node);
    DeleteNodes(illegal);
}

void TFilterManager::SetAllChecked(bool checked)
{
    // Group nodes are marked as well as filters.
    for (TFilterNode* node : AllNodes()) node->Checked = checked;
}

void TFilterManager::Import(const std::string& fileName)
{
    TFilters2 imported;
    imported.LoadFromFile(fileName);
    bool overwriteAll = false;
    for (int i = 0; i < imported.Count(); ++i) {
        TFilter2& filter = imported.Get(i);
        // The condition is recompiled against this task, so any compiled text read from the file
        // is replaced.
        filter.hzexp = CompileFilter(m_task, filter.rpf, filter.zzexp);
        TFilterNode* clash = nullptr;
        // The search runs over the tree as it stands now, so a name repeated within the file
        // clashes with the filter added for its first occurrence.
        for (TFilterNode* node : FilterNodes())
            if (enc::SameText(node->Filter->Name, filter.Name)) {
                clash = node;
                break;
            }
        if (!clash) {
            AddFilter(CopyFilter(filter));
            continue;
        }
        if (!overwriteAll) {
            const int answer = ui::Port().ShowChoice(
                {texts::kFilterReplaceCaption,
                 texts::kFilterReplace1 + Caption(*clash->Filter) + texts::kFilterReplace2 + Caption(filter),
                 {texts::kFilterReplaceAll},
                 {texts::kOk, texts::kCancel}});
            // An answer with the low bit clear leaves the existing filter alone. Once the first
            // check box is set, later clashes are overwritten without asking.
            if ((answer & 1) == 0) continue;
            overwriteAll = (answer & ui::kChoiceCheck1) != 0;
        }
        // The node keeps its place, and so its group.
        clash->Filter->AssignFrom(filter);
    }
}

void TFilterManager::Export(const std::string& fileName, TFilterNode* selected)
{
    TFilters2 out;
    // Copies of the chosen filters, in tree order.
    for (TFilterNode* node : Chosen(selected)) out.Add(CopyFilter(*node->Filter));
    out.SaveToFile(fileName, false);
}

std::string TFilterManager::Combined(bool andMode, TFilterNode* selected)
{
    std::string condition;
    for (TFilterNode* node : Chosen(selected)) {
        // Chosen filters "a>1" and "b<2" with andMode give "(a>1)&(b<2)"; a single filter gives
        // "(a>1)".
        if (!condition.empty()) condition += andMode ? "&" : "|";
        condition += "(" + node->Filter->zzexp + ")";
    }
    return condition;
}

bool TFilterManager::Commit()
{
    auto staged = std::make_unique<TFilters2>();
    for (TFilterNode* node : FilterNodes()) {
        auto filter = CopyFilter(*node->Filter);
        // The group comes from the node's place in the tree and overrides the filter's own Group
        // field, so moves between groups are saved.
        filter->Group = GroupPath(*node->Parent);
        staged->Add(std::move(filter));
    }
    try {
        staged->SaveToFile(m_task.GetFilter2File(), true);
    } catch (const std::exception& error) {
        ShowFilterError(texts::kFilterSaveFailed + std::string(error.what()));
        return false;
    }
    // Reached only after a successful save, so the file and the task change together.
    m_task.Filters = api::AdoptOwned<api::TFilters2>(std::move(staged));
    return true;
}

// ---- the editor ----

std::vector<TFilterReportEntry> FilterReportList(const api::TTask& task)
{
    std::vector<TFilterReportEntry> list;
    for (const api::TReportItem& entry : task.Reports) {
        const api::TReport* report = entry.Object.get();
        if (!report) continue;
        // The information report is matched by name ignoring case. Reports that are neither the
        // information report nor planar are left out, and the order follows task.Reports.
        if (enc::SameText(report->Name, task.XxbName)) {
            list.push_back({texts::kFilterXxbCaption, report->Name});
        } else if (report->Kind == api::rkPlanar) {
            std::string caption = texts::kFilterPlanarCaption + report->Name;
            if (!report->Alias.empty()) caption += " (" + report->Alias + ")";
            list.push_back({caption, report->Name});
        }
    }
    return list;
}

int FilterReportIndex(const std::vector<TFilterReportEntry>& list, const std::string& rpf)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (enc::SameText(list[i].Name, rpf)) return static_cast<int>(i);
    // A report that is not listed falls back to the first entry.
    return list.empty() ? -1 : 0;
}

bool CheckFilterInput(api::TTask& task, const TFilterInput& input, const TFilter2* editing,
                      const TFilterNameCheck& nameCheck)
{
    const std::string name = lib::Trim(input.Name);
    if (name.empty()) {
        ShowFilterError(texts::kFilterNameEmpty);
        return false;
    }
    if (lib::Trim(input.Condition).empty()) {
        ShowFilterError(texts::kFilterExpEmpty);
        return false;
    }
    // The uniqueness check receives the name as typed rather than trimmed, and the text of its
    // exception becomes the box's message.
    if (nameCheck) {
        try {
            nameCheck(editing, input.Name);
        } catch (const std::exception& error) {
            ShowFilterError(error.what());
            return false;
        }
    }
    // The list is rebuilt here to bound the index, which StoreFilterInput then relies on when it
    // calls list.at.
    if (input.ReportIndex < 0 || input.ReportIndex >= static_cast<int>(FilterReportList(task).size())) {
        ShowFilterError(texts::kFilterReportBad);
        return false;
    }
    // The condition is compiled against the information report whatever report was chosen. A
    // missing information report, or a result not starting with 'L', returns false without this
    // function showing a box.
    api::TReport* xxb = task.GetXxbReport();
    const std::string compiled =
        xxb ? api::CompileFormula(*xxb, texts::kQueryConditionCaption, input.Condition) : std::string();
    return !compiled.empty() && compiled.front() == 'L';
}

void StoreFilterInput(api::TTask& task, const TFilterInput& input, TFilter2& filter)
{
    const std::vector<TFilterReportEntry> list = FilterReportList(task);
    filter.Name = input.Name;
    filter.Group = input.Group;
    filter.zzexp = input.Condition;
    // Throws std::out_of_range for an index outside the list; CheckFilterInput rejects such an
    // index first.
    filter.rpf = list.at(static_cast<std::size_t>(input.ReportIndex)).Name;
    // Compiled silently against the chosen report, so hzexp may end up empty, and ClearIllegal
    // later removes filters with an empty hzexp.
    filter.hzexp = CompileFilter(task, filter.rpf, filter.zzexp);
}

}  // namespace qs::analysis
