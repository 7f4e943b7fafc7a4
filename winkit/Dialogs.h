// The message boxes and small dialogs that the whole system uses to talk to the user. They go through the
// user-interaction port, so that engine code can ask and tests can answer; every box is owned by the
// active window.
#pragma once

#include "platform/ui/UserInteraction.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace qs::winkit {

// "请确定" with Yes and No; true on Yes. The keyboard focus comes back to where it was.
bool ConfirmBox(const std::string& text);
bool ConfirmStopOperation();
// The error icon and no caption of its own; nothing for an empty text or "cancel" (a cancelled operation
// ends quietly).
void ShowErrorBox(const std::string& text);
void ShowCaptionedInfoBox(const std::string& caption, const std::string& text);
void ShowInfoBox(const std::string& text);  // caption "信息"
void ShowWarningBox(const std::string& text);
// What a window shows for an exception that reached it: its text with the information icon, topmost;
// nothing for an exception without text, for the cancel exception, or for the silent abort.
void ShowExceptionBox(const std::exception& e);

// Up to two check boxes and four buttons, their captions separated by CR LF (buttons stop at the first
// empty caption). The answer: 1, 2, 4 or 8 for the button pressed (16 when closed from the title bar),
// OR 32 and 64 for the ticked check boxes.
int ShowChoiceDialog(const std::string& text, const std::string& caption, const std::string& checkTexts,
                     const std::string& buttonTexts);

using InputOkCheck = std::function<bool(const std::vector<std::string>& values)>;
using InputChange = std::function<void(const std::vector<std::string>& values, int index,
                                       const std::string& oldValue, const std::string& newValue)>;
// The fields of an input dialog: prompts separated by CR LF, the first three on their own (stopping at
// the first empty one), whatever remains in the fourth; a prompt ending in "\p" is a password field.
// Initial values are taken from values by position.
std::vector<ui::InputField> InputFieldsOf(const std::string& prompts, const std::vector<std::string>& values);
// True when the dialog ended with OK; values then holds exactly one text per field shown.
bool InputValuesDlg(const std::string& caption, const std::string& prompts, const InputOkCheck& onOk,
                    const InputChange& onChange, std::vector<std::string>& values);

// "desc|*.a;*.b|desc2|*.c" as the pickers' filters.
std::vector<ui::FileFilter> ParseFileFilter(const std::string& filter);
// The name without any of / \ : * ? " < > |.
std::string RemoveInvalidFileNameChars(const std::string& name);

// The pickers; an empty name when the user cancels. A chosen folder has no trailing separator.
bool BrowseForFolder(const std::string& title, const std::string& initialDir, std::string& dir);
void SelectOpenFile(const std::string& initialDir, const std::string& filter, std::string& fileName);
// The proposed name is initialName without invalid characters, cut to 259 bytes; a name chosen without
// an extension gets defExt.
void SelectSaveFile(const std::string& initialDir, const std::string& filter, const std::string& defExt,
                    const std::string& initialName, std::string& fileName);

}  // namespace qs::winkit
