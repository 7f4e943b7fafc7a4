// Every text of the update scripts and the copy between tasks that reaches a user, exactly as users know it.
#pragma once

namespace qs::units::scripts::texts {

// Reading and building scripts
inline constexpr char kHeadFormId[] = "{C2CB1038-D0D2-403C-A3D1-56035189F979}";
inline constexpr char kNotAScript[] = "非法任务升级脚本";
inline constexpr char kBadDefinition[] = "任务对应关系定义有错误！请重新定义！";
inline constexpr char kTypesDiffer[] = "两报表类型不匹配！";
inline constexpr char kSameCoupleExists[] = "已经有同样的报表对应存在！";
// "%s表的%s表元对应的源表元%s不存在": the destination report, its field and the source expression.
inline constexpr char kSourceCellMissingA[] = "表的";
inline constexpr char kSourceCellMissingB[] = "表元对应的源表元";
inline constexpr char kSourceCellMissingC[] = "不存在";
inline constexpr char kBadScriptName[] = "脚本文件名不正确：";

// The copy run
inline constexpr char kPeriodTypesDiffer[] = "源任务和目的任务的报表期类型不同！";
inline constexpr char kNoSourceData[] = "源任务没有数据可以复制！";
inline constexpr char kPreparing[] = "准备复制数据...";
inline constexpr char kDoneBefore[] = "数据复制完毕！成功复制";
inline constexpr char kDoneAfter[] = "户！";
inline constexpr char kTasksMissing[] = "源报表任务或者目的报表任务对象不存在";
inline constexpr char kBadFormula[] = "公式不正确！";
inline constexpr char kBadFormulaType[] = "公式类型不正确！";
inline constexpr char kDestReportMissingA[] = "需要的目的表";
inline constexpr char kSrcReportMissingA[] = "需要的源表";
inline constexpr char kDestReportMissingB[] = "在目的任务中找不到！";
inline constexpr char kSrcReportMissingB[] = "在源任务中找不到！";
inline constexpr char kWrongFormula[] = "错误的公式:";
inline constexpr char kSrcFieldMissingA[] = "源报表（";
inline constexpr char kDstFieldMissingA[] = "目的报表（";
inline constexpr char kFieldMissingB[] = "）的表元（";
inline constexpr char kFieldMissingC[] = "）在数据库中不存在！";
inline constexpr char kAppendStartFailed[] = "d4appendStart failed!";
inline constexpr char kAppendFailed[] = "d4append failed!";
inline constexpr char kNoXxbRecord[] = "不能在信息表中定位数据:";
inline constexpr char kCancel[] = "cancel";
inline constexpr char kSourceTask[] = "  源 任 务: ";
inline constexpr char kSourcePeriod[] = "  源报表期: ";
inline constexpr char kDestTask[] = "  目的任务: ";
inline constexpr char kDestPeriod[] = "目的报表期: ";

// The overwrite question
inline constexpr char kOverwriteBefore[] = "用户：\"";
inline constexpr char kOverwriteAfter[] = "\"的数据存在，是否覆盖此用户的数据？";
inline constexpr char kConfirmCaption[] = "请确定";
inline constexpr char kDontAskAgain[] = "以后不再询问";
inline constexpr char kOverwrite[] = "覆盖";
inline constexpr char kIgnore[] = "忽略";
inline constexpr char kAbort[] = "中止";

// The script editor
inline constexpr char kIncompleteScript[] = "脚本未定义完全！";

}  // namespace qs::units::scripts::texts
