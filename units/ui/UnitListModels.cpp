/*
 * Provides two models that show a unit list: a tree that loads each summary unit's children on
 * demand, and a flat table of live records that fills in the background. Both read cells by moving
 * the shared TUserList to a record, so reading data changes the list's current record. The tree
 * owns its nodes, built by Fill and ReadChild, and leaves membership, submission marks and drops
 * to callbacks set by its owner. The table keeps only record numbers: a zero-interval timer walks
 * the table slice by slice, fetchMore reveals rows batch by batch, and Counted fires once the walk
 * completes.
 */
#include "units/ui/UnitListModels.h"

#include <QColor>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "lib/NumberText.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/UserList.h"

namespace qs::units::ui {

std::string KindText(const std::string& btype)
{
    std::int32_t n = 0;
    if (!lib::TryStrToInt(btype, n)) return {};
    // "0" is a base unit and "9" a summary; any other number, or text that is not a number, gives
    // an empty cell.
    return n == 0 ? "基层" : n == 9 ? "汇总" : "";
}

TUnitTreeModel::TUnitTreeModel(api::TUserList& list, QObject* parent)
    : QAbstractItemModel(parent), m_list(list)
{
}

void TUnitTreeModel::Fill(TUnitNode& node, int rec)
{
    // When the record cannot be reached, the node keeps its earlier values. Clearing Marked makes
    // MarkOf ask the Submission callback again.
    if (!m_list.GotoRecNo(rec)) return;
    node.RecNo = rec;
    node.Code = m_list.GetUserId();
    node.Name = m_list.GetUserName();
    node.Btype = m_list.GetBtype();
    node.Marked = false;
}

void TUnitTreeModel::Reset(int rootRec)
{
    // The tree has one top-level node, the unit at rootRec; its children arrive later through
    // fetching.
    beginResetModel();
    m_top.clear();
    auto root = std::make_unique<TUnitNode>();
    Fill(*root, rootRec);
    m_top.push_back(std::move(root));
    endResetModel();
}

TUnitNode* TUnitTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TUnitNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TUnitTreeModel::IndexOf(const TUnitNode* node) const
{
    // Finds the row by a linear search among the siblings, so each call costs the number of
    // siblings. A null node gives the invalid root index, which is how parent() answers for
    // top-level nodes.
    if (!node) return {};
    const auto& siblings = node->Parent ? node->Parent->Children : m_top;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return createIndex(static_cast<int>(i), 0, const_cast<TUnitNode*>(node));
    return {};
}

void TUnitTreeModel::Load(TUnitNode& node)
{
    if (node.Loaded || !node.IsSummary()) return;
    // Reads all remaining children in one call under a wait cursor; on an exception the cursor is
    // restored before the exception is passed on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        Fetch(node, std::numeric_limits<int>::max());
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
}

std::unique_ptr<TUnitNode> TUnitTreeModel::ReadChild(TUnitNode& node, int rec, const std::string& key)
{
    // GoAlong positions the list's table, and the getters below read that record.
    xbase::Table& table = *m_list.GetData4();
    // A record whose upper code changed since the tag was read is passed over.
    if (table.GoAlong(rec) != xbase::code::kSuccess || table.Deleted()) return nullptr;
    if (api::TUserList::MakeUpidKey(m_list.GetUpid()) != key) return nullptr;
    auto child = std::make_unique<TUnitNode>();
    child->RecNo = rec;
    child->Code = m_list.GetUserId();
    child->Name = m_list.GetUserName();
    child->Btype = m_list.GetBtype();
    child->Parent = &node;
    return child;
}

void TUnitTreeModel::Fetch(TUnitNode& node, int count)
{
    if (node.Loaded || !node.IsSummary()) return;
    // The walker stays on the node between batches and is dropped once it is done.
    if (!node.Walk) node.Walk = std::make_unique<TChildrenByCode>(m_list, node.Code, node.RecNo);
    std::vector<int> inOrder, late;
    // At least one record is asked for, so a count of zero still makes progress.
    node.Walk->Next(std::max(count, 1), inOrder, late);
    const std::string key = api::TUserList::MakeUpidKey(node.Code);
    std::vector<std::unique_ptr<TUnitNode>> children;
    children.reserve(inOrder.size());
    for (const int rec : inOrder)
        if (auto child = ReadChild(node, rec, key)) children.push_back(std::move(child));
    // Loaded is set before the insert signals, so hasChildren and canFetchMore already answer for
    // the final state while views react.
    if (node.Walk->Done()) {
        node.Walk.reset();
        node.Loaded = true;
    }
    if (!children.empty()) {
        // Records that came in code order are appended as one block after the children already
        // present.
        const int first = static_cast<int>(node.Children.size());
        beginInsertRows(IndexOf(&node), first, first + static_cast<int>(children.size()) - 1);
        for (auto& child : children) node.Children.push_back(std::move(child));
        endInsertRows();
    }
    // Units the unit tag leaves out take their places by code among the children read.
    for (const int rec : late) {
        auto child = ReadChild(node, rec, key);
        if (!child) continue;
        const std::string code = api::TUserList::MakeUpidKey(child->Code);
        // upper_bound finds the first child that the new one sorts before, by code and then record
        // number, so equal keys go after existing ones. Example: with children 01 and 03, a late
        // unit 02 lands at row 1.
        const auto at = std::upper_bound(
            node.Children.begin(), node.Children.end(), child, [&](const auto& c, const auto& n) {
                return TChildrenByCode::Before(code, c->RecNo, api::TUserList::MakeUpidKey(n->Code), n->RecNo);
            });
        const int row = static_cast<int>(at - node.Children.begin());
        beginInsertRows(IndexOf(&node), row, row);
        node.Children.insert(at, std::move(child));
        endInsertRows();
    }
}

void TUnitTreeModel::Refill(TUnitNode& node)
{
    // Rereads only the node's own record; its children are untouched, and its mark is recomputed
    // on the next paint.
    Fill(node, node.RecNo);
    const QModelIndex at = IndexOf(&node);
    emit dataChanged(at, at);
}

TUnitNode& TUnitTreeModel::AddChild(TUnitNode& parent, int rec)
{
    // Loading first makes the node complete and Loaded. No later fetch then runs on it, and the
    // new child sits after every existing child.
    Load(parent);
    auto child = std::make_unique<TUnitNode>();
    Fill(*child, rec);
    child->Parent = &parent;
    const int row = static_cast<int>(parent.Children.size());
    beginInsertRows(IndexOf(&parent), row, row);
    parent.Children.push_back(std::move(child));
    endInsertRows();
    // The node lives behind a unique_ptr, so the returned reference stays valid as siblings are
    // added, until the node is removed.
    return *parent.Children.back();
}

void TUnitTreeModel::Remove(TUnitNode& node)
{
    auto& siblings = ChildrenOf(node.Parent);
    const QModelIndex at = IndexOf(&node);
    // A node not found among its siblings is left alone; removing a node drops its whole subtree.
    if (!at.isValid()) return;
    beginRemoveRows(at.parent(), at.row(), at.row());
    siblings.erase(siblings.begin() + at.row());
    endRemoveRows();
}

void TUnitTreeModel::Move(TUnitNode& node, TUnitNode& parent)
{
    // The destination is loaded first for the same reason as in AddChild; the node goes to the end
    // of its new parent's children.
    Load(parent);
    auto& from = ChildrenOf(node.Parent);
    const QModelIndex at = IndexOf(&node);
    const int to = static_cast<int>(parent.Children.size());
    beginMoveRows(at.parent(), at.row(), at.row(), IndexOf(&parent), to);
    std::unique_ptr<TUnitNode> owned = std::move(from[static_cast<std::size_t>(at.row())]);
    from.erase(from.begin() + at.row());
    owned->Parent = &parent;
    parent.Children.push_back(std::move(owned));
    endMoveRows();
}

QModelIndex TUnitTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 exists. Each index carries its node as the internal pointer, which NodeOf
    // reads back.
    const auto& children = parent.isValid() ? NodeOf(parent)->Children : m_top;
    if (column != 0 || row < 0 || row >= static_cast<int>(children.size())) return {};
    return createIndex(row, 0, children[static_cast<std::size_t>(row)].get());
}

QModelIndex TUnitTreeModel::parent(const QModelIndex& child) const
{
    const TUnitNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int TUnitTreeModel::rowCount(const QModelIndex& parent) const
{
    return static_cast<int>(parent.isValid() ? NodeOf(parent)->Children.size() : m_top.size());
}

int TUnitTreeModel::columnCount(const QModelIndex&) const { return 1; }

void TUnitTreeModel::SetSubmissionView(bool on)
{
    m_submissionView = on;
    // The structure is unchanged, so layoutChanged is enough to make views repaint every caption
    // and colour.
    emit layoutChanged();
}

const TSubmissionMark& TUnitTreeModel::MarkOf(const TUnitNode& node) const
{
    auto& n = const_cast<TUnitNode&>(node);  // the mark is a cache of the node
    // Each node's mark comes from the Submission callback once; without a callback, Marked stays
    // false and nothing is cached.
    if (!n.Marked && Submission) {
        n.Mark = Submission(n);
        n.Marked = true;
    }
    return n.Mark;
}

QVariant TUnitTreeModel::data(const QModelIndex& index, int role) const
{
    TUnitNode* node = NodeOf(index);
    if (!node) return {};
    // Members get the inactive-caption background and white text, and the white overrides any
    // submission colour.
    const bool member = IsMember && IsMember(*node);
    if (role == Qt::BackgroundRole) return member ? QVariant(QColor::fromRgb(kInactiveCaption)) : QVariant();
    if (role == Qt::ForegroundRole && member) return QColor(Qt::white);
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole) return {};
    // Outside the submission view, and for a node with no record number, the caption is shown in
    // the default text colour.
    if (!m_submissionView || node->RecNo <= 0)
        return role == Qt::DisplayRole ? QVariant(QString::fromStdString(node->Caption())) : QVariant();
    MarkOf(*node);
    if (role == Qt::DisplayRole) return QString::fromStdString(node->Name + node->Mark.Suffix);
    // A colour of 0 means the node has no colour of its own.
    if (node->Mark.Colour == 0) return {};
    return QColor(static_cast<QRgb>(node->Mark.Colour));
}

bool TUnitTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid()) return !m_top.empty();
    const TUnitNode* node = NodeOf(parent);
    // An unloaded summary node claims to have children, so the view draws an expander before
    // anything is fetched.
    return node->Loaded ? !node->Children.empty() : node->IsSummary();
}

bool TUnitTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const TUnitNode* node = NodeOf(parent);
    // The invalid root index never fetches, since Reset fills the top level.
    return node && node->IsSummary() && !node->Loaded;
}

void TUnitTreeModel::fetchMore(const QModelIndex& parent)
{
    TUnitNode* node = NodeOf(parent);
    if (!node) return;
    // One batch per node in a turn of the event loop: the view asks again and again while it lays an opened
    // node out, and the node is to paint after its first batch. A request made again in the same turn is
    // answered in the next one.
    if (node->FetchTurn == m_turn) {
        if (std::find(m_waiting.begin(), m_waiting.end(), parent) == m_waiting.end())
            m_waiting.emplace_back(parent);
    } else {
        node->FetchTurn = m_turn;
        Fetch(*node, kChildBatch);
    }
    // At most one timer is pending. When it fires, the turn advances and each queued node that is
    // still valid and not loaded gets its next batch. Example: three calls for node A in one turn
    // fetch one batch and queue A once; the next turn fetches A's second batch.
    if (m_turnPosted) return;
    m_turnPosted = true;
    QTimer::singleShot(0, this, [this] {
        ++m_turn;
        m_turnPosted = false;
        const std::vector<QPersistentModelIndex> waiting = std::move(m_waiting);
        m_waiting.clear();
        for (const QPersistentModelIndex& at : waiting)
            if (at.isValid() && canFetchMore(at)) fetchMore(at);
    });
}

Qt::ItemFlags TUnitTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (index.isValid()) f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return f;
}

bool TUnitTreeModel::canDropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex& parent) const
{
    // Only the parent index counts: a drop between two children targets their parent, and a drop
    // on empty space has no node and is refused.
    TUnitNode* target = NodeOf(parent);
    return target && CanDropOn && CanDropOn(*target);
}

bool TUnitTreeModel::dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex& parent)
{
    TUnitNode* target = NodeOf(parent);
    if (target && DropOn) DropOn(*target);
    return false;  // the move is done: the view removes nothing
}

// ---------------------------------------------------------------------------------------------------

const int TUnitTableModel::kDefaultWidths[kColumns] = {100, 66, 114, 53, 94, 100, 100, 100};

TUnitTableModel::TUnitTableModel(api::TUserList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list)
{
    // A zero interval makes Step run whenever the event loop is otherwise idle, one slice per
    // tick.
    m_idle.setInterval(0);
    QObject::connect(&m_idle, &QTimer::timeout, this, [this] { Step(); });
}

void TUnitTableModel::Reload()
{
    m_idle.stop();
    beginResetModel();
    m_records.clear();
    m_summaries = 0;
    m_nextRec = 1;
    m_ended = true;
    // Unless both Filtered and Passes are set, the table is walked from record 1: the first batch
    // now, the rest in the background.
    if (!Filtered || !Passes) {
        m_ended = false;
        WalkTo(kBatch);
    } else {
        // The units are taken first: the filter may seek in the table.
        for (auto& unit : m_list.LiveUnits()) {
            const TRow row{unit.RecNo, std::move(unit.UserId), std::move(unit.Btype), std::move(unit.Upid)};
            if (!Passes(row)) continue;
            m_records.push_back(row.RecNo);
            if (row.Btype == "9") ++m_summaries;
        }
        // Sorting the record numbers keeps the rows in table order, as in the unfiltered walk.
        std::sort(m_records.begin(), m_records.end());
    }
    m_shown = std::min(static_cast<int>(m_records.size()), kBatch);
    endResetModel();
    // m_ended is also true when an unfiltered walk finished within the first batch. In that case
    // Counted fires at once and no timer starts.
    if (m_ended)
        Ended();
    else
        m_idle.start();
}

bool TUnitTableModel::WalkTo(std::size_t rows)
{
    if (m_ended) return false;
    xbase::Table& table = *m_list.GetData4();
    api::TTablePosition keep(table);
    // Read each time: a unit appended behind the window's back is met while the walk has not ended.
    const std::int64_t last = table.RecCount();
    // Deleted and unreadable records are skipped and do not count toward rows. Example: with last
    // 10, rows 4 and records 2 and 5 deleted, it reads 1, 3, 4 and 6, then stops with m_nextRec at
    // 7 and returns false.
    while (m_records.size() < rows && m_nextRec <= last) {
        const std::int64_t rec = m_nextRec++;
        if (table.GoAlong(rec) != xbase::code::kSuccess || table.Deleted()) continue;
        m_records.push_back(static_cast<int>(rec));
        if (m_list.GetBtype() == "9") ++m_summaries;
    }
    // Returns true only on the call that reaches the end. Every later call returns false at once,
    // so Ended runs once per walk.
    if (m_nextRec <= last) return false;
    m_ended = true;
    m_idle.stop();
    return true;
}

void TUnitTableModel::Ended()
{
    if (Counted) Counted();
}

void TUnitTableModel::Step()
{
    if (WalkTo(m_records.size() + kSlice)) Ended();
}

void TUnitTableModel::Finish()
{
    if (WalkTo(std::numeric_limits<std::size_t>::max())) Ended();
}

// Stops only the background walk. FetchUpTo and Finish still extend the walk on demand, and
// nothing here restarts the timer but Reload.
void TUnitTableModel::Pause() { m_idle.stop(); }

const std::vector<int>& TUnitTableModel::Records()
{
    // Records, SummaryCount and UnitCount first finish the walk so their answers are complete; on
    // a long table this can block, and it fires Counted.
    Finish();
    return m_records;
}

int TUnitTableModel::SummaryCount()
{
    Finish();
    return m_summaries;
}

int TUnitTableModel::UnitCount()
{
    Finish();
    return static_cast<int>(m_records.size());
}

int TUnitTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shown; }

bool TUnitTableModel::canFetchMore(const QModelIndex& parent) const
{
    // More rows exist while read records are still hidden or while the walk has not ended.
    return !parent.isValid() && (m_shown < static_cast<int>(m_records.size()) || !m_ended);
}

void TUnitTableModel::fetchMore(const QModelIndex& parent)
{
    // Asks for kBatch more rows, and the argument is the last row index. Example: with 100 rows
    // shown and a batch of 50, rows up to index 149 are read and shown.
    if (!parent.isValid()) FetchUpTo(m_shown + kBatch - 1);
}

void TUnitTableModel::FetchUpTo(int row)
{
    // A negative row walks nothing and inserts nothing. When the walk ends before the given row,
    // only the rows read are shown.
    const bool ended = row >= 0 && WalkTo(static_cast<std::size_t>(row) + 1);
    const int to = std::min(row + 1, static_cast<int>(m_records.size()));
    if (to > m_shown) {
        beginInsertRows({}, m_shown, to - 1);
        m_shown = to;
        endInsertRows();
    }
    // Counted fires after the insert, so it sees the rows already shown.
    if (ended) Ended();
}

int TUnitTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TUnitTableModel::data(const QModelIndex& index, int role) const
{
    // Each cell positions the list on its record; an unreachable record gives an empty cell.
    if (role != Qt::DisplayRole || !index.isValid() || !m_list.GotoRecNo(RecordAt(index.row()))) return {};
    std::string text;
    switch (index.column()) {
    case 0: text = m_list.GetUpid(); break;
    case 1: text = m_list.GetUserId(); break;
    case 2: text = m_list.GetUserName(); break;
    case 3: text = KindText(m_list.GetBtype()); break;
    // The report date comes from the SubmitDate callback, given the code and type; the cell is
    // empty when no callback is set.
    case 4: text = SubmitDate ? SubmitDate(m_list.GetUserId(), m_list.GetBtype()) : std::string(); break;
    case 5: text = m_list.GetEMail(); break;
    case 6: text = m_list.GetTel1(); break;
    default: text = m_list.GetTel2(); break;
    }
    return QString::fromStdString(text);
}

QVariant TUnitTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* titles[kColumns] = {"上级代码", "用户代码", "用户名称", "节点类型",
                                           "上报日期", "EMAIL",    "电话1",    "电话2"};
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return {};
    return QString::fromUtf8(titles[section]);
}

}  // namespace qs::units::ui
