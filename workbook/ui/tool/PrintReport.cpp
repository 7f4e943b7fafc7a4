// qs_print_report TASK REPORT FILE [BBQ USERID BTYPE]: prints one report of a task folder into a PDF file,
// as the program prints it, without a printer or a display. Without a unit it prints the first unit of the
// task's last period.
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "workbook/ui/ReportPrinting.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// The first unit of period in the information report's table; false when it has none.
bool FirstUnitOf(qs::api::TTask& task, const std::string& period, std::string& userid, std::string& btype)
{
    qs::api::TReport* xxb = task.GetXxbReport();
    if (!xxb) return false;
    if (!xxb->MainTable || !xxb->MainTable->Active()) xxb->OpenDataTable();
    qs::api::TRpDataset& table = *xxb->MainTable;
    for (table.GoTop(); !table.Eof(); table.Next())
        if (qs::api::RecGetBbq(*table.Table()) == period) {
            userid = qs::api::RecGetUserid(*table.Table());
            btype = qs::api::RecGetBtype(*table.Table());
            return true;
        }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 7) {
        std::fprintf(stderr, "usage: print-report TASK REPORT FILE.pdf [BBQ USERID BTYPE]\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    try {
        qs::App app;
        qs::api::TTask task;
        task.LoadFromFolder(argv[1], true);
        qs::api::TReport* report = task.FindReport(argv[2]);
        if (!report) {
            std::fprintf(stderr, "print-report: the task has no report %s\n", argv[2]);
            return 1;
        }
        if (argc == 7) {
            task.CurrentBbq = argv[4];
            task.CurrentUserid = argv[5];
            task.CurrentBtype = argv[6];
        } else if (!task.BbqList.empty()) {
            task.CurrentBbq = task.BbqList.back();
            FirstUnitOf(task, task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);
        }
        // As on a shown sheet: the report reads the chosen unit's record.
        qs::api::TSwitchGuard sheetMode(qs::api::CalcSwitches().SheetModeFlag, true);
        report->OpenDataTable();
        report->LoadCurrentRecord(0);
        const int pages = qs::workbook::PrintReportToPdf(*report, argv[3]);
        std::printf("%d\n", pages);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "print-report: %s\n", e.what());
        return 1;
    }
    return 0;
}
