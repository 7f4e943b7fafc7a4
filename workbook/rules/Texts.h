// Texts of the workbook that reach a user, exactly as the system shows them.
#pragma once

namespace qs::workbook {

// Refusals of the edit-permission check, in the order the check runs.
inline constexpr const char* kTaskProtected =
    "当前任务处于保护状态下，不能编辑！\r\n要取消保护状态，请按F5！";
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
inline constexpr const char* kRangeWarning = "您输入的值:%s超过该表元设置的取数范围:%s!";
inline constexpr const char* kNoOleInQuery = "示例查询下不允许编辑OLE文档!";
inline constexpr const char* kCaptionInfo = "信息";
inline constexpr const char* kAuditOk = "审核无误！";

// The task book.
inline constexpr const char* kCannotHideXxb = "不能隐藏信息表!";
inline constexpr const char* kCaptionHint = "提示";
inline constexpr const char* kCaptionConfirm = "确认";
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
inline constexpr const char* kWritableTaxDatasets[] = {"地税", "国税", "外税"};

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
inline constexpr const char* kPdfFilter = "PDF文件 (*.pdf)";

}  // namespace qs::workbook
