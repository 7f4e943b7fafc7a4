// The FTP transport: the listing and reply rules, and every operation against pyftpdlib (plain and with
// explicit TLS), with the folder chooser's tree over it.
#include "lib/DateUtils.h"
#include "platform/base/Error.h"
#include "transport/Ftp.h"
#include "transport/FtpFolderTree.h"

#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace qs::transport {
namespace {

namespace fsys = std::filesystem;
using test::TFtpServer;

using qs::test::ReadFileBytes;

// Parent folders are created first, and the bytes are written in binary so they land unchanged.
void WriteFile(const fsys::path& path, const std::string& bytes)
{
    fsys::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FtpRules, ParseListLineTable)
{
    // Each case gives the parsed flag and the expected outputs.
    const struct {
        const char* line;
        bool parsed;
        const char* attributes;
        const char* date;
        std::int64_t size;
        const char* name;
    } cases[] = {
        {"drwxr-xr-x   2 owner group     4096 Mar  5 10:20 my folder", true, "drwxr-xr-x", "Mar 5 10:20",
         4096, "my folder"},
        {"-rw-r--r-- 1 u g 123456789012 Dec 14  2025 data.QZW\r", true, "-rw-r--r--", "Dec 14 2025",
         123456789012, "data.QZW"},
        {"-rw-r--r-- 1 u g big Dec 14 2025 x", true, "-rw-r--r--", "Dec 14 2025", 0, "x"},
        {"03-05-24  10:20AM       <DIR>          Sub Folder", true, "<DIR>", "03-05-24 10:20AM ", 0,
         "Sub Folder"},
        {"03-05-24  10:20PM              1024 pkg 1.zip", true, "", "03-05-24 10:20PM ", 1024, "pkg 1.zip"},
        {"   \t ", false, "", "", 0, ""},
        {"", false, "", "", 0, ""},
    };
    // The outputs start as "old" and 7, so every case, including failed ones, must overwrite all
    // of them.
    for (const auto& c : cases) {
        std::string attributes = "old", date = "old", name = "old";
        std::int64_t size = 7;
        EXPECT_EQ(ParseListLine(c.line, attributes, date, size, name), c.parsed) << c.line;
        EXPECT_EQ(attributes, c.attributes) << c.line;
        EXPECT_EQ(date, c.date) << c.line;
        EXPECT_EQ(size, c.size) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
    }
    // Only a leading 'd' or exactly "<DIR>" counts, so the lowercase form is not a folder.
    EXPECT_TRUE(IsDirectoryAttr("drwx------"));
    EXPECT_TRUE(IsDirectoryAttr("<DIR>"));
    EXPECT_FALSE(IsDirectoryAttr("-rw-r--r--"));
    EXPECT_FALSE(IsDirectoryAttr("<dir>"));
    EXPECT_FALSE(IsDirectoryAttr(""));
}

TEST(FtpRules, MdtmAndPwdReplies)
{
    lib::TDateTime expected = 0;
    ASSERT_TRUE(lib::TryMakeDate(2024, 3, 5, expected));
    // The expected value is the day plus the time as a fraction of a day.
    expected += (10 * 3600 + 20 * 60 + 30) / 86400.0;
    EXPECT_DOUBLE_EQ(ParseMdtmReply("213 20240305102030"), expected);
    EXPECT_DOUBLE_EQ(ParseMdtmReply("  213 20240305102030\r\n"), expected);
    // The 213 code and surrounding spaces or line ends are optional.
    EXPECT_DOUBLE_EQ(ParseMdtmReply("20240305102030"), expected);
    // A wrong digit count, an error reply, an empty reply, month 13, February 30 and hour 25 all
    // give 0.
    const char* unreadable[] = {"213 2024030510203",  "213 202403051020301", "550 No such file.", "",
                                "213 20241305102030", "213 20240230102030",  "213 20240305256030"};
    for (const char* reply : unreadable) EXPECT_EQ(ParseMdtmReply(reply), 0) << reply;

    EXPECT_EQ(ParsePwdReply("257 \"/home/u\" is the current directory."), "/home/u");
    // Doubled quotes inside the quoted path stand for one quote. An unquoted or unclosed path
    // gives an empty string.
    EXPECT_EQ(ParsePwdReply("257 \"/a \"\"q\"\" b\" is current"), "/a \"q\" b");
    EXPECT_EQ(ParsePwdReply("257 /home/u"), "");
    EXPECT_EQ(ParsePwdReply("257 \"/unclosed"), "");
}

class FtpPeer : public ::testing::Test {
protected:
    // One server serves the whole suite. SetUp empties its root before each test, so files from
    // one test never reach another.
    static void SetUpTestSuite() { s_server = new TFtpServer(false); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        fsys::remove_all(s_server->Root());
        fsys::create_directories(s_server->Root());
    }
    static TFtpServer* s_server;
    qs::test::TempDir m_local;
};
TFtpServer* FtpPeer::s_server = nullptr;

// "chroot" and "slash" have an empty top folder and start at "/". "boxed" sees the server root's
// full canonical path as its top.
TEST_F(FtpPeer, TopFolderOfEachAccount)
{
    fsys::create_directories(s_server->Root() / "data");
    const struct {
        const char* user;
        std::string top;
        const char* folder;  // one below the top folder
    } cases[] = {
        {"chroot", "", "data"},
        {"slash", "", "tmp"},
        {"boxed", fsys::canonical(s_server->Root()).string(), "data"},
    };
    for (const auto& c : cases) {
        TFTP ftp;
        s_server->Configure(ftp, c.user);
        ftp.Connect();
        EXPECT_TRUE(ftp.Connected());
        EXPECT_EQ(ftp.TopDir(), c.top) << c.user;
        // An empty top means the current folder is "/". Going up from one level below returns to
        // the top.
        EXPECT_EQ(ftp.CurrentDir(), c.top.empty() ? "/" : c.top) << c.user;
        EXPECT_FALSE(ftp.Secure());
        ftp.ChangeDir(c.folder);
        EXPECT_EQ(ftp.CurrentDir(), c.top + "/" + c.folder) << c.user;
        ftp.ChangeDirUp();
        EXPECT_EQ(ftp.CurrentDir(), c.top.empty() ? "/" : c.top) << c.user;
        ftp.Quit();
        EXPECT_FALSE(ftp.Connected());
    }
}

TEST_F(FtpPeer, WrongPasswordIsRefused)
{
    TFTP ftp;
    s_server->Configure(ftp, "chroot");
    ftp.password = "wrong";
    EXPECT_THROW(ftp.Connect(), qs::Exception);
    EXPECT_FALSE(ftp.Connected());
}

TEST_F(FtpPeer, UploadDownloadDeleteWithProgress)
{
    // The payload is over 3 MiB with a varied byte pattern, so a copy that drops or reorders bytes
    // is caught and several progress reports come out.
    std::string payload(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 131 % 251);
    WriteFile(m_local / "out.bin", payload);
    fsys::create_directories(s_server->Root() / "in box");

    TFTP ftp;
    s_server->Configure(ftp, "boxed");
    std::vector<int> percents;
    ftp.OnProgress = [&](TFTP&, int percent) { percents.push_back(percent); };
    ftp.Connect();
    ftp.ChangeDir("in box");
    ftp.Upload((m_local / "out.bin").string(), "Pkg 1.QZW", false);
    EXPECT_EQ(ReadFileBytes(s_server->Root() / "in box" / "Pkg 1.QZW"), payload);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    // No percentage is reported twice in a row, and the last one is 100.
    for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_NE(percents[i], percents[i - 1]);

    // The third argument appends here, so the server file holds the payload twice.
    ftp.Upload((m_local / "out.bin").string(), "Pkg 1.QZW", true);
    EXPECT_EQ(fsys::file_size(s_server->Root() / "in box" / "Pkg 1.QZW"), 2 * payload.size());

    percents.clear();
    ftp.ChangeDirUp();
    // After going up, the download path is relative to the current folder. Passing true overwrites
    // back.bin.
    ftp.Download("in box/Pkg 1.QZW", (m_local / "back.bin").string(), true);
    EXPECT_EQ(ReadFileBytes(m_local / "back.bin"), payload + payload);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);

    // Not overwriting keeps the file; a failed download leaves the local file as it was.
    EXPECT_THROW(ftp.Download("in box/Pkg 1.QZW", (m_local / "back.bin").string(), false), qs::Exception);
    WriteFile(m_local / "keep.bin", "mine");
    EXPECT_THROW(ftp.Download("in box/missing.QZW", (m_local / "keep.bin").string(), true), qs::Exception);
    EXPECT_EQ(ReadFileBytes(m_local / "keep.bin"), "mine");
    // A failed download leaves the old content, and no file named with ".ftp-part" is left over.
    EXPECT_FALSE(fsys::exists(m_local / "keep.bin.ftp-part"));

    ftp.ChangeDir("in box");
    // The name matches case-insensitively and a leading "/" on it is ignored.
    EXPECT_TRUE(ftp.FileExists(ftp.CurrentDir(), "/pkg 1.qzw"));
    ftp.Delete("Pkg 1.QZW");
    EXPECT_FALSE(fsys::exists(s_server->Root() / "in box" / "Pkg 1.QZW"));
    EXPECT_THROW(ftp.Delete("Pkg 1.QZW"), qs::Exception);
    // Deleting, and failing to delete, both leave the current folder where it was.
    EXPECT_EQ(ftp.CurrentDir(), fsys::canonical(s_server->Root()).string() + "/in box");
}

TEST_F(FtpPeer, FileExistsKeepsTheCurrentFolder)
{
    WriteFile(s_server->Root() / "sub" / "Data.QZW", "x");
    fsys::create_directories(s_server->Root() / "other");
    TFTP ftp;
    s_server->Configure(ftp, "chroot");
    ftp.Connect();
    ftp.ChangeDir("other");
    // FileExists looks in another folder, then returns to "/other", even when that folder is
    // missing and it throws.
    EXPECT_TRUE(ftp.FileExists("/sub", "DATA.qzw"));
    EXPECT_TRUE(ftp.FileExists("/sub", "/data.QZW"));
    EXPECT_FALSE(ftp.FileExists("/sub", "data.qz"));
    EXPECT_EQ(ftp.CurrentDir(), "/other");
    EXPECT_THROW(ftp.FileExists("/no such folder", "x"), qs::Exception);
    EXPECT_EQ(ftp.CurrentDir(), "/other");
}

TEST_F(FtpPeer, RefreshAndFileTime)
{
    WriteFile(s_server->Root() / "a file.txt", "12345");
    fsys::create_directories(s_server->Root() / "folder");
    // Setting the modification time gives MDTM a known value to return.
    utimbuf times{};
    times.actime = times.modtime = 1709634030;  // 2024-03-05 10:20:30 UTC
    ASSERT_EQ(utime((s_server->Root() / "a file.txt").c_str(), &times), 0);

    TFTP ftp;
    s_server->Configure(ftp, "chroot");
    ftp.Connect();
    ftp.Refresh();
    const TFTPDirectoryList& list = ftp.DirectoryList();
    ASSERT_EQ(list.Count(), 2u);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (list.names[i] == "a file.txt") {
            // Listing sizes are kept as strings.
            EXPECT_EQ(list.sizes[i], "5");
            EXPECT_FALSE(IsDirectoryAttr(list.attributes[i]));
        } else {
            EXPECT_EQ(list.names[i], "folder");
            EXPECT_TRUE(IsDirectoryAttr(list.attributes[i]));
        }
    }
    lib::TDateTime expected = 0;
    ASSERT_TRUE(lib::TryMakeDate(2024, 3, 5, expected));
    expected += (10 * 3600 + 20 * 60 + 30) / 86400.0;
    EXPECT_NEAR(ftp.FileTime("a file.txt"), expected, 1e-9);
    // LastReply keeps the raw reply of the last command: "213 ..." on success and "550 ..." for a
    // missing file.
    EXPECT_EQ(ftp.LastReply(), "213 20240305102030");
    EXPECT_EQ(ftp.FileTime("missing.txt"), 0);
    EXPECT_EQ(ftp.LastReply().substr(0, 4), "550 ");
    // An empty name gives 0.
    EXPECT_EQ(ftp.FileTime(""), 0);
}

TEST_F(FtpPeer, WalkReportsAFolderBeforeItsContent)
{
    WriteFile(s_server->Root() / "top.txt", "1");
    WriteFile(s_server->Root() / "a" / "a1.txt", "22");
    WriteFile(s_server->Root() / "a" / "b" / "b1.txt", "333");
    WriteFile(s_server->Root() / "a" / "b" / "b2.txt", "4444");
    WriteFile(s_server->Root() / "c" / "c1.txt", "55555");

    TFTP ftp;
    s_server->Configure(ftp, "chroot");
    ftp.Connect();
    const std::map<std::string, std::int64_t> sizes = {
        {"top.txt", 1}, {"a1.txt", 2}, {"b1.txt", 3}, {"b2.txt", 4}, {"c1.txt", 5}};
    std::vector<std::string> seen;  // folder + "|" + name
    // During a recursive walk the client changes into each folder, so file.folder is the current
    // folder. Every folder here has a one-letter name, which is how the callback tells folders
    // from files.
    ftp.Walk(true, [&](TFTP& walker, const TFtpFile& file) {
        EXPECT_EQ(&walker, &ftp);
        EXPECT_EQ(file.folder, walker.CurrentDir());
        EXPECT_EQ(file.isFolder, file.name.size() == 1) << file.name;
        if (!file.isFolder) {
            EXPECT_EQ(file.size, sizes.at(file.name)) << file.name;
        }
        seen.push_back(file.folder + "|" + file.name);
    });
    // Five files and the three folders a, b and c.
    ASSERT_EQ(seen.size(), 8u);
    // Everything below a folder comes right after the folder itself, before any of its siblings.
    const auto span = [&](const std::string& folderEntry, const std::string& inside) {
        const auto at = std::find(seen.begin(), seen.end(), folderEntry);
        EXPECT_NE(at, seen.end()) << folderEntry;
        std::size_t count = 0;
        for (auto it = at + 1; it != seen.end() && it->rfind(inside, 0) == 0; ++it) ++count;
        return count;
    };
    // The prefix "/a" also matches the entries inside "/a/b", so a's span is four.
    EXPECT_EQ(span("/|a", "/a"), 4u);  // a1.txt, b, b1.txt, b2.txt
    EXPECT_EQ(span("/a|b", "/a/b|"), 2u);
    EXPECT_EQ(span("/|c", "/c|"), 1u);
    // The walk ends back in the folder it started from.
    EXPECT_EQ(ftp.CurrentDir(), "/");

    std::vector<std::string> flat;
    // A walk that is not recursive reports only the top folder's three entries.
    ftp.Walk(false, [&](TFTP&, const TFtpFile& file) { flat.push_back(file.name); });
    std::sort(flat.begin(), flat.end());
    EXPECT_EQ(flat, (std::vector<std::string>{"a", "c", "top.txt"}));
}

TEST_F(FtpPeer, NamesCannotCarryACommand)
{
    TFTP ftp;
    s_server->Configure(ftp, "chroot");
    ftp.Connect();
    WriteFile(s_server->Root() / "victim.txt", "x");
    // A name holding CR or LF throws before it is sent, so the DELE it carries never runs.
    EXPECT_THROW(ftp.ChangeDir("x\r\nDELE victim.txt"), qs::Exception);
    EXPECT_THROW(ftp.Delete("x\nDELE victim.txt"), qs::Exception);
    EXPECT_THROW(ftp.FileTime("x\r\nDELE victim.txt"), qs::Exception);
    EXPECT_TRUE(fsys::exists(s_server->Root() / "victim.txt"));
}

TEST_F(FtpPeer, FolderTreeChoosesFolders)
{
    fsys::create_directories(s_server->Root() / "Data" / "Inner");
    fsys::create_directories(s_server->Root() / "other");
    WriteFile(s_server->Root() / "file.txt", "x");

    const struct {
        const char* user;
        std::string top;
    } cases[] = {{"chroot", ""}, {"boxed", fsys::canonical(s_server->Root()).string()}};
    for (const auto& c : cases) {
        TFTP ftp;
        s_server->Configure(ftp, c.user);
        ftp.Connect();
        TFtpFolderTree tree(ftp);
        // Before Setup nothing is selected, so OK is off.
        EXPECT_FALSE(tree.OkEnabled());
        int busy = 0;
        // busy rises on each busy-on and falls on each busy-off, so 0 means the calls were
        // balanced.
        tree.onBusy = [&](bool on) { busy += on ? 1 : -1; };
        tree.Setup();
        ASSERT_NE(tree.Top(), nullptr);
        EXPECT_TRUE(tree.OkEnabled());
        EXPECT_EQ(tree.Current(), tree.Top());
        ASSERT_EQ(tree.Top()->children.size(), 1u);
        // An unloaded folder holds a single placeholder child until its content is listed.
        EXPECT_EQ(tree.Top()->children[0]->text, "正在加载...");
        EXPECT_FALSE(tree.Loaded(*tree.Top()));

        // The path matches case-insensitively, and selection stops at the deepest folder that
        // exists, here Inner.
        tree.SelectPath("/data/INNER/missing");
        EXPECT_EQ(busy, 0);
        EXPECT_EQ(tree.SelDir(), c.top + "/Data/Inner") << c.user;
        EXPECT_EQ(tree.Current()->text, "Inner");
        // Image 1 marks the selected node. The top goes back to 0 once another node is chosen.
        EXPECT_EQ(tree.Current()->image, 1);
        EXPECT_TRUE(tree.Loaded(*tree.Top()));
        std::vector<std::string> names;
        for (const auto& child : tree.Top()->children) names.push_back(child->text);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Data", "other"}));

        tree.Select(*tree.Top());
        EXPECT_EQ(tree.SelDir(), c.top);
        EXPECT_EQ(tree.Top()->image, 1);
        tree.SelectPath("/other");
        EXPECT_EQ(tree.SelDir(), c.top + "/other");
        EXPECT_EQ(tree.Top()->image, 0);
        tree.Cancel();
        // Cancel clears the chosen folder.
        EXPECT_EQ(tree.SelDir(), "");
    }
}

TEST(FtpTls, ExplicitTlsIsUsedAndVerified)
{
    TFtpServer server(true);
    WriteFile(server.Root() / "data" / "x.txt", "secret data");
    qs::test::TempDir local;
    {
        // The test authority is not trusted without its file: no login goes out in the clear instead.
        TFTP ftp;
        server.Configure(ftp, "chroot");
        // An empty CA file means the test authority is not trusted, so the connection must fail.
        ftp.SetCaFile("");
        EXPECT_THROW(ftp.Connect(), qs::Exception);
        EXPECT_FALSE(ftp.Connected());
        // The server log shows that no login took place.
        EXPECT_EQ(server.Log().find("USER 'chroot' logged in"), std::string::npos);
    }
    {
        TFTP ftp;
        server.Configure(ftp, "chroot");
        // With TLS required, connecting, listing and both transfers all go over TLS.
        ftp.SetRequireTls(true);
        ftp.Connect();
        EXPECT_TRUE(ftp.Secure());
        ftp.ChangeDir("data");
        ftp.Download("x.txt", (local / "x.txt").string());
        EXPECT_EQ(ReadFileBytes(local / "x.txt"), "secret data");
        ftp.Upload((local / "x.txt").string(), "y.txt");
        EXPECT_EQ(ReadFileBytes(server.Root() / "data" / "y.txt"), "secret data");
        EXPECT_TRUE(ftp.FileExists("/data", "Y.TXT"));
        EXPECT_NE(server.Log().find("USER 'chroot' logged in"), std::string::npos);
    }
}

TEST(FtpTls, PlainServerRefusedWhenTlsIsRequired)
{
    TFtpServer server(false);
    TFTP ftp;
    server.Configure(ftp, "chroot");
    ftp.SetRequireTls(true);
    // Requiring TLS against a plain server throws, while the same server still accepts a client
    // that does not require it.
    EXPECT_THROW(ftp.Connect(), qs::Exception);
    TFTP plain;
    server.Configure(plain, "chroot");
    plain.Connect();
    EXPECT_FALSE(plain.Secure());
}

}  // namespace
}  // namespace qs::transport
