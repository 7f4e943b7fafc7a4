// The kit's edit box: a line edit, or a memo of several lines, whose would-be text is offered to
// OnValidate before a typed character or a paste (by key or from the context menu) is accepted, with a
// background colour and Return and Tab that the box may refuse.
#pragma once

#include "winkit/ui/Window.h"

#include <QColor>

#include <functional>
#include <string>

class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace qs::winkit {

class TMyEdit : public TWindow {
public:
    explicit TMyEdit(QWidget* parent);

    std::function<void(TMyEdit& sender, const std::string& newText, bool& allow)> OnValidate;
    TNotifyEvent OnChange;
    bool AcceptTab = false;
    bool AcceptReturn = true;

    // The widget of a one-line box, and of a memo.
    QLineEdit& Edit() const;
    QPlainTextEdit& Memo() const;
    bool IsMultiLine() const { return m_multiLine; }
    // A memo's lines end in CR LF, as cell values keep them.
    std::string GetText() const override;
    void SetText(const std::string& text) override;
    // Positions and lengths count the characters as the widget does (a memo's line break is one).
    int GetSelStart() const;
    void SetSelStart(int pos);
    int GetSelLength() const;
    // 0 or less: no limit.
    void SetMaxLength(int length);
    void SetModified(bool modified);
    void SetBackColor(const QColor& color);

    // horizontalAlign as a cell's: 0 left, 1 right, 2 centre. Switching between one line and several
    // re-creates the window and keeps its text, font, place and visibility.
    void SetStyle(bool multiLine, int horizontalAlign, bool wordWrap);

    // Pastes the kit clipboard's text when the would-be text passes the validation.
    void PasteFromClipboard();
    // The box's context menu, its paste going through PasteFromClipboard (the caller owns it).
    QMenu* CreateContextMenu();

protected:
    QWidget* CreateWnd(QWidget* parent) override;
    bool KeyDown(QKeyEvent& event) override;
    bool ContextMenu(int x, int y) override;
    virtual bool CanChange(const std::string& newText);
    virtual void Change();

private:
    bool CanInsert(const std::string& text);
    void Insert(const std::string& text);

    bool m_multiLine = false;
    int m_maxLength = 0;
};

}  // namespace qs::winkit
