// Qt models over the unit list table, so that a list of tens of thousands of units opens fast: the tree
// reads a summary unit's children only when it is opened (sorted by code, byte order), the list reads a
// row's record only when the row is shown.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QColor>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "units/Submission.h"

namespace qs::api {
class TUserList;
}

namespace qs::units::ui {

struct TUnitNode {
    int RecNo = -1;
    std::string Code, Name, Btype;
    bool Loaded = false;
    bool Marked = false;  // the submission mark below was computed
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
    void Load(TUnitNode& node);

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
    std::vector<std::unique_ptr<TUnitNode>>& ChildrenOf(TUnitNode* node)
    {
        return node ? node->Children : m_top;
    }
    api::TUserList& m_list;
    std::vector<std::unique_ptr<TUnitNode>> m_top;
    bool m_submissionView = false;
};

// The list view: the live records that pass the filter, in record order, eight columns. The records are
// found from the table's tags; the view is handed them a batch at a time as it scrolls (fetchMore), and a
// row's record is read only when the row is shown.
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
    // False: every live unit is shown and Passes is not asked (no unit's fields are read).
    bool Filtered = true;

    void Reload();
    int RecordAt(int row) const { return m_records.at(static_cast<std::size_t>(row)); }
    const std::vector<int>& Records() const { return m_records; }
    // How many of the shown units are summary units (the rest are base units).
    int SummaryCount() const { return m_summaries; }

    // The rows handed to the view so far (Records() holds them all).
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Hands the view every row up to row (a unit to be shown that lies further down).
    void FetchUpTo(int row);

    static constexpr int kColumns = 8;
    static constexpr int kBatch = 500;  // rows handed to the view at a time
    static const int kDefaultWidths[kColumns];

private:
    api::TUserList& m_list;
    std::vector<int> m_records;
    int m_summaries = 0;
    int m_shown = 0;
};

// BTYPE as the list shows it: "基层" for 0, "汇总" for 9, else nothing.
std::string KindText(const std::string& btype);

}  // namespace qs::units::ui
