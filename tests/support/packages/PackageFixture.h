// The sample task with one more basic report, "PK", whose values are the awkward ones packages must
// carry: a C field of width 4 (a comma, a double quote, CR LF, a blank, a cut double-byte character), a
// number holding "err", an integer and a memo with line breaks. The task is registered as its summary
// unit and stands on the second period; the units' audit marks are set (the last base unit fails), and
// one row of the variable-length report "P1" is marked.
#pragma once

#include "lib/IntList.h"
#include "lib/Stream.h"
#include "lib/ZStream.h"
#include "lib/uProgress.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qs::packages::test {

inline constexpr char kBbq[] = "2025----";
inline constexpr char kGuid[] = "{0C7A3E1F-5B21-4D7A-9E55-2A6F0D9B1C33}";
inline constexpr char kMajor[] = "{5D2E8A40-1F3B-4C6D-8E7F-901A2B3C4D5E}";

// The values of PK per sample unit: C (width 4), N, I, M. A lone lead byte is the private-use character
// that stands for it in memory. Tables hold numbers only; a calculation that failed shows "err", which
// ErrValues puts in place.
struct TPkValues {
    std::string c, n, i, m;
};
inline const std::vector<TPkValues>& PkValues()
{
    static const std::vector<TPkValues> values = {
        {"a,b", "12.5", "3", "第一行\r\n第二行"},
        {"q\"x", "7", "7", ""},
        {"中a\xEF\x9E\xB0", "8", "", "x"},  // "中", "a" and the lone byte 0xB0
        {"a\r\nb", "-1.25", "0", "tab\there"},
    };
    return values;
}

// A value filter that gives PK's number "err" for the second unit and "ERR" for the third, as a failed
// calculation shows.
inline void ErrValues(const std::string& id, const std::string& report, int index, std::string& value)
{
    if (report != "PK" || index != 1) return;
    if (id == "320100000000011") value = "err";
    if (id == "320100000000012") value = "ERR";
}

// The bytes of a package with everything from bodyStart on inflated.
inline std::string InflatedFrom(const std::string& bytes, std::size_t bodyStart)
{
    lib::TMemoryStream source(bytes.substr(bodyStart));
    lib::TDecompressionStream zip(source);
    std::string text = bytes.substr(0, bodyStart);
    char buffer[4096];
    for (std::size_t n; (n = zip.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

// A version 3.0 package (its body after the head) and a banner package (after its head line), inflated.
inline std::string Inflated3(const std::string& bytes)
{
    return InflatedFrom(bytes, bytes.find("</head>\r\n") + 9);
}
inline std::string InflatedBanner(const std::string& bytes)
{
    return InflatedFrom(bytes, bytes.find("\r\n", bytes.find("\r\n") + 2) + 2);
}

// Records progress messages; cancels at the given CheckCancel call (0: never).
class TRecordingProgress : public lib::TMyInterfacedObject, public lib::IProgress {
public:
    explicit TRecordingProgress(TCreateKey key, int cancelAt = 0)
        : TMyInterfacedObject(key), m_cancelAt(cancelAt)
    {
    }
    void SetCaption(const std::string&) override {}
    void SetHint(const std::string& text) override { hints.push_back(text); }
    void AddMessage(const std::string& text) override { messages.push_back(text); }
    void SetRange(int, int high, int, int) override { max = high; }
    void StepBy(int, int) override {}
    void StepIt(int) override { ++steps; }
    void SetPosition(int, int) override {}
    int GetMax(int) override { return max; }
    int GetPosition(int) override { return steps; }
    bool Cancelled() override { return m_cancelAt > 0 && checks >= m_cancelAt; }
    void CheckCancel() override
    {
        if (m_cancelAt > 0 && ++checks >= m_cancelAt) throw lib::ECancelException();
    }
    void ProcessMessages() override {}
    lib::TWindowHandle GetHandle() override { return 0; }

    std::vector<std::string> hints, messages;
    int max = 0, steps = 0, checks = 0;

private:
    int m_cancelAt;
};

// A query list "QL1" over the task whose second column lists unit codes through the indicator "ID()", its
// table in fileName, with a row per code.
inline std::unique_ptr<api::TcalcRpf> MakeQueryList(api::TTask& task, const std::string& fileName,
                                                    const std::vector<std::string>& codes)
{
    auto query = sample::NewReport(task, "QL1", api::rkQueryList, 1, 2);
    sample::Data(*query, 0, 0, api::dtC, 20);
    sample::Data(*query, 0, 1, api::dtC, 20);
    query->IndexCells();
    auto name = std::make_unique<api::TZb>();
    name->Expression = "username()";
    query->DataCells[0]->Indicator = std::move(name);
    auto code = std::make_unique<api::TZb>();
    code->Expression = " ID() ";
    query->DataCells[1]->Indicator = std::move(code);
    query->OpenDataTableFile(fileName, true);
    xbase::Table& table = *query->MainTable->Table();
    for (const std::string& id : codes) {
        const int rec = api::AppendKeyRecord(&table, "1900----", "Addition", "0", "", "");
        api::DbfGoRecord(table, rec);
        api::RecSetField(table, query->DataCells[1]->GetDbFieldName(), id);
        EXPECT_EQ(table.Flush(), 0);
    }
    return query;
}

class PackageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Install(m_app);
        m_ui = &qs::test::InstallScriptedUi();
        const std::string folder = m_dir.Str() + "task/";
        m_sample = sample::MakeSampleTask(folder);
        AddReports(folder);
        m_task.LoadFromFolder(folder, true);
        m_task.OpenReportTables(m_task.Reports);
        Register(m_task, m_sample);
        FillData();
        m_facade = m_task.GetNetTaskIntf();
    }

    // Stands the task on the package period, registered as the sample's summary unit.
    static void Register(api::TTask& task, const sample::TSampleTask& sample)
    {
        task.CurrentBbq = kBbq;
        api::TRegisterInfo& reg = *task.RegInfo;
        reg.Guid = kGuid;
        reg.MajorVersion = kMajor;
        reg.UserId = sample.Units[0].UserId;
        reg.UserName = sample.Units[0].UserName;
        reg.UpId = "";
        reg.RegisterType = 0;
    }

    // The reports added to the sample task before it is opened.
    virtual void AddReports(const std::string& folder) { AddPkReport(folder); }

    static void AddPkReport(const std::string& folder)
    {
        api::TTask task;
        task.LoadFromFile(folder + "TASK.PRJ", false);
        auto r = sample::NewReport(task, "PK", api::rkBasic, 4, 2);
        sample::Text(*r, 0, 0, "代码");
        sample::Data(*r, 0, 1, api::dtC, 4);
        sample::Text(*r, 1, 0, "金额");
        sample::Data(*r, 1, 1, api::dtN, 12, 2);
        sample::Text(*r, 2, 0, "人数");
        sample::Data(*r, 2, 1, api::dtI, 8);
        sample::Text(*r, 3, 0, "说明");
        sample::Data(*r, 3, 1, api::dtM, 10);
        r->IndexCells();
        r->SaveToFile(folder + "_Reports/PK.RPF");
        task.Reports.push_back(api::TReportItem{"PK"});
        task.SaveToFile(task.FileName);
    }

    void FillData()
    {
        api::TReport& pk = *m_task.FindReport("PK");
        xbase::Table& table = *pk.MainTable->Table();
        xbase::Table& xxb = *m_task.FindReport("XXB")->MainTable->Table();
        static const char* const kAudit[] = {"1", "10", "11", "0"};
        for (std::size_t u = 0; u < m_sample.Units.size(); ++u) {
            const sample::TSampleUnit& unit = m_sample.Units[u];
            const int rec = api::AppendKeyRecord(&table, kBbq, unit.UserId, unit.Btype, "", "");
            api::DbfGoRecord(table, rec);
            const TPkValues& v = PkValues()[u];
            const std::string values[] = {v.c, v.n, v.i, v.m};
            for (std::size_t f = 0; f < 4; ++f)
                api::RecSetField(table, pk.DataCells[f]->GetDbFieldName(), values[f]);
            ASSERT_EQ(table.Flush(), 0);
            ASSERT_TRUE(api::SeekRecordKey(xxb, kBbq, unit.UserId, unit.Btype));
            api::RecSetOption(xxb, kAudit[u]);
            ASSERT_EQ(xxb.Flush(), 0);
        }
        // The first product row of the second unit is marked.
        xbase::Table& rows = *m_task.FindReport("P1")->MainTable->Table();
        for (std::int64_t rec = 1; rec <= rows.RecCount(); ++rec) {
            api::DbfGoRecord(rows, rec);
            if (api::RecGetBbq(rows) == kBbq && api::RecGetUserid(rows) == m_sample.Units[1].UserId) {
                api::RecSetOption(rows, "1");
                api::RecSetShtag(rows, "2");
                ASSERT_EQ(rows.Flush(), 0);
                break;
            }
        }
    }

    // The information-table record numbers of the sample's units (all, or those given).
    void Units(lib::TIntList& list, const std::vector<std::size_t>& which = {0, 1, 2, 3})
    {
        list.Clear();
        lib::TIntfPtr<api::IRpReportData> xxb = m_facade->GetXxbReport()->GetData();
        for (std::size_t u : which) {
            const sample::TSampleUnit& unit = m_sample.Units[u];
            EXPECT_TRUE(xxb->Locate(kBbq, unit.UserId, unit.Btype));
            list.Add(xxb->GetBookmark());
        }
    }

    // What the independent reader makes of a written file.
    static std::string ReadBack(const std::string& fileName, const std::vector<std::string>& lists = {})
    {
        std::vector<std::string> argv = {
            "/usr/bin/python3", std::string(QS_SOURCE_DIR) + "/tests/packages/read_package.py", fileName};
        argv.insert(argv.end(), lists.begin(), lists.end());
        std::string output;
        EXPECT_EQ(qs::test::RunProgram(argv, output), 0) << output;
        return output;
    }

    // The units in each file below the folder as the independent reader finds them, by relative name.
    static std::map<std::string, std::set<std::string>> UnitsPerFile(const std::string& folder)
    {
        std::map<std::string, std::set<std::string>> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            std::set<std::string>& units = files[std::filesystem::relative(entry.path(), folder).string()];
            std::istringstream facts(ReadBack(entry.path().string()));
            for (std::string line; std::getline(facts, line);)
                if (line.rfind("unit|", 0) == 0) units.insert(line.substr(5, line.find('|', 5) - 5));
        }
        return files;
    }

    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    App m_app;
    qs::test::TempDir m_dir;
    qs::test::ScriptedUi* m_ui = nullptr;
    sample::TSampleTask m_sample;
    api::TTask m_task;
    lib::TIntfPtr<api::ITask> m_facade;
};

}  // namespace qs::packages::test
