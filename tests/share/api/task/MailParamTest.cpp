// The mail settings' two stores: passwords only through the scrambler, a damaged password read as none,
// the task copy readable by its owner alone, and the registry's default copy.
#include "lib/BlockCipher.h"
#include "lib/IniFile.h"
#include "share/api/task/MailParam.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qs::api {
namespace {

// Fills every kind of field, with non-ASCII text in both an account and a password, so a round
// trip compares them all.
TMailParam Filled()
{
    TMailParam p;
    p.POP3Server = "pop.example.cn";
    p.POP3Account = "报表";
    p.POP3Password = "pop 密码";
    p.SMTPServer = "smtp.example.cn";
    p.SMTPAccount = "Unit";
    p.MyEmail = "me@example.cn";
    p.VerPassword = "smtp-pw";
    p.NeedAuth = true;
    p.UpEmail1 = "up@example.cn";
    return p;
}

TEST(MailParamStore, PasswordsAreScrambledInLocalIni)
{
    test::TempDir dir;
    const std::string file = (dir / "Local.ini").string();
    const TMailParam written = Filled();
    written.SaveToIni(file);

    // The raw file must not hold the password in plain text.
    const std::string bytes = test::ReadFileBytes(file);
    EXPECT_EQ(bytes.find("smtp-pw"), std::string::npos);
    const lib::TIniFile ini(file);
    // Both passwords are stored as hex text that DesDecryptHex turns back into the original
    // values.
    EXPECT_EQ(lib::DesDecryptHex(ini.ReadString("Raram", "VerPassword", "")), "smtp-pw");
    EXPECT_EQ(lib::DesDecryptHex(ini.ReadString("Raram", "POP3Password", "")), "pop 密码");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    TMailParam read;
    read.LoadFromIni(file);
    EXPECT_EQ(read, written);
    EXPECT_EQ(read.UnreadablePassword, "");
}

TEST(MailParamStore, DamagedPasswordReadsAsNone)
{
    test::TempDir dir;
    // VerPassword is stored as plain text rather than cipher text; POP3Password is encrypted
    // properly.
    const auto file = dir.WriteFile("Local.ini",
                                    "[Raram]\r\nSMTPServer=s\r\nVerPassword=plain-text\r\n"
                                    "POP3Password=" +
                                        lib::DesEncryptHex("ok") + "\r\n");
    TMailParam read;
    read.LoadFromIni(file.string());
    // The unreadable password comes back empty and its key is named in UnreadablePassword, while
    // the other fields still load.
    EXPECT_EQ(read.VerPassword, "");
    EXPECT_EQ(read.POP3Password, "ok");
    EXPECT_EQ(read.UnreadablePassword, "VerPassword");
    EXPECT_EQ(read.SMTPServer, "s");
}

TEST(MailParamStore, DefaultCopyInTheRegistry)
{
    test::TempDir dir;
    // QUILLSTACK_REGISTRY_DIR points at the empty temp folder, so a fresh load finds nothing and
    // matches a default TMailParam.
    test::ScopedEnv env("QUILLSTACK_REGISTRY_DIR", dir.Str());
    TMailParam empty;
    empty.LoadFromRegistry();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty, TMailParam());

    const TMailParam written = Filled();
    written.SaveToRegistry();
    TMailParam read;
    read.LoadFromRegistry();
    EXPECT_EQ(read, written);
    TMailParam copy;
    // Assign copies every field that equality compares.
    copy.Assign(read);
    EXPECT_EQ(copy, written);
}

}  // namespace
}  // namespace qs::api
