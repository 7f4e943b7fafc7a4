/*
 * These tests drive a default load driver over the fixture task. Each test writes a small banner
 * package as a GBK file and loads it through LoadPackage with a recording progress. It then checks
 * the information report, the user list, the driver's counters and what was logged or asked.
 * Answers queued on the fixture's UI reply to the driver's questions in order, and AllAnswered
 * shows every queued answer was used. The driver keeps its load targets (the borrowed current
 * task, or an owned task opened in the background) until ClearTargets.
 */
#include "packages/LoadDriver.h"
#include "packages/PackageText.h"
#include "packages/StructureHash.h"
#include "packages/Texts.h"
#include "platform/fs/Path.h"
#include "share/api/folder/TaskLoading.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/TaskOption.h"
#include "tests/packages/PackageFixture.h"
#include "tests/support/ScopedEnv.h"

#include <algorithm>
#include <fstream>

namespace qs::packages::test {
namespace {

using lib::TIntfPtr;
using lib::TMyInterfacedObject;
using uDefaultLoadData::TDefaultCustomLoadData;
using uDefaultLoadData::TLoadTarget;

// The fixture task open in the main window, and a driver of one run over it.
class LoadDriver : public PackageFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs before the driver is bound, so SetTask receives the facade as the
        // fixture prepared it.
        PackageFixture::SetUp();
        m_driver = TMyInterfacedObject::Create<TDefaultCustomLoadData>();
        m_driver->SetTask(m_facade);
    }

    // A banner package without compression: one unit line per (userid, username, bbq) and no report data.
    std::string Package(const std::string& name, const std::vector<std::vector<std::string>>& units,
                        const std::string& major = kMajor, const std::string& guid = kGuid,
                        const std::string& moreHead = "")
    {
        // The header line carries banner id, GUID, major version, period and txt format, with
        // moreHead appended as is (for example ";isBackData=true"). The structure block is left
        // empty.
        std::string text = "<package>\r\nid=" + std::string(kBannerId) + ";guid=" + guid +
                           ";majorVersion=" + major + ";bbq=" + kBbq + ";format=txt" + moreHead +
                           "\r\n<structure>\r\n</structure>\r\n<data>\r\n";
        // Each unit is {userid, username, bbq}, written with btype=0 and an empty upid, and closed
        // by "end of <userid>".
        for (const auto& u : units)
            text += "userid=" + u[0] + ";username=" + u[1] + ";bbq=" + u[2] + ";btype=0;upid=\r\nend of " +
                    u[0] + "\r\n";
        text += "</data>\r\n</package>\r\n";
        // The file is written in binary as GBK bytes, so the CR LF line ends reach the driver
        // unchanged.
        std::ofstream(File(name), std::ios::binary) << enc::Utf8ToGbk(text);
        return File(name);
    }

    bool Load(const std::string& path) { return m_driver->LoadPackage(m_progress, path, 0); }
    bool Logged(const std::string& text) const
    {
        // Only a message equal to the whole text counts; a message that merely contains it does
        // not.
        return std::find(m_progress->messages.begin(), m_progress->messages.end(), text) !=
               m_progress->messages.end();
    }
    bool InTable(const std::string& id, const std::string& bbq = kBbq)
    {
        // True when the information report's data has a row for the period and unit, with "0" as
        // the third key.
        return m_facade->GetXxbReport()->GetData()->Locate(bbq, id, "0");
    }

    TIntfPtr<TDefaultCustomLoadData> m_driver;
    // Tests replace this recorder before each case, so Logged sees only that case's messages.
    TIntfPtr<TRecordingProgress> m_progress = TMyInterfacedObject::Create<TRecordingProgress>();
};

TEST_F(LoadDriver, UnitsNotInTheListByMode)
{
    const std::string id = "320100000000099";
    struct Case {
        int mode;
        bool loaded, listed;
    };
    // Mode 0 refuses an unlisted unit, mode 1 loads it and adds it to the user list, and mode 2
    // loads it without listing it.
    for (const Case c : {Case{0, false, false}, Case{1, true, true}, Case{2, true, false}}) {
        m_task.Option->RecieveUnExistUserMode = static_cast<std::uint8_t>(c.mode);
        // A fresh recorder per mode keeps an earlier case's refusal message from matching here.
        m_progress = TMyInterfacedObject::Create<TRecordingProgress>();
        const std::string path = Package("new" + std::to_string(c.mode) + ".QYD", {{id, "新户", kBbq}});
        ASSERT_TRUE(Load(path)) << c.mode;
        EXPECT_EQ(InTable(id), c.loaded) << c.mode;
        EXPECT_EQ(m_facade->GetUserList()->Locate(id, "0"), c.listed) << c.mode;
        EXPECT_EQ(m_driver->AcceptedCount, c.loaded ? 1 : 0);
        EXPECT_EQ(m_driver->UnknownCount, c.loaded ? 1 : 0);
        // A refused unit is recorded as "id TAB name LF".
        EXPECT_EQ(m_driver->RefusedUnits, c.loaded ? "" : id + "\t新户\n");
        EXPECT_EQ(Logged("用户\"新户\"不在报表户列表中,拒绝载入！"), !c.loaded);
        // Removing the loaded row and list entry makes the next mode start with the unit absent
        // again.
        if (c.loaded) {
            ASSERT_TRUE(m_facade->GetXxbReport()->GetData()->Locate(kBbq, id, "0"));
            m_facade->GetXxbReport()->GetData()->Delete();
        }
        if (c.listed) m_facade->GetUserList()->Delete();
    }
    // After all modes the target is still the fixture task itself, borrowed rather than opened by
    // the driver.
    EXPECT_EQ(m_driver->CurrentTarget()->Task, m_facade);
    EXPECT_TRUE(m_driver->CurrentTarget()->Borrowed);
}

TEST_F(LoadDriver, NameConflictsExistingUnitsAndPeriods)
{
    const sample::TSampleUnit& unit = m_sample.Units[2];
    // Another name than the list's: the conflict resolver decides; without one the unit cannot load.
    const std::string renamed = Package("renamed.QYD", {{unit.UserId, "改名", kBbq}});
    m_ui->AnswerChoice(1);  // existing unit: load
    EXPECT_FALSE(Load(renamed));
    EXPECT_TRUE(Logged(FillIn(texts::kLoadFailed, {renamed, texts::kNameConflictNotBuilt})));
    int asked = 0;
    // The resolver keeps the list's name and chooses to load without asking again; asked counts
    // its calls.
    m_driver->SetNameConflictResolver([&](api::ITask&, api::IUserList& list, std::string&, int& choice,
                                          bool& ask, const std::string&, const std::string&, std::string& name) {
        ++asked;
        name = list.GetUserName();
        choice = 1;
        ask = false;
        return true;
    });
    m_ui->AnswerChoice(1 | ui::kChoiceCheck1);  // existing unit: load, and do not ask again
    ASSERT_TRUE(Load(renamed));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(m_facade->GetXxbReport()->GetData()->Locate(kBbq, unit.UserId, "0"));
    EXPECT_EQ(m_facade->GetXxbReport()->GetData()->GetUserName(), unit.UserName);
    // The ticked box answers the next existing unit without a question.
    ASSERT_TRUE(Load(Package("again.QYD", {{unit.UserId, unit.UserName, kBbq}})));
    // AcceptedCount covers only the last load: 1 here, 0 after the skipped period below.
    EXPECT_EQ(m_driver->AcceptedCount, 1);

    // Another period is asked about; "忽略" skips the unit.
    m_ui->AnswerChoice(2);
    ASSERT_TRUE(Load(Package("period.QYD", {{unit.UserId, unit.UserName, "2024----"}})));
    EXPECT_EQ(m_driver->AcceptedCount, 0);
    EXPECT_TRUE(m_ui->AllAnswered());
}

TEST_F(LoadDriver, AbortOfTheExistingUnitQuestionStopsTheBatch)
{
    const sample::TSampleUnit& unit = m_sample.Units[1];
    // Answer 4 makes LoadPackage throw qs::Exception with "cancel" instead of returning false.
    m_ui->AnswerChoice(4);
    try {
        Load(Package("abort.QYD", {{unit.UserId, unit.UserName, kBbq}}));
        FAIL() << "no cancel";
    } catch (const qs::Exception& e) {
        EXPECT_EQ(e.Message(), "cancel");
    }
}

TEST_F(LoadDriver, TargetsOfOtherVersionsAndTasks)
{
    const std::string id = m_sample.Units[1].UserId;
    // Another task altogether, nothing registered: logged, nothing loaded.
    const std::string other =
        Package("other.QYD", {{id, m_sample.Units[1].UserName, kBbq}}, kMajor, "{OTHER}");
    EXPECT_FALSE(Load(other));
    EXPECT_TRUE(Logged(FillIn(texts::kTaskNotFound, {"other.QYD", "{OTHER}", kMajor})));

    // The current task's GUID, another main version, the same report structure: confirmed, then loaded.
    std::string text = "<package>\r\nid=" + std::string(kBannerId) + ";guid=" + kGuid +
                       ";majorVersion={OLD};bbq=" + kBbq + ";format=txt\r\n<structure>\r\n";
    // The structure lines come from the facade's own entries, so only the major version differs
    // from the open task.
    for (const TBannerStructureEntry& e : BannerStructureEntries(*m_facade))
        text += "reportName=" + e.Name + ";reportType=" + e.Type + ";fieldCount=" + e.FieldCount + "\r\n";
    text +=
        "</structure>\r\n<data>\r\nuserid=320100000000077;username=n;btype=0\r\nend of 320100000000077\r\n"
        "</data>\r\n</package>\r\n";
    std::ofstream(File("old.QYD"), std::ios::binary) << enc::Utf8ToGbk(text);
    // Yes answers the version question, whose text is checked as the last message below.
    m_ui->AnswerMessage(ui::Answer::Yes);
    ASSERT_TRUE(Load(File("old.QYD")));
    EXPECT_TRUE(InTable("320100000000077"));
    EXPECT_TRUE(m_ui->AllAnswered());
    EXPECT_NE(m_ui->Messages().back().find("任务版本和数据包"), std::string::npos);
}

TEST_F(LoadDriver, ARegisteredTaskIsOpenedInTheBackgroundUntilTheTargetsAreCleared)
{
    // The registry directory points into the temp dir for this test only.
    qs::test::ScopedEnv registry("QUILLSTACK_REGISTRY_DIR", (m_dir / "registry").string());
    const std::string folder = m_dir.Str() + "other/";
    sample::MakeSampleTask(folder);
    std::string guid, major;
    {
        // Registered as its summary unit: its identity is what its files say once loaded.
        api::TTask probe;
        api::LoadTaskWithReports(probe, folder);
        probe.RegInfo->UserId = m_sample.Units[0].UserId;
        probe.RegInfo->RegisterType = 0;
        // The edited registration is saved to the task's files before the task is registered under
        // the GUID and version it reports.
        probe.RegInfo->SaveToFiles(qs::fs::Resolve(probe.Folder(), "task.ini"), probe.GetUserInfoFile());
        guid = probe.RegInfo->Guid;
        major = probe.RegInfo->MajorVersion;
        api::GetRpTaskRegMgr().RegisterTask(guid, major, "", "其他任务", probe.FileName);
    }
    // A GUID other than the fixture's makes every package below belong to the registered task.
    ASSERT_NE(guid, kGuid);
    const std::vector<std::string> ids = {"320100000000077", "320100000000078"};
    TLoadTarget* first = nullptr;
    const std::string bbq = kBbq;
    for (const std::string& id : ids) {
        m_ui->AnswerChoice(1);  // "... 不是当前任务的数据,是否装入?": load
        // Another period than the background task's: load, and for the rest of the run.
        if (id == ids.front()) m_ui->AnswerChoice(1 | ui::kChoiceCheck1);
        ASSERT_TRUE(Load(Package(id + ".QYD", {{id, "后台户", bbq}}, major, guid))) << id;
        TLoadTarget* target = m_driver->CurrentTarget();
        ASSERT_NE(target, nullptr);
        EXPECT_FALSE(target->Borrowed);
        EXPECT_TRUE(target->Owned);
        EXPECT_NE(target->Task, m_facade);
        EXPECT_TRUE(target->Task->GetXxbReport()->GetData()->Locate(bbq, id, "0")) << id;
        // The unit reaches the background task and not the task open in the main window.
        EXPECT_FALSE(InTable(id, bbq)) << id;
        // The second package of that task goes to the task the first one opened.
        if (!first) first = target;
        EXPECT_EQ(target, first);
        // The second package reuses the first one's target instead of opening the task again.
        EXPECT_EQ(m_driver->TargetCount(), 1);
    }
    EXPECT_TRUE(m_ui->AllAnswered());
    ASSERT_FALSE(m_ui->History().empty());
    EXPECT_EQ(m_ui->History().front().kind, "choice");
    EXPECT_NE(m_ui->History().front().text.find(texts::kOtherTaskTail), std::string::npos);
    m_driver->ClearTargets();
    EXPECT_EQ(m_driver->TargetCount(), 0);

    // What the background task received is in its files.
    api::TTask reopened;
    // After reopening the task from its folder, both units are found there.
    api::LoadTaskWithReports(reopened, folder);
    TIntfPtr<api::ITask> facade = reopened.GetNetTaskIntf();
    for (const std::string& id : ids)
        EXPECT_TRUE(facade->GetXxbReport()->GetData()->Locate(bbq, id, "0")) << id;
}

TEST_F(LoadDriver, ReturnListsNeedTheirHeadMark)
{
    using uDefaultLoadData::TBackDataCustomLoadData;
    // The back-data driver recognises .QYM files regardless of their head, and loads them only
    // when the head says isBackData=true.
    auto driver = TMyInterfacedObject::Create<TBackDataCustomLoadData>();
    driver->SetTask(m_facade);
    const std::string id = "320100000000088";
    struct Case {
        const char* name;
        const char* head;
        bool recognised, loaded;
    };
    for (const Case c :
         {Case{"back.QYM", ";isBackData=true", true, true}, Case{"unmarked.QYM", "", true, false},
          Case{"other.QYM", ";isBackData=no", true, false},
          Case{"data.QYD", ";isBackData=TRUE", false, false}}) {
        const std::string path = Package(c.name, {{id, "退回户", kBbq}}, kMajor, kGuid, c.head);
        EXPECT_EQ(driver->IsPackageFile(path), c.recognised) << c.name;
        if (!c.recognised) continue;
        m_progress = TMyInterfacedObject::Create<TRecordingProgress>();
        EXPECT_EQ(driver->LoadPackage(m_progress, path, 0), c.loaded) << c.name;
        EXPECT_EQ(InTable(id), c.loaded) << c.name;
        // An unmarked head and isBackData=no both fail with kBadBackData logged; the marked
        // package logs nothing.
        EXPECT_EQ(Logged(FillIn(texts::kLoadFailed, {path, texts::kBadBackData})), !c.loaded) << c.name;
        if (c.loaded) m_facade->GetXxbReport()->GetData()->Delete();
    }
}

}  // namespace
}  // namespace qs::packages::test
