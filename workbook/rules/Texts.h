// Texts of the workbook that reach a user, exactly as the system shows them.
#pragma once

namespace qs::workbook {

// Refusals of the edit-permission check, in the order the check runs.
inline constexpr const char* kTaskProtected =
    "当前任务处于保护状态下，不能编辑！\r\n要取消保护状态，请按F5！";
// Each text is shown verbatim, with its full-width punctuation, so any edit changes what users
// read.
inline constexpr const char* kReadOnlyUser = "只读用户，不能编辑！";
inline constexpr const char* kReadOnlyDataset = "只读数据集，不能编辑！";
inline constexpr const char* kReadOnlyState = "只读状态，不能编辑！";
inline constexpr const char* kNoPeriod = "请先增加报表期！";
inline constexpr const char* kNoUnit = "请先点击工具栏上的“录入”按钮增加一套报表！";
inline constexpr const char* kAnalysisAreaCell = "分析区内表元，不允许输入！";
inline constexpr const char* kSummaryReport = "汇总报表，不允许输入！";
inline constexpr const char* kSubTotalRows = "罗列下级合计行汇总表不允许修改!";

// Cell entry.
inline constexpr const char* kEntryUndo = "录入数据";
// A printf-style format with two %s slots, whose arguments are passed as C strings in slot order.
inline constexpr const char* kRangeWarning = "您输入的值:%s超过该表元设置的取数范围:%s!";
inline constexpr const char* kNoOleInQuery = "示例查询下不允许编辑OLE文档!";
inline constexpr const char* kCaptionInfo = "信息";
inline constexpr const char* kAuditOk = "审核无误！";

// The task book.
inline constexpr const char* kCannotHideXxb = "不能隐藏信息表!";
inline constexpr const char* kCaptionHint = "提示";
inline constexpr const char* kCaptionConfirm = "确认";
// kReadOnlyCannotKeep ends with a comma that kCannotBeSaved completes, so joined they read as one
// sentence.
inline constexpr const char* kAskKeepAnalysis = "是否保存";
inline constexpr const char* kReadOnlyCannotKeep = "您是只读用户,";
inline constexpr const char* kCannotBeSaved = "将无法保存!";
inline constexpr const char* kTipUnitList = "显示/隐藏报表户窗口";
inline constexpr const char* kTipSelectReport = "选择报表";
inline constexpr const char* kTipSelectAll = "全选/取消全选";
inline constexpr const char* kTipQbeWindow = "显示/隐藏示例查询窗口";
inline constexpr const char* kTipInstructions = "单击这里显示填报说明";
inline constexpr const char* kTabError = "tab error!";
inline constexpr const char* kNotImplemented = "not implemented!";
inline constexpr const char* kAuditMarkHint = "双击修改合理性审核标记";

// The dataset of rounding-balance data, and the tax-authority datasets that stay writable.
inline constexpr const char* kBalanceDataset = "Main_PH";
// The array's size comes from its initializer, so adding a name changes the count any loop over it
// sees.
inline constexpr const char* kWritableTaxDatasets[] = {"地税", "国税", "外税"};

// Copy, paste and clear.
inline constexpr const char* kOleNoClipboard = "OLE表元不支持复制、粘贴、剪切!";
inline constexpr const char* kUndoPasteText = "粘贴文字";
inline constexpr const char* kUndoChangeData = "修改数据";

// Saving, calculating, deleting and auditing report sets.
inline constexpr const char* kUnitCycle = "发现上下级关系形成循环！";
inline constexpr const char* kNotEmpty = "不能为空！";
inline constexpr const char* kCellWord = "表元";
inline constexpr const char* kAskSaveChanged = "数据已经修改，是否保存?";
inline constexpr const char* kCaptionSure = "请确定";
// kCalculating and kAuditing end with an open parenthesis. The matching close parenthesis arrives
// with kSetsSuffix after the inserted count.
inline constexpr const char* kCalculating = "正在计算(共有";
inline constexpr const char* kCalculatingPlain = "正在计算...";
// kSelectCalcPrefix and kSelectCalcSuffix enclose a count with no separator, so the number is
// inserted directly between them.
inline constexpr const char* kSelectCalcPrefix = "共有";
inline constexpr const char* kSelectCalcSuffix = "套报表正在计算,请稍候...";
inline constexpr const char* kAuditing = "正在审核(共有";
inline constexpr const char* kSetsSuffix = "套报表)...";
inline constexpr const char* kDeleting = "正在删除...";
// Contains CRLF line breaks, including a trailing one.
inline constexpr const char* kDeleteRowHint =
    "该按扭是用来删除全套报表的。如果要删除变长表的一行，\r\n请按键盘Ctrl+Delete。\r\n";
inline constexpr const char* kAskDeleteNewUnit = "确定要删除新增用户的的全套报表吗？";
// kAskDelete is an opening fragment. The three texts after it are alternative endings, each
// continuing where the inserted text ends.
inline constexpr const char* kAskDelete = "确定要删除";
inline constexpr const char* kAskDeleteSets = "的全套报表吗？";
inline constexpr const char* kAskDeleteReattach = "的全套报表并将他的下级单位作为其上级的下级吗？";
inline constexpr const char* kAskDeleteWithSubs = "及其所有下级单位的全套报表吗？";
// kAskDeleteSelected and kAskDeleteSelectedTail likewise enclose an inserted count.
inline constexpr const char* kAskDeleteSelected = "确定要删除选择的";
inline constexpr const char* kAskDeleteSelectedTail = "个报表户的全套报表吗？";
inline constexpr const char* kRowsFailed = "至少有一行数据没通过审核！";
inline constexpr const char* kAskShowAudit = "审核未通过，要看审核信息吗？";
inline constexpr const char* kAuditResultCaption = "审核结果：";
inline constexpr const char* kCaptionAudit = "审核";
inline constexpr const char* kBalanceAuditCurrentOnly = "舍位平衡状态下只能审核当前报表!";
inline constexpr const char* kCaptionBatchAuditOptions = "成批审核选项";
// One long message built by adjacent literal concatenation. CRLF pairs separate its option
// paragraphs, and ideographic spaces indent them.
inline constexpr const char* kAskListAllFailures =
    "是否自动列出所有未通过的审核条目?\r\n———————————————————————————————\r\n**如果您选择“是”：\r\n"
    "　　系统将自动列出所有未通过审核的详细信息，包括公式和提示。这种方式可能会花费更多时间。\r\n\r\n"
    "**如果您选择“否”：\r\n"
    "　　系统将只在审核后自动列出所有未通过审核的单位；若您想查看每一户的审核明细，则可以选中该户后按审核按钮"
    "。"
    "\r\n\r\n**如果您选择“取消”：\r\n　　系统将终止当前操作。";
// kFailedSetsHead and kFailedSetsTail enclose a count, in the same way as the calculation texts.
inline constexpr const char* kFailedSetsHead = "共有";
inline constexpr const char* kFailedSetsTail = "套报表没有通过审核!";
inline constexpr const char* kCaptionBatchAuditResult = "成批审核结果";
inline constexpr const char* kListFailedUnits = "在报表户列表中列出未通过审核的报表户";
inline constexpr const char* kViewAuditResults = "立即查看审核结果";
// Wrapped in the same full-width bracket pair that TabCaption puts around a selected tab.
inline constexpr const char* kFailedUnitsFilter = "【未通过审核】";
// Begins with a colon, so it is meant to follow directly after another text.
inline constexpr const char* kPlanarRowsFailed = ":至少有一行变长表数据没有通过审核!";
inline constexpr const char* kFailedRowKeys = " 审核不通过的行的关键字值如下：";
inline constexpr const char* kLeftSide = "公式左边：";
inline constexpr const char* kRightSide = "公式右边：";
// Ends with a space after the full-width semicolon, which separates the formula sides when they
// are joined.
inline constexpr const char* kSideEnd = "； ";
inline constexpr const char* kRelatedIndicators = "相关指标：";
inline constexpr const char* kReason = "原因:";

}  // namespace qs::workbook

namespace qs::workbook {

// Printing.
inline constexpr const char* kPrinterAccessFailed = "访问打印机失败！";
inline constexpr const char* kPrintFailed = "打印失败，请检查打印机是否连通！";
inline constexpr const char* kBatchPrintFailed = "打印失败，请检查打印机是否连通！?";
inline constexpr const char* kNoReportToPrint = "No Report to Print!";
inline constexpr const char* kAndOtherReports = "等报表";
inline constexpr const char* kInvalidPrintRange = "打印范围无效！";
inline constexpr const char* kPrintToFile = "打印到文件";
// A file-dialog filter in Qt's "description (*.pattern)" form.
inline constexpr const char* kPdfFilter = "PDF文件 (*.pdf)";

}  // namespace qs::workbook

namespace qs::workbook {

// Cell properties and borders.
inline constexpr const char* kCellPropCaption = "表元属性";
inline constexpr const char* kCellPropSaveQuestion = "表元某些属性已修改,要保存吗?";
// kDecimalsRangeHead and kDecimalsRangeTail enclose an inserted number.
inline constexpr const char* kDecimalsRangeHead = "小数位数只能在0和";
inline constexpr const char* kDecimalsRangeTail = "之间!";
inline constexpr const char* kMemoCaption = "编辑";
inline constexpr const char* kEnumItemsCaption = "枚举输入";
inline constexpr const char* kBorderCaption = "编辑边框";
// The same texts as the buttons built in AdjustCells.cpp, which uses its own literals, so a change
// here does not reach that dialog.
inline constexpr const char* kButtonOk = "确定";
inline constexpr const char* kButtonCancel = "取消";

// The grid of variable-length reports.
inline constexpr const char* kGridSubtotal = "小计";
inline constexpr const char* kGridCodeEmpty = "代码表元不能为空！";
// The prefix and suffix pairs in this group enclose a cell name, code or count inserted between
// them.
inline constexpr const char* kGridKeyCellPrefix = "关键字表元";
inline constexpr const char* kGridKeyCellSuffix = "不能为空！";
inline constexpr const char* kGridCodeExists = "代码已存在！";
inline constexpr const char* kGridUnitCodePrefix = "单位代码表元";
inline constexpr const char* kGridUnitCodeExistsPrefix = "单位代码:";
inline constexpr const char* kGridUnitCodeExistsSuffix = "已存在！";
inline constexpr const char* kGridRecordUnreachable = "error:1111";
inline constexpr const char* kGridSubtotalNotDeleted = "小计行不能被删除！";
inline constexpr const char* kGridConfirmDeletePrefix = "你确实要删除选择的";
inline constexpr const char* kGridConfirmDeleteSuffix = "条记录吗?";
// Same text as kCaptionSure, kept as a separate constant for the grid.
inline constexpr const char* kGridConfirmCaption = "请确定";
inline constexpr const char* kGridInsertHint = "单击插入新的数据行";

}  // namespace qs::workbook
