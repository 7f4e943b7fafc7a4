// The user-interaction port: what engine code may ask of the user. The program installs the Qt
// implementation at start (platform/ui/qt); tests install a scripted one (tests/support/ScriptedUi.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs::ui {

enum class Icon { None, Information, Question, Warning, Error };

// Button sets of a message box and the answers it gives.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageBoxRequest {
    std::string caption;
    std::string text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    int defaultButton = 0;  // index of the default button in the set, left to right
    bool topmost = false;
};

struct FileFilter {
    std::string description;  // "报表文件 (*.rpf)"
    std::string patterns;     // "*.rpf;*.RPF"
};

class IUserInteraction {
public:
    virtual ~IUserInteraction() = default;

    virtual Answer ShowMessage(const MessageBoxRequest& request) = 0;

    // An input box; nullopt when the user cancels.
    virtual std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                                const std::string& initial) = 0;

    // A choice from a list; the index of the chosen item, or nullopt when the user cancels.
    virtual std::optional<int> ChooseFromList(const std::string& caption, const std::string& prompt,
                                              const std::vector<std::string>& items, int current) = 0;

    // File and folder pickers; nullopt when the user cancels. A chosen folder ends with "/".
    virtual std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                                    const std::vector<FileFilter>& filters) = 0;
    virtual std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                                    const std::string& fileName,
                                                    const std::vector<FileFilter>& filters) = 0;
    virtual std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& folder) = 0;
};

// Installs the port into the current App object (which owns it from then on).
void InstallPort(std::unique_ptr<IUserInteraction> port);

// The installed port; throws when none is installed.
IUserInteraction& Port();

// The conventions of the system's message boxes: "提示" with the information icon for notices, "确认" with
// the question icon for confirmations, "错误" with the error icon, topmost, for errors.
void ShowInfo(const std::string& text);
void ShowError(const std::string& text);
bool Confirm(const std::string& text);               // Yes/No; true on Yes
Answer ConfirmYesNoCancel(const std::string& text);  // Yes, No or Cancel
void ShowMessage(const std::string& caption, const std::string& text, Icon icon = Icon::Information);

}  // namespace qs::ui
