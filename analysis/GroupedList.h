// Grouped list analysis: a query list with a group-definition cell lists its records under groups (codes
// of a code table, numeric ranges or the distinct values of an expression) with a subtotal row per group.
// The groups form a tree whose nodes total the records of their descendants; the order texts and keys of
// the rows make the list table's index show each group row before its records.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ListAnalysis.h"

namespace qs::api {
class TCode;
}

namespace qs::analysis {

class TGroupDefCell;
class TCodeSumTree;

class TCodeSumNode {
public:
    std::string Code;
    std::string Title;
    int Level = 0;
    TCodeSumNode* Parent = nullptr;
    std::vector<TCodeSumNode*> Children;
    TCodeSumTree* Tree = nullptr;
    int Ordinal = 0;
    std::string OrderText;  // nine digits
    std::unique_ptr<TQueryValues> Totals;
    bool HasData = false;
    std::unique_ptr<TListObjCalcItems> TopItems;
    // The sub-groups of this group's records (made on demand), and the node of the same sub-group in the
    // sub-tree of the parent group, whose totals a record of this node adds to as well.
    std::unique_ptr<TCodeSumTree> SubTree;
    TCodeSumNode* LinkedNode = nullptr;
};

// Codes compared without regard to case, as the program compares texts.
struct TCodeLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class TCodeSumTree {
public:
    // A sub-tree names the main group that owns it and the sub-tree of that group's parent, to which its
    // nodes are linked (none for the main tree and for the sub-tree of the main Root).
    TCodeSumTree(const TGroupDefCell& def, const TanalyseListObj& query, const TValueBuffer& buffer,
                 api::TCode* codes, TCodeSumNode* parentNode = nullptr, TCodeSumTree* upTree = nullptr);
    ~TCodeSumTree();

    // A new node under parent, registered under its code (a code already registered keeps its node).
    TCodeSumNode* AddNode(TCodeSumNode* parent, const std::string& code, const std::string& title);
    TCodeSumNode* FindNode(const std::string& code) const;
    // The node registered under the code itself (not through an ancestor's code).
    TCodeSumNode* FindOwnNode(const std::string& code) const;
    // The code of "其他": it sorts last in the group order of the list.
    std::string OtherCode() const;
    // The code table's codes below Root, down to maxLevel levels (0 or 1: the top level alone).
    void LoadCodes(int maxLevel);
    // Without ShowAll: groups with fewer buffered records than MinRows lose them and their data.
    void PruneSmallGroups();
    // The node a code answers: its own, else its nearest ancestor's in the code table (cached), else a new
    // group under Root titled with the code.
    TCodeSumNode* NodeOfCode(const std::string& code);

    const TGroupDefCell& GroupDef;
    TCodeSumNode* ParentNode = nullptr;
    TCodeSumTree* UpTree = nullptr;
    TCodeSumNode* Root = nullptr;
    TCodeSumNode* Other = nullptr;
    int Limit = 0;
    bool Ascending = true;
    bool ShowAll = true;
    int MinRows = 0;
    // Every node once, in code order; the lookup also maps codes to an ancestor's node.
    std::map<std::string, TCodeSumNode*, TCodeLess> Nodes;
    std::map<std::string, TCodeSumNode*, TCodeLess> Lookup;

private:
    // The node of the same code in the up tree, made there (under the counterpart of its parent) when
    // missing.
    TCodeSumNode* Counterpart(const TCodeSumNode& node);

    const TValueBuffer& m_buffer;
    const TanalyseListObj& m_query;
    api::TCode* m_codes;
    std::vector<std::unique_ptr<TCodeSumNode>> m_owned;
};

class TcalcListAnalysisFactory1 : public TcalcListAnalysisFactory {
public:
    ~TcalcListAnalysisFactory1() override;

    void Prepare() override;
    void ProcessRecord(api::TReport& source) override;
    void Finish() override;

    std::unique_ptr<TCodeSumTree> MainTree;
    TGroupDefCell* GroupDef = nullptr;
    api::TDataCell* GroupCell = nullptr;
    api::TDataCell* RowIndexCell = nullptr;
    TCodeSumNode* MainNode = nullptr;
    TCodeSumNode* SubNode = nullptr;
    std::string UnitName;

protected:
    void BeforeRecord() override;
    void FillRecord(xbase::Table& table) override;
    void AfterRecord() override;

private:
    // A group definition as compiled for the run.
    struct TGroupLevel {
        TGroupDefCell* Def = nullptr;
        std::string Basis;    // the compiled group basis
        std::string Display;  // the compiled display text of custom groups
        api::TCode* Codes = nullptr;
    };
    void PrepareLevel(TGroupLevel& level, const char* caption, const char* illegal);
    // The group of the source's current record in tree.
    TCodeSumNode* GroupOfRecord(TCodeSumTree& tree, const TGroupLevel& level);
    // The node and its ancestors get their sub-trees, the ancestors first.
    TCodeSumTree& SubTreeOf(TCodeSumNode& node);
    void WriteGroupRows(TCodeSumTree& tree);
    void WriteRowNumbers();
    TGroupLevel m_main;
    TGroupLevel m_sub;
    std::string m_detailText;
};

}  // namespace qs::analysis
