/*
 * Builds the kit's edit box on a QLineEdit or a QPlainTextEdit, picked by m_multiLine when
 * CreateWnd makes the widget; SetStyle re-creates the widget when that flag changes and carries
 * the text and palette across. Text is exchanged in cell form, with CR LF line ends, which
 * MemoText turns into the memo's LF form and CellText turns back. A typed character or a paste
 * first goes through CanInsert: it builds the would-be text and asks OnValidate through CanChange,
 * and only then does KeyDown pass the key on or Insert run. The context menu's paste entry is
 * rewired onto the same path.
 */
#include "winkit/ui/MyEdit.h"

#include "platform/ui/qt/QtText.h"
#include "winkit/KitRules.h"
#include "winkit/ui/Clipboard.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <cstdlib>
#include <memory>

namespace qs::winkit {

namespace {
// Turns cell text into the memo's form by making each CR LF one LF, so "a\r\nb" becomes "a\nb"; a
// lone CR is left as it is.
QString MemoText(const std::string& text)
{
    return ui::ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
// The reverse of MemoText: each LF becomes CR LF. The parameter is taken by value because
// QString::replace changes it in place.
std::string CellText(QString text)
{
    return ui::ToUtf8(text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}
}  // namespace

TMyEdit::TMyEdit(QWidget* parent) { CreateHandle(parent); }

// Both kinds of widget forward textChanged to Change, so OnChange fires for SetText as well as for
// typing.
QWidget* TMyEdit::CreateWnd(QWidget* parent)
{
    if (m_multiLine) {
        auto* memo = new QPlainTextEdit(parent);
        memo->setFrameShape(QFrame::NoFrame);
        // In a memo, Tab moves the focus instead of inserting a tab character.
        memo->setTabChangesFocus(true);
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this] { Change(); });
        return memo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    // A limit of 0 leaves Qt's own default maximum length on the line edit.
    if (m_maxLength > 0) edit->setMaxLength(m_maxLength);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { Change(); });
    return edit;
}

// Each cast holds only while m_multiLine matches the widget that was made, so every caller tests
// m_multiLine first.
QLineEdit& TMyEdit::Edit() const { return *static_cast<QLineEdit*>(GetHandle()); }
QPlainTextEdit& TMyEdit::Memo() const { return *static_cast<QPlainTextEdit*>(GetHandle()); }

std::string TMyEdit::GetText() const
{
    return m_multiLine ? CellText(Memo().toPlainText()) : ui::ToUtf8(Edit().text());
}

void TMyEdit::SetText(const std::string& text)
{
    if (m_multiLine)
        Memo().setPlainText(MemoText(text));
    else
        Edit().setText(ui::ToQString(text));
}

int TMyEdit::GetSelStart() const
{
    if (m_multiLine) return Memo().textCursor().selectionStart();
    // QLineEdit gives -1 for selectionStart when nothing is selected, so the cursor position is
    // used then.
    return Edit().hasSelectedText() ? Edit().selectionStart() : Edit().cursorPosition();
}

void TMyEdit::SetSelStart(int pos)
{
    if (m_multiLine) {
        QTextCursor cursor = Memo().textCursor();
        // The position is clamped to the memo's length, counted in its LF form.
        cursor.setPosition(std::min(pos, static_cast<int>(Memo().toPlainText().size())));
        Memo().setTextCursor(cursor);
        return;
    }
    // Deselecting first keeps the new cursor position from ending up as one end of the old
    // selection.
    Edit().deselect();
    Edit().setCursorPosition(pos);
}

int TMyEdit::GetSelLength() const
{
    // The distance between anchor and cursor, in whichever direction the selection was made.
    if (m_multiLine) return std::abs(Memo().textCursor().position() - Memo().textCursor().anchor());
    return static_cast<int>(Edit().selectedText().size());
}

void TMyEdit::SetMaxLength(int length)
{
    // Negative lengths become 0, meaning no limit, and a line edit then gets 32767. A memo keeps
    // only m_maxLength, which CanInsert checks itself.
    m_maxLength = length > 0 ? length : 0;
    if (!m_multiLine) Edit().setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

void TMyEdit::SetModified(bool modified)
{
    if (m_multiLine)
        Memo().document()->setModified(modified);
    else
        Edit().setModified(modified);
}

void TMyEdit::SetBackColor(const QColor& color)
{
    QPalette palette = GetHandle()->palette();
    if (palette.color(QPalette::Base) == color) return;
    palette.setColor(QPalette::Base, color);
    GetHandle()->setPalette(palette);
}

void TMyEdit::SetStyle(bool multiLine, int horizontalAlign, bool wordWrap)
{
    // CreateHandle replaces the widget, so the text and palette are read first. SetText puts the
    // text back in the new widget's form and, through textChanged, also fires OnChange.
    if (multiLine != m_multiLine) {
        const std::string text = GetText();
        const QPalette palette = GetHandle()->palette();
        m_multiLine = multiLine;
        CreateHandle(GetParentHandle());
        GetHandle()->setPalette(palette);
        SetText(text);
    }
    if (m_multiLine) {
        Memo().setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        return;
    }
    // 1 means right, 2 means centre, and any other value means left.
    Edit().setAlignment(horizontalAlign == 1   ? Qt::AlignRight | Qt::AlignVCenter
                        : horizontalAlign == 2 ? Qt::AlignHCenter | Qt::AlignVCenter
                                               : Qt::AlignLeft | Qt::AlignVCenter);
}

bool TMyEdit::CanChange(const std::string& newText)
{
    // The text passes unless OnValidate clears allow, so with no handler every text passes.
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
    if (!m_multiLine) return CanChange(WouldBeText(GetText(), GetSelStart(), GetSelLength(), text));
    // Positions count a memo's line break once: the would-be text is built in the memo's own form.
    const std::string wouldBe = WouldBeText(ui::ToUtf8(Memo().toPlainText()), GetSelStart(), GetSelLength(),
                                            ui::ToUtf8(MemoText(text)));
    // A memo has no limit of its own (a line edit refuses what is too long itself).
    if (m_maxLength > 0 && CharLength(wouldBe) > m_maxLength) return false;
    // Converted back to CR LF so that OnValidate sees the same form of text that GetText returns.
    return CanChange(CellText(ui::ToQString(wouldBe)));
}

void TMyEdit::Insert(const std::string& text)
{
    if (m_multiLine)
        Memo().insertPlainText(MemoText(text));
    else
        Edit().insert(ui::ToQString(text));
}

void TMyEdit::PasteFromClipboard()
{
    // A read-only box ignores pastes, including those from the context menu.
    const bool readOnly = m_multiLine ? Memo().isReadOnly() : Edit().isReadOnly();
    if (readOnly) return;
    // The kit's clipboard also reads the program's own GBK text, so the box pastes what it checked.
    const std::string pasted = Clipboard().GetAsText();
    if (!pasted.empty() && CanInsert(pasted)) Insert(pasted);
}

QMenu* TMyEdit::CreateContextMenu()
{
    QMenu* menu = m_multiLine ? Memo().createStandardContextMenu() : Edit().createStandardContextMenu();
    // Qt's paste entry: by its name where Qt gives one, else by the paste shortcut its text ends with.
    const QString shortcut =
        QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions()) {
        if (action->objectName() != QStringLiteral("edit-paste") && !action->text().endsWith(shortcut))
            continue;
        action->setObjectName(QStringLiteral("edit-paste"));
        action->setEnabled(!Clipboard().GetAsText().empty());  // the program's own text counts too
        // Dropping Qt's own paste slot leaves the checked PasteFromClipboard as the entry's only
        // action.
        action->disconnect();
        QObject::connect(action, &QAction::triggered, menu, [this] { PasteFromClipboard(); });
        break;
    }
    return menu;
}

bool TMyEdit::ContextMenu(int x, int y)
{
    // CreateContextMenu hands ownership to the caller, so the menu is deleted when exec returns.
    std::unique_ptr<QMenu> menu(CreateContextMenu());
    menu->exec(QPoint(x, y));
    return true;
}

bool TMyEdit::KeyDown(QKeyEvent& event)
{
    // The return value says whether the key goes on to the widget. A paste is done here and then
    // dropped, so Qt's own paste never runs as well.
    if (!TWindow::KeyDown(event)) return false;
    if (event.matches(QKeySequence::Paste)) {
        PasteFromClipboard();
        return false;
    }
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return AcceptReturn;
    case Qt::Key_Tab: return AcceptTab;
    default: break;
    }
    const QString typed = event.text();
    // Printable characters typed without Ctrl are validated: in a line edit holding "12" with the
    // cursor at the end, typing "3" asks about "123". Control characters and Ctrl chords pass
    // unchecked.
    if (!typed.isEmpty() && typed.front().unicode() > 31 && !(event.modifiers() & Qt::ControlModifier))
        return CanInsert(ui::ToUtf8(typed));
    return true;
}

}  // namespace qs::winkit
