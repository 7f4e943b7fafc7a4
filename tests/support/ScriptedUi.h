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
        std::string kind;  // "message", "input", "list", "open", "save", "folder", "choice", "values"
        std::string caption;
        std::string text;  // message text or prompt
        ui::Icon icon = ui::Icon::None;
        ui::Buttons buttons = ui::Buttons::Ok;
        bool topmost = false;
        std::vector<std::string> items = {};  // the buttons and check boxes of a choice, the prompts of values
    };

    // Queues an answer for the next message box that has more than an OK button.
    void AnswerMessage(ui::Answer answer) { m_answers.emplace_back(answer); }
    // Queues the text for the next input box, the index for the next list, or a file/folder name
    // (nullopt: the user cancels).
    void AnswerText(std::optional<std::string> text) { m_answers.emplace_back(std::move(text)); }
    void AnswerChoice(std::optional<int> index) { m_answers.emplace_back(index); }
    // Queues what the user leaves in the fields of the next input dialog before pressing OK (nullopt:
    // Cancel). When the dialog's OK check refuses, the dialog stays open and takes the next answer.
    void AnswerValues(std::optional<std::vector<std::string>> values)
    {
        m_answers.emplace_back(std::move(values));
    }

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
    // The queued choice (AnswerChoice with the flags; nullopt: closed from the title bar).
    int ShowChoice(const ui::ChoiceRequest& request) override;
    std::optional<std::vector<std::string>> InputValues(const ui::InputValuesRequest& request) override;

private:
    using Values = std::optional<std::vector<std::string>>;
    using Scripted = std::variant<ui::Answer, std::optional<std::string>, std::optional<int>, Values>;
    template <class T>
    T Next(const Shown& shown, T fallback);

    std::deque<Scripted> m_answers;
    std::vector<Shown> m_shown;
};

// Installs a ScriptedUi into the current App object and returns it.
ScriptedUi& InstallScriptedUi();

}  // namespace qs::test
