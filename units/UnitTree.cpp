/*
 * Builds the unit tree lazily from the information table. The root node comes from the root
 * fields, and a summary node's children are the records found under the tree index by period and
 * the node's code, read only when the node is loaded. Record reads go through scoped table
 * positions. Every node change goes out through Changed to OnChanged, and ticks are mirrored into
 * the sorted record-number list m_ticked. m_loadedSummaries holds each summary code added as a
 * child since the last Rebuild or refresh above it, which is how a repeated summary is caught.
 */
#include "units/UnitTree.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"

#include <algorithm>

namespace qs::units {

namespace {

// The first tag seeks one unit by period, code and kind; the second gathers the children by period
// and upper code.
constexpr char kMainIndex[] = "MainIndex";
constexpr char kTreeIndex[] = "TreeIndex";

}  // namespace

// ---- records ----

std::string TUnitTree::CountTextOfRecord() const
{
    // Without a count field no count is shown. With one, a value of " 12" gives "【12户】", since the
    // value is trimmed.
    if (CountField.empty()) return {};
    return "【" + lib::Trim(api::RecGetField(*Table, CountField)) + "户" + "】";
}

TUnitTree::TRecordUnit TUnitTree::CurrentRecordUnit() const
{
    // Code and name are kept as read, while the upper code and kind are trimmed, so comparisons
    // such as Btype == "9" are not spoiled by padding.
    TRecordUnit unit;
    unit.Code = api::RecGetUserid(*Table);
    unit.Name = api::RecGetUsername(*Table);
    unit.Upid = lib::Trim(api::RecGetUpid(*Table));
    unit.Btype = lib::Trim(api::RecGetBtype(*Table));
    unit.RecNo = static_cast<int>(Table->RecNo());
    if (unit.Btype == "9") unit.CountText = CountTextOfRecord();
    return unit;
}

// Gives false without a table, or when no record of the period has that code and kind. The unit is
// read while keep is still in scope, so it is the sought record's.
bool TUnitTree::ReadUnit(const std::string& userid, const std::string& btype, TRecordUnit& unit) const
{
    if (!Table) return false;
    api::TTablePosition keep(*Table, kMainIndex);
    if (!api::SeekRecordKey(*Table, Period, userid, btype)) return false;
    unit = CurrentRecordUnit();
    return true;
}

// ---- nodes ----

TUnitNode& TUnitTree::AddNode(TUnitNode* parent, const TRecordUnit& unit)
{
    // Nodes are owned through unique_ptr, so the returned reference stays valid while the sibling
    // list grows. Only summary units (kind "9") get a button and a count text.
    auto node = std::make_unique<TUnitNode>();
    node->Code = unit.Code;
    node->Name = unit.Name;
    node->Btype = unit.Btype;
    node->CountText = unit.Btype == "9" ? unit.CountText : std::string();
    node->RecNo = unit.RecNo;
    node->HasButton = unit.Btype == "9";
    node->Parent = parent;
    auto& list = parent ? parent->Children : m_top;
    list.push_back(std::move(node));
    return *list.back();
}

void TUnitTree::Rebuild()
{
    // The ticks go first because their record numbers belong to nodes about to be dropped; the
    // root is then added anew and reported.
    m_ticked.SetCount(0);
    m_loadedSummaries.clear();
    m_top.clear();
    GetRoot();
}

TUnitNode& TUnitTree::GetRoot()
{
    // When the root has no record in the period it keeps RecNo -1, so it cannot be ticked. Its
    // code, name and upper code always come from the root fields.
    if (m_top.empty()) {
        TRecordUnit root;
        if (!ReadUnit(RootCode, "9", root)) root = {};
        root.Code = RootCode;
        root.Name = RootName;
        root.Upid = RootUpid;
        root.Btype = "9";
        TUnitNode& node = AddNode(nullptr, root);
        Changed(node);
    }
    return *m_top.front();
}

void TUnitTree::LoadChildren(TUnitNode& node)
{
    if (!node.HasButton || node.Loaded || !Table) return;
    // Marked before reading, so a load that raises is not tried again until RefreshNode clears the
    // mark.
    node.Loaded = true;
    lib::TIntList recNos;
    {
        api::TTablePosition keep(*Table, kTreeIndex);
        api::CollectKeyRecNos(*Table, api::PadBbq(Period) + api::PadUpid(node.Code), recNos);
    }
    std::vector<TRecordUnit> children;
    {
        api::TTablePosition keep(*Table);
        for (int i = 0; i < recNos.Count(); ++i) {
            api::DbfGoRecord(*Table, recNos.Get(i));
            children.push_back(CurrentRecordUnit());
        }
    }
    // The destructor runs both on return and when the loop raises, so the button and the window
    // match whatever children were added.
    struct TReport {
        TUnitTree& tree;
        TUnitNode& node;
        ~TReport()
        {
            node.HasButton = !node.Children.empty();
            tree.Changed(node);
        }
    } report{*this, node};
    for (const TRecordUnit& child : children) {
        AddNode(&node, child);
        if (child.Btype != "9") continue;
        // A summary code already added since the last Rebuild, or since the refresh above it,
        // raises. This happens when the upper codes loop, or when the same summary sits under two
        // parents.
        if (!m_loadedSummaries.insert(child.Code).second) throw Exception("dead lock detected!");
    }
}

void TUnitTree::Expand(TUnitNode& node)
{
    LoadChildren(node);
    node.Expanded = true;
    Changed(node);
}

void TUnitTree::RefreshNode(TUnitNode& node)
{
    // forget unticks every descendant and drops their summary codes from the loaded set, so
    // reading the children again does not count them as met twice.
    const std::function<void(TUnitNode&)> forget = [&](TUnitNode& n) {
        for (auto& child : n.Children) {
            SetTicked(*child, false);
            if (child->Btype == "9") m_loadedSummaries.erase(child->Code);
            forget(*child);
        }
    };
    forget(node);
    node.Children.clear();
    node.Loaded = false;
    node.Expanded = false;
    node.HasButton = true;
    // The node is re-read by record number, so a changed code, name or kind of the same record
    // shows. Nodes without a record, or whose record cannot be reached, keep their values and
    // their button.
    if (node.RecNo > 0 && Table) {
        api::TTablePosition keep(*Table);
        if (api::DbfGoRecord(*Table, node.RecNo) > 0) {
            const TRecordUnit unit = CurrentRecordUnit();
            node.Code = unit.Code;
            node.Name = unit.Name;
            node.Btype = unit.Btype;
            node.CountText = unit.CountText;
            node.HasButton = unit.Btype == "9";
        }
    }
    Changed(node);
}

void TUnitTree::UpdateRootCaption()
{
    // The root's count reads " 12户" for a value "12", without the brackets other summaries get.
    // RecNo becomes -1 when the root has no record, which makes the root untickable.
    TUnitNode& root = GetRoot();
    TRecordUnit unit;
    const bool found = ReadUnit(RootCode, "9", unit);
    root.Code = RootCode;
    root.Name = RootName;
    root.CountText.clear();
    if (found && !CountField.empty()) {
        api::TTablePosition keep(*Table);
        api::DbfGoRecord(*Table, unit.RecNo);
        root.CountText = " " + lib::Trim(api::RecGetField(*Table, CountField)) + "户";
    }
    root.RecNo = found ? unit.RecNo : -1;
    Changed(root);
}

bool TUnitTree::IsRoot(const std::string& userid, const std::string& btype) const
{
    // Only a summary unit can be the root; a basic unit with the root's code is not.
    return btype == "9" && userid == RootCode;
}

std::string TUnitTree::GetNodeUpid(const TUnitNode& node) const
{
    // Top nodes have no parent and take the registered upper code.
    return node.Parent ? node.Parent->Code : RootUpid;
}

TUnitNode* TUnitTree::FindNode(TUnitNode* start, bool recursive, const std::string& btype,
                               const std::string& userid)
{
    // The search is pre-order: each node is checked before its own subtree.
    auto& list = start ? start->Children : m_top;
    for (auto& node : list) {
        if (node->Code == userid && node->Btype == btype) return node.get();
        if (recursive)
            if (TUnitNode* found = FindNode(node.get(), true, btype, userid)) return found;
    }
    return nullptr;
}

TUnitNode* TUnitTree::FindUnitUnder(const std::string& upid, const std::string& userid, const std::string& btype)
{
    if (IsRoot(userid, btype)) return &GetRoot();
    // Only a parent already in the tree with loaded children is used. Its children are read again
    // (and so unticked), and the unit is then sought among them alone; otherwise the result is
    // nullptr.
    TUnitNode* parent = FindNode(nullptr, true, "9", upid);
    if (!parent || !parent->Loaded) return nullptr;
    RefreshNode(*parent);
    Expand(*parent);
    return FindNode(parent, false, btype, userid);
}

TUnitNode* TUnitTree::LocateUnit(const std::string& userName, const std::string& upid,
                                 const std::string& btype, const std::string& userid)
{
    TRecordUnit unit;
    // The unit must have a record in the period. The caller's name and upper code then replace the
    // record's, so the walk starts from the given upper code.
    if (!ReadUnit(userid, btype, unit)) return nullptr;
    if (IsRoot(userid, btype)) {
        TUnitNode& root = GetRoot();
        Changed(root);
        return &root;
    }
    unit.Name = userName;
    unit.Upid = upid;
    // Up from the unit to the root.
    std::vector<TRecordUnit> path;
    // met holds the record numbers seen on the way up; meeting one twice means the upper codes
    // loop.
    std::set<int> met;
    TRecordUnit current = unit;
    while (!IsRoot(current.Code, current.Btype)) {
        if (!met.insert(current.RecNo).second)
            throw Exception("报表户:" + current.Code + " (" + current.Name + ")发生上下级关系循环!");
        // path ends root-first without the root. For C under B under the root it becomes [B, C].
        path.insert(path.begin(), current);
        if (IsRoot(current.Upid, "9")) break;
        TRecordUnit upper;
        // An upper unit missing in the period breaks the chain and yields nullptr.
        if (!ReadUnit(current.Upid, "9", upper)) return nullptr;
        current = upper;
    }
    // Down from the root along the path.
    TUnitNode* node = &GetRoot();
    for (const TRecordUnit& entry : path) {
        // Each level is expanded if needed. A unit absent from the loaded children is appended and
        // its parent reported.
        if (!node->Expanded) Expand(*node);
        TUnitNode* next = FindNode(node, false, entry.Btype, entry.Code);
        if (!next) {
            next = &AddNode(node, entry);
            Changed(*node);
        }
        node = next;
    }
    return node;
}

// ---- ticks ----

void TUnitTree::SetTicked(TUnitNode& node, bool ticked)
{
    // Nodes without a record, and calls that change nothing, are ignored, so m_ticked never holds
    // -1.
    if (node.RecNo < 0 || node.Ticked == ticked) return;
    node.Ticked = ticked;
    std::int32_t at = 0;
    // m_ticked is sorted, and Find gives the position that Delete needs.
    const bool present = m_ticked.Find(node.RecNo, at);
    if (ticked && !present) m_ticked.Add(node.RecNo);
    if (!ticked && present) m_ticked.Delete(at);
    Changed(node);
}

void TUnitTree::LoadAllBelow(TUnitNode& node)
{
    LoadChildren(node);
    for (auto& child : node.Children) LoadAllBelow(*child);
}

void TUnitTree::TickBelow(TUnitNode& node)
{
    // Only the descendants are ticked, never the node itself.
    for (auto& child : node.Children) {
        SetTicked(*child, true);
        TickBelow(*child);
    }
}

void TUnitTree::TickAll()
{
    // The whole tree is loaded first, which raises on a repeated summary. The root itself is
    // ticked only if it has a record.
    TUnitNode& root = GetRoot();
    LoadAllBelow(root);
    TickBelow(root);
    Expand(root);
    SetTicked(root, true);
}

void TUnitTree::TickChildren(TUnitNode& node)
{
    LoadChildren(node);
    for (auto& child : node.Children) SetTicked(*child, true);
    Expand(node);
}

// The node itself stays as it was; only everything below it is loaded and ticked.
void TUnitTree::TickDescendants(TUnitNode& node)
{
    LoadAllBelow(node);
    TickBelow(node);
    Expand(node);
}

void TUnitTree::TickSiblings(TUnitNode& node)
{
    // The parent's children are ticked, the node included; for a top node, all top nodes are
    // ticked.
    if (node.Parent) {
        TickChildren(*node.Parent);
        return;
    }
    for (auto& top : m_top) SetTicked(*top, true);
}

void TUnitTree::UntickAll()
{
    const std::function<void(std::vector<std::unique_ptr<TUnitNode>>&)> untick = [&](auto& list) {
        for (auto& node : list) {
            SetTicked(*node, false);
            untick(node->Children);
        }
    };
    untick(m_top);
    // The list is emptied after the walk, so numbers that no node in the tree holds any more go
    // too.
    m_ticked.SetCount(0);
}

}  // namespace qs::units
