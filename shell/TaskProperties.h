// The task-wide settings of the "任务属性" dialog: what it shows of the task, the checks of its OK button and
// storing what the user accepted into the task and its option set. No Qt here; the dialog is
// shell/ui/TaskPropForm.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::shell {

// The pages of the dialog, in order.
enum TTaskPropPage : int {
    kPropGeneral = 0,
    kPropBalance = 1,
    kPropUserCode = 2,
    kPropUpCode = 3,
    kPropSubmit = 4,
    kPropAutoSave = 5,
    kPropCloseAudit = 6,
    kPropOther = 7,
};
inline constexpr int kTaskPropPageCount = 8;
inline constexpr int kUploadAll = 3;  // "上报全部"

// The three states of "不打印表元0值".
enum class TZeroPrint { Print, NoPrint, Mixed };

// Everything the user can change, as the controls hold it.
struct TTaskPropValues {
    std::string Caption;
    // page 1
    std::string Magnitude;  // as typed
    int Decimals = 0;
    std::string Adjuststr;
    int BalanceDegree = 0;
    int Distribution = 0;  // 0 平均分配, 1 按比例分配
    bool OnlyRound = false;
    // page 4
    int UpLoadErrUserMode = 0;
    int RecieveUnExistUserMode = 0;
    bool CheckUserName = false;
    bool IgnoreInvisibleRptData = false;
    int UpLoadOption = 1;
    bool DeleteHzWhenSubmit = false;
    bool HzUserAudit = false;
    bool UploadCheckInfoAudit = false;
    bool SubmitAllInBbhList = false;
    // page 5
    int AutoSaveIndex = 0;
    // page 6
    std::string CloseAudit;
    // page 7
    int DeleteNodeOpt = 0;
    std::string UserIdTitle;
    std::string UserNameTitle;
    bool AutoDoD2Table = false;
    bool CopyBBH = false;
    bool PrintEmpty = false;  // the program-wide switch; the caller reads and sets it
    TZeroPrint ZeroPrint = TZeroPrint::Print;
    bool DynamicPageNumber = false;
    bool AllowInputSubNodeData = false;
    bool PlanarXiaoJi = true;
    bool AutoAudit = false;
    bool CheckXxbEmpty = false;

    bool operator==(const TTaskPropValues&) const = default;
};

TTaskPropValues LoadTaskProps(const api::TTask& task);

// The reports that "不打印表元0值" sets: the open data and analysis reports and the information report.
std::vector<api::TReport*> PrintReports(const api::TTask& task);

// "上报时自动剔除中间汇总节点" belongs to tasks whose tag begins with "SD".
bool ShowsDeleteHzWhenSubmit(const api::TTask& task);
// "必须上报报表户清单中全部报表户" is offered only for "上报全部"; elsewhere it is cleared.
void FollowUploadOption(TTaskPropValues& values);

struct TTaskPropFailure {
    int Page = 0;
    std::string Message;
};
// The checks of OK in their order; compiled receives the compiled close condition (empty when none).
std::optional<TTaskPropFailure> CheckTaskProps(api::TTask& task, const TTaskPropValues& values,
                                               std::string& compiled);

// Stores checked values; loadedZero is the state the box had when the dialog opened (reports change only
// when it moved to a definite state). The task is marked changed.
void StoreTaskProps(api::TTask& task, const TTaskPropValues& values, TZeroPrint loadedZero,
                    const std::string& compiled);

// The information page: each field's text and hint.
struct TTaskInfoTexts {
    std::pair<std::string, std::string> Registered, UpId, Users, PeriodKind, Name, Guid, DbVersion;
    std::string TaskTag;
};
TTaskInfoTexts TaskInfoTexts(const api::TTask& task);

}  // namespace qs::shell
