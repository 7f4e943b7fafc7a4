// The GUID archive writer (never read by the program: its bytes are checked with zlib itself), and the
// progress interface driving both archive formats.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "lib/FileUnZip.h"
#include "lib/FileZip.h"
#include "lib/Stream.h"
#include "lib/uProgress.h"
#include "platform/encoding/Gbk.h"
#include "tests/lib/FileZipTestSupport.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"

namespace qs::lib {
namespace {

namespace stdfs = std::filesystem;
using namespace ziptest;
using test::MessageOf;

// The 38-character magic, written without a terminator at the very start of each archive.
constexpr std::string_view kMagic = "{EB71174D-FD89-468E-B932-42A8286CC745}";

TEST(GuidZip, SmallArchiveByteForByte)
{
    test::TempDir dir;
    dir.WriteFile("Task/a.txt", "xy");
    dir.WriteFile("Task/x;y.txt", "");
    dir.WriteFile("Task/报表.rpf", "z");
    ::chmod((dir / "Task/x;y.txt").c_str(), 0444);
    TMemoryStream out;
    {
        // The zip is kept in its own scope, so it is gone before the stream's bytes are checked.
        TFileZip zip(out);
        zip.SetComment("c");
        // The folder entry is stored as "\Task" with dir=true and sz=0, and it counts as an item.
        zip.AddFolderEntry(dir.Str() + "Task/", "Task");
        // The stored name gets a leading "\"; the missing file is not counted in count=4 or in
        // size=3.
        zip.AddFile(dir.Str() + "Task/a.txt", "Task\\a.txt");
        zip.AddFile(dir.Str() + "Task/x;y.txt", "");  // bare name, "\" put in front
        zip.AddFile(dir.Str() + "Task/报表.rpf", "\\T\\报表.rpf");
        zip.AddFile(dir.Str() + "Task/missing.txt", "");  // skipped without an error
        zip.Save();
    }
    const std::string& bytes = out.Bytes();
    // The 38-character magic without a terminator, then one zlib stream.
    ASSERT_EQ(bytes.substr(0, 38), kMagic);
    // Comment NUL; "size=" total (2 + 0 + 1) ";count=" items NUL; per item the option text fn, ab, sz, dir
    // and NUL, then the bytes of a file that is not empty. A name holding ";" is quoted; "R" marks the
    // read-only file; names are GBK.
    const std::string expected =
        std::string("c") + '\0' + "size=3;count=4" + '\0' + "fn=\\Task;ab=;sz=0;dir=true" + '\0' +
        "fn=\\Task\\a.txt;ab=;sz=2;dir=false" + '\0' + "xy" + "fn=\"\\x;y.txt\";ab=R;sz=0;dir=false" + '\0' +
        enc::Utf8ToGbk("fn=\\T\\报表.rpf") + ";ab=;sz=1;dir=false" + '\0' + "z";
    // Inflate gives "<damaged>" unless the stream ends properly, so a truncated archive fails
    // here.
    EXPECT_EQ(Inflate(bytes.substr(38)), expected);
}

TEST(GuidZip, EmptyArchive)
{
    TMemoryStream out;
    {
        TFileZip zip(out);
        zip.Save();
    }
    // The empty comment leaves only its NUL, and then come "size=0;count=0" and NUL: 1 + 14 + 1 =
    // 16 bytes.
    EXPECT_EQ(Inflate(out.Bytes().substr(38)), std::string("\0size=0;count=0\0", 16));
}

// The names of the queued items in the order of the file system's own listing, as AddFolder must keep.
std::vector<std::string> ListedNames(const stdfs::path& dir)
{
    // The listing order of the file system is not fixed, so the expected order is built from the
    // same listing.
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(GuidZip, AddFolderQueuesTheFolderFirstThenItsContentInListingOrder)
{
    test::TempDir dir;
    dir.WriteFile("T/one.cod", "1");
    dir.WriteFile("T/two.txt", "22");
    dir.WriteFile("T/skip.dbf", "333");
    dir.WriteFile("T/sub/inner.cod", "4444");
    for (bool recurse : {false, true}) {
        TMemoryStream out;
        TFileZip zip(out);
        // The extensions match in any case and skip.dbf stays out; the subfolder itself is queued
        // even without recursion, and only its content depends on recurse.
        zip.AddFolder(dir.Str() + "T/", "Pack\\", recurse, ".cod.TXT");
        std::vector<std::string> expected{"\\Pack"};
        for (const std::string& name : ListedNames(dir / "T")) {
            if (name == "skip.dbf") continue;
            expected.push_back("\\Pack\\" + name);
            if (name == "sub" && recurse) expected.push_back("\\Pack\\sub\\inner.cod");
        }
        std::vector<std::string> stored;
        for (const TFileAddInfo& item : zip.Items()) stored.push_back(item.StoredName);
        EXPECT_EQ(stored, expected) << recurse;
        // Sizes add up to 1 + 2 = 3, and with inner.cod's 4 bytes to 7.
        EXPECT_EQ(zip.TotalSize(), recurse ? 7 : 3);
        EXPECT_TRUE(zip.Items().front().Dir);
        // The folder item's source has no trailing separator, and "Pack\" is stored as "\Pack".
        EXPECT_EQ(zip.Items().front().Source, dir.Str() + "T");
    }
}

// A progress interface that counts and asks for a cancel at a given CheckCancel call (never when 0).
class TFakeProgress : public TMyInterfacedObject, public IProgress {
public:
    // Cancelled turns true once the CheckCancel count reaches cancelAtCheck; with 2, the first
    // check passes and the second throws ECancelException.
    TFakeProgress(TCreateKey key, int cancelAtCheck) : TMyInterfacedObject(key), m_cancelAt(cancelAtCheck) {}
    void SetCaption(const std::string&) override {}
    void SetHint(const std::string& text) override { hints.push_back(text); }
    void AddMessage(const std::string& text) override { messages.push_back(text); }
    void SetRange(int min, int max, int, int) override { ranges.push_back({min, max}); }
    void StepBy(int n, int) override { steps.push_back(n); }
    void StepIt(int) override { ++stepIts; }
    void SetPosition(int, int) override {}
    int GetMax(int) override { return 0; }
    int GetPosition(int) override { return 0; }
    bool Cancelled() override { return checks >= m_cancelAt && m_cancelAt > 0; }
    void CheckCancel() override
    {
        ++checks;
        if (Cancelled()) throw ECancelException();
    }
    void ProcessMessages() override {}
    TWindowHandle GetHandle() override { return 0; }

    std::vector<std::string> hints, messages;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> steps;
    int stepIts = 0;
    int checks = 0;

private:
    int m_cancelAt;
};

TEST(GuidZip, ProgressStepsPerItemAndCancelLeavesNoArchive)
{
    test::TempDir src, out;
    src.WriteFile("a.txt", "a");
    src.WriteFile("b.txt", "b");
    {
        // With 0, no cancel is ever asked for.
        auto progress = TMyInterfacedObject::CreateManual<TFakeProgress>(0);
        auto zip = TFileZip::CreateFile(out.Str() + "p.tsk");
        zip->SetProgress(progress.get());
        zip->AddFile(src.Str() + "a.txt", "");
        zip->AddFile(src.Str() + "b.txt", "");
        zip->Save();
        // One range from 0 to the number of items, one StepIt and one message with the source path
        // for each item.
        EXPECT_EQ(progress->ranges, (std::vector<std::pair<int, int>>{{0, 2}}));
        EXPECT_EQ(progress->stepIts, 2);
        EXPECT_EQ(progress->messages, (std::vector<std::string>{src.Str() + "a.txt", src.Str() + "b.txt"}));
    }
    const std::string saved = test::ReadFileBytes(out / "p.tsk");
    // The cancel comes at the second check, after the first item has been stepped, and MessageOf
    // returns the exception's message.
    auto progress = TMyInterfacedObject::CreateManual<TFakeProgress>(2);
    EXPECT_EQ(MessageOf([&] {
                  auto zip = TFileZip::CreateFile(out.Str() + "p.tsk");
                  zip->SetProgress(progress.get());
                  zip->AddFile(src.Str() + "a.txt", "");
                  zip->AddFile(src.Str() + "b.txt", "");
                  zip->Save();
              }),
              "cancel");
    EXPECT_EQ(progress->stepIts, 1);
    // Only the earlier p.tsk remains, with its earlier bytes: the cancelled save neither replaced
    // it nor left another file.
    EXPECT_EQ(TreeOf(out.Path()), (std::map<std::string, std::string>{{"p.tsk", saved}}));
}

TEST(FileUnZipProgressIntf, BlocksStepBarZeroAndCancelStopsTheRun)
{
    test::TempDir src;
    src.WriteFile("f.bin", std::string(150000, 'q'));
    src.WriteFile("g.txt", "g");
    TMemoryStream packed;
    {
        // The old writer makes the format that TFileUnZip reads.
        FileZip_old::TFileZip zip(packed);
        zip.AddFile(src.Str() + "f.bin", "");
        zip.AddFile(src.Str() + "g.txt", "");
        zip.Save();
    }
    {
        test::TempDir dest;
        auto progress = TMyInterfacedObject::CreateManual<TFakeProgress>(0);
        TMemoryStream in(packed.Bytes());
        TFileUnZip unzip(in);
        unzip.SetProgressIntf(progress.get());
        unzip.ExtractAll(dest.Str());
        // The range runs from 1 to the total of the content, 150000 + 1 bytes.
        EXPECT_EQ(progress->ranges, (std::vector<std::pair<int, int>>{{1, 150001}}));
        EXPECT_EQ(progress->hints, std::vector<std::string>{"正在解压缩包..."});
        // Steps come in blocks of 61440 bytes: 150000 = 2 × 61440 + 27120, followed by the single
        // byte of g.txt.
        EXPECT_EQ(progress->steps, (std::vector<int>{61440, 61440, 27120, 1}));
        EXPECT_EQ(progress->messages, (std::vector<std::string>{dest.Str() + "f.bin", dest.Str() + "g.txt"}));
    }
    // A cancel at the second block: nothing is put in place.
    test::TempDir dest;
    auto progress = TMyInterfacedObject::CreateManual<TFakeProgress>(2);
    TMemoryStream in(packed.Bytes());
    TFileUnZip unzip(in);
    unzip.SetProgressIntf(progress.get());
    EXPECT_EQ(MessageOf([&] { unzip.ExtractAll(dest.Str()); }), "cancel");
    EXPECT_EQ(progress->steps, (std::vector<int>{61440, 61440}));
    // After the cancel at the second check, the destination folder holds nothing at all.
    EXPECT_TRUE(TreeOf(dest.Path()).empty());
}

}  // namespace
}  // namespace qs::lib
