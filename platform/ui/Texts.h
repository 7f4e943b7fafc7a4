// Texts of the user-interaction port, as the system shows them.
#pragma once

namespace qs::ui {

// Captions used by ShowInfo, ShowError, Confirm and ConfirmYesNoCancel.
inline constexpr const char* kCaptionInfo = "提示";
inline constexpr const char* kCaptionConfirm = "确认";
inline constexpr const char* kCaptionError = "错误";
inline constexpr const char* kButtonOk = "确定";
inline constexpr const char* kButtonCancel = "取消";

// The OLE site.
inline constexpr const char* kInsertObjectCaption = "插入对象";
// The description of the single "*" filter that InsertObjectDialog offers.
inline constexpr const char* kAllFilesFilter = "所有文件";
// These two are raised as they stand, with nothing appended.
inline constexpr const char* kInvalidStreamFormat = "Invalid stream format";
inline constexpr const char* kEmptyOleContainer = "Operation not allowed on an empty OLE container";
inline constexpr const char* kForeignOleObject = "这个对象由 Windows 程序嵌入，本机不能打开它，只能保留原样";
inline constexpr const char* kForeignOleCaption = "OLE 对象";
// Messages ending in a colon are raised with the file or folder path appended directly, without a
// space.
inline constexpr const char* kCannotReadObjectFile = "无法读取文件:";
inline constexpr const char* kObjectFileTooLarge = "文件太大，不能作为对象插入:";
inline constexpr const char* kCannotWriteObjectFile = "无法写入临时文件:";
inline constexpr const char* kNoDocumentOpener = "没有可以打开此文件的程序:";

// Pictures.
inline constexpr const char* kCannotDecodePicture = "图片无法在此转换为位图:";
inline constexpr const char* kCannotCreateFile = "can not create file :";

}  // namespace qs::ui
