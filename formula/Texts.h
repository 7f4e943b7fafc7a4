// The texts the formula language shows, kept together.
#pragma once

namespace qs::formula::texts {

// kBoxCaption through kAnalysisErrorSuffix are fragments: the Prefix and Suffix pieces each carry
// the text for one side of a name only, so editing one piece changes every message built from it.
inline constexpr const char* kBoxCaption = "公式分析";
inline constexpr const char* kFoundErrorSuffix = "中发现错误！";
inline constexpr const char* kReportPrefix = "报表";
inline constexpr const char* kIn = "中";
inline constexpr const char* kAnalysisErrorSuffix = "的公式分析中发现错误！";

// Each Pre and Post pair holds the two sides of one message, Pre + item + Post, with no spacing of
// its own. The item goes between them, such as an indicator name, a character position or a
// function name.
inline constexpr const char* kCalcItemPre = "计算指标：";
inline constexpr const char* kCalcItemMissingPost = "并不存在！";
inline constexpr const char* kCalcItemCyclePost = "循环引用了自身！";
// The \" escapes put literal double-quote characters into the text; an unescaped quote here would
// end the literal.
inline constexpr const char* kUnmatched = "公式非法，可能是\"、%或# 不匹配！";
inline constexpr const char* kIllegalCharPre = "在公式的第";
inline constexpr const char* kIllegalCharPost = "个字符处有非法字符！";
inline constexpr const char* kIllegalSymbol = "公式中有非法符号！";
inline constexpr const char* kDateYear = "公式中日期常量的年份请用四位表示！";
inline constexpr const char* kDateInvalid = "公式中的日期常量非法！";
inline constexpr const char* kPrevSymbol = "向前表元符号(@)非法！";
inline constexpr const char* kPrevRef = "向前引用表元(@)有错！";
inline constexpr const char* kRangeSymbol = "表元数组符号(:)非法！";
inline constexpr const char* kRangeInvalid = "公式中表元数组非法！";
inline constexpr const char* kXxbRef = "任务内的变长表、统计分析表表元不能参与其他报表的公式运算！";

inline constexpr const char* kIllegalContent = "公式中出现非法的内容：";
inline constexpr const char* kPcPlanar = "变长表PC函数只能从本表取数!";
inline constexpr const char* kPcBasic = "基本表PC函数只能从基本表取数!";
inline constexpr const char* kPcExpr = "PC函数内表达式有误";
inline constexpr const char* kStatRangePre = "公式非法：统计分析表中不能含外表表元数组（";
inline constexpr const char* kStatCellPre = "公式非法：统计分析表中不能含外表表元（";
inline constexpr const char* kSingleTablePre = "公式非法：单表或单表任务中不能有表间引用（";
// kRefPost starts with the full-width closing bracket that matches the full-width opening bracket
// ending kStatRangePre, kStatCellPre and kSingleTablePre, so it closes any of those three
// messages.
inline constexpr const char* kRefPost = "）！";
inline constexpr const char* kRangeEnds = "表元数组内起止表元非法！";
inline constexpr const char* kRangeTypesPre = "公式非法：表元数组";
inline constexpr const char* kRangeTypesPost = "内的表元数据类型不一致！";
inline constexpr const char* kPlanarPrev = "变长表中不能含向前表元！";
inline constexpr const char* kFuncDefPre = "公式非法：函数";
inline constexpr const char* kFuncDefPost = "定义有误！";
inline constexpr const char* kParenError = "公式非法：括弧\"()\"错误！";
inline constexpr const char* kEmptyParen = "公式非法：()错误！";
inline constexpr const char* kParenMismatch = "公式非法：括号不匹配！";
inline constexpr const char* kComma = "公式非法：\",\"的位置不对！";
inline constexpr const char* kOperandKind = "操作数的项目类型非法！";
// kIllegalPre has no closing part of its own; kOperandsPost and kArgsPost below are suffixes of
// the same shape.
inline constexpr const char* kIllegalPre = "公式非法：";
inline constexpr const char* kOperandsPost = "的操作数个数或类型不对！";
inline constexpr const char* kIfTypes = "公式非法：IF函数中两个侯选参数的类型不一致！";
inline constexpr const char* kFuncRange = "函数中非法的表元数组！";
inline constexpr const char* kArgsPost = "的参数个数或参数类型不匹配！";
inline constexpr const char* kIllegal = "公式非法！";
// kClausePre ends and kClausePost begins with a space, which sets the clause text apart from the
// words around it.
inline constexpr const char* kClausePre = "公式子句 ";
inline constexpr const char* kClausePost = " 不正确！";

inline constexpr const char* kRangeCellsPre = "表元数组";
inline constexpr const char* kRangeCellsPost = "内起止表元非法！";
inline constexpr const char* kPercentCaption = "统计指标";
// The \r\n is a CR LF pair, so the allowed forms appear on a line of their own; the break is part
// of the text.
inline constexpr const char* kPercentForm =
    "求百分比的指标不符合要求，允许的模式为：\r\nExp1 / Exp2   或则   Exp1 / Exp2 * 100";

// CompareValues joins these around its type letter as Pre + letter + Post; for the letter X this
// reads compare not surported type "X"!.
inline constexpr const char* kCompareUnsupportedPre = "compare not surported type \"";
inline constexpr const char* kCompareUnsupportedPost = "\"!";
inline constexpr const char* kParseString = "无法分析字符串";
inline constexpr const char* kParseDate = "无法分析日期常量";

// The evaluator.
inline constexpr const char* kNoSuchCell = "no such cell: ";
inline constexpr const char* kEvalSequenceError = "表公式求值序列有错误!请重新编辑任务";

// The built-in functions.
inline constexpr const char* kReptTooMany = "计算REPT时重复次数太多,最大100!";
// Rept raises kReptTooMany only when the count is above this limit, so exactly 100 repetitions are
// allowed; a count of zero or less yields the empty text.
inline constexpr int kReptLimit = 100;
inline constexpr const char* kDeadLock = "dead Lock!";
inline constexpr const char* kNegative = "负";

// The tree calculator.
inline constexpr const char* kFuncNotSupported = "Not surported function:";
inline constexpr const char* kCellObjNotFound = "can not find cellobj:";
inline constexpr const char* kClauseImpossible = "imposiable!";
inline constexpr const char* kNoSumifParser = "can not find parser when parse sumif";
inline constexpr const char* kNoCountifParser = "can not find parser when parse countif";
inline constexpr const char* kPlanarKeyError = "变长表关键字定义错误!";
// kInvalidFloat is raised by Checked for a NaN or infinite result, by RoundEven for a value
// outside the 64-bit range, and by DecimalRound when a number does not read back. FormatNumber
// turns such failures into its format text instead.
inline constexpr const char* kInvalidFloat = "Invalid floating point operation";
// Mod raises kDivisionByZero for a zero divisor, and Variance raises it for an empty argument
// list; the division operator yields null instead.
inline constexpr const char* kDivisionByZero = "Division by zero";
// MakeDate raises kInvalidDate when the year, month and day form no date, e.g. month 13 or
// February 30.
inline constexpr const char* kInvalidDate = "Invalid argument to date encode";
// QuarterOfMonth raises kNotAnInteger when its trimmed argument does not read as a 32-bit integer.
inline constexpr const char* kNotAnInteger = "is not a valid integer value";
// A value provider kept past the closing of its task (or the freeing of its report).
inline constexpr const char* kProviderClosed = "取数报表已关闭，请重新打开任务后再计算";

// The audit.
inline constexpr const char* kAuditCaption = "审核公式:";
inline constexpr const char* kAuditFormulaSuffix = "审核公式";
inline constexpr const char* kUnitCodeCaption = "单位代码";
inline constexpr const char* kStrictMark = "●";
inline constexpr const char* kMark = "▲";
inline constexpr const char* kRangeCode = "CHECKRANGE";
inline constexpr const char* kRangeInfo = "表元的值超过取值范围!";
// kDifferencePre, kLeftSide and kRightSide each end with a full-width colon and carry no value of
// their own.
inline constexpr const char* kDifferencePre = "左右差额：";
inline constexpr const char* kLeftSide = "公式左边：";
inline constexpr const char* kRightSide = "公式右边：";
// kFormulaPart begins with a space, where kAuditCaption does not.
inline constexpr const char* kFormulaPart = " 审核公式:";
inline constexpr const char* kAuditResultCaption = "审核结果：";
inline constexpr const char* kAuditOk = "审核无误！";
// The audit result viewer of a batch audit, and what stands in for the summary and the rounding balance
// until the audit subsystem provides them.
inline constexpr const char* kAuditViewerCaption = "审核结果";
inline constexpr const char* kHintCaption = "提示";
inline constexpr const char* kBalanceUnavailable = "本程序尚未提供舍位平衡功能，数据没有重新平衡。";
// kBatchUnclosed, kBatchEmptyCell and kBatchBadRange end with a colon and a space, leaving the
// formula or part to be appended. kBatchCountPre and kBatchCountPost wrap the formula instead,
// with the Post half starting at the colon.
inline constexpr const char* kBatchUnclosed = "batch formula without \"]\": ";
inline constexpr const char* kBatchEmptyCell = "batch part with an empty cell: ";
inline constexpr const char* kBatchBadRange = "batch part with a range that names no cells: ";
inline constexpr const char* kBatchCountPre = "batch formula ";
inline constexpr const char* kBatchCountPost = ": a part holds fewer cells than the first";

}  // namespace qs::formula::texts
