/*
 * Border editor: a preview widget draws the cell's four sides from the per-side working state in
 * m_sides, and a press on it selects a side. An owner-drawn list sets the selected side's line
 * style, and a swatch sets its colour. The constructor copies each side's colour and style out of
 * the TBorderDef. It enables a side only when the linked main cell allows it, and it keeps a full
 * copy of the def for cancelling. ChooseStyle and ChooseColor mark the side changed in the def.
 * accept writes the enabled sides back, and reject restores the copy, change marks included.
 */
#include "workbook/ui/BorderDialog.h"

#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "workbook/rules/Texts.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace qs::workbook {

namespace {

// Any value not listed here, the solid style included, draws a solid line; psClear gives NoPen, so
// callers skip drawing.
Qt::PenStyle QtPenStyle(int penStyle)
{
    switch (penStyle) {
    case lib::psDash: return Qt::DashLine;
    case lib::psDot: return Qt::DotLine;
    case lib::psDashDot: return Qt::DashDotLine;
    case lib::psDashDotDot: return Qt::DashDotDotLine;
    case lib::psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// The nine line styles, each drawn across its item.
class TLineStyleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, Qt::white);
        const int entry = index.row();
        const int middle = r.top() + r.height() / 2;
        QPen pen(Qt::black);
        if (entry <= 5) {
            pen.setWidth(1);
            pen.setStyle(QtPenStyle(entry));
        } else if (entry == 6 || entry == 7) {
            pen.setWidth(entry == 6 ? 2 : 3);
        }
        painter->setPen(pen);
        if (entry == 8) {
            painter->drawLine(r.left() + 4, middle - 1, r.right() - 4, middle - 1);
            painter->drawLine(r.left() + 4, middle + 1, r.right() - 4, middle + 1);
        } else if (pen.style() != Qt::NoPen) {
            painter->drawLine(r.left() + 4, middle, r.right() - 4, middle);
        }
        // The dotted highlight frame is inset by one pixel on the right and bottom so that it
        // stays inside the item's rectangle.
        if (option.state & QStyle::State_Selected) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
    // Every row is 100 by 16 pixels, which fits the 110-pixel-wide list the constructor makes.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, 16}; }
};

}  // namespace

// The preview: the cell as a rectangle with its four sides.
class TBorderPreview : public QWidget {
public:
    TBorderPreview(TSetBorderForm& form, QWidget* parent) : QWidget(parent), m_form(form)
    {
        setObjectName(QStringLiteral("PaintBox"));
        // The fixed 180 by 140 size is what LayoutSides sees in the constructor: InnerRect's
        // 20-pixel inset gives the rectangle (20, 20)–(160, 120) the four sides are laid on.
        setFixedSize(180, 140);
    }

protected:
    void paintEvent(QPaintEvent*) override { m_form.PaintPreview(*this); }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        // The point is in the preview's own coordinates, the same ones LayoutSides used for the
        // side lines.
        m_form.SelectAt({at.x(), at.y()});
    }

private:
    TSetBorderForm& m_form;
};

// The colour swatch; a left click asks for a colour.
class TColorSwatch : public QLabel {
public:
    TColorSwatch(TSetBorderForm& form, QWidget* parent) : QLabel(parent), m_form(form)
    {
        setObjectName(QStringLiteral("ColorShape"));
        setFixedSize(40, 20);
        setFrameShape(QFrame::Box);
        // Needed so the palette's Window colour set in SetColor actually fills the label.
        setAutoFillBackground(true);
    }
    void SetColor(qs::ui::TColor color)
    {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, qs::ui::ToQColor(color));
        setPalette(palette);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) m_form.ChooseColor();
    }

private:
    TSetBorderForm& m_form;
};

TSetBorderForm::TSetBorderForm(TBorderDef& borders, QWidget* parent)
    : QDialog(parent), m_borders(borders), m_original(borders)
{
    setObjectName(QStringLiteral("SetBorderForm"));
    setWindowTitle(Q(kBorderCaption));
    auto* layout = new QGridLayout(this);
    PaintBox = new TBorderPreview(*this, this);
    layout->addWidget(PaintBox, 0, 0, 2, 1);
    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setItemDelegate(new TLineStyleDelegate(ListBox));
    // The items carry no text; TLineStyleDelegate draws each one from its row number, so row order
    // is the style index.
    for (int i = 0; i < kOfferedLineStyles; ++i) ListBox->addItem(QString());
    ListBox->setFixedWidth(110);
    layout->addWidget(ListBox, 0, 1);
    auto* swatch = new TColorSwatch(*this, this);
    ColorShape = swatch;
    layout->addWidget(ColorShape, 1, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Q(kButtonOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q(kButtonCancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);

    // Without a cell or a linked main cell, every side stays disabled and the dialog changes
    // nothing on accept.
    api::TMainCell* main = borders.Cell ? borders.Cell->LinkedMaincell() : nullptr;
    for (int i = 0; i < kSideCount; ++i) {
        TSideState& side = m_sides[static_cast<std::size_t>(i)];
        side.Color = borders.Sides[static_cast<std::size_t>(i)].Color;
        side.StyleIndex = StyleIndexOf(borders.Sides[static_cast<std::size_t>(i)].Style);
        side.Style = StyleWithIndex(borders.Sides[static_cast<std::size_t>(i)].Style, side.StyleIndex);
        side.Enabled = main && CanSetCellBorderSide(*main, i);
    }
    LayoutSides();
    // Side 0 is selected even when it is disabled; ShowSelected then shows no list row and a white
    // swatch.
    m_sides[0].Selected = true;
    ShowSelected();

    // A click chooses the entry even when it is the side's present one; keys move the choice.
    connect(ListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) ChooseStyle(row);
    });
    connect(ListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ChooseStyle(ListBox->row(item)); });
}

lib::TRect TSetBorderForm::InnerRect() const
{
    // For the 180 by 140 preview this is {20, 20, 160, 120}, read as left, top, right, bottom.
    return {20, 20, PaintBox->width() - 20, PaintBox->height() - 20};
}

void TSetBorderForm::LayoutSides()
{
    // Side indices match borders.Sides and Changed: 0 is the left edge, 1 the top, 2 the right and
    // 3 the bottom.
    const lib::TRect r = InnerRect();
    m_sides[0].From = {r.Left, r.Top};
    m_sides[0].To = {r.Left, r.Bottom};
    m_sides[1].From = {r.Left, r.Top};
    m_sides[1].To = {r.Right, r.Top};
    m_sides[2].From = {r.Right, r.Top};
    m_sides[2].To = {r.Right, r.Bottom};
    m_sides[3].From = {r.Left, r.Bottom};
    m_sides[3].To = {r.Right, r.Bottom};
}

int TSetBorderForm::SelectedSide() const
{
    // SelectAt clears every other flag before setting one, so at most one side is selected and the
    // first match is it.
    for (int i = 0; i < kSideCount; ++i)
        if (m_sides[static_cast<std::size_t>(i)].Selected) return i;
    return -1;
}

void TSetBorderForm::ShowSelected()
{
    const int side = SelectedSide();
    const bool shown = side >= 0 && m_sides[static_cast<std::size_t>(side)].Enabled;
    // Without the blocker, setCurrentRow would emit currentRowChanged and ChooseStyle would mark
    // the side changed just because it was selected.
    const QSignalBlocker quiet(ListBox);
    ListBox->setCurrentRow(shown ? m_sides[static_cast<std::size_t>(side)].StyleIndex : -1);
    m_swatch = shown ? m_sides[static_cast<std::size_t>(side)].Color : qs::ui::clWhite;
    static_cast<TColorSwatch*>(ColorShape)->SetColor(m_swatch);
}

void TSetBorderForm::SelectAt(lib::TIntPair point)
{
    // A disabled candidate leaves the old selection in place. The preview is repainted either way.
    const int candidate = PickBorderSide(InnerRect(), point);
    if (m_sides[static_cast<std::size_t>(candidate)].Enabled) {
        for (TSideState& side : m_sides) side.Selected = false;
        m_sides[static_cast<std::size_t>(candidate)].Selected = true;
        ShowSelected();
    }
    PaintBox->update();
}

void TSetBorderForm::ChooseStyle(int index)
{
    const int selected = SelectedSide();
    // Ignores the call when no side is selected or the row is outside the offered styles, e.g. the
    // -1 of a cleared list.
    if (selected < 0 || index < 0 || index >= kOfferedLineStyles) return;
    TSideState& side = m_sides[static_cast<std::size_t>(selected)];
    side.StyleIndex = index;
    side.Style = StyleWithIndex(side.Style, index);
    m_borders.Changed[static_cast<std::size_t>(selected)] = true;
    PaintBox->update();
}

void TSetBorderForm::ChooseColor()
{
    const int selected = SelectedSide();
    if (selected < 0) return;
    std::optional<qs::ui::TColor> chosen;
    if (OnPickColor) {
        // A set OnPickColor replaces the desktop dialog entirely; its nullopt means cancel, as
        // with an invalid QColor below.
        chosen = OnPickColor(m_swatch);
    } else {
        const QColor color = QColorDialog::getColor(qs::ui::ToQColor(m_swatch), this);
        // The colour is packed with red in the low byte, then green, then blue: (255, 128, 0)
        // gives 0x0080FF.
        if (color.isValid())
            chosen = static_cast<qs::ui::TColor>(color.red()) |
                     static_cast<qs::ui::TColor>(color.green()) << 8 |
                     static_cast<qs::ui::TColor>(color.blue()) << 16;
    }
    if (!chosen) return;
    m_swatch = *chosen;
    static_cast<TColorSwatch*>(ColorShape)->SetColor(m_swatch);
    m_sides[static_cast<std::size_t>(selected)].Color = *chosen;
    m_borders.Changed[static_cast<std::size_t>(selected)] = true;
    PaintBox->update();
}

void TSetBorderForm::PaintPreview(QWidget& box)
{
    // White box with a black frame first, then each enabled side in its own colour, at least one
    // pixel wide. FlatCap keeps the lines from running past the corners.
    QPainter painter(&box);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(box.rect().adjusted(0, 0, -1, -1));
    for (const TSideState& side : m_sides) {
        if (!side.Enabled) continue;
        const TBorderSide record{side.Color, side.Style};
        const QColor color = qs::ui::ToQColor(side.Color);
        QPen pen(color);
        pen.setWidth(std::max(1, record.Width()));
        pen.setStyle(QtPenStyle(record.PenStyle()));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const QPoint from(side.From.X, side.From.Y);
        const QPoint to(side.To.X, side.To.Y);
        // The psInsideFrame style is drawn as two one-pixel lines, one pixel to either side of the
        // side's line.
        if (record.PenStyle() == lib::psInsideFrame) {
            pen.setWidth(1);
            painter.setPen(pen);
            // A vertical side (equal X) is shifted sideways, a horizontal one up and down.
            const QPoint shift = side.From.X == side.To.X ? QPoint(1, 0) : QPoint(0, 1);
            painter.drawLine(from - shift, to - shift);
            painter.drawLine(from + shift, to + shift);
        } else if (pen.style() != Qt::NoPen) {
            painter.drawLine(from, to);
        }
        if (side.Selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // The selected side gets three 6 by 6 squares in its colour, at both ends and the
            // midpoint.
            for (const QPoint& at : {from, to, (from + to) / 2})
                painter.drawRect(at.x() - 3, at.y() - 3, 6, 6);
            painter.setBrush(Qt::white);
        }
    }
}

void TSetBorderForm::accept()
{
    // Disabled sides keep the values they came with. The change marks were already set by
    // ChooseStyle and ChooseColor.
    for (int i = 0; i < kSideCount; ++i) {
        const TSideState& side = m_sides[static_cast<std::size_t>(i)];
        if (side.Enabled) m_borders.Sides[static_cast<std::size_t>(i)] = {side.Color, side.Style};
    }
    QDialog::accept();
}

void TSetBorderForm::reject()
{
    // Cancelling keeps the borders as they came.
    m_borders = m_original;
    QDialog::reject();
}

bool EditCellBorders(TBorderDef& borders, QWidget* parent)
{
    TSetBorderForm form(borders, parent);
    // The exec result is not used. The answer rests on the change marks, which reject restores to
    // their state on entry.
    form.exec();
    return borders.ChangedSides() != 0;
}

}  // namespace qs::workbook
