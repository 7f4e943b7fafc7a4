// A user-interaction port for tests: the test queues the answers it expects to give, every question and
// message is recorded, and a question the test did not expect fails the test.
#pragma once

#include "platform/ui/UserInteraction.h"

#include <deque>
#include <string>
#include <variant>
#include <vector>

namespace qs::test {

class ScriptedUi : public ui::IUserInteraction {
public:
    struct Shown {
        std::string kind;  // "message", "input", "list", "open", "save", "folder"
        std::string caption;
        std::string text;  // message text or prompt
        ui::Icon icon = ui::Icon::None;
        ui::Buttons buttons = ui::Buttons::Ok;
        bool topmost = false;
    };

    // Queues an answer for the next message box that has more than an OK button.
    void AnswerMessage(ui::Answer answer) { m_answers.emplace_back(answer); }
    // Queues the text for the next input box, the index for the next list, or a file/folder name
    // (nullopt: the user cancels).
    void AnswerText(std::optional<std::string> text) { m_answers.emplace_back(std::move(text)); }
    void AnswerChoice(std::optional<int> index) { m_answers.emplace_back(index); }

    const std::vector<Shown>& History() const { return m_shown; }
    // The texts of every message shown, in order.
    std::vector<std::string> Messages() const;
    // True when every queued answer was used.
    bool AllAnswered() const { return m_answers.empty(); }

    ui::Answer ShowMessage(const ui::MessageBoxRequest& request) override;
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override;
    std::optional<int> ChooseFromList(const std::string& caption, const std::string& prompt,
                                      const std::vector<std::string>& items, int current) override;
    std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                            const std::vector<ui::FileFilter>& filters) override;
    std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                            const std::string& fileName,
                                            const std::vector<ui::FileFilter>& filters) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& folder) override;

private:
    using Scripted = std::variant<ui::Answer, std::optional<std::string>, std::optional<int>>;
    template <class T>
    T Next(const Shown& shown, T fallback);

    std::deque<Scripted> m_answers;
    std::vector<Shown> m_shown;
};

// Installs a ScriptedUi into the current App object and returns it.
ScriptedUi& InstallScriptedUi();

}  // namespace qs::test
