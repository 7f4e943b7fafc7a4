// OLE objects of data cells (the memo round trip, failures, activation and painting with the marks) and
// cell pictures (painting and bitmap files), against a recording canvas and fakes of the desktop.
#include <gtest/gtest.h>

#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/OleContainer.h"
#include "platform/ui/Texts.h"
#include "platform/ui/WaitCursor.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/OleContainer.h"
#include "share/api/report/Picture.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <functional>
#include <optional>

namespace qs::api {
namespace {

using test::RecordingCanvas;
using ui::TRect;

// Mark identifiers as the recording canvas sees them. kObjectMark is drawn for a working
// container, with or without an object, and kFailedMark for a failed one.
constexpr int kObjectMark = 700, kFailedMark = 600;

// Saves a platform container holding the named bytes into a stream. Deflated, that stream is what
// the memo field holds, and SetObjectStream takes it as it is.
std::string ObjectStream(const std::string& name, const std::string& bytes)
{
    ui::TOleContainer site;
    site.SetObject(name, bytes);
    std::string stream;
    site.SaveToStream(stream);
    return stream;
}

// Bytes that zlib cannot shrink much, so that the compressed memo is large as well.
std::string NoiseBytes(std::size_t n)
{
    // A linear congruential generator with a fixed seed, so every run gets the same bytes. Only
    // the top byte of each step is used, because the low bits of such a generator repeat quickly.
    std::string bytes(n, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

class OleObjectTest : public ::testing::Test {
protected:
    // Places the task file in the temporary directory and sets the task's current period, user and
    // type. The single cell becomes an OLE cell before IndexCells, and its container, owned by
    // that data cell, is made last.
    OleObjectTest()
    {
        m_task.FileName = m_dir.Str() + "TASK.PRJ";
        m_task.CurrentBbq = "2024----";
        m_task.CurrentUserid = "U1";
        m_task.CurrentBtype = "0";
        m_report = std::make_unique<TcalcRpf>(&m_task);
        m_report->Name = "OLE";
        m_report->SetGridSize(1, 1);
        Cell().DataType = dtX;
        m_report->IndexCells();
        Cell().OleObject = std::make_unique<TRpOleContainer>(&Cell());
    }

    TDataCell& Cell() { return *m_report->GetCell(0, 0)->MainCell()->GetDataCell(); }
    TRpOleContainer& Ole() { return *Cell().OleObject; }

    // The data table with the current record in it; its memo A1 holds the given bytes.
    xbase::Table& TableWithMemo(const std::string& memo)
    {
        // The first call opens the table and posts the current record with Modified set, so that
        // LocateCurrentRecord finds it. Later calls reuse the open table and only overwrite the
        // memo.
        if (!m_report->MainTable) {
            m_report->OpenDataTable();
            m_report->Modified = 1;
            m_report->PostCurrentRecord();
        }
        xbase::Table& t = *m_report->MainTable->Table();
        EXPECT_TRUE(m_report->LocateCurrentRecord());
        // The write and the flush must both return 0, so the memo is stored before the container
        // reads it.
        EXPECT_EQ(t.FieldByName("A1")->MemoAssignBytes(memo), 0);
        EXPECT_EQ(t.Flush(), 0);
        return t;
    }

    void InstallRecordingOpener()
    {
        // Records the paths the cell asks to open instead of starting a program.
        ui::InstallDocumentOpener([this](const std::string& path) { m_opened.push_back(path); });
    }

    // Declared first, so it is built before, and destroyed after, every member that follows.
    App m_app;
    test::TempDir m_dir;
    TTask m_task;
    std::unique_ptr<TcalcRpf> m_report;
    std::vector<std::string> m_opened;
};

TEST_F(OleObjectTest, PaintPlacesTheMarkAndMovesTheObjectByIt)
{
    struct Case {
        const char* what;
        TRect rect;
        bool object, showIcon;
        std::string ops;
        TRect mark, objectArea;
    };
    // In the wide cell {10, 20, 110, 80} the mark is a 24-pixel square inset by 2, {12, 22, 36,
    // 46}. The object runs from the mark's lower right corner to the cell inset by 2, {36, 46,
    // 108, 78}. A cell 20 wide clips the mark's right edge to 18, leaving the object no width, and
    // a cell 10 high does the same to heights. Hiding the mark does not move the object area.
    const Case cases[] = {
        {"a wide cell",
         {10, 20, 110, 80},
         true,
         true,
         "mark save fill image restore",
         {12, 22, 36, 46},
         {36, 46, 108, 78}},
        {"narrower than 28",
         {0, 0, 20, 60},
         true,
         true,
         "mark save fill image restore",
         {2, 2, 18, 26},
         {18, 26, 18, 58}},
        {"lower than 28", {0, 0, 100, 10}, true, true, "mark save fill image restore", {2, 2, 26, 8}, {26, 8, 98, 8}},
        {"no mark shown", {10, 20, 110, 80}, true, false, "save fill image restore", {}, {36, 46, 108, 78}},
        {"no object", {10, 20, 110, 80}, false, true, "mark", {12, 22, 36, 46}, {}},
        {"smaller than the margins",
         {0, 0, 3, 3},
         true,
         true,
         "mark save fill image restore",
         {2, 2, 2, 2},
         {2, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The container has no owning cell, so only Paint and the canvas take part.
        TRpOleContainer ole(nullptr);
        if (c.object) ole.SetObjectStream(ObjectStream("chart.bmp", "BM picture"));
        ole.SetShowIcon(c.showIcon);
        RecordingCanvas canvas;
        ole.Paint(canvas, c.rect);
        EXPECT_EQ(canvas.Ops(), c.ops);
        // Mark and fill rectangles are compared only when the case draws them.
        if (const auto* mark = canvas.Find("mark")) {
            EXPECT_EQ(mark->mark, kObjectMark);
            EXPECT_EQ(mark->rect, c.mark);
        }
        if (const auto* fill = canvas.Find("fill")) {
            EXPECT_EQ(fill->rect, c.objectArea);
        }
    }
}

TEST_F(OleObjectTest, DamagedMemosLeaveAFailedEmptyObject)
{
    // The cut case deflates 1000 noise bytes, which stay longer than 300 bytes once deflated, so
    // the substring really truncates the stream.
    const std::pair<const char*, std::string> cases[] = {
        {"not zlib", "plainly not compressed"},
        {"zlib of other data", DeflateBytes("a document, but no object stream")},
        {"cut zlib", DeflateBytes(ObjectStream("a.txt", NoiseBytes(1000))).substr(0, 300)},
    };
    for (const auto& [what, memo] : cases) {
        SCOPED_TRACE(what);
        // An object is set first, so each case shows that a bad load drops it.
        Ole().SetObjectStream(ObjectStream("old.txt", "old"));
        Ole().LoadFromTable(TableWithMemo(memo));
        EXPECT_TRUE(Ole().Failed());
        EXPECT_TRUE(Ole().IsEmpty());
        RecordingCanvas canvas;
        Ole().Paint(canvas, TRect{0, 0, 100, 100});
        // A failed container draws only the failed mark, with no save, fill or restore.
        EXPECT_EQ(canvas.Ops(), "mark");
        EXPECT_EQ(canvas.Calls()[0].mark, kFailedMark);
    }
    // A good memo clears the flag again.
    Ole().LoadFromTable(TableWithMemo(DeflateBytes(ObjectStream("new.txt", "new"))));
    EXPECT_FALSE(Ole().Failed());
    EXPECT_EQ(Ole().Site().Data(), "new");
}

TEST_F(OleObjectTest, EmptyMemoIsNoObjectAndAnEmptyObjectSavesAsEmptyZlib)
{
    // An empty memo clears the earlier object without counting as a failure.
    Ole().SetObjectStream(ObjectStream("old.txt", "old"));
    xbase::Table& t = TableWithMemo("");
    Ole().LoadFromTable(t);
    EXPECT_TRUE(Ole().IsEmpty());
    EXPECT_FALSE(Ole().Failed());
    // Saving no object still writes a deflated empty stream, which has some bytes, so the memo is
    // not left empty.
    Ole().SaveToTable(t);
    const std::string memo = t.FieldByName("A1")->MemoBytes();
    EXPECT_FALSE(memo.empty());
    EXPECT_EQ(InflateBytes(memo), "");
    // Read back, that is no object, and no failure either.
    Ole().LoadFromTable(t);
    EXPECT_TRUE(Ole().IsEmpty());
    EXPECT_FALSE(Ole().Failed());
}

TEST_F(OleObjectTest, AMemoThatCannotBeReadSurvivesPostingTheRecord)
{
    const std::pair<const char*, std::string> cases[] = {
        {"not zlib", "plainly not compressed"},
        {"an object stream of another system", DeflateBytes(std::string("\xD0\xCF\x11\xE0 compound file", 18))},
    };
    for (const auto& [what, memo] : cases) {
        SCOPED_TRACE(what);
        xbase::Table& t = TableWithMemo(memo);
        Ole().LoadFromTable(t);
        ASSERT_TRUE(Ole().Failed());
        // Another cell's edit posts the whole record, this cell included.
        m_report->Modified = 1;
        m_report->PostCurrentRecord();
        // The unreadable bytes are written back unchanged instead of being replaced by an empty
        // object.
        EXPECT_EQ(t.FieldByName("A1")->MemoBytes(), memo);
        EXPECT_TRUE(Ole().Failed());  // still painted with the failed mark
        // A failed attempt to put another object in its place replaces nothing.
        test::ScriptedUi& ui = test::InstallScriptedUi();
        // The insert dialog is answered with a file that does not exist, so the replacement fails.
        ui.AnswerText((m_dir / "missing.doc").string());
        Ole().Activate(true);
        Ole().SaveToTable(t);
        EXPECT_EQ(t.FieldByName("A1")->MemoBytes(), memo);
        // Clearing the cell does.
        Cell().ClearValue();
        Ole().SaveToTable(t);
        // The cleared cell saves as a deflated empty stream, and the failed flag goes.
        EXPECT_EQ(InflateBytes(t.FieldByName("A1")->MemoBytes()), "");
        EXPECT_FALSE(Ole().Failed());
    }
    // A new object replaces it.
    xbase::Table& t = TableWithMemo("plainly not compressed");
    Ole().LoadFromTable(t);
    Ole().SetObjectStream(ObjectStream("new.txt", "new"));
    Ole().SaveToTable(t);
    // The memo now inflates to exactly the new container stream.
    EXPECT_EQ(InflateBytes(t.FieldByName("A1")->MemoBytes()), ObjectStream("new.txt", "new"));
}

TEST_F(OleObjectTest, ObjectsLargerThanTheReadBufferInflateCompletely)
{
    // Empty and one-byte objects, then sizes of exactly 4 MiB, one byte past it, and one byte past
    // 9 MiB.
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{4194304}, std::size_t{4194305}, std::size_t{9437185}}) {
        SCOPED_TRACE(size);
        const std::string bytes = NoiseBytes(size);
        EXPECT_EQ(InflateBytes(DeflateBytes(bytes)), bytes);
    }
    // Through the memo: an object of more than two buffers.
    const std::string data = NoiseBytes(9 * 1024 * 1024 + 7);
    Ole().SetObjectStream(ObjectStream("big.bin", data));
    xbase::Table& t = TableWithMemo("");
    Ole().SaveToTable(t);
    EXPECT_EQ(t.Flush(), 0);
    Ole().Clear();
    Ole().LoadFromTable(t);
    EXPECT_FALSE(Ole().Failed());
    EXPECT_EQ(Ole().Site().FileName(), "big.bin");
    // Compared with == inside EXPECT_TRUE, so a failure does not print megabytes of bytes.
    EXPECT_TRUE(Ole().Site().Data() == data);
}

TEST_F(OleObjectTest, TheOleFormatOptionIsAppliedAgainAfterALoad)
{
    const std::string memo = DeflateBytes(ObjectStream("chart.bmp", "BM picture"));
    // OLEFormat 0 shows the content and the other tested values show the icon. SetIconic first
    // sets the opposite, so the check proves the load applies the option again.
    for (int format : {1, 0, 2}) {
        SCOPED_TRACE(format);
        Cell().OLEFormat = static_cast<std::uint8_t>(format);
        Ole().SetIconic(format == 0);  // the opposite of what the option says
        Ole().LoadFromTable(TableWithMemo(memo));
        EXPECT_EQ(Ole().Site().Iconic(), format != 0);
        RecordingCanvas canvas;
        Ole().Paint(canvas, TRect{0, 0, 100, 100});
        // An iconic container paints an icon and its text where a content one paints the image.
        EXPECT_EQ(canvas.Ops(),
                  format != 0 ? "mark save fill icon text restore" : "mark save fill image restore");
    }
    // A new container takes the option from its cell.
    Cell().OLEFormat = 1;
    // The constructor reads OLEFormat from the cell it is given.
    EXPECT_TRUE(TRpOleContainer(&Cell()).Site().Iconic());
}

TEST_F(OleObjectTest, ActivateInsertsOrShowsAndMarksTheReportChanged)
{
    InstallRecordingOpener();
    test::ScriptedUi& ui = test::InstallScriptedUi();
    const auto file = m_dir.WriteFile("计划.docx", "document bytes");

    // Empty: the insert dialog; the user cancels, nothing is shown.
    ui.AnswerText(std::nullopt);
    // Cleared so that the activation's own change can be seen.
    m_report->Modified = 0;
    Ole().Activate(false);
    EXPECT_TRUE(Ole().IsEmpty());
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(m_report->Modified, 1);  // the cell's text was set

    // Empty again: the chosen file becomes the object and is shown.
    ui.AnswerText(file.string());
    Ole().Activate(false);
    EXPECT_EQ(Ole().Site().Data(), "document bytes");
    ASSERT_EQ(m_opened.size(), 1u);
    // The opened path holds the same bytes as the chosen file, so the program sees the object's
    // data.
    EXPECT_EQ(test::ReadFileBytes(m_opened[0]), "document bytes");

    // With an object: shown without a dialog (an unexpected dialog would fail the test).
    Ole().Activate(false);
    EXPECT_EQ(m_opened.size(), 2u);
    EXPECT_TRUE(ui.AllAnswered());

    // insertNew asks even with an object.
    ui.AnswerText(std::nullopt);
    Ole().Activate(true);
    // The cancel answer was used up, so insertNew did show the dialog, and cancelling it kept the
    // old object.
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(Ole().Site().Data(), "document bytes");
}

// A shown object edited and saved in its program comes back into the cell: the report is changed, and the
// next save stores the new bytes.
TEST_F(OleObjectTest, AnObjectSavedInItsProgramIsStoredWithTheRecord)
{
    InstallRecordingOpener();
    std::function<bool()> watch;
    // Keeps the callback the cell hands over for asking whether the shown file changed.
    ui::InstallDocumentWatcher([&](const std::string&, std::function<bool()> changed) { watch = changed; });
    xbase::Table& t = TableWithMemo(DeflateBytes(ObjectStream("plan.txt", "old plan")));
    Ole().LoadFromTable(t);
    Ole().Activate(false);
    ASSERT_EQ(m_opened.size(), 1u);
    ASSERT_TRUE(watch);
    // Cleared so that only the change found through the watcher can set it.
    m_report->Modified = 0;
    {
        // The stream closes at the end of the block, so the new bytes are in the file before
        // watch() looks.
        std::ofstream out(m_opened[0], std::ios::binary | std::ios::trunc);
        out << "new plan";
    }
    // watch() reports the change and raises Modified. The save and reload below show that the new
    // bytes reached the cell.
    EXPECT_TRUE(watch());
    EXPECT_EQ(m_report->Modified, 1);
    Ole().SaveToTable(t);
    Ole().Clear();
    Ole().LoadFromTable(t);
    EXPECT_EQ(Ole().Site().Data(), "new plan");
    // The object keeps its file name, and only its data changes.
    EXPECT_EQ(Ole().Site().FileName(), "plan.txt");
}

TEST_F(OleObjectTest, ActivateFailuresSetTheFailedFlagButADesktopFailureKeepsTheObject)
{
    test::ScriptedUi& ui = test::InstallScriptedUi();
    Ole().SetObjectStream(ObjectStream("plan.odt", "plan"));

    // No program opens the file: the user is told, the object stays and is not marked failed.
    ui::InstallDocumentOpener(
        [](const std::string& path) { throw ui::EDocumentOpen(ui::kNoDocumentOpener + path); });
    // An EDocumentOpen carrying the no-opener text counts as a desktop failure: the text is shown
    // and nothing is lost.
    Ole().Activate(false);
    EXPECT_FALSE(Ole().Failed());
    EXPECT_EQ(Ole().Site().Data(), "plan");
    ASSERT_EQ(ui.Messages().size(), 1u);
    // rfind from position 0 checks that the message starts with the no-opener text.
    EXPECT_EQ(ui.Messages()[0].rfind(ui::kNoDocumentOpener, 0), 0u);

    // Any other failure: failed flag, no object; the hourglass is taken away again.
    std::vector<bool> cursor;
    // Records each change of the wait cursor. The sequence true then false shows the cursor is
    // reset even though the opener throws.
    ui::InstallWaitCursorHook([&](bool busy) { cursor.push_back(busy); });
    ui::InstallDocumentOpener([](const std::string&) { throw Exception("broken"); });
    Ole().Activate(false);
    EXPECT_TRUE(Ole().Failed());
    EXPECT_TRUE(Ole().IsEmpty());
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
    // The object itself is written back when the record is posted, and comes back with the next load.
    xbase::Table& t = TableWithMemo("");
    Ole().SaveToTable(t);
    Ole().LoadFromTable(t);
    EXPECT_EQ(Ole().Site().Data(), "plan");
    // The opener still throws, so showing the reloaded object fails and empties the container
    // again.
    Ole().Activate(false);
    EXPECT_TRUE(Ole().IsEmpty());

    // A failed object asks for a new one; a file that cannot be read fails again.
    ui.AnswerText((m_dir / "missing.doc").string());
    Ole().Activate(false);
    // The dialog was used, because a failed container asks for a new object instead of showing
    // one.
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(Ole().Failed());

    // The flag tells of the last load, save or activation: a save that succeeds clears it.
    Cell().ClearValue();
    ui.AnswerText((m_dir / "missing.doc").string());
    Ole().Activate(false);
    EXPECT_TRUE(Ole().Failed());
    // This save of the cleared cell succeeds, so it clears the flag left by the failed activation
    // and stores a deflated empty stream.
    Ole().SaveToTable(t);
    EXPECT_FALSE(Ole().Failed());
    EXPECT_EQ(InflateBytes(t.FieldByName("A1")->MemoBytes()), "");
}

// A sheet that records the cells it was asked to repaint.
class RecordingSheet : public IRpSheet, public ITaskBook, public TAbsentWorkbookSeam {
public:
    // Stands in for the workbook seam, the task book and a sheet at once. Every lookup returns
    // this object, Report() gives the report it was made for, and only InvalidateCell is recorded.
    explicit RecordingSheet(TReport* report) : m_report(report) {}
    TReport* Report() const override { return m_report; }
    void InvalidateCell(TMainCell& mainCell) override { Invalidated.push_back(&mainCell); }
    void RefreshData(int) override {}
    void Repaint(bool) override {}
    IRpSheet* FindSheet(TReport&, bool) override { return this; }
    IRpSheet* GetActiveSheet() override { return this; }
    void RepaintActiveSheet() override {}
    ITaskBook* GetTaskBook() override { return this; }

    std::vector<TMainCell*> Invalidated;

private:
    TReport* m_report;
};

TEST_F(OleObjectTest, AChangedLookRepaintsTheCellOnTheSheetOfItsReport)
{
    auto other = std::make_unique<TcalcRpf>(&m_task);
    // First a sheet showing the cell's own report, then one showing another report. Only the first
    // may be asked to repaint the cell.
    for (TReport* shown : {static_cast<TReport*>(m_report.get()), static_cast<TReport*>(other.get())}) {
        auto hub = std::make_unique<RecordingSheet>(shown);
        RecordingSheet& sheet = *hub;
        InstallSeam<IWorkbookSeam>(App::Instance(), std::move(hub));
        Ole().SetIconic(true);
        Ole().SetObjectStream(ObjectStream("a.txt", "a"));
        if (shown == m_report.get()) {
            // Setting the icon mode and then the object gives two invalidations, the first of them
            // for this cell's main cell.
            ASSERT_EQ(sheet.Invalidated.size(), 2u);
            EXPECT_EQ(sheet.Invalidated[0], Cell().MainCell);
        } else {
            EXPECT_TRUE(sheet.Invalidated.empty());
        }
    }
}

// An image service that records what it was asked.
struct RecordingImageService : ui::IImageService {
    void SaveAsBitmap(std::string_view bytes, ui::TImageFormat format, const std::string& fileName) override
    {
        Saved.push_back({std::string(bytes), format, fileName});
    }
    struct Call {
        std::string bytes;
        ui::TImageFormat format;
        std::string fileName;
    };
    std::vector<Call> Saved;
};

TEST(PictureTest, PaintAndSaveAsBitmapHandTheGraphicOnInItsForm)
{
    App app;
    auto service = std::make_unique<RecordingImageService>();
    RecordingImageService& saved = *service;
    ui::InstallImageService(std::move(service));

    // A default picture neither paints nor reaches the image service.
    TRPpicture none;
    RecordingCanvas empty;
    none.Paint(empty, TRect{0, 0, 10, 10});
    none.SaveAsBitmap("/tmp/none.bmp");
    EXPECT_EQ(empty.Ops(), "");
    EXPECT_TRUE(saved.Saved.empty());

    const std::pair<std::uint8_t, ui::TImageFormat> kinds[] = {
        {TRPpicture::gkBitmap, ui::TImageFormat::Bitmap},
        {TRPpicture::gkIcon, ui::TImageFormat::Icon},
        {TRPpicture::gkMetafile, ui::TImageFormat::Metafile},
        {TRPpicture::gkJpeg, ui::TImageFormat::Jpeg},
    };
    // Each graphic kind is handed on with its matching format, drawn and clipped to the given
    // rectangle. SaveAsBitmap passes that format and the path to the service.
    for (const auto& [kind, format] : kinds) {
        SCOPED_TRACE(int(kind));
        TRPpicture picture;
        picture.GraphicKind = kind;
        picture.Graphic = "graphic bytes";
        RecordingCanvas canvas;
        picture.Paint(canvas, TRect{5, 6, 50, 60});
        ASSERT_EQ(canvas.Ops(), "image");
        EXPECT_EQ(canvas.Calls()[0].format, format);
        EXPECT_EQ(canvas.Calls()[0].rect, (TRect{5, 6, 50, 60}));
        EXPECT_EQ(canvas.Calls()[0].clip, (TRect{5, 6, 50, 60}));
        EXPECT_EQ(canvas.Calls()[0].text, "graphic bytes");
        picture.SaveAsBitmap("/tmp/p.bmp");
        ASSERT_FALSE(saved.Saved.empty());
        EXPECT_EQ(saved.Saved.back().format, format);
        EXPECT_EQ(saved.Saved.back().fileName, "/tmp/p.bmp");
    }
}

// ---- picture records ----

std::string Int32Le(std::int32_t v)
{
    // The value is cast to unsigned first, so a negative value gives its two's complement bytes,
    // lowest byte first: -2 becomes FE FF FF FF.
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
    return out;
}

std::unique_ptr<TRPpicture> Picture(const std::string& name, std::int32_t value, std::uint8_t kind,
                                    const std::string& graphic)
{
    auto p = std::make_unique<TRPpicture>();
    p->Name = name;
    p->Value = value;
    p->GraphicKind = kind;
    p->Graphic = graphic;
    return p;
}

TEST(PictureRecordTest, BytesPerKind)
{
    // A BMP file of 18 bytes: "BM", its length 18 at offset 2, then whatever follows in the header.
    const std::string bmp = std::string("BM", 2) + Int32Le(18) + std::string(12, '\x07');
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::string graphic;
        std::string afterKind;  // what follows the kind byte
    };
    // Each record is the name, a NUL, the value as four little-endian bytes and the kind byte. A
    // bitmap then needs no length of its own since its header carries one. The other kinds put a
    // length before the bytes, and an icon repeats it after them.
    const Case cases[] = {
        {"bitmap: the file, whose header gives its length", TRPpicture::gkBitmap, bmp, bmp},
        {"icon: length, bytes, length again", TRPpicture::gkIcon, "ICON", Int32Le(4) + "ICON" + Int32Le(4)},
        {"metafile: length, bytes", TRPpicture::gkMetafile, "WMF!!", Int32Le(5) + "WMF!!"},
        {"jpeg: length, bytes", TRPpicture::gkJpeg, "\xFF\xD8\xFF", Int32Le(3) + "\xFF\xD8\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lib::TMemoryStream out;
        WritePictureRecord(*Picture("图", -2, c.kind, c.graphic), out);
        const std::string expected = std::string("\xCD\xBC\0", 3) + Int32Le(-2) +
                                     std::string(1, static_cast<char>(c.kind)) + c.afterKind;
        EXPECT_EQ(out.Bytes(), expected);

        // Read back with a second record behind it: the reader stops where the first one ends.
        TPictureList list;
        list.emplace_back("old", Picture("old", 0, TRPpicture::gkJpeg, "x"));
        // A count of 2, then the same record twice. Reading the second one correctly shows the
        // first read took exactly its own bytes, and the old entry is replaced rather than kept.
        lib::TMemoryStream in(Int32Le(2) + expected + expected);
        ReadPictureList(list, in);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1].first, "图");
        EXPECT_EQ(list[1].second->Value, -2);
        EXPECT_EQ(list[1].second->GraphicKind, c.kind);
        EXPECT_EQ(list[1].second->Graphic, c.graphic);
    }
}

TEST(PictureRecordTest, EmptyListsAndDamagedRecords)
{
    TPictureList list;
    lib::TMemoryStream out;
    WritePictureList(list, out);
    // An empty list writes only the count 0, and reading that count back empties a list that held
    // an entry.
    EXPECT_EQ(out.Bytes(), Int32Le(0));
    list.emplace_back("old", Picture("old", 0, TRPpicture::gkJpeg, "x"));
    lib::TMemoryStream in(out.Bytes());
    ReadPictureList(list, in);
    EXPECT_TRUE(list.empty());

    // A record head of name "p", its NUL and value 0, which comes before the kind byte of each
    // damaged case.
    const std::string head = std::string("p\0", 2) + Int32Le(0);
    // Kind 4 is not among the tested kinds. The icon's trailing length 3 disagrees with the 2
    // before it, the bitmap does not start with BM, and the jpeg claims 100 bytes with only 3
    // present.
    const std::pair<const char*, std::string> damaged[] = {
        {"unknown kind", head + "\x04"},
        {"icon lengths differ", head + "\x01" + Int32Le(2) + "ab" + Int32Le(3)},
        {"bitmap that is none", head + "\x00" + "XX" + Int32Le(14) + std::string(8, '\0')},
        {"cut jpeg", head + "\x03" + Int32Le(100) + "abc"},
    };
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        // Each damaged record follows a count of 1, and every one must make the reader throw.
        lib::TMemoryStream bad(Int32Le(1) + bytes);
        EXPECT_THROW(ReadPictureList(list, bad), Exception);
    }
}

}  // namespace
}  // namespace qs::api
