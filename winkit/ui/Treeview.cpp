/*
 * Wraps a QTreeWidget in a TWindow whose vetoes work after the fact: a refused selection change or
 * expansion is undone at once, with m_reverting keeping the undo from asking again. A check
 * delegate puts the StateClick veto in front of mouse toggles and KeyDown applies it to the space
 * bar. A viewport filter takes double clicks and right presses, since a tree widget's mouse events
 * arrive at its viewport. The free functions fill the widget from code tables through a loader
 * that creates QTreeWidgetItems.
 */
#include "winkit/ui/Treeview.h"

#include "platform/base/Error.h"
#include "platform/ui/qt/QtText.h"
#include "winkit/Texts.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <functional>
#include <set>

namespace qs::winkit {

namespace {

void ForEachItem(QTreeWidgetItem* parent, const std::function<void(QTreeWidgetItem*)>& proc)
{
    // Pre-order over the descendants of parent, never parent itself; given the invisible root item
    // it reaches every item.
    for (int i = 0; i < parent->childCount(); ++i) {
        proc(parent->child(i));
        ForEachItem(parent->child(i), proc);
    }
}

class WidgetLoader : public ITreeLoader {
public:
    explicit WidgetLoader(QTreeWidget& tree) : m_tree(tree) {}
    void Clear() override { m_tree.clear(); }
    TreeItem AddItem(TreeItem parent, const std::string& text) override
    {
        // TreeItem is an opaque handle that is cast back to the item; a null parent adds a
        // top-level item.
        auto* item = parent ? new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(parent))
                            : new QTreeWidgetItem(&m_tree);  // owned by the tree
        item->setText(0, ui::ToQString(text));
        return item;
    }
    void SetHasChildren(TreeItem item) override
    {
        // The expand button shows before any child exists, and HasChildren counts such an item as
        // having children.
        static_cast<QTreeWidgetItem*>(item)->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }

private:
    QTreeWidget& m_tree;
};

}  // namespace

// A click on an item's check box toggles it when the mouse button goes up there; the tree's StateClick may
// refuse the toggle first, and StateClicked follows one that went through.
class TTreeview::CheckDelegate : public QStyledItemDelegate {
public:
    CheckDelegate(TTreeview& owner, QObject* parent) : QStyledItemDelegate(parent), m_owner(owner) {}

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Only a button release on a checkable item can toggle; every other event takes the
        // default path.
        if (event->type() != QEvent::MouseButtonRelease || !index.data(Qt::CheckStateRole).isValid())
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QWidget* view = option.widget;
        const QRect check = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, view);
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        // A release that is not the left button, or lands outside the check indicator, toggles
        // nothing.
        if (mouse.button() != Qt::LeftButton || !check.contains(mouse.position().toPoint()))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        QTreeWidgetItem* treeItem = m_owner.Tree().itemFromIndex(index);
        if (!m_owner.StateClick(treeItem)) return true;  // refused: the state stays
        // The base delegate toggles the state here; StateClicked comes after it, so handlers see
        // the new state.
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        m_owner.StateClicked(treeItem);
        return handled;
    }

private:
    TTreeview& m_owner;
};

// Mouse events of a tree widget arrive at its viewport: a double click on an item is offered to
// OnItemDblClick first, which may keep it from the tree.
class TTreeview::ViewportFilter : public QObject {
public:
    explicit ViewportFilter(TTreeview& owner) : m_owner(owner) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The right press still reaches the tree (false), so it can move the current item as
        // usual.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            m_owner.RightClick();
            return false;
        }
        if (event->type() != QEvent::MouseButtonDblClick || !m_owner.OnItemDblClick) return false;
        QTreeWidgetItem* item = m_owner.Tree().itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A double click on empty space goes to the tree untouched.
        if (!item) return false;
        bool carryOn = true;
        try {
            m_owner.OnItemDblClick(item, carryOn);
        } catch (const std::exception& e) {
            m_owner.HandleException(e);
        }
        // A handler that threw leaves carryOn as it was at the throw.
        return !carryOn;
    }

private:
    TTreeview& m_owner;
};

// The filter exists before CreateHandle, because CreateWnd installs it; CreateHandle runs here
// rather than in TWindow's constructor so the virtual call reaches this class's CreateWnd.
TTreeview::TTreeview(QWidget* parent) : m_viewportFilter(std::make_unique<ViewportFilter>(*this))
{
    CreateHandle(parent);
}

// The widget is deleted while this object is still whole, because its delegate, its connections
// and m_viewportFilter refer to this.
TTreeview::~TTreeview() { DestroyHandle(); }

QWidget* TTreeview::CreateWnd(QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setItemDelegate(new CheckDelegate(*this, tree));  // owned by the tree
    tree->viewport()->installEventFilter(m_viewportFilter.get());
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                         if (m_reverting) return;
                         // The change has already happened when this signal arrives, so a refusal
                         // has to put the previous item back.
                         if (Changing(before, now)) {
                             SelChanged(now);
                             return;
                         }
                         m_reverting = true;  // a refusal keeps the old selection
                         Tree().setCurrentItem(before);
                         m_reverting = false;
                     });
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [this](QTreeWidgetItem* item) {
        // The expansion has already happened; a refused one is collapsed again, and the
        // m_reverting guard keeps that collapse from coming back here.
        if (m_reverting || Expanding(item)) return;
        m_reverting = true;
        item->setExpanded(false);
        m_reverting = false;
    });
    return tree;
}

QTreeWidget& TTreeview::Tree() const { return *static_cast<QTreeWidget*>(GetHandle()); }
QTreeWidgetItem* TTreeview::GetSelection() const { return Tree().currentItem(); }
void TTreeview::SelectItem(QTreeWidgetItem* item) { Tree().setCurrentItem(item); }

void TTreeview::ExpandItem(QTreeWidgetItem* item)
{
    if (item) item->setExpanded(true);
}

bool TTreeview::HasChildren(QTreeWidgetItem* item) const
{
    // A null item has no children.
    return item && (item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
}

bool TTreeview::Changing(QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem)
{
    bool allow = true;
    if (OnChanging) OnChanging(*this, oldItem, newItem, allow);
    return allow;
}

void TTreeview::SelChanged(QTreeWidgetItem* item)
{
    if (OnSelChanged) OnSelChanged(*this, item);
}

void TTreeview::RightClick() {}

bool TTreeview::Expanding(QTreeWidgetItem* item)
{
    bool allow = true;
    if (OnExpanding) OnExpanding(*this, item, allow);
    return allow;
}

bool TTreeview::StateClick(QTreeWidgetItem* item)
{
    bool allow = true;
    if (OnStateClick) OnStateClick(*this, item, allow);
    return allow;
}

void TTreeview::StateClicked(QTreeWidgetItem* item)
{
    if (OnStateClicked) OnStateClicked(*this, item);
}

void TTreeview::SetCheckBoxes(bool value)
{
    m_checkBoxes = value;
    // Only items present now are touched; turning boxes on also clears every existing tick.
    ForEachItem(Tree().invisibleRootItem(), [value](QTreeWidgetItem* item) {
        if (value)
            item->setCheckState(0, Qt::Unchecked);
        else
            item->setData(0, Qt::CheckStateRole, QVariant());
    });
}

bool TTreeview::IsItemChecked(QTreeWidgetItem* item) const
{
    // An item without check-state data counts as unchecked.
    return item && item->data(0, Qt::CheckStateRole).isValid() && item->checkState(0) == Qt::Checked;
}

void TTreeview::SetItemChecked(QTreeWidgetItem* item, bool checked)
{
    if (item) item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TTreeview::SetCheckedCodes(const std::string& codes, bool check)
{
    // Nothing changes in a tree without check boxes.
    if (!m_checkBoxes) return;
    std::set<std::string> listed;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = codes.find(',', start);
        // "01,02" lists 01 and 02; an empty string or a trailing comma lists an empty code.
        listed.insert(codes.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    ForEachItem(Tree().invisibleRootItem(), [&](QTreeWidgetItem* item) {
        // Every item is set, so items not listed, and all items when check is false, end up
        // unchecked.
        SetItemChecked(item, check && listed.count(CodeOfItemText(ui::ToUtf8(item->text(0)))) > 0);
    });
}

QTreeWidgetItem* TreeViewFindByPrefix(QTreeWidgetItem* start, const std::string& prefix)
{
    if (!start || prefix.empty()) return nullptr;
    // Pre-order: start itself is tested before its children; its siblings are never searched.
    if (ui::ToUtf8(start->text(0)).starts_with(prefix)) return start;
    for (int i = 0; i < start->childCount(); ++i)
        if (QTreeWidgetItem* found = TreeViewFindByPrefix(start->child(i), prefix)) return found;
    return nullptr;
}

void TTreeview::SelectByPrefix(const std::string& prefix)
{
    // Only the first top-level item and its descendants are searched; an empty tree or no match
    // leaves the selection as it is.
    if (QTreeWidgetItem* found = TreeViewFindByPrefix(Tree().topLevelItem(0), prefix)) SelectItem(found);
}

bool TTreeview::KeyDown(QKeyEvent& event)
{
    // The key filter runs first and may swallow the key.
    if (!TWindow::KeyDown(event)) return false;
    // The space bar ticks the current item's check box: the same veto as a click.
    if (m_checkBoxes && event.key() == Qt::Key_Space && GetSelection()) {
        QTreeWidgetItem* item = GetSelection();
        if (StateClick(item)) {
            SetItemChecked(item, !IsItemChecked(item));
            StateClicked(item);
        }
        // Returning false keeps the space bar from the tree widget, which would otherwise toggle
        // the box a second time.
        return false;
    }
    return true;
}

void LoadCodeTreeView(QTreeWidget& tree, const api::TCode& code, const std::string& startCode, int nameField,
                      int maxLevel, const std::string& filter)
{
    WidgetLoader loader(tree);
    LoadCodeTree(loader, code, startCode, nameField, maxLevel, filter);
    // Expanding emits itemExpanded, so the first root item also passes through Expanding and
    // OnExpanding.
    if (QTreeWidgetItem* first = tree.topLevelItem(0)) first->setExpanded(true);
}

void LoadCodeChildren(QTreeWidget& tree, QTreeWidgetItem* item, const api::TCode& code, int nameField)
{
    // Children are loaded at most once per item.
    if (!item || item->childCount() > 0) return;
    WidgetLoader loader(tree);
    LoadCodeChildren(loader, item, code, CodeOfItemText(ui::ToUtf8(item->text(0))), nameField);
    // An item that got no children loses its expand button; one that got some keeps it.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* SelectCodeInTree(QTreeWidget& tree, const std::string& codeText, const api::TCode* code)
{
    // Without a code table no search is made and an exception is thrown.
    if (!code) throw Exception(kCodeGroupMissing);
    QTreeWidgetItem* level = tree.invisibleRootItem();
    // Each level is searched for the first child whose text begins with that level's entry of the
    // chain; an empty chain finds nothing.
    const std::vector<std::string> chain = CodeChain(*code, codeText);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        QTreeWidgetItem* found = nullptr;
        for (int c = 0; c < level->childCount() && !found; ++c)
            if (ui::ToUtf8(level->child(c)->text(0)).starts_with(chain[i])) found = level->child(c);
        if (!found) return nullptr;
        if (i + 1 == chain.size()) {
            tree.setCurrentItem(found);
            tree.scrollToItem(found);
            return found;
        }
        // Intermediate items are loaded and expanded on the way down, so the next level can be
        // searched.
        LoadCodeChildren(tree, found, *code, 0);
        found->setExpanded(true);
        level = found;
    }
    return nullptr;
}

}  // namespace qs::winkit
