/*
 * Presents a TUnitList as a two-column Qt table that fills in lazily. rowCount reports only the
 * rows loaded so far, and the view asks for more through canFetchMore/fetchMore, 1024 rows at a
 * time. Growth started elsewhere reaches the view through the list's grow listener, which brackets
 * it with begin/endInsertRows. Reload resets the whole model around reading the list and the
 * column titles. Text colour comes from each row's mark, with grey for unmarked rows while SetGrey
 * is on.
 */
#include "shell/ui/UnitGridModel.h"

#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "shell/ui/MainWindowParts.h"

#include <QBrush>
#include <QColor>

namespace qs::shell::ui {

namespace {
constexpr int kScrollFetch = 1024;  // rows taken when the view scrolls to the end of what is read
}

TUnitGridModel::TUnitGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Rows read for a lookup or a selection of all rows are inserted like rows fetched while scrolling.
    m_units.SetGrowListener([this](int first, int last, bool done) {
        // The list reports each growth in two calls, first with done false and the new row range,
        // then with done true; each begin must be matched by its end, or the view's row count
        // falls out of step.
        if (done)
            endInsertRows();
        else
            beginInsertRows({}, first, last);
    });
}

void TUnitGridModel::Reload(api::TTask* task)
{
    beginResetModel();
    m_units.Load(task);
    // With no task, or a task without options, the titles fall back to the default captions.
    const api::TTaskOption* option = task ? task->Option.get() : nullptr;
    m_titles[0] = option ? Q(option->UserIdTitle) : QStringLiteral("单位代码");
    m_titles[1] = option ? Q(option->UserNameTitle) : QStringLiteral("单位名称");
    endResetModel();
}

void TUnitGridModel::SetGrey(bool grey)
{
    if (grey == m_grey) return;
    m_grey = grey;
    RefreshMarks();
}

void TUnitGridModel::RefreshMarks()
{
    // With no rows there is nothing to signal, and index(-1, 1) would be invalid; only the
    // foreground role of both columns is refreshed.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 1), {Qt::ForegroundRole});
}

int TUnitGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_units.Loaded();
}

bool TUnitGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_units.CanFetchMore();
}

void TUnitGridModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid()) m_units.FetchMore(kScrollFetch);
}

int TUnitGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TUnitGridModel::data(const QModelIndex& index, int role) const
{
    // Rows the view may still hold beyond what has been loaded return nothing.
    if (!index.isValid() || index.row() >= m_units.Loaded()) return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? Q(m_units.CodeText(row)) : Q(m_units.Row(row).Username);
    case kUserid: return Q(m_units.Row(row).Userid);
    case kBtype: return Q(m_units.Row(row).Btype);
    case kUpid: return Q(m_units.Row(row).Upid);
    case kRecNo: return m_units.RecNo(row);
    case Qt::ForegroundRole:
        switch (m_units.Colour(row)) {
        case TUnitColour::Suspect:
        case TUnitColour::Returned: return QBrush(Qt::red);
        case TUnitColour::ReturnedChanged: return QBrush(Qt::blue);
        case TUnitColour::Normal: break;
        }
        // Marked rows keep red or blue even in grey mode; only Normal rows turn grey.
        return m_grey ? QVariant(QBrush(Qt::gray)) : QVariant();
    default: return {};
    }
}

QVariant TUnitGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the two columns have titles; everything else falls back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace qs::shell::ui
