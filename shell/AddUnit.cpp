/*
 * Checks and assembles the code of a new report unit for the add-unit dialog. CheckNewUnit first
 * joins the segment texts into a code and a name. It then runs its checks in order: a non-empty
 * code, at most kMaxNewUnitCode bytes, each grouped segment against its code group (typed codes
 * only), the task's unit-code audit, and a clash with an existing record of the current period. A
 * refusal is shown through the user-interaction port and makes it return false. On success the
 * upper code and kind come from the unit list when it holds the code; NewUnitProperties then
 * writes the dialog's answer.
 */
#include "shell/AddUnit.h"

#include "lib/AuditItem.h"
#include "lib/RtlText.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "shell/RegInfo.h"

namespace qs::shell {

namespace {

// The error box of the window kit: no caption of its own, on top.
void Refuse(const std::string& text)
{
    // An empty caption and a single OK button; the trailing true asks for the box on top. Callers
    // pair this with the comma operator, so "return Refuse(...), false;" shows the box and returns
    // false in one statement.
    qs::ui::Port().ShowMessage(
        qs::ui::MessageBoxRequest{"", text, qs::ui::Icon::Error, qs::ui::Buttons::Ok, 0, true});
}

std::string RegisteredCode(const api::TTask& task)
{
    // Without registration info the code is empty, so the unit list is searched under an empty
    // parent and a new unit gets an empty upper code unless the list knows it.
    return task.RegInfo ? task.RegInfo->UserId : std::string();
}

}  // namespace

bool AddUnitFromUnitList(api::TTask& task)
{
    // Offered only when the list file exists and holds at least one child of the registered unit's
    // code.
    const std::string file = fs::Resolve(task.GetUserListFileName());
    if (!fs::FileExists(file)) return false;
    try {
        return task.GetUserList().CountChildren(RegisteredCode(task)) > 0;
    } catch (const std::exception&) {
        return false;  // an unreadable list offers nothing to pick
    }
}

std::string CodeFormatDescription(const api::TTask& task)
{
    std::string text;
    // The number counts every format line, described or not: with three lines whose second has no
    // description, the text names segments 1 and 3.
    int number = 0;
    for (const std::string& line : task.UseridFormat) {
        ++number;
        const TCodeSegment segment = ParseCodeSegment(line);
        if (segment.Description.empty()) continue;
        text += "第" + std::to_string(number) + "段，" + std::to_string(segment.Width) + "位";
        if (!segment.Group.empty()) text += "，对应代码组:" + segment.Group + "\r\n";
        text += "说明:" + segment.Description + "\r\n\r\n";
    }
    return text;
}

void JoinSegments(const std::vector<std::string>& texts, std::string& code, std::string& name)
{
    code.clear();
    name.clear();
    // find returns npos for a text without a blank, and substr then keeps the whole text. For
    // example {"11 名称", "0203"} gives the code "110203"; the name stays empty because there are
    // two segments.
    for (const std::string& text : texts) code += text.substr(0, text.find(' '));
    if (texts.size() == 1) {
        const std::size_t blank = texts[0].find(' ');
        if (blank != std::string::npos) name = lib::Trim(texts[0].substr(blank + 1));
    }
}

bool CheckNewUnit(api::TTask& task, const std::vector<std::string>& segmentTexts, bool fromUnitList,
                  bool ignoreExisting, TNewUnit& unit)
{
    // The name comes only from a single-segment text; a typed name of several segments is never
    // set here.
    JoinSegments(segmentTexts, unit.Code, unit.Name);
    if (unit.Code.empty()) return Refuse("请输入报表户代码！"), false;
    if (unit.Code.size() > kMaxNewUnitCode)
        return Refuse("报表户代码的长度不能超过" + std::to_string(kMaxNewUnitCode) + "位！"), false;
    if (!fromUnitList) {
        // Segments are matched to format lines by position, up to the shorter of the two lists. A
        // segment without a group, without a code dictionary, or whose group lookup throws is not
        // checked.
        for (std::size_t i = 0; i < task.UseridFormat.size() && i < segmentTexts.size(); ++i) {
            const TCodeSegment segment = ParseCodeSegment(task.UseridFormat[i]);
            api::TCode* group = nullptr;
            try {
                group = segment.Group.empty() || !task.CodeDictionary
                            ? nullptr
                            : task.CodeDictionary->FindCode(segment.Group);
            } catch (const std::exception&) {
                group = nullptr;
            }
            if (!group) continue;
            const std::string& text = segmentTexts[i];
            const std::string code = text.substr(0, text.find(' '));
            if (group->FindCodeIndex(code) < 0) return Refuse("代码\"" + code + "\"不存在！"), false;
            // The width check applies only when the format line states a width; for example a
            // 4-wide segment refuses "12" after the group has accepted it.
            if (segment.WidthGiven && static_cast<int>(code.size()) != segment.Width)
                return Refuse("代码\"" + code + "\"长度不够！"), false;
        }
    }
    // The audit runs only when the task has a unit-code audit with a non-blank expression. A
    // failing audit that is not WarnOnly stops with the audit's own message; a WarnOnly one lets
    // the user go on by answering Yes.
    if (const lib::TAuditItem* audit = task.UserCodeAudit.get(); audit && !lib::Trim(audit->Zz).empty()) {
        if (!PassesUnitCodeAudit(task, audit->Zz, unit.Code, "--")) {
            if (!audit->WarnOnly) {
                api::ShowCodeAuditMessage(task, audit->Note);
                return false;
            }
            qs::ui::MessageBoxRequest request;
            request.caption = "代码审核";
            request.text = audit->Note + "\r\n是否仍然要新增此户?";
            request.icon = qs::ui::Icon::Question;
            request.buttons = qs::ui::Buttons::YesNo;
            if (qs::ui::Port().ShowMessage(request) != qs::ui::Answer::Yes) return false;
        }
    }
    // A clash is looked up by the key of the current period, the code and the requested kind in
    // the information report's main table; without that table nothing is refused.
    if (!ignoreExisting) {
        api::TReport* xxb = task.GetXxbReport();
        xbase::Table* table = xxb && xxb->MainTable ? xxb->MainTable->Table() : nullptr;
        if (table && api::KeyExists(*table, api::MakeRecordKey(task.CurrentBbq, unit.Code, unit.Kind)))
            return Refuse("您输入的用户已经存在！"), false;
    }
    // The registered unit is the default parent. When the unit list locates the code with the
    // requested kind, its upper code and kind replace both values.
    unit.UpId = RegisteredCode(task);
    try {
        api::TUserList& list = task.GetUserList();
        if (list.Locate(unit.Code, unit.Kind)) {
            unit.UpId = list.GetUpid();
            unit.Kind = list.GetBtype();
        }
    } catch (const std::exception&) {
        // Without a readable unit list the unit goes under the registered unit.
    }
    return true;
}

std::string NewUnitProperties(const TNewUnit& unit)
{
    // An empty name or upper code still produces its line, with nothing after the "=".
    return "userid=" + unit.Code + "\r\nusername=" + unit.Name + "\r\nupid=" + unit.UpId +
           "\r\nbtype=" + unit.Kind;
}

}  // namespace qs::shell
