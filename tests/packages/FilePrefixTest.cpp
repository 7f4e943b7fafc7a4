/*
 * Tests for the helpers that name packages and read their heads. Task captions map to two-letter
 * kind prefixes, and the caption of the open task, reached through the shell seam, gives the
 * current prefix and its packed code. File names give a code packed from their leading letters,
 * plus a unit and a period, and a package file's head line is parsed into a header. The last test
 * covers value escaping in both package versions, the ERR check, cutting a trailing lone lead byte
 * and the one-line check.
 */
#include "packages/FilePrefix.h"
#include "packages/PackageText.h"
#include "packages/Texts.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace qs::packages {
namespace {

// The kind depends on word order within the caption. "月报统计" matches nothing, while "电力统计月报" gives
// DB even though it also contains "统计月报", KT's words. An empty caption gives an empty prefix.
TEST(FilePrefix, CaptionsGiveThePrefixOfTheirFirstMatchingKind)
{
    struct Case {
        const char* caption;
        const char* prefix;
    };
    for (const Case c :
         {Case{"统计月报", "KT"}, Case{"月报统计", ""}, Case{"电力统计月报", "DB"},
          Case{"电子申报统计月报", "DB"}, Case{"五日报", "WB"}, Case{"日报五", ""}, Case{"旬报", "XB"},
          Case{"税收户籍管理", "HG"}, Case{"统一发票结算", "JS"}, Case{"发票销售", "FP"},
          Case{"普通发票管理", "PG"}, Case{"重点税源监控", "ZS"}, Case{"样例任务", ""}, Case{"", ""}})
        EXPECT_EQ(TaskCaptionToFilePrefix(c.caption), c.prefix) << c.caption;
}

// The main window as the shell seam shows it: the task it holds open, if any.
class TOpenTaskShell : public api::TAbsentShellSeam {
public:
    // The seam holds the task by pointer and does not own it, so the test's later caption changes
    // are seen on every call.
    explicit TOpenTaskShell(api::TTask* task) : m_task(task) {}
    api::TTask* GetOpenTask() override { return m_task; }

private:
    api::TTask* m_task;
};

TEST(FilePrefix, TheOpenTasksKindComesFromItsCaption)
{
    App app;
    // No shell seam is installed yet, so there is no open task: the prefix is empty and the code
    // is 0.
    EXPECT_EQ(GetCurrentTaskKindPrefix(), "");
    EXPECT_EQ(GetCurrentTaskKindCode(), 0);
    api::TTask task;
    InstallSeam<api::IShellSeam>(app, std::make_unique<TOpenTaskShell>(&task));
    struct Case {
        const char* caption;
        const char* prefix;
        std::int32_t code;
    };
    for (const Case c :
         {Case{"江苏统计月报", "KT", kPrefixKT}, Case{"电力月报", "DB", kPrefixDB},
          Case{"五日报表", "WB", kPrefixWB}, Case{"重点税源", "ZS", kPrefixZS}, Case{"样例任务", "", 0}}) {
        // Each check re-reads the caption of the task the seam hands out, so editing the caption
        // in place is enough.
        task.Caption = c.caption;
        EXPECT_EQ(GetCurrentTaskKindPrefix(), c.prefix) << c.caption;
        EXPECT_EQ(GetCurrentTaskKindCode(), c.code) << c.caption;
    }
}

TEST(FilePrefix, CodesPackTheLeadingLetters)
{
    struct Case {
        const char* name;
        std::int32_t code;
    };
    // The code packs the leading letters one byte each, so "ABC1" gives 0x414243. Case and any
    // directory, slash or backslash, are ignored. Only the first four letters count ("SDZDX" gives
    // the same code as "SDZD"), and a name that starts with digits gives 0.
    for (const Case c :
         {Case{"DB", kPrefixDB}, Case{"KT2503001.txt", kPrefixKT}, Case{"wb2503A", kPrefixWB},
          Case{"XB", kPrefixXB}, Case{"HG", kPrefixHG}, Case{"JS", kPrefixJS}, Case{"FP", kPrefixFP},
          Case{"PG", kPrefixPG}, Case{"ZS", kPrefixZS}, Case{"SDZD", kPrefixSDZD}, Case{"SDZDX", kPrefixSDZD},
          Case{"K", 'K'}, Case{"ABC1", 0x414243}, Case{"\\data\\in\\kt2503.txt", kPrefixKT},
          Case{"/tmp/Kt2503.txt", kPrefixKT}, Case{"2503KT.txt", 0}, Case{"", 0}})
        EXPECT_EQ(FilePrefixCode(c.name), c.code) << c.name;
}

TEST(FilePrefix, TaxFileNamesCarryUnitAndPeriod)
{
    struct Case {
        const char* name;
        const char* unit;
        const char* period;
    };
    // A name holds a kind, a year and a month, then the unit's seven characters. For example,
    // "WB2503F1234567" gives unit 1234567 and period 20250306, because F is the sixth letter and
    // so the sixth period. Kinds without a letter fill the day part with "--", and PG carries only
    // a year ("2025----"). ZS names, and names not led by a kind, give empty results.
    for (const Case c : {
             Case{"KT25031234567.txt", "1234567", "202503--"},
             Case{"c:\\in\\DB25031234567.txt", "1234567", "202503--"},
             Case{"FP2503abcdefg", "abcdefg", "202503--"},
             Case{"HG25031234567", "1234567", "202503--"},
             Case{"JS25031234567", "1234567", "202503--"},
             Case{"PG251234567.txt", "1234567", "2025----"},
             Case{"WB2503A1234567.txt", "1234567", "20250301"},
             Case{"WB2503F1234567.txt", "1234567", "20250306"},
             Case{"wb2503c1234567.txt", "1234567", "20250303"},
             Case{"XB2503C1234567.txt", "1234567", "20250303"},
             Case{"ZS25031234567.txt", "", ""},
             Case{"12KT031234567.txt", "", ""},
         }) {
        EXPECT_EQ(UnitFromFileName(c.name), c.unit) << c.name;
        EXPECT_EQ(PeriodFromFileName(c.name), c.period) << c.name;
    }
    // A period letter outside the kind's range names no period.
    for (const char* name : {"WB2503G1234567.txt", "XB2503D1234567.txt", "WB25031234567.txt", "XB2503"}) {
        // WB takes letters A to F and XB takes A to C. A missing letter, or a name that ends after
        // the month, throws the same error, filled in with the name.
        try {
            PeriodFromFileName(name);
            ADD_FAILURE() << name;
        } catch (const qs::Exception& e) {
            EXPECT_EQ(e.Message(), FillIn(texts::kBadPeriodLetter, {name}));
        }
    }
}

TEST(FilePrefix, BannerHeaderIsReadFromTheHeadLine)
{
    qs::test::TempDir dir;
    // The quoted user name keeps its ';'. Fields are otherwise split on ';'.
    const std::string head =
        std::string("id=") + kBannerId +
        ";guid={G};majorVersion={M};userid=320100;username=\"南京;汇总\";btype=9;upid=32;"
        "caption=月报;bbq=2025----;format=bin";
    // The file is GBK, may open with blank lines, and holds "<package>" and then the head line.
    // Whatever follows the head line is not read.
    const auto file = dir.WriteFile("a.QYD", enc::Utf8ToGbk("\r\n\r\n<package>\r\n" + head + "\r\nzzz"));
    TDataPackageHeader header;
    ReadDataPackageHeader(file.string(), header);
    EXPECT_EQ(header.Id, kBannerId);
    EXPECT_EQ(header.Guid, "{G}");
    EXPECT_EQ(header.MajorVersion, "{M}");
    EXPECT_EQ(header.UserId, "320100");
    EXPECT_EQ(header.UserName, "南京;汇总");
    EXPECT_EQ(header.Caption, "月报");
    EXPECT_EQ(header.Bbq, "2025----");
    EXPECT_EQ(header.Format, "bin");
    EXPECT_EQ(header.HeadLine, head);

    // A head line beyond 64 KiB is not read on (a large file that is no package is never read whole).
    const std::string longHead = "<package>\r\n" + head + ";extra=" + std::string(70000, 'x') + "\r\n";
    // Text before "<package>", another version id, a missing head line, an empty file and an
    // over-long head line all raise the same error.
    for (const std::string& bad :
         {std::string("x\r\n<package>\r\nid=quillstack data package version 1.0\r\n"),
          std::string("<package>\r\nid=quillstack data package version 3.0\r\n"),
          std::string("<package>\r\n"), std::string(), longHead}) {
        const auto badFile = dir.WriteFile("b.QYD", bad);
        try {
            ReadDataPackageHeader(badFile.string(), header);
            ADD_FAILURE() << bad.substr(0, 80);
        } catch (const qs::Exception& e) {
            EXPECT_STREQ(e.what(), texts::kNotAValidPackage) << bad.substr(0, 80);
        }
    }
}

TEST(PackageText, ValuesAndLines)
{
    struct Case {
        const char* value;
        const char* v3;
        const char* v1;
    };
    for (const Case c : {Case{"plain", "plain", "plain"}, Case{"a,b", "\"a,b\"", "\"a,b\""},
                         Case{"q\"x", "\"q\"\"x\"", "\"q\"\"x\""}, Case{"a b", "a\\u20b", "a b"},
                         Case{"a\r\nb", "a\\r\\nb", "a\\r\\nb"}, Case{"c:\\d", "c:\\\\d", "c:\\\\d"},
                         Case{"t\tx", "t\\tx", "t\tx"}, Case{"", "", ""}})
        EXPECT_EQ(EncodeValue3(c.value), c.v3) << c.value;
    // Only the version 1 column matters here: blanks and tabs pass unchanged.
    for (const Case c :
         {Case{"a b", "", "a b"}, Case{"a\r\nb", "", "a\\r\\nb"}, Case{"x,\"", "", "\"x,\"\"\""}})
        EXPECT_EQ(EncodeValue1(c.value), c.v1) << c.value;

    // The type letter must be N or I, and the text must be "ERR" exactly, in any case.
    EXPECT_TRUE(IsErrNumber('N', "ERR"));
    EXPECT_TRUE(IsErrNumber('I', "eRr"));
    EXPECT_FALSE(IsErrNumber('C', "err"));
    EXPECT_FALSE(IsErrNumber('N', "error"));

    // A lone lead byte at the end goes; a whole character or a lone byte elsewhere stays.
    EXPECT_EQ(CutLoneLeadByte("中a\xEF\x9E\xB0"), "中a");
    EXPECT_EQ(CutLoneLeadByte("中文"), "中文");
    EXPECT_EQ(CutLoneLeadByte("a\xEF\x9E\xB0"
                              "b"),
              "a\xEF\x9E\xB0"
              "b");
    EXPECT_EQ(CutLoneLeadByte(""), "");

    // A lone CR or a lone LF in a value is refused.
    EXPECT_NO_THROW(CheckOneLine("name", "a b"));
    for (const char* broken : {"a\rb", "a\nb"}) EXPECT_THROW(CheckOneLine("name", broken), qs::Exception);
}

}  // namespace
}  // namespace qs::packages
