// The pieces both sample tasks are built from: cells, audit lines, reports, number texts.
#pragma once

#include "lib/AuditItem.h"
#include "lib/IniFile.h"
#include "lib/NumFormat.h"
#include "platform/fs/Path.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::sample {

using api::TcalcRpf;
using api::TDataCell;
using api::TMainCell;
using api::TReport;
using api::TTask;

inline TMainCell& Text(TReport& r, int row, int col, const std::string& text)
{
    TMainCell& mc = *r.GetCell(row, col)->MainCell();
    mc.Kind = api::mkText;
    mc.Text = text;
    return mc;
}

inline TDataCell& Data(TReport& r, int row, int col, std::uint8_t type, int width, int decimals = 0)
{
    TMainCell& mc = *r.GetCell(row, col)->MainCell();
    mc.Kind = api::mkData;
    TDataCell& dc = *mc.GetDataCell();
    dc.DataType = type;
    dc.Width = static_cast<std::uint8_t>(width);
    dc.Decimals = static_cast<std::uint8_t>(decimals);
    dc.AllowNull = 1;  // cells that must be filled say so
    dc.id = ++r.MaxCellUniqueId;
    return dc;
}

// An audit line of level 1 to 5 (0: a plausibility check); its row number is its place among the lines.
inline lib::TAuditItem& AddAudit(TReport& r, const std::string& formula, const std::string& note, int level = 1)
{
    if (r.AuditItems.Count() == 0)
        r.AuditItems.Add(std::make_unique<lib::TAuditItem>());  // the built-in check
    auto item = std::make_unique<lib::TAuditItem>();
    item->Zz = formula;
    item->Note = note;
    item->Level = level;
    item->Kind = level == 0;
    item->Number = r.AuditItems.Count();
    return r.AuditItems.Add(std::move(item));
}

inline std::unique_ptr<TcalcRpf> NewReport(TTask& task, const std::string& name, int kind, int rows, int cols)
{
    auto r = std::make_unique<TcalcRpf>(&task);
    r->Name = name;
    r->Kind = static_cast<std::uint8_t>(kind);
    r->SetGridSize(rows, cols);
    r->RowHeights.assign(rows, 24);
    r->ColWidths.assign(cols, 100);
    return r;
}

// Lists the reports in the task in their order, writes each into the folder's "_Reports" and saves the task.
inline void SaveReports(TTask& task, const std::string& folder,
                        const std::vector<std::unique_ptr<TcalcRpf>>& reports)
{
    fs::CreateFolders(folder, "_Reports");
    for (const auto& r : reports) {
        task.Reports.push_back(api::TReportItem{r->Name});
        r->IndexCells();
        r->SaveToFile(folder + "_Reports/" + r->Name + ".RPF");
    }
    task.SaveToFile(task.FileName);
}

inline std::string Num(double v) { return lib::FormatNumberPlain(2, v); }

// The folder's shell appearance, which task packages and copies carry (packing refuses a task without it).
inline void WriteDesktopIni(const std::string& folder, const std::string& caption)
{
    lib::TIniFile desktop(folder + std::string(api::taskfolder::kDesktopIni));
    desktop.WriteString(".ShellClassInfo", "InfoTip", caption);
    desktop.UpdateFile();
}

// Writes the units into the task folder's unit list; summary units count ysbhs(unit) units below them.
template <class CountBelow>
void WriteUnitList(const std::string& folder, const std::vector<TSampleUnit>& units, CountBelow ysbhs)
{
    api::TUserList list;
    list.Open(folder + "userlist/userlist.Dbf", true);
    for (const TSampleUnit& u : units) {
        if (list.Locate(u.UserId, u.Btype)) continue;
        list.AppendStart();
        list.SetUserId(u.UserId);
        list.SetUserName(u.UserName);
        list.SetBtype(u.Btype);
        list.SetUpid(u.Upid);
        if (u.Btype == "9") list.SetYsbhs(ysbhs(u));
        list.Post();
    }
}

}  // namespace qs::sample
