// Every text of the datasets that reaches a user, exactly as users know it.
#pragma once

namespace qs::units::datasets::texts {

// Names
inline constexpr char kBadIdentifier[] =
    "必须输入有效的标志符！\r\n首字母不能为数字!\r\n不能包含以下字符/\\:*?\"<>|";
inline constexpr char kNameTaken[] = "已被系统使用！";
inline constexpr char kBadFolderName[] = "数据集名称不能作为文件夹名：";
inline constexpr char kDefaultDatasetBase[] = "数据集";
inline constexpr char kDefaultSameUnitBase[] = "同户数据集";
inline constexpr char kMainDatasetCaption[] = "主数据集";
inline constexpr char kSameAsSource[] = "不能把数据集复制到它自己：";

// Deleting
inline constexpr char kInUseCannotDelete[] = "正在使用无法删除!";

// Copying and merging
inline constexpr char kOnlySummaryNode[] = "只能拷贝汇总节点的数据集！";
inline constexpr char kCopyTitle[] = "复制数据集";
// Ends with no space or punctuation, so whatever is joined after it follows directly.
inline constexpr char kDoing[] = "正在";
inline constexpr char kMerging[] = "正在合并数据集";
// kOverwriteBefore ends with an opening quote and kOverwriteAfter starts with the closing one, so
// whatever is put between them appears quoted.
inline constexpr char kOverwriteBefore[] = "用户：\"";
inline constexpr char kOverwriteAfter[] = "\"的数据存在，是否覆盖此用户的数据？";
inline constexpr char kConfirmCaption[] = "请确定";
inline constexpr char kDontAskAgain[] = "以后不再询问";
inline constexpr char kOverwrite[] = "覆盖";
inline constexpr char kIgnore[] = "忽略";

// Same-unit datasets
inline constexpr char kLinkedBefore[] = "关联数据集:";
inline constexpr char kLinkedAfter[] = "不存在!";
inline constexpr char kBuildingSameUnit[] = "正在生成同户数据集...";
// kScanning and kScanRecords have no spaces at their ends, so any word joined between them sits
// flush against both.
inline constexpr char kScanning[] = "正在扫描";
inline constexpr char kScanRecords[] = "记录...";
inline constexpr char kCopyingRecords[] = "正在拷贝记录...";
// The one English text here; like the rest it is kept word for word as users see it.
inline constexpr char kFieldMissing[] = "Can not Find field:";
inline constexpr char kEmptyPeriodBefore[] = "报表期";
inline constexpr char kEmptyPeriodAfter[] = "没有报表户，无法生成同户数据集！";

// Sending to a longer period
inline constexpr char kProcessing[] = "正在处理...";
inline constexpr char kPeriodsIncompatible[] = "报表期不兼容!";
inline constexpr char kStructureDiffers[] = "源任务和目的任务数据结构不相同!";
inline constexpr char kSameTask[] = "源任务和目的任务不能相同!";
inline constexpr char kChooseTask[] = "请先选择任务！";
inline constexpr char kSent[] = "发送成功!";

}  // namespace qs::units::datasets::texts
