// Ends a drag of a list's selected items on an item of another list, as the mouse would.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>

#include <memory>

namespace qs::test {

// Drops source's selected items (or, withItems false, data of no list) on target's item at; true when the
// drop was taken. The target's window must be shown, so that its items have places.
inline bool DropOnto(QAbstractItemView& source, QAbstractItemView& target, const QModelIndex& at,
                     bool withItems = true)
{
    target.scrollTo(at);
    const QPoint point = target.visualRect(at).center();
    std::unique_ptr<QMimeData> data(
        withItems ? source.model()->mimeData(source.selectionModel()->selectedIndexes()) : new QMimeData);
    if (!withItems) data->setText(QStringLiteral("text"));
    // A drop reaches only the widget that took the drag as it entered.
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target.viewport(), &move);
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(target.viewport(), &drop);
    return drop.isAccepted();
}

}  // namespace qs::test
