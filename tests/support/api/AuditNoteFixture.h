// The two stores of audit notes for tests: an audit-detail report "SHMX" added to a task folder (its cells
// titled RPNAME … AUDITINFO, keyed by report, row key and tag), and the shared note sheet
// "Auditnote/AUDITNOTE_SYS.RPF" written into a program folder (its nine cells found by their titles,
// keyed by tag, report, formula and row key). Both written through the system's own report writer.
#pragma once

#include "platform/fs/Path.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/Task.h"

#include <string>
#include <utility>
#include <vector>

namespace qs::test {

inline constexpr char kAuditDetailReport[] = "SHMX";

// A list report of one data row whose cells carry the titles, keyed on the cells named by keyCells (separated
// by ","; the main index's key stays within the 240 bytes an index key may have).
inline std::unique_ptr<api::TcalcRpf> TitledListReport(api::TTask& task, const std::string& name,
                                                       const std::vector<std::pair<std::string, int>>& cells,
                                                       const std::string& keyCells)
{
    auto r = sample::NewReport(task, name, api::rkPlanar, 2, static_cast<int>(cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int col = static_cast<int>(i);
        sample::Text(*r, 0, col, cells[i].first);
        sample::Data(*r, 1, col, api::dtC, cells[i].second).DetailName = cells[i].first;
    }
    r->SetPropsText("D2mainindexdef=" + keyCells);
    r->LoadProperties();
    r->IndexCells();
    return r;
}

// Adds "SHMX" to the task written into folder (ending with a separator), its main index on keyCells; the
// task names it as its audit-detail report once loaded (TTask::AuditDetailRpt).
inline void AddAuditDetailReport(const std::string& folder, const std::string& keyCells = "A2,B2,C2")
{
    api::TTask task;
    task.LoadFromFile(folder + "TASK.PRJ", false);
    auto r = TitledListReport(task, kAuditDetailReport,
                              {{"RPNAME", 20},
                               {"PLANARKEY", 30},
                               {"AUDITTAG", 50},
                               {"AUDITNOTE", 200},
                               {"AUDITEXP", 200},
                               {"AUDITINFO", 200}},
                              keyCells);
    r->SaveToFile(folder + "_Reports/" + kAuditDetailReport + ".RPF");
    task.Reports.push_back(api::TReportItem{kAuditDetailReport});
    task.SaveToFile(task.FileName);
}

// Writes the note sheet's definition under programFolder (ending with a separator).
inline void WriteAuditNoteSheet(const std::string& programFolder)
{
    api::TTask task;
    auto r = TitledListReport(task, "AUDITNOTE_SYS",
                              {{"审核代号", 30},
                               {"审核报表", 20},
                               {"审核公式", 120},
                               {"变长表关键字", 30},
                               {"提示文字", 200},
                               {"情况说明", 200},
                               {"注册人代码", 18},
                               {"修改日期", 20},
                               {"项目", 30}},
                              "A2,B2,C2,D2");
    r->SaveToFile(fs::CreateFolders(programFolder, "Auditnote") + "AUDITNOTE_SYS.RPF");
}

}  // namespace qs::test
