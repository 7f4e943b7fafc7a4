// Texts of the data packages and the submit drivers that reach the user, kept together so that they can
// be checked in one place.
#pragma once

namespace qs::packages::texts {

// Version 3.0 packages and their unit iterators.
inline constexpr char kNothingPacked[] = "没有数据被打包!";
// Format: unit id, report name, field name, field width.
inline constexpr char kValueTooWide[] = "在读取%s户的%s表的%s表元的数据时，发现它的长度大于%d个字符";
inline constexpr char kCannotGoToBookmark[] = "can not go to bookmark!";
inline constexpr char kCannotGoToBookmarkList[] = "can not go to bookmark";
inline constexpr char kPacking[] = "正在打包报表户:";
inline constexpr char kPackingReportOf[] = ")的报表";
inline constexpr char kPackingDots[] = ".......";
inline constexpr char kUnitPrefix[] = "报表户:";
inline constexpr char kUnitPacked[] = ")打包完成";

// A head or unit value that would split its line. Format: the key, the value with its breaks shown.
inline constexpr char kLineBreakInValue[] = "数据包中%s的值含有回车或换行符,无法打包:%s";

// Banner packages.
inline constexpr char kNotAValidPackage[] = "this is not a valid package.";

// Submit driver.
inline constexpr char kSummariseFirst[] = "请先汇总,再上报!";
inline constexpr char kChooseTaxKind[] = "省局上报注册单位必须选择国税或者地税!";
inline constexpr char kRoundingOneUnit[] = "舍位平衡状态不能上报多户!";
inline constexpr char kNoUnitToSubmit[] = "没有报表单位的数据可以上报";
inline constexpr char kCannotLocateUser[] = "Can not locate user";
inline constexpr char kCannotLocateUserBang[] = "Can Not Locate User !";
inline constexpr char kPackingData[] = "正在打包数据...";
inline constexpr char kPackingDone[] = "打包完成";
inline constexpr char kPackedCountHead[] = "成功打包";
inline constexpr char kPackedCountTail[] = "户．";
inline constexpr char kIgnored[] = "已忽略.";
inline constexpr char kChangeLogWork[] = "处理修改日志....";
inline constexpr char kAuditRefusedHead[] = "用户：\"";
inline constexpr char kAuditRefusedTail[] = "\"的数据没有通过审核，上报中止！";
inline constexpr char kAuditAskTail[] = "\"的数据没有通过审核，是否上报此用户的数据？";
inline constexpr char kConfirmCaption[] = "请确定";
inline constexpr char kDontAskAgain[] = "以后不再询问";
inline constexpr char kSubmitButton[] = "上报";
inline constexpr char kSkipUnitButton[] = "忽略此户";
inline constexpr char kAbortButton[] = "中止";
inline constexpr char kCancelButton[] = "取消";
inline constexpr char kCheckingUnits[] = "正在检查同户数据集...";
inline constexpr char kChecking[] = "正在检查:";
inline constexpr char kCheckUnitsOk[] = "检查同户数据集OK";
// Format: the menu path in brackets.
inline constexpr char kUnitsDifferMenu[] = "本期上报的报表户与前期不一致,您可以用主菜单%s处理一致后再上报.";
inline constexpr char kUnitsDifferAsk[] = "你确定要上报吗?";
inline constexpr char kUnitsDifferPlain[] = "本期上报的报表户与前期不一致你确定要上报吗?";
inline constexpr char kMenuSeparator[] = "｜";

// Tax file names whose period letter lies outside the range of their kind. Format: the file name.
inline constexpr char kBadPeriodLetter[] = "文件名%s中的期别字母不正确,无法确定报表期!";

// The package loader. A fault of a file reads: the file name, then the fault.
inline constexpr char kBadPackageFile[] = "数据包%s无法装入:%s";
inline constexpr char kBadBanner[] = "非法数据包！";
inline constexpr char kLineTooLong[] = "数据包中有一行长于%d字节";
inline constexpr char kPackageEndsEarly[] = "数据包在%s部分中途结束";
inline constexpr char kStructureMissing[] = "数据包的<data>部分之前没有<structure>部分";
inline constexpr char kBadFieldCount[] = "报表%s的字段数%s不正确";
inline constexpr char kBadUnitLine[] = "报表户行中没有userid:%s";
inline constexpr char kBadRowFields[] = "报表户%s的%s表的一行有%s个值,应有%s个";
inline constexpr char kDamagedZip[] = "压缩数据已损坏或不完整";
inline constexpr char kUnsupportedReportType[] = "Unsurported report type :";
inline constexpr char kReadingStructure[] = "读取数据结构...";
inline constexpr char kReadingReportStructure[] = "正在读取报表结构:";
inline constexpr char kNotADataReport[] = "报表:%s不是合法数据报表无法装入,已被忽略!";
inline constexpr char kMissingReport[] = "不存在的报表:%s,已被忽略!";
inline constexpr char kReadingData[] = "读取数据...";
inline constexpr char kReadDone[] = "读取完毕";
inline constexpr char kPackingTables[] = "正在添加索引请稍后.......";
inline constexpr char kAskChangeLog[] = "您需要导入数据变更日志吗?";
inline constexpr char kDontAsk[] = "不再询问";
inline constexpr char kYesButton[] = "是";
inline constexpr char kNoButton[] = "否";
inline constexpr char kInfoCaption[] = "信息";
inline constexpr char kReadingChangeLog[] = "正在读入数据变更日志请稍后......";
inline constexpr char kChangeLogLogged[] = "读入数据变更日志";
// Format: the padded period, the trimmed REGID, the USERID.
inline constexpr char kChangeLogRecord[] = "变更数据期:%s,注册用户:%s,报表户:%s";
inline constexpr char kCannotWriteTables[] = "无法写入报表数据表:";
inline constexpr char kLongTextTooLong[] = "数据包中的长文本长度%s超出限度";
inline constexpr char kLongTextCut[] = "数据包中长度为%s的长文本不完整";
// Version 3.0 packages read.
inline constexpr char kBadVersion[] = "数据包版本不正确!";
inline constexpr char kBadPackageFormat[] = "非法数据包格式!";
inline constexpr char kXxbRequired[] = "信息表必须导入!";
inline constexpr char kEmptyUnitOrPeriod[] = "数据包中有单位代码为空或者报表期为空的数据";
inline constexpr char kReportTypeMismatch[] = "report type not match!";
inline constexpr char kUnknownReportType[] = "unknown report type :";
inline constexpr char kUnexpectedLine[] = "数据包中有无法识别的行:%s";
// A unit code or upper-unit code that could name a path or could not be kept as it is; the rule follows.
// Format: the code as the package format writes it; the unit id and the upper code.
inline constexpr char kBadUnitCode[] = "报表户代码%s不能装入";
inline constexpr char kBadUpperCode[] = "报表户%s的上级代码%s不能装入";
inline constexpr char kUnitCodeRule[] =
    ":代码不能含有路径分隔符、\"..\"或控制字符,只能含GBK字符,长度不能超过18个字节";
// A value of a date cell that is no date. Format: unit id, report name, cell name, value.
inline constexpr char kNotADate[] = "报表户%s的%s表的%s表元的值\"%s\"不是日期";
// Format: unit id, unit name.
inline constexpr char kReadingUnit[] = "正在读 %s(%s) 的数据...";
// The load driver.
inline constexpr char kLoadButton[] = "装入";
inline constexpr char kIgnoreButton[] = "忽略";
inline constexpr char kImportButton[] = "导入";
inline constexpr char kNoTaskInfo[] = "装入数据包%s无法从数据包中获得任务信息";
inline constexpr char kLoadFailed[] = "使用插件装入数据包%s时出现异常:%s";
inline constexpr char kOtherTaskHead[] = "数据包 ";
inline constexpr char kOtherTaskTail[] = " 不是当前任务的数据,是否装入?";
inline constexpr char kVersionHead[] = "任务版本与";
inline constexpr char kVersionMiddle[] = "不匹配,";
inline constexpr char kVersionTail[] = " 强行装入可能导致装入的数据紊乱,是否强行装入?";
inline constexpr char kLoadingOtherVersion[] = "正准备装入数据包%s到其他版本的任务(标题：%s)";
inline constexpr char kLoadingOtherVersionTail[] = "中...";
inline constexpr char kTaskNotFound[] = "装入数据包%s无法找到任务(guid:%s;majorversion:%s)";
inline constexpr char kForceLoad[] =
    "任务版本和数据包%s不一致:\r\n本任务 GUID=%s\r\nmajorversion=%s\r\n\r\n任务包 "
    "GUID=%s\r\nmajorversion=%s\r\n是否强行读入?";
inline constexpr char kPackageIgnored[] = "数据包%s被忽略!";
inline constexpr char kUserQuoteHead[] = "用户：\"";
inline constexpr char kOtherPeriodTail[] = "\"的数据不是当前报表期的数据，是否装入？";
inline constexpr char kExistsTail[] = "\"的数据已存在，是否装入此单位的数据？";
inline constexpr char kUserPrefix[] = "用户";
inline constexpr char kNotInListTail[] = "不在报表户列表中,拒绝载入！";
inline constexpr char kNameConflictNotBuilt[] = "单位名称冲突对话框尚未实现,无法装入名称不一致的单位";
inline constexpr char kBadBackData[] = "错误的退回清单格式！";
// The unit-name conflict dialog. Format: the package's unit name.
inline constexpr char kConflictCaption[] = "单位名称冲突";
inline constexpr char kConflictMessage[] = "数据包中的单位名称(%s)与报表户清单中的内容不一致，请选择:";
inline constexpr char kConflictNameLabel[] = "单位名称：";
inline constexpr char kConflictLoadRadio[] = "装入此单位数据";
inline constexpr char kConflictDropRadio[] = "不装入此单位数据";
inline constexpr char kConflictOk[] = "确定";
inline constexpr char kConflictAbort[] = "终止";
inline constexpr char kEnterUnitName[] = "请输入单位名称！";
inline constexpr char kEnterUnitCode[] = "请输入单位代码！";
// The bad-package dialog.
inline constexpr char kBadPackagesCaption[] = "非法数据包";
inline constexpr char kMoveTo[] = "移动到...";
inline constexpr char kClose[] = "关闭";
inline constexpr char kSummaryUnitAdded[] = "自动添加汇总户:";
// Tax text files.
inline constexpr char kReportNotFound[] = "找不到报表:";
inline constexpr char kReportIgnored[] = "已被忽略!";
// Format: the line (its first 200 characters).
inline constexpr char kTaxLineSkipped[] = "文本数据文件中无法识别的行已跳过:%s";

// The return-list wizard.
inline constexpr char kLoadBackCaption[] = "装入退回清单";
inline constexpr char kBackListFilter[] = "数据退回文件(*.QYM)";
inline constexpr char kLoadWholeBackList[] = "读入退回清单中包含的数据";
inline constexpr char kChooseBackList[] = "请选择需要载入的数据退回清单!";
inline constexpr char kChosenFileHead[] = "您选择的文件:";
inline constexpr char kChosenFileMissing[] = "不存在!";
inline constexpr char kNotAPackage[] = "不合法的数据包!";
inline constexpr char kLoadingHead[] = "正在装入 ";
inline constexpr char kLoadingTail[] = " 的数据...";
inline constexpr char kLoadedHead[] = "成功装入 ";
inline constexpr char kLoadedTail[] = " 的数据";
inline constexpr char kCancelRunningLoad[] = "是否取消正在进行的操作？";

// The data split.
inline constexpr char kExportTo[] = "导出到";
inline constexpr char kMakingPackages[] = "正在生成数据包...";
// Format: the number of files.
inline constexpr char kPackagesMade[] = "成功生成%d个数据包!";
inline constexpr char kNoUnitCodeCell[] = "找不到单位代码表元!";

}  // namespace qs::packages::texts
