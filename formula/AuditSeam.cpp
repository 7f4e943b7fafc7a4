#include "formula/AuditSeam.h"

#include "formula/Audit.h"
#include "formula/Texts.h"
#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace qs::formula {

namespace {

constexpr std::string_view kRangeOptionKey = "zbdatarangecheck";

// The option line "zbdatarangecheck=N" at the head of the file; 0 without it or for a value that is no
// number.
int ReadDataRangeMode(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return 0;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || lib::Trim(line.substr(0, eq)) != kRangeOptionKey) return 0;
    return lib::StrToIntDefault(lib::Trim(line.substr(eq + 1)), 0);
}

// Which formulas an audit of the book's kind runs: 0 all, 1 those within the report, 2 those between
// reports (as the batch audit's kinds).
TAuditScope ScopeOf(int mode) { return {true, mode == 1 || mode == 2 ? mode : 0}; }

// The key of the unit whose rows a list report audits: the information report's current record, which
// the batch audit moves from unit to unit; the task's current key where there is none.
std::string UnitKeyOf(api::TTask& task)
{
    if (const api::TReport* xxb = task.GetXxbReport())
        if (const std::string bbq = xxb->GetFieldText("BBQ"); !lib::Trim(bbq).empty())
            return api::TTask::MakeRecordKey(bbq, lib::Trim(xxb->GetFieldText("USERID")),
                                             xxb->GetFieldText("BTYPE"));
    return api::TTask::MakeRecordKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);
}

}  // namespace

void TFormulaAuditSeam::InitAudits(api::TReport& report, lib::TAuditItemList& compiled)
{
    BuildWorkingAudits(report, compiled);
}

bool TFormulaAuditSeam::AuditReport(api::TTask&, api::TReport& report, bool, bool showOk)
{
    TAuditResultList results;
    TAuditor(report).Audit({}, &results, nullptr);
    const std::string caption = texts::kAuditResultCaption + report.Name;
    if (!results.empty())
        ui::ShowMessage(caption, AuditResultText(report, results), ui::Icon::Warning);
    else if (showOk)
        ui::ShowMessage(caption, texts::kAuditOk);
    return true;
}

api::TReportAudit TFormulaAuditSeam::AuditReportItems(api::TTask&, api::TReport& report, int mode)
{
    TAuditResultList results;
    api::TReportAudit audit;
    audit.FailedCodes = TAuditor(report).Audit(ScopeOf(mode), &results, nullptr);
    audit.Items = AuditFailures(report, results);
    return audit;
}

api::TReportAudit TFormulaAuditSeam::AuditPlanarRows(api::TTask& task, api::TReport& report, bool allRows)
{
    api::TReportAudit audit;
    std::vector<std::string> codes;
    xbase::Table* table = report.MainTable ? report.MainTable->Table() : nullptr;
    // True when the row failed.
    const auto auditRow = [&] {
        TAuditResultList results;
        std::vector<std::string> rowCodes;
        TAuditor(report).Audit({}, &results, &rowCodes);
        if (rowCodes.empty()) return false;
        for (const std::string& code : rowCodes)
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
        for (api::TAuditFailure& failure : AuditFailures(report, results))
            audit.Items.push_back(std::move(failure));
        if (table && !table->Eof()) {
            std::string key =
                lib::Trim(report.GetKeyTextAtRecord(static_cast<int>(table->RecNo()), ",", false));
            if (!key.empty()) audit.FailedRowKeys.push_back(std::move(key));
        }
        return true;
    };
    if (!allRows) {
        auditRow();
    } else if (table) {
        const api::TCalcSwitches& switches = api::CalcSwitches();
        api::TTablePosition keep(*table);
        lib::TIntList recNos;
        // The unit's detail rows; its totals record ("1" after the key) is no row of its own.
        api::CollectKeyRecNos(*table, UnitKeyOf(task) + "0", recNos);
        api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
        for (int i = 0; i < recNos.Count(); ++i) {
            if (api::DbfGoRecord(*table, recNos.Get(i)) <= 0) continue;
            // Outside "list every failure" a batch stops at the first row that fails.
            if (auditRow() && !switches.ListAllFailures && !switches.NotInBatch) break;
        }
    }
    audit.FailedCodes = lib::JoinStrings(codes, ",");
    return audit;
}

void TFormulaAuditSeam::ShowAuditResults(api::TTask&, api::TReport& report, const api::TReportAudit& audit, bool)
{
    const std::string text = AuditFailuresText(report.Name, audit.Items);
    if (!text.empty()) ui::ShowMessage(texts::kAuditResultCaption + report.Name, text, ui::Icon::Warning);
}

void TFormulaAuditSeam::ShowAuditMessages(api::TTask&, const std::string& title,
                                          const std::vector<std::string>& lines)
{
    std::string text = title;
    for (const std::string& line : lines) text += "\r\n" + line;
    ui::ShowMessage(texts::kAuditViewerCaption, text);
}

void TFormulaAuditSeam::RebalanceCurrentUnit(api::TTask&)
{
    ui::ShowMessage(texts::kHintCaption, texts::kBalanceUnavailable);
}

int TFormulaAuditSeam::DataRangeMode(api::TTask& task)
{
    const std::string file = task.GetResourcePath() + "/" + std::string(api::taskfolder::kDataRange);
    std::error_code error;
    const auto stamp = std::filesystem::last_write_time(file, error);
    if (error) return 0;
    auto [at, added] = m_modes.try_emplace(file, TMode{stamp, 0});
    if (added || at->second.Stamp != stamp) at->second = {stamp, ReadDataRangeMode(file)};
    return at->second.Mode;
}

std::unique_ptr<api::IAuditSeam> MakeAuditSeam() { return std::make_unique<TFormulaAuditSeam>(); }

}  // namespace qs::formula
