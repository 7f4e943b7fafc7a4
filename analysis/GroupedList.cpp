/*
 * Builds a grouped query list. A TCodeSumTree holds the group nodes of one level. The factory
 * finds the group-definition cell, compiles the main and sub-group bases and builds the main tree.
 * Each record falls into a main node and, with a sub-group, into a node of a sub-tree hanging off
 * that main node. Its values are added up the parent chain and along LinkedNode into the same
 * sub-group of every group above. Finish writes the kept top records, then the group rows and then
 * the row numbers. The ADDTION order keys place the group rows among the records.
 */
#include "analysis/GroupedList.h"

#include <algorithm>

#include "analysis/FilterCalc.h"
#include "analysis/GroupDefCell.h"
#include "analysis/Objects.h"
#include "analysis/Texts.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

// The group value used for records whose basis evaluates to an empty text.
constexpr char kEmptyValue[] = "(空)";

// Order keys are cut or right-padded with '0' to 18 characters. For example, "000000003" becomes
// "000000003000000000", and a main plus a sub order text fill exactly 18.
std::string PadOrder(const std::string& text)
{
    return text.size() >= 18 ? text.substr(0, 18) : text + std::string(18 - text.size(), '0');
}

// Either bound can be infinite, inclusive or exclusive. With an exclusive low of 0 and an
// inclusive high of 100, x = 0 is outside and x = 100 is inside.
bool InBlock(const TdataBlock& block, long double x)
{
    const bool aboveLow =
        block.Low.IsNegInf || (block.Low.Inclusive ? x >= block.Low.Value : x > block.Low.Value);
    const bool belowHigh =
        block.High.IsPosInf || (block.High.Inclusive ? x <= block.High.Value : x < block.High.Value);
    return aboveLow && belowHigh;
}

}  // namespace

bool TCodeLess::operator()(const std::string& a, const std::string& b) const
{
    return enc::CompareText(a, b) < 0;
}

TCodeSumTree::TCodeSumTree(const TGroupDefCell& def, const TanalyseListObj& query, const TValueBuffer& buffer,
                           api::TCode* codes, TCodeSumNode* parentNode, TCodeSumTree* upTree)
    : GroupDef(def), ParentNode(parentNode), UpTree(upTree), m_buffer(buffer), m_query(query), m_codes(codes)
{
    Limit = std::max(query.ReturnRecords, query.DisplayReturnRecordsLimit);
    Ascending = !query.SortDescending;
    // ShowAll is false only with ReturnTop set and DisplayReturnRecords off; PruneSmallGroups then
    // empties the groups with fewer than MinRows top rows.
    ShowAll = !(query.ReturnTop && !query.DisplayReturnRecords);
    // With a DisplayReturnRecordsLimit of 0 and a ReturnRecords of 5, MinRows is 6.
    MinRows = query.DisplayReturnRecordsLimit != 0 ? query.DisplayReturnRecordsLimit : query.ReturnRecords + 1;
    // The root has no parent, so AddNode never looks it up; it gets level 0 and the empty code.
    Root = AddNode(nullptr, "", texts::kGroupTotal);
    if (def.Grouptype == gtCodeGroup) {
        LoadCodes(def.Selectfileds);
    } else if (def.Grouptype == gtNumFields) {
        for (std::size_t i = 0; i < def.Ranges.size(); ++i)
            AddNode(Root, def.Ranges[i].Text,
                    i < def.RangeTexts.size() ? def.RangeTexts[i].Text : def.Ranges[i].Text);
    }
    // Other is added last, with a code that depends on the sort direction: a blank when
    // descending, eight Z's otherwise.
    Other = AddNode(Root, OtherCode(), texts::kGroupOther);
}

TCodeSumTree::~TCodeSumTree() = default;

std::string TCodeSumTree::OtherCode() const { return m_query.SortDescending ? " " : "ZZZZZZZZ"; }

// Finds or creates the same-code node in the sub-tree of the parent group. A root maps to that
// tree's root, and a new node goes under the parent's linked node. That AddNode calls Counterpart
// again, so the chain continues up to the topmost sub-tree. Nodes of the main tree get nullptr.
TCodeSumNode* TCodeSumTree::Counterpart(const TCodeSumNode& node)
{
    if (!UpTree) return nullptr;
    if (!node.Parent) return UpTree->Root;
    if (TCodeSumNode* known = UpTree->FindOwnNode(node.Code)) return known;
    TCodeSumNode* parent = node.Parent->LinkedNode ? node.Parent->LinkedNode : UpTree->Root;
    return UpTree->AddNode(parent, node.Code, node.Title);
}

TCodeSumNode* TCodeSumTree::AddNode(TCodeSumNode* parent, const std::string& code, const std::string& title)
{
    // Under a parent, an existing code, including an alias cached by NodeOfCode, returns the known
    // node instead of making a second one.
    if (TCodeSumNode* known = parent ? FindNode(code) : nullptr) return known;
    auto node = std::make_unique<TCodeSumNode>();
    node->Code = code;
    node->Title = title;
    node->Parent = parent;
    node->Level = parent ? parent->Level + 1 : 0;
    node->Tree = this;
    node->Totals = std::make_unique<TQueryValues>(m_buffer);
    TCodeSumNode* made = node.get();
    if (parent) parent->Children.push_back(made);
    m_owned.push_back(std::move(node));
    Nodes.emplace(code, made);
    Lookup.emplace(code, made);
    // Ordinal counts the created nodes from 1. The third node gives "000000003" when ascending,
    // and 10001 - 3 = 9998, or "000009998", when descending, so later nodes sort first.
    made->Ordinal = static_cast<int>(m_owned.size());
    const int order = Ascending ? made->Ordinal : 10001 - made->Ordinal;
    made->OrderText = lib::ZeroPadLeft(std::to_string(order), 9);
    // LinkedNode is set last because Counterpart reads the parent's LinkedNode, which is already
    // set by then.
    made->LinkedNode = Counterpart(*made);
    return made;
}

TCodeSumNode* TCodeSumTree::FindOwnNode(const std::string& code) const
{
    const auto it = Nodes.find(code);
    return it == Nodes.end() ? nullptr : it->second;
}

TCodeSumNode* TCodeSumTree::FindNode(const std::string& code) const
{
    const auto it = Lookup.find(code);
    return it == Lookup.end() ? nullptr : it->second;
}

// Walks siblings through GetNextSiblingIndex and descends into children up to maxLevel levels; a
// value below 1 counts as 1. A blank code is skipped together with its children.
void TCodeSumTree::LoadCodes(int maxLevel)
{
    if (!m_codes) return;
    const int levels = std::max(1, maxLevel);
    std::function<void(int, TCodeSumNode*, int)> load = [&](int index, TCodeSumNode* parent, int level) {
        for (; index >= 0; index = m_codes->GetNextSiblingIndex(index)) {
            const std::string code = lib::Trim(m_codes->GetCode(index));
            if (code.empty()) continue;
            TCodeSumNode* node = AddNode(parent, code, m_codes->GetFieldByIndex(index, 0));
            if (level < levels) load(m_codes->GetFirstChildIndex(index), node, level + 1);
        }
    };
    if (m_codes->GetCount() > 0) load(0, Root, 1);
}

// An unknown code maps to its nearest ancestor that has a node, and is cached in Lookup. Failing
// that, it becomes a new node under Root with the code as its title.
TCodeSumNode* TCodeSumTree::NodeOfCode(const std::string& code)
{
    if (TCodeSumNode* node = FindNode(code)) return node;
    if (m_codes)
        for (std::string up = m_codes->GetParentCode(code); !up.empty(); up = m_codes->GetParentCode(up))
            if (TCodeSumNode* node = FindNode(up)) {
                Lookup.emplace(code, node);
                return node;
            }
    return AddNode(Root, code, code);
}

void TCodeSumTree::PruneSmallGroups()
{
    if (ShowAll) return;
    for (const auto& node : m_owned) {
        const std::size_t rows = node->TopItems ? node->TopItems->Count() : 0;
        if (static_cast<int>(rows) >= MinRows) continue;
        node->HasData = false;
        if (node->TopItems) node->TopItems->Clear();
    }
}

TcalcListAnalysisFactory1::~TcalcListAnalysisFactory1() = default;

// An empty compiled basis throws the given message. Numeric ranges need exactly as many display
// texts as ranges, and code group codes are looked up only for gtCodeGroup.
void TcalcListAnalysisFactory1::PrepareLevel(TGroupLevel& level, const char* caption, const char* illegal)
{
    TGroupDefCell& def = *level.Def;
    level.Basis = api::CompileFormula(*SourceReport, caption, def.SelectExp.Zz);
    if (lib::Trim(level.Basis).empty()) throw Exception(illegal);
    level.Display.clear();
    if (def.Grouptype == gtNumFields) {
        ParseRanges(def.Fields, def.Ranges);
        ParseRangeTexts(def.FieldsDisp, def.RangeTexts);
        if (def.Ranges.size() != def.RangeTexts.size()) throw Exception(texts::kRangeCountsDiffer);
    } else if (def.Grouptype == gtNormal && !lib::Trim(def.Fields).empty()) {
        level.Display = api::CompileFormulaSilent(*SourceReport, texts::kDisplayTextCaption, def.Fields);
    }
    level.Codes = nullptr;
    if (def.Grouptype == gtCodeGroup && SourceReport->Task && SourceReport->Task->CodeDictionary)
        level.Codes = SourceReport->Task->CodeDictionary->GetCode(def.CodeGroup, true);
}

void TcalcListAnalysisFactory1::Prepare()
{
    TcalcListAnalysisFactory::Prepare();
    // Group rows come between the records: the row numbers are written once every row is there.
    m_seqWithRecords = false;
    GroupDef = nullptr;
    GroupCell = nullptr;
    // The first data cell whose indicator is a group definition wins.
    for (api::TDataCell* cell : ListReport->DataCells)
        if (auto* def = dynamic_cast<TGroupDefCell*>(cell->Indicator.get())) {
            GroupDef = def;
            GroupCell = cell;
            break;
        }
    if (!GroupDef) throw Exception(texts::kNoMainGroupCell);
    m_main = TGroupLevel();
    m_main.Def = GroupDef;
    PrepareLevel(m_main, texts::kMainGroupCaption, texts::kMainGroupIllegal);
    m_sub = TGroupLevel();
    m_sub.Def = GroupDef->Next.get();
    if (m_sub.Def) PrepareLevel(m_sub, texts::kSubGroupCaption, texts::kSubGroupIllegal);
    RowIndexCell = nullptr;
    // The row-index column is found by caption; clearing HasZb keeps it out of the indicator
    // values.
    for (std::size_t i = 0; i < ListReport->DataCells.size(); ++i)
        if (ZbColumnCaption(*ListReport->DataCells[i]) == texts::kRowIndexCaption) {
            RowIndexCell = ListReport->DataCells[i];
            Buffer[i].HasZb = false;
            break;
        }
    // Without sort indicators the groups run in their own order.
    if (lib::Trim(Query->SortZbs).empty()) Query->SortDescending = false;
    // The tree is built after the SortDescending reset because its constructor reads that flag for
    // the order texts.
    MainTree = std::make_unique<TCodeSumTree>(*GroupDef, *Query, Buffer, m_main.Codes);
}

TCodeSumNode* TcalcListAnalysisFactory1::GroupOfRecord(TCodeSumTree& tree, const TGroupLevel& level)
{
    const TGroupDefCell& def = *level.Def;
    std::string value = lib::Trim(api::EvalCompiledText(*SourceReport, level.Basis));
    switch (def.Grouptype) {
    case gtCodeGroup: return tree.NodeOfCode(value.empty() ? kEmptyValue : value);
    case gtNumFields: {
        long double x = 0;
        // A value that does not parse counts as 0. The first matching range wins, and its title is
        // refreshed from RangeTexts; when no range matches, the record goes to Other.
        if (!lib::TryStrToFloat(value, x)) x = 0;
        for (std::size_t i = 0; i < def.Ranges.size(); ++i) {
            if (!InBlock(def.Ranges[i], x)) continue;
            TCodeSumNode* node = tree.FindNode(def.Ranges[i].Text);
            if (!node) node = tree.AddNode(tree.Root, def.Ranges[i].Text, def.Ranges[i].Text);
            node->Title = def.RangeTexts[i].Text;
            return node;
        }
        return tree.Other;
    }
    default: {
        if (value.empty()) value = kEmptyValue;
        TCodeSumNode* node = tree.FindNode(value);
        if (!node) node = tree.AddNode(tree.Root, value, value);
        if (!level.Display.empty()) {
            // The same sub-group in the sub-trees above shows the same title.
            const std::string title = lib::Trim(api::EvalCompiledText(*SourceReport, level.Display));
            for (TCodeSumNode* n = node; n; n = n->LinkedNode) n->Title = title;
        }
        return node;
    }
    }
}

// Sub-trees are made on first use. A node's sub-tree gets its parent's sub-tree as UpTree, made
// first by the recursion, so Root's sub-tree is the topmost one.
TCodeSumTree& TcalcListAnalysisFactory1::SubTreeOf(TCodeSumNode& node)
{
    if (!node.SubTree) {
        TCodeSumTree* up = node.Parent ? &SubTreeOf(*node.Parent) : nullptr;
        node.SubTree = std::make_unique<TCodeSumTree>(*m_sub.Def, *Query, Buffer, m_sub.Codes, &node, up);
    }
    return *node.SubTree;
}

void TcalcListAnalysisFactory1::BeforeRecord()
{
    Accept = true;
    xbase::Table* xxb = SourceReport->Task ? SourceReport->Task->XxbTable() : nullptr;
    UnitName = xxb && !xxb->Eof() ? api::RecGetUsername(*xxb) : std::string();
    MainNode = GroupOfRecord(*MainTree, m_main);
    SubNode = nullptr;
    Accept = MainNode != nullptr;
    if (!Accept) return;
    int levels = MainNode->Level;
    if (m_sub.Def) {
        SubNode = GroupOfRecord(SubTreeOf(*MainNode), m_sub);
        levels += SubNode->Level;
    }
    // The '@' count is one more than the combined levels: main level 1 with sub level 1 gives
    // "@@@" followed by the unit name. In a query list, GroupCellDisplayText shows each '@' as
    // four blanks.
    m_detailText = std::string(static_cast<std::size_t>(levels) + 1, '@') + UnitName;
}

void TcalcListAnalysisFactory1::FillRecord(xbase::Table& table)
{
    GroupCell->WriteValueToDataset(table, m_detailText);
    // Records carry option "2" and the tag opposite to the group rows' tag; WriteRowNumbers skips
    // the rows whose option starts with "1".
    api::RecSetAddtion(table, PadOrder(MainNode->OrderText + (SubNode ? SubNode->OrderText : std::string())));
    api::RecSetAddtionTag(table, Query->SortDescending ? "0" : "1");
    api::RecSetCodetag(table, MainNode->Code);
    api::RecSetOption(table, "2");
    if (table.FieldByName("ISHJ")) api::RecSetIshj(table, "0");
    if (Query->OnlyxjRow) api::RecSetField(table, "BTYPE", "1");
}

void TcalcListAnalysisFactory1::AfterRecord()
{
    // Every node from the given one up to and including its tree's root gets the record's values.
    const auto addUp = [this](TCodeSumNode* from) {
        for (TCodeSumNode* node = from; node; node = node->Parent) {
            node->Totals->AddBuffer(Buffer);
            node->HasData = true;
        }
    };
    addUp(MainNode);
    // The sub-group in the main group's sub-tree, then the same sub-group under each group above.
    for (TCodeSumNode* link = SubNode; link; link = link->LinkedNode) addUp(link);
    // Only the group rows are listed: the record served the totals.
    if (Query->OnlyxjRow) {
        xbase::Table& table = ListTable();
        // A failed delete or flush throws with the table's path.
        if (table.Delete() != 0 || table.Flush() != 0) throw Exception(table.Path());
    }
}

void TcalcListAnalysisFactory1::ProcessRecord(api::TReport& source)
{
    // Without sorting, each record is written at once. Otherwise each main group keeps its top
    // keys and record numbers until Finish.
    if (!SortingActive()) {
        WriteRecord(false);
        return;
    }
    TCodeSumNode* node = GroupOfRecord(*MainTree, m_main);
    if (!node) return;
    if (!node->TopItems) {
        node->TopItems = std::make_unique<TListObjCalcItems>();
        node->TopItems->Limit = MainTree->Limit;
        node->TopItems->Ascending = MainTree->Ascending;
    }
    node->TopItems->Insert(MakeKeys(), DataTableOf(source).RecNo());
}

void TcalcListAnalysisFactory1::Finish()
{
    // Pruning comes before writing, so emptied groups write no top records and, with
    // IgnoreGroupNullRow, no row either.
    MainTree->PruneSmallGroups();
    if (SortingActive()) {
        for (const auto& [code, node] : MainTree->Nodes) {
            if (!node->TopItems || node->TopItems->Count() == 0) continue;
            node->TopItems->Trim();
            if (Query->SortDescending) node->TopItems->Reverse();
            // A negative ReturnRecords is clamped to 0.
            WriteTopRecords(*node->TopItems, static_cast<std::size_t>(std::max(0, Query->ReturnRecords)));
        }
    }
    WriteGroupRows(*MainTree);
    WriteRowNumbers();
}

void TcalcListAnalysisFactory1::WriteGroupRows(TCodeSumTree& tree)
{
    xbase::Table& table = ListTable();
    const TCodeSumNode* owner = tree.ParentNode;
    const bool subGroups = m_sub.Def != nullptr;
    // The tail is added to the key of a group that has a sub-tree, after its own order text.
    const std::string subTail = Query->SortDescending ? "ZZZZZZZZZ" : "000000000";
    for (const auto& entry : tree.Nodes) {
        // A reference, not a structured binding: the lambda below captures it (clang 14 refuses bindings).
        const auto& node = entry.second;
        // An empty Other row is always skipped, any empty group is skipped when IgnoreGroupNullRow
        // is set, and a sub-tree's root is skipped as well.
        if (node == tree.Other && !node->HasData) continue;
        if (Query->IgnoreGroupNullRow && !node->HasData) continue;
        if (owner && node == tree.Root) continue;  // the owning group's own row totals it
        // A group's sub-tree rows are written before the group's own row.
        if (node->SubTree) WriteGroupRows(*node->SubTree);
        AppendRecord([&](xbase::Table& row) {
            for (std::size_t i = 0; i < ListReport->DataCells.size(); ++i) {
                api::TDataCell* cell = ListReport->DataCells[i];
                if (cell == GroupCell || cell == RowIndexCell || cell == SeqCell || !cell->IsAutoSum())
                    continue;
                cell->WriteValueToDataset(row, ValueText(node->Totals->GetResultOf(i)));
            }
            std::string title = node->Title;
            if (tree.GroupDef.Grouptype == gtCodeGroup && node != tree.Root)
                title += owner && !owner->Parent ? texts::kGroupTotal : texts::kGroupSubtotal;
            const int levels = node->Level + (owner ? owner->Level : 0);
            GroupCell->WriteValueToDataset(row, std::string(static_cast<std::size_t>(levels), '@') + title);
            int color = levels;
            // With sub-groups, main tree rows get 0 for the root and 1 for the others. Sub-tree
            // rows get 0 under the main root and 2 under any other group. Without sub-groups, the
            // color is the level count.
            if (subGroups) color = owner ? (owner->Parent ? 2 : 0) : (node == tree.Root ? 0 : 1);
            if (row.FieldByName("COLORINDEX")) api::RecSetColorIndex(row, color);
            if (RowIndexCell) RowIndexCell->WriteValueToDataset(row, "");
            std::string addtion = node->OrderText;
            if (owner) addtion = owner->OrderText + addtion;
            if (node->SubTree) addtion += subTail;
            api::RecSetAddtion(row, PadOrder(addtion));
            api::RecSetAddtionTag(row, Query->SortDescending ? "1" : "0");
            api::RecSetCodetag(row, node->Code);
            api::RecSetOption(row, "1");
            if (row.FieldByName("ISHJ")) api::RecSetIshj(row, "0");
        });
        if (table.Flush() != 0) throw Exception(table.Path());
        // Row formulas are calculated after each group row is flushed.
        CalcRowFormulas();
    }
}

void TcalcListAnalysisFactory1::WriteRowNumbers()
{
    if (!SeqCell && !RowIndexCell) return;
    xbase::Table& table = ListTable();
    api::TTablePosition keep(table, api::kMainIndexTag);
    int seq = 0;
    int row = 0;
    std::string lastAddtion;
    bool first = true;
    // Walks in main index order, skipping deleted rows, rows with ISHJ "1" and group rows. Only
    // rows with BTYPE "0" get a sequence number. The row index restarts at 1 whenever ADDTION
    // changes: keys A, A, B give 1, 2, 1.
    for (int rc = table.Top(); rc == 0 && !table.Eof(); rc = table.Skip(1)) {
        if (table.Deleted() || api::RecGetIshj(table) == "1" || api::RecGetOption(table).starts_with("1"))
            continue;
        if (SeqCell && api::RecGetBtype(table) == "0")
            SeqCell->WriteValueToDataset(table, std::to_string(++seq));
        if (RowIndexCell) {
            const std::string addtion = api::RecGetAddtion(table);
            row = first || addtion != lastAddtion ? 1 : row + 1;
            lastAddtion = addtion;
            first = false;
            RowIndexCell->WriteValueToDataset(table, std::to_string(row));
        }
    }
    if (table.Flush() != 0) throw Exception(table.Path());
}

}  // namespace qs::analysis
