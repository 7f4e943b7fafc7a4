/*
 * Implements the counted references, the base box and its hook-up to the report model. Each setter
 * stores its value and asks for only the work it needs, either by invalidating directly or through
 * Changed, whose bits choose redraw, layout and font refresh. A paint event fills the window with
 * the box colour, lets DrawContent draw, then adds the middle line. Left clicks are posted on to
 * the parent handle in its coordinates. The report model reaches a box through TCellBox, which a
 * registered class makes with no parent and binds to the cell, keeping one reference to it.
 */
#include "winkit/ui/FormatedBox.h"

#include "lib/CanvasUtils.h"
#include "platform/base/Seam.h"
#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtText.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qs::winkit {

// ---- references ----

TBoxRef::TBoxRef(IFormatedBox* box) noexcept : m_box(box)
{
    // A reference made from a raw pointer takes a count of its own, so a fresh box from Make
    // starts at one; a null pointer gives an empty reference.
    if (m_box) m_box->AddRef();
}

TBoxRef::TBoxRef(const TBoxRef& other) noexcept : m_box(other.m_box)
{
    if (m_box) m_box->AddRef();
}

// The argument is taken by value, so the copy or move has already adjusted the counts; after the
// swap the old box leaves with other and is released there, which also makes self-assignment
// harmless.
TBoxRef& TBoxRef::operator=(TBoxRef other) noexcept
{
    Swap(other);
    return *this;
}

TBoxRef::~TBoxRef()
{
    if (m_box) m_box->Release();
}

// ---- the box ----

TFormatedBox::~TFormatedBox() { DestroyHandle(); }

void TFormatedBox::AddRef() noexcept { m_refCount.fetch_add(1); }

void TFormatedBox::Release() noexcept
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference;
    // with AutoFree false the count reaches 0 and the object stays.
    if (m_refCount.fetch_sub(1) == 1 && AutoFree) delete this;
}

namespace {

// Takes the clicks itself, so that they reach the sheet once: forwarded by the box, not passed up by Qt.
class BoxWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

QWidget* TFormatedBox::CreateWnd(QWidget* parent)
{
    auto* widget = new BoxWidget(parent);  // owned by the box (DestroyHandle), whatever its parent
    // Paint fills the whole client rect first, so Qt need not clear the background.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    // The window stays hidden until Show.
    widget->hide();
    return widget;
}

bool TFormatedBox::CanEdit()
{
    bool canEdit = true;
    // The handler starts from true and may set it to false.
    if (OnCanEdit) OnCanEdit(*this, canEdit);
    return canEdit;
}

void TFormatedBox::SetMiddleLine(const lib::TBorderLine& line)
{
    m_previousMiddleLine = m_middleLine;
    m_middleLine = line;
}

void TFormatedBox::Activate() { SetFocus(); }

void TFormatedBox::SetColor(ui::TColor color)
{
    // An equal colour returns early and skips the redraw.
    if (color == m_color) return;
    m_color = color;
    Changed(1);
}

void TFormatedBox::SetLayout(const TBoxLayout& layout)
{
    // No equality check here: every call reapplies the layout.
    m_layout = layout;
    Changed(2);
}

void TFormatedBox::SetState(int state)
{
    // Only a different state repaints, but the value is stored either way.
    if (state != m_state) Invalidate();
    m_state = state;
}

void TFormatedBox::SetFont(const lib::TFont& font)
{
    if (SameFont(&m_font, &font)) return;
    m_font = font;
    m_font.Color &= 0x01111111;
    Changed(4);
}

void TFormatedBox::SetText(const std::string& text)
{
    // The text is only stored; nothing repaints and OnChange is not called.
    if (text != m_text) m_text = text;
}

void TFormatedBox::SetViewRate(const TViewRate& rate)
{
    if (rate == m_rate) return;
    m_rate = rate;
    Invalidate();
}

void TFormatedBox::SetYRate(float rate)
{
    if (rate == m_rate.YRate) return;
    m_rate.YRate = rate;
    Invalidate();
}

void TFormatedBox::SetXRate(float rate)
{
    if (rate == m_rate.XRate) return;
    m_rate.XRate = rate;
    Invalidate();
}

// The base draws nothing; Paint still fills the background and draws the middle line around it.
void TFormatedBox::DrawContent(ui::ICanvas&, const ui::TRect&, float, float, int) {}

void TFormatedBox::FontChanged() { SetFontHandle(QFontOf(m_font)); }

void TFormatedBox::DoChange()
{
    if (!OnChange) return;
    std::string text = GetText();
    bool flag = false;
    OnChange(*this, text, flag);
}

void TFormatedBox::Changed(int flags)
{
    // Bits combine: Changed(5) redraws first and then refreshes the font, skipping layout.
    if (flags & 1) Redraw();
    if (flags & 2) LayoutChanged();
    if (flags & 4) FontChanged();
}

void TFormatedBox::Paint()
{
    QWidget* widget = GetHandle();
    QPainter painter(widget);
    painter.setFont(QFontOf(m_font));
    ui::QtCanvas canvas(painter);
    const QRect client = widget->rect();
    // TRect takes right and bottom as left + width and top + height, so a 100 by 20 client at the
    // origin gives {0, 0, 100, 20}.
    const ui::TRect r{client.left(), client.top(), client.left() + client.width(),
                      client.top() + client.height()};
    painter.setClipRect(client);
    // Only the low three bytes of the colour are used for the fill.
    canvas.FillRect(r, m_color & 0xFFFFFF);
    DrawContent(canvas, r, m_rate.XRate, m_rate.YRate, m_state);
    if (!lib::IsEmptyLine(m_middleLine)) {
        canvas.SetPen({static_cast<ui::TColor>(m_middleLine.Color) & 0xFFFFFF, m_middleLine.Width,
                       m_middleLine.Style, ui::TPenMode::Copy});
        // The line sits at the rounded middle: Top 0 and Bottom 21 give 10.5, rounded to 11.
        const int y = static_cast<int>(std::lround((r.Top + r.Bottom) / 2.0));
        canvas.Line({r.Left, y}, {r.Right, y});
    }
}

bool TFormatedBox::WindowEvent(QEvent& event)
{
    switch (event.type()) {
    // Paint is fully handled here, so Qt's own handling is skipped.
    case QEvent::Paint: Paint(); return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // After the box's own handling the sheet or grid sees the click where it happened.
        auto& mouse = static_cast<QMouseEvent&>(event);
        // Only left clicks are forwarded, and only while a parent handle is set; posting delivers
        // them after this event finishes, and returning false lets the widget accept the original.
        if (mouse.button() == Qt::LeftButton && GetParentHandle())
            PostMouseMessage(*GetHandle(), *GetParentHandle(), mouse);
        return false;
    }
    default: return false;
    }
}

// A null pointer on either side, or on both, counts as different.
bool SameFont(const lib::TFont* a, const lib::TFont* b) { return a && b && *a == *b; }

QFont QFontOf(const lib::TFont& font, float zoom)
{
    QFont f;
    f.setFamilies({ui::ToQString(font.Name), QStringLiteral("Noto Sans CJK SC")});
    // The size never falls below one point: size 10 at zoom 0.05 gives 0.5, raised to 1.
    f.setPointSizeF(std::max(1.0, static_cast<double>(font.Size) * zoom));
    f.setBold(font.Style & lib::fsBold);
    f.setItalic(font.Style & lib::fsItalic);
    f.setUnderline(font.Style & lib::fsUnderline);
    f.setStrikeOut(font.Style & lib::fsStrikeOut);
    return f;
}

void ForwardMouseMessage(QWidget& from, QWidget& to, const QMouseEvent& event, bool post)
{
    // The position goes through global coordinates, so from and to need not be parent and child.
    const QPointF global = from.mapToGlobal(event.position());
    auto* copy = new QMouseEvent(event.type(), to.mapFromGlobal(global), global, event.button(),
                                 event.buttons(), event.modifiers());
    if (post) {
        QCoreApplication::postEvent(&to, copy);  // the queue owns it
        return;
    }
    // sendEvent does not take ownership, so the copy is deleted here.
    QCoreApplication::sendEvent(&to, copy);
    delete copy;
}

// ---- classes ----

namespace {

// The box that the report model keeps for a cell: one counted reference to the kit's box.
class TCellBox final : public api::IFormatedBox {
public:
    explicit TCellBox(TBoxRef box) : m_box(std::move(box)) {}
    void SetText(const std::string& text) override { m_box->SetText(text); }
    void SetFont(const lib::TFont& font) override { m_box->SetFont(font); }
    void Paint(ui::ICanvas& canvas, const ui::TRect& rect, int flags, float zoomY, float zoomX) override
    {
        // Paint receives zoomY before zoomX, while DrawContent takes the x rate first, hence the
        // swapped order.
        m_box->DrawContent(canvas, rect, zoomX, zoomY, flags);
    }
    winkit::IFormatedBox& Box() const { return *m_box; }

private:
    TBoxRef m_box;
};

}  // namespace

std::unique_ptr<api::IFormatedBox> TFormatedBoxClass::CreateBox(api::TDataCell& cell) const
{
    // Made with no parent window; a class that yields an empty reference gives the model no box.
    TBoxRef box = NewBox(nullptr);
    if (!box) return nullptr;
    box->SetCell(&cell);
    // The cell box holds the only reference taken here; destroying it releases the box, which
    // deletes itself when AutoFree is set.
    return std::make_unique<TCellBox>(std::move(box));
}

void RegisterBoxClass(std::unique_ptr<TFormatedBoxClass> boxClass)
{
    Seam<api::IWinkitSeam>().RegisterFormatedBoxClass(std::move(boxClass));
}

const TFormatedBoxClass* FindBoxClass(const api::TDataCell& cell)
{
    // A class registered through the seam that is not a kit class yields nullptr.
    return dynamic_cast<const TFormatedBoxClass*>(Seam<api::IWinkitSeam>().FindFormatedBoxClass(cell));
}

IFormatedBox* KitBoxOf(api::IFormatedBox* cellBox)
{
    auto* box = dynamic_cast<TCellBox*>(cellBox);
    return box ? &box->Box() : nullptr;
}

}  // namespace qs::winkit
