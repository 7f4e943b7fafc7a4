// Texts of the report model that reach the user, kept together so that they can be checked in one place.
#pragma once

namespace qs::api::texts {

// Code dictionary.
inline constexpr char kCodeGroupNotFound[] = "没有找到代码组:";
inline constexpr char kCodeTooManyLevels[] = "A code table has at most 10 levels.";

// Typed field access (storage failures are English).
inline constexpr char kLockRequired[] = "Lock Required.";
inline constexpr char kInvalidFieldName[] = "invalid field name!";
inline constexpr char kTypeMismatch[] = "Type Mismatch: ";
inline constexpr char kNotDateField[] = " is not a date or date/time field.";
inline constexpr char kNotNumber[] = " is not a number: ";

// Task registry.
inline constexpr char kTaskVersionExists[] = "已经存在该版本任务:";

// Related tasks.
inline constexpr char kRelTaskFieldEmpty[] = "任何项目不能为空！";
inline constexpr char kRelTaskAliasExists[] = "该任务别名已存在！";
inline constexpr char kRelTaskExists[] = "该任务或该任务的派生任务已在关联任务列表中！";

// Report data tables (the table component and ITable).
inline constexpr char kBadFieldPrefix[] = "严重数据库错误(非法字段:";
inline constexpr char kBadFieldSuffix[] = ")!";
inline constexpr char kAppendStartFailed[] = "AppendStart failed.";
inline constexpr char kUniqueKeyViolation[] = "Unique key violation.";
inline constexpr char kAppendFailed[] = "Append failed: ";
inline constexpr char kTagNotFoundPrefix[] = "The Index Tag ";
inline constexpr char kTagNotFoundSuffix[] = " was not found.";
inline constexpr char kTableNotOpen[] = "table is not open: ";
// A table whose files are to be deleted or replaced while another handle has it open.
inline constexpr char kTableInUseBefore[] = "无法删除:";
inline constexpr char kTableInUseAfter[] = "可能其他程序正在使用!";

// Model base classes.
inline constexpr char kAnalyseOwnerNil[] = "my father is nil!";
inline constexpr char kFloatZbUnavailable[] =
    "floating indicators cannot be read: the analysis module is missing";
inline constexpr char kAnalyseObjUnavailable[] =
    "analysis objects cannot be read: the analysis module is missing";

// Task options.
inline constexpr char kAdminAccountUnreadable[] =
    "任务的管理员帐户信息已损坏，无法读取。任务将以需要登录的方式打开，管理员帐户不能登录；请由任务管理员重新"
    "设置管理员帐户。";

// Reports.
inline constexpr char kNotAssigned[] = " havn't  assigned!";
inline constexpr char kNoStructureHash[] = "no report structure digest is installed";

// Task file and task stream.
inline constexpr char kTaskFileName[] = "TASK.PRJ";
inline constexpr char kTaskMagic[] = "A9E3AD01-7820-11D6-993C-0000E8D31B62";
inline constexpr char kBadTaskFormat[] = "非法Quillstack文件格式!";
inline constexpr char kTaskVersionTooNew[] =
    "当前软件版本与任务版本不一致!\r\n请使用版本为2.1或更高版本的设计系统重新编辑任务!";
inline constexpr char kTaskInvalid[] = "任务不合法,请重新编辑任务!";
inline constexpr char kTaskFileNotFound[] = "找不到任务文件:";
inline constexpr char kTaskFileNotFoundTail[] = ",可能任务已被移走或者网络未连通!";
inline constexpr char kTaskFileDamaged[] = "任务文件被损坏或网络未连通!";
inline constexpr char kReportFileNotFound[] = "找不到报表文件:";
inline constexpr char kAskContinue[] = "是否继续?";
inline constexpr char kReportUnreadable[] = "报表:";
inline constexpr char kReportUnreadableTail[] = "无法打开,可能已被损坏,是否继续?";
inline constexpr char kDefaultReportGroup[] = "分析报表";
inline constexpr char kDispConditionCaption[] = "显示条件";
inline constexpr char kDynamicAnalysisGroup[] = "动态分析表";
inline constexpr char kOpeningReport[] = "正在打开报表:";
inline constexpr char kInitTaskFormulas[] = "正在初始化任务公式...";
inline constexpr char kTaskNotLoaded[] = "The task was not loaded completely and is not saved.";

// Report data records.
inline constexpr char kTooManyDataCells[] =
    "数据表元过多无法创建数据库!，目前表元数:%d超过允许的最大表元数:%d";
inline constexpr char kUseridTooLong[] = "单位代码超过18个字符，不能写入报表数据:";
inline constexpr char kDeleteFailed[] = "delete failed: ";

// Unit list and submit log.
inline constexpr char kCanNotOpenDatabase[] = "can not open database :";
inline constexpr char kFileMayBeInUse[] = "\r\n文件可能正在被其他程序使用！";
inline constexpr char kFileMissingNoCreate[] = "\r\n文件不存在，并且不允许创建！";
inline constexpr char kCanNotFindField[] = "can not find field:";
inline constexpr char kCanNotFindTag[] = "can not find tag.";
inline constexpr char kCreateFailedExists[] = "数据库创建失败(文件已存在):";
inline constexpr char kCreateFailed[] = "数据库创建失败:";
inline constexpr char kOpenFailed[] = "数据库打开失败";
inline constexpr char kCreateFailedBare[] = "数据库创建失败";
inline constexpr char kPleaseOpenFirst[] = "please open first!";
inline constexpr char kUserlistAppendStartFailed[] = "userlist d4appendstart failed :";
inline constexpr char kD4AppendFailed[] = "d4append failed :";
inline constexpr char kD4TagSelectFailed[] = "d4tagSelect failed :";
inline constexpr char kD4GoFailed[] = "d4go failed!";
inline constexpr char kUserlistDeadLock[] = "userlist dead lock:";
inline constexpr char kUnitCodeTooLong[] = "单位代码超过20个字符:";

// Facades of the task model (internal errors, English).
inline constexpr char kFacadeClosed[] = "the task behind this interface is closed";
inline constexpr char kFacadeNoXxb[] = "the task has no information report";
inline constexpr char kFacadeNoTable[] = "the report's data table is not open: ";

// Data cells.
inline constexpr char kInvalidCellValue[] = "无效的表元值！";
inline constexpr char kInvalidCellValueWith[] = "无效的表元值：\r\n";
inline constexpr char kInvalidCode[] = "无效的代码值！";
inline constexpr char kValueTooLong[] = "表元值超过预设的数据长度！";
inline constexpr char kInvalidOleField[] = "inValidate OLE Field :";
inline constexpr char kInvalidQueryCondition[] = "查询条件不合法！";
inline constexpr char kDataSheetPage[] = "数据表页";

// Report stream.
inline constexpr char kReportStreamTruncated[] =
    "report stream ends early: the report file is truncated or damaged";
inline constexpr char kReportStreamCount[] = "report stream damaged: more records than the file can hold: ";
inline constexpr char kReportStreamBadType[] = "report stream damaged: unknown cell kind or data type";
inline constexpr char kReportStreamBadKind[] = "report stream damaged: unknown report kind ";
inline constexpr char kFxqUnavailable[] = "analysis areas cannot be read: the analysis module is missing";

// Report catalogue.
inline constexpr char kDynamicAnalysisUnavailable[] =
    "dynamic analysis reports cannot be opened: the dynamic analysis module is missing: ";

// Report data tables.
inline constexpr char kStructureMismatch[] = " 数据库结构不符！";
inline constexpr char kImpossible[] = "impossible!";
inline constexpr char kReindexFailed[] = "reindex failed: ";
inline constexpr char kWriteRecordFailed[] = "write failed: ";

// Cell names.
inline constexpr char kHeadCellMissingPre[] = "表头表尾变量表元<";
inline constexpr char kHeadCellMissingPost[] = ">不存在！";
inline constexpr char kCellNameCaption[] = "表元名";

// Undo.
inline constexpr char kUndoNoDescription[] = "Discript not fill!";
inline constexpr char kUndoUnknownOperation[] = "Can not recognise Operation:";
inline constexpr char kUndoCannotAdd[] = " Can not add aobj of ";
inline constexpr char kUndoCannotAccept[] = "unable to accept undoobj :";
// Operation descriptions of the editing windows.
inline constexpr char kUndoEnterData[] = "录入数据";
inline constexpr char kUndoPasteText[] = "粘贴文字";
inline constexpr char kUndoChangeData[] = "修改数据";
inline constexpr char kUndoCellProperties[] = "表元属性";
inline constexpr char kUndoClearSheet[] = "清空表页";
inline constexpr char kUndoReportProperties[] = "报表属性";
inline constexpr char kUndoTaskProperties[] = "任务属性";
inline constexpr char kUndoCalcIndicators[] = "计算指标";

// Saving a unit into a dataset: the unit's name comes first.
inline constexpr char kUnitExistsOverwrite[] = "已存在,是否覆盖?";

// Packing a task.
inline constexpr char kReportPackageUnavailable[] =
    "a task cannot be packed: the task distribution module is missing";

// Temporary indicator tables.
inline constexpr char kTempzbTablesUnavailable[] =
    "temporary indicator tables cannot be reached: the analysis module is missing";

// Task services for sheets, formulas and queries.
inline constexpr char kNoBbqField[] = "Can not Find BBQ Field!";
inline constexpr char kSuspectNote[] = "疑似填报有误企业";
inline constexpr char kRangeConditionCaption[] = "公式";
inline constexpr char kCanNotAssignTo[] = " can not assign to ";
inline constexpr char kNoTaskStructureHash[] = "no task structure digest is installed";
// Head-cell variables: halves, thirds and five-day spans of periods.
inline constexpr char kFirstHalf[] = "上";
inline constexpr char kMiddleThird[] = "中";
inline constexpr char kSecondHalf[] = "下";
inline constexpr const char* kFiveDaySpans[] = {"1日-5日",   "6日-10日",  "11日-15日",
                                                "16日-20日", "21日-25日", "26日-月末"};

// The caption of a group-definition cell in query lists.
inline constexpr char kGroupBasisCaption[] = "分组依据:";

// A dataset name that is empty, holds a separator or leads out of the data folder.
inline constexpr char kBadDatasetName[] = "invalid dataset name: ";

// Records of a unit across reports.
inline constexpr char kUnitNotFound[] = "找不到";
inline constexpr char kDeletingTaxAndSameUnit[] = "正在删除分库,同户...";
inline constexpr char kUnitIn[] = "中";
inline constexpr char kUnitExists[] = "已存在";
inline constexpr char kAddAllUnitsQuestion[] = "即将添加报表户清单中的全部报表户，是否继续?";
inline constexpr char kCopyingUnits[] = "正在拷贝报表户";
inline constexpr char kRefreshInDataset[] = "您即将在数据集";
inline constexpr char kRefreshInDatasetTail[] = "刷新数据,是否继续?";
inline constexpr char kCodeAuditCaption[] = "代码审核";
inline constexpr char kCodeAuditFailed[] = "未通过审核！";
inline constexpr char kEnterCorrectCode[] = "请重新输入正确的代码！";

// Collecting the periods of a table.
inline constexpr char kCollectingBbqs[] = "正在收集报表期...";

// Cell ranges, cell arrays and cell mapping definitions.
inline constexpr char kInvalidCellArray[] = "Invalidate Cell Array!";
inline constexpr char kInvalidCell[] = "Invalidate Cell!";
inline constexpr char kCellArraySizesDiffer[] = "表元数组维数不相等！";
inline constexpr char kCellArrayInvalid[] = "表元数组不合法！";
inline constexpr char kMappingNoReport[] = "定义非法,找不到所属报表!";
inline constexpr char kMappingItemPrefix[] = "表元对应设置:";
inline constexpr char kMappingInvalid[] = "定义非法!";
inline constexpr char kMappingInvalidCell[] = "定义非法:";

}  // namespace qs::api::texts
