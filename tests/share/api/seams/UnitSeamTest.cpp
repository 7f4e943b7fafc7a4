/*
 * Asking a task for its user list first passes the list file to the unit seam's repair hook, and
 * only then opens the list. The list is built once, and later requests return the same object.
 */
#include "share/api/seams/UnitSeam.h"

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

TEST(UnitSeam, UnitListIsRepairedBeforeItOpens)
{
    App app;
    test::TempDir dir;
    std::string fixed;
    // The repairer stores the file it was handed, so the test can check that the task's user-list
    // file was repaired.
    class Repairer : public TAbsentUnitSeam {
    public:
        explicit Repairer(std::string& fixed) : m_fixed(fixed) {}
        void FixUserListTable(const std::string& file, lib::IWaitWindow*) override { m_fixed = file; }

    private:
        std::string& m_fixed;
    };
    InstallSeam<IUnitSeam>(app, std::make_unique<Repairer>(fixed));
    TTask task;
    task.FileName = (dir / "TASK.PRJ").string();
    {
        // The table is created, and its creator destroyed, before the task opens the file.
        TUserList creator;
        creator.CreateTable(task.GetUserListFileName());
    }
    TUserList& list = task.GetUserList();
    // The repair saw the same file name that the opened list reports.
    EXPECT_EQ(fixed, task.GetUserListFileName());
    EXPECT_EQ(list.FileName(), task.GetUserListFileName());
    EXPECT_EQ(&task.GetUserList(), &list);  // made once
}

}  // namespace
}  // namespace qs::api
