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

// The result files.
inline constexpr const char* kResultFile = "审核结果";
inline constexpr const char* kManyUnitsResultFile = "多户审核结果";
inline constexpr const char* kWorkFolder = "Quillstack工作目录";
inline constexpr const char* kAskAppend = "要将审核结果追加到选择的文件中吗？";
inline constexpr const char* kConfirmCaption = "确认";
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
