// Printing files and lines through the print system, with a stand-in "lp" on PATH that records what it
// was given.
#include "lib/Printers.h"

#include "lib/Stream.h"
#include "lib/Texts.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qs::lib;
using qs::test::ScopedEnv;
using qs::test::TempDir;
namespace stdfs = std::filesystem;

class PrintFileTest : public ::testing::Test {
protected:
    // An "lp" that copies the file it is given beside itself and keeps its arguments; with refuse it
    // answers as "lp" does when it cannot queue the job.
    void InstallLp(bool refuse)
    {
        const std::string script =
            "#!/bin/sh\n"
            "echo \"$@\" > '" +
            m_dir.Str() +
            "args'\n"
            "for last; do :; done\n"
            "cp \"$last\" '" +
            m_dir.Str() + "printed'\n" + (refuse ? "echo 'lp: The printer or class does not exist.'\n" : "");
        auto lp = m_dir.WriteFile("bin/lp", script);
        stdfs::permissions(lp, stdfs::perms::owner_all, stdfs::perm_options::add);
    }

    TempDir m_dir;
    TempDir m_temp;
    ScopedEnv m_path{"PATH", m_dir.Str() + "bin:/usr/bin:/bin"};
    ScopedEnv m_tmp{"TMPDIR", m_temp.Str()};
};

TEST_F(PrintFileTest, TheFileGoesToLpQuietly)
{
    InstallLp(false);
    m_dir.WriteFile("doc.txt", "text");
    PrintFile(m_dir.Str() + "doc.txt");
    EXPECT_EQ(ReadFileToString(m_dir.Str() + "args"), "-s -- " + m_dir.Str() + "doc.txt\n");
    EXPECT_EQ(ReadFileToString(m_dir.Str() + "printed"), "text");
}

TEST_F(PrintFileTest, LinesArePrintedFromATemporaryTextFileThatIsRemoved)
{
    InstallLp(false);
    PrintStrings({});
    EXPECT_FALSE(stdfs::exists(m_dir.Str() + "args"));  // nothing for no lines
    PrintStrings({"第一行", "second"});
    EXPECT_EQ(ReadFileToString(m_dir.Str() + "printed"), qs::enc::Utf8ToGbk("第一行\r\nsecond\r\n"));
    const std::string args = ReadFileToString(m_dir.Str() + "args");
    EXPECT_NE(args.find(".Txt"), std::string::npos) << args;
    EXPECT_TRUE(stdfs::is_empty(m_temp.Path()));
}

TEST_F(PrintFileTest, ARefusalOrNoPrintSystemIsAClearError)
{
    InstallLp(true);
    m_dir.WriteFile("doc.txt", "text");
    EXPECT_EQ(qs::test::MessageOf([&] { PrintFile(m_dir.Str() + "doc.txt"); }),
              std::string(texts::kPrintRefused) + "lp: The printer or class does not exist.\n");
    ScopedEnv noPath("PATH", m_dir.Str() + "empty");
    EXPECT_EQ(qs::test::MessageOf([&] { PrintStrings({"x"}); }), texts::kNoPrintSystem);
    EXPECT_TRUE(stdfs::is_empty(m_temp.Path()));
}

}  // namespace
