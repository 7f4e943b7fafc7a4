// Task packages over FTP: the listing rule of the choosers, the settings both task wizards keep (read from
// "submit.ini" first, then the wizard's own section; the password only scrambled, and only when kept), and
// TSubmitByFtp against pyftpdlib: the top folder, FileExists in any letter case, transfers with progress and
// cancel.
#include "lib/BlockCipher.h"
#include "lib/IniFile.h"
#include "lib/Progress.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "transport/SubmitByFtp.h"

#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "tests/transport/peers/RecordingProgress.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace qs::transport {
namespace {

namespace fsys = std::filesystem;
using qs::test::ReadFileBytes;

TEST(SubmitByFtpRules, IsFileLine)
{
    const struct {
        const char* line;
        bool file;
    } cases[] = {
        {"drwxr-xr-x 2 owner group 4096 Mar  5 10:20 some folder", false},
        {"-rw-r--r-- 1 owner group 123 Mar  5 10:20 task.QZW", true},
        {"03-05-24  10:20AM       <DIR>          Folder", false},
        {"03-05-24  10:20AM           1234 TASK.QZW", true},
        {"lrwxrwxrwx 1 owner group 7 Mar  5 10:20 link -> x", true},
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFileLine(c.line), c.file) << c.line;
}

class FtpParamsTest : public ::testing::Test {
protected:
    std::string Read(const std::string& file, const std::string& section, const std::string& key)
    {
        return lib::TIniFile(file).ReadString(section, key, "(none)");
    }
    qs::test::TempDir m_dir;
    std::string m_submit = m_dir.Str() + "submit.ini";
    std::string m_local = m_dir.Str() + "Local.ini";
};

// Each key: the wizard's section over the program's "ftp" section over the defaults.
TEST_F(FtpParamsTest, TheWizardsSectionOverTheProgramsDefaults)
{
    {
        lib::TIniFile submit(m_submit);
        submit.WriteString("ftp", "ftp.host", "ftp.bureau.cn");
        submit.WriteString("ftp", "ftp.user", "bureau");
        submit.WriteString("ftp", "ftp.pass", lib::DesEncryptHex("p1"));
        submit.WriteString("ftp", "ftp.savepass", "true");
        submit.WriteString("loadtask", "ftp.user", "loader");
        submit.UpdateFile();
    }
    const TFtpParams empty = TFtpParams::Load(m_dir.Str() + "none.ini", m_dir.Str() + "none.ini", "publish");
    EXPECT_EQ(empty.host, "");
    EXPECT_EQ(empty.port, "21");
    EXPECT_FALSE(empty.savePass);

    const TFtpParams load = TFtpParams::Load(m_submit, m_submit, "loadtask");
    EXPECT_EQ(load.host, "ftp.bureau.cn");
    EXPECT_EQ(load.port, "21");
    EXPECT_EQ(load.user, "loader");
    EXPECT_EQ(load.pass, "p1");
    EXPECT_TRUE(load.savePass);
    EXPECT_FALSE(load.unreadablePassword);

    // A password that cannot be unscrambled is no password, never the stored text.
    lib::TIniFile local(m_local);
    local.WriteString("publish", "ftp.pass", "plain text");
    local.UpdateFile();
    const TFtpParams publish = TFtpParams::Load(m_submit, m_local, "publish");
    EXPECT_EQ(publish.user, "bureau");
    EXPECT_EQ(publish.pass, "");
    EXPECT_TRUE(publish.unreadablePassword);
}

// Both places get the five keys; the password is kept scrambled when asked to, else empty in both, and a
// file that holds one is readable by its owner alone.
TEST_F(FtpParamsTest, SavingWritesBothPlaces)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        TFtpParams p;
        p.host = "10.0.0.9";
        p.port = "2121";
        p.user = "u";
        p.pass = "secret";
        p.savePass = keep;
        p.Save(m_submit, m_local, "publish");
        for (const auto& [file, section] :
             {std::pair<std::string, std::string>{m_local, "publish"}, {m_submit, "ftp"}}) {
            EXPECT_EQ(Read(file, section, "ftp.host"), "10.0.0.9");
            EXPECT_EQ(Read(file, section, "ftp.port"), "2121");
            EXPECT_EQ(Read(file, section, "ftp.user"), "u");
            EXPECT_EQ(Read(file, section, "ftp.savepass"), keep ? "true" : "false");
            const std::string stored = Read(file, section, "ftp.pass");
            EXPECT_NE(stored, "secret");
            EXPECT_EQ(stored.empty() ? stored : lib::DesDecryptHex(stored), keep ? "secret" : "");
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            if (keep) {
                EXPECT_EQ(info.st_mode & 077, 0u);
            }
        }
        EXPECT_EQ(TFtpParams::Load(m_submit, m_local, "publish").pass, keep ? "secret" : "");
    }
}

void PutFile(const fsys::path& path, const std::string& bytes)
{
    fsys::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// An account kept inside its folder: paths are below its top folder; names match in any letter case;
// transfers move their bytes through the progress area, which can cancel them.
TEST(SubmitByFtpPeer, FoldersFilesAndTransfers)
{
    test::TFtpServer server;
    PutFile(server.Root() / "tasks" / "VAT.QZW", "package");
    qs::test::TempDir local;
    test::TRecordingWizardProgress progress;
    TPublishByFtp ftp(&progress);
    EXPECT_EQ(ftp.Kind(), TSubmitByFtp::TKind::Publish);
    ftp.SetParams("127.0.0.1", std::to_string(server.Port()), test::TFtpServer::kPassword, "boxed");
    EXPECT_EQ(ftp.Port(), server.Port());
    ftp.Ftp().SetTimeout(20);
    ftp.Ftp().pump = nullptr;
    ftp.Connect();
    ftp.Connect();
    EXPECT_EQ(progress.log, (std::vector<std::string>{"成功登陆ftp服务器", "成功登陆ftp服务器"}));
    const std::string top = fsys::canonical(server.Root()).string();
    EXPECT_EQ(ftp.TopDir(), top);

    EXPECT_TRUE(ftp.FileExists("/tasks/vat.qzw"));
    EXPECT_EQ(ftp.CurrentDir(), top + "/tasks");
    EXPECT_TRUE(ftp.FileExists("tasks/VAT.QZW"));
    EXPECT_FALSE(ftp.FileExists("/tasks/VAT.QZ"));
    EXPECT_THROW(ftp.FileExists("/missing/VAT.QZW"), qs::Exception);

    std::string payload(2 * 1024 * 1024 + 5, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 13 % 256);
    PutFile(local.Path() / "out.QZW", payload);
    ftp.targetDir = "tasks";
    ftp.ChangeToTargetDir();
    ftp.Upload((local.Path() / "out.QZW").string(), "New.QZW");
    ftp.Upload((local.Path() / "out.QZW").string(), "New.QZW");  // replaced, not appended
    EXPECT_EQ(ReadFileBytes(server.Root() / "tasks" / "New.QZW"), payload);
    ASSERT_FALSE(progress.ranges.empty());
    EXPECT_EQ(progress.ranges.back(), std::make_pair(0, static_cast<int>(payload.size())));
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_EQ(progress.positions.back(), static_cast<int>(payload.size()));

    ftp.Download("New.QZW", (local.Path() / "back.QZW").string());
    EXPECT_EQ(ReadFileBytes(local.Path() / "back.QZW"), payload);

    // Cancelled halfway: the local file stays as it was.
    PutFile(local.Path() / "keep.QZW", "mine");
    progress.cancelAt = static_cast<int>(payload.size() / 2);
    EXPECT_THROW(ftp.Download("New.QZW", (local.Path() / "keep.QZW").string()), lib::ECancelException);
    EXPECT_EQ(ReadFileBytes(local.Path() / "keep.QZW"), "mine");
    progress.cancel = false;
    progress.cancelAt = -1;

    ftp.Delete("New.QZW");
    EXPECT_FALSE(fsys::exists(server.Root() / "tasks" / "New.QZW"));
    ftp.Disconnect();
    EXPECT_FALSE(ftp.Connected());
    EXPECT_EQ(progress.log.back(), "断开与ftp服务器的连接");
}

}  // namespace
}  // namespace qs::transport
