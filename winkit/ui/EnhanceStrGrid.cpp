/*
 * Edits the cells of a QTableWidget through a TInplaceEditList that a private delegate creates.
 * SetupEditor configures each new editor from the grid's callbacks, which supply the edit style,
 * the read-only flag, the list items and owner drawing. Changes reach the cell in two ways:
 * textEdited writes it at once and fires OnChange, and an accepted pick-list item goes through
 * SetCurValue. Before each mouse press or key, QueryReadOnly asks OnQueryReadOnly and switches the
 * edit triggers between NoEditTriggers and the ones saved in m_triggers. m_editor is a QPointer,
 * so it becomes null when the editor is destroyed.
 */
#include "winkit/ui/EnhanceStrGrid.h"

#include "platform/ui/qt/QtText.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace qs::winkit {

namespace {

// The item height of an owner-drawn pick list.
constexpr int kOwnerDrawItemHeight = 11;

}  // namespace

class TEnhanceStrGrid::Delegate : public QStyledItemDelegate {
public:
    // The grid is the QObject parent, so the delegate is deleted with it.
    explicit Delegate(TEnhanceStrGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Every cell gets the same editor type. Its style comes from SetupEditor.
        auto* editor = new TInplaceEditList(parent);
        m_grid.SetupEditor(*editor, index.column(), index.row());
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* edit = static_cast<TInplaceEditList*>(editor);
        const QString text = index.data().toString();
        // The text is set only when it differs, so repeated calls during editing do not reset the
        // cursor or the selection.
        if (edit->text() != text) edit->setText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The edit was already written to the cell as it was typed; this writes the final text
        // again on commit.
        model->setData(index, static_cast<TInplaceEditList*>(editor)->text());
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override
    {
        // The editor covers the cell rect exactly, since its frame is switched off.
        editor->setGeometry(option.rect);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Keys of an open pick list and Ctrl+Enter of a button belong to the editor.
        auto* edit = qobject_cast<QLineEdit*>(object);
        if (edit && event->type() == QEvent::KeyPress) {
            // Every editor this delegate creates is a TInplaceEditList, and the cast relies on
            // that.
            auto* editor = static_cast<TInplaceEditList*>(edit);
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Returning false lets the key reach the editor itself instead of the base filter,
            // which would commit on Enter or Tab and close on Escape.
            if (editor->ListVisible() || (enter && (key->modifiers() & Qt::ControlModifier))) return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TEnhanceStrGrid& m_grid;
};

TEnhanceStrGrid::TEnhanceStrGrid(QWidget* parent) : QTableWidget(parent)
{
    setItemDelegate(new Delegate(*this));
    // The default triggers are kept so QueryReadOnly can restore them.
    m_triggers = editTriggers();
}

void TEnhanceStrGrid::SetDefaultDropDownCount(int count)
{
    // Example: 0 or -3 is ignored and the count stays 5.
    if (count > 0) m_dropDownCount = count;
}

void TEnhanceStrGrid::SetEditing(QAbstractItemView::EditTriggers triggers)
{
    m_triggers = triggers;
    // The triggers take effect at once and are also kept for when read-only mode ends.
    setEditTriggers(triggers);
}

std::string TEnhanceStrGrid::Cell(int col, int row) const
{
    // The argument order is column then row, while item() takes row then column.
    const QTableWidgetItem* cell = item(row, col);
    return cell ? ui::ToUtf8(cell->text()) : std::string();
}

void TEnhanceStrGrid::SetCell(int col, int row, const std::string& text)
{
    if (QTableWidgetItem* cell = item(row, col))
        cell->setText(ui::ToQString(text));
    else
        setItem(row, col, new QTableWidgetItem(ui::ToQString(text)));
}

std::string TEnhanceStrGrid::CurValue() const { return Cell(currentColumn(), currentRow()); }

void TEnhanceStrGrid::SetCurValue(const std::string& value)
{
    // With no current cell, nothing is written.
    if (currentRow() < 0 || currentColumn() < 0) return;
    SetCell(currentColumn(), currentRow(), value);
    if (m_editor) {
        // The editor's signals are blocked while its text follows the cell.
        const QSignalBlocker quiet(m_editor);
        m_editor->setText(ui::ToQString(value));
    }
}

void TEnhanceStrGrid::SetupEditor(TInplaceEditList& editor, int col, int row)
{
    m_editor = &editor;
    TEditStyle style = TEditStyle::Simple;
    bool readOnly = false;
    // Without a callback, the editor is Simple and writable.
    if (OnGetEditStyle) OnGetEditStyle(style, readOnly);
    editor.SetEditStyle(style);
    editor.setReadOnly(readOnly);
    editor.setFrame(false);
    editor.DropDownCount = m_dropDownCount;
    editor.ListFrame = 4;
    // Owner-drawn lists use the fixed item height. Other lists use the editor's font height.
    editor.ListItemHeight = OnDrawListItem ? kOwnerDrawItemHeight : editor.fontMetrics().height();
    editor.OnListCreated = [this](TPopupListbox& list) {
        // The draw callback is copied into each list as the list is created.
        if (!OnDrawListItem) return;
        list.OwnerDraw = true;
        list.OnDrawItem = OnDrawListItem;
    };
    editor.OnGetListItems = [this](std::vector<std::string>& items) {
        if (OnGetValueList) OnGetValueList(items);
    };
    editor.OnListValue = [this] { return CurValue(); };
    // The lambda is stored in the editor itself, so the reference lives as long as the lambda.
    editor.OnCanModify = [&editor] { return !editor.isReadOnly(); };
    editor.OnListAccept = [this](int, const std::string& item) {
        // Order: OnListValueChanged sees the old value, then the cell is set, then OnChange sees
        // the new value.
        if (OnListValueChanged) OnListValueChanged(*this);
        SetCurValue(item);
        if (OnChange) OnChange(*this);
    };
    editor.OnButtonClick = [this, &editor] {
        if (OnBtnNotify) OnBtnNotify(&editor);
    };
    // col and row are captured when the editor opens, so typed text goes to that cell. The editor
    // as context ends the connection when the editor is destroyed.
    QObject::connect(&editor, &QLineEdit::textEdited, &editor, [this, col, row](const QString& text) {
        SetCell(col, row, ui::ToUtf8(text));
        if (OnChange) OnChange(*this);
    });
}

void TEnhanceStrGrid::QueryReadOnly()
{
    bool readOnly = false;
    if (OnQueryReadOnly) OnQueryReadOnly(readOnly);
    // Read-only turns off all triggers. Otherwise the saved triggers are put back.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : m_triggers);
}

void TEnhanceStrGrid::mousePressEvent(QMouseEvent* event)
{
    // Runs before the base handler, so the press is judged by the updated triggers.
    QueryReadOnly();
    QTableWidget::mousePressEvent(event);
}

void TEnhanceStrGrid::keyPressEvent(QKeyEvent* event)
{
    QueryReadOnly();
    QTableWidget::keyPressEvent(event);
}

}  // namespace qs::winkit
