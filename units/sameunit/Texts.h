// Every text of the same-unit detection, the duplicate-code list and the adjustment tool that reaches a
// user, exactly as users know it.
#pragma once

namespace qs::units::sameunit::texts {

// Detection
inline constexpr char kCannotOpenDataset[] = "数据集无法打开!";
// Ends with a colon, so the name shown with it goes after the text.
inline constexpr char kNoSameUnitDatasetBefore[] = "找不到同户集:";
inline constexpr char kScanning[] = "正在扫描";
inline constexpr char kScanDone[] = "扫描完成,共";
inline constexpr char kUnitsEnd[] = "户!";
inline constexpr char kDone[] = "完成!";
inline constexpr char kCalcExactLog[] = "正在计算完全同户...";
inline constexpr char kCalcExactHint[] = "计算完全同户...";
inline constexpr char kCalcDone[] = "计算完成,共";
inline constexpr char kLegalHint[] = "查找疑似同户:企业法人码...";
inline constexpr char kLegalLog[] = "正在查找疑似同户:企业法人码...";
inline constexpr char kShortCodesBefore[] = "代码不超过6位(没有法人码)的报表户不参加法人码比对,共";
inline constexpr char kNameHint[] = "查找疑似同户:企业名称...";
inline constexpr char kNameLog[] = "正在查找疑似同户:企业名称...";
inline constexpr char kEvalFilters[] = "根据筛选指标计算同户指标...";
inline constexpr char kFilterHint[] = "根据筛选指标查找疑似同户...";
inline constexpr char kFilterLog[] = "正在根据筛选指标查找疑似同户...";
inline constexpr char kScanFound[] = "扫描完成,共找到";
inline constexpr char kFindDone[] = "查找完成!";
inline constexpr char kImportExact[] = "导入完全同户!";
inline constexpr char kImportSuspected[] = "导入疑似同户!";
inline constexpr char kInitDataset[] = "正在初始化同户数据集,请稍候....";
inline constexpr char kInitDone[] = "初始化完成!";

// Filter indicators
inline constexpr char kFilterNameEmpty[] = "指标名称不能为空!";
// A printf-style format: its one %s takes the indicator's name, so it has to go through a
// formatter and cannot be shown as it stands.
inline constexpr char kFilterNameTaken[] = "名字为:%s的指标已经存在!";
inline constexpr char kCurrentEmpty[] = "本期公式不能为空!";
inline constexpr char kPreviousEmpty[] = "前期公式不能为空!";
inline constexpr char kCurrentIllegal[] = "本期公式不合法!";
inline constexpr char kPreviousIllegal[] = "前期公式不合法!";
// Two %s in order: the current formula's type first, then the previous formula's type. Swapping
// the arguments swaps the words the user reads.
inline constexpr char kTypesDiffer[] = "本期和前期公式类型不匹配,本期:%s,前期:%s!";
inline constexpr char kToleranceNeeded[] = "当取值公式类型是数值型时误差不能为空!";
inline constexpr char kToleranceNotNumber[] = "误差值必须为数字!";
inline constexpr char kToleranceNotAllowed[] = "当取值公式类型不是数值型时误差应该为空!";
inline constexpr char kCurrentUndefined[] = "本期公式定义不合法!";
inline constexpr char kPreviousUndefined[] = "前期公式定义不合法!";

// Duplicate codes
inline constexpr char kScanningDuplicates[] = "正在检索代码相同的报表户...";
inline constexpr char kNoDuplicates[] = "没有重码的企业!";
inline constexpr char kClassAuto[] = "可自动处理的企业";
inline constexpr char kClassSuspected[] = "疑似重码";
inline constexpr char kClassOther[] = "其他";
// Three %s; every use must pass three strings in this order.
inline constexpr char kDuplicateRow[] = "%s:%s(%s)";
// Two %s; the second is shown inside the parentheses.
inline constexpr char kIndicatorColumn[] = "%s(%s)";
// Two %d: the deleted count first, then the modified count. Both arguments must be ints, as
// printf-style formatting requires.
inline constexpr char kDeletedModified[] = "共删除%d户,修改%d户!";
inline constexpr char kMarksDiffer[] = "(标志长度不同,保留原标志)";
// A file name, not a message shown to a user.
inline constexpr char kRecodeZbFile[] = "aDefineRecodeZb.txt";

// The same enterprise in another authority's list
inline constexpr char kListCheck[] = "同户企业排查";
inline constexpr char kReadingList[] = "读取文本报表户清单";
inline constexpr char kReadingUnits[] = "读取任务报表户列表";
inline constexpr char kMatchingList[] = "同户企业排查中...";
inline constexpr char kChooseLocalList[] = "请选择地税企业列表";
inline constexpr char kChooseNationalList[] = "请选择国税企业列表";
inline constexpr char kChooseList[] = "请选择企业列表";

// The adjustment tool
inline constexpr char kToolReportBase[] = "samebbh_";
inline constexpr char kToolReportCaption[] = "剔除脏报表户";
inline constexpr char kMarkColumnHead[] = "是否删除";
// The logical field behind the mark column; the mark cell is found by this field, so the column
// head alone does not identify it.
inline constexpr char kMarkField[] = "DELTAG";
inline constexpr char kSelfFormula[] = "SELF()";
inline constexpr char kImportingList[] = "正在导入数据....";
inline constexpr char kDeletingUnits[] = "正在删除请稍候....";
inline constexpr char kToolWindow[] = "同户调整工具";
inline constexpr char kToolDelete[] = "执行删除";
inline constexpr char kToolRefresh[] = "刷新数据";
// The two spaces inside are part of the button's text.
inline constexpr char kToolQuit[] = "退  出";
inline constexpr char kToolDeleteAsk[] = "是否要删除同户集中已标记的企业?";
inline constexpr char kToolRefreshAsk[] = "是否要从原清单列表重新产生数据?这可能要花费一些时间...";

}  // namespace qs::units::sameunit::texts
