// The user-interaction port: what engine code may ask of the user. The program installs the Qt
// implementation at start (platform/ui/qt); tests install a scripted one (tests/support/ScriptedUi.h).
#pragma once

#include <functional>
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
    // Text from outside the program (a package's message) is never read as markup.
    bool plainText = false;
};

struct FileFilter {
    std::string description;  // "报表文件 (*.rpf)"
    std::string patterns;     // "*.rpf;*.RPF"
};

// A dialog of up to four buttons and two check boxes. The answer is the bit of the button that closed it
// (1, 2, 4 or 8, left to right; kChoiceClosed when it was closed from the title bar), OR kChoiceCheck1 and
// kChoiceCheck2 for the ticked check boxes.
struct ChoiceRequest {
    std::string caption;
    std::string text;
    std::vector<std::string> checkTexts;   // at most two
    std::vector<std::string> buttonTexts;  // at most four
};
inline constexpr int kChoiceClosed = 16;
inline constexpr int kChoiceCheck1 = 32;
inline constexpr int kChoiceCheck2 = 64;

// A dialog of labelled text fields with OK and Cancel.
struct InputField {
    std::string prompt;
    std::string value;  // the initial text
    bool password = false;
};
struct InputValuesRequest {
    std::string caption;
    std::vector<InputField> fields;
    // Asked on OK with the texts of the fields; false keeps the dialog open (it tells the user why).
    std::function<bool(const std::vector<std::string>& values)> onOk;
    // Told after a field's text changed, with every text and the changed field's earlier text.
    std::function<void(const std::vector<std::string>& values, int index, const std::string& oldValue)> onChange;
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

    virtual int ShowChoice(const ChoiceRequest& request) = 0;
    // The texts of the fields when the dialog ended with OK; nullopt otherwise.
    virtual std::optional<std::vector<std::string>> InputValues(const InputValuesRequest& request) = 0;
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
