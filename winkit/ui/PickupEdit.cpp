/*
 * Implements the pick-up edit: a one-line edit whose button shows one of four drawn pictures or a
 * picture set by the owner, and whose button click or Enter calls OnBtnclick. Keyboard paste and
 * the context menu's paste both go through PasteFirstLine, so only the clipboard's first line is
 * inserted. The minimum height is worked out from the edit's font and the application font, and is
 * set again on every resize and font change.
 */
#include "winkit/ui/PickupEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace qs::winkit {

namespace {

// Every picture is painted on a 16 by 18 canvas, and PaintButton copies at most that area.
constexpr int kGlyphWidth = 16;
constexpr int kGlyphHeight = 18;

// The four pictures of the button, drawn in the order of TPickStyle.
QPixmap MakeGlyph(TPickStyle style)
{
    // The pixmap starts transparent, so only the drawn strokes cover the button face.
    QPixmap glyph(kGlyphWidth, kGlyphHeight);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    switch (style) {
    case TPickStyle::psPick:  // three dots: pick from a list
        for (int i = 0; i < 3; ++i) p.fillRect(3 + i * 4, 10, 2, 2, Qt::black);
        break;
    case TPickStyle::psClose:  // a cross
        p.drawLine(4, 5, 11, 12);
        p.drawLine(11, 5, 4, 12);
        break;
    case TPickStyle::psExp: {  // "fx"
        QFont font = p.font();
        font.setPixelSize(10);
        font.setItalic(true);
        p.setFont(font);
        p.drawText(QRect(0, 2, kGlyphWidth, kGlyphHeight - 4), Qt::AlignCenter, QStringLiteral("fx"));
        break;
    }
    case TPickStyle::PsFile:  // a folder
        p.drawRect(2, 6, 11, 7);
        p.drawLine(2, 6, 4, 4);
        p.drawLine(4, 4, 7, 4);
        p.drawLine(7, 4, 8, 6);
        break;
    }
    return glyph;
}

}  // namespace

// The pictures are made once, with the loop index cast to TPickStyle, so the index follows the
// enum's order.
tpickupedit::tpickupedit(QWidget* parent) : TButtonEdit(parent)
{
    for (int i = 0; i < 4; ++i)
        m_styleGlyphs[static_cast<std::size_t>(i)] = MakeGlyph(static_cast<TPickStyle>(i));
    // Fixing the minimum height here means a new edit is never shorter than its text and button
    // need.
    FitHeight();
}

void tpickupedit::SetPickStyle(TPickStyle style)
{
    m_pickStyle = style;
    update();
}

void tpickupedit::SetGlyph(const QPixmap& glyph)
{
    m_glyph = glyph;
    update();
}

QPixmap tpickupedit::ButtonGlyph() const
{
    // An owner-set picture wins; setting a null pixmap falls back to the style's picture.
    if (!m_glyph.isNull()) return m_glyph;
    const QPixmap& own = m_styleGlyphs[static_cast<std::size_t>(m_pickStyle)];
    // A null style picture falls back to the first one, the three dots.
    return own.isNull() ? m_styleGlyphs[0] : own;
}

int tpickupedit::MinimumEditHeight() const
{
    const int border = 1;
    const int fontHeight = fontMetrics().height();
    const int systemHeight = QFontMetrics(QApplication::font()).height();
    // For example, a font height of 16 and an application font height of 15 give 4 + 16 + 15/4 (3)
    // + 2 = 25 pixels.
    return 4 * border + fontHeight + std::min(fontHeight, systemHeight) / 4 + 2;
}

void tpickupedit::FitHeight() { setMinimumHeight(MinimumEditHeight()); }

void tpickupedit::resizeEvent(QResizeEvent* event)
{
    TButtonEdit::resizeEvent(event);
    // The height is set again after every resize.
    FitHeight();
}

void tpickupedit::changeEvent(QEvent* event)
{
    TButtonEdit::changeEvent(event);
    // Only a font change can alter the font height, so other changes skip the refit.
    if (event->type() == QEvent::FontChange) FitHeight();
}

void tpickupedit::PaintButton(QPainter& painter, const QRect& rect, bool pressed)
{
    // A raised button in the button face, flat while pressed; the picture at its top-left corner.
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = rect;
    // While pressed, the face is filled flat with a Mid-coloured outline, in place of the style's
    // raised panel.
    if (pressed) {
        painter.fillRect(rect, palette().button());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    } else {
        option.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
    }
    const int shift = pressed ? 1 : 0;
    painter.save();
    // Clipping keeps a picture larger than the button from spilling onto the text area.
    painter.setClipRect(rect);
    // The picture sits one pixel in from the top-left, and one pixel further while pressed, so it
    // appears pushed in.
    painter.drawPixmap(rect.left() + 1 + shift, rect.top() + 1 + shift, ButtonGlyph(), 0, 0, kGlyphWidth,
                       kGlyphHeight);
    painter.restore();
}

void tpickupedit::TrackEnd(const QPoint&, bool clicked)
{
    // The owner is asked only when the press ended as a click and a handler is set.
    if (clicked && OnBtnclick) OnBtnclick(*this);
}

void tpickupedit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter and Ctrl+Enter never reach the text.
        if (OnBtnclick && !isReadOnly()) OnBtnclick(*this);
        // Enter is consumed even with no handler or on a read-only edit, so it never reaches the
        // base class.
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        if (!isReadOnly()) PasteFirstLine();
        // Paste is consumed even when read-only, so the standard full-text paste never runs.
        return;
    }
    TButtonEdit::keyPressEvent(event);
}

void tpickupedit::PasteFirstLine()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || isReadOnly()) return;
    insert(FirstLine(clipboard->text()));
}

void tpickupedit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // The menu's paste goes through the first-line rule as well.
    for (QAction* action : menu->actions()) {
        if (action->objectName() != QLatin1String("edit-paste")) continue;
        // Removing every existing triggered connection leaves PasteFirstLine as the only paste
        // path.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, this, [this] { PasteFirstLine(); });
    }
    // popup does not block, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace qs::winkit
