// Names that come from files (documents uploaded in a form, attachments of a mail) and hold quotes, line
// breaks, NUL or folder separators: what goes on the wire is read back by Python's email package, and shows
// one part per name, one header per line, and the name intact or refused.
#include "platform/base/App.h"
#include "transport/HtmlForm.h"
#include "transport/RpServer.h"
#include "transport/Smtp.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace qs::transport {
namespace {

using test::ErrorOf;

// One MIME part as read_parts.py reports it. hasName and hasFileName tell a missing name apart
// from an empty one.
struct TPart {
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::string> defects;
    std::string name, fileName;
    bool hasName = false, hasFileName = false;
};

struct TParts {
    std::vector<std::string> defects;  // of the whole entity
    std::vector<TPart> parts;
};

// The lines of read_parts.py as parts.
TParts ParseParts(const std::string& text)
{
    // Each line is a key and a value separated by a tab. A line without a tab gets an empty value.
    TParts out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        const std::string key = line.substr(0, tab);
        const std::string value = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (key == "part") {
            // A "part" line opens a new part, and the lines that follow belong to it.
            out.parts.emplace_back();
        } else if (key == "defect") {
            (out.parts.empty() ? out.defects : out.parts.back().defects).push_back(value);
        } else if (out.parts.empty()) {
            // Apart from defects, nothing may come before the first part. Unknown keys after it
            // are ignored.
            ADD_FAILURE() << "unexpected line before the first part: " << line;
        } else if (key == "header") {
            const std::size_t cut = value.find('\t');
            // A header line's value holds the header name and the header value, separated by a
            // second tab.
            out.parts.back().headers.emplace_back(value.substr(0, cut), value.substr(cut + 1));
        } else if (key == "name") {
            out.parts.back().name = value;
            out.parts.back().hasName = true;
        } else if (key == "filename") {
            out.parts.back().fileName = value;
            out.parts.back().hasFileName = true;
        }
    }
    return out;
}

std::vector<std::string> HeaderNames(const TPart& part)
{
    std::vector<std::string> names;
    // Header names are kept in wire order, so tests can check order and count.
    for (const auto& [name, value] : part.headers) names.push_back(name);
    return names;
}

struct TFormCase {
    const char* path;      // below the test's folder; "\\" separates folders as "/" does
    const char* wireName;  // the part's name and file name as the reader sees them; null: refused
};

// The environment variable is set before m_app is constructed, since members are built in
// declaration order.
class ExchangeNamesTest : public ::testing::Test {
protected:
    qs::test::TempDir m_home;
    qs::test::ScopedEnv m_env{"QUILLSTACK_HOME", m_home.Path().string()};
    App m_app;
};

// Each document's part is named after its file (the name after the last "/" or "\").
TEST_F(ExchangeNamesTest, UploadedDocumentNamesStayInsideTheirPart)
{
    // Quotes become %22, and CR, LF and tab make the upload refuse. Only the part after the last
    // "/" or "\" is sent, while dots inside a name are kept.
    const TFormCase cases[] = {
        {"plain.txt", "plain.txt"},
        {"quote\"name.txt", "quote%22name.txt"},
        {"two\"\"quotes\".txt", "two%22%22quotes%22.txt"},
        {"税务\"报表.txt", "税务%22报表.txt"},
        {"cr\rname.txt", nullptr},
        {"lf\nname.txt", nullptr},
        {"a\r\nX-Injected: yes.txt", nullptr},
        {"tab\tname.txt", nullptr},
        {"..name..txt", "..name..txt"},
        {"sub/../up.txt", "up.txt"},
        {"sub\\back.txt", "back.txt"},
    };
    // The server keeps the last multipart body it received as multipart.bin.
    test::TReportServer server(R"({"keep_multipart": true})");
    qs::test::TempDir local;
    for (const TFormCase& c : cases) {
        SCOPED_TRACE(c.path);
        std::string onDisk = c.path;
        // On disk the file is written under a real sub folder. The uploader is still handed the
        // path with "\" as given.
        std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
        local.WriteFile(onDisk, "DOC");
        const std::string file = local.Str() + c.path;
        // The old body is removed so one case can never read another's.
        std::filesystem::remove(server.Dir() / "multipart.bin");
        auto rp = test::Connect(server);
        const std::size_t before = server.RequestsTo("/client/uploaddoc.jsp").size();
        // ErrorOf yields "(no error)" when the call returns normally.
        const std::string error = ErrorOf([&] { rp->UploadDocuments("T1", "2024", true, {file}, "", ""); });
        if (!c.wireName) {
            EXPECT_NE(error, "(no error)");
            // An unchanged request count shows a refused name sent nothing at all.
            EXPECT_EQ(server.RequestsTo("/client/uploaddoc.jsp").size(), before);
            continue;
        }
        ASSERT_EQ(error, "(no error)");
        const TParts read = ParseParts(test::ReadParts("form", server.Dir() / "multipart.bin"));
        EXPECT_TRUE(read.defects.empty());
        ASSERT_EQ(read.parts.size(), 4u);  // taskid, bbq, overwrite and the document
        for (const TPart& part : read.parts) {
            EXPECT_TRUE(part.defects.empty());
            ASSERT_FALSE(part.headers.empty());
            EXPECT_EQ(part.headers[0].first, "Content-Disposition");
        }
        const TPart& document = read.parts.back();
        // Exactly these two headers in this order, so nothing was injected into the document's
        // part.
        EXPECT_EQ(HeaderNames(document), (std::vector<std::string>{"Content-Disposition", "Content-Type"}));
        EXPECT_EQ(document.name, c.wireName);
        EXPECT_EQ(document.fileName, c.wireName);
    }
}

TEST_F(ExchangeNamesTest, FieldNamesWithControlCharactersAreRefused)
{
    // NUL needs the explicit length 3, or the string would end before it. ESC and DEL are refused
    // as CR and LF are.
    for (const std::string& name : {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3),
                                    std::string("a\x1b"), std::string("a\x7f")}) {
        THtmlForm form;
        EXPECT_NE(ErrorOf([&] { form.AddField(name, "v"); }), "(no error)") << name;
        EXPECT_NE(ErrorOf([&] { form.AddFile(name, "/dev/null"); }), "(no error)") << name;
        // A refused name adds no element, not even a half-built one.
        EXPECT_TRUE(form.Elements().empty());
    }
}

struct TMailCase {
    std::string storedName;
    const char* readName;  // as the mail reader decodes it
};

TEST_F(ExchangeNamesTest, AttachmentNamesStayInsideTheirPart)
{
    // Attachments are not refused. CR, LF and NUL are dropped from the name while quotes and both
    // slashes arrive intact.
    const TMailCase cases[] = {
        {"增值税月报.QZW", "增值税月报.QZW"},
        {"quote\"name.QZW", "quote\"name.QZW"},
        {"税务\"报表.QZW", "税务\"报表.QZW"},
        {"a\r\nX-Att-Injected: 1.QZW", "aX-Att-Injected: 1.QZW"},
        {"cr\rname.QZW", "crname.QZW"},
        {"lf\nname.QZW", "lfname.QZW"},
        {std::string("nul\0name.QZW", 12), "nulname.QZW"},
        {"../up.QZW", "../up.QZW"},
        {"a/b.QZW", "a/b.QZW"},
        {"a\\b.QZW", "a\\b.QZW"},
        {"end\\", "end\\"},
    };
    test::TSmtpServer server("", "", false);
    qs::test::TempDir local;
    const auto file = local.WriteFile("pkg", "PACKAGE");
    int sent = 0;
    for (const TMailCase& c : cases) {
        SCOPED_TRACE(c.readName);
        // Each mail gets its own recipient, so its stored copy under MailRoot is found by that
        // name.
        const std::string to = "n" + std::to_string(sent++) + "@x.cn";
        TSMTP smtp;
        smtp.host = "127.0.0.1";
        smtp.port = server.Port();
        TMailMessage message;
        message.fromAddress = "low@x.cn";
        message.to = {to};
        message.subject = "pkg";
        message.body = "text";
        message.attachments = {{file.string(), c.storedName}};
        smtp.Send(message);

        const TParts read = ParseParts(test::ReadParts("mail", server.MailRoot() / to));
        EXPECT_TRUE(read.defects.empty());
        // The server keeps each mail under its recipient, and the parts are read back from there.
        ASSERT_EQ(read.parts.size(), 2u);  // the text and the attachment
        const TPart& attachment = read.parts.back();
        EXPECT_TRUE(attachment.defects.empty());
        // The attachment keeps its three headers in this order, so no injected header split off
        // from the name.
        EXPECT_EQ(
            HeaderNames(attachment),
            (std::vector<std::string>{"Content-Type", "Content-Transfer-Encoding", "Content-Disposition"}));
        EXPECT_EQ(attachment.fileName, c.readName);
    }
}

}  // namespace
}  // namespace qs::transport
