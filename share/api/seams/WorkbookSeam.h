// What the report model uses of the workbook (subsystem 5): its event hub with the task book and its
// sheets; beside it the marking configuration and the printing flag, which the workbook reads and sets.
// Without the workbook (tests, tools without windows) the notifications go nowhere and no sheet is open.
#pragma once

#include "lib/Records.h"
#include "lib/StringMap.h"

#include <memory>
#include <string>

namespace qs::lib {
class TStringMap;
}

namespace qs::api {

class TMainCell;
class TReport;
class TRpTaskRegMgr;
class TlinkInfor;

// A sheet window showing a report.
class IRpSheet {
public:
    virtual ~IRpSheet() = default;
    virtual TReport* Report() const = 0;
    // Invalidates the cell's rectangle (painted later).
    virtual void InvalidateCell(TMainCell& mainCell) = 0;
    // Reloads the sheet's data: the rows of a variable-length table, or the report's current record.
    virtual void RefreshData(int flag) = 0;
    // Repaints the sheet window and, with recordGrid (variable-length tables, query lists), its record grid.
    virtual void Repaint(bool recordGrid) = 0;
    // Forgets the sheet's own unsaved-change marks (those of its record grid), writing nothing. A sheet
    // without such marks has nothing to forget.
    virtual void ForgetChanges() {}
};

class ITaskBook {
public:
    virtual ~ITaskBook() = default;
    // The report's open sheet; with open, one is opened when none is.
    virtual IRpSheet* FindSheet(TReport& report, bool open) = 0;
    virtual IRpSheet* GetActiveSheet() = 0;
    virtual void RepaintActiveSheet() = 0;
};

// The workbook's event hub.
class IWorkbookSeam {
public:
    virtual ~IWorkbookSeam() = default;
    static IWorkbookSeam& Absent();

    virtual ITaskBook* GetTaskBook() = 0;  // nullptr when no task is open
    virtual TRpTaskRegMgr* GetTaskRegMgr() = 0;
    // After a typed value was stored.
    virtual void DoModifiedChanged(void* sender, bool modified) = 0;
    // After every selection change of a report.
    virtual void OnReportSelectionChanged(TReport& report) = 0;
    // The number of linked rows that the link area of a link cell shows when printed.
    virtual int GetLinkPrintRows(TReport& report, TlinkInfor& link, const lib::TRect& cellRect) = 0;
};

class TAbsentWorkbookSeam : public IWorkbookSeam {
public:
    ITaskBook* GetTaskBook() override { return nullptr; }        // nullptr: no task book is open
    TRpTaskRegMgr* GetTaskRegMgr() override { return nullptr; }  // nullptr
    void DoModifiedChanged(void*, bool) override {}              // nothing
    void OnReportSelectionChanged(TReport&) override {}          // nothing
    int GetLinkPrintRows(TReport&, TlinkInfor&, const lib::TRect&) override { return 0; }  // 0 rows
};

// The open task book, or nullptr.
ITaskBook* TaskBook();

// The detail names of the information report's mark cells: "MarkConfig.cfg" beside the program
// (name=value lines, never written), loaded on first use; an empty map without the file.
class TMarkCellDetailNameConfig : public lib::TStringMap {
public:
    TMarkCellDetailNameConfig();
    // "qmark", "是否修改过" when absent: the cell of the unit's modified mark.
    std::string GetModifiedMarkName() const;
    // "smark", "是否参与BI分析" when absent: the cell of the unit's BI-analysis mark.
    std::string GetBIMarkName() const;
};
TMarkCellDetailNameConfig& GetMarkConfig();
lib::TStringMap& GetMarkCellDetailConfig();
std::string GetQmarkDetailName();
std::string GetSmarkDetailName();

// Set while cells are painted for the printer.
bool PrintingFlag();
void SetPrintingFlag(bool printing);

}  // namespace qs::api
