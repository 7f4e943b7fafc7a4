#include "units/ui/ListDrops.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QMimeData>

#include <utility>

namespace qs::units::ui {

namespace {

// The model's own item data: what a list puts into a drag of its items.
constexpr QLatin1StringView kItemListFormat("application/x-qabstractitemmodeldatalist");

class TListDropFilter : public QObject {
public:
    TListDropFilter(QAbstractItemView& source, QAbstractItemView& target, std::function<void()> onDrop)
        : QObject(target.viewport()),
          m_source(source),
          m_target(target),
          m_viewport(target.viewport()),
          m_onDrop(std::move(onDrop))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched != m_viewport ||
            (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
            return QObject::eventFilter(watched, event);
        auto* drop = static_cast<QDropEvent*>(event);
        if (!FromSource(*drop)) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (type != QEvent::Drop) return true;
        const QModelIndex at = m_target.indexAt(drop->position().toPoint());
        if (at.isValid()) m_target.selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
        drop->setDropAction(Qt::IgnoreAction);  // the lists are refilled from the script, not by the drop
        m_onDrop();
        return true;
    }

private:
    // A drag of the source list's items; within this program the drag names its source, a drag handed in
    // without one is taken when it carries list items.
    bool FromSource(const QDropEvent& drop) const
    {
        if (drop.source() == &m_source) return true;
        return !drop.source() && drop.mimeData() && drop.mimeData()->hasFormat(QString(kItemListFormat));
    }

    QAbstractItemView& m_source;
    QAbstractItemView& m_target;
    QObject* m_viewport;  // kept: the view is no longer one while it is being destroyed
    std::function<void()> m_onDrop;
};

}  // namespace

void PairByDragging(QAbstractItemView& source, QAbstractItemView& target, std::function<void()> onDrop)
{
    source.setDragEnabled(true);
    source.setDragDropMode(QAbstractItemView::DragOnly);
    source.setDefaultDropAction(Qt::CopyAction);
    target.setAcceptDrops(true);
    target.viewport()->setAcceptDrops(true);
    target.viewport()->installEventFilter(new TListDropFilter(source, target, std::move(onDrop)));
}

}  // namespace qs::units::ui
