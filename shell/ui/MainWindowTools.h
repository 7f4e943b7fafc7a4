// The main window's help-menu web actions ("aHome", "aBBS", "aDownLoad", "aMail", "aTestdata"), the task
// designer ("aEdittask", "aEditRpf"; a separate program named by system.cfg "DesignerPath") and what holds
// the window open.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class QUrl;

namespace qs::shell::ui {

class TMainForm;

void InstallToolActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

// Opens the address kept under key in system.cfg (def when absent): web pages only when a default browser
// is registered, mail addresses, local files; every other address is refused with a message.
void OpenConfiguredPage(const std::string& key, const std::string& def);

// The designer on the open task (the information report, or else the active report); without the designer
// the message "在你的机器上未检测到Quillstack设计系统！" and the task stays open.
void OpenDesigner(TMainForm& form, bool wholeTask);

// A task marked invalid could not be opened: with the designer installed, the question
// "任务不合法，是否需要使用设计系统修改查错? " and on Yes the designer on the folder. False without a
// designer (the caller reports the task's error).
bool OfferDesignerForInvalidTask(TMainForm& form, const std::string& folder);

// A visible stay-on-top tool window (other than the audit window) or the bottom dock panel holds the main
// window open.
bool CloseHeld(const TMainForm& form);

// The program's look from the files beside it: the skin of "skinConfig.cfg" as the application's style sheet
// and "run_ico.ico" as its icon; what is missing leaves the built-in look.
void ApplyProgramLook();

// Tests see what would be opened or started here instead.
std::function<void(const QUrl& url)>& PageOpener();
std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>& DesignerStarter();

}  // namespace qs::shell::ui
