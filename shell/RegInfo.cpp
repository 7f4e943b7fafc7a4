/*
 * Backs the registration editor of a task: it builds the editor's captions and choice lists, fills
 * a TRegEntry from the task's register info, checks the user's input, and writes the accepted
 * entry back into the task. On OK the code checks come first, then the kind rules, which may
 * change the entry's kind; storing follows only when both pass. The kinds map to stored register
 * types as base 1 and summary 0, and to unit kinds "0" and "9" when the unit's data are renamed.
 * SD tasks swap the kind words for tax wording and add a tax-bureau choice that is kept as a tag
 * in the task file.
 */
#include "shell/RegInfo.h"

#include <array>

#include "formula/CalcReport.h"
#include "lib/AuditItem.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/SysInfo.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "share/api/task/UnitRecords.h"
#include "units/RenameRegistered.h"

namespace qs::shell {

namespace {

// Indexed by tax choice (0 to 3). Slot kTaxUnset is never matched when looking a tag up, so any
// unknown tag reads back as unset.
constexpr std::array<const char*, 4> kTaxTags = {
    "{021B6CB9-912C-4824-AE66-62D29331F28F}",
    "{E570D484-67C7-440B-9A76-48E150F6C74E}",
    "",
    "{CC6C772B-646D-4271-8475-CB526A070978}",
};

bool Blank(std::string_view text) { return lib::Trim(text).empty(); }

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Error box with the registration caption by default; callers write `return Refuse(...), false;`
// so the comma operator returns false after the message.
void Refuse(const std::string& text, const char* caption = "注册", bool topmost = false)
{
    qs::ui::MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.icon = qs::ui::Icon::Error;
    request.topmost = topmost;
    qs::ui::Port().ShowMessage(request);
}

bool AskYesNo(const std::string& caption, const std::string& text)
{
    qs::ui::MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.icon = qs::ui::Icon::Question;
    request.buttons = qs::ui::Buttons::YesNo;
    return qs::ui::Port().ShowMessage(request) == qs::ui::Answer::Yes;
}

std::string KindWord(const api::TTask& task, int kind)
{
    // KindItems lists summary first and base second, so base picks index 1 and every other kind,
    // including -1, picks index 0.
    return KindItems(task).at(kind == kKindBase ? 1 : 0);
}

// Label texts use the kind words of the task ("＂税务局＂" in SD tasks).
std::string QuotedKindWord(const api::TTask& task, int kind)
{
    return IsSdTask(task) ? "＂" + KindWord(task, kind) + "＂" : KindWord(task, kind);
}

}  // namespace

// Splits on the 0x02 byte into width, description and group. The width is used only when it is all
// digits and under six characters, which keeps std::stoi in range. Example: "05\x02Area\x02 g "
// gives Width 5, WidthGiven true, Description "Area", Group "g". "0" gives 18 with WidthGiven
// false, and "abc" keeps the default 20.
TCodeSegment ParseCodeSegment(const std::string& line)
{
    TCodeSegment segment;
    const lib::TStringArray parts = lib::SplitStr(line, "\x02");
    const std::string width = parts.empty() ? std::string() : lib::Trim(parts[0]);
    if (!width.empty() && width.find_first_not_of("0123456789") == std::string::npos && width.size() < 6) {
        const int value = std::stoi(width);
        segment.Width = value == 0 ? 18 : value;
        segment.WidthGiven = value != 0;
    }
    if (parts.size() > 1) segment.Description = parts[1];
    if (parts.size() > 2) segment.Group = lib::Trim(parts[2]);
    return segment;
}

bool PassesUnitCodeAudit(api::TTask& task, const std::string& formula, const std::string& code,
                         const std::string& upId)
{
    auto* xxb = dynamic_cast<formula::TcalcRpf*>(task.GetXxbReport());
    // A null result means the information report is missing or is not a calculating one; either
    // way the audit is passed.
    return !xxb || xxb->CheckUseridAudit(formula, code, upId);
}

// rfind at position 0 is a prefix test: "SD2024" matches, while "XSD" does not.
bool IsSdTask(const api::TTask& task) { return task.TaskTag.rfind("SD", 0) == 0; }

std::string CodeCaption(const api::TTask& task)
{
    return task.Option && !task.Option->UserIdTitle.empty() ? task.Option->UserIdTitle : "单位代码";
}

std::string NameCaption(const api::TTask& task)
{
    return task.Option && !task.Option->UserNameTitle.empty() ? task.Option->UserNameTitle : "单位名称";
}

std::vector<std::string> KindItems(const api::TTask& task)
{
    if (IsSdTask(task)) return {"税务局", "纳税人"};
    return {"汇总单位", "基层单位"};
}

bool HasBaseCondition(const api::TTask& task)
{
    return task.RegInfo && !Blank(task.RegInfo->BaseUserCondition.Zz);
}

std::string KindHintText(const api::TTask& task)
{
    if (HasBaseCondition(task)) return {};
    return "要录入或接收下级单位报表，请选择" + QuotedKindWord(task, kKindSummary) +
           "； 若只是录入本单位的报表，请选择" + QuotedKindWord(task, kKindBase) + "。";
}

std::vector<std::string> TaxChoiceItems() { return {"国税局", "地税局", "未设定", "涉外"}; }

int TaxChoiceOfTag(std::string_view tag)
{
    // Linear search over the four tags, skipping the unset slot; the first equal tag wins.
    for (int i = 0; i < static_cast<int>(kTaxTags.size()); ++i)
        if (i != kTaxUnset && tag == kTaxTags[static_cast<std::size_t>(i)]) return i;
    return kTaxUnset;
}

// Choices outside 0..3 give an empty tag.
std::string TaxTagOfChoice(int choice)
{
    return choice >= 0 && choice < static_cast<int>(kTaxTags.size())
               ? kTaxTags[static_cast<std::size_t>(choice)]
               : std::string();
}

std::optional<int> TaxChoiceFromName(std::string_view name)
{
    // Checked in this order, so a name containing both "国税" and "地税" yields 0.
    if (Contains(name, "国税") || Contains(name, "国家税务")) return 0;
    if (Contains(name, "地税") || Contains(name, "地方税务")) return 1;
    if (Contains(name, "涉外")) return 3;
    return std::nullopt;
}

TRegEntry LoadRegEntry(const api::TTask& task)
{
    TRegEntry entry;
    if (const api::TRegisterInfo* reg = task.RegInfo.get()) {
        // A missing upper code is shown as "--", the marker that the upper-code audit later skips.
        entry.UpId = reg->UpId.empty() ? "--" : reg->UpId;
        entry.Code = reg->UserId;
        entry.Name = reg->UserName;
        entry.Kind = reg->RegisterType == 1 ? kKindBase : kKindSummary;
        // With a base-unit condition and no code yet, -1 leaves the kind unchosen, because the
        // condition will decide it once a code exists.
        if (HasBaseCondition(task) && reg->UserId.empty()) entry.Kind = -1;
        // Nobody has registered yet: a new installation is a base unit. A complete registration keeps its
        // kind also without a computer listed (a task prepared elsewhere), else OK would refuse it.
        if (reg->UserList.empty() && task.IsRegistrationIncomplete()) entry.Kind = kKindBase;
    }
    entry.TaxChoice = TaxChoiceOfTag(task.TaxTypeTag);
    entry.PasswordNeeded = task.IsLoginRequired();
    entry.AdminId = task.GetAdminUserId();
    entry.AdminPassword = task.GetAdminPassword();
    return entry;
}

std::optional<int> KindFromCondition(api::TTask& task, const std::string& code, const std::string& upId)
{
    if (!HasBaseCondition(task)) return std::nullopt;
    // The condition's formula is evaluated like the unit-code audit: passing gives base, failing
    // gives summary.
    return PassesUnitCodeAudit(task, task.RegInfo->BaseUserCondition.Zz, code, upId) ? kKindBase : kKindSummary;
}

bool CheckRegisterCodes(api::TTask& task, const std::string& code, const std::string& upId,
                        const std::string& name)
{
    // Emptiness is checked in this order, so only the first missing field is reported. Upper code
    // and code are blank-tested after trimming; the name is tested with empty() only.
    if (Blank(upId)) return Refuse("上级代码必须填写！"), false;
    if (Blank(code)) return Refuse(CodeCaption(task) + "必须填写！"), false;
    if (name.empty()) return Refuse(NameCaption(task) + "必须填写！"), false;
    const std::string trimmedCode = lib::Trim(code);
    const std::string trimmedUp = lib::Trim(upId);
    // A blocking audit shows the task's own audit message and refuses. A warn-only audit asks, and
    // the user may force the code through.
    if (const lib::TAuditItem* audit = task.UserCodeAudit.get(); audit && !Blank(audit->Zz)) {
        if (!PassesUnitCodeAudit(task, audit->Zz, trimmedCode, trimmedUp)) {
            if (!audit->WarnOnly) {
                api::ShowCodeAuditMessage(task, audit->Note);
                return false;
            }
            // Without a note the formula itself is shown as the reason.
            const std::string why = Blank(audit->Note) ? "\r\n(审核公式：" + audit->Zz + ")," : audit->Note;
            const std::string text = CodeCaption(task) + "未通过审核！" + (Blank(audit->Note) ? "" : "\r\n") +
                                     why + "\r\n您想强行将该代码作为报表户代码吗？";
            if (!AskYesNo("单位代码审核", text)) return false;
        }
    }
    // The upper-code audit only ever warns. It is skipped for the top-level marker "--", compared
    // after upper-casing.
    if (const lib::TAuditItem* audit = task.UpCodeAudit.get();
        audit && !Blank(audit->Zz) && enc::AsciiUpper(trimmedUp) != "--") {
        if (!PassesUnitCodeAudit(task, audit->Zz, trimmedCode, trimmedUp)) {
            const std::string why =
                Blank(audit->Note) ? "(审核公式：" + audit->Zz + ")，" : "(审核信息：" + audit->Note + ")，";
            if (!AskYesNo("上级代码审核", "上级代码未通过审核！" + why + "\r\n您想用该上级代码强行注册吗？"))
                return false;
        }
    }
    return true;
}

bool HasOtherUnitRecords(const api::TTask& task, std::string_view code)
{
    // The information table of the main dataset: <data path>/Main/<XxbName>.dbf.
    const std::string file =
        fs::Resolve(fs::SafeJoin(fs::SafeJoin(task.GetDataPath(), "Main\\"), task.XxbName + ".dbf"));
    // A missing table or one that cannot be opened counts as holding no other units. On an open
    // failure the engine's pending error code is taken so it is not reported later.
    if (!fs::FileExists(file)) return false;
    std::unique_ptr<xbase::Table> table;
    try {
        table = xbase::Table::Open(api::dm().CBEngine1(), file, true);
    } catch (const std::exception&) {
        api::dm().CBEngine1().TakeErrorCode();
        return false;
    }
    // Stops at end of file or at the first non-success code from Top or Skip. Deleted records are
    // ignored.
    for (int rc = table->Top(); rc == xbase::code::kSuccess && !table->Eof(); rc = table->Skip(1)) {
        if (table->Deleted()) continue;
        // Any record that is not a base record (BTYPE "0") or that carries a different USERID is
        // enough to answer true.
        if (api::DbfGetFieldText(*table, "BTYPE") != "0" || api::DbfGetFieldText(*table, "USERID") != code)
            return true;
    }
    return false;
}

bool CheckRegisterKind(api::TTask& task, TRegEntry& entry, bool taxChoiceVisible)
{
    const bool sd = IsSdTask(task);
    const std::string code = lib::Trim(entry.Code);
    // Example: "370100" ends in "00" and may stay a summary unit; "370102" does not.
    const bool endsIn00 = code.size() >= 2 && code.substr(code.size() - 2) == "00";
    const std::string base = QuotedKindWord(task, kKindBase);
    // Outside SD tasks, a summary code must end in "00". Otherwise the kind becomes base even if
    // the user cancels, so the editor reopens showing base.
    if (!sd && entry.Kind != kKindBase && !endsIn00) {
        qs::ui::MessageBoxRequest request;
        request.caption = "注册任务";
        request.text = "你输入的是县区局代码，系统自动把你注册为" + base + "！";
        request.buttons = qs::ui::Buttons::OkCancel;
        request.icon = qs::ui::Icon::Information;
        const bool ok = qs::ui::Port().ShowMessage(request) == qs::ui::Answer::Ok;
        entry.Kind = kKindBase;
        if (!ok) return false;
    }
    // The record check is skipped for a summary entry with a "00" code, or for any summary entry
    // in an SD task.
    const bool skipRecordCheck = entry.Kind != kKindBase && (endsIn00 || sd);
    // Checked only when the task is currently registered as non-base. The stored code is compared
    // when there is one, else the entered code. On failure the entry falls back to summary.
    if (!skipRecordCheck && task.RegInfo && task.RegInfo->RegisterType != 1) {
        const std::string own = task.RegInfo->UserId.empty() ? code : task.RegInfo->UserId;
        if (HasOtherUnitRecords(task, own)) {
            qs::ui::ShowMessage(
                "提示", base + "只能含本单位代码，目前数据库中含其他单位代码，不能以" + base + "注册！",
                qs::ui::Icon::Information);
            entry.Kind = kKindSummary;
            return false;
        }
    }
    // A provincial-bureau code registered above base level must have a name containing one of the
    // listed words.
    if (sd && entry.Kind != kKindBase && IsProvinceBureauCode(code)) {
        const std::string& name = entry.Name;
        if (!Contains(name, "国") && !Contains(name, "地") && !Contains(name, "涉外") &&
            !Contains(name, "上海")) {
            Refuse("省局注册单位名称必须包含\"国\"或者\"地\",\"涉外\"字样!", "注册", true);
            return false;
        }
    }
    // The code "000000" is exempt. The tax type is demanded only when the editor shows the choice.
    if (sd && code != "000000" && entry.Kind == kKindSummary && taxChoiceVisible &&
        entry.TaxChoice == kTaxUnset) {
        Refuse("必须正确选择税务局类型,否则报表数据将不能得到正确处理!");
        return false;
    }
    return true;
}

void AcceptRegistration(api::TTask& task, const TRegEntry& entry, const std::string& computerName)
{
    // The tax-bureau tag lives in the task file: a change is written there at once.
    const std::string tag = IsSdTask(task) && entry.Kind == kKindSummary ? TaxTagOfChoice(entry.TaxChoice) : "";
    if (tag != task.TaxTypeTag) {
        task.TaxTypeTag = tag;
        task.Modified = true;
    }
    api::TRegisterInfo& reg = *task.RegInfo;
    // The old identity is captured before the fields are overwritten, so the rename below can find
    // the unit's existing data.
    const units::TRegisteredUnit was{reg.UpId, reg.UserId, reg.UserName, reg.RegisterType == 1 ? "0" : "9"};
    reg.UpId = lib::Trim(entry.UpId).empty() ? "--" : lib::Trim(entry.UpId);
    reg.UserId = lib::Trim(entry.Code);
    reg.UserName = entry.Name;
    // A base-unit condition overrides the kind the user chose.
    if (const std::optional<int> kind = KindFromCondition(task, reg.UserId, reg.UpId))
        reg.RegisterType = static_cast<std::uint8_t>(*kind);
    else
        reg.RegisterType = static_cast<std::uint8_t>(entry.Kind == kKindBase ? 1 : 0);
    if (!computerName.empty()) {
        bool listed = false;
        // The computer is added only once, compared with SameText.
        for (const std::string& name : reg.UserList) listed = listed || enc::SameText(name, computerName);
        if (!listed) reg.UserList.push_back(computerName);
    }
    // The data follow the registered unit; the registration is written even when they cannot.
    try {
        // The exception is swallowed, but the engine's error is still reported just after, and the
        // registration goes on to be saved.
        units::RenameRegisteredUnit(
            task, {reg.UpId, reg.UserId, reg.UserName, reg.RegisterType == 1 ? "0" : "9"}, was, nullptr);
    } catch (const std::exception&) {
    }
    api::ShowCodeBaseError(api::dm().CBEngine1());
    api::OpenTaxDatasets(task, false);
    // A fresh GUID is created only when none exists. Empty version fields are then set to that
    // GUID.
    if (reg.Guid.empty()) reg.Guid = lib::CreateGuidText();
    if (reg.MajorVersion.empty()) reg.MajorVersion = reg.Guid;
    if (reg.MinorVersion.empty()) reg.MinorVersion = reg.Guid;

    // Without a password the stored administrator id and password are cleared.
    task.SetAdminUserId(entry.PasswordNeeded ? entry.AdminId : "");
    task.SetAdminPassword(entry.PasswordNeeded ? entry.AdminPassword : "");
    task.SetLoginRequired(entry.PasswordNeeded);
    reg.SaveToFiles(task.GetTaskIniFile(), task.GetUserInfoFile());
    // A non-main dataset also gets its own copy of the user info.
    if (!api::TTask::IsMainDatasetName(task.CurrentDataset))
        reg.SaveUserInfo(task.GetDatasetUserInfoFile(task.CurrentDataset));
    // The administrator becomes the logged-in user with role 0, so the session can go on without a
    // separate login.
    if (task.IsLoginRequired()) {
        task.LoginUser.UserId = entry.AdminId;
        task.LoginUser.UserName = entry.AdminId;
        task.LoginUser.Role = 0;
        task.LoginUser.Password = entry.AdminPassword;
    }
    task.SaveToFile(task.FileName);
    // Cleared after the save, which also covers the modification flagged for the tax tag.
    task.Modified = false;
}

}  // namespace qs::shell
