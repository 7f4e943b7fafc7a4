// Analysis-table packages: written from one copy of a task, read back by an independent reader and loaded
// into another copy with the questions of a name already taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/FileZip.h"
#include "lib/OptionText.h"
#include "lib/Stream.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "tests/transport/peers/RecordingProgress.h"
#include "transport/Apk.h"
#include "transport/PackageReportFile.h"
#include "transport/Texts.h"

namespace qs::transport {
namespace {

namespace stdfs = std::filesystem;
namespace ts = qs::test;
namespace peers = qs::transport::test;

// Builds a one-cell report owned by the task and hands it to the task through AdoptOwned. Its only
// cell is a text cell whose Props hold three entries: "Value", a period key and "note".
// ChosenReportsLoadWithoutValues later checks that a loaded copy keeps only "note".
void AddSheet(api::TTask& task, const std::string& name, std::uint8_t kind, const std::string& caption)
{
    auto sheet = api::MakeOwned<api::TcalcRpf>(&task);
    sheet->Name = name;
    sheet->Kind = kind;
    sheet->DetailName = caption;
    sheet->Alias = "别名";
    sheet->SetGridSize(1, 1);
    api::TMainCell& cell = *sheet->GetCell(0, 0)->MainCell();
    cell.Kind = api::mkText;
    cell.Text = "合计";
    cell.Props = "Value=5;2024----=7;note=kept";
    sheet->DefinitionChanged = 1;
    task.AddReport(api::AdoptOwned<api::TReport>(std::move(sheet)));
}

// The publisher's task with the sheets S, T and X2; the receiver's copy with an older S and a basic X2.
class ApkTest : public ::testing::Test {
protected:
    // The source and receiving folders start as the same sample task and only then diverge. The
    // source gains S, T and X2. The receiver gains an older S (caption "旧") and an X2 of basic
    // kind, so both names are already taken there.
    void SetUp() override
    {
        ui = &ts::InstallScriptedUi();
        Install(app);
        packages::Install(app);
        sample::MakeSampleTask(from.Str());
        // The copy runs before any AddSheet call, so the receiver never holds the source's S, T or
        // X2.
        stdfs::copy(from.Path(), to.Path(),
                    stdfs::copy_options::recursive | stdfs::copy_options::overwrite_existing);
        source = api::TTask::Open(from.Str() + "TASK.PRJ", true);
        AddSheet(*source, "S", api::rkFormatCal, "新");
        AddSheet(*source, "T", api::rkView, "视图");
        AddSheet(*source, "X2", api::rkFormatCal, "同名");
        target = api::TTask::Open(to.Str() + "TASK.PRJ", true);
        AddSheet(*target, "S", api::rkFormatCal, "旧");
        AddSheet(*target, "X2", api::rkBasic, "基本");
        target->Modified = true;
        // The receiver's added reports are saved to disk. QuestionsOfTakenNames copies the folder
        // and reopens TASK.PRJ from the copy, and without this save the copy would lack S and X2.
        target->SaveAll();
    }

    // names is the comma-separated list of reports to publish, stored in the header's rpfs.
    void Publish(const std::string& names)
    {
        TApkHeader header;
        header.Note = "说明=1";
        header.rpfs = names;
        PublishApk(*source, header, package, nullptr, nullptr);
    }

    App app;
    ts::TempDir from, to, out, tmp;
    // TMPDIR points at tmp, so a test can check with is_empty that the extraction folder was
    // removed. The value reads tmp.Path(), so tmp must be declared before this member.
    ts::ScopedEnv tmpdir{"TMPDIR", tmp.Path().string()};
    ts::ScriptedUi* ui = nullptr;
    std::unique_ptr<api::TTask> source, target;
    // Built from out, which is declared earlier; member order keeps out initialised first.
    std::string package = out.Str() + "分析.APK";
};

TEST_F(ApkTest, RefusalsLeaveNoPackage)
{
    // Three refusals: an empty list, an unknown name after a valid one, and B1, a report of the
    // sample that is not an analysis table. Each must give its message and leave no package file
    // behind.
    const std::pair<const char*, std::string> cases[] = {
        {"", texts::kNoApkReports},
        {"S,NOPE", std::string("NOPE") + texts::kApkBadName},
        {"B1", std::string("B1") + texts::kApkNotAnalysis},
    };
    for (const auto& [names, message] : cases) {
        EXPECT_EQ(ts::MessageOf([&] { Publish(names); }), message) << names;
        EXPECT_FALSE(stdfs::exists(package));
    }
}

TEST_F(ApkTest, HeaderAndEntriesAsAnotherReaderSeesThem)
{
    Publish("S,T");
    const peers::TPackageListing listing = peers::ReadPackageIndependently(package);
    EXPECT_EQ(listing.Names(), (std::vector<std::string>{"_Reports\\S.rpf", "_Reports\\T.rpf"}));
    // One map sorted by key without regard to case.
    std::vector<std::string> keys;
    // Splits the zip comment at CRLF. The last line has no CRLF, so find gives npos and min clamps
    // end to the size. Example: "A=1\r\nB=2" yields keys A and B, and start then passes the size
    // and ends the loop.
    for (std::size_t start = 0; start < listing.Comment.size();) {
        const std::size_t end = std::min(listing.Comment.find("\r\n", start), listing.Comment.size());
        const std::string line = listing.Comment.substr(start, end - start);
        keys.push_back(line.substr(0, line.find('=')));
        start = end + 2;
    }
    // The keys are in case-blind order, so "RegId" comes before "rpfs" ("e" before "p") and "S"
    // before "SecondVersion". Each published report also gets a key of its own name.
    EXPECT_EQ(keys, (std::vector<std::string>{"APKID", "Fields", "GUID", "Mainversion", "Note", "RegId",
                                              "rpfs", "S", "SecondVersion", "T", "TaskCaption", "TimeStamp"}));

    TLoadApk loader(*target, package);
    loader.Open();
    EXPECT_EQ(loader.Header.Note, "说明=1");
    EXPECT_EQ(loader.Names, (std::vector<std::string>{"S", "T"}));
    ASSERT_EQ(loader.Reports.size(), 2u);
    EXPECT_EQ(loader.Reports[1].Kind, api::rkView);
    EXPECT_EQ(loader.Reports[1].DetailName, "视图");
    EXPECT_EQ(loader.Reports[1].Alias, "别名");
    EXPECT_TRUE(stdfs::is_empty(tmp.Path()));
}

TEST_F(ApkTest, ChosenReportsLoadWithoutValues)
{
    Publish("S,T");
    TLoadApk loader(*target, package);
    loader.Open();
    // Narrowing rpfs after Open picks only T to load. S is passed over, with no question about its
    // taken name.
    loader.Header.rpfs = "T";
    peers::TRecordingProgress bar;
    loader.BarProgress = &bar;
    loader.LoadReports();
    ASSERT_NE(target->FindReport("T"), nullptr);
    EXPECT_EQ(target->FindReport("S")->DetailName, "旧");  // not chosen: passed over without a question
    const std::string props = target->FindReport("T")->GetCell(0, 0)->MainCell()->Props;
    // The loaded cell's Props lose the stored values ("Value" and the period key) but keep the
    // other entry.
    EXPECT_EQ(props.find("Value"), std::string::npos) << props;
    EXPECT_EQ(props.find("2024----"), std::string::npos) << props;
    EXPECT_NE(props.find("note=kept"), std::string::npos) << props;
    EXPECT_TRUE(stdfs::exists(to / "_Reports/T.rpf"));
    EXPECT_TRUE(bar.Logged(texts::kApkLoaded));
    EXPECT_TRUE(ui->AllAnswered());
    EXPECT_TRUE(stdfs::is_empty(tmp.Path()));  // the extraction's folder is gone
}

TEST_F(ApkTest, QuestionsOfTakenNames)
{
    Publish("S,X2");
    // The answers, traced through the cases: for S, 1 overwrites, 2 renames to S_0, 4 ignores and
    // 8 stops. For X2, 1 renames to X2_0, 2 ignores and 4 stops, and in every case X2 keeps its
    // basic kind.
    struct Case {
        const char* what;
        std::optional<int> sAnswer, x2Answer;  // nullopt: closed from the title bar
        bool stops;
        const char* sCaption;            // what S of the task is afterwards
        std::vector<std::string> names;  // the package's names afterwards
    };
    const Case cases[] = {
        {"overwrite, rename", 1, 1, false, "新", {"S", "X2_0"}},
        {"rename, ignore", 2, 2, false, "旧", {"S_0", "X2"}},
        {"ignore, stop", 4, 4, true, "旧", {"S", "X2"}},
        {"stop at once", 8, std::nullopt, true, "旧", {"S", "X2"}},
        {"closed", std::nullopt, std::nullopt, true, "旧", {"S", "X2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on a fresh copy of the receiver folder, so an overwrite or rename in one
        // case cannot affect the next.
        ts::TempDir copy;
        stdfs::copy(to.Path(), copy.Path(), stdfs::copy_options::recursive);
        auto task = api::TTask::Open(copy.Str() + "TASK.PRJ", true);
        task->ReportCatalogue->OpenAll();
        TLoadApk loader(*task, package);
        loader.Open();
        ui->AnswerChoice(c.sAnswer);
        // After a stop (8) or a closed window, the X2 question is never shown, so no second answer
        // is queued. AllAnswered would fail on a queued answer left unused.
        if (c.sAnswer && *c.sAnswer != 8) ui->AnswerChoice(c.x2Answer);
        if (c.stops) {
            EXPECT_THROW(loader.LoadReports(), EAbort);
        } else {
            loader.LoadReports();
        }
        EXPECT_TRUE(ui->AllAnswered());
        EXPECT_EQ(task->FindReport("S")->DetailName, c.sCaption);
        EXPECT_EQ(loader.Names, c.names);
        EXPECT_EQ(task->FindReport("X2")->Kind, api::rkBasic);
        // A renamed report is the task's under its new name, its file beside the others.
        for (const std::string& name : c.names) {
            if (name.ends_with("_0")) {
                EXPECT_TRUE(stdfs::exists(copy / ("_Reports/" + name + ".rpf"))) << name;
            }
        }
    }
    // History covers every case. Its first two entries come from the first case: the overwrite
    // question for S, then the rename question for X2.
    const std::vector<ts::ScriptedUi::Shown>& shown = ui->History();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, std::string("S") + texts::kApkAskOverwrite);
    EXPECT_EQ(shown[1].text, std::string(texts::kApkAskRenameBefore) + "X2" + texts::kApkAskRenameAfter);
}

TEST_F(ApkTest, AnswerKeptWhenNotToBeAskedAgain)
{
    AddSheet(*target, "T", api::rkView, "旧视图");
    Publish("S,T");
    TLoadApk loader(*target, package);
    loader.Open();
    // The check flag is ORed into the answer. This single queued answer then serves both S and T,
    // which is why T is overwritten as well and ends with caption "视图".
    ui->AnswerChoice(1 | ui::kChoiceCheck1);  // overwrite, and do not ask again
    loader.LoadReports();
    EXPECT_TRUE(ui->AllAnswered());
    EXPECT_EQ(target->FindReport("S")->DetailName, "新");
    EXPECT_EQ(target->FindReport("T")->DetailName, "视图");
}

TEST_F(ApkTest, BannerMustMatchExactly)
{
    // Both banners differ from the accepted "quillstack apk package" only by case or a trailing
    // blank, and both are refused.
    for (const char* banner : {"Quillstack apk package", "quillstack apk package "}) {
        lib::TMemoryStream bytes;
        lib::FileZip_old::TFileZip zip(bytes);
        zip.SetComment(std::string("APKID=") + banner + "\r\nrpfs=");
        zip.Save();
        out.WriteFile("bad.APK", bytes.Bytes());
        TLoadApk loader(*target, out.Str() + "bad.APK");
        EXPECT_EQ(ts::MessageOf([&] { loader.Open(); }), texts::kApkInvalid) << banner;
    }
    // A package file that does not exist gets its own message, distinct from the invalid-banner
    // one.
    TLoadApk missing(*target, out.Str() + "none.APK");
    EXPECT_EQ(ts::MessageOf([&] { missing.Open(); }), texts::kApkMissing);
}

TEST_F(ApkTest, BadReportIsLoggedAndFormulaErrorsSwitchRestored)
{
    // The same non-report bytes are stored twice: once as a .rpf entry and once as a .txt entry.
    // Both names are listed in rpfs.
    out.WriteFile("BAD.rpf", "not a report at all");
    lib::TMemoryStream bytes;
    {
        lib::FileZip_old::TFileZip zip(bytes);
        zip.SetComment("APKID=quillstack apk package\r\nrpfs=BAD,notes");
        zip.AddFile(out.Str() + "BAD.rpf", "_Reports\\BAD.rpf");
        zip.AddFile(out.Str() + "BAD.rpf", "_Reports\\notes.txt");
        zip.Save();
    }
    out.WriteFile("bad.APK", bytes.Bytes());
    TLoadApk loader(*target, out.Str() + "bad.APK");
    loader.Open();
    peers::TRecordingProgress bar;
    loader.BarProgress = &bar;
    // The formula-error switch is on before the load. The failed report must not leave it off
    // afterwards.
    ASSERT_TRUE(api::CalcSwitches().FormulaErrorBoxFlag);
    loader.LoadReports();
    EXPECT_TRUE(api::CalcSwitches().FormulaErrorBoxFlag);
    EXPECT_EQ(target->FindReport("BAD"), nullptr);
    EXPECT_TRUE(bar.Logged(std::string(texts::kApkCheckFailedBefore) + "BAD" + texts::kApkCheckFailedAfter +
                           texts::kApkBadFormat));
    // An entry that is not a .rpf file is logged as ignored rather than counted as a failed check.
    EXPECT_TRUE(bar.Logged(std::string("notes.txt") + texts::kApkIgnored));
}

// One line per kind in order of first appearance; a sixth name starts a line indented under the label
// (two columns for each character outside ASCII); no trailing blanks or ",".
TEST(ApkKindSummary, LinesPerKind)
{
    // Report infos with only the kind and the name filled in.
    const auto infos = [](std::initializer_list<std::pair<int, const char*>> list) {
        std::vector<TApkReportInfo> reports;
        for (const auto& [kind, name] : list) reports.push_back({kind, "", name, "", ""});
        return reports;
    };
    const struct {
        std::vector<TApkReportInfo> reports;
        std::string text;
    } cases[] = {
        {infos({{2, "A"}, {6, "V"}, {2, "B"}}), "固定统计分析表(2):A,B\r\n视图表(1):V\r\n"},
        {infos({{3, "a"}, {3, "b"}, {3, "c"}, {3, "d"}, {3, "e"}}), "清单列表(5):a,b,c,d,e\r\n"},
        {infos({{3, "a"}, {3, "b"}, {3, "c"}, {3, "d"}, {3, "e"}, {3, "f"}}),
         "清单列表(6):a,b,c,d,e,\r\n" + std::string(12, ' ') + "f\r\n"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ApkKindSummary(c.reports), c.text);

    TApkHeader header;
    header.RegName = "总局";
    header.RegId = "000000";
    header.TimeStamp = "2024-03-01";
    header.Note = "注";
    // With reports, a "其中：" block lists the kind summary and is followed by a blank line before
    // the note. With none, the count is 0 and the block is left out.
    EXPECT_EQ(
        ApkInfoText(header, infos({{2, "A"}})),
        "由总局(000000)2024-03-01发布\r\n包含1张分析表\r\n其中：\r\n固定统计分析表(1):A\r\n\r\n说明：\r\n注");
    EXPECT_EQ(ApkInfoText(header, {}), "由总局(000000)2024-03-01发布\r\n包含0张分析表\r\n说明：\r\n注");
}

}  // namespace
}  // namespace qs::transport
