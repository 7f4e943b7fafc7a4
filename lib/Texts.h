// Texts of the common library shown to users or carried in its error messages, kept together so that
// they can be checked in one place.
#pragma once

namespace qs::lib::texts {

// Elapsed-time units of progress displays.
inline constexpr const char* kSecond = "秒";
inline constexpr const char* kMinute = "分";
inline constexpr const char* kHour = "小时";

// Stream readers.
inline constexpr const char* kEofLine = "Eof!";
inline constexpr const char* kEof = "Eof";
inline constexpr const char* kNotFindPrefix = "not find ";

// The built-in first audit item of every report.
inline constexpr const char* kBuiltinAuditFormula = "检查非空表元!";
inline constexpr const char* kBuiltinAuditNote = "至少有一个非空表元为空!";

// Integer list.
inline constexpr const char* kListIndexError = "List index out of bounds (%d)";
inline constexpr const char* kListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* kListCountError = "List count out of bounds (%d)";
inline constexpr const char* kListDuplicates = "list does not allow duplicates";

// In-memory table.
inline constexpr const char* kMemTableState = "can not perform this operation at this state!";
inline constexpr const char* kMemTableFieldType = "field type do not match!";

// Ciphers (numbers are inserted between the two halves).
inline constexpr const char* kKeyTooShortBefore = "Key must be at least ";
inline constexpr const char* kKeyTooShortAfter = " bytes long.";
inline constexpr const char* kNotMultipleBefore = "Ciphertext is not a multiple of ";
inline constexpr const char* kNotMultipleAfter = " bytes.";
inline constexpr const char* kStreamNotMultipleBefore = "Ciphertext length is not a multiple of ";
inline constexpr const char* kStreamNotMultipleAfter = ".";
inline constexpr const char* kBadScramblerKey = "The password key must be 16 hexadecimal digits.";

// The strict integer conversion.
inline constexpr const char* kNotValidIntegerBefore = "'";
inline constexpr const char* kNotValidIntegerAfter = "' is not a valid integer value";

// The period dialogs.
inline constexpr const char* kSelectBbqCaption = "选择报表期";
inline constexpr const char* kSelectAll = "全选";
inline constexpr const char* kSelectNone = "全不选";
inline constexpr const char* kOkCaption = "确定";
inline constexpr const char* kCancelCaption = "取消";
inline constexpr const char* kAtLeastOneBbq = "至少选择一个报表期!";
inline constexpr const char* kAddBbqCaption = "新增报表期";
inline constexpr const char* kBbqLabel = "报表期:";
inline constexpr const char* kAddBbqHint = "要快速翻动请按住上下箭头键不放";
inline constexpr const char* kEnterBbq = "请输入报表期！";
inline constexpr const char* kBbqExists = "报表期已存在！";

// Printing files through the print system.
inline constexpr const char* kNoPrintSystem = "找不到打印系统(lp)，不能打印!";
inline constexpr const char* kPrintRefused = "打印失败:";

// Report periods: the names of the period kinds, indexed by the kind number.
inline constexpr const char* kBbqKindNames[] = {
    "年报", "月报", "季报", "半年报", "半月报", "旬报", "周报", "日报", "任意报", "五日报", "年周报",
};

// Report periods: the pieces of a caption.
inline constexpr const char* kCapYear = "年";
inline constexpr const char* kCapMonth = "月";
inline constexpr const char* kCapDay = "日";
inline constexpr const char* kCapNo = "第";
inline constexpr const char* kCapQuarter = "季度";
inline constexpr const char* kCapWeek = "周";
inline constexpr const char* kCapPeriod = "期";
inline constexpr const char* kCapFirstHalfYear = "上半年";
inline constexpr const char* kCapSecondHalfYear = "下半年";
inline constexpr const char* kCapFirstHalfMonth = "上半月";
inline constexpr const char* kCapSecondHalfMonth = "下半月";
inline constexpr const char* kCapTenDays[] = {"上旬", "中旬", "下旬"};
inline constexpr const char* kCapWeeksOfMonth[] = {"第一周", "第二周", "第三周", "第四周", "第五周"};
inline constexpr const char* kCapDaySpanTo = "日-";
inline constexpr const char* kCapToMonthEnd = "26日-月末";

// Report periods: the names of the pieces for column and level headers.
inline constexpr const char* kPartYear = "年份";
inline constexpr const char* kPartYearShort = "年";
inline constexpr const char* kPartMonth = "月份";
inline constexpr const char* kPartQuarter = "季度";
inline constexpr const char* kPartHalfYear = "上/下半年";
inline constexpr const char* kPartHalfMonth = "上/下半月";
inline constexpr const char* kPartTenDays = "旬";
inline constexpr const char* kPartWeek = "周";
inline constexpr const char* kPartDay = "日";
inline constexpr const char* kPartPeriod = "期";
inline constexpr const char* kPartFiveDays = "5日";

// Period ranges relative to the current period, in the order of the analysis options' range box.
inline constexpr const char* kBbqRangeNames[] = {
    "本年度", "本月", "本季度", "上期", "上季度", "上半年", "下半年", "上半月", "下半月", "本旬",
};

// Sending data into the period of a task whose period kind is not a coarser one.
inline constexpr const char* kBbqIncompatible = "报表期不兼容!";
// A period code that names no period of its kind; the code follows.
inline constexpr const char* kBbqInvalid = "报表期不正确:";

// Amounts in Chinese numerals.
inline constexpr const char* kAmountDigitsUpper[] = {"零", "壹", "贰", "叁", "肆",
                                                     "伍", "陆", "柒", "捌", "玖"};
inline constexpr const char* kAmountDigitsLower[] = {"零", "一", "二", "三", "四",
                                                     "五", "六", "七", "八", "九"};
inline constexpr const char* kAmountPlacesUpper[] = {"", "拾", "佰", "仟"};
inline constexpr const char* kAmountPlacesLower[] = {"", "十", "百", "千"};
inline constexpr const char* kAmountWan = "万";
inline constexpr const char* kAmountYi = "亿";
inline constexpr const char* kAmountYuan = "元";
inline constexpr const char* kAmountJiao = "角";
inline constexpr const char* kAmountFen = "分";
inline constexpr const char* kAmountZeroYuan = "零元";
inline constexpr const char* kAmountNegative = "负--";

// Files and folders.
inline constexpr const char* kCanNotCreateFile = "can not create file :";
inline constexpr const char* kCanNotWriteFile = "can not write file :";
inline constexpr const char* kTooManyTempFiles = "%s下的临时文件过多！";
inline constexpr const char* kLessThan1M = "小于1M";

// Configuration files beside the program.
inline constexpr const char* kConfigNotSaved = "配置文件保存失败：\r\n";
// Start-up pictures.
inline constexpr const char* kCannotLoadPicture = "Cannot load picture ";

// Defaults of "system.cfg" keys: "Menu" and "GD_CODENAME".
inline constexpr const char* kDefaultMenuName = "StandardMenu";
inline constexpr const char* kDefaultGdCodeName = "监控属性";

// The progress object and its wait window.
inline constexpr const char* kCancel = "cancel";  // the text of the cancel exception
inline constexpr const char* kEstimatePrefix = "估计剩余时间：";
inline constexpr const char* kWaitCaption = "正在汇总...";
inline constexpr const char* kElapsedLabel = "已经花费时间：";
inline constexpr const char* kCounterLabel = "处理记录条数：";
inline constexpr const char* kAbortButton = "终止";
inline constexpr const char* kAskAbortText = "您确实希望终止吗？";
inline constexpr const char* kAskAbortCaption = "确认终止";

// Archives.
inline constexpr const char* kNotExists = " not Exists!";
inline constexpr const char* kTooLargeForArchive = " is too large for the archive!";
inline constexpr const char* kNotAnArchive = "此文件不是一个压缩文件";
inline constexpr const char* kUnzipSizeIncorrect = "unzip error,file size incorrect!";
inline constexpr const char* kArchiveTruncated = "unzip error,archive truncated!";
inline constexpr const char* kArchiveDamaged = "unzip error,archive damaged!";
// An archive from outside holds more entries or more bytes than its reader allows.
inline constexpr const char* kArchiveTooLarge = "压缩包中的文件过多或过大,拒绝解压!";
inline constexpr const char* kCannotCreateFolder = "无法创建目录:";
inline constexpr const char* kZipping = "正在压缩文件...";
inline constexpr const char* kUnzipping = "正在解压缩包...";
inline constexpr const char* kUnzipDone = "解压缩包完毕";
inline constexpr const char* kUnzipLogBefore = "解压缩";
inline constexpr const char* kUnzipLogAfter = "OK";
inline constexpr const char* kZlibInitFailed = "zlib: initialisation failed";
inline constexpr const char* kZlibCompressFailed = "zlib: compression failed";
inline constexpr const char* kZlibWriteOnly = "zlib: a compression stream cannot be read";
inline constexpr const char* kZlibReadOnly = "zlib: a decompression stream cannot be written";
inline constexpr const char* kZlibNoSeek = "zlib: the stream cannot seek";

}  // namespace qs::lib::texts
