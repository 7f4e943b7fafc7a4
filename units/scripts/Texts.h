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

// The overwrite question (its other texts are the dataset copy's, units/datasets/Texts.h)
inline constexpr char kAbort[] = "中止";

// The data-copy wizard
inline constexpr char kWizardCaption[] = "任务数据拷贝";
inline constexpr char kNoSourceTask[] = "没有指定源任务或者指定的源任务不存在！";
inline constexpr char kNoDestTask[] = "没有指定目的任务或者指定的目的任务不存在！";
inline constexpr char kSameTasks[] = "目的任务和源任务不能相同！";
inline constexpr char kDefineFirst[] = "请先定义脚本！";
inline constexpr char kScriptUnfinished[] = "尚未完成脚本定义！";
inline constexpr char kNoDatasets[] = "no any data in src task!";
inline constexpr char kOrdinaryToOrdinaryA[] = "源任务的普通数据集必须拷贝到目的任务的普通数据集中!";
inline constexpr char kOrdinaryToOrdinaryB[] = "的目的数据集";
inline constexpr char kOrdinaryToOrdinaryC[] = "是同户数据集！";
inline constexpr char kChooseDatasets[] = "请选择需要复制的数据集!";
inline constexpr char kPairPeriods[] = "请指定报表期的对应关系！";
inline constexpr char kPeriodExists[] = "目的报表期已经存在！";
inline constexpr char kChooseUnits[] = "请指定需要复制数据的报表户";
inline constexpr char kUnitExists[] = "目的报表户已经存在！";
inline constexpr char kLeaveWhileCopying[] = "正在复制数据，您确定要退出吗？";
inline constexpr char kCopyDone[] = "数据复制完毕！";
inline constexpr char kFinished[] = "完成";
inline constexpr char kContinueA[] = "源 任 务: ";
inline constexpr char kContinueB[] = "目的任务: ";
inline constexpr char kContinueC[] = "是否继续并复制数据？";
inline constexpr char kNothingToCarry[] = "没有报表户的数据可以接转";
inline constexpr char kNotOwnLevel[] = "税收计会统要求上报本级报表，你目前结转的不是本级报表，确定吗?";
inline constexpr char kCarryScriptIncomplete[] = "脚本没有定义完全！";
inline constexpr char kMainDataset[] = "主数据集";
inline constexpr char kSelectiveDataset[] = "选择汇总数据集";
inline constexpr char kBalanceDataset[] = "舍位平衡数据集";
inline constexpr char kSameUnitDataset[] = "同户数据集";
inline constexpr char kOrdinaryDataset[] = "普通数据集";

// Task relations
inline constexpr char kRelationCaption[] = "任务对应关系定义";
inline constexpr char kRemoveRelationCaption[] = "删除对应关系";
inline constexpr char kNameRelatedTask[] = "请指定关系任务";
inline constexpr char kTaskMissing[] = "指定的任务不存在！";
inline constexpr char kConfirmDelete[] = "确实要删除吗？";

// The script editor
inline constexpr char kIncompleteScript[] = "脚本未定义完全！";
inline constexpr char kEditorCaption[] = "定义数据复制脚本";
inline constexpr char kUpidItem[] = "UPID 上级代码";
inline constexpr char kUseridMapping[] = "USERID 用户名称";
inline constexpr char kFormulaMapping[] = "公式:";
inline constexpr char kCountsDiffer[] = "源表元和目的表元数目不匹配！";
inline constexpr char kCellTypesDiffer[] = "两表元数据类型不符！";
inline constexpr char kNeedDateFormula[] = "表元的数据类型是日期型!,请指定日期型公式。";
inline constexpr char kNeedIntegerFormula[] = "目的表元的数据类型是整型!,请指定整型公式。";
inline constexpr char kNeedLogicalFormula[] = "表元的数据类型是逻辑型!,请指定逻辑型公式.";
inline constexpr char kNeedNumberFormula[] = "表元的数据类型是浮点型!,请指定浮点型或整形公式。";
inline constexpr char kBadCell[] = "非法表元：";
inline constexpr char kTwoCellsOrMore[] = "目的表元必须为两个或者两个以上！";
inline constexpr char kOneRowOrColumn[] = "必须选择一列或者一行的表元";
inline constexpr char kConfirmClear[] = "确定要清空吗？";
inline constexpr char kConfirmRemoveSource[] = "你确定要删除对应关系吗?";
inline constexpr char kScriptNotComplete[] =
    "还有报表没有对应表元对应关系！\r\n或者还没有定义报表对应！\r\n或者信息表还没有对应";
inline constexpr char kSourceReports[] = "源任务(%S)报表列表：";
inline constexpr char kDestReports[] = "目的任务(%S)报表列表：";

}  // namespace qs::units::scripts::texts
