// Task packages and server task packages: written from a real task folder, read back by the program and by
// an independent reader, and hostile packages refused without touching the target folder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/FileUnZip.h"
#include "lib/FileZip.h"
#include "lib/OptionText.h"
#include "lib/Stream.h"
#include "lib/Texts.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/seams/TransportSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "tests/transport/peers/RecordingProgress.h"
#include "transport/PackageReportFile.h"
#include "transport/TaskPackage.h"
#include "transport/Texts.h"

namespace qs::transport {
namespace {

namespace stdfs = std::filesystem;
namespace ts = qs::test;
namespace peers = qs::transport::test;
using ts::TempDir;

// Maps every path under root, made relative and written with forward slashes, to "/" for a folder
// or to the file's bytes. Two snapshots are equal only when no file or folder was added, removed
// or changed, which is how the hostile tests show that extraction wrote nothing.
std::map<std::string, std::string> Snapshot(const stdfs::path& root)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : stdfs::recursive_directory_iterator(root))
        entries[stdfs::relative(entry.path(), root).generic_string()] =
            entry.is_directory() ? "/" : ts::ReadFileBytes(entry.path());
    return entries;
}

// Linear search that is true when name occurs at least once in names.
bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The sample task with resource files of every kind, an analysis sheet whose cells keep values per
// period, and a private temporary folder so that what packing leaves behind shows.
class TaskPackageTest : public ::testing::Test {
protected:
    // Installs the scripted UI, then the transport and package parts, into app. It builds the
    // sample task in dir and adds the resource files, the two settings files and the analysis
    // sheet S before any test packs the task.
    void SetUp() override
    {
        ts::InstallScriptedUi();
        Install(app);
        packages::Install(app);
        sample::MakeSampleTask(dir.Str());
        // Each file holds its own relative name as content, so an extracted file shows which entry
        // it came from: for example, "_Resource/t.CO" holds the bytes "_Resource/t.CO".
        for (const char* name : {"_Resource/t.CO", "_Resource/t.conf", "_Resource/t.dbf", "_Resource/noext",
                                 "_Resource/skins/k/1.png", "_Resource/note/填报说明.doc", "_Chart/c1.cht",
                                 "_Resource/source/r.script", "_Resource/dest/w.script",
                                 "_Resource/exceldata/e.xls", "_Resource/_olap/m.olap"})
            dir.WriteFile(name, name);
        // Both settings files are given content here so that the unpack test can see that they
        // come out empty.
        dir.WriteFile("_Resource/sdmsDataPath.ini", "path=somewhere");
        dir.WriteFile("_Resource/analyse.ini", "[x]");
        task = api::TTask::Open(dir.Str() + "TASK.PRJ", true);
        // The '=' inside the caption makes the header writer quote it, and the expected comment
        // carries caption="年报=2024".
        task->Caption = "年报=2024";
        auto sheet = api::MakeOwned<api::TcalcRpf>(task.get());
        sheet->Name = "S";
        sheet->Kind = api::rkFormatCal;
        sheet->SetGridSize(1, 1);
        api::TMainCell& cell = *sheet->GetCell(0, 0)->MainCell();
        cell.Kind = api::mkText;
        cell.Text = "合计";
        // "Value" and the period code "2024----" are the keys that packing strips from the sheet,
        // while "note=kept" must survive.
        cell.Props = "Value=5;2024----=7;note=kept";
        // The task takes ownership of the sheet, and S.RPF goes into a package only when the
        // analyser is published.
        task->AddReport(api::AdoptOwned<api::TReport>(std::move(sheet)));
    }

    App app;
    TempDir dir, out, tmp;
    // Members are built in declaration order, so tmp exists before TMPDIR points at it. TMPDIR
    // stays set for the fixture's lifetime, so stdfs::is_empty(tmp.Path()) shows whether packing
    // left staging files behind.
    ts::ScopedEnv tmpdir{"TMPDIR", tmp.Path().string()};
    std::unique_ptr<api::TTask> task;
};

// The header read by the program matches the task's register info. The independent reader sees the
// archive comment as CRLF-separated key=value lines, with the caption quoted and parentMV and
// sourceMV present but empty.
TEST_F(TaskPackageTest, HeaderReadsBackAndQuotesWhatMustBeQuoted)
{
    // The folder "sub" does not exist yet and the file name is not ASCII. Writing and reading the
    // header must still succeed.
    const std::string file = out.Str() + "sub/任务.QZW";
    WriteTaskPackage(*task, file, nullptr, "isPublishAnalyser=false");

    TTaskPackageHeader header;
    ReadTaskPackageHeader(file, header);
    EXPECT_EQ(header.id, kTaskPackageId);
    EXPECT_EQ(header.guid, task->RegInfo->Guid);
    EXPECT_EQ(header.majorVersion, task->RegInfo->MajorVersion);
    EXPECT_EQ(header.minorVersion, task->RegInfo->MinorVersion);
    EXPECT_EQ(header.isinHerited, task->RegInfo->IsInherited);
    EXPECT_EQ(header.caption, "年报=2024");
    // taskdir holds only the last component of the task folder, not a full path.
    EXPECT_EQ(header.taskdir, dir.Path().filename().string());

    const peers::TPackageListing listing = peers::ReadPackageIndependently(file);
    // "zipfile" is the kind of archive the independent reader recognised. The server package below
    // reports "guid" instead.
    EXPECT_EQ(listing.Kind, "zipfile");
    EXPECT_EQ(listing.Comment,
              "id=quillstack task.\r\nguid=" + task->RegInfo->Guid + "\r\nmajorVersion=" +
                  task->RegInfo->MajorVersion + "\r\nminorVersion=" + task->RegInfo->MinorVersion +
                  "\r\nisinHerited=" + (task->RegInfo->IsInherited ? "true" : "false") +
                  "\r\ncaption=\"年报=2024\"\r\ntaskdir=" + header.taskdir + "\r\nparentMV=\r\nsourceMV=");
}

TEST_F(TaskPackageTest, UnpackedPackageHoldsTheChosenFilesAndEmptiedSettings)
{
    // The same task is packed twice: without the analysis and with isPublishAnalyser=true.
    for (const bool withAnalysis : {false, true}) {
        SCOPED_TRACE(withAnalysis);
        const std::string file = out.Str() + (withAnalysis ? "a.QZW" : "b.QZW");
        WriteTaskPackage(*task, file, nullptr, withAnalysis ? "isPublishAnalyser=true" : "");
        const std::vector<std::string> names = peers::ReadPackageIndependently(file).Names();
        // Entry names use backslashes, and task.prj and task.ini must come first and second, in
        // that order.
        EXPECT_EQ(names.front(), "task.prj");
        EXPECT_EQ(names[1], "task.ini");
        for (const char* packed :
             {"_Resource\\t.CO", "_Resource\\t.conf", "_Resource\\skins\\k\\1.png",
              "_Resource\\note\\填报说明.doc", "_Chart\\c1.cht", "desktop.ini", "_Resource\\source\\r.script",
              "_Resource\\dest\\w.script", "_Resource\\exceldata\\e.xls", "_Reports\\B1.RPF"})
            EXPECT_TRUE(Contains(names, packed)) << packed;
        // The .dbf file and the file without an extension stay out of the desktop package, while
        // the server package takes the whole resource folder, t.dbf included.
        for (const char* left : {"_Resource\\t.dbf", "_Resource\\noext"})
            EXPECT_FALSE(Contains(names, left)) << left;
        // The OLAP model and sheet S are packed only together with the analysis.
        EXPECT_EQ(Contains(names, "_Resource\\_olap\\m.olap"), withAnalysis);
        EXPECT_EQ(Contains(names, "_Reports\\S.RPF"), withAnalysis);

        TempDir target;
        peers::TRecordingProgress progress;
        // The settings files are still extracted but hold nothing, while an ordinary resource
        // keeps its bytes.
        ExtractTaskPackage(file, nullptr, target.Str(), &progress);
        EXPECT_EQ(ts::ReadFileBytes(target / "_Resource/sdmsDataPath.ini"), "");
        EXPECT_EQ(ts::ReadFileBytes(target / "_Resource/analyse.ini"), "");
        EXPECT_EQ(ts::ReadFileBytes(target / "_Resource/t.CO"), "_Resource/t.CO");
        // A task opened from the extracted copy keeps the GUID and the basic report B1.
        auto copy = api::TTask::Open(target.Str() + "task.prj", true);
        EXPECT_EQ(copy->RegInfo->Guid, task->RegInfo->Guid);
        EXPECT_NE(copy->FindReport("B1"), nullptr);
        if (withAnalysis) {
            // The sheet travels without its values; the open task keeps them.
            api::TcalcRpf unpacked(task.get());
            unpacked.LoadFromFile((target / "_Reports/S.RPF").string());
            const std::string props = unpacked.GetCell(0, 0)->MainCell()->Props;
            EXPECT_EQ(props.find("Value"), std::string::npos) << props;
            EXPECT_EQ(props.find("2024----"), std::string::npos) << props;
            EXPECT_NE(props.find("note=kept"), std::string::npos) << props;
            // find returning 0 means the in-memory Props still begins with "Value=5", so stripping
            // worked only on the packed copy.
            EXPECT_EQ(task->FindReport("S")->GetCell(0, 0)->MainCell()->Props.find("Value=5"), 0u);
        }
    }
    // Nothing of the packing stays in the temporary folder.
    EXPECT_TRUE(stdfs::is_empty(tmp.Path()));
}

// When packing fails for lack of desktop.ini, the error names a missing file. The older file at
// the target path keeps its bytes "older", and no staging file remains in tmp.
TEST_F(TaskPackageTest, MissingDesktopIniLeavesNoPackage)
{
    const std::string file = out.Str() + "t.QZW";
    out.WriteFile("t.QZW", "older");
    // desktop.ini is one of the entries that every desktop package carries, as the listing check
    // above expects.
    stdfs::remove(dir / "desktop.ini");
    const std::string message = ts::MessageOf([&] { WriteTaskPackage(*task, file, nullptr, ""); });
    EXPECT_NE(message.find(lib::texts::kNotExists), std::string::npos) << message;
    EXPECT_EQ(ts::ReadFileBytes(file), "older");
    EXPECT_TRUE(stdfs::is_empty(tmp.Path()));
}

// The cases fix which report files the server package holds. Flags 7 give both basic and analysis
// sheets, while 5 and 9 give basic sheets only. The extra sheet DYN never appears as a JLX or
// inside the inner package.
TEST_F(TaskPackageTest, ServerPackageEntriesPerFlags)
{
    // A dynamic analysis's sheet reaches the server only inside the inner package.
    auto dynamic = api::MakeOwned<api::TcalcRpf>(task.get());
    dynamic->Name = "DYN";
    dynamic->Kind = api::rkFormatCal;
    dynamic->SetGridSize(1, 1);
    dynamic->UseSubstitute = 1;
    // The sheet is added to AnalysisReports directly rather than through AddReport.
    task->AnalysisReports.push_back(api::TReportItem{"DYN", api::AdoptOwned<api::TReport>(std::move(dynamic))});

    struct Case {
        std::uint8_t flags;
        bool basic, analysis;
    };
    for (const Case c : {Case{7, true, true}, Case{5, true, false}, Case{9, true, false}}) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        // With an empty target name the call creates the package itself and returns its path. The
        // test removes it at once so that tmp can be checked empty.
        const std::string file = BuildServerTaskPackage(*task, nullptr, c.flags, "");
        const TempDir inner;
        const peers::TPackageListing listing =
            peers::ReadPackageIndependently(file, "\\_Resource\\QVF.QZW", inner.Str() + "QVF.QZW");
        stdfs::remove(file);
        EXPECT_EQ(listing.Kind, "guid");
        const std::vector<std::string> names = listing.Names();
        ASSERT_GE(names.size(), 3u);
        // Server entry names start with a backslash, unlike the desktop entries.
        EXPECT_EQ(names[0], "\\Task.TSK");
        EXPECT_EQ(names[1], "\\_Reports");
        EXPECT_EQ(Contains(names, "\\_Reports\\B1.JLX"), c.basic);
        EXPECT_EQ(Contains(names, "\\_Reports\\S.JLX"), c.analysis);
        EXPECT_FALSE(Contains(names, "\\_Reports\\DYN.JLX"));
        EXPECT_TRUE(Contains(names, "\\_Resource\\t.dbf"));  // the resource folder goes whole
        EXPECT_TRUE(Contains(names, "\\_Resource\\QVF.QZW"));

        TTaskPackageHeader innerHeader;
        ReadTaskPackageHeader(inner.Str() + "QVF.QZW", innerHeader);
        EXPECT_EQ(innerHeader.guid, task->RegInfo->Guid);
        const std::vector<std::string> innerNames =
            peers::ReadPackageIndependently(inner.Str() + "QVF.QZW").Names();
        EXPECT_EQ(Contains(innerNames, "_Reports\\S.RPF"), c.analysis);
        EXPECT_FALSE(Contains(innerNames, "_Reports\\DYN.RPF"));

        // The header fields are read from the archive comment. majorVersion here carries the
        // task's structure hash rather than RegInfo's MajorVersion.
        EXPECT_EQ(lib::ReadOption(listing.Comment, "id"), kServerTaskPackageId);
        EXPECT_EQ(lib::ReadOption(listing.Comment, "majorVersion"), task->CalcStructureHash());
        EXPECT_EQ(lib::ReadOption(listing.Comment, "name"), task->Name);
        // Only checked to be non-empty, since its value depends on the clock.
        EXPECT_FALSE(lib::ReadOption(listing.Comment, "Date").empty());
    }
    // The staging folders and the temporary package are gone.
    EXPECT_TRUE(stdfs::is_empty(tmp.Path()));
}

// The progress reports cancellation before the build starts, so the call throws "cancel". Neither
// the requested .JWT file nor anything in tmp may remain.
TEST_F(TaskPackageTest, CancelledServerPackageLeavesNothing)
{
    peers::TRecordingProgress progress;
    progress.cancelled = true;
    const std::string file = out.Str() + "task.JWT";
    EXPECT_EQ(ts::MessageOf([&] { BuildServerTaskPackage(*task, &progress, 7, file); }), "cancel");
    EXPECT_FALSE(stdfs::exists(file));
    EXPECT_TRUE(stdfs::is_empty(tmp.Path()));
}

// ---- hostile packages ----

struct RawEntry {
    // name is stored as given; size and again are the two size fields written one after the other,
    // and bytes is the payload, whose length need not match either of them.
    std::string name;
    std::int32_t size = 0, again = 0;
    std::string bytes;
};

// Writes value as four little-endian bytes: 3 gives 03 00 00 00, and 0x7FFFFFFF gives FF FF FF 7F.
std::string Int32(std::int32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A "zipfile" archive as a hostile writer could make it: whatever names and sizes, optionally cut short.
std::string RawPackage(const std::vector<RawEntry>& entries, std::string_view info = "size=3",
                       std::size_t keep = std::string::npos)
{
    // The plain layout is: header text, NUL, info text (the declared total "size=..."), NUL, then
    // for each entry its name, NUL, size, again and bytes. A final NUL ends the list.
    std::string plain = "id=quillstack task.\r\nguid={G}" + std::string(1, '\0') + std::string(info) + '\0';
    for (const RawEntry& e : entries) plain += e.name + '\0' + Int32(e.size) + Int32(e.again) + e.bytes;
    plain += '\0';
    // compressBound gives the worst-case length, and compress then lowers length to the real
    // compressed size.
    uLongf length = compressBound(static_cast<uLong>(plain.size()));
    std::string packed(length, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
             static_cast<uLong>(plain.size()));
    // keep cuts the compressed stream, so for example keep = 40 leaves 40 bytes and the reader
    // runs out of data in mid-stream. npos keeps everything.
    packed.resize(std::min<std::size_t>(length, keep));
    // The archive is the magic text, a NUL and the compressed body.
    return std::string(lib::kZipFileMagic) + '\0' + packed;
}

// Each case writes a package next to a target folder that already holds keep.txt. Extraction must
// throw, and the whole root, package and target alike, must be byte-for-byte unchanged. A good
// entry placed before a bad one must therefore not be written either.
TEST(TaskPackageHostile, RefusedWithTheTargetUntouched)
{
    App app;
    // A well-formed entry: both size fields 3 and exactly three bytes.
    const RawEntry good{"_Resource\\a.txt", 3, 3, "abc"};
    std::vector<RawEntry> many(30, good);
    // The names f0 to f29 are distinct, so only their count of 30 can cause the refusal.
    for (std::size_t i = 0; i < many.size(); ++i) many[i].name = "f" + std::to_string(i);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"parent", RawPackage({good, {"..\\x", 3, 3, "abc"}})},
        {"deeper parent", RawPackage({{"_Resource\\..\\..\\x", 3, 3, "abc"}})},
        {"absolute", RawPackage({good, {"/abs", 3, 3, "abc"}})},
        {"drive", RawPackage({{"C:\\x", 3, 3, "abc"}})},
        {"sizes disagree", RawPackage({{"a.txt", 3, 4, "abc"}})},
        {"negative size", RawPackage({{"a.txt", -3, -3, ""}})},
        {"huge size", RawPackage({{"a.txt", 0x7FFFFFFF, 0x7FFFFFFF, "abc"}})},
        {"more bytes than allowed", RawPackage({{"a.txt", 200, 200, std::string(200, 'x')}})},
        {"declared too large", RawPackage({good}, "size=100000")},
        {"too many entries", RawPackage(many)},
        {"cut short", RawPackage({good, {"b.txt", 3000, 3000, std::string(3000, 'y')}}, "size=3003", 40)},
        {"not an archive", "plain text"},
    };
    // The cases read these as at most 20 entries and at most 100 bytes. Thirty entries, a 200-byte
    // entry and a declared size of 100000 each go past one of them.
    const TTaskPackageLimits limits{20, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        root.WriteFile("pkg.QZW", c.bytes);
        root.WriteFile("target/keep.txt", "mine");
        const auto before = Snapshot(root.Path());
        // MessageOf yields "(no error)" when nothing is thrown, so this demands a thrown error.
        EXPECT_NE(ts::MessageOf([&] {
                      ExtractTaskPackage(root.Str() + "pkg.QZW", nullptr, root.Str() + "target/", nullptr,
                                         limits);
                  }),
                  "(no error)");
        EXPECT_EQ(Snapshot(root.Path()), before);
    }
}

// A real archive whose comment is "id=quillstack task", without the trailing "." and CRLF lines
// the writer emits. It is refused with a different message by the header reader and by the
// extractor. Plain text is refused as no archive, and the target folder is never created.
TEST(TaskPackageHostile, OtherHeadersRefusedByBothReaders)
{
    App app;
    TempDir root;
    lib::TMemoryStream bytes;
    {
        lib::FileZip_old::TFileZip zip(bytes);
        zip.SetComment("id=quillstack task");
        // The inner scope ends the zip writer before the stream's bytes are written to disk.
        zip.Save();
    }
    root.WriteFile("other.QZW", bytes.Bytes());
    root.WriteFile("plain.QZW", "not an archive at all");
    TTaskPackageHeader header;
    EXPECT_EQ(ts::MessageOf([&] { ReadTaskPackageHeader(root.Str() + "other.QZW", header); }),
              texts::kBadTaskPackage);
    EXPECT_EQ(ts::MessageOf(
                  [&] { ExtractTaskPackage(root.Str() + "other.QZW", nullptr, root.Str() + "t/", nullptr); }),
              texts::kNotATaskPackage);
    EXPECT_EQ(ts::MessageOf([&] { ReadTaskPackageHeader(root.Str() + "plain.QZW", header); }),
              lib::texts::kNotAnArchive);
    EXPECT_FALSE(stdfs::exists(root / "t"));
}

// A fresh App has no transport seam until Install fills it.
TEST(TransportInstall, FillsTheTransportSeam)
{
    App app;
    EXPECT_FALSE(SeamInstalled<api::ITransportSeam>());
    Install(app);
    EXPECT_TRUE(SeamInstalled<api::ITransportSeam>());
}

// Value keys are removed whatever their case. With type 0 the period code "2024----" is removed.
// With type 1 monthly codes such as "202401--" are removed but the yearly code is kept. A
// semicolon inside quotes does not split a property, and an empty input stays empty.
TEST(PackageReportFile, StripCellValuesTable)
{
    struct Case {
        const char* props;
        int bbqType;
        const char* kept;
    };
    const Case cases[] = {
        {"Value=5;2024----=7;note=kept", 0, "note=kept"},
        {"value=5;Pc=0", 0, "Pc=0"},
        {"202401--=1;202402--=2;bkColor=3", 1, "bkColor=3"},
        {"2024----=1;x=\"a;b\"", 1, "2024----=1;x=\"a;b\""},  // a yearly code is no monthly period
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripCellValues(c.props, c.bbqType), c.kept) << c.props;
}

}  // namespace
}  // namespace qs::transport
