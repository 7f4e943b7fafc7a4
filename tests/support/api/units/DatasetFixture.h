// The sample task opened with its report tables for the dataset tests, and the independent reader of
// dataset folders (tools/dataset_read.py over dbfread).
#pragma once

#include "lib/IntList.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/Task.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/KillCheck.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "units/datasets/DatasetFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace qs::units::datasets::test {

// Table (upper case) -> "BBQ|USERID|BTYPE" -> the record lines of that key (field=value;...).
using TDatasetRows = std::map<std::string, std::map<std::string, std::multiset<std::string>>>;

inline TDatasetRows ReadDataset(const std::string& folder)
{
    std::string out;
    const int rc = qs::test::RunProgram(
        {"/usr/bin/python3", std::string(QS_SOURCE_DIR) + "/tests/units/datasets/tools/dataset_read.py", folder},
        out);
    EXPECT_EQ(rc, 0) << out;
    TDatasetRows rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const auto t1 = line.find('\t');
        const auto t2 = line.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos) {
            ADD_FAILURE() << "unexpected line: " << line;
            continue;
        }
        rows[line.substr(0, t1)][line.substr(t1 + 1, t2 - t1 - 1)].insert(line.substr(t2 + 1));
    }
    return rows;
}

// The key as the reader prints it.
inline std::string RowKey(const std::string& bbq, const std::string& userid, const std::string& btype)
{
    return bbq + "|" + userid + "|" + btype;
}

using qs::test::RunChild;

class DatasetTest : public ::testing::Test {
protected:
    DatasetTest()
    {
        scripted = &qs::test::InstallScriptedUi();
        sample = qs::test::LoadSampleTask(task, dir.Str() + "task");
        PutOn(0, 0);
    }

    // The task on a unit (index into the sample's units) in a period (index into its periods).
    void PutOn(std::size_t period, std::size_t unit)
    {
        task.CurrentBbq = sample.Periods[period];
        task.CurrentUserid = sample.Units[unit].UserId;
        task.CurrentBtype = sample.Units[unit].Btype;
        task.CurrentUpid = sample.Units[unit].Upid;
        api::SeekRecordKey(*task.XxbTable(), task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);
    }

    std::string Folder(const std::string& name) const { return DatasetFolder(task, name); }
    std::string Key(std::size_t period, std::size_t unit) const
    {
        return RowKey(sample.Periods[period], sample.Units[unit].UserId, sample.Units[unit].Btype);
    }

    // A table of a dataset opened on its own handle, on "MainIndex".
    std::unique_ptr<api::TRpDataset> OpenTable(const std::string& dataset, const std::string& report)
    {
        auto t = std::make_unique<api::TRpDataset>();
        t->FileNameOverride = Folder(dataset) + "/" + report + ".Dbf";
        t->Open();
        t->SetTag(api::kMainIndexTag);
        return t;
    }

    // Appends a record of the key to a dataset's table (information tables get the name and upper code).
    void AddRecord(const std::string& dataset, const std::string& report, const std::string& bbq,
                   const std::string& userid, const std::string& btype, const std::string& name = "新增",
                   const std::string& upid = "")
    {
        auto t = OpenTable(dataset, report);
        api::AppendKeyRecord(t->Table(), bbq, userid, btype, name, upid);
        ASSERT_EQ(t->Table()->Flush(), 0);
    }

    void SetName(const std::string& dataset, const std::string& key3bbq, std::size_t unit,
                 const std::string& name)
    {
        auto t = OpenTable(dataset, "XXB");
        ASSERT_TRUE(
            api::SeekRecordKey(*t->Table(), key3bbq, sample.Units[unit].UserId, sample.Units[unit].Btype));
        api::RecSetUsername(*t->Table(), name);
        ASSERT_EQ(t->Table()->Flush(), 0);
    }

    qs::test::TempDir dir;
    App app;
    api::TTask task;
    sample::TSampleTask sample;
    qs::test::ScriptedUi* scripted = nullptr;
    lib::TIntList selected;
};

}  // namespace qs::units::datasets::test
