/*
 * Checks the program's clipboard wrapper against the Qt desktop clipboard. Text is written both as
 * plain UTF-8 and in the program's own GBK format, and is read back preferring the desktop text.
 * Pictures travel both ways, and nested Open and Close calls gather several writes into one
 * content. The edit control pastes the program's own text only after its validator agrees.
 * TearDown requires every Open to be balanced by a Close.
 */
#include "platform/base/App.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "winkit/ClipboardRules.h"
#include "winkit/ui/Clipboard.h"
#include "winkit/ui/MyEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <string>
#include <vector>

namespace qs::winkit {
namespace {

class ClipboardTest : public test::QtAppTest {
protected:
    // A test that forgets a Close, or throws between Open and Close, fails here even if its own
    // checks passed.
    void TearDown() override { EXPECT_EQ(Clipboard().OpenCount(), 0); }

    static QString GbkMime() { return QString::fromLatin1(kGbkTextMime); }
    static QClipboard& Desktop() { return *QApplication::clipboard(); }
    // Puts the given MIME formats on the clipboard as another program would.
    static void PutFormats(const std::vector<std::pair<QString, QByteArray>>& formats)
    {
        // setMimeData takes ownership of the QMimeData, so it is created with new and never
        // deleted here; an empty list leaves a clipboard with no text.
        auto* data = new QMimeData;
        for (const auto& [mime, bytes] : formats) data->setData(mime, bytes);
        Desktop().setMimeData(data);
    }
    static QImage Picture()
    {
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(QColor(200, 10, 30));
        image.setPixelColor(1, 2, QColor(0, 0, 255));
        return image;
    }
};

TEST_F(ClipboardTest, TextGoesOutAsUtf8AndAsTheProgramsGbkText)
{
    Clipboard().SetAsText("中文\t1\r\n");
    EXPECT_EQ(Desktop().text(), QString::fromUtf8("中文\t1\r\n"));
    const QMimeData* data = Desktop().mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(GbkMime()), QByteArray("\xD6\xD0\xCE\xC4\t1\r\n"));
    EXPECT_EQ(Clipboard().GetAsText(), "中文\t1\r\n");
}

TEST_F(ClipboardTest, TextComesInFromTheDesktopOrTheProgramsOwnFormat)
{
    struct Case {
        std::vector<std::pair<QString, QByteArray>> formats;
        std::string text;
    };
    // Each case lists the formats another program put there and the text expected back; where both
    // formats are present the desktop text wins, keeping the emoji the GBK copy lost.
    const std::vector<Case> cases = {
        {{}, ""},
        {{{QStringLiteral("text/plain"), QByteArray("报表")}}, "报表"},
        {{{GbkMime(), QByteArray("\xB1\xA8\xB1\xED")}}, "报表"},
        {{{QStringLiteral("text/plain"), QByteArray("a😀")}, {GbkMime(), QByteArray("a?")}}, "a😀"},
        {{{QStringLiteral("image/png"), QByteArray("x")}}, ""},
    };
    for (const Case& c : cases) {
        PutFormats(c.formats);
        EXPECT_EQ(Clipboard().GetAsText(), c.text) << c.formats.size();
    }
    Clipboard().SetAsText("x");
    Clipboard().Clear();
    EXPECT_EQ(Clipboard().GetAsText(), "");
}

TEST_F(ClipboardTest, WritesOfOneOpeningEmptyTheClipboardOnce)
{
    TClipboard& clipboard = Clipboard();
    Desktop().setText("old");
    // Openings nest: the old desktop text is emptied once, and the picture written inside the same
    // opening is added beside the text instead of replacing it.
    clipboard.Open();
    clipboard.Open();
    clipboard.SetAsText("表");
    clipboard.Close();
    EXPECT_EQ(clipboard.OpenCount(), 1);  // still open: the next write adds to the same content
    clipboard.Assign(Picture());
    clipboard.Close();
    EXPECT_EQ(clipboard.OpenCount(), 0);
    EXPECT_EQ(clipboard.GetAsText(), "表");
    QImage image;
    clipboard.AssignTo(image);
    EXPECT_EQ(image.size(), QSize(4, 3));
    // Outside any opening each write empties the clipboard first, so the picture is gone and
    // AssignTo throws.
    clipboard.SetAsText("new");  // a write of its own replaces everything
    EXPECT_EQ(test::MessageOf([&] { clipboard.AssignTo(image); }), "Invalid clipboard format");
    EXPECT_EQ(clipboard.GetAsText(), "new");
}

TEST_F(ClipboardTest, PicturesGoBothWays)
{
    Clipboard().Assign(Picture());
    QImage back;
    Clipboard().AssignTo(back);
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), Picture());
    EXPECT_EQ(Clipboard().GetAsText(), "");

    Desktop().setImage(Picture());  // put there by another program
    QImage other;
    Clipboard().AssignTo(other);
    EXPECT_EQ(other.convertToFormat(QImage::Format_ARGB32), Picture());
}

TEST_F(ClipboardTest, EditPastesTheProgramsOwnTextAfterValidatingIt)
{
    App app;
    test::InstallScriptedUi();
    TMyEdit edit(nullptr);
    // The validator refuses exactly one would-be text, so the first case shows a paste dropped
    // whole, not cut short.
    edit.OnValidate = [](TMyEdit&, const std::string& text, bool& allow) { allow = text != "ab报表"; };
    edit.SetText("ab");
    struct Case {
        QByteArray gbk;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"\xB1\xA8\xB1\xED", "ab"},  // refused: "ab报表"
        {"\xB1\xA8", "ab报"},
        {"", "ab报"},  // nothing to paste
    };
    for (const Case& c : cases) {
        PutFormats({{GbkMime(), c.gbk}});
        QTest::keySequence(&edit.Edit(), QKeySequence::Paste);
        EXPECT_EQ(edit.GetText(), c.text) << c.gbk.toStdString();
    }
}

TEST(ClipboardWithoutApplication, CannotBeOpened)
{
    // Outside a QtAppTest no QGuiApplication exists, so opening throws and must not leave the
    // count raised.
    ASSERT_EQ(qGuiApp, nullptr);
    EXPECT_EQ(test::MessageOf([] { Clipboard().Open(); }), "Cannot open clipboard");
    EXPECT_EQ(Clipboard().OpenCount(), 0);
}

}  // namespace
}  // namespace qs::winkit
