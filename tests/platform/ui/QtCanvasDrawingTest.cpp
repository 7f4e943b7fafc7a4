// The drawing primitives of the canvas over a QPainter, headless, checked by the pixels of a QImage.
#include "platform/ui/qt/QtCanvas.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <functional>

namespace qs::ui {
namespace {

// Each test draws into a white 120 x 60 image. Paint opens a QPainter on it, lets setUp change the
// painter before the canvas wraps it, and ends the painter when it returns, so the pixels can then
// be read.
class QtCanvasDrawingTest : public test::QtAppTest {
protected:
    QtCanvasDrawingTest() { m_target.fill(Qt::white); }

    void Paint(const std::function<void(QtCanvas&)>& draw, const std::function<void(QPainter&)>& setUp = {})
    {
        QPainter painter(&m_target);
        if (setUp) setUp(painter);
        QtCanvas canvas(painter);
        draw(canvas);
    }
    QColor Pixel(int x, int y) const { return m_target.pixelColor(x, y); }
    bool IsWhite(int x, int y) const { return Pixel(x, y) == QColor(Qt::white); }
    // How many pixels of row y between x0 and x1 (exclusive) are not white.
    int InkInRow(int y, int x0, int x1) const
    {
        int n = 0;
        for (int x = x0; x < x1; ++x) n += IsWhite(x, y) ? 0 : 1;
        return n;
    }
    // Counts the non-white pixels anywhere in the image that lie outside r, which is given as
    // QRect(x, y, width, height).
    int InkOutside(const QRect& r) const
    {
        int n = 0;
        for (int y = 0; y < m_target.height(); ++y)
            for (int x = 0; x < m_target.width(); ++x) n += (!r.contains(x, y) && !IsWhite(x, y)) ? 1 : 0;
        return n;
    }

    QImage m_target{120, 60, QImage::Format_RGB32};
};

TEST_F(QtCanvasDrawingTest, LinePenStyles)
{
    struct Case {
        std::uint8_t style;
        int width;
        int minInk, maxInk;  // inked pixels of the 99 before the end point
    };
    // Styles 0 and 6 draw a full line, style 4 at width 3 draws solid, style 5 draws nothing, and
    // styles 1 to 3 leave gaps within the given bounds.
    for (const Case& c : {Case{0, 1, 99, 99}, Case{6, 1, 99, 99}, Case{1, 1, 40, 95}, Case{2, 1, 20, 70},
                          Case{3, 1, 40, 95}, Case{4, 3, 99, 99},  // wider than one pixel: solid
                          Case{5, 1, 0, 0}}) {
        SCOPED_TRACE(int(c.style));
        m_target.fill(Qt::white);
        Paint([&](QtCanvas& canvas) {
            // Colours keep red in the low byte, so 0x0000FF paints pure red, as the check on pixel
            // 50 shows.
            canvas.SetPen({0x0000FF, c.width, c.style, TPenMode::Copy});
            canvas.Line({0, 10}, {100, 10});
        });
        const int ink = InkInRow(10, 0, 99);
        EXPECT_GE(ink, c.minInk);
        EXPECT_LE(ink, c.maxInk);
        if (c.minInk == 99) {
            EXPECT_EQ(Pixel(50, 10), QColor(Qt::red));
        }
        EXPECT_TRUE(IsWhite(100, 10)) << "the end point is not drawn";
        // Even the 3-wide line drawn at y = 10 leaves row 14 white.
        EXPECT_TRUE(IsWhite(50, 14));
    }
}

TEST_F(QtCanvasDrawingTest, HatchedBrushDrawsItsPatternOnTheTextBackground)
{
    Paint([](QtCanvas& canvas) {
        // Every pixel of column 20 is either line or background, so red + blue covers all 20 rows.
        canvas.SetBrush({2, 0x0000FF});      // horizontal lines in red
        canvas.SetTextBackground(0xFF0000);  // on blue
        canvas.FillBrush({10, 10, 30, 30});
    });
    int red = 0, blue = 0;
    for (int y = 10; y < 30; ++y) {
        red += Pixel(20, y) == QColor(Qt::red) ? 1 : 0;
        blue += Pixel(20, y) == QColor(Qt::blue) ? 1 : 0;
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(red + blue, 20);
    // TRect {10, 10, 30, 30} excludes its right and bottom edges, so it maps to QRect(10, 10, 20,
    // 20).
    EXPECT_EQ(InkOutside(QRect(10, 10, 20, 20)), 0);
}

TEST_F(QtCanvasDrawingTest, NotXorFrameTwiceLeavesThePicture)
{
    m_target.fill(QColor(200, 100, 50));
    const QImage before = m_target.copy();
    Paint([](QtCanvas& canvas) {
        canvas.SetPen({clBlack, 1, 0, TPenMode::NotXor});
        canvas.SetBrush({bsClear, 0});
        canvas.Rectangle({10, 10, 40, 40});
    });
    EXPECT_NE(m_target, before);
    EXPECT_NE(Pixel(10, 20), QColor(200, 100, 50));
    EXPECT_EQ(Pixel(20, 20), QColor(200, 100, 50)) << "a clear brush leaves the inside";
    // Drawing the same NotXor frame a second time restores every pixel.
    Paint([](QtCanvas& canvas) {
        canvas.SetPen({clBlack, 1, 0, TPenMode::NotXor});
        canvas.SetBrush({bsClear, 0});
        canvas.Rectangle({10, 10, 40, 40});
    });
    EXPECT_EQ(m_target, before);
}

TEST_F(QtCanvasDrawingTest, TextKeepsToItsClipAndGrowsWithTheFont)
{
    Paint([](QtCanvas& canvas) {
        TFontInfo font = canvas.GetFont();
        font.Height = 14;
        canvas.SetFont(font);
        const TPoint small = canvas.TextExtent("Ag啊");
        font.Height = 28;
        canvas.SetFont(font);
        const TPoint large = canvas.TextExtent("Ag啊");
        EXPECT_GT(large.Y, small.Y);
        EXPECT_GT(large.X, small.X);
        EXPECT_GT(canvas.TextExtent("WWWWWW").X, canvas.TextExtent("WW").X);
        canvas.SetBrush({bsClear, 0});
        // The text starts at x = 10, left of the clip, so only the part inside {20, 10, 50, 40}
        // may appear.
        canvas.TextOut({20, 10, 50, 40}, {10, 10}, "WWWWWWWWWW");
    });
    EXPECT_GT(InkInRow(25, 20, 50) + InkInRow(20, 20, 50) + InkInRow(30, 20, 50), 0);
    EXPECT_EQ(InkOutside(QRect(20, 10, 30, 30)), 0);
}

TEST_F(QtCanvasDrawingTest, StateIsSavedAndRestored)
{
    Paint([](QtCanvas& canvas) {
        canvas.SetPen({0x00FF00, 1, 1, TPenMode::Copy});
        canvas.SaveState();
        canvas.SetPen({0x0000FF, 3, 0, TPenMode::NotXor});
        canvas.SetBrush({bsClear, 0});
        // RestoreState brings back the green dotted pen and the default solid brush set before
        // SaveState.
        canvas.RestoreState();
        EXPECT_EQ(canvas.GetPen(), (TPen{0x00FF00, 1, 1, TPenMode::Copy}));
        EXPECT_EQ(canvas.GetBrush().Style, bsSolid);
    });
}

TEST_F(QtCanvasDrawingTest, LogicalAndDevicePointsFollowThePainterTransform)
{
    Paint(
        [](QtCanvas& canvas) {
            // Device = 5 + 2 × logical, so (10, 20) becomes (25, 45); DeviceToLogical reverses it.
            EXPECT_EQ(canvas.LogicalToDevice({10, 20}), (TPoint{25, 45}));
            EXPECT_EQ(canvas.DeviceToLogical({25, 45}), (TPoint{10, 20}));
        },
        [](QPainter& painter) {
            painter.translate(5, 5);
            painter.scale(2, 2);
        });
}

TEST_F(QtCanvasDrawingTest, SystemColoursFillWithThePalettesColours)
{
    // 0x8000000F, the button face of fixed cells, is the palette's button colour, not a near-black red.
    Paint([](QtCanvas& canvas) {
        // Values with the top bit set are looked up in the application palette (0x0F is Button,
        // 0x05 is Base); other values are plain colours, so 0x000080 is QColor(0x80, 0, 0).
        canvas.FillRect({0, 0, 10, 10}, 0x8000000F);
        canvas.FillRect({10, 0, 20, 10}, 0x80000005);
        canvas.FillRect({20, 0, 30, 10}, 0x000080);
    });
    EXPECT_EQ(Pixel(5, 5), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(Pixel(15, 5), QGuiApplication::palette().color(QPalette::Base));
    EXPECT_EQ(Pixel(25, 5), QColor(0x80, 0, 0));
}

}  // namespace
}  // namespace qs::ui
