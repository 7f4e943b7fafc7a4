// Piece files: layout, split counts, reading damaged pieces, merging, and the names a server may give.
#include "platform/base/App.h"
#include "transport/SplitPackage.h"

#include "tests/support/TempDir.h"
#include "tests/transport/peers/RecordingProgress.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs::transport {
namespace {

// Names the piece set; its pieces sit in a folder of this name under the work folder, one file per
// index, as the writes to kGuid + "/1" below rely on.
constexpr const char* kGuid = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

// Mixing in i / 251 shifts the 7-step pattern every 251 bytes, so a reordered or truncated piece
// shows up in the comparison: byte 1 is 7, byte 251 is (1757 + 1) & 0xFF = 222.
std::string Bytes(std::size_t n)
{
    std::string data(n, '\0');
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

// Each test gets its own App and temporary folder, both released when the test ends.
class SplitPackageTest : public ::testing::Test {
protected:
    App m_app;
    qs::test::TempDir m_dir;
};

TEST_F(SplitPackageTest, SplitCountsAndMergeBack)
{
    const struct {
        std::size_t size;
        std::int64_t count;
        std::int64_t lastSize;
    } cases[] = {{200, 2, 100}, {201, 3, 1}, {0, 0, 0}, {99, 1, 99}};
    for (const auto& c : cases) {
        const std::string data = Bytes(c.size);
        const auto package = m_dir.WriteFile("pkg" + std::to_string(c.size), data);
        TTotalPackage total(kGuid, 100, package.string(), m_dir.Str() + "work");
        test::TRecordingProgress progress;
        total.Split(&progress);
        EXPECT_EQ(total.count, c.count) << c.size;
        EXPECT_EQ(total.totalSize, static_cast<std::int64_t>(c.size));
        // The progress records one step per piece written.
        EXPECT_EQ(progress.steps, c.count);
        if (c.count > 0) {
            // Pieces are numbered from 0, so the last is count - 1, and its head repeats the total
            // and the guid.
            TSplitPackage last(total.PiecePath(c.count - 1));
            last.LoadFromFile();
            EXPECT_EQ(last.size, c.lastSize);
            EXPECT_EQ(last.index, c.count - 1);
            EXPECT_EQ(last.total, c.count);
            EXPECT_EQ(last.guid, kGuid);
        }
        EXPECT_EQ(total.FirstMissing(), "");
        // Removing the package first shows that Merge rebuilds it from the pieces alone; an empty
        // package leaves no pieces, so nothing is compared then.
        std::filesystem::remove(package);
        total.Merge(&progress);
        if (c.count > 0) {
            EXPECT_EQ(qs::test::ReadFileBytes(package), data) << c.size;
        }
        total.DeletePieces();
        // DeletePieces removes the guid's folder itself, not just the files in it.
        EXPECT_FALSE(std::filesystem::exists(m_dir / "work" / kGuid));
    }
}

TEST_F(SplitPackageTest, PieceFileLayout)
{
    const auto package = m_dir.WriteFile("pkg", "abcdefg");
    // A piece size of 4 on 7 bytes gives "abcd" and "efg", so piece 1 records size 3 and total 2.
    TTotalPackage total(kGuid, 4, package.string(), m_dir.Str());
    total.Split(nullptr);
    EXPECT_EQ(
        qs::test::ReadFileBytes(total.PiecePath(1)),
        std::string("<head>\r\nguid=") + kGuid +
            "\r\nindex=1\r\nsize=3\r\ntotal=2\r\ntotalSize=7\r\n</head>\r\n<data>\r\nefg\r\n\r\n<data>\r\n");
    // FirstMissing names the first absent piece by its index as text; it is empty while every
    // piece is present.
    std::filesystem::remove(total.PiecePath(0));
    EXPECT_EQ(total.FirstMissing(), "0");
}

TEST_F(SplitPackageTest, ReadingPieces)
{
    // keys in any case; a piece cut short yields the bytes up to its end; a later "<data>" starts again
    const auto cut = m_dir.WriteFile(
        "cut",
        "<head>\r\nGUID=g\r\nIndex=2\r\nsize=10\r\nTotal=3\r\ntotalsize=25\r\n</head>\r\n<data>\r\nabc");
    TSplitPackage piece(cut.string());
    piece.LoadFromFile();
    EXPECT_EQ(piece.guid, "g");
    EXPECT_EQ(piece.index, 2);
    EXPECT_EQ(piece.total, 3);
    EXPECT_EQ(piece.totalsize, 25);
    EXPECT_EQ(qs::test::ReadFileBytes(piece.DataFile()), "abc");
    {
        // A negative size reads as 0, and bare LF line ends are read as well.
        TSplitPackage other(m_dir.WriteFile("neg", "<head>\nsize=-5\n</head>\n<data>\nxyz").string());
        other.LoadFromFile();
        EXPECT_EQ(other.size, 0);
    }
    // An empty file and a path that does not exist fail alike, with the path in the message.
    for (const std::string content : {"", "missing"}) {
        const auto path = content.empty() ? m_dir.WriteFile("empty", "") : m_dir / "nothing";
        TSplitPackage bad(path.string());
        try {
            bad.LoadFromFile();
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "无法载入数据包:" + path.string());
        }
    }
}

TEST_F(SplitPackageTest, ClientIdentifiersAreBracedGuids)
{
    const struct {
        const char* text;
        bool guid;
    } cases[] = {{kGuid, true},
                 {"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", true},
                 {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", false},
                 {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}", false},
                 {"{../../../../../../../../../../etc}", false},
                 {"..", false},
                 {"", false}};
    // Only the braced 8-4-4-4-12 hex form passes, in either letter case.
    for (const auto& c : cases) EXPECT_EQ(IsGuidText(c.text), c.guid) << c.text;
}

TEST_F(SplitPackageTest, AServerNamesAPieceSetWithOneSafeFolderName)
{
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {{kGuid, true},
                 {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", true},
                 {"piece_set.7", true},
                 {"分包一", true},
                 {"../../../escape", false},
                 {"..\\..\\escape", false},
                 {"a/b", false},
                 {"..", false},
                 {".", false},
                 {"", false},
                 {"/etc", false},
                 {"c:x", false},
                 {std::string("a\0b", 3), false},
                 {"line\nbreak", false},
                 {std::string(256, 'x'), false}};
    // A single folder name passes, an unbraced guid or CJK text included; separators, "." and
    // "..", a drive colon, NUL, a line break and 256 characters are all refused.
    for (const auto& c : cases) EXPECT_EQ(IsPieceSetName(c.text), c.accepted) << c.text;

    m_dir.WriteFile("keep/file", "x");
    // For these names PieceFolder throws, and DeletePieces must then leave everything outside the
    // work folder alone, as the check on keep/file confirms.
    for (const char* hostile : {"../keep", ".", "..\\keep"}) {
        TTotalPackage total(hostile, 10, "", m_dir.Str() + "work");
        EXPECT_THROW(total.PieceFolder(), std::exception) << hostile;
        total.DeletePieces();
    }
    EXPECT_TRUE(std::filesystem::exists(m_dir / "keep/file"));
    TTotalPackage plain("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", 10, "", m_dir.Str() + "work");
    EXPECT_EQ(plain.PieceFolder(), m_dir.Str() + "work/0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9/");
}

TEST_F(SplitPackageTest, AMergeOfDamagedPiecesKeepsThePackage)
{
    const auto package = m_dir.WriteFile("pkg", Bytes(250));
    TTotalPackage total(kGuid, 100, package.string(), m_dir.Str());
    total.Split(nullptr);
    // Overwriting the package after the split shows whether a failed Merge touched it.
    m_dir.WriteFile("pkg", "old package");
    // piece 1 cut short: the merged size differs from the recorded one
    const std::string piece = qs::test::ReadFileBytes(total.PiecePath(1));
    // Pieces of 100, 100 and 50 bytes; cutting the last 60 bytes of piece 1 loses part of its
    // data, so the merged total no longer matches totalSize.
    m_dir.WriteFile(std::string(kGuid) + "/1", piece.substr(0, piece.size() - 60));
    EXPECT_THROW(total.Merge(nullptr), std::exception);
    EXPECT_EQ(qs::test::ReadFileBytes(package), "old package");
    // a cancel between pieces leaves it as well
    m_dir.WriteFile(std::string(kGuid) + "/1", piece);
    test::TRecordingProgress progress;
    progress.cancelled = true;
    // A cancel from the progress ends the merge with ECancelException before the package is
    // replaced.
    EXPECT_THROW(total.Merge(&progress), lib::ECancelException);
    EXPECT_EQ(qs::test::ReadFileBytes(package), "old package");
    total.Merge(nullptr);
    EXPECT_EQ(qs::test::ReadFileBytes(package), Bytes(250));
}

TEST(FirstWord, Table)
{
    // The reply is split at its first space; a reply with no space has an empty remainder.
    EXPECT_EQ(FirstWord("OK 成功下载!"), "OK");
    EXPECT_EQ(AfterFirstWord("OK 成功下载!"), "成功下载!");
    EXPECT_EQ(FirstWord("EXCEPTION url=a\r\nb"), "EXCEPTION");
    EXPECT_EQ(AfterFirstWord("EXCEPTION url=a\r\nb"), "url=a\r\nb");
    EXPECT_EQ(FirstWord("FAIL"), "FAIL");
    EXPECT_EQ(AfterFirstWord("FAIL"), "");
}

}  // namespace
}  // namespace qs::transport
