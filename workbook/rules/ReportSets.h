// Rules of the operations on whole report sets (one unit's data for one period across the task's reports):
// how an audit's failed levels decide, what a save requires of the information report, the questions of
// deleting sets, where an audit result is recorded and the message lines of a batch audit.
#pragma once

#include "share/api/seams/AuditSeam.h"

#include <bitset>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::workbook {

// The failed levels of an audit ("," joined) hold any of the levels 1 to 5.
bool IsHardAuditFailure(const std::string& failedCodes);
// Only warnings failed: the text is exactly "0".
bool IsWarningsOnly(const std::string& failedCodes);
// Scheme 0 fails on a hard failure, 1 on warnings only, 2 on either; anything else passes.
bool AuditSchemePasses(int scheme, const std::string& failedCodes);
// The audit tag of a list row: "2" for warnings only, "0" for a hard failure, else "1".
std::string RowAuditTag(const std::string& failedCodes);

// What the audit was asked for: four switches and the levels 0 to 5, and whether every unit of the period
// is audited.
struct TAuditRequest {
    bool S0 = false;
    bool S1 = false;
    bool S2 = false;
    bool S3 = false;
    std::bitset<6> Levels;
    bool AllUnitsOfPeriod = false;
    // Levels 1 to 5 (hard failures).
    void SetHardLevels();
};
// A result is recorded only for levels exactly 1-5 or 0-5, and then a failure always, a pass only when
// S1 and S2 are on and S0 and S3 off.
bool ShouldRecordAuditResult(const TAuditRequest& request, bool passed);
// The OPTION text with the result as its first character ("1" passed, "0" failed) and its other blanks
// made "0".
std::string WithAuditResult(const std::string& option, bool passed);

// Raises the unit-name caption + "不能为空！" for an empty unit name, and for a base unit (with the task
// option on) the first required cell of the information report that is empty: its detail name, "(", its
// name, ")" or its name and "表元", then "不能为空！". True when there is nothing to check.
bool CheckXxbRequired(api::TTask* task, api::TReport* report);

// The question before deleting report sets. prefix: the note for list reports (empty elsewhere).
std::string DeleteOneUnitQuestion(const std::string& prefix, const std::string& name, const char* tail);
std::string DeleteSelectedQuestion(const std::string& prefix, int count);
// "正在计算(共有" / "正在审核(共有", the count and "套报表)...".
std::string SetsProgressCaption(const char* head, int count);

// The message lines of a batch audit for one failing report of a unit: the unit's head line before its
// first failing report, the list report's failing-row line, one line per item with its sides or related
// indicators and the recorded note, each followed by an empty line, and one empty line after the items.
struct TBatchAuditLines {
    std::vector<std::string> Lines;
    bool UnitHeadWritten = false;
    void AddReport(api::TTask& task, api::TReport& report, const api::TReportAudit& audit,
                   const std::string& userid, const std::string& userName);
};

}  // namespace qs::workbook
