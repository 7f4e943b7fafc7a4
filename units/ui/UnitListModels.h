// Qt models over the unit list table, so that a list of tens of thousands of units opens fast: the tree
// reads a summary unit's children only when it is opened, in code order (byte order) a batch at a time as
// the view scrolls to them; the list finds its rows a batch at a time too and reads a row's record only when
// the row is shown.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QColor>
#include <QPersistentModelIndex>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "units/Submission.h"
#include "units/UnitChildren.h"

namespace qs::api {
class TUserList;
}

namespace qs::units::ui {

struct TUnitNode {
    int RecNo = -1;
    std::string Code, Name, Btype;
    bool Loaded = false;  // every child is read (until then the walk below hands them a batch at a time)
    std::unique_ptr<TChildrenByCode> Walk;
    std::uint64_t FetchTurn = ~std::uint64_t{0};  // the model's turn in which the view last fetched children
    bool Marked = false;                          // the submission mark below was computed
    TSubmissionMark Mark;
    TUnitNode* Parent = nullptr;
    std::vector<std::unique_ptr<TUnitNode>> Children;
    bool IsSummary() const { return Btype == "9"; }
    // The name, and "(" code ")" when the code is not empty.
    std::string Caption() const { return Code.empty() ? Name : Name + "(" + Code + ")"; }
};

class TUnitTreeModel : public QAbstractItemModel {
public:
    static constexpr QRgb kInactiveCaption = 0xFFBFCDDB;
    static constexpr QRgb kInactiveCaptionText = 0xFF434E54;  // RGB(67,78,84), the system's default

    explicit TUnitTreeModel(api::TUserList& list, QObject* parent = nullptr);

    // Drops every node and shows the unit of record rootRec as the only top node.
    void Reset(int rootRec);
    TUnitNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TUnitNode* node) const;
    TUnitNode* Root() const { return m_top.empty() ? nullptr : m_top.front().get(); }
    // Reads the node's record again (its children stay).
    void Refill(TUnitNode& node);
    // Adds the unit of rec as the last child of parent (whose children are read first).
    TUnitNode& AddChild(TUnitNode& parent, int rec);
    void Remove(TUnitNode& node);
    // Hangs node as the last child of parent.
    void Move(TUnitNode& node, TUnitNode& parent);
    // Reads every child of node that is not read yet.
    void Load(TUnitNode& node);
    // Reads up to count further children (what the view asks for when it opens the node or scrolls to its
    // last child).
    void Fetch(TUnitNode& node, int count);
    static constexpr int kChildBatch = 64;  // two screens of rows

    // The submission view: captions carry the mark that Submission computes once per node.
    std::function<TSubmissionMark(const TUnitNode&)> Submission;
    void SetSubmissionView(bool on);
    // The node's submission mark, computed once.
    const TSubmissionMark& MarkOf(const TUnitNode& node) const;
    // Members of the window's multi-selection paint on the inactive-caption colour with highlight text.
    std::function<bool(const TUnitNode&)> IsMember;
    bool SubmissionView() const { return m_submissionView; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // Dragging the selection onto a node: asked whether it may land there, then told to move it.
    std::function<bool(TUnitNode& target)> CanDropOn;
    std::function<bool(TUnitNode& target)> DropOn;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void Fill(TUnitNode& node, int rec);
    // A child node for rec when the record still lives under node (read through the table's read-ahead).
    std::unique_ptr<TUnitNode> ReadChild(TUnitNode& node, int rec, const std::string& key);
    std::vector<std::unique_ptr<TUnitNode>>& ChildrenOf(TUnitNode* node)
    {
        return node ? node->Children : m_top;
    }
    api::TUserList& m_list;
    std::vector<std::unique_ptr<TUnitNode>> m_top;
    bool m_submissionView = false;
    std::uint64_t m_turn = 0;  // moves on once the event loop turns after a fetch
    bool m_turnPosted = false;
    std::vector<QPersistentModelIndex> m_waiting;  // nodes asked for again within the turn
};

// The list view: the live records that pass the filter, in record order, eight columns. Without a filter
// the table is walked from its first record only as far as the rows handed to the view (a batch at first,
// another each time it scrolls to the end, fetchMore); the rest of the walk, which the counts need, goes on
// in slices while the window is idle, and Counted is told when it has ended. With a filter every unit is
// tested at once. A row's record is read only when the row is shown.
class TUnitTableModel : public QAbstractTableModel {
public:
    explicit TUnitTableModel(api::TUserList& list, QObject* parent = nullptr);

    // A unit as the filter sees it.
    struct TRow {
        int RecNo = 0;
        std::string Code, Btype, Upid;
    };
    // Which units are shown; the submit date of a unit (code, kind) for its column.
    std::function<bool(const TRow&)> Passes;
    std::function<std::string(const std::string& code, const std::string& btype)> SubmitDate;
    // False: every live unit is shown and Passes is not asked.
    bool Filtered = true;
    // Told when the shown units are all known, so that their counts are whole (at once after a Reload that
    // found them all, else when the walk ends).
    std::function<void()> Counted;

    void Reload();
    // Ends a walk still going on; the counts and Records are whole afterwards.
    void Finish();
    // Whether the walk has not ended yet.
    bool Counting() const { return !m_ended; }
    // The idle walk rests (the list view was left); Finish and the view's fetches still go on with it.
    void Pause();
    int RecordAt(int row) const { return m_records.at(static_cast<std::size_t>(row)); }
    // Every shown unit's record (the walk is finished first).
    const std::vector<int>& Records();
    // How many of the shown units are summary units, and how many units are shown (the walk finished).
    int SummaryCount();
    int UnitCount();

    // The rows handed to the view so far.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Hands the view every row up to row (a unit to be shown that lies further down).
    void FetchUpTo(int row);

    static constexpr int kColumns = 8;
    static constexpr int kBatch = 200;   // rows handed to the view at a time
    static constexpr int kSlice = 2000;  // records walked in one idle step
    static const int kDefaultWidths[kColumns];

private:
    // Walks on until `rows` units are found or the table ends; true when this call ended the walk.
    bool WalkTo(std::size_t rows);
    void Ended();
    void Step();

    api::TUserList& m_list;
    std::vector<int> m_records;
    int m_summaries = 0;
    int m_shown = 0;
    std::int64_t m_nextRec = 1;  // the next record the walk reads
    bool m_ended = true;
    QTimer m_idle;
};

// BTYPE as the list shows it: "基层" for 0, "汇总" for 9, else nothing.
std::string KindText(const std::string& btype);

}  // namespace qs::units::ui
