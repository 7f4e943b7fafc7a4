// The kit's edit box: a line edit whose would-be text is offered to OnValidate before a typed character
// or a paste is accepted, with a background colour and Return and Tab that the box may refuse.
#pragma once

#include "winkit/ui/Window.h"

#include <QColor>

#include <functional>
#include <string>

class QLineEdit;

namespace qs::winkit {

class TMyEdit : public TWindow {
public:
    explicit TMyEdit(QWidget* parent);

    std::function<void(TMyEdit& sender, const std::string& newText, bool& allow)> OnValidate;
    TNotifyEvent OnChange;
    bool AcceptTab = false;
    bool AcceptReturn = true;

    QLineEdit& Edit() const;
    std::string GetText() const override;
    void SetText(const std::string& text) override;
    int GetSelStart() const;
    void SetSelStart(int pos);
    int GetSelLength() const;
    void SetMaxLength(int length);
    void SetModified(bool modified);
    void SetBackColor(const QColor& color);

protected:
    QWidget* CreateWnd(QWidget* parent) override;
    bool KeyDown(QKeyEvent& event) override;
    virtual bool CanChange(const std::string& newText);
    virtual void Change();

private:
    bool CanInsert(const std::string& text);
};

}  // namespace qs::winkit
