// Two copies of the sample task for the load tests: the lower unit's (registered as its summary unit),
// which writes packages with the submit driver, and an upper unit's, without the data of the period and
// without the last base unit in its list, which loads them. The temporary folder is the test's own, so
// that a test sees every file a run leaves there.
#pragma once

#include "lib/IntList.h"
#include "lib/StringMap.h"
#include "packages/BrindlenSubmit.h"
#include "packages/CustomSubmit.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "tests/transport/peers/RecordingProgress.h"
#include "transport/LoadDataRun.h"
#include "transport/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qs::transport::test {

constexpr char kBbq[] = "2025----";

// A progress object shared by the run's owner and the test.
class TProgressLog : public lib::TMyInterfacedObject, public TRecordingProgress {
public:
    explicit TProgressLog(TCreateKey key) : TMyInterfacedObject(key) {}
    std::int32_t _AddRef() noexcept override { return TMyInterfacedObject::_AddRef(); }
    std::int32_t _Release() noexcept override { return TMyInterfacedObject::_Release(); }
};

// The lower unit's task (the sample, registered as its summary unit) writes packages; an upper unit's
// copy of it, without the data of the period and without the last base unit in its list, loads them.
class TLoadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        packages::Install(m_app);
        m_ui = &qs::test::InstallScriptedUi();
        m_sample = sample::MakeSampleTask(m_dir.Str() + "lower/");
        Open(m_task, m_dir.Str() + "lower/");
        sample::MakeSampleTask(m_dir.Str() + "upper/");
        Open(m_upper, m_dir.Str() + "upper/");
        m_upper.RegInfo->UserId = "320000000000000";
        m_upper.Option->RecieveUnExistUserMode = 0;
        for (const api::TReportItem& item : m_upper.Reports) {
            api::TReport* report = m_upper.FindReport(item.Name);
            if (!report || !report->MainTable) continue;
            xbase::Table& table = *report->MainTable->Table();
            for (const sample::TSampleUnit& unit : m_sample.Units)
                api::DeleteRecordsOfKey(table, kBbq, unit.UserId, unit.Btype, {});
            ASSERT_EQ(table.Flush(), 0);
        }
        m_facade = m_task.GetNetTaskIntf();
        m_upperFacade = m_upper.GetNetTaskIntf();
        lib::TIntfPtr<api::IUserList> list = m_upperFacade->GetUserList();
        ASSERT_TRUE(list->Locate(Missing().UserId, Missing().Btype));
        list->Delete();
        std::filesystem::create_directories(Temp());
        m_temp.emplace("TMPDIR", Temp().string());
    }

    void Open(api::TTask& task, const std::string& folder)
    {
        task.LoadFromFolder(folder, true);
        task.OpenReportTables(task.Reports);
        task.CurrentBbq = kBbq;
        api::TRegisterInfo& reg = *task.RegInfo;
        reg.Guid = "{0C7A3E1F-5B21-4D7A-9E55-2A6F0D9B1C33}";
        reg.MajorVersion = "{5D2E8A40-1F3B-4C6D-8E7F-901A2B3C4D5E}";
        reg.UserId = m_sample.Units[0].UserId;
        reg.UserName = m_sample.Units[0].UserName;
        reg.UpId = "";
        reg.RegisterType = 0;
    }

    void Units(lib::TIntList& list, const std::vector<std::size_t>& which)
    {
        lib::TIntfPtr<api::IRpReportData> xxb = m_facade->GetXxbReport()->GetData();
        for (std::size_t u : which) {
            ASSERT_TRUE(xxb->Locate(kBbq, m_sample.Units[u].UserId, m_sample.Units[u].Btype));
            list.Add(xxb->GetBookmark());
        }
    }

    const sample::TSampleUnit& Missing() const { return m_sample.Units[3]; }

    std::string Banner(const std::string& path, const std::vector<std::size_t>& units = {0, 1, 2, 3})
    {
        auto driver = lib::TMyInterfacedObject::Create<packages::TBrindlenSubmit>();
        m_task.Option->UpLoadErrUserMode = 2;
        driver->SetTask(m_facade);
        driver->SetUpLoadOption(packages::kUpAll);
        lib::TIntList list;
        Units(list, units);
        driver->SetSubmitUsers(list);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(driver->MakePackage(list, lib::TMyInterfacedObject::Create<TProgressLog>(), path));
        return path;
    }

    bool Loaded(const sample::TSampleUnit& unit)
    {
        return m_upperFacade->GetXxbReport()->GetData()->Locate(kBbq, unit.UserId, unit.Btype);
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The summary lines of a package of the fixture's four units loaded into the upper task.
    std::vector<std::string> SummaryOf(const std::string& file) const
    {
        return {std::string(51, '-'),
                texts::kFromPackage + file,
                std::string(texts::kLoadedUnits) + "3" + texts::kUnitsData,
                texts::kToTargetTask + m_upperFacade->GetCaption(),
                texts::kRefusedUnits,
                Missing().UserId + "\t" + Missing().UserName};
    }
    std::filesystem::path Temp() const { return m_dir / "tmp"; }
    // No file of the run is left in the temporary folder (the peers keep theirs in folders of their own).
    bool TempEmpty() const
    {
        for (const auto& e : std::filesystem::recursive_directory_iterator(Temp()))
            if (e.is_regular_file() && e.path().string().find("/qs-test-") == std::string::npos) {
                ADD_FAILURE() << e.path();
                return false;
            }
        return true;
    }

    App m_app;
    qs::test::TempDir m_dir;
    qs::test::ScriptedUi* m_ui = nullptr;
    sample::TSampleTask m_sample;
    api::TTask m_task, m_upper;
    lib::TIntfPtr<api::ITask> m_facade, m_upperFacade;
    std::optional<qs::test::ScopedEnv> m_temp;
};

}  // namespace qs::transport::test
