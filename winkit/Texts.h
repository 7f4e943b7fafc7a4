// Texts of the window kit, as the system shows them.
#pragma once

namespace qs::winkit {

// Each text is an inline constexpr pointer, so every file that includes this header shares one
// definition and no separate source file is needed.
inline constexpr const char* kCaptionConfirm = "请确定";
inline constexpr const char* kCaptionInfo = "信息";
inline constexpr const char* kCaptionWarning = "警告";
inline constexpr const char* kConfirmStop = "您确定要停止正进行的操作并退出吗？";

inline constexpr const char* kCannotCreateWindow = "can not create window.";
// Used as the message of the Exception that the clipboard raises when no QGuiApplication clipboard
// can be reached, before any opening is counted.
inline constexpr const char* kCannotOpenClipboard = "Cannot open clipboard";
// Used by TClipboard::AssignTo both when the clipboard holds no image and when the image converts
// to a null QImage.
inline constexpr const char* kInvalidClipboardFormat = "Invalid clipboard format";
inline constexpr const char* kCodeGroupMissing = "代码组不存在!";
// This text and kCannotBindTo and kCodeGroupNotFound end open, with a colon or a trailing space,
// so a name can be appended directly after them.
inline constexpr const char* kCannotOpenCodeGroup = "不能打开代码组:";

inline constexpr const char* kCannotBindTo = "can not bind to ";
inline constexpr const char* kCodeGroupNotFound = "没有找到代码组:";

// The Excel save dialog.
inline constexpr const char* kExcelSaveCaption = "保存";
inline constexpr const char* kCannotSaveToRoot = "不能存储到\"其他文档\"根目录下,请选择一个已存在的组保存!";
inline constexpr const char* kConfirmOverwrite = "已存在，你确定要覆盖吗?";
inline constexpr const char* kVisitedFolderHint = "转到已访问的目录";
inline constexpr const char* kUpFolderHint = "上一级目录";

// Progress and wait windows.
inline constexpr const char* kCancelButton = "取消";
inline constexpr const char* kStopButton = "终止";
inline constexpr const char* kConfirmStopCaption = "确认终止";
inline constexpr const char* kConfirmStopJob = "您确实希望终止吗？";
inline constexpr const char* kFormwait2Caption = "请等待...  ";
inline constexpr const char* kFormwait2Outer = "成批刷新分析表";
inline constexpr const char* kFormwait2Inner = "正在刷新分析表：";
inline constexpr const char* kElapsedPrompt = "已经花费时间：";
inline constexpr const char* kStepCountPrompt = "处理记录条数：";

// The property grid.
inline constexpr const char* kDuplicateProperty = "属性重复";
inline constexpr const char* kPropertyNamePrompt = "属性名：";
inline constexpr const char* kPropertyCaptionPrompt = "属性中文名：";
inline constexpr const char* kCustomColorCaption = "自定义...";

// The record navigator's buttons, in index order.
inline constexpr const char* kNavigatorHints[8] = {"第一页", "前一行", "下一行", "最后一页",
                                                   "插 入",  "删除",   "录入",   "保存"};

// The record grid and its page.
inline constexpr const char* kRecordUnreachable = "error:1111";
inline constexpr const char* kInvalidCellValue = "无效的表元值！";
// A number cell's refusal of a typed text.
inline constexpr const char* kNotANumber = "请输入数值！";
// kNumberCapacity through kNumberEnd are fragments that hold no counts themselves, so a whole
// message comes from joining them with numbers placed between them.
inline constexpr const char* kNumberCapacity = "该表元最多能容纳";
inline constexpr const char* kNumberDigits = "位整数";
inline constexpr const char* kNumberAnd = "和";
inline constexpr const char* kNumberDecimals = "位小数";
inline constexpr const char* kNumberEnd = "！";
inline constexpr const char* kConfirmDeleteRow = "确实要删除吗?";

}  // namespace qs::winkit
