/*
 * Holds the two decisions behind the unit-name conflict. ResolveWithoutAsking applies a choice
 * remembered across units. CheckConflictEntry checks the dialog's entries in order: the name, then
 * the code, then the task's unit-code audit, which is run by the information report's formula
 * object.
 */
#include "packages/NameConflict.h"

#include "formula/CalcReport.h"
#include "lib/AuditItem.h"
#include "lib/RtlText.h"
#include "packages/Texts.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"

namespace qs::packages {

bool ResolveWithoutAsking(api::IUserList& list, const std::string& userId, const std::string& btype,
                          int choice, std::string& userName)
{
    // Dropping returns false and leaves userName alone. Keeping the package's name returns true
    // unchanged. The list's name replaces it only when Locate finds the code and kind.
    if (choice == kConflictDrop) return false;
    if (choice == kConflictListName && list.Locate(userId, btype)) userName = list.GetUserName();
    return true;
}

bool CheckConflictEntry(api::TTask* task, std::string& name, const std::string& userId, const std::string& upid)
{
    name = lib::Trim(name);
    if (name.empty()) {
        ui::ShowError(texts::kEnterUnitName);
        return false;
    }
    std::string code = lib::Trim(userId);
    // Only the part before the first blank is the code: "1234 X" gives "1234". Without a blank,
    // find gives npos and the whole text is kept.
    code = code.substr(0, code.find(' '));
    if (code.empty()) {
        ui::ShowError(texts::kEnterUnitCode);
        return false;
    }
    const lib::TAuditItem* audit = task ? task->UserCodeAudit.get() : nullptr;
    // No audit item, or a blank rule, lets the dialog close with no check.
    if (!audit || lib::Trim(audit->Zz).empty()) return true;
    // A task without the formula language's information report has no rule to apply.
    auto* xxb = dynamic_cast<formula::TcalcRpf*>(task->GetXxbReport());
    if (!xxb || xxb->CheckUseridAudit(audit->Zz, code, lib::Trim(upid))) return true;
    api::ShowCodeAuditMessage(*task, audit->Note);
    // On a failed audit the message is shown first, and WarnOnly alone decides whether the dialog
    // may still close.
    return audit->WarnOnly;
}

}  // namespace qs::packages
