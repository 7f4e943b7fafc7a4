// The reply format and the base URL rules.
#include "transport/RpServer.h"
#include "transport/ServerResult.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace qs::transport {
namespace {

std::string Deflate(const std::string& data)
{
    // compressBound gives room for the worst case, and the buffer is then cut to the size compress
    // reports.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             data.size());
    out.resize(size);
    return out;
}

// Returns the parse error's message, or "(parsed)" when no error is thrown.
std::string ErrorOfParse(const std::string& reply)
{
    TServerResult result;
    try {
        result.Parse(reply);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(parsed)";
}

TEST(ServerResult, HeadAndPayload)
{
    using namespace std::string_literals;
    const struct {
        std::string reply;
        const char* result;
        const char* message;
        const char* exception;
        bool hasPayload;
        std::string payload;
    } cases[] = {
        {"<result>\nOK\n</result>\n<detail>\n\x01\x02\r\n\x00z"s, "OK", "", "", true, "\x01\x02\r\n\x00z"s},
        {"<result>\r\nOK\r\n</result>\r\n", "OK", "", "", false, ""},
        // a block of another tag is skipped; empty lines are skipped
        {"\n<server>\nOK\n<message>\n</server>\n<result>\nFAIL\n</result>\n<message>\nline1\r\nline2\n</"
         "message>\n"
         "<exception>\n\xD2\xEC\xB3\xA3\n</exception>\n",
         "FAIL", "line1\r\nline2", "异常", false, ""},
        {"<result>\nOK\n</result>\n<detail>\n", "OK", "", "", true, ""},
        {"<result>\nOK\n</result>\n<detail>", "OK", "", "", true, ""},
        // a "<detail>" line inside a block is the block's text
        {"<message>\r\n<detail>\r\n</message>\r\n<detail>\r\nP", "", "<detail>", "", true, "P"},
    };
    for (const auto& c : cases) {
        // Whole, and as it arrives: one byte at a time and in two pieces.
        for (const std::size_t piece : {c.reply.size() + 1, std::size_t{1}, c.reply.size() / 2 + 1}) {
            TServerResult result;
            // Both limits at their maximum, so no cap applies in this test.
            result.Begin(UINT64_MAX, UINT64_MAX);
            for (std::size_t at = 0; at < c.reply.size(); at += piece)
                result.Feed(std::string_view(c.reply).substr(at, piece));
            result.End();
            EXPECT_EQ(result.Result(), c.result) << c.reply;
            EXPECT_EQ(result.IsOk(), std::string(c.result) == "OK");
            EXPECT_EQ(result.Message(), c.message) << c.reply;
            EXPECT_EQ(result.ExceptionText(), c.exception) << c.reply;
            EXPECT_EQ(result.HasPayload(), c.hasPayload) << c.reply;
            EXPECT_EQ(result.Payload(), c.payload) << c.reply;
        }
        // Parse on the whole reply must give the same payload as feeding it in pieces.
        TServerResult whole;
        whole.Parse(c.reply);
        EXPECT_EQ(whole.Payload(), c.payload) << c.reply;
    }
}

TEST(ServerResult, ARepliesHeadAndPayloadAreCappedAsTheyArrive)
{
    const std::string head =
        "<result>\r\nOK\r\n</result>\r\n<option>\r\nformat=zip\r\n</option>\r\n<detail>\r\n";
    const struct {
        std::uint64_t maxHead, maxPayload;
        std::string reply;
        bool tooLarge;
    } cases[] = {{head.size(), 5, head + "12345", false},
                 {head.size(), 5, head + "123456", true},
                 {head.size() - 10, 100, head + "1", true},
                 {20, 100, "<message>\r\n" + std::string(30, 'm'), true}};
    for (const auto& c : cases) {
        TServerResult result;
        result.Begin(c.maxHead, c.maxPayload);
        bool tooLarge = false;
        try {
            // The input is fed one byte at a time, so the cap must trip on the byte that crosses
            // it and not only at End.
            for (const char ch : c.reply) result.Feed(std::string_view(&ch, 1));
            result.End();
        } catch (const std::exception& e) {
            tooLarge = std::string(e.what()) == "服务器返回的数据超过了允许的大小!";
        }
        EXPECT_EQ(tooLarge, c.tooLarge) << c.reply;
    }
    // With a sink the payload goes there, the head read before its first byte.
    TServerResult result;
    std::string sunk;
    bool zipAtFirstByte = false;
    result.Begin(head.size(), 0, [&](std::string_view bytes) {
        // Reads IsZip only on the first sink call, which shows the option block is already parsed
        // by then.
        if (sunk.empty()) zipAtFirstByte = result.IsZip();
        sunk.append(bytes);
    });
    result.Feed(head + "abc");
    result.Feed("def");
    result.End();
    EXPECT_EQ(sunk, "abcdef");
    EXPECT_TRUE(zipAtFirstByte);
    // Bytes sent to the sink are not also kept in Payload.
    EXPECT_EQ(result.Payload(), "");
    // Inflating as the bytes come gives what inflating the whole gives.
    const std::string data(300000, 'z');
    const std::string deflated = Deflate(data);
    std::string out;
    // The inflater's cap is the exact output size, so reaching it is not an error.
    TInflater inflater(data.size(), [&](std::string_view bytes) { out.append(bytes); });
    // Pieces of 7 bytes split the zlib stream at arbitrary points.
    for (std::size_t at = 0; at < deflated.size(); at += 7)
        inflater.Write(std::string_view(deflated).substr(at, 7));
    inflater.Finish();
    EXPECT_EQ(out, data);
}

TEST(ServerResult, FaultsAreClearErrors)
{
    EXPECT_EQ(ErrorOfParse(""), "服务器没有返回任何数据!");
    // A block opened but never closed gives "Eof".
    EXPECT_EQ(ErrorOfParse("<result>\nOK\n"), "Eof");
    // A stray line outside any block also gives "Eof".
    EXPECT_EQ(ErrorOfParse("<result>\nOK\n</result>\ngarbage\n"), "Eof");
    // An HTML page is reported with its tags stripped from the text.
    EXPECT_EQ(ErrorOfParse("<html><body>Server <b>down</b></body></html>"),
              "服务器返回错误页面!\r\nServer down");
    // The tag is matched without regard to case.
    EXPECT_EQ(ErrorOfParse("<HTML>x"), "服务器返回错误页面!\r\nx");
    EXPECT_EQ(ErrorOfParse("<html>"), "Eof");  // six bytes only: not a page, an unclosed block
    // The page text is cut to 2000 bytes after the prefix: 5000 letters give the prefix plus 2000.
    EXPECT_EQ(ErrorOfParse("<html>" + std::string(5000, 'a')).size(),
              std::string("服务器返回错误页面!\r\n").size() + 2000);
}

TEST(ServerResult, ZipPayloadIsInflatedWithACap)
{
    TServerResult result;
    result.Parse("<result>\nOK\n</result>\n<option>\nx=1\nformat=zip\n</option>\n<detail>\n" +
                 Deflate("hello"));
    EXPECT_TRUE(result.IsZip());
    // The zip payload inflates to 5 bytes, so a cap of 100 passes and a cap of 4 throws.
    EXPECT_EQ(result.PayloadBytes(100), "hello");
    EXPECT_THROW(result.PayloadBytes(4), std::exception);
    result.Parse("<result>\nOK\n</result>\n<option>\nformat=raw\n</option>\n<detail>\nhello");
    EXPECT_FALSE(result.IsZip());
    // A payload that is not zipped is returned as it is.
    EXPECT_EQ(result.PayloadBytes(100), "hello");
    EXPECT_THROW(InflateCapped("not zlib", 100), std::exception);
    // A stream cut short throws instead of returning partial output.
    EXPECT_THROW(InflateCapped(Deflate("hello").substr(0, 5), 100), std::exception);  // cut short
}

TEST(ServerResult, PairsReadBothLineEnds)
{
    // CRLF and LF both end a line.
    TPairs pairs("a=1\r\nB=x=y\nempty=\n=skipped\nnoequals\n");
    // Keys match without regard to case.
    EXPECT_EQ(pairs.Value("A"), "1");
    // The value starts after the first equals sign.
    EXPECT_EQ(pairs.Value("b"), "x=y");
    EXPECT_TRUE(pairs.Has("empty"));
    // Lines with an empty key or no equals sign are dropped.
    EXPECT_FALSE(pairs.Has("noequals"));
    // Text rejoins the kept pairs with CRLF and adds no line end after the last.
    EXPECT_EQ(pairs.Text(), "a=1\r\nB=x=y\r\nempty=");
}

TEST(ServerBaseUrl, Table)
{
    const struct {
        const char* url;
        bool ssl;
        const char* base;
    } cases[] = {
        {"host/folder", true, "https://host:443/folder/"},
        {"host/folder", false, "http://host/folder/"},
        {"host:8443/folder/", true, "https://host:8443/folder/"},
        {"http://host/a", false, "http://host/a/"},
        {"https://host/a", true, "https://host:443/a/"},
        {"host", true, "https://host:443/"},
    };
    for (const auto& c : cases) EXPECT_EQ(ServerBaseUrl(c.url, c.ssl), c.base) << c.url << c.ssl;
}

}  // namespace
}  // namespace qs::transport
