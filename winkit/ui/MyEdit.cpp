#include "winkit/ui/MyEdit.h"

#include "platform/ui/qt/QtText.h"
#include "winkit/KitRules.h"
#include "winkit/ui/Clipboard.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace qs::winkit {

TMyEdit::TMyEdit(QWidget* parent) { CreateHandle(parent); }

QWidget* TMyEdit::CreateWnd(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { Change(); });
    return edit;
}

QLineEdit& TMyEdit::Edit() const { return *static_cast<QLineEdit*>(GetHandle()); }

std::string TMyEdit::GetText() const { return ui::ToUtf8(Edit().text()); }
void TMyEdit::SetText(const std::string& text) { Edit().setText(ui::ToQString(text)); }

int TMyEdit::GetSelStart() const
{
    return Edit().hasSelectedText() ? Edit().selectionStart() : Edit().cursorPosition();
}

void TMyEdit::SetSelStart(int pos)
{
    Edit().deselect();
    Edit().setCursorPosition(pos);
}

int TMyEdit::GetSelLength() const { return static_cast<int>(Edit().selectedText().size()); }

void TMyEdit::SetMaxLength(int length) { Edit().setMaxLength(length > 0 ? length : 32767); }
void TMyEdit::SetModified(bool modified) { Edit().setModified(modified); }

void TMyEdit::SetBackColor(const QColor& color)
{
    QPalette palette = Edit().palette();
    if (palette.color(QPalette::Base) == color) return;
    palette.setColor(QPalette::Base, color);
    Edit().setPalette(palette);
}

bool TMyEdit::CanChange(const std::string& newText)
{
    bool allow = true;
    if (OnValidate) OnValidate(*this, newText, allow);
    return allow;
}

void TMyEdit::Change()
{
    if (OnChange) OnChange(*this);
}

bool TMyEdit::CanInsert(const std::string& text)
{
    return CanChange(WouldBeText(GetText(), GetSelStart(), GetSelLength(), text));
}

bool TMyEdit::KeyDown(QKeyEvent& event)
{
    if (!TWindow::KeyDown(event)) return false;
    if (event.matches(QKeySequence::Paste)) {
        if (Edit().isReadOnly()) return true;
        // The kit's clipboard also reads the program's own GBK text, so the box pastes what it checked.
        const std::string pasted = Clipboard().GetAsText();
        if (!pasted.empty() && CanInsert(pasted)) Edit().insert(ui::ToQString(pasted));
        return false;
    }
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return AcceptReturn;
    case Qt::Key_Tab: return AcceptTab;
    default: break;
    }
    const QString typed = event.text();
    if (!typed.isEmpty() && typed.front().unicode() > 31 && !(event.modifiers() & Qt::ControlModifier))
        return CanInsert(ui::ToUtf8(typed));
    return true;
}

}  // namespace qs::winkit
