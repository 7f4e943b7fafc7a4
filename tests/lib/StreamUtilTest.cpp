/*
 * Checks the stream helpers: line reading with its end flag, GBK line writing, NUL-terminated and
 * counted strings, section and tag scanners, chunked copying and file streams. Each test builds a
 * TMemoryStream from literal bytes, calls a helper, and checks both the result and where the
 * position is left, since the next call continues from there. Error cases check the exception type
 * and, for several helpers, the exact message.
 */
#include "lib/StreamUtil.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace qs::lib {
namespace {

// A source that hands out at most `limit` bytes a read and records the size of each read.
class RecordingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // Delegates to the memory stream and records each non-empty read, so CopiesInRounds can check
    // the chunk sizes.
    std::size_t Read(void* buffer, std::size_t count) override
    {
        const std::size_t n = TMemoryStream::Read(buffer, count);
        if (n) reads.push_back(n);
        return n;
    }
    std::vector<std::size_t> reads;
};

TEST(StreamUtil, LinesAndTheEndFlag)
{
    TMemoryStream stream("a\r\nb");
    bool eof = false;
    std::string line;
    // The end flag turns true with the line that reaches the end of the stream, not on a later
    // call; a call after that throws with the message Eof!.
    ReadStreamLineEof(stream, eof, line);
    EXPECT_EQ(line, "a");
    EXPECT_FALSE(eof);
    ReadStreamLineEof(stream, eof, line);
    EXPECT_EQ(line, "b");
    EXPECT_TRUE(eof);
    try {
        ReadStreamLineEof(stream, eof, line);
        FAIL();
    } catch (const qs::Exception& e) {
        EXPECT_STREQ(e.what(), "Eof!");
    }
    TMemoryStream crs(std::string("x\ny\rz\n\0w", 9));
    // A bare LF ends a line and a lone CR is dropped from inside it. A NUL ends a line too, giving
    // one empty line before w.
    EXPECT_EQ(ReadStreamLine(crs), "x");
    EXPECT_EQ(ReadStreamLine(crs), "yz");
    EXPECT_EQ(ReadStreamLine(crs), "");
    EXPECT_EQ(ReadStreamLine(crs), "w");
}

TEST(StreamUtil, LinesAreGbkInTheStream)
{
    TMemoryStream stream;
    // The returned count is four GBK bytes for the two characters plus the CR LF.
    EXPECT_EQ(WriteStreamLine(stream, "税务"), 6);
    EXPECT_EQ(stream.Bytes(), "\xCB\xB0\xCE\xF1\r\n");
    stream.SetPosition(0);
    EXPECT_EQ(ReadStreamLine(stream), "税务");
}

TEST(StreamUtil, NulTerminatedStrings)
{
    TMemoryStream stream;
    // Each write returns the bytes written, terminator included.
    EXPECT_EQ(WriteStreamPChar(stream, ""), 1);
    EXPECT_EQ(WriteStreamPChar(stream, "ab"), 3);
    EXPECT_EQ(WriteStreamPChar(stream, std::string("c\0d", 3)), 2);  // cut at its own NUL
    EXPECT_EQ(stream.Bytes(), std::string("\0ab\0c\0", 6));
    stream.SetPosition(0);
    EXPECT_EQ(ReadStreamPChar(stream), "");
    EXPECT_EQ(ReadStreamPChar(stream), "ab");
    EXPECT_EQ(ReadStreamPChar(stream), "c");
    EXPECT_EQ(ReadStreamPChar(stream), "");  // at the end: no error
    // Without a terminator the reader returns what is left.
    TMemoryStream cut("xy");
    EXPECT_EQ(ReadStreamPChar(cut), "xy");
}

TEST(StreamUtil, CountedStrings)
{
    TMemoryStream stream;
    // A count below the length cuts the text, 0 means the whole text, and a count past the end is
    // capped at the length: 3 + 2 + 2 = 7 bytes.
    EXPECT_EQ(WriteStreamStr(stream, "abcdef", 3), 3);
    EXPECT_EQ(WriteStreamStr(stream, "gh", 0), 2);
    EXPECT_EQ(WriteStreamStr(stream, "ij", 9), 2);
    EXPECT_EQ(stream.Bytes(), "abcghij");
    stream.SetPosition(0);
    EXPECT_EQ(ReadStreamStr(stream, 0), "");
    EXPECT_EQ(ReadStreamStr(stream, 5), "abcgh");
    // Only two bytes remain, so asking for three throws instead of returning a short string.
    EXPECT_THROW(ReadStreamStr(stream, 3), EReadError);
}

TEST(StreamUtil, SectionReaders)
{
    TMemoryStream stream("<a>\r\n one \r\n two\r\n</a>  \r\nnext\r\n");
    // SkipToLine leaves the position just after the matching line.
    SkipToLine(stream, "<a>");
    // With trimming, every line loses its outer spaces, the end marker included. Lines are joined
    // by CR LF with none at the end, and the marker line itself is consumed.
    EXPECT_EQ(ReadLinesUntil(stream, "</a>", true), "one\r\ntwo");
    EXPECT_EQ(ReadStreamLine(stream), "next");
    EXPECT_THROW(SkipToLine(stream, "<b>"), qs::Exception);
    TMemoryStream untrimmed("x \r\nend\r\n");
    EXPECT_EQ(ReadLinesUntil(untrimmed, "end", false), "x ");
    TMemoryStream empty("end\r\n");
    EXPECT_EQ(ReadLinesUntil(empty, "end", false), "");
    TMemoryStream missing("x\r\n");
    try {
        // Reaching the end before the marker throws with the message Eof.
        ReadLinesUntil(missing, "end", false);
        FAIL();
    } catch (const qs::Exception& e) {
        EXPECT_STREQ(e.what(), "Eof");
    }
}

TEST(StreamUtil, ReadUntilTag)
{
    TMemoryStream stream("head<!--tag-->rest");
    // The text before the tag is returned and the position left just past the tag.
    EXPECT_EQ(ReadUntilTag(stream, "<!--tag-->"), "head");
    EXPECT_EQ(ReadStreamStr(stream, 4), "rest");
    TMemoryStream none("abc");
    try {
        ReadUntilTag(none, "<x>");
        FAIL();
    } catch (const qs::Exception& e) {
        EXPECT_STREQ(e.what(), "not find <x>!");
    }
}

TEST(StreamUtil, CopiesInRounds)
{
    RecordingStream source(std::string(150000, 'q'));
    TMemoryStream dest;
    // 100000 bytes go in rounds of at most 32768: three full rounds make 98304, and a fourth takes
    // the remaining 1696.
    EXPECT_EQ(CopyStreamBytes(100000, source, dest), 100000);
    EXPECT_EQ(source.reads, (std::vector<std::size_t>{32768, 32768, 32768, 1696}));
    EXPECT_EQ(dest.Bytes().size(), 100000u);
    // CopyStreamAll continues from the source's position and copies the 50000 bytes left.
    EXPECT_EQ(CopyStreamAll(source, dest), 50000);
    TMemoryStream empty;
    EXPECT_EQ(CopyStreamAll(empty, dest), 0);
    RecordingStream small("abc");
    // Asking for more than the source holds returns the count copied, 3, without an error.
    EXPECT_EQ(CopyStreamBytes(10, small, dest), 3);
}

TEST(StreamUtil, FileStreams)
{
    test::TempDir dir;
    const std::string name = (dir / "f.bin").string();
    {
        TFileStream file(name, TFileStream::Mode::Create);
        WriteValue<std::int32_t>(file, -2);
        WriteValue<double>(file, 2.5);
        file.Close();
    }
    TFileStream file(name, TFileStream::Mode::OpenRead);
    // Four bytes for the int32 and eight for the double make 12.
    EXPECT_EQ(file.Size(), 12);
    EXPECT_EQ(ReadValue<std::int32_t>(file), -2);
    EXPECT_EQ(ReadValue<double>(file), 2.5);
    // Reading past the end raises EReadError.
    EXPECT_THROW(ReadValue<std::uint8_t>(file), EReadError);
    EXPECT_THROW(TFileStream((dir / "none").string(), TFileStream::Mode::OpenRead), EFOpenError);
}

}  // namespace
}  // namespace qs::lib
