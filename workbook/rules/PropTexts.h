// Texts of the report property dialog, the code-group editor and its files, the code-group properties and
// the copying of unit information to other periods, exactly as the system shows them.
#pragma once

namespace qs::workbook {

// Code groups: the rules of a code line.
inline constexpr const char* kCodeEmpty = "代码不能为空!";
// The quoted blank is the character a code must not contain.
inline constexpr const char* kCodeHasBlank = "代码中不能包含\" \"(空格)";
// Takes the code's position, then the required length.
inline constexpr const char* kCodeLengthFmt = "第%d个代码不符合结构(长度为：%d位)！";
// Takes the duplicated code.
inline constexpr const char* kCodeExistsFmt = "代码\"%s\"已存在！";
inline constexpr const char* kCodeNoText = "文字串至少有一项不为空!";
inline constexpr const char* kCodeRowEmpty = "代码和文字不能为空！";
// Shown when the first line of imported text is not tab-separated positive numbers.
inline constexpr const char* kTextStructure =
    "第一行的代码结构应为：中间用TAB键隔开，由大于0的数字组成的字符串！";
inline constexpr const char* kTextCodeExistsFmt = "代码%s已经存在!";
inline constexpr const char* kTextCodeNoTextFmt = "代码%s对应的文字串至少应该有一段不为空!";
// Takes the code's position. The specific error follows it.
inline constexpr const char* kRowErrorFmt = "第%d个代码有错误：";
// The structure dialog.
inline constexpr const char* kBadNumber = "数据格式不正确!";
inline constexpr const char* kBadNumberCaption = "数据转换";
// Shown for a zero-length segment in the structure dialog.
inline constexpr const char* kZeroSegment = "代码段长度不能为空！!";
inline constexpr const char* kZeroSegmentCaption = "代码段设置";
inline constexpr const char* kSettingCaption = "复合代码设置";
// Lines break with "\n\r". The example shows segment lengths separated by "-".
inline constexpr const char* kSettingHint =
    "复合代码设置：\n\r用分隔线\"-\"隔开各分段长度。\n\r例如：\n\r  \"3-2-1\"表示该复合代码由三段构成，"
    "第一段长度为3，第二段长度为2，第三段长度为1。";
// The editor.
inline constexpr const char* kEditCodeCaption = "代码组编辑";
inline constexpr const char* kViewSegmented = "分段显示";
inline constexpr const char* kViewText = "文本显示";
inline constexpr const char* kViewTree = "树形显示";
inline constexpr const char* kUnsaved = "未保存";
inline constexpr const char* kSaved = "已保存";
inline constexpr const char* kStructurePanel = "当前代码结构：";
inline constexpr const char* kAddGroupFirst = "请先增加一个代码组！";
// Takes the code's position.
inline constexpr const char* kAskDeleteRowFmt = "您是否要删除第%d个代码？";
// Takes the group name.
inline constexpr const char* kAskClearGroupFmt = "您是否要清空代码组\"%s\"的所有代码?";
inline constexpr const char* kNameExistsFmt = "%s 已存在！";
inline constexpr const char* kGroupExistsFmt = "代码组\"%s\"已存在！";
inline constexpr const char* kAskDeleteGroupFmt = "您是否要删除代码组 \"%s\" ?";
// Takes the group name.
inline constexpr const char* kAskSaveGroupFmt = "代码组 \"%s\" 已经改动，是否保存？";
inline constexpr const char* kLocateCaption = "请输入代码";
inline constexpr const char* kLocatePrompt = "代码：";
// Takes the text that was searched for.
inline constexpr const char* kNoMatchFmt = "没找到与 \"%s\" 匹配的代码！";
// Code-group files.
inline constexpr const char* kNotCodeFile = "不是合法的代码文件！";
inline constexpr const char* kAskOverwriteGroupFmt = "代码组:\"%s\"已存在,要强行覆盖吗?";
inline constexpr const char* kAskOverwriteSysGroupFmt = "系统代码组:\"%s\"已存在,要强行覆盖吗?";
inline constexpr const char* kSysGroupSavedFmt = "代码组\"%s\"保存成功！";
// Takes the group name, then the file path.
inline constexpr const char* kAskViewExportFmt = "已成功保存代码组\"%s\"到文件：\r\n%s\r\n您是否要立即查看？";
inline constexpr const char* kSysCodeCaption = "系统代码";
inline constexpr const char* kChooseCodeCaption = "选择代码";
inline constexpr const char* kChooseOneCode = "请先选择一个代码!";
inline constexpr const char* kStructureLabel = "结构:";
inline constexpr const char* kEditTitleCaption = "编辑标题";
inline constexpr const char* kNotEmptyFmt = "%s 不能为空！";
// Carries a "title=" prefix, unlike the other captions.
inline constexpr const char* kChooseTaskTitle = "title=选择任务";
// Pairs of description and pattern separated by "|".
inline constexpr const char* kTextImportFilter =
    "文本文件(*.txt)|*.txt|代码文件(*.COD)|*.COD|代码备份文件(*.$OD)|*.$OD";
inline constexpr const char* kTextExportFilter = "文本文件(*.TXT)|*.TXT";

// The code-group properties dialog.
inline constexpr const char* kDefCodeCaption = "代码组属性";
inline constexpr const char* kDefCodeNameTitle = "代码组名";
inline constexpr const char* kDefCodeRootTitle = "子树根节点";

// The report property dialog.
inline constexpr const char* kRpPropCaption = "报表属性设置";
// Used both as the caption under which ApplyReportProps compiles the display condition and as the
// start of its error text.
inline constexpr const char* kDispConditionCaption = "显示条件";
// Appended to kDispConditionCaption when the condition is not logical.
inline constexpr const char* kDefinitionInvalid = "定义非法!";
// Returned by ApplyReportProps when the query-list row condition does not compile to a logical
// result.
inline constexpr const char* kRowConditionNotLogical = "行显示条件必须为逻辑性表达式!";
inline constexpr const char* kRowConditionCaption = "行显示条件";
inline constexpr const char* kQueryConditionTitle = "查询条件";
// Followed directly by the source report's name in LoadReportProps.
inline constexpr const char* kFromPlanar = "来自变长表:";
inline constexpr const char* kFromBasic = "来自基本报表";
inline constexpr const char* kCodeDispCaption = "代码显示级次";
inline constexpr const char* kCodeAddCaption = "新增报表户自动添加代码";
// Three comma-separated choices that CodeLevelChoices splits apart. The blank run inside the
// second stays part of its text.
inline constexpr const char* kCodeDispChoices = "显示全部,只显示从顶级到第           级,只显示叶子";
inline constexpr const char* kCodeAddChoices = "添加全部,只添加从顶级到第           级,只添加叶子";
// The fallback list CodeLevelChoices uses when the captions it is given are blank.
inline constexpr const char* kCodeLevelDefaultChoices = "全部显示,只显示从顶级到第           级,只显示叶子";
inline constexpr const char* kColorPlanCaption = "表元配色方案";
inline constexpr const char* kTotalCodesCaption = "定义合计代码";

// Applying unit information to other periods.
inline constexpr const char* kApplyChoiceCaption = "请选择...";
inline constexpr const char* kApplySamePerPeriod = "每期相同";
inline constexpr const char* kApplyFixedValues = "取固定值";
inline constexpr const char* kApplyStop = "立即终止";
inline constexpr const char* kApplyDone = "完成";

}  // namespace qs::workbook
