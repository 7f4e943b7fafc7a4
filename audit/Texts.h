// Texts of the audit that reach the user, as the system writes them (those the formula language shows
// of audits too are in formula/Texts.h).
#pragma once

namespace qs::audit::texts {

inline constexpr const char* kPlanarRowsFailed = "至少有一行变长表数据没有通过审核!";
inline constexpr const char* kPlanarKeysHead = " 审核不通过的行的关键字值如下：";
inline constexpr const char* kNotNullMark = "检查非空";
inline constexpr const char* kRelated = "相关指标：";
inline constexpr const char* kNotePlaceholder = "如果您的数据核实后为实际数据，请在此处说明未通过审核的原因";
inline constexpr const char* kMemoFormula = "审核公式：";
inline constexpr const char* kMemoPrompt = "审核提示：";
inline constexpr const char* kMemoDetail = "详细信息：";

// The note stores.
inline constexpr const char* kCellSuffix = "表元";
inline constexpr const char* kErrorCaption = "错误";
inline constexpr const char* kRepairFailedHead = "审核明细表";
inline constexpr const char* kRepairDbFailedHead = "审核明细表数据库";
inline constexpr const char* kRepairFailedTail = "修复失败!";
inline constexpr const char* kCannotLocateRec = "Can not locate rec:";
inline constexpr const char* kDetailIndexWrong = "审核明细表的索引与审核说明的关键字不符: ";

// The search for units without notes, packing the notes, the result file.
inline constexpr const char* kSearching = "查询中";
// The 50% in this message matches the half rule LacksNotes uses when explained failures are not
// ignored.
inline constexpr const char* kNoUnitsWithoutNotes = "不存在未通过审核且50%没有填写情况说明的企业";
inline constexpr const char* kPackCaption = "整理审核说明";
inline constexpr const char* kNoDefaultResultFile = "默认的审核文件不存在！";
inline constexpr const char* kHintCaption = "提示";

// The value ranges.
inline constexpr const char* kRangeSettingsCaption = "取值范围设置";
inline constexpr const char* kRangesTakePart = "取值范围参与审核";
inline constexpr const char* kLogicAudit = "逻辑审核";
inline constexpr const char* kEditRangeCaption = "指标范围编辑";
// The spaces pad the two-character label to the width of the four-character labels beside it, such
// as kIndicatorRangeLabel.
inline constexpr const char* kIndicatorLabel = "指    标：";
inline constexpr const char* kIndicatorNameLabel = "指 标 名：";
inline constexpr const char* kIndicatorRangeLabel = "指标范围：";
inline constexpr const char* kIndicatorEmpty = "指标不能为空!";
inline constexpr const char* kIndicatorHead = "指标:";
inline constexpr const char* kIndicatorMissing = "不存在!";
inline constexpr const char* kIndicatorNotNumber = "不是数值型表元!";
inline constexpr const char* kIndicatorListed = "已经存在!";
inline constexpr const char* kAdd = "增加";
inline constexpr const char* kDelete = "删除";
inline constexpr const char* kModify = "修改";
inline constexpr const char* kOk = "确定";

// The change log.
inline constexpr const char* kNotMoneyUnit = "不是钱的单位";
inline constexpr const char* kNoChanges = "没有任何数据改动!";
inline constexpr const char* kChangeLogCaption = "数据修改日志";
inline constexpr const char* kPeriodLabel = "报表期:";
inline constexpr const char* kQuery = "查询";
// The space pads the two-character label toward the width of kPeriodLabel.
inline constexpr const char* kConditionLabel = "条 件:";
inline constexpr const char* kByUnitCode = "企业代码";
inline constexpr const char* kByModifierCode = "修改人代码";
inline constexpr const char* kDifferenceAbove = "数值差额超过";

// The calculated indicators.
inline constexpr const char* kDefaultGroup = "默认分组";
inline constexpr const char* kSumByFormula = "公式汇总";
inline constexpr const char* kSumByAdding = "累加汇总";
inline constexpr const char* kGroupNameEmpty = "分组名字为空不能进行添加";
inline constexpr const char* kGroupNameTaken = "有相同分组名字不能进行添加";
inline constexpr const char* kDefaultGroupNotEdited = "默认分组不能进行编辑";
inline constexpr const char* kDefaultGroupNotDeleted = "默认分组不能删除";
inline constexpr const char* kCalcItemCaption = "计算指标:";
inline constexpr const char* kImportInvalid = "不合法!";
inline constexpr const char* kImportNameHead = "指标名称:";
inline constexpr const char* kImportRenamed = "已存在，已被更名为";
inline constexpr const char* kImportFailedHead = "以下计算指标导入不成功:";
inline constexpr const char* kImportedHead = "成功导入";
inline constexpr const char* kImportedTail = "条计算指标!";

inline constexpr const char* kCalcItemsCaption = "计算指标";
inline constexpr const char* kEditCalcItemCaption = "编辑计算指标";
inline constexpr const char* kCalcItemNameLabel = "指标名称：";
inline constexpr const char* kCalcItemModeLabel = "汇总方式：";
inline constexpr const char* kCalcItemExpressionLabel = "表达式：";
inline constexpr const char* kExpressionEmpty = "表达式不能为空!";
inline constexpr const char* kNameTaken = "填写名称重复";
inline constexpr const char* kAddGroup = "增加分组";
inline constexpr const char* kEditGroup = "编辑分组";
inline constexpr const char* kDeleteGroup = "删除分组";
inline constexpr const char* kAddItem = "增加指标";
inline constexpr const char* kEditItem = "编辑指标";
inline constexpr const char* kDeleteItem = "删除指标";
inline constexpr const char* kExport = "导出";
inline constexpr const char* kImport = "导入";
inline constexpr const char* kClear = "清空";
inline constexpr const char* kExit = "退出";
inline constexpr const char* kGroupCaption = "分组名称";
inline constexpr const char* kGroupLabel = "分组名称:";
inline constexpr const char* kAskDelete = "是否删除";
inline constexpr const char* kTextFiles = "文本文件";
inline constexpr const char* kAskClear = "确定要清空吗?";
inline constexpr const char* kNoItemChosen = "没有选中所需编辑的指标项";
inline constexpr const char* kAskEditItem = "修改计算指标以后可能导致某些公式无效,您确定要编辑吗?";
inline constexpr const char* kNoItemsChosen = "请先选中要删除的指标!";
inline constexpr const char* kAskDeleteItems = "删除计算指标以后可能导致某些公式无效,您确定要删除吗?";
inline constexpr const char* kInfoCaption = "信息";
inline constexpr const char* kExportedTo = "已成功导出到";
inline constexpr const char* kErrorListCaption = "错误信息";
inline constexpr const char* kAskSaveCalcItems = "计算指标已改变,是否保存设置？";

// The detailed audit.
inline constexpr const char* kDetailedAuditCaption = "详细审核";
inline constexpr const char* kDetailedAuditPage1Title = "请选择审核范围和级次";
inline constexpr const char* kDetailedAuditPage1Hint = "系统随后将根据设置进行审核";
inline constexpr const char* kDetailedAuditPage2Title = "请选择审核公式";
inline constexpr const char* kDetailedAuditPage2Hint = "系统随后将根据设置您选择的审核公式进行审核";
inline constexpr const char* kAuditLevelsGroup = "审核级次";
// Together with kAuditLevelsTo it reads as one label, with the highest level number between the
// two.
inline constexpr const char* kAuditLevelsFrom = "审核1到";
inline constexpr const char* kAuditLevelsTo = "级";
inline constexpr const char* kPlausibilityAudit = "合理性审核";
inline constexpr const char* kAuditScopeGroup = "审核范围";
inline constexpr const char* kInnerAudit = "表内审核";
inline constexpr const char* kInterAudit = "表间审核";
inline constexpr const char* kCurrentReport = "当前表";
inline constexpr const char* kWholeSet = "全套表";
inline constexpr const char* kUnitsGroup = "报表户设置";
inline constexpr const char* kAllUnits = "审核全部报表户";
inline constexpr const char* kSelectedUnits = "审核选择的报表户";
inline constexpr const char* kNextPage = "下一步";
inline constexpr const char* kPreviousPage = "上一步";
inline constexpr const char* kStart = "开始";
inline constexpr const char* kCheckAll = "全选";
inline constexpr const char* kCheckNone = "全不选";
inline constexpr const char* kCancel = "取消";
inline constexpr const char* kNoMatchingFormula = "找不到符合条件的审核公式！";
inline constexpr const char* kNoFormulaChosen = "至少选择一条审核公式!";

// The result files.
inline constexpr const char* kResultFile = "审核结果";
inline constexpr const char* kManyUnitsResultFile = "多户审核结果";
inline constexpr const char* kWorkFolder = "Quillstack工作目录";
inline constexpr const char* kAskAppend = "要将审核结果追加到选择的文件中吗？";
inline constexpr const char* kConfirmCaption = "确认";
// The name shown for the *.TXT filter when choosing a result file.
inline constexpr const char* kTextFilter = "文本文件（*.TXT）";

// The windows.
inline constexpr const char* kAuditCaption = "审核";
inline constexpr const char* kDetails = "详细信息";
inline constexpr const char* kSaveResults = "另存结果";
inline constexpr const char* kReaudit = "重新审核";
inline constexpr const char* kPrint = "打印";
inline constexpr const char* kCopy = "复制";
inline constexpr const char* kNoteHint = "审核情况说明";
inline constexpr const char* kNoteLabel = "查看审核公式,填写查看审核说明请按【详细信息】按钮";
inline constexpr const char* kCheckAllCaption = "报表审核结果";
inline constexpr const char* kCheckAllLabel = "下列报表没有通过审核：";
inline constexpr const char* kViewerSave = "保存到文本文件";

}  // namespace qs::audit::texts
