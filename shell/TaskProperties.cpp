/*
 * Moves the task-wide settings between a task and TTaskPropValues. LoadTaskProps reads the task
 * and its Option, CheckTaskProps validates the edited values and compiles the close-audit
 * condition, and StoreTaskProps writes accepted values back using that compiled text. The
 * zero-print state is derived from the reports PrintReports collects, and it is applied to them
 * only when it moved to a definite state. TaskInfoTexts builds the read-only information texts
 * from the task and its registration info.
 */
#include "shell/TaskProperties.h"

#include "formula/Compiler.h"
#include "formula/Texts.h"
#include "lib/AuditItem.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/Texts.h"
#include "share/api/report/Report.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace qs::shell {

namespace {

std::string JoinUsers(const std::vector<std::string>& users)
{
    std::string out;
    // A comma goes between users and none before the first; an empty list gives an empty string.
    for (const std::string& user : users) out += (out.empty() ? "" : ",") + user;
    return out;
}

}  // namespace

std::vector<api::TReport*> PrintReports(const api::TTask& task)
{
    std::vector<api::TReport*> list;
    // Data reports come first, then analysis reports; items with no loaded Object are skipped.
    for (const auto* items : {&task.Reports, &task.AnalysisReports})
        for (const api::TReportItem& item : *items)
            if (item.Object) list.push_back(item.Object.get());
    // The information report is added once, and only when it is not already among the listed
    // reports.
    if (api::TReport* xxb = task.GetXxbReport(); xxb && std::find(list.begin(), list.end(), xxb) == list.end())
        list.push_back(xxb);
    return list;
}

bool ShowsDeleteHzWhenSubmit(const api::TTask& task) { return task.TaskTag.starts_with("SD"); }

void FollowUploadOption(TTaskPropValues& values)
{
    // Any option other than 3 clears the flag, so the box cannot stay checked under another upload
    // option.
    if (values.UpLoadOption != kUploadAll) values.SubmitAllInBbhList = false;
}

TTaskPropValues LoadTaskProps(const api::TTask& task)
{
    const api::TTaskOption& o = *task.Option;
    TTaskPropValues v;
    v.Caption = task.Caption;
    v.Magnitude = lib::FloatToStrGeneral(task.AdjustRate);
    v.Decimals = task.ReserveredDec;
    v.Adjuststr = task.Adjuststr;
    v.BalanceDegree = o.BalanceDegree;
    // Any stored method other than 1 shows as 0.
    v.Distribution = task.MarginDistributeMethod == 1 ? 1 : 0;
    v.OnlyRound = !task.NeedBalanceInBalance;
    v.UpLoadErrUserMode = o.UpLoadErrUserMode;
    v.RecieveUnExistUserMode = o.RecieveUnExistUserMode;
    v.CheckUserName = o.checkusername;
    v.IgnoreInvisibleRptData = o.IgnoreInvisibleRptData;
    v.UpLoadOption = o.UpLoadOption;
    v.DeleteHzWhenSubmit = o.DeleteHzWhenSubmit;
    v.HzUserAudit = task.SubmitCheckHzUserAudit;
    v.UploadCheckInfoAudit = o.uploadCheckInfoAudit;
    v.SubmitAllInBbhList = o.IsSubmitAllInBbhList;
    // Applied after loading, so a stored flag under another upload option shows cleared.
    FollowUploadOption(v);
    v.AutoSaveIndex = task.AutoSaveInterval;
    v.CloseAudit = task.CloseAudit ? task.CloseAudit->Zz : std::string();
    v.DeleteNodeOpt = o.DeleteNodeOpt;
    v.UserIdTitle = o.UserIdTitle;
    v.UserNameTitle = o.UserNameTitle;
    v.AutoDoD2Table = o.AutoDoD2Table;
    v.CopyBBH = o.CopyBBHFromPriorBBQ;
    v.DynamicPageNumber = task.DynamicPageNumber;
    v.AllowInputSubNodeData = task.AllowInputSubNodeData;
    v.PlanarXiaoJi = o.PlanarHjAsXiaoJi;
    v.AutoAudit = task.AutoAudit;
    v.CheckXxbEmpty = o.CheckXxbEmpty;

    const api::TReport* xxb = task.GetXxbReport();
    // The information report sets the expected state; without one it is Print.
    const bool noZero = xxb && !xxb->PrintZero;
    v.ZeroPrint = noZero ? TZeroPrint::NoPrint : TZeroPrint::Print;
    for (const api::TReport* report : PrintReports(task))
        if (!report->PrintZero != noZero) v.ZeroPrint = TZeroPrint::Mixed;
    return v;
}

std::optional<TTaskPropFailure> CheckTaskProps(api::TTask& task, const TTaskPropValues& values,
                                               std::string& compiled)
{
    // Cleared first, so a skipped or failed compile leaves it empty for StoreTaskProps.
    compiled.clear();
    if (!lib::Trim(values.CloseAudit).empty()) {
        api::TReport* xxb = task.GetXxbReport();
        if (xxb)
            compiled = formula::CompileFormulaSilent(
                *xxb, std::string(formula::texts::kAuditCaption) + values.CloseAudit, values.CloseAudit);
        // Without an information report nothing is compiled, so any non-blank condition fails
        // here.
        if (compiled.empty()) return TTaskPropFailure{kPropCloseAudit, "审核关闭条件错误!请检查错误"};
    }
    if (values.UserIdTitle.empty() || values.UserNameTitle.empty())
        return TTaskPropFailure{kPropOther, "代码标题、名字标题不能为空！"};
    // The magnitude must be a plain number and not zero; "0" and "0.0" are refused by the zero
    // test.
    if (!lib::IsPlainFloatStr(values.Magnitude) || lib::TextToFloatDef(values.Magnitude, 0) == 0)
        return TTaskPropFailure{kPropBalance, "舍位平衡调整数量级只能为非零数值!"};
    return std::nullopt;
}

void StoreTaskProps(api::TTask& task, const TTaskPropValues& values, TZeroPrint loadedZero,
                    const std::string& compiled)
{
    api::TTaskOption& o = *task.Option;
    // Marked changed before anything else, whether or not any value differs.
    task.Modified = true;
    task.Caption = values.Caption;
    // CheckTaskProps already checked the magnitude; 0 is only the fallback of the conversion.
    task.AdjustRate = static_cast<double>(lib::TextToFloatDef(values.Magnitude, 0));
    task.ReserveredDec = static_cast<std::uint8_t>(values.Decimals);
    task.Adjuststr = values.Adjuststr;
    o.BalanceDegree = static_cast<std::uint8_t>(values.BalanceDegree);
    task.MarginDistributeMethod = values.Distribution == 1 ? 1 : 0;
    task.NeedBalanceInBalance = !values.OnlyRound;
    o.UpLoadErrUserMode = static_cast<std::uint8_t>(values.UpLoadErrUserMode);
    o.RecieveUnExistUserMode = static_cast<std::uint8_t>(values.RecieveUnExistUserMode);
    o.checkusername = values.CheckUserName;
    o.IgnoreInvisibleRptData = values.IgnoreInvisibleRptData;
    o.UpLoadOption = static_cast<std::uint8_t>(values.UpLoadOption);
    // Only tasks tagged "SD" show this box, so other tasks keep their stored value.
    if (ShowsDeleteHzWhenSubmit(task)) o.DeleteHzWhenSubmit = values.DeleteHzWhenSubmit;
    task.SubmitCheckHzUserAudit = values.HzUserAudit;
    o.uploadCheckInfoAudit = values.UploadCheckInfoAudit;
    // Stored as true only with upload option 3, whatever the box holds.
    o.IsSubmitAllInBbhList = values.UpLoadOption == kUploadAll && values.SubmitAllInBbhList;
    task.AutoSaveInterval = values.AutoSaveIndex;
    task.DynamicPageNumber = values.DynamicPageNumber;
    // Without a CloseAudit object the condition is not stored at all.
    if (task.CloseAudit) {
        task.CloseAudit->Zz = values.CloseAudit;
        // A blank condition clears the compiled part; otherwise the text compiled by
        // CheckTaskProps is kept.
        task.CloseAudit->Hz = lib::Trim(values.CloseAudit).empty() ? std::string() : compiled;
    }
    o.DeleteNodeOpt = static_cast<std::uint8_t>(values.DeleteNodeOpt);
    o.UserIdTitle = values.UserIdTitle;
    o.UserNameTitle = values.UserNameTitle;
    o.AutoDoD2Table = values.AutoDoD2Table;
    o.CopyBBHFromPriorBBQ = values.CopyBBH;
    task.AllowInputSubNodeData = values.AllowInputSubNodeData;
    o.PlanarHjAsXiaoJi = values.PlanarXiaoJi;
    task.AutoAudit = values.AutoAudit;
    o.CheckXxbEmpty = values.CheckXxbEmpty;

    // Mixed, or an unchanged state, leaves the reports alone. For example, loaded Mixed and set to
    // NoPrint: each listed report with PrintZero 1 gets 0 and is marked modified.
    if (values.ZeroPrint != loadedZero && values.ZeroPrint != TZeroPrint::Mixed) {
        const bool printZero = values.ZeroPrint == TZeroPrint::Print;
        for (api::TReport* report : PrintReports(task))
            if (static_cast<bool>(report->PrintZero) != printZero) {
                report->PrintZero = printZero ? 1 : 0;
                report->Modified = 1;
            }
    }
}

TTaskInfoTexts TaskInfoTexts(const api::TTask& task)
{
    // A task without registration info shows the fields of this default-constructed TRegisterInfo.
    static const api::TRegisterInfo kNone;
    const api::TRegisterInfo& reg = task.RegInfo ? *task.RegInfo : kNone;
    // RegisterType 0 gives the summary-unit label; any other value gives the base-unit label.
    const std::string kind = reg.RegisterType == 0 ? "汇总单位" : "基层单位";
    TTaskInfoTexts t;
    t.Registered = {reg.UserId + "  (" + reg.UserName + ") " + kind,
                    "用户代码:" + reg.UserId + "  用户名称:(" + reg.UserName + ") " + kind};
    const std::string up = "上级代码(" + reg.UpId + ")";
    t.UpId = {up, up};
    const std::string users = JoinUsers(reg.UserList);
    t.Users = users.empty()
                  ? std::pair<std::string, std::string>{"无注册用户", "无注册用户"}
                  : std::pair<std::string, std::string>{"(" + users + ")已注册", "注册用户:" + users};
    // A BbqType beyond the name table gives an empty kind instead of indexing past it.
    const std::string kindName = task.BbqType < std::size(lib::texts::kBbqKindNames)
                                     ? lib::texts::kBbqKindNames[task.BbqType]
                                     : std::string();
    t.PeriodKind = {kindName, "报表期类型:" + kindName};
    t.Name = {task.Name, "任务名称:" + task.Name};
    t.Guid = {reg.Guid, "GUID:" + reg.Guid};
    // Only database versions 1 and 2 carry a hint.
    const std::string hint = task.DbVersion == 1   ? "2.2.2版本的数据库格式"
                             : task.DbVersion == 2 ? "2004版本的数据库格式,浮点数支持压缩存储"
                                                   : "";
    t.DbVersion = {"数据库版本:" + std::to_string(task.DbVersion) + ".0", hint};
    // An empty tag shows as the plain-task label.
    t.TaskTag = task.TaskTag.empty() ? "普通任务" : task.TaskTag;
    return t;
}

}  // namespace qs::shell
