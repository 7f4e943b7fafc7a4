// The audit seam of the formula language: it builds the reports' working audit items, audits a report (or
// a list report's rows) through its evaluation and gives the failures to the task book, and reads the
// task's value-range option. Where no audit window is installed above it, it shows a report's failures
// and a batch audit's message lines in a message. Audit notes, the audit-note report and the balance keep
// the absent behaviour; the summary and the rounding balance tell the user that they are not available.
#pragma once

#include "share/api/seams/AuditSeam.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace qs::formula {

class TFormulaAuditSeam : public api::TAbsentAuditSeam {
public:
    void InitAudits(api::TReport& report, lib::TAuditItemList& compiled) override;
    bool AuditReport(api::TTask& task, api::TReport& report, bool allRows, bool showOk) override;
    api::TReportAudit AuditReportItems(api::TTask& task, api::TReport& report, int mode) override;
    // Every row: the unit's records of the report's table, read from the table (sheet mode off); the
    // current row: the data as the formulas read it now. The sides of a failure are rendered while its
    // row is current.
    api::TReportAudit AuditPlanarRows(api::TTask& task, api::TReport& report, bool allRows) override;
    // Without an audit window each report's failures are shown in a message as they come, so there is
    // nothing to empty and nothing is shown between audits.
    bool IsAuditWindowShown(api::TTask&) override { return false; }
    void ResetAuditWindow(api::TTask&) override {}
    void ShowAuditResults(api::TTask& task, api::TReport& report, const api::TReportAudit& audit,
                          bool batch) override;
    void ShowAuditMessages(api::TTask& task, const std::string& title,
                           const std::vector<std::string>& lines) override;
    // The notes of failures live on the audit-note sheet, which only the audit subsystem makes: without
    // it no note was ever recorded (GetAuditItemNote keeps the empty answer).

    // Not built before the audit subsystem: the user is told so rather than left to think it ran.
    void RebalanceCurrentUnit(api::TTask& task) override;
    // Read again only when the file changed.
    int DataRangeMode(api::TTask& task) override;

private:
    struct TMode {
        std::filesystem::file_time_type Stamp;
        int Mode = 0;
    };
    std::map<std::string, TMode> m_modes;
};

std::unique_ptr<api::IAuditSeam> MakeAuditSeam();

}  // namespace qs::formula
