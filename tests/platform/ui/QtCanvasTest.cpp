// The canvas over a QPainter and the Qt image service, headless: images made by Qt in the test are drawn
// into a QImage whose pixels are checked, and converted to bitmap files that are read back.
#include "platform/base/App.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/qt/QtCanvas.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <memory>
#include <string>

namespace qs::ui {
namespace {

// A w x h image of one colour in the form Qt writes for that format name ("BMP", "JPG", "ICO").
std::string SolidImage(int w, int h, QColor color, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class QtCanvasTest : public test::QtAppTest {
protected:
    QtCanvasTest() { m_target.fill(Qt::white); }

    QColor Pixel(int x, int y) const { return m_target.pixelColor(x, y); }

    QImage m_target{40, 40, QImage::Format_RGB32};
};

TEST_F(QtCanvasTest, StretchesImagesIntoTheRectangleAndKeepsToTheClip)
{
    struct Case {
        const char* format;
        TImageFormat kind;
    };
    for (const Case& c : {Case{"BMP", TImageFormat::Bitmap}, Case{"JPG", TImageFormat::Jpeg},
                          Case{"ICO", TImageFormat::Icon}, Case{"PNG", TImageFormat::Png}}) {
        SCOPED_TRACE(c.format);
        m_target.fill(Qt::white);
        const std::string red = SolidImage(2, 2, QColor(255, 0, 0), c.format);
        {
            QPainter painter(&m_target);
            QtCanvas canvas(painter);
            // Stretched over 10..30, but only 10..20 may be painted.
            EXPECT_TRUE(canvas.StretchImage(red, c.kind, TRect{10, 10, 30, 30}, TRect{10, 10, 20, 20}));
        }
        EXPECT_GT(Pixel(15, 15).red(), 200);
        EXPECT_LT(Pixel(15, 15).green(), 60);
        EXPECT_EQ(Pixel(25, 25), QColor(Qt::white));  // inside the image, outside the clip
        EXPECT_EQ(Pixel(5, 5), QColor(Qt::white));
    }
}

TEST_F(QtCanvasTest, MetafilesAndDamagedDataAreFramedNotDrawn)
{
    const std::string wmf("\xD7\xCD\xC6\x9A\0\0", 6);
    {
        QPainter painter(&m_target);
        QtCanvas canvas(painter);
        EXPECT_FALSE(
            canvas.StretchImage(wmf, TImageFormat::Metafile, TRect{10, 10, 30, 30}, TRect{0, 0, 40, 40}));
        EXPECT_FALSE(canvas.StretchImage("BM damaged", TImageFormat::Bitmap, TRect{10, 10, 30, 30},
                                         TRect{0, 0, 40, 40}));
    }
    EXPECT_NE(Pixel(10, 20), QColor(Qt::white));  // the frame
    EXPECT_EQ(Pixel(20, 20), QColor(Qt::white));  // nothing inside
}

TEST_F(QtCanvasTest, FillsFramesAndRestoresState)
{
    {
        QPainter painter(&m_target);
        QtCanvas canvas(painter);
        canvas.FillRect(TRect{0, 0, 10, 10}, 0xFF0000);  // blue in 0x00BBGGRR
        canvas.SaveState();
        painter.setClipRect(QRect(30, 30, 2, 2));
        canvas.RestoreState();
        canvas.FrameRect(TRect{20, 20, 40, 40}, 0x0000FF);
    }
    EXPECT_EQ(Pixel(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(Pixel(20, 25), QColor(255, 0, 0));  // the frame was not clipped away
    EXPECT_EQ(Pixel(25, 25), QColor(Qt::white));
}

TEST_F(QtCanvasTest, TheTwoMarksAreDrawnAndTellApart)
{
    QImage object(24, 24, QImage::Format_RGB32), failed(24, 24, QImage::Format_RGB32);
    for (auto [image, mark] : {std::pair{&object, TMark::OleObject}, std::pair{&failed, TMark::OleFailed}}) {
        image->fill(Qt::white);
        QPainter painter(image);
        QtCanvas canvas(painter);
        canvas.DrawMark(mark, TRect{0, 0, 24, 24});
    }
    const QColor inObject = object.pixelColor(12, 15), inFailed = failed.pixelColor(15, 13);
    EXPECT_GT(inObject.blue(), 150);  // the blue block of an object
    EXPECT_LT(inObject.red(), 100);
    EXPECT_GT(inFailed.red(), 150);  // the red sign of a failed one
    EXPECT_LT(inFailed.blue(), 100);
    EXPECT_EQ(object.pixelColor(1, 1), QColor(Qt::white));  // the page keeps inside its corner

    // Stretched into a narrower place it keeps inside it.
    m_target.fill(Qt::white);
    {
        QPainter painter(&m_target);
        QtCanvas(painter).DrawMark(TMark::OleObject, TRect{0, 0, 12, 24});
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 12; x < 40; ++x) ASSERT_EQ(Pixel(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST_F(QtCanvasTest, SaveAsBitmapWritesABmpOfTheSameSize)
{
    App app;
    InstallQtCanvasServices();
    test::TempDir dir;
    struct Case {
        const char* format;
        TImageFormat kind;
    };
    for (const Case& c : {Case{"BMP", TImageFormat::Bitmap}, Case{"JPG", TImageFormat::Jpeg},
                          Case{"ICO", TImageFormat::Icon}}) {
        SCOPED_TRACE(c.format);
        const std::string file = (dir / (std::string(c.format) + ".bmp")).string();
        ImageService().SaveAsBitmap(SolidImage(7, 5, QColor(0, 128, 0), c.format), c.kind, file);
        QImageReader reader(QString::fromStdString(file));
        EXPECT_EQ(reader.format(), "bmp");
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), QSize(7, 5));
        EXPECT_GT(back.pixelColor(3, 2).green(), 100);
    }
    EXPECT_EQ(test::MessageOf([&] {
                  ImageService().SaveAsBitmap(std::string("\xD7\xCD\xC6\x9A", 4), TImageFormat::Metafile,
                                              dir.Str() + "m.bmp");
              }),
              "图片无法在此转换为位图:" + dir.Str() + "m.bmp");
    EXPECT_FALSE(std::filesystem::exists(dir / "m.bmp"));
    EXPECT_EQ(test::MessageOf([&] {
                  ImageService().SaveAsBitmap(SolidImage(2, 2, Qt::red, "BMP"), TImageFormat::Bitmap,
                                              dir.Str() + "no/such/x.bmp");
              }),
              "can not create file :" + dir.Str() + "no/such/x.bmp");
}

}  // namespace
}  // namespace qs::ui
