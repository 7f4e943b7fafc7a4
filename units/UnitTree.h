// The units of a report period as a tree of upper and lower units, read from the information report's
// data table: a node is a unit with a record in the period, its children the records whose UPID is its
// code. Children load when a node opens; a summary unit met twice on the way stops the loading; ticked
// units are the selection of batch operations; any unit is found by walking up its upper codes to the
// root. The window that shows it (units/ui) mirrors these nodes.
#pragma once

#include "lib/IntList.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qs::xbase {
class Table;
}

namespace qs::units {

struct TUnitNode {
    std::string Code, Name, Btype;
    std::string CountText;   // "【12户】" for a summary unit with a count field, else ""
    int RecNo = -1;          // the unit's record in the information table; -1 without one in the period
    bool HasButton = false;  // may have children (a summary unit whose children are not loaded or exist)
    bool Loaded = false;     // its children were read
    bool Expanded = false;
    bool Ticked = false;
    TUnitNode* Parent = nullptr;
    std::vector<std::unique_ptr<TUnitNode>> Children;

    // Code + "(" + name + ")" + the count text.
    std::string Caption() const { return Code + "(" + Name + ")" + CountText; }
};

class TUnitTree {
public:
    TUnitTree() { m_ticked.SetSorted(true); }

    // The registered unit at the root, the period shown, the field of the unit count ("" for none) and the
    // information table (with its tags "MainIndex" and "TreeIndex"; not owned).
    std::string RootCode, RootUpid, RootName, Period, CountField;
    xbase::Table* Table = nullptr;

    // Told when nodes were added below a node, or a node changed (the window mirrors it).
    std::function<void(TUnitNode& node)> OnChanged;

    // Clears the ticks, the loaded summary codes and the nodes, then adds the root.
    void Rebuild();
    // The root, added first when the tree is empty.
    TUnitNode& GetRoot();
    const std::vector<std::unique_ptr<TUnitNode>>& TopNodes() const { return m_top; }

    // Reads the node's children unless they were read; a summary unit met a second time raises
    // "dead lock detected!" (the children added so far stay). The node keeps its button only with children.
    void LoadChildren(TUnitNode& node);
    void Expand(TUnitNode& node);
    // Drops the node's children (unticking them) and reads its own record again.
    void RefreshNode(TUnitNode& node);
    void UpdateRootCaption();
    // Opens the tree down to the unit and returns its node; nullptr when the unit has no record in the
    // period or its upper units do not reach the root. A loop in the upper codes raises
    // "报表户:<code> (<name>)发生上下级关系循环!".
    TUnitNode* LocateUnit(const std::string& userName, const std::string& upid, const std::string& btype,
                          const std::string& userid);
    TUnitNode* FindUnitUnder(const std::string& upid, const std::string& userid, const std::string& btype);
    bool IsRoot(const std::string& userid, const std::string& btype) const;
    // The first node of that kind and code among start's children (the top nodes for nullptr), searching
    // the whole subtree when recursive.
    TUnitNode* FindNode(TUnitNode* start, bool recursive, const std::string& btype, const std::string& userid);
    std::string GetNodeUpid(const TUnitNode& node) const;

    // Ticking: a node without a record cannot be ticked.
    void SetTicked(TUnitNode& node, bool ticked);
    void TickAll();
    void TickSiblings(TUnitNode& node);
    void TickChildren(TUnitNode& node);
    void TickDescendants(TUnitNode& node);
    void UntickAll();
    // The ticked units' record numbers, sorted, without duplicates.
    const lib::TIntList& Ticked() const { return m_ticked; }

private:
    struct TRecordUnit {
        std::string Code, Name, Upid, Btype, CountText;
        int RecNo = -1;
    };
    TUnitNode& AddNode(TUnitNode* parent, const TRecordUnit& unit);
    bool ReadUnit(const std::string& userid, const std::string& btype, TRecordUnit& unit) const;
    TRecordUnit CurrentRecordUnit() const;
    std::string CountTextOfRecord() const;
    void LoadAllBelow(TUnitNode& node);
    void TickBelow(TUnitNode& node);
    void Changed(TUnitNode& node)
    {
        if (OnChanged) OnChanged(node);
    }

    std::vector<std::unique_ptr<TUnitNode>> m_top;
    lib::TIntList m_ticked;
    std::set<std::string> m_loadedSummaries;
};

}  // namespace qs::units
