// The "zipfile" archive: its bytes, round trips through the writer and the reader, and a reader that
// stays inside its target folder and leaves no broken file behind on damaged input.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/FileUnZip.h"
#include "lib/FileZip.h"
#include "lib/Progress.h"
#include "lib/Stream.h"
#include "platform/encoding/Gbk.h"
#include "tests/lib/FileZipTestSupport.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"

namespace qs::lib {
namespace {

namespace stdfs = std::filesystem;
using namespace ziptest;
using test::MessageOf;

// Writes the archive of everything below `dir` (AddDir with an empty stored folder) into bytes.
std::string ArchiveOfFolder(const test::TempDir& dir, TProgress* progress = nullptr)
{
    TMemoryStream out;
    {
        FileZip_old::TFileZip zip(out);
        zip.SetProgress(progress);
        zip.AddDir(dir.Str(), "", true, "");
        zip.Save();
    }
    return out.Bytes();
}

void ExtractAllBytes(const std::string& archive, const std::string& dest, TProgress* progress = nullptr)
{
    TMemoryStream in(archive);
    TFileUnZip unzip(in);
    unzip.SetProgress(progress);
    unzip.ExtractAll(dest);
}

TEST(FileZipOld, SmallArchiveByteForByte)
{
    test::TempDir dir;
    dir.WriteFile("a.txt", "xyz");
    dir.WriteFile("报表.rpf", "");
    TMemoryStream out;
    out.WriteBuffer("HEAD");  // the archive starts where the stream stands
    {
        FileZip_old::TFileZip zip(out);
        zip.SetComment("备份");
        zip.AddFile((dir / "a.txt").string(), "");  // stored under its bare name
        zip.AddFile((dir / "报表.rpf").string(), "_Reports\\报表.RPF");
        zip.Save();
    }
    const std::string& bytes = out.Bytes();
    // "HEAD", the 21-character magic and its NUL, uncompressed.
    ASSERT_EQ(bytes.substr(0, 26), std::string("HEAD") + "zipfile{ID:#%$^&@(!*}" + '\0');
    // Then one zlib stream: the comment in GBK and NUL, "size=" with the total (3 + 0) and NUL, and per
    // file its stored name in GBK, NUL, the size twice as little-endian 32-bit integers and the bytes.
    const std::string expected = enc::Utf8ToGbk("备份") + '\0' + "size=3" + '\0' + "a.txt" + '\0' +
                                 std::string("\x03\0\0\0\x03\0\0\0", 8) + "xyz" +
                                 enc::Utf8ToGbk("_Reports\\报表.RPF") + '\0' + std::string(8, '\0');
    EXPECT_EQ(Inflate(bytes.substr(26)), expected);
    EXPECT_EQ(enc::Utf8ToGbk("备份"), "\xB1\xB8\xB7\xDD");
}

TEST(FileZipOld, EmptyArchiveHoldsOnlyCommentAndInfo)
{
    TMemoryStream out;
    {
        FileZip_old::TFileZip zip(out);
        zip.Save();
    }
    EXPECT_EQ(Inflate(out.Bytes().substr(22)), std::string("\0size=0\0", 8));
    TMemoryStream in(out.Bytes());
    TFileUnZip unzip(in);
    EXPECT_EQ(unzip.GetComment(), "");
    EXPECT_EQ(unzip.GetInfo(), "size=0");
    test::TempDir dest;
    EXPECT_FALSE(unzip.ExtractNext(dest.Str()));
}

TEST(FileZipOld, FolderRoundTripWithGbkNamesEmptyAndLargeFiles)
{
    test::TempDir src;
    src.WriteFile("_Reports/报表一.RPF", "report one");
    src.WriteFile("_Resource/代码/空.cod", "");
    src.WriteFile("large.bin", NoiseBytes(1000000));  // many compressor buffers and copy blocks
    src.WriteFile("task.prj", "task");
    const std::string archive = ArchiveOfFolder(src);

    // Names are GBK inside the archive.
    EXPECT_NE(Inflate(archive.substr(22)).find(enc::Utf8ToGbk("\\_Reports\\报表一.RPF") + '\0'),
              std::string::npos);

    test::TempDir dest;
    ExtractAllBytes(archive, dest.Str());
    EXPECT_EQ(TreeOf(dest.Path()), TreeOf(src.Path()));
}

TEST(FileZipOld, CopiesInBlocksOf61440BytesAndReportsThem)
{
    test::TempDir src;
    src.WriteFile("f.bin", std::string(150000, 'q'));
    TRecordingProgress packing;
    const std::string archive = ArchiveOfFolder(src, &packing);
    EXPECT_EQ(packing.steps, (std::vector<int>{61440, 61440, 27120}));
    EXPECT_EQ(packing.ranges, (std::vector<std::pair<int, int>>{{1, 150000}}));
    EXPECT_EQ(packing.texts, std::vector<std::string>{"1:正在压缩文件..."});
    EXPECT_EQ(packing.log, std::vector<std::string>{src.Str() + "f.bin"});

    test::TempDir dest;
    TRecordingProgress unpacking;
    ExtractAllBytes(archive, dest.Str(), &unpacking);
    EXPECT_EQ(unpacking.steps, (std::vector<int>{61440, 61440, 27120}));
    EXPECT_EQ(unpacking.ranges, (std::vector<std::pair<int, int>>{{1, 150000}}));
    EXPECT_EQ(unpacking.texts, (std::vector<std::string>{"1:正在解压缩包...", "1:解压缩包完毕"}));
    EXPECT_EQ(unpacking.log, std::vector<std::string>{dest.Str() + "f.bin"});
}

TEST(FileZipOld, AddDirFiltersByExtensionText)
{
    test::TempDir src;
    for (const char* name : {"a.cod", "b.COD", "c.txt", "d.dbf", "noext", "sub/e.cod"})
        src.WriteFile(name, name);
    TMemoryStream out;
    {
        FileZip_old::TFileZip zip(out);
        zip.AddDir(src.Str(), "_Resource", false, ".COD.txt");
        zip.Save();
    }
    test::TempDir dest;
    ExtractAllBytes(out.Bytes(), dest.Str());
    EXPECT_EQ(TreeOf(dest.Path()), (std::map<std::string, std::string>{{"_Resource", "<dir>"},
                                                                       {"_Resource/a.cod", "a.cod"},
                                                                       {"_Resource/b.COD", "b.COD"},
                                                                       {"_Resource/c.txt", "c.txt"}}));
}

TEST(FileZipOld, MissingAndOversizedFilesAreRefusedWhenQueued)
{
    test::TempDir dir;
    TMemoryStream out;
    FileZip_old::TFileZip zip(out);
    const std::string missing = dir.Str() + "gone.txt";
    EXPECT_EQ(MessageOf([&] { zip.AddFile(missing, ""); }), missing + " not Exists!");
    // A sparse file just past the largest size the 32-bit fields can state.
    const stdfs::path huge = dir / "huge.bin";
    {
        std::FILE* f = std::fopen(huge.c_str(), "wb");
        std::fclose(f);
    }
    stdfs::resize_file(huge, 0x80000000ull);
    EXPECT_EQ(MessageOf([&] { zip.AddFile(huge.string(), ""); }),
              huge.string() + " is too large for the archive!");
    EXPECT_EQ(zip.TotalSize(), 0);
}

TEST(FileUnZip, NamesWithoutLeadingBackslashAndNestedFolders)
{
    const std::string archive = HandMadeArchive(
        {{"plain.txt", 1, 1, "p"}, {enc::Utf8ToGbk("一\\二\\深.txt"), 2, 2, "dd"}, {"\\Root.txt", 0, 0, ""}});
    test::TempDir dest;
    std::vector<std::string> paths;
    TMemoryStream in(archive);
    TFileUnZip unzip(in);
    std::string path;
    while (unzip.ExtractNextNamed(dest.Str(), path)) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{dest.Str() + "plain.txt", dest.Str() + "一/二/深.txt",
                                               dest.Str() + "Root.txt"}));
    EXPECT_EQ(TreeOf(dest.Path()), (std::map<std::string, std::string>{{"plain.txt", "p"},
                                                                       {"一", "<dir>"},
                                                                       {"一/二", "<dir>"},
                                                                       {"一/二/深.txt", "dd"},
                                                                       {"Root.txt", ""}}));
}

TEST(FileUnZip, NotAnArchive)
{
    for (const std::string& bytes :
         {std::string(), std::string("zipfile{ID:#%$^&@(!*}"), std::string("zipfile{ID:#%$^&@(!*}x") + '\0',
          std::string("PK\x03\x04 other")}) {
        TMemoryStream in(bytes);
        EXPECT_EQ(MessageOf([&] { TFileUnZip unzip(in); }), "此文件不是一个压缩文件") << bytes;
    }
}

// Names that would reach outside the target folder; each is refused before anything is written.
TEST(FileUnZip, HostileNamesAreRefused)
{
    for (const char* name :
         {"..\\evil.txt", "\\..\\evil.txt", "a\\..\\..\\evil.txt", "/tmp/evil.txt", "\\\\evil.txt",
          "\\/evil.txt", "C:\\evil.txt", "c:evil.txt", "a\\..\\evil.txt", "sub\\"}) {
        test::TempDir root;
        const std::string dest = root.Str() + "dest/";
        stdfs::create_directory(dest);
        const std::string archive = HandMadeArchive({{name, 4, 4, "evil"}});
        EXPECT_EQ(MessageOf([&] { ExtractAllBytes(archive, dest); }), std::string("unsafe file name: ") + name);
        EXPECT_EQ(TreeOf(root.Path()), (std::map<std::string, std::string>{{"dest", "<dir>"}})) << name;
    }
}

// An extraction that fails after earlier entries were read (into new folders, over an old file) leaves
// the target folder exactly as it was: no folder it made, no file it placed, the old file back. The
// folder-named entries fail at the end, when a file would take the place of a folder an earlier entry
// made, or at once, when the name itself ends with a separator; a size that disagrees fails on the way.
TEST(FileUnZip, AFailureHalfWayLeavesTheTargetFolderAsItWas)
{
    struct Case {
        const char* what;
        THandEntry last;
        const char* error;  // the start of the message
    };
    const Case cases[] = {
        {"a file named like a folder made before", {"\\sub", 1, 1, "x"}, "can not write file :"},
        {"an entry naming a folder", {"\\new\\", 1, 1, "x"}, "unsafe file name: "},
        {"sizes that disagree", {"\\c.txt", 1, 2, "xy"}, "unzip error,file size incorrect!"},
    };
    for (const Case& c : cases) {
        for (const bool destExists : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (destExists ? "" : ", into a new folder"));
            test::TempDir root;
            const std::string dest = root.Str() + "dest/";
            if (destExists) {
                stdfs::create_directories(dest + "keep");
                root.WriteFile("dest/a.txt", "old a");
            }
            const auto before = TreeOf(root.Path());
            const std::string archive = HandMadeArchive({{"\\a.txt", 5, 5, "new a"},
                                                         {"\\new\\deep\\b.txt", 1, 1, "b"},
                                                         {"\\keep\\k.txt", 1, 1, "k"},
                                                         {"\\sub\\empty", 0, 0, ""},
                                                         c.last});
            const std::string message = MessageOf([&] { ExtractAllBytes(archive, dest); });
            EXPECT_TRUE(message.starts_with(c.error)) << message;
            EXPECT_EQ(TreeOf(root.Path()), before);
        }
    }
}

TEST(FileUnZip, DisagreeingOrNegativeSizesLeaveTheOldFile)
{
    for (auto [size1, size2] : {std::pair{3, 4}, std::pair{-1, -1}}) {
        test::TempDir dest;
        dest.WriteFile("a.txt", "old");
        const std::string archive = HandMadeArchive({{"\\a.txt", size1, size2, "newx"}});
        EXPECT_EQ(MessageOf([&] { ExtractAllBytes(archive, dest.Str()); }),
                  "unzip error,file size incorrect!");
        EXPECT_EQ(TreeOf(dest.Path()), (std::map<std::string, std::string>{{"a.txt", "old"}}));
    }
}

// An archive cut short anywhere, or with any one byte changed, raises; every file of the target folder
// is then either as it was or complete, and no temporary file is left.
class DamagedArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        src.WriteFile("a.txt", "new a");
        src.WriteFile("b/长.bin", NoiseBytes(70000, 7));
        src.WriteFile("c.txt", "new c");
        archive = ArchiveOfFolder(src);
    }

    // Returns the error raised.
    std::string ExpectOnlyOldOrComplete(const std::string& bytes, const std::string& what)
    {
        test::TempDir dest;
        dest.WriteFile("a.txt", "old a");
        dest.WriteFile("b/长.bin", "old b");
        const std::string message = MessageOf([&] { ExtractAllBytes(bytes, dest.Str()); });
        EXPECT_NE(message, "(no error)") << what;
        const auto done = TreeOf(src.Path());
        const auto now = TreeOf(dest.Path());
        for (const auto& [name, content] : now) {
            if (content == "<dir>") continue;
            const bool old =
                (name == "a.txt" && content == "old a") || (name == "b/长.bin" && content == "old b");
            const auto it = done.find(name);
            EXPECT_TRUE(old || (it != done.end() && it->second == content)) << what << ": " << name;
        }
        return message;
    }

    test::TempDir src;
    std::string archive;
};

TEST_F(DamagedArchive, TruncatedAtManyPoints)
{
    ASSERT_GT(archive.size(), 70000u);
    for (std::size_t cut = 0; cut < archive.size(); cut += (cut < 400 ? 1 : 997)) {
        const std::string message =
            ExpectOnlyOldOrComplete(archive.substr(0, cut), "cut at " + std::to_string(cut));
        EXPECT_EQ(message, cut < 22 ? "此文件不是一个压缩文件" : "unzip error,archive truncated!") << cut;
    }
}

TEST_F(DamagedArchive, OneByteChanged)
{
    for (std::size_t at = 0; at < archive.size(); at += (at < 300 ? 1 : 1499)) {
        std::string bytes = archive;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        const std::string message = ExpectOnlyOldOrComplete(bytes, "byte changed at " + std::to_string(at));
        const bool archiveError =
            message == "此文件不是一个压缩文件" || message == "unzip error,archive truncated!" ||
            message == "unzip error,archive damaged!" || message == "unzip error,file size incorrect!" ||
            message.starts_with("unsafe file name: ");
        EXPECT_TRUE(archiveError) << at << ": " << message;
    }
}

TEST_F(DamagedArchive, CleanCompressedEndInsideAnEntry)
{
    // The compressed data is intact but stops after the first size field: nothing is left half-done.
    const std::string bytes = HandMadeArchive({{"\\a.txt", 5, 5, "new a"}, {"\\c.txt", 5, 5, "ne"}});
    ExpectOnlyOldOrComplete(bytes, "short last entry");
    EXPECT_EQ(MessageOf([&] {
                  test::TempDir dest;
                  ExtractAllBytes(bytes, dest.Str());
              }),
              "unzip error,archive truncated!");
}

TEST(FileZipCancel, WriterStopsAndLeavesTheOldArchive)
{
    test::TempDir src, out;
    src.WriteFile("big.bin", NoiseBytes(300000));
    const std::string target = out.Str() + "backup.zip";
    out.WriteFile("backup.zip", "previous archive");
    TRecordingProgress progress(100000);
    EXPECT_EQ(MessageOf([&] {
                  auto zip = FileZip_old::TFileZip::CreateFile(target);
                  zip->SetProgress(&progress);
                  zip->AddDir(src.Str(), "", true, "");
                  zip->Save();
              }),
              "cancel");
    EXPECT_EQ(progress.steps, (std::vector<int>{61440, 61440}));
    EXPECT_EQ(TreeOf(out.Path()), (std::map<std::string, std::string>{{"backup.zip", "previous archive"}}));
}

TEST(FileZipCancel, ReaderStopsWithoutAHalfFile)
{
    test::TempDir src, dest;
    src.WriteFile("a.txt", "first");
    src.WriteFile("z.bin", NoiseBytes(300000));
    const std::string archive = ArchiveOfFolder(src);
    TRecordingProgress progress(100000);
    EXPECT_EQ(MessageOf([&] { ExtractAllBytes(archive, dest.Str(), &progress); }), "cancel");
    // Files are put in place only once the whole archive was read: a.txt, done before, is not either.
    EXPECT_TRUE(TreeOf(dest.Path()).empty());
}

TEST(FileZipOld, WriterDroppedWithoutSaveLeavesNoFile)
{
    test::TempDir out;
    out.WriteFile("keep.zip", "kept");
    {
        auto zip = FileZip_old::TFileZip::CreateFile(out.Str() + "new.zip");
    }
    {
        auto zip = FileZip_old::TFileZip::CreateFile(out.Str() + "keep.zip");
    }
    EXPECT_EQ(TreeOf(out.Path()), (std::map<std::string, std::string>{{"keep.zip", "kept"}}));
}

TEST(FileZipOld, ArchiveFileRoundTrip)
{
    test::TempDir src, out, dest;
    src.WriteFile("x/y.txt", "y");
    {
        auto zip = FileZip_old::TFileZip::CreateFile(out.Str() + "pack.zip");
        zip->SetComment("注释");
        zip->AddDir(src.Str(), "", true, "");
        zip->Save();
    }
    auto unzip = TFileUnZip::CreateFile(out.Str() + "pack.zip");
    EXPECT_EQ(unzip->GetComment(), "注释");
    unzip->ExtractAll(dest.Str());
    EXPECT_EQ(TreeOf(dest.Path()), TreeOf(src.Path()));
}

}  // namespace
}  // namespace qs::lib
