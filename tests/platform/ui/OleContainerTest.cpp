// The OLE site stand-in: its object stream, showing an object through the desktop opener, inserting a
// file, and how it paints.
#include "platform/base/App.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/OleContainer.h"
#include "platform/ui/Texts.h"
#include "platform/ui/qt/QtCanvas.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qs::ui {
namespace {

using test::MessageOf;

// Saves the site into a fresh string; on an empty site this throws, as SaveToStream does, with
// kEmptyOleContainer.
std::string StreamOf(const TOleContainer& site)
{
    std::string out;
    site.SaveToStream(out);
    return out;
}

// Each test gets its own App, and m_opened collects, in call order, the paths passed to the
// recording opener.
class OleSite : public ::testing::Test {
protected:
    // Records the files handed to the desktop instead of opening them.
    void InstallRecordingOpener()
    {
        InstallDocumentOpener([this](const std::string& path) { m_opened.push_back(path); });
    }

    App m_app;
    std::vector<std::string> m_opened;
};

// Reads four bytes at `at` as a little-endian value, low byte first: the bytes 04 00 00 00 give 4.
// There is no bounds check, so the caller needs at + 4 <= bytes.size().
std::uint32_t U32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// The inverse of U32At: U32(4) gives the four bytes 04 00 00 00.
std::string U32(std::uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// A stream as the Windows program writes it: the header and a structured-storage image (its signature
// and some sectors; the site never looks inside).
std::string WindowsStream(std::uint32_t aspect)
{
    // Eight signature bytes and 600 filler bytes make a 608-byte image, so the whole stream is 4 +
    // 4 + 4 + 608 = 620 bytes.
    std::string image("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    for (int i = 0; i < 600; ++i) image.push_back(static_cast<char>(i * 7));
    // The header is the four-byte tag, the aspect, and then the image length, which counts the
    // bytes after offset 12.
    return "BDOC" + U32(aspect) + U32(static_cast<std::uint32_t>(image.size())) + image;
}

TEST_F(OleSite, ObjectStreamRoundTrip)
{
    TOleContainer site;
    // An empty site refuses to save, show or close, each time with kEmptyOleContainer.
    EXPECT_EQ(site.GetState(), TOleContainer::osEmpty);
    EXPECT_EQ(MessageOf([&] { StreamOf(site); }), kEmptyOleContainer);
    EXPECT_EQ(MessageOf([&] { site.DoVerb(-1); }), kEmptyOleContainer);
    EXPECT_EQ(MessageOf([&] { site.Close(); }), kEmptyOleContainer);

    // The explicit length keeps the embedded NUL bytes, so all 11 bytes are stored.
    const std::string bytes("PK\x03\x04\0\0data\0", 11);
    site.SetObject("C:\\文档\\计划.docx", bytes);
    site.SetIconic(true);
    EXPECT_EQ(site.FileName(), "计划.docx");  // folders are not kept
    const std::string stream = StreamOf(site);
    // "BDOC", the icon aspect, the image size; the image is the file record, whose size counts what
    // follows its first 12 bytes.
    ASSERT_GE(stream.size(), 24u);
    EXPECT_EQ(stream.substr(0, 4), "BDOC");
    // An iconic site saves aspect 4; the Windows test shows that aspect 4 loads as iconic and
    // aspect 1 does not.
    EXPECT_EQ(U32At(stream, 4), 4u);
    EXPECT_EQ(U32At(stream, 8), stream.size() - 12);
    // The native image is an eight-byte tag followed by its own size at offset 20, which counts
    // the bytes after offset 24.
    EXPECT_EQ(stream.substr(12, 8), "QSOLEOBJ");
    EXPECT_EQ(U32At(stream, 20), stream.size() - 24);

    TOleContainer copy;
    copy.LoadFromStream(stream);
    EXPECT_EQ(copy.GetState(), TOleContainer::osLoaded);
    EXPECT_TRUE(copy.Iconic());
    EXPECT_EQ(copy.FileName(), "计划.docx");
    EXPECT_EQ(copy.Data(), bytes);
    // Saving a loaded copy gives back the same bytes.
    EXPECT_EQ(StreamOf(copy), stream);

    TOleContainer old;  // a bare file record, as earlier builds wrote it
    // A stream that starts directly at the file record, with no 12-byte header, still loads.
    old.LoadFromStream(stream.substr(12));
    EXPECT_EQ(old.Data(), bytes);
}

TEST_F(OleSite, ObjectsFromWindowsAreKeptByteForByteAndNeverStarted)
{
    InstallDocumentOpener([this](const std::string& path) { m_opened.push_back(path); });
    for (std::uint32_t aspect : {1u, 4u}) {
        const std::string stream = WindowsStream(aspect);
        TOleContainer site;
        site.LoadFromStream(stream);
        EXPECT_EQ(site.GetState(), TOleContainer::osLoaded);
        EXPECT_TRUE(site.IsForeign());
        EXPECT_EQ(site.Iconic(), aspect == 4);
        // The foreign image is written back exactly as it was read.
        EXPECT_EQ(StreamOf(site), stream);
        // DoVerb raises EDocumentOpen before the opener runs, so m_opened stays empty.
        EXPECT_THROW(site.DoVerb(0), EDocumentOpen);
        EXPECT_TRUE(m_opened.empty());
        test::RecordingCanvas canvas;
        site.PaintTo(canvas, TRect{0, 0, 80, 40});
        EXPECT_EQ(canvas.Ops(), "fill frame text");  // a placeholder
        site.SetObject("a.txt", "a");                // replacing it drops the image
        EXPECT_FALSE(site.IsForeign());
    }
}

TEST_F(OleSite, OtherDataIsAnInvalidStreamFormatAndChangesNothing)
{
    TOleContainer source;
    source.SetObject("a.txt", "hello");
    // good is the valid stream for a.txt/hello, and each case below changes one thing in it. By
    // the offsets used here, 8 holds the image size, 12 the image tag, 20 the record size and 24
    // the name length; 24 + 2 + 5 skips a two-byte name length and the five bytes of "a.txt" to
    // reach the data length.
    const std::string good = StreamOf(source);
    std::string longer = good + "x";
    std::string shorter = good.substr(0, good.size() - 1);
    std::string badSignature = good;
    badSignature[0] = 'X';
    std::string badImage = good;
    badImage[12] = 'X';
    std::string nameTooLong = good;
    nameTooLong[24] = '\x7F';  // the name length runs past the data length
    std::string sizeBehind = good;
    // Raising the low byte of the record size makes it disagree with the bytes that follow it.
    sizeBehind[20] = static_cast<char>(sizeBehind[20] + 1);
    std::string dataLength = good;
    dataLength[24 + 2 + 5] = '\x06';  // says 6 bytes of file, 5 are there
    std::string imageSize = good;
    imageSize[8] = static_cast<char>(imageSize[8] + 1);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"a raw document", "PK\x03\x04 not an object stream"},
        {"a trailing byte", longer},
        {"cut short", shorter},
        {"another signature", badSignature},
        {"an image of another kind", badImage},
        {"a name past the end", nameTooLong},
        {"a size that does not match", sizeBehind},
        {"a data length that does not match", dataLength},
        {"an image size that does not match", imageSize},
        {"a Windows stream cut short", WindowsStream(1).substr(0, 100)},
        {"only the header", "BDOC" + U32(1) + U32(0)},
    };
    // Each case starts from a site that holds keep.txt, and the checks pass only if a rejected
    // stream leaves that object untouched.
    for (const auto& [what, data] : cases) {
        SCOPED_TRACE(what);
        TOleContainer site;
        site.SetObject("keep.txt", "kept");
        EXPECT_EQ(MessageOf([&] { site.LoadFromStream(data); }), kInvalidStreamFormat);
        EXPECT_EQ(site.FileName(), "keep.txt");
        EXPECT_EQ(site.Data(), "kept");
    }
}

TEST_F(OleSite, SizeModesPlaceTheObject)
{
    // By the labels, modes 0 to 4 are clip, centre, scale, stretch and auto size. The right edge
    // loses 5 % of the placed width. For centre 100 x 50: left = 10 + (200 - 100) / 2 = 60, top =
    // 20 + 25 = 45, right = 60 + 100 - 5 = 155. For an extent larger than the rectangle: left = 10
    // + (-101) / 2 = -40, and right = -40 + 301 - 15 = 246. Scale 400 x 100 uses factor 0.5,
    // giving 200 x 50, so right = 210 - 10 = 200.
    const TRect rect{10, 20, 210, 120};  // 200 x 100
    const struct {
        const char* what;
        TPoint extent;
        int mode;
        bool iconic;
        TRect placed;
    } cases[] = {
        {"stretch: 5 % of 200 kept free", {50, 50}, 3, false, {10, 20, 200, 120}},
        {"auto size", {50, 50}, 4, false, {10, 20, 200, 120}},
        {"clip: cut to the rectangle", {300, 60}, 0, false, {10, 20, 200, 80}},
        {"centre", {100, 50}, 1, false, {60, 45, 155, 95}},
        {"centre, larger than the rectangle", {301, 101}, 1, false, {-40, 20, 246, 121}},
        {"scale: wide in a tall place keeps proportions at the top-left", {400, 100}, 2, false, {10, 20, 200, 70}},
        {"scale: tall", {100, 400}, 2, false, {10, 20, 34, 120}},
        {"iconic keeps its extent", {32, 32}, 3, true, {10, 20, 40, 52}},
        {"10 pixels wide keeps its width", {10, 10}, 0, false, {10, 20, 20, 30}},
    };
    for (const auto& c : cases) {
        TRect clip;
        // The 10-wide case loses no pixel, and iconic keeps its 32 x 32 extent apart from the
        // trimmed right edge (42 becomes 40).
        EXPECT_EQ(OlePlacement(c.extent, rect, c.mode, c.iconic, &clip), c.placed) << c.what;
        // In clip mode the clip is the object's own place; in every other mode it is the whole
        // rectangle.
        if (c.mode != 0) {
            EXPECT_EQ(clip, rect) << c.what;
        }
    }
    TRect clip;
    OlePlacement({300, 60}, rect, 0, false, &clip);
    // The clip is 300 x 60 cut to the 200-wide rectangle; the 5 % is then taken from that 200
    // width, which is why the placed right edge is 200.
    EXPECT_EQ(clip, (TRect{10, 20, 210, 80}));  // the object's own place, before the free 5 %
    // A 200-pixel-wide object stretched is drawn 190 wide.
    EXPECT_EQ(OlePlacement({1, 1}, TRect{0, 0, 200, 10}, 3, false).Width(), 190);
}

// Both verbs open the object, and each writes a new copy. The name "../../报告.sh" is cut to its
// last part, so the copy lands inside its own folder.
TEST_F(OleSite, ShowingWritesAPrivateCopyAndOpensIt)
{
    InstallRecordingOpener();
    TOleContainer site;
    site.SetObject("../../报告.sh", "#!/bin/sh\necho hi\n");
    site.DoVerb(-1);
    EXPECT_EQ(site.GetState(), TOleContainer::osOpen);
    site.DoVerb(0);
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_NE(m_opened[0], m_opened[1]);  // each showing gets its own copy
    std::filesystem::path first = m_opened[0];
    EXPECT_EQ(first.filename().string(), "报告.sh");
    EXPECT_EQ(test::ReadFileBytes(first), "#!/bin/sh\necho hi\n");
    struct stat st {};
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // nobody may run it
    // Each copy sits in its own subfolder; the folder above those subfolders is owner-only.
    const std::filesystem::path folder = first.parent_path().parent_path();
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // Close goes back to loaded and DestroyObject empties the site. Neither opens anything more,
    // as the final count shows.
    site.Close();
    EXPECT_EQ(site.GetState(), TOleContainer::osLoaded);
    site.DestroyObject();
    EXPECT_EQ(site.GetState(), TOleContainer::osEmpty);
    EXPECT_EQ(MessageOf([&] { site.DoVerb(-1); }), kEmptyOleContainer);  // nothing to show
    EXPECT_EQ(m_opened.size(), 2u);
}

TEST_F(OleSite, CopiesGoWithTheProgram)
{
    std::filesystem::path copy;
    {
        // Everything inside this scope hangs on an inner App; destroying that App removes the
        // folder of copies checked below.
        App app;
        InstallDocumentOpener([&](const std::string& path) { copy = path; });
        TOleContainer site;
        site.SetObject("a.txt", "a");
        site.DoVerb(-1);
        ASSERT_TRUE(std::filesystem::exists(copy));
    }
    EXPECT_FALSE(std::filesystem::exists(copy.parent_path().parent_path()));
}

// The desktop's program saves the shown copy: the bytes come back, once per change, while the object is
// the one shown.
TEST_F(OleSite, ACopySavedByItsProgramComesBackIntoTheObject)
{
    InstallRecordingOpener();
    // watches gets one change callback per showing. Calling a callback acts as the platform's
    // notice that the file changed, and its result tells whether the watch is still wanted.
    std::vector<std::function<bool()>> watches;
    InstallDocumentWatcher([&](const std::string& path, std::function<bool()> changed) {
        EXPECT_EQ(path, m_opened.back());
        watches.push_back(std::move(changed));
    });
    TOleContainer site;
    int dataChanges = 0, viewChanges = 0;
    site.OnDataChange = [&] { ++dataChanges; };
    site.OnViewChange = [&] { ++viewChanges; };
    site.SetObject("plan.txt", "first");
    EXPECT_FALSE(site.TakeBackCopy());  // not shown yet
    site.DoVerb(-1);
    ASSERT_EQ(watches.size(), 1u);
    // A copy that was touched but not changed keeps the watch and raises no data change.
    EXPECT_TRUE(watches[0]());  // the program touched the copy without changing it
    EXPECT_EQ(dataChanges, 0);

    // Removing the copy and renaming a new file onto its path must still be noticed through the
    // same path.
    std::filesystem::remove(m_opened[0]);  // saved as a new file renamed over the copy
    test::TempDir dir;
    std::filesystem::rename(dir.WriteFile("saved", "second edition"), m_opened[0]);
    EXPECT_TRUE(watches[0]());
    EXPECT_EQ(site.Data(), "second edition");
    EXPECT_EQ(site.FileName(), "plan.txt");
    EXPECT_EQ(dataChanges, 1);
    EXPECT_EQ(viewChanges, 2);
    EXPECT_TRUE(StreamOf(site).find("second edition") != std::string::npos);
    // The saved bytes are already in the object, so there is nothing more to take back.
    EXPECT_FALSE(site.TakeBackCopy());  // nothing new

    // Another object in the site: the old copy is no longer watched and changes nothing.
    site.SetObject("other.txt", "other");
    {
        std::ofstream out(m_opened[0], std::ios::binary | std::ios::trunc);
        out << "third";
    }
    // After SetObject replaces the object, the old callback returns false and leaves the new
    // object alone.
    EXPECT_FALSE(watches[0]());
    EXPECT_EQ(site.Data(), "other");
    EXPECT_EQ(dataChanges, 1);
}

// The platform's watcher over a real file: a save into the shown copy reaches the object through the
// event loop.
class OleSiteOnQt : public test::QtAppTest {};

TEST_F(OleSiteOnQt, TheFileSystemWatcherBringsASavedCopyBack)
{
    App app;
    // Only the opener here records; the watch comes from the installed Qt services. The change
    // reaches the site only while the event loop runs, which qWaitFor provides for up to 5000 ms.
    InstallQtCanvasServices();
    std::string copy;
    InstallDocumentOpener([&](const std::string& path) { copy = path; });
    TOleContainer site;
    bool changed = false;
    site.OnDataChange = [&] { changed = true; };
    site.SetObject("note.txt", "draft");
    site.DoVerb(-1);
    ASSERT_FALSE(copy.empty());
    {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << "final text";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed; }, 5000));
    EXPECT_EQ(site.Data(), "final text");
}

TEST_F(OleSite, ShowingWithoutADesktopOpenerRaises)
{
    TOleContainer site;
    site.SetObject("a.pdf", "%PDF");
    // The message is kNoDocumentOpener followed by the file name, and a failed showing leaves the
    // state at osLoaded.
    EXPECT_EQ(MessageOf([&] { site.DoVerb(-1); }), std::string(kNoDocumentOpener) + "a.pdf");
    EXPECT_THROW(site.DoVerb(-1), EDocumentOpen);
    EXPECT_EQ(site.GetState(), TOleContainer::osLoaded);
}

TEST_F(OleSite, InsertingChoosesAFile)
{
    test::TempDir dir;
    const auto file = dir.WriteFile("表格.xlsx", std::string("sheet\0bytes", 11));
    test::ScriptedUi& ui = test::InstallScriptedUi();
    TOleContainer site;
    int changes = 0;
    site.OnViewChange = [&] { ++changes; };

    // A cancelled file prompt (nullopt) leaves the site empty and raises no view change.
    ui.AnswerText(std::nullopt);  // the user cancels
    EXPECT_FALSE(site.InsertObjectDialog());
    EXPECT_EQ(site.GetState(), TOleContainer::osEmpty);
    EXPECT_EQ(changes, 0);

    ui.AnswerText(file.string());
    EXPECT_TRUE(site.InsertObjectDialog());
    EXPECT_EQ(site.FileName(), "表格.xlsx");
    EXPECT_EQ(site.Data(), std::string("sheet\0bytes", 11));
    EXPECT_EQ(changes, 1);
    // Both entries are file prompts; the first is the cancelled one.
    ASSERT_EQ(ui.History().size(), 2u);
    EXPECT_EQ(ui.History()[1].kind, "open");
    EXPECT_EQ(ui.History()[1].caption, kInsertObjectCaption);

    // A file that cannot be read raises kCannotReadObjectFile followed by its path, and the object
    // that was there stays.
    ui.AnswerText((dir / "missing.doc").string());
    EXPECT_EQ(MessageOf([&] { site.InsertObjectDialog(); }),
              std::string(kCannotReadObjectFile) + (dir / "missing.doc").string());
    EXPECT_EQ(site.FileName(), "表格.xlsx");  // the old object stays
}

TEST_F(OleSite, PaintsImagesAsPicturesAndOtherFilesAsIconAndName)
{
    const TRect rect{10, 10, 110, 70};
    TOleContainer site;
    site.SetObject("logo.bmp", "BM bitmap bytes");
    {
        test::RecordingCanvas canvas;
        site.PaintTo(canvas, rect);
        EXPECT_EQ(canvas.Ops(), "fill image");
        // The background is filled white first; the image gets the rectangle both as its place and
        // as its clip.
        EXPECT_EQ(canvas.Calls()[0].color, clWhite);
        EXPECT_EQ(canvas.Calls()[1].format, TImageFormat::Bitmap);
        EXPECT_EQ(canvas.Calls()[1].rect, rect);
        EXPECT_EQ(canvas.Calls()[1].clip, rect);
    }
    site.SetIconic(true);
    {
        test::RecordingCanvas canvas;
        site.PaintTo(canvas, rect);
        EXPECT_EQ(canvas.Ops(), "fill icon text");
        // The rectangle is 100 wide, so the icon starts at 10 + (100 - 32) / 2 = 44; the 16-high
        // text line fills the width below it, from 42 to 58.
        EXPECT_EQ(canvas.Find("icon")->rect, (TRect{44, 10, 76, 42}));  // 32 x 32, centred at the top
        EXPECT_EQ(canvas.Find("text")->rect, (TRect{10, 42, 110, 58}));
        EXPECT_EQ(canvas.Find("text")->text, "logo.bmp");
    }
    site.SetIconic(false);
    site.SetObject("notes.txt", "plain text");
    {
        test::RecordingCanvas canvas;
        site.PaintTo(canvas, TRect{0, 0, 20, 20});  // too low for the whole icon and a line of text
        EXPECT_EQ(canvas.Ops(), "fill icon text");
        // 20 high minus the 16-high text line leaves 4 for the icon, which is centred at (20 - 4)
        // / 2 = 8.
        EXPECT_EQ(canvas.Find("icon")->rect, (TRect{8, 0, 12, 4}));
    }
    {
        // An image that the canvas cannot draw falls back to the icon.
        site.SetObject("broken.jpg", "\xFF\xD8\xFF garbage");
        test::RecordingCanvas canvas;
        // With decoding off, the image call is still tried, then the icon and name are drawn.
        canvas.Decodes = false;
        site.PaintTo(canvas, rect);
        EXPECT_EQ(canvas.Ops(), "fill image icon text");
    }
}

TEST(ImageFormats, AreToldByTheirFirstBytes)
{
    // A 44-byte buffer with a leading 1 and a four-byte tag at offset 40; the same leading bytes
    // without the tag are Unknown, so the tag decides.
    std::string emf(44, '\0');
    emf[0] = '\x01';
    emf.replace(40, 4, " EMF");
    const std::vector<std::pair<std::string, TImageFormat>> cases = {
        {"BM....", TImageFormat::Bitmap},
        {std::string("\0\0\1\0\1\0", 6), TImageFormat::Icon},
        {"\xFF\xD8\xFF\xE0", TImageFormat::Jpeg},
        {"\x89PNG\r\n\x1A\n", TImageFormat::Png},
        {"\xD7\xCD\xC6\x9A", TImageFormat::Metafile},
        {std::string("\1\0\x09\0", 4), TImageFormat::Metafile},
        {emf, TImageFormat::Metafile},
        {std::string("\1\0\0\0", 4), TImageFormat::Unknown},
        {"%PDF-1.4", TImageFormat::Unknown},
        {"", TImageFormat::Unknown},
    };
    // Streaming bytes names the failing input in the message.
    for (const auto& [bytes, format] : cases) EXPECT_EQ(DetectImageFormat(bytes), format) << bytes;
}

}  // namespace
}  // namespace qs::ui
