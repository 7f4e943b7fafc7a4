// Set-up shared by the tests of data cells and of what edits and shows them: a task with a report whose
// recalculations are counted, and an event hub that counts announced values.
#pragma once

#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"

namespace qs::test {

class CountingHub : public api::TAbsentWorkbookSeam {
public:
    explicit CountingHub(int& count) : m_count(count) {}
    void DoModifiedChanged(void*, bool modified) override { m_count += modified ? 1 : 0; }

private:
    int& m_count;
};

class CountingReport : public api::TcalcRpf {
public:
    using api::TcalcRpf::TcalcRpf;
    void RecalcAfterChange(api::TDataCell&) override { ++recalcs; }
    int recalcs = 0;
};

// The basic report "BB1" of a task in a fresh folder whose information report is "XXB", with data cells in
// A1 and B1; the current record is period "2024----" of unit "U1".
class TaskReportFixture : public ::testing::Test {
protected:
    TaskReportFixture()
    {
        task.FileName = dir.Str() + "TASK.PRJ";
        task.XxbName = "XXB";
        task.CurrentBbq = "2024----";
        task.CurrentUserid = "U1";
        task.CurrentBtype = "0";
        report.Name = "BB1";
        report.SetGridSize(1, 2);
    }
    api::TDataCell& Cell(int col = 0) { return *report.GetCell(0, col)->MainCell()->GetDataCell(); }

    TempDir dir;
    App app;
    api::TTask task;
    CountingReport report{&task};
};

}  // namespace qs::test
