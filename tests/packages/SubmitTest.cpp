#include "lib/StrUtil.h"
#include "packages/BrindlenSubmit.h"
#include "packages/CustomSubmit.h"
#include "packages/DefaultSubmit.h"
#include "packages/PackageText.h"
#include "packages/Texts.h"
#include "share/api/task/TaskOption.h"
#include "tests/packages/PackageFixture.h"
#include "tests/support/Golden.h"

#include <filesystem>

namespace qs::packages::test {
namespace {

using lib::TIntfPtr;
using lib::TMyInterfacedObject;

class Submit : public PackageFixture {
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        m_task.Option->UpLoadErrUserMode = 2;  // submit failed units without asking, unless a test says
    }

    // A driver of the given kind set up on the task for the scope and units (indexes into the sample).
    template <class Driver = TBrindlenSubmit>
    TIntfPtr<Driver> MakeDriver(int scope, const std::vector<std::size_t>& units = {0, 1, 2, 3})
    {
        TIntfPtr<Driver> driver = TMyInterfacedObject::Create<Driver>();
        driver->SetTask(m_facade);
        driver->SetUpLoadOption(scope);
        Units(m_units, units);
        driver->SetSubmitUsers(m_units);
        driver->SetValueFilter([](const std::string&, const std::string& id, const std::string&,
                                  const std::string& report, const std::string&, int index,
                                  std::string& value) { ErrValues(id, report, index, value); });
        return driver;
    }

    // The message of the exception the call raises ("<silent>" for the silent abort, "" for none).
    template <class F>
    static std::string Failure(F&& call)
    {
        try {
            call();
        } catch (const qs::Exception& e) {
            return e.Message();
        } catch (const qs::EAbort&) {
            return "<silent>";
        }
        return {};
    }

    std::string UserId(std::size_t u) const { return m_sample.Units[u].UserId; }

    lib::TIntList m_units;
};

TEST_F(Submit, BannerPackageGoldenAndIndependentReader)
{
    auto driver = MakeDriver(kUpAll);
    EXPECT_FALSE(driver->TextMode());
    auto progress = TMyInterfacedObject::Create<TRecordingProgress>();
    ASSERT_TRUE(driver->MakePackage(m_units, progress, File("out/data.QYD")));
    const std::string bytes = qs::test::ReadFileBytes(File("out/data.QYD"));
    qs::test::CompareWithGolden(InflatedBanner(bytes), std::string(QS_TEST_DATA_DIR) + "/banner.txt");
    EXPECT_EQ(progress->messages.back(), "成功打包4户．");

    const std::string facts = ReadBack(File("out/data.QYD"));
    for (const std::string& fact :
         {std::string("head|id|quillstack data package version 1.0"), std::string("head|UpLoadOption|upAll"),
          std::string("head|btype|9"), std::string("head|format|bin"), std::string("head|cellOrder|id"),
          std::string("structure|XXB|xxb|8"), std::string("structure|PK|basic|4"),
          "unit|" + UserId(3) + "|userid=" + UserId(3) +
              ";username=Gulou Trading Co.;bbq=2025----;btype=0;upid=" + UserId(0),
          "value|" + UserId(0) + "|PK|0|0|'a,b'", "value|" + UserId(1) + "|PK|0|0|'q\"x'",
          "value|" + UserId(3) + "|PK|0|0|'a\\r\\nb'", "value|" + UserId(0) + "|PK|0|3|'第一行\\r\\n第二行'",
          // banner packages keep "err" and the cut byte as they are
          "value|" + UserId(1) + "|PK|0|1|'err'",
          // every list row, the total rows too
          "row|" + UserId(1) + "|P1|0|2|0|1", "row|" + UserId(1) + "|P1|2||1|"})
        EXPECT_NE(facts.find(fact + "\n"), std::string::npos) << fact << "\n" << facts;
    EXPECT_EQ(facts.find("datalog|"), std::string::npos);
    EXPECT_EQ(bytes.find("OverwriteAll"), std::string::npos);
}

TEST_F(Submit, HeadOptionsScopeNamesAndTheDataLog)
{
    // A city bureau registered as a summary unit sends its change-log records along.
    m_task.RegInfo->UserId = "320100";
    auto driver = MakeDriver(kUpLocalAndDirectSubNode);
    driver->SetExtraOption("OverwriteAll=true");
    driver->OnHead = [](std::string& head) { head += ";extra=1"; };
    ASSERT_TRUE(driver->MakePackage(m_units, nullptr, File("log.QYD")));
    const std::string facts = ReadBack(File("log.QYD"));
    for (const char* fact :
         {"head|UpLoadOption|upLocalAndDirectSubNode", "head|OverwriteAll|true", "head|extra|1"})
        EXPECT_NE(facts.find(std::string(fact) + "\n"), std::string::npos) << fact << "\n" << facts;
    EXPECT_NE(facts.find("datalog|"), std::string::npos) << facts;

    // The scope is read from the task again by SetTask: a scope set before it is replaced.
    m_task.SetUpLoadOption(kUpAll);
    auto late = TMyInterfacedObject::Create<uDefaultSubmit::TDefaultCustomSubmit>();
    late->SetUpLoadOption(kUpSelected);
    late->SetTask(m_facade);
    late->SetSubmitUsers(m_units);
    ASSERT_TRUE(late->MakePackage(m_units, nullptr, File("late.QYD")));
    EXPECT_NE(ReadBack(File("late.QYD")).find("head|UpLoadOption|upAll\n"), std::string::npos);
}

TEST_F(Submit, ScopeAdjustsTheDeclaredKinds)
{
    struct Case {
        int scope;
        const char* summaryBtype;  // how the summary unit (the registered one) is declared
    };
    for (const Case c : {Case{kUpLocalNode, "0"}, Case{kUpLocalAndDirectSubNode, "9"}, Case{kUpAll, "9"}}) {
        auto driver = MakeDriver(c.scope);
        ASSERT_TRUE(driver->MakePackage(m_units, nullptr, File("scope.QYD")));
        const std::string facts = ReadBack(File("scope.QYD"));
        EXPECT_NE(facts.find("|userid=" + UserId(0) +
                             ";username=南京汇总单位;bbq=2025----;btype=" + c.summaryBtype + ";upid="),
                  std::string::npos)
            << c.scope << "\n"
            << facts;
        // Base units whose upper unit is the registered one are base units anyway.
        EXPECT_NE(facts.find("|userid=" + UserId(1) + ";username=玄武区第一企业;bbq=2025----;btype=0;"),
                  std::string::npos);
    }
}

TEST_F(Submit, ChecksRefuseWithTheirTexts)
{
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int scope;
        std::vector<std::size_t> units;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"rounding with two units", [&] { m_task.BalanceMode = 1; }, kUpAll, {1, 2}, texts::kRoundingOneUnit},
        {"SD-MS without the own summary record",
         [&] {
             m_task.TaskTag = "SDMS";
             m_task.RegInfo->UserId = UserId(1);
         },
         kUpAll,
         {1},
         texts::kSummariseFirst},
        {"TJ without the own summary record",
         [&] {
             m_task.TaskTag = "TJ";
             m_task.RegInfo->UserId = UserId(1);
         },
         kUpAll,
         {1},
         texts::kSummariseFirst},
        {"provincial bureau without a tax kind",
         [&] {
             m_task.TaskTag = "SDMS";
             m_task.RegInfo->UserId = "320000";
         },
         kUpLocalNode,
         {1},
         texts::kChooseTaxKind},
        {"SD-MS with the summary record", [&] { m_task.TaskTag = "SDMS"; }, kUpAll, {0, 1}, ""},
    };
    for (const Case& c : cases) {
        c.setUp();
        EXPECT_EQ(Failure([&] { MakeDriver(c.scope, c.units); }), c.message) << c.what;
        m_task.BalanceMode = 0;
        m_task.TaskTag.clear();
        m_task.RegInfo->UserId = UserId(0);
    }
    auto driver = MakeDriver(kUpAll, {});
    EXPECT_EQ(Failure([&] { driver->MakePackage(m_units, nullptr, File("empty.QYD")); }),
              texts::kNoUnitToSubmit);
    EXPECT_FALSE(std::filesystem::exists(File("empty.QYD")));

    // Records the cursor cannot go to are dropped silently.
    lib::TIntList units;
    Units(units, {1});
    units.Add(0);
    units.Add(1000000);
    driver->SetSubmitUsers(units);
    auto progress = TMyInterfacedObject::Create<TRecordingProgress>();
    ASSERT_TRUE(driver->MakePackage(units, progress, File("one.QYD")));
    EXPECT_EQ(progress->messages.back(), "成功打包1户．");
}

TEST_F(Submit, UnitGateAsksAsTheTaskSays)
{
    // Units 2 and 3 fail the audit ("11" passes only while the info-audit switch is off).
    m_task.Option->uploadCheckInfoAudit = true;
    const std::string refusal = "用户：\"秦淮区第二企业\"的数据没有通过审核，上报中止！";
    m_task.Option->UpLoadErrUserMode = 0;
    EXPECT_EQ(Failure([&] { MakeDriver(kUpAll)->MakePackage(m_units, nullptr, File("gate.QYD")); }), refusal);
    EXPECT_FALSE(std::filesystem::exists(File("gate.QYD")));

    // Mode 1: "忽略此户" with "以后不再询问" skips every later failing unit without asking.
    m_task.Option->UpLoadErrUserMode = 1;
    m_ui->AnswerChoice(2 | ui::kChoiceCheck1);
    auto driver = MakeDriver(kUpAll);
    ASSERT_TRUE(driver->MakePackage(m_units, nullptr, File("gate.QYD")));
    EXPECT_TRUE(m_ui->AllAnswered());
    ASSERT_EQ(m_ui->History().size(), 1u);
    const auto& shown = m_ui->History()[0];
    EXPECT_EQ(shown.caption, "请确定");
    EXPECT_EQ(shown.text, "用户：\"秦淮区第二企业\"的数据没有通过审核，是否上报此用户的数据？");
    EXPECT_EQ(shown.items, (std::vector<std::string>{"上报", "忽略此户", "中止", "以后不再询问"}));
    const std::string facts = ReadBack(File("gate.QYD"));
    EXPECT_NE(facts.find("unit|" + UserId(1) + "|"), std::string::npos);
    EXPECT_EQ(facts.find("unit|" + UserId(2) + "|"), std::string::npos);
    EXPECT_EQ(facts.find("unit|" + UserId(3) + "|"), std::string::npos);

    // "中止" aborts silently and leaves no file; when every unit is skipped nothing is written either.
    m_ui->AnswerChoice(4);
    EXPECT_EQ(Failure([&] { MakeDriver(kUpAll)->MakePackage(m_units, nullptr, File("abort.QYD")); }),
              "<silent>");
    m_ui->AnswerChoice(2);
    auto progress = TMyInterfacedObject::Create<TRecordingProgress>();
    EXPECT_EQ(Failure([&] { MakeDriver(kUpAll, {2})->MakePackage(m_units, progress, File("abort.QYD")); }),
              "<silent>");
    EXPECT_FALSE(std::filesystem::exists(File("abort.QYD")));
    for (const std::string& message : progress->messages)
        EXPECT_FALSE(message.starts_with("成功打包")) << message;

    // A summary unit needs no audit except with scope 1; there its mark "1" passes.
    m_task.Option->UpLoadErrUserMode = 0;
    m_task.Option->uploadCheckInfoAudit = false;
    EXPECT_EQ(Failure([&] {
                  MakeDriver(kUpLocalNode, {0, 1})->MakePackage(m_units, nullptr, File("s.QYD"));
              }),
              "");
}

TEST_F(Submit, ScopePageIsPassedWhenTheTaskFixesTheScope)
{
    struct Case {
        int taskScope;
        std::uint8_t registerType;  // 0 summary, 1 base
        int scope;
        bool passPage;
    };
    for (const Case c : {Case{0, 0, 1, false}, Case{0, 1, 0, true}, Case{3, 0, 3, true}, Case{2, 1, 2, true}}) {
        m_task.SetUpLoadOption(static_cast<std::uint8_t>(c.taskScope));
        m_task.RegInfo->RegisterType = c.registerType;
        auto driver = MakeDriver(kUpAll, {1});
        int scope = -1;
        bool passPage = !c.passPage;
        driver->AdjustUserScope(scope, passPage);
        EXPECT_EQ(scope, c.scope) << c.taskScope << " " << int(c.registerType);
        EXPECT_EQ(passPage, c.passPage) << c.taskScope << " " << int(c.registerType);
    }
}

TEST_F(Submit, ProposedFileNames)
{
    struct Case {
        const char* tag;
        const char* bbq;
        std::vector<std::size_t> units;
        std::string name;
        bool fixed;
    };
    const std::string u1 = UserId(1), reg = UserId(0);
    const std::vector<Case> cases = {
        {"DB", "2025----", {1}, "DB25" + u1 + ".txt", true},
        {"KT", "20250301", {1}, "KT2503" + u1 + ".txt", true},
        {"KT", "20250301", {1, 2}, "KT2503" + reg + ".txt", false},
        {"PG", "2025----", {1}, "PG25" + u1 + ".txt", true},
        {"WB", "20250308", {1}, "WB2503F" + u1 + ".txt", true},
        {"WB", "20250302", {1}, "WB2503B" + u1 + ".txt", true},
        {"XB", "20250303", {1}, "XB2503C" + u1 + ".txt", true},
        {"ZS", "20250303", {1}, "ZS20250303" + u1 + ".txt", true},
        {"SDMS", "202503--", {1, 2}, "SDMS202503(" + reg + ").QYD", true},
        {"TJ", "202503--", {1}, "TJ202503(" + u1 + ").txt", true},
        {"TJ", "202503--", {1, 2}, "TJ202503(" + reg + ").txt", true},
        {"", "2025----", {1, 2}, "SAMPLE2025(" + reg + ").QYD", false},
    };
    for (const Case& c : cases) {
        m_task.TaskTag = c.tag;
        m_task.CurrentBbq = c.bbq;
        auto driver = MakeDriver(kUpLocalAndDirectSubNode, c.units);
        std::string name;
        bool fixed = !c.fixed;
        driver->ProposeFileName(name, fixed);
        EXPECT_EQ(name, c.name) << c.tag << " " << c.bbq;
        EXPECT_EQ(fixed, c.fixed) << c.tag << " " << c.bbq;
    }
}

// A unit code that names a path (stored before loading refused such codes): the name proposed for its
// unit text file is refused instead of leading out of the folder chosen; a name that is one file, with
// quotes or dots in it, stays as it is.
TEST_F(Submit, ProposedNamesMadeOfUnitCodesStayOneFileName)
{
    m_task.TaskTag = "DB";
    m_task.CurrentBbq = "2025----";
    auto driver = MakeDriver(kUpLocalAndDirectSubNode, {1});
    xbase::Table& xxb = *m_task.XxbTable();
    struct Case {
        std::string id;
        std::string name;  // empty: refused, the message naming the whole name
    };
    const std::vector<Case> cases = {
        {"12\"34", "DB2512\"34.txt"},
        {"..", "DB25...txt"},
        {"/../../../idpath-x", ""},
        {"12/34", ""},
        {"12\\34", ""},
        {"12\r34", ""},
        {"12\n34", ""},
    };
    for (const Case& c : cases) {
        api::DbfGoRecord(xxb, m_units.Get(0));
        api::RecSetUserid(xxb, c.id);
        ASSERT_EQ(xxb.Flush(), 0);
        std::string name;
        bool fixed = false;
        const std::string failure = Failure([&] { driver->ProposeFileName(name, fixed); });
        if (c.name.empty()) {
            std::string shown = "DB25" + c.id + ".txt";
            for (const auto& [from, to] : {std::pair{"\r", "\\x0D"}, std::pair{"\n", "\\x0A"}})
                shown = lib::ReplaceAllStr(shown, from, to);
            EXPECT_EQ(failure, "unsafe file name: " + shown) << c.id;
        } else {
            EXPECT_EQ(failure, "") << c.id;
            EXPECT_EQ(name, c.name);
        }
    }
}

TEST_F(Submit, UnitTextFile)
{
    m_task.TaskTag = "KT";
    m_task.Option->UpLoadErrUserMode = 1;
    m_ui->AnswerChoice(2);  // the failing last unit is skipped
    auto driver = MakeDriver(kUpLocalNode, {1, 3});
    ASSERT_TRUE(driver->TextMode());
    int format = -1;
    bool fixed = false;
    driver->GetPackageFormat(format, fixed);
    EXPECT_EQ(format, 0);
    ASSERT_TRUE(driver->MakePackage(m_units, nullptr, File("kt.txt")));
    const std::string bytes = qs::test::ReadFileBytes(File("kt.txt"));
    qs::test::CompareWithGolden(bytes, std::string(QS_TEST_DATA_DIR) + "/unittext.txt");
    // The skipped unit leaves one empty line: the file ends with the first unit's block, its separating
    // line and the second's.
    EXPECT_TRUE(bytes.ends_with("\r\n\r\n\r\n\r\n")) << bytes.substr(bytes.size() - 20);
    const std::string facts = ReadBack(File("kt.txt"), {"P1"});
    for (const std::string& fact : {"unit|" + UserId(1) + "|ID=" + UserId(1) +
                                        ";NAME=玄武区第一企业;BBQ=2025----;UPID=" + UserId(0) + ";Btype=0",
                                    "value|" + UserId(1) + "|PK|0|0|'q\"x'",
                                    "row|" + UserId(1) + "|P1|0|2|0|1", "row|" + UserId(1) + "|P1|2||1|"})
        EXPECT_NE(facts.find(fact + "\n"), std::string::npos) << fact << "\n" << facts;
    EXPECT_EQ(facts.find("unit|" + UserId(3)), std::string::npos);
}

TEST_F(Submit, ServerDataFile)
{
    // Registered elsewhere: the sample's summary unit is then another unit's.
    m_task.RegInfo->UserId = "000000000000000";
    auto driver = MakeDriver(kUpLocalAndDirectSubNode);
    driver->SetExtraOption("OverwriteAll=true");
    ASSERT_TRUE(driver->MakePackage(m_units, nullptr, File("srv.JMZ")));
    qs::test::CompareWithGolden(Inflated3(qs::test::ReadFileBytes(File("srv.JMZ"))),
                                std::string(QS_TEST_DATA_DIR) + "/server.txt");
    TDataPackageHead3 head;
    ASSERT_TRUE(ReadDataPackageHeadFromFile(File("srv.JMZ"), head));
    EXPECT_EQ(head.MajorVersion, m_facade->CalcStructureHash());
    EXPECT_EQ(head.BbhCount, "4");
    EXPECT_NE(head.HeadText.find("\r\nOverwriteAll=true"), std::string::npos);
    const std::string facts = ReadBack(File("srv.JMZ"));
    EXPECT_NE(facts.find("unit|" + UserId(0) + "|id=" + UserId(0) + ";name=南京汇总单位;bbq=2025----;type=0;"),
              std::string::npos)
        << facts;
    // "err" written empty; the audit-note report is never carried.
    EXPECT_NE(facts.find("value|" + UserId(1) + "|PK|0|1|''"), std::string::npos);

    // A period of six dashes is declared with zeros.
    xbase::Table& xxb = *m_task.FindReport("XXB")->MainTable->Table();
    const int rec = api::AppendKeyRecord(&xxb, "------01", UserId(1), "0", "玄武区第一企业", UserId(0));
    api::DbfGoRecord(xxb, rec);
    api::RecSetOption(xxb, "1");
    ASSERT_EQ(xxb.Flush(), 0);
    m_task.CurrentBbq = "------01";
    auto dashes = MakeDriver(kUpAll, {});
    lib::TIntList one;
    one.Add(rec);
    dashes->SetSubmitUsers(one);
    ASSERT_TRUE(dashes->MakePackage(one, nullptr, File("dash.jmz")));
    EXPECT_NE(ReadBack(File("dash.jmz")).find(";bbq=00000001;"), std::string::npos);
}

TEST_F(Submit, DefaultDriverForwardsAndWritesItsOwnPackage)
{
    using uDefaultSubmit::TDefaultCustomSubmit;
    auto driver = MakeDriver<TDefaultCustomSubmit>(kUpAll);
    EXPECT_FALSE(driver->IsWayEnabled(kWayMail));
    EXPECT_TRUE(driver->IsWayEnabled(kWayServer));
    std::string name;
    bool fixed = true;
    driver->ProposeFileName(name, fixed);
    EXPECT_EQ(name, "SAMPLE2025(" + UserId(0) + ").QYD");

    // The report-server way reads object cells raw while it writes, and gives the switch back after.
    driver->Way = kWayServer;
    std::vector<bool> hex;
    driver->SetValueFilter(
        [&](auto&, auto&, auto&, auto&, auto&, int, std::string&) { hex.push_back(m_task.RawValuesAsHex); });
    ASSERT_TRUE(driver->MakePackage(m_units, nullptr, File("way.JMZ")));
    ASSERT_FALSE(hex.empty());
    EXPECT_FALSE(hex.front());
    EXPECT_TRUE(m_task.RawValuesAsHex);

    // An audit refusal reaches the caller with its text; the older file stays as it was.
    lib::WriteStringToFile(File("way.JMZ"), "older");
    m_task.Option->UpLoadErrUserMode = 0;
    driver->SetTask(m_facade);
    driver->SetUpLoadOption(kUpAll);
    driver->SetSubmitUsers(m_units);
    EXPECT_EQ(Failure([&] { driver->MakePackage(m_units, nullptr, File("way.JMZ")); }),
              "用户：\"Gulou Trading Co.\"的数据没有通过审核，上报中止！");
    EXPECT_EQ(qs::test::ReadFileBytes(File("way.JMZ")), "older");
    EXPECT_TRUE(m_task.RawValuesAsHex);

    // Without a wrapped driver it writes a version 3.0 package itself, stating the units chosen.
    auto own = TMyInterfacedObject::Create<TDefaultCustomSubmit>(false);
    own->SetTask(m_facade);
    EXPECT_TRUE(own->IsWayEnabled(kWayMail));
    ASSERT_TRUE(own->MakePackage(m_units, nullptr, File("own.pkg")));
    TDataPackageHead3 head;
    ASSERT_TRUE(ReadDataPackageHeadFromFile(File("own.pkg"), head));
    EXPECT_EQ(head.BbhCount, "4");
    EXPECT_EQ(head.MajorVersion, kMajor);
}

TEST_F(Submit, UnitListAgainstThePreviousPeriod)
{
    // An SD-MS monthly task registered as its summary unit with scope 3, in March: February lacks unit 3.
    m_task.TaskTag = "SDMS";
    m_task.BbqType = 1;
    xbase::Table& xxb = *m_task.FindReport("XXB")->MainTable->Table();
    lib::TIntList march;
    for (const char* bbq : {"202502--", "202503--"}) {
        for (std::size_t u = 0; u < 4; ++u) {
            if (std::string(bbq) == "202502--" && u == 3) continue;
            const sample::TSampleUnit& unit = m_sample.Units[u];
            const int rec = api::AppendKeyRecord(&xxb, bbq, unit.UserId, unit.Btype, unit.UserName, unit.Upid);
            api::DbfGoRecord(xxb, rec);
            api::RecSetOption(xxb, "1");
            if (std::string(bbq) == "202503--") march.Add(rec);
        }
    }
    ASSERT_EQ(xxb.Flush(), 0);
    m_task.CurrentBbq = "202503--";
    auto driver = MakeDriver(kUpAll, {});
    driver->SetSubmitUsers(march);
    m_ui->AnswerChoice(2);  // "取消"
    EXPECT_EQ(Failure([&] { driver->MakePackage(march, nullptr, File("m.QYD")); }), "<silent>");
    ASSERT_EQ(m_ui->History().size(), 1u);
    EXPECT_EQ(m_ui->History()[0].text, texts::kUnitsDifferPlain);
    // "上报" with "以后不再询问": this period goes on, and the question is not asked again.
    m_ui->AnswerChoice(1 | ui::kChoiceCheck1);
    EXPECT_EQ(Failure([&] { driver->MakePackage(march, nullptr, File("m.QYD")); }), "");
    EXPECT_EQ(Failure([&] { driver->MakePackage(march, nullptr, File("m.QYD")); }), "");
    EXPECT_EQ(m_ui->History().size(), 2u);
}

}  // namespace
}  // namespace qs::packages::test
