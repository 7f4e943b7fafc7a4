/*
 * Tests LoadStartupPicture, which looks up a picture by base name in the folder QUILLSTACK_HOME
 * names. Here that folder is a new temporary one for each test. Picture writes the test's own
 * images into it. The checks are: a JPEG is chosen over a bitmap whatever the letter case, a
 * missing file returns false and leaves the label alone, and an unreadable file throws.
 */
#include "lib/ui/StartupPicture.h"

#include "platform/base/Error.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>

#include <memory>

namespace {

using qs::test::ScopedEnv;
using qs::test::TempDir;

class StartupPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // These are static because QApplication keeps its argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "qs_lib_ui_tests";
        static char* argv[] = {name, nullptr};
        s_app = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_app.reset(); }

    // A picture of our own, w x h pixels.
    void Picture(const char* name, int w, int h, const char* format)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        ASSERT_TRUE(image.save(QString::fromStdString(m_dir.Str() + name), format));
    }

    static inline std::unique_ptr<QApplication> s_app;
    TempDir m_dir;
    // This is declared after m_dir, so m_dir is built and its path is known before the variable is
    // set.
    ScopedEnv m_home{"QUILLSTACK_HOME", m_dir.Str()};
};

TEST_F(StartupPicture, JpegBeforeBitmap)
{
    Picture("title.bmp", 4, 3, "BMP");
    Picture("Title.JPG", 8, 6, "JPG");
    QLabel label;
    EXPECT_TRUE(qs::lib::LoadStartupPicture(label, "title"));
    EXPECT_EQ(label.pixmap().size(), QSize(8, 6));
}

TEST_F(StartupPicture, NoFileLeavesTheImageAlone)
{
    QLabel label;
    label.setText("kept");
    EXPECT_FALSE(qs::lib::LoadStartupPicture(label, "cover"));
    EXPECT_EQ(label.text(), "kept");
    EXPECT_TRUE(label.pixmap().isNull());
}

TEST_F(StartupPicture, UnreadableFileRaises)
{
    m_dir.WriteFile("version.gif", "not a picture");
    QLabel label;
    EXPECT_THROW(qs::lib::LoadStartupPicture(label, "version"), qs::Exception);
}

}  // namespace
