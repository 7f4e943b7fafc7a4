// The upgrade of unit lists of an older structure: names and codes kept, codeless records dropped, the
// backup beside the table, and a run killed at random points that leaves the old list or the new one, both
// with all their units. Also the walk over a unit list and the subsystem's entry point.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "lib/WaitWindow.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/KillCheck.h"
#include "units/Install.h"
#include "units/Texts.h"
#include "units/UnitListRepair.h"

namespace qs::units {
namespace {

class TRecordingWait : public lib::IWaitWindow {
public:
    bool Visible() const override { return true; }
    void SetCaption(const std::string& text) override { captions.push_back(text); }
    void SetMax(int value) override { max = value; }
    void SetPosition(int value) override { position = value; }
    void StepIt() override { ++position; }
    std::vector<std::string> captions;
    int max = -1, position = 0;
};

// (code, kind, upper code, name) of a unit.
using Unit = std::tuple<std::string, std::string, std::string, std::string>;

class UnitListRepairTest : public ::testing::Test {
protected:
    UnitListRepairTest() { xbase::TableIndex::Install(engine); }
    std::string File() const { return dir.Str() + "userlist/userlist.Dbf"; }
    std::string Backup() const { return dir.Str() + "userlist/userlist_BAK.Dbf"; }

    // An older unit list: the name in "name", the id tag "i_UserId"; units plus a codeless and a deleted record.
    std::set<Unit> MakeOldList(int count)
    {
        std::filesystem::create_directories(dir.Str() + "userlist");
        auto t = xbase::Table::Create(
            engine, File(),
            {{"Upid", 'C', 20, 0, true},
             {"UserId", 'C', 20, 0, true},
             {"name", 'C', 100, 0, true},
             {"eMail", 'C', 30, 0, true},
             {"Tel1", 'C', 18, 0, true},
             {"Tel2", 'C', 18, 0, true},
             {"Fax", 'C', 15, 0, true},
             {"Btype", 'C', 1, 0, true},
             {"YSBHS", 'N', 6, 0, true}},
            {{"i_UserId", "UserId+bType", ".NOT.DELETED()", xbase::code::kUniqueContinue, false},
             {"I_UPID", "Upid", ".NOT.DELETED()", 0, false}});
        std::set<Unit> units;
        auto add = [&](const std::string& code, const std::string& btype, const std::string& upid,
                       const std::string& name, bool deleted) {
            ASSERT_EQ(t->AppendStart(), 0);
            t->Blank();
            api::DbfSetCharText(*t, "UserId", code);
            api::DbfSetCharText(*t, "Btype", btype);
            api::DbfSetCharText(*t, "Upid", upid);
            api::DbfSetCharText(*t, "name", name);
            api::DbfSetCharText(*t, "YSBHS", "3");
            ASSERT_EQ(t->Append(), 0);
            if (deleted) {
                ASSERT_EQ(t->Delete(), 0);
            }
            if (!code.empty() && !deleted) units.insert({code, btype, upid, name});
        };
        add("320000", "9", "--", "江苏省", false);
        add("", "0", "320000", "无代码", false);
        add("329999", "0", "320000", "已删除", true);
        for (int i = 0; i < count; ++i)
            add("32" + std::to_string(1000 + i), "0", "320000", "企业" + std::to_string(i), false);
        EXPECT_EQ(t->Flush(), 0);
        t->Close();
        return units;
    }
    std::set<Unit> ReadList()
    {
        api::TUserList list(engine);
        list.Open(File(), false);
        EXPECT_FALSE(list.NeedsRepair());
        std::set<Unit> units;
        list.SelectUnitTag();
        for (bool ok = list.First(); ok; ok = list.Next())
            units.insert({list.GetUserId(), list.GetBtype(), list.GetUpid(), list.GetUserName()});
        return units;
    }

    App app;
    xbase::Engine engine;
    test::TempDir dir;
};

TEST_F(UnitListRepairTest, OldLayoutIsRebuiltKeepingNamesAndDroppingCodelessRecords)
{
    const std::set<Unit> units = MakeOldList(5);
    TRecordingWait wait;
    EXPECT_TRUE(FixUserListTable(engine, File(), &wait));
    EXPECT_EQ(ReadList(), units);
    EXPECT_TRUE(std::filesystem::exists(Backup()));
    EXPECT_EQ(wait.captions, (std::vector<std::string>{texts::kUpgrading, texts::kRepaired}));
    EXPECT_EQ(wait.max, wait.position);
    EXPECT_FALSE(std::filesystem::exists(dir.Str() + "userlist/userlist_TEMP.DBF"));
    {
        api::TUserList list(engine);
        list.Open(File(), false);
        ASSERT_TRUE(list.Locate("321000", "0"));
        EXPECT_EQ(list.GetYsbhs(), 3);
    }
    // The current structure has nothing to change; a missing table is nothing to do either.
    EXPECT_FALSE(FixUserListTable(engine, File(), nullptr));
    EXPECT_TRUE(FixUserListTable(engine, dir.Str() + "none.dbf", nullptr));
}

// Another program with the old list open would go on saving into the backup: the upgrade waits for it.
TEST_F(UnitListRepairTest, AnOldListAnotherProgramHoldsIsNotUpgradedUnderIt)
{
    const std::set<Unit> units = MakeOldList(3);
    const std::string table = qs::test::ReadFileBytes(File());
    {
        qs::test::TTableHeldElsewhere other(File());
        ASSERT_TRUE(other.Holding());
        try {
            FixUserListTable(engine, File(), nullptr);
            ADD_FAILURE() << "upgraded under another program";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "无法删除:" + File() + "可能其他程序正在使用!");
        }
        EXPECT_EQ(qs::test::ReadFileBytes(File()), table);
        EXPECT_FALSE(std::filesystem::exists(Backup()));
        EXPECT_FALSE(std::filesystem::exists(dir.Str() + "userlist/userlist_TEMP.DBF"));
    }
    EXPECT_TRUE(FixUserListTable(engine, File(), nullptr));
    EXPECT_EQ(ReadList(), units);
}

TEST_F(UnitListRepairTest, CutOffUpgradesAreFinishedOrUndone)
{
    const std::set<Unit> units = MakeOldList(3);
    // A backup without a table under the name is put back.
    std::filesystem::rename(File(), Backup());
    std::filesystem::rename(dir.Str() + "userlist/userlist.cdx", dir.Str() + "userlist/userlist_BAK.cdx");
    RecoverUnitListFiles(File());
    EXPECT_TRUE(std::filesystem::exists(File()));
    EXPECT_TRUE(FixUserListTable(engine, File(), nullptr));
    EXPECT_EQ(ReadList(), units);
    // A complete table waiting under the staging name replaces the one in place, which becomes the backup.
    std::filesystem::copy_file(File(), dir.Str() + "userlist/userlist_NEW.Dbf");
    std::filesystem::copy_file(dir.Str() + "userlist/userlist.cdx", dir.Str() + "userlist/userlist_NEW.cdx");
    std::filesystem::remove(Backup());
    RecoverUnitListFiles(File());
    EXPECT_FALSE(std::filesystem::exists(dir.Str() + "userlist/userlist_NEW.Dbf"));
    EXPECT_TRUE(std::filesystem::exists(Backup()));
    EXPECT_EQ(ReadList(), units);
}

// The upgrade in a child process killed at a random moment: afterwards the name holds the old list or the
// new one, complete; the next upgrade (as the next open runs it) ends with every unit.
TEST_F(UnitListRepairTest, KilledUpgradeLeavesOldOrNewNeverAMix)
{
    const std::set<Unit> units = MakeOldList(200);
    const std::string original = dir.Str() + "original.dbf";
    std::filesystem::copy_file(File(), original);
    std::filesystem::copy_file(dir.Str() + "userlist/userlist.cdx", dir.Str() + "original.cdx");
    auto restore = [&] {
        std::filesystem::remove_all(dir.Str() + "userlist");
        std::filesystem::create_directories(dir.Str() + "userlist");
        std::filesystem::copy_file(original, File());
        std::filesystem::copy_file(dir.Str() + "original.cdx", dir.Str() + "userlist/userlist.cdx");
    };
    // The child: signals its start, then upgrades until done or killed.
    auto startChild = [&]() -> pid_t {
        int started[2];
        if (::pipe(started) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 0;
            try {
                xbase::Engine e;
                xbase::TableIndex::Install(e);
                if (::write(started[1], "s", 1) != 1) ::_exit(4);
                FixUserListTable(e, File(), nullptr);
            } catch (...) {
                rc = 3;
            }
            ::_exit(rc);
        }
        char go = 0;
        const bool ok = ::read(started[0], &go, 1) == 1;
        ::close(started[0]);
        ::close(started[1]);
        return ok ? pid : -1;
    };
    auto exitStatus = [](pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // How long a whole run of the child takes, so that the kills spread over all of it.
    restore();
    const auto start = std::chrono::steady_clock::now();
    const pid_t first = startChild();
    ASSERT_GT(first, 0);
    ASSERT_EQ(exitStatus(first), 0);
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::mt19937 random(34);
    int oldSeen = 0, newSeen = 0;
    for (int round = 0; round < 16; ++round) {
        restore();
        const pid_t pid = startChild();
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (took.count() * 11 / 10 + 1)));
        ::kill(pid, SIGKILL);
        const int status = exitStatus(pid);
        EXPECT_TRUE(status == -1 || status == 0) << status;  // killed, or done before the kill
        // What the next open finds after its recovery: the old structure or the new, every unit in it.
        RecoverUnitListFiles(File());
        {
            auto t = xbase::Table::Open(engine, File());
            const bool isNew = t->FieldByName("UserName") != nullptr;
            (isNew ? newSeen : oldSeen)++;
            std::set<std::string> codes;
            for (int rc = t->Top(); rc == xbase::code::kSuccess && !t->Eof(); rc = t->Skip(1))
                if (!t->Deleted() && !api::DbfGetFieldText(*t, "UserId").empty())
                    codes.insert(api::DbfGetFieldText(*t, "UserId"));
            EXPECT_EQ(codes.size(), units.size()) << "round " << round << (isNew ? " (new)" : " (old)");
            t->Close();
        }
        FixUserListTable(engine, File(), nullptr);
        EXPECT_EQ(ReadList(), units) << "round " << round;
    }
    std::printf("kills: %d left the old list, %d the new one\n", oldSeen, newSeen);
}

TEST_F(UnitListRepairTest, IteratorWalksTheListAndTheChildren)
{
    api::TUserList list(engine);
    list.Open(File(), true);
    auto add = [&](const std::string& id, const std::string& btype, const std::string& upid,
                   const std::string& mail) {
        list.AppendStart();
        list.SetUserId(id);
        list.SetBtype(btype);
        list.SetUpid(upid);
        list.SetEMail(mail);
        list.Post();
    };
    add("S", "9", "--", "s@x");
    add("B1", "0", "S", "b1@x");
    add("B2", "0", "S", "b2@x");
    add("C", "0", "T", "c@x");
    list.Close();
    TUlIterator it(engine, File());
    EXPECT_EQ(it.RecordCount(), 4);
    std::vector<std::string> all, children;
    for (bool ok = it.First(); ok; ok = it.Next()) all.push_back(it.GetEMail());
    EXPECT_EQ(all, (std::vector<std::string>{"s@x", "b1@x", "b2@x", "c@x"}));
    for (bool ok = it.FindChildren("S"); ok; ok = it.NextChild()) children.push_back(it.GetField("UserId"));
    EXPECT_EQ(children, (std::vector<std::string>{"B1", "B2"}));
    EXPECT_FALSE(it.FindChildren("none"));
    EXPECT_EQ(it.GetField("NoSuchField"), "");
}

TEST(UnitsInstall, FillsTheUnitSeam)
{
    App app;
    EXPECT_FALSE(SeamInstalled<api::IUnitSeam>());
    Install(app);
    EXPECT_TRUE(SeamInstalled<api::IUnitSeam>());
}

// The mark column of the same-unit tool's report is stored in the field DELTAG; other reports keep their
// cells' names as fields whatever name a cell carries.
TEST(UnitsInstall, TheSeamFindsTheMarkColumnOfASameUnitReportOnly)
{
    App app;
    Install(app);
    api::TTask task;
    api::TReport report(&task);
    report.SetGridSize(1, 2);
    report.IndexCells();
    api::TDataCell& first = *report.GetCell(0, 0)->MainCell()->GetDataCell();
    api::TDataCell& mark = *report.GetCell(0, 1)->MainCell()->GetDataCell();
    mark.DBFieldName = "DELTAG";
    api::IUnitSeam& seam = Seam<api::IUnitSeam>();
    EXPECT_EQ(seam.FindDelTagCell(report), nullptr);
    EXPECT_EQ(mark.GetDbFieldName(), "B1");
    report.IsSameUnitReport = 1;
    EXPECT_EQ(seam.FindDelTagCell(report), &mark);
    EXPECT_EQ(mark.GetDbFieldName(), "DELTAG");
    EXPECT_EQ(first.GetDbFieldName(), "A1");
    mark.DBFieldName.clear();
    EXPECT_EQ(seam.FindDelTagCell(report), nullptr);
}

}  // namespace
}  // namespace qs::units
