// The pick-up edit: a one-line edit with a small button at its right edge. The button, Enter or
// Ctrl+Enter ask the owner to pick the value (a formula, a condition, a folder, a name) through
// OnBtnclick; a read-only edit asks nothing. Pasting takes only the first line of the clipboard text.
#pragma once

#include "winkit/ui/ButtonEdit.h"

#include <QPixmap>

#include <array>
#include <functional>

namespace qs::winkit {

// The button's picture: pick, close, expression, file.
enum class TPickStyle { psPick, psClose, psExp, PsFile };

class tpickupedit : public TButtonEdit {
public:
    explicit tpickupedit(QWidget* parent = nullptr);

    TPickStyle PickStyle() const { return m_pickStyle; }
    void SetPickStyle(TPickStyle style);
    // Replaces the style's picture; a null pixmap gives it back.
    void SetGlyph(const QPixmap& glyph);
    // The picture drawn on the button.
    QPixmap ButtonGlyph() const;
    // The least height that shows the text and the button.
    int MinimumEditHeight() const;

    std::function<void(tpickupedit& send)> OnBtnclick;

    // Inserts the first line of the clipboard text (the clipboard keeps the whole text).
    void PasteFirstLine();

protected:
    bool CanPress() const override { return !isReadOnly(); }
    void PaintButton(QPainter& painter, const QRect& rect, bool pressed) override;
    void TrackEnd(const QPoint& globalPos, bool clicked) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitHeight();

    TPickStyle m_pickStyle = TPickStyle::psPick;
    QPixmap m_glyph;
    std::array<QPixmap, 4> m_styleGlyphs;
};

}  // namespace qs::winkit
