// Cell borders and laid-out cell texts drawn through the canvas over a QPainter into a QImage, checked by
// where the ink lands.
#include "lib/CanvasUtils.h"
#include "platform/ui/qt/QtCanvas.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

namespace qs::lib {
namespace {

// Each test paints onto a white 160 by 140 image with a 20-pixel font, then finds which pixels are
// no longer white.
class CellDrawing : public test::QtAppTest {
protected:
    CellDrawing() { m_image.fill(Qt::white); }

    // Wraps the QPainter in the canvas and sets the font height to 20 before drawing; painting
    // ends when the painter goes out of scope.
    void Paint(const std::function<void(qs::ui::ICanvas&)>& draw)
    {
        QPainter painter(&m_image);
        qs::ui::QtCanvas canvas(painter);
        qs::ui::TFontInfo font = canvas.GetFont();
        font.Height = 20;
        canvas.SetFont(font);
        draw(canvas);
    }
    bool Ink(int x, int y) const { return m_image.pixelColor(x, y) != QColor(Qt::white); }
    // The smallest rectangle that holds every inked pixel (empty when there is none).
    QRect InkBox() const
    {
        QRect box;
        for (int y = 0; y < m_image.height(); ++y)
            for (int x = 0; x < m_image.width(); ++x)
                if (Ink(x, y)) box = box.united(QRect(x, y, 1, 1));
        return box;
    }

    QImage m_image{160, 140, QImage::Format_RGB32};
};

TEST_F(CellDrawing, VerticalTextIsAColumnInTheMiddleOfTheCell)
{
    TTextLayout layout;
    layout.HorizontalText = false;
    layout.HorizontalAlign = TTextLayout::haCenter;
    layout.VerticalAlign = TTextLayout::vaMiddle;
    // The cell is given as left, top, right, bottom, so its middle is at x 50, y 70.
    Paint([&](qs::ui::ICanvas& canvas) { DrawLayoutText(canvas, {20, 10, 80, 130}, "报表", layout); });
    const QRect box = InkBox();
    ASSERT_FALSE(box.isEmpty());
    // Two stacked characters make the box more than one and a half times as tall as it is wide.
    EXPECT_GT(box.height(), box.width() * 3 / 2) << "two characters stacked";
    EXPECT_NEAR(box.center().x(), 50, 4);
    EXPECT_NEAR(box.center().y(), 70, 6);
}

TEST_F(CellDrawing, TextTooWideIsShrunkInsteadOfCut)
{
    // At 20 pixels six characters need about 120 pixels; the cell is 60 wide.
    Paint([](qs::ui::ICanvas& canvas) {
        DrawLayoutText(canvas, {10, 10, 70, 110}, "报表报表报表", TTextLayout{});
    });
    const QRect box = InkBox();
    ASSERT_FALSE(box.isEmpty());
    // Full-size glyphs would be about 20 pixels tall; 13 allows for half that size plus the
    // glyph's ink extent.
    EXPECT_LE(box.height(), 13) << "drawn at about half its height, not clipped at full size";
    EXPECT_GT(box.width(), 40) << "and still fills most of the width";
}

TEST_F(CellDrawing, WrappedTextRunsOntoFurtherLines)
{
    TTextLayout layout;
    layout.WordWrap = true;
    Paint([&](qs::ui::ICanvas& canvas) {
        DrawLayoutText(canvas, {10, 10, 70, 130}, "报表报表报表", layout);
    });
    const QRect box = InkBox();
    ASSERT_FALSE(box.isEmpty());
    // Wrapped lines stay inside the cell's right edge at 70.
    EXPECT_LT(box.right(), 70);
    EXPECT_GT(box.height(), 30) << "more than one line of 20-pixel characters";
}

TEST_F(CellDrawing, BordersTakeTheirPensAndSkipEmptyLines)
{
    // Borders are given as left, top, right, bottom; a psClear pen and a width of 0 each suppress
    // their line, and 0x0000FF draws as red.
    const TBorderLine red{0x0000FF, 1, psSolid}, dashed{0x000000, 1, psDash}, none{0x0000FF, 1, psClear},
        zero{0x0000FF, 0, psSolid};
    Paint([&](qs::ui::ICanvas& canvas) {
        DrawCellBorders(canvas, {20, 20, 100, 80}, {red, dashed, none, zero}, false);
    });
    // The left border runs along x = 20 and is checked from just below the top corner down to the
    // bottom.
    for (int y = 21; y < 80; ++y) EXPECT_EQ(m_image.pixelColor(20, y), QColor(Qt::red)) << y;
    int gaps = 0;
    // A dashed top line leaves unpainted gaps along its 78 pixels, but far fewer than a blank line
    // would.
    for (int x = 21; x < 99; ++x) gaps += Ink(x, 20) ? 0 : 1;
    EXPECT_GT(gaps, 10) << "the top border is dashed";
    EXPECT_LT(gaps, 60);
    for (int y = 21; y < 79; ++y) EXPECT_FALSE(Ink(100, y)) << "no right border";
    for (int x = 21; x < 99; ++x) EXPECT_FALSE(Ink(x, 80)) << "a bottom border of width 0";
}

}  // namespace
}  // namespace qs::lib
