// Every text of the unit list that reaches a user, exactly as users know it.
#pragma once

namespace qs::units::texts {

// The list window
inline constexpr char kNoUserList[] = "非汇总报表户没有用户列表！";
// kCompareWithList reuses this same text for the list entry in the comparison choice.
inline constexpr char kListCaption[] = "报表户清单";
inline constexpr char kNewNode[] = "新节点";

// Checks before a unit is written
inline constexpr char kCodeAndNameRequired[] = "报表户代码和报表户名称都不能为空！";
inline constexpr char kBadEmail[] = "e-Mail格式不正确！";
inline constexpr char kKindRequired[] = "节点类型必须选择！";
// Shown before a node's name, with kHasChildrenAfter following the name.
inline constexpr char kHasChildrenBefore[] = "节点“";
inline constexpr char kHasChildrenAfter[] = "” 有下级节点不能改变它的节点类型！";
inline constexpr char kSummaryCodeEnd[] = "汇总单位的的代码最后两位必须为“00”！";
inline constexpr char kBadExpectedCount[] = "汇总节点的应上报户数填写错误";
inline constexpr char kEmptyExpectedCount[] = "汇总节点的应上报户数不能为空";
inline constexpr char kSummaryOwnUpper[] = "汇总节点的用户代码不能和上级代码相同";
inline constexpr char kCodeIsRootUpper[] = "下级节点的用户代码号不能和根节点的上级代码号相同！";
inline constexpr char kAuditFailed[] = "未通过审核！";

// Writing
inline constexpr char kChangeFailed[] = "修改用户出错！";
// The text breaks onto a second line with "\n\r".
inline constexpr char kAddFailed[] = "添加用户出错！可能是关键字冲突！\n\r添加的报表户已经存在！";
inline constexpr char kNoSiblingOfRoot[] = "不能对注册节点添加同级节点";
inline constexpr char kRootNotDeletable[] = "根节点不能删除！";
// The %d takes the number of selected nodes, as in kConfirmDelete and kConfirmDeleteAll.
inline constexpr char kConfirmDeleteRehang[] =
    "你确定删除选择的%d个节点，\r\n并将其下级节点变为他的上级节点的下级节点吗？";
inline constexpr char kConfirmDelete[] = "你确定要删除选择的%d个节点吗？";
inline constexpr char kConfirmDeleteAll[] = "你确定删除选择的%d个节点及其所有下级节点吗？";
// The %d takes the number of units and the %s the new upper code.
inline constexpr char kConfirmMove[] = "你确定将所选择的%d个报表户的上级代码号改为：“%s”吗？";
inline constexpr char kConfirmDeleteRow[] = "你确定要删除吗？";

// Maintenance
inline constexpr char kConfirmClear[] = "你确定清空报表户里的所有数据吗？";
inline constexpr char kUpgrading[] = "正在升级报表户列表...";
inline constexpr char kRepaired[] = "修复完成。";
inline constexpr char kConfirmReflect[] =
    "将按照报表户管理中的树型关系，整理上报数据中的上下级关系（不修改报表户代码），你确定进行整理吗？";
// Shown before the number of changed units, with kReflectDoneAfter following it.
inline constexpr char kReflectDoneBefore[] = "刷新完成！共修改";
inline constexpr char kReflectDoneAfter[] = "户！";
// An English error text, as is kAppendStartFailed, which InsertUnit throws when appending fails.
inline constexpr char kInfoTableFlushFailed[] = "d4flush failed!";

// Import and export
inline constexpr char kExported[] = "成功导出";
inline constexpr char kImported[] = "成功导入";
inline constexpr char kUnitsSuffix[] = "户";
// Shown before a unit code, with kOverwriteAfter following it in the overwrite question.
inline constexpr char kOverwriteBefore[] = "用户：\"";
inline constexpr char kOverwriteAfter[] = "\"存在，是否覆盖此用户？";
inline constexpr char kOverwrite[] = "覆盖";
inline constexpr char kSkip[] = "忽略";
inline constexpr char kDontAskAgain[] = "以后不再询问";
inline constexpr char kNoSourceList[] = "该任务中没有产生报表户列表！";
inline constexpr char kNoSourceRoot[] = "源任务根节点不存在！";
inline constexpr char kNoOtherTask[] = "无活动任务";
inline constexpr char kImportFromTask[] = "从其他任务导入";
inline constexpr char kExtractUnits[] = "从报表数据中提取报表户";

// Extracting units from the report data
inline constexpr char kExtractCaption[] = "提取报表户";
inline constexpr char kTelCell[] = "电话表元：";
inline constexpr char kFaxCell[] = "传真表元：";
inline constexpr char kEmailCell[] = "E-Mail表元：";
inline constexpr char kOverwriteExisting[] = "覆盖已存在的报表户";
inline constexpr char kDirectOnly[] = "只提取直接下级单位的信息";
inline constexpr char kStart[] = "开始";
inline constexpr char kCancel[] = "取消";
inline constexpr char kProgressGroup[] = "进度显示";
// The %d takes the line number. The 20-byte code and 100-byte name limits match the widths
// ResultText pads to.
inline constexpr char kLineCodeTooLong[] = "第%d行：报表户代码超过20个字节，未导入";
inline constexpr char kLineNameTooLong[] = "第%d行：报表户名称超过100个字节，未导入";
inline constexpr char kExportBlanked[] = "以下报表户的内容含有制表符或换行符，导出时已换为空格：";

// Unit changes between periods
inline constexpr char kInfoCaption[] = "信息";
inline constexpr char kConfirmCaption[] = "请确定";
// Thrown whenever the task has no information table.
inline constexpr char kNoInfoTable[] = "没有信息表！";
inline constexpr char kChangesCaption[] = "报表户变更清单";
inline constexpr char kCurrentPeriodCaption[] = "当前报表期:";
inline constexpr char kCompareWithList[] = "报表户清单";
inline constexpr char kComparePeriodPrefix[] = "报表期:";
inline constexpr char kDisplayAll[] = "全部";
inline constexpr char kDisplayAdded[] = "仅显示增加的报表户";
inline constexpr char kDisplayMissing[] = "仅显示减少的报表户";
// UnitKindText returns this for a trimmed "9" and kBaseKind for every other kind.
inline constexpr char kSummaryKind[] = "汇总户";
inline constexpr char kBaseKind[] = "基层户";
// ChangeText picks this for added rows and kMissingText for missing ones.
inline constexpr char kAddedText[] = "增加";
inline constexpr char kMissingText[] = "减少";
// CountText puts these before the counts, one or both as the display asks.
inline constexpr char kAddedCount[] = "增加户：";
inline constexpr char kMissingCount[] = "减少户：";
inline constexpr char kNoUnitListNoPeriod[] = "用户列表不存在，并且没有其他的报表期可以比较！";
// Thrown by CompareWithList when the list file is missing.
inline constexpr char kNoUnitListToCompare[] = "用户列表不存在，无法比较";
// Shown before a menu path, with kMenuPathAfter following it.
inline constexpr char kMenuPathBefore[] = "通过主菜单[";
inline constexpr char kMenuPathAfter[] = "]可以使各期报表户一致";
inline constexpr char kPressRefresh[] = "请点击\"刷新\"按钮以显示结果";
// ResultText puts this header between two lines of 61 stars.
inline constexpr char kResultHeader[] = "单位代码     单位名称      单位类型      增减类型";
// InsertMissing asks this only when rows are selected. Yes inserts the selection, No inserts every
// missing unit, and Cancel returns -1.
inline constexpr char kInsertQuestion[] =
    "你确定将选择的户插入到本期吗？\r\n\r\n   如果选\"是\":将插入选择户到本期\r\n   "
    "如果选\"否\":将插入所有减少户到本期\r\n"
    "   如果选\"取消\":取消操作\r\n";
// DeleteAdded's question, with the same three answers over added units.
inline constexpr char kDeleteQuestion[] =
    "你确定将选择的户从本期删除吗？\r\n\r\n   如果选\"是\":将选择户从本期删除\r\n   "
    "如果选\"否\":将本期增加的所有户删除\r\n"
    "   如果选\"取消\":取消操作\r\n";
// InsertMissing uses kAddedUnits after Yes and this text otherwise, each followed by the count and
// kUnitsWord.
inline constexpr char kInsertedUnits[] = "成功插入";
inline constexpr char kAddedUnits[] = "成功增加";
inline constexpr char kUnitsWord[] = "户";
inline constexpr char kNothingToInsert[] = "没有可以插入的报表户!";
// DeleteAdded reports the count with kUnitsWord, or kNothingToDelete when the count is zero.
inline constexpr char kDeletedUnits[] = "成功删除";
inline constexpr char kNothingToDelete[] = "没有可以删除的报表户！";
inline constexpr char kAppendStartFailed[] = "d4appendStart failed!";
// Shown before a file name, with kFileExistsAfter following it.
inline constexpr char kFileExistsBefore[] = "文件：";
inline constexpr char kFileExistsAfter[] = "已经存在确定覆盖吗？";
inline constexpr char kViewExported[] = "您是否查看导出的文件：";

// Changing the current unit's code
inline constexpr char kUpperNotSummary[] = "上级代码必须是报表户列表中存在的汇总节点！";
inline constexpr char kUnitExists[] = "该报表户已经存在！";
// Shown before the change being confirmed, with kDangerAfterCaption following it.
inline constexpr char kModifyPrefix[] = "修改";
inline constexpr char kDangerAfterCaption[] = "是非常危险的，请仔细斟酌！确定要修改吗？";
inline constexpr char kDangerCaption[] = "修改代码";
inline constexpr char kAllPeriods[] = "对所有报表期起作用";
inline constexpr char kUpperCodeLabel[] = "上级代码：";
inline constexpr char kChangeTo[] = "修改为：";

// Batch setting of upper codes
inline constexpr char kBatchUpIdCaption[] = "批量设置UpId";
inline constexpr char kUpIdEmpty[] = "UpId不能为空";
inline constexpr char kUpIdNotNumeric[] = "UpId不能包含非数字字符";
inline constexpr char kNewUpIdGroup[] = "新的UpId";
inline constexpr char kSetAllBase[] = "批量设置所有基础户";
inline constexpr char kSetSelectedBase[] = "批量设置选择的基础户";
inline constexpr char kBatchOptions[] = "批量设置选项";
inline constexpr char kPeriodOptions[] = "报表期选项";
inline constexpr char kOnlyCurrentPeriod[] = "仅设置当前报表期";

// Batch change of unit codes
inline constexpr char kStateWaiting[] = "等待开始";
inline constexpr char kStateRunning[] = "正在修改...";
inline constexpr char kStateDone[] = "修改成功";
inline constexpr char kStateFailed[] = "失败";
inline constexpr char kOldCodeEmpty[] = "旧代码不能为空!";
inline constexpr char kNewCodeEmpty[] = "新代码不能为空!";
inline constexpr char kCodesEqual[] = "新旧代码不能相同!";
inline constexpr char kOldCodeWord[] = "旧代码";
inline constexpr char kAlreadyListed[] = "已存在!";
inline constexpr char kNewCodeWord[] = "新代码";
inline constexpr char kMayDuplicate[] = "已存在,可能导致代码重复!";
inline constexpr char kSelectToReplace[] = "请从下列列表先选择要替换的项目!";
inline constexpr char kSelectToDelete[] = "请从下列列表先选择要删除的项目!";
inline constexpr char kConfirmDeleteRowBefore[] = "确实要删除第";
inline constexpr char kConfirmDeleteRowAfter[] = "条吗?";
inline constexpr char kConfirmClearList[] = "是否确定要清空!";
inline constexpr char kListEmpty[] = "请先定义新旧代码对应关系!";
inline constexpr char kBatchDanger[] =
    "修改单位代码是非常危险的操作,修改后将不可恢复!"
    "\r\n你是否要将所有数据集、所有报表期下的下列单位的代码修改为新代码?";
inline constexpr char kBatchDone[] = "完成!";
inline constexpr char kBatchCaption[] =
    "成批修改报表户代码----修改清单(单击报表左边的列表或者树型节点可以拾取代码)";
// The folder and file name of the pending batch list. kPendingListQuestion offers to reload that
// list.
inline constexpr char kLogFolder[] = "_LOG";
inline constexpr char kPendingListName[] = "BatchUpdateUserid.lst";
inline constexpr char kPendingListQuestion[] = "上次成批修改报表户代码没有完成，是否载入当时的修改清单？";

// Batch change of unit codes by formula
inline constexpr char kFormulaWizardCaption[] = "成批修改报表户代码";
inline constexpr char kNoPeriodTicked[] = "至少选择一个报表期!";
inline constexpr char kConditionCaption[] = "满足条件的报表户公式:";
inline constexpr char kConditionNotLogical[] = "满足条件的报表户公式:,条件表达式必须是一个逻辑表达式!";
inline constexpr char kCodeFormulaCaption[] = "修改后的报表户:";
inline constexpr char kCodeFormulaNotText[] = "修改后的报表户必须是一个字符串表达式!";
// Shown before a code already taken, with kCodeTakenSuffix following it.
inline constexpr char kCodeTakenPrefix[] = "ERR:";
inline constexpr char kCodeTakenSuffix[] = "已存在!";
inline constexpr char kCodeBlank[] = "新代码为空!";
// Shown before the number of changed units, with kChangedAfter following it.
inline constexpr char kChangedBefore[] = "成功修改";
inline constexpr char kChangedAfter[] = "户!";
inline constexpr char kChangingCodes[] = "正在修改报表户代码....";
inline constexpr char kConfirmQuit[] = "确定要退出吗?";
inline constexpr char kYes[] = "是";
inline constexpr char kNo[] = "否";

}  // namespace qs::units::texts
