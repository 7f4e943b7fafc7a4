// The client's pure rules: URL encoding, URL joining, the method choice and the multipart layout.
#include "lib/Stream.h"
#include "transport/HtmlForm.h"
#include "transport/HttpSession.h"
#include "transport/NetFunc.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::transport {
namespace {

// Each row pairs an input with its exact encoded form. Letters and digits pass unchanged and a
// space becomes "+". Every other byte in the table, punctuation included, becomes %XX in
// upper-case hex, so "-_.~*" gives five escapes.
TEST(NetFunc, UrlEncodeTable)
{
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"aZ09", "aZ09"},
        {"a b", "a+b"},
        {"a&b=c", "a%26b%3Dc"},
        {"-_.~*", "%2D%5F%2E%7E%2A"},
        {"中", "%D6%D0"},  // each GBK byte on its own
        {"税务 1", "%CB%B0%CE%F1+1"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.text;
}

// One slash is put between base and path when neither has one, and one is dropped when both have
// one, so "//b.jsp" still leaves a double slash. An empty base leaves the path as it is, and an
// absolute URL in the path replaces the base.
TEST(NetFunc, JoinUrlTable)
{
    const struct {
        const char* base;
        const char* path;
        const char* joined;
    } cases[] = {
        {"http://h/a", "b.jsp", "http://h/a/b.jsp"},     {"http://h/a/", "/b.jsp", "http://h/a/b.jsp"},
        {"http://h/a/", "//b.jsp", "http://h/a//b.jsp"}, {"", "/b.jsp", "/b.jsp"},
        {"http://h/", "https://o/x", "https://o/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinUrl(c.base, c.path), c.joined) << c.base << " " << c.path;
}

// Only the text between the scheme's "//" and the "@" before the host's end is removed, so an "@"
// in the path or query stays. Without a scheme, everything up to the "@" is dropped, as "u:p@h/x"
// gives "h/x".
TEST(NetFunc, UserInformationLeavesUrls)
{
    EXPECT_EQ(StripUserInfo("https://u:secret@h:1/a?b=c@d"), "https://h:1/a?b=c@d");
    EXPECT_EQ(StripUserInfo("http://h/a@b"), "http://h/a@b");
    EXPECT_EQ(StripUserInfo("u:p@h/x"), "h/x");
}

TEST(NetFunc, LocalAddressComparesTheFirstThreeNumbers)
{
    EXPECT_TRUE(IsLocalAddressOf("127.0.0.1", "10.1.2.3"));
    EXPECT_TRUE(IsLocalAddressOf("10.1.2.99", "10.1.2.3"));
    EXPECT_FALSE(IsLocalAddressOf("10.1.3.3", "10.1.2.3"));
    EXPECT_FALSE(IsLocalAddressOf("", "10.1.2.3"));
    EXPECT_FALSE(IsLocalAddressOf("127.0.0.1", ""));
    // HostToIp returns a dotted address unchanged and an empty host as empty.
    EXPECT_EQ(HostToIp("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(HostToIp(""), "");
}

// A form with no fields is a GET. It turns to POST once the URL-encoded query passes 300
// characters: "a=" plus 298 bytes is exactly 300 and stays GET, and one more byte makes it POST.
TEST(HtmlForm, MethodChoiceByQueryLength)
{
    THtmlForm form;
    EXPECT_EQ(form.GetMethod(), "get");
    form.AddField("a", std::string(298, 'x'));  // "a=" + 298 = 300 characters
    EXPECT_EQ(form.GetUrlEncoded().size(), 300u);
    EXPECT_EQ(form.GetMethod(), "get");
    form.Clear();
    form.AddField("a", std::string(299, 'x'));
    EXPECT_EQ(form.GetMethod(), "post");
    form.Clear();
    // Values go through UrlEncode, so "a b" becomes "a+b" and the GBK character becomes two
    // escapes, while the name's bytes are written as they are.
    form.AddField("名", "a b");
    form.AddField("k", "中");
    EXPECT_EQ(form.GetUrlEncoded(), "\xC3\xFB=a+b&k=%D6%D0");  // names are not encoded
}

// THttpRequest turns to POST for a field named pw or pwd in each of the three spellings tried,
// even with another field before it, while "password2" leaves GET. An explicit SetMethod wins and
// comes back upper-cased, unlike THtmlForm's lower-case methods.
TEST(HtmlForm, PasswordsAreNeverSentInAUrl)
{
    for (const char* name : {"pw", "PWD", "pwd"}) {
        THttpRequest request;
        request.AddField("id", "u");
        request.AddField(name, "secret");
        EXPECT_EQ(request.GetMethod(), "POST") << name;
    }
    THttpRequest request;
    request.AddField("password2", "x");
    EXPECT_EQ(request.GetMethod(), "GET");
    request.SetMethod("put");
    EXPECT_EQ(request.GetMethod(), "PUT");
}

// Adding a file part forces a multipart POST even though the fields alone are short. The body
// keeps the order in which fields and files were added and names the file by its base name only.
// It carries the raw bytes with their embedded NUL, ends each part with CRLF before the next
// boundary line, and closes with the boundary plus "--".
TEST(HtmlForm, FilePartMakesAMultipartPostWithTheLayout)
{
    qs::test::TempDir dir;
    const auto file = dir.WriteFile("sub/pkg.JMZ", std::string("A\0B", 3));
    THtmlForm form;
    form.AddField("taskid", "税");
    form.AddFile("fn", file.string());
    form.AddField("z", "1");
    EXPECT_EQ(form.GetMethod(), "post");
    EXPECT_EQ(form.ContentType(), "multipart/form-data");
    lib::TMemoryStream stream;
    form.WriteMultipart("--XYZ", stream);
    // The buffer is sized from the stream, and the seek makes the read start at the first byte
    // written rather than where writing stopped.
    std::string body(static_cast<std::size_t>(stream.Size()), '\0');
    stream.Seek(0, lib::SeekOrigin::Begin);
    stream.Read(body.data(), body.size());
    const std::string expected =
        std::string("--XYZ\r\nContent-Disposition: form-data; name=\"taskid\"\r\n\r\n\xCB\xB0") +
        "\r\n--XYZ\r\nContent-Disposition: form-data; name=\"fn\"; filename=\"pkg.JMZ\"\r\n"
        "Content-Type: application/octor-stream\r\n\r\n" +
        std::string("A\0B", 3) +
        "\r\n--XYZ\r\nContent-Disposition: form-data; name=\"z\"\r\n\r\n1\r\n--XYZ--\r\n";
    EXPECT_EQ(body, expected);
}

TEST(HtmlForm, BoundaryShape)
{
    // A boundary is 38 characters: eight dashes, then 30 drawn from letters, digits, "/" and "-".
    // Two calls giving different values shows it is not fixed.
    const std::string a = THtmlForm::MakeBoundary();
    ASSERT_EQ(a.size(), 38u);
    EXPECT_EQ(a.substr(0, 8), "--------");
    for (const char ch : a.substr(8))
        EXPECT_NE(std::string("/-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").find(ch),
                  std::string::npos);
    EXPECT_NE(a, THtmlForm::MakeBoundary());
}

TEST(HttpAuth, DecisionTable)
{
    using A = TAuthAction;
    // Each row gives the status, the raw header block, the scheme expected from it, the attempt
    // limit, and the action expected for attempt 0, 1, 2 and onward. A 401 resends twice and then
    // asks the user. A Basic 407 resends once plainly and once with proxy credentials, then asks.
    // An NTLM 407 resends with proxy credentials four times. An unknown scheme gives an empty name
    // and UnknownScheme. A 401 ignores a Proxy-Authenticate header, so the scheme stays empty, yet
    // it still resends like the first rows.
    const struct {
        int status;
        const char* headers;
        const char* scheme;
        int max;
        std::vector<A> actions;  // by attempts made
    } cases[] = {
        {401, "WWW-Authenticate: Basic realm=\"r\"\r\n", "BASIC", 3, {A::Resend, A::Resend, A::AskUser}},
        {401, "WWW-Authenticate: NTLM\r\n", "NTLM", 3, {A::Resend, A::Resend, A::AskUser}},
        {407,
         "Proxy-Authenticate: Basic realm=\"p\"\r\n",
         "BASIC",
         5,
         {A::Resend, A::ResendWithProxyCredentials, A::AskUser, A::AskUser, A::AskUser}},
        {407,
         "Proxy-Authenticate: NTLM\r\n",
         "NTLM",
         7,
         {A::ResendWithProxyCredentials, A::ResendWithProxyCredentials, A::ResendWithProxyCredentials,
          A::ResendWithProxyCredentials, A::AskUser, A::AskUser, A::AskUser}},
        {407, "Proxy-Authenticate: Digest x\r\n", "", 3, {A::UnknownScheme}},
        {401, "Proxy-Authenticate: Basic\r\n", "", 3, {A::Resend, A::Resend, A::AskUser}},
    };
    for (const auto& c : cases) {
        const std::string scheme = AuthScheme(c.status, c.headers);
        EXPECT_EQ(scheme, c.scheme) << c.headers;
        EXPECT_EQ(MaxAuthAttempts(c.status, scheme), c.max) << c.headers;
        for (std::size_t i = 0; i < c.actions.size(); ++i)
            EXPECT_EQ(DecideAuth(c.status, scheme, static_cast<int>(i)), c.actions[i]) << c.headers << i;
    }
}

}  // namespace
}  // namespace qs::transport
