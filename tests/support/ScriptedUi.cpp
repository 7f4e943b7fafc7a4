/*
 * Implements the scripted user-interaction port. Each dialog call records what it showed and takes
 * the next queued answer through Next. Next fails the test and returns a cancel-like fallback when
 * the queue is empty or its front holds another type. Notices with only an OK button are recorded
 * without using an answer. InstallScriptedUi moves the object into the app's port and hands back a
 * reference to it.
 */
#include "tests/support/ScriptedUi.h"

#include "platform/base/App.h"

#include <gtest/gtest.h>

#include <memory>

namespace qs::test {

template <class T>
T ScriptedUi::Next(const Shown& shown, T fallback)
{
    m_shown.push_back(shown);
    // The check is on the variant's alternative type, so an answer queued for another kind of
    // dialog is not consumed and stays at the front for later calls.
    if (m_answers.empty() || !std::holds_alternative<T>(m_answers.front())) {
        ADD_FAILURE() << "unexpected " << shown.kind << " \"" << shown.caption << "\": " << shown.text;
        return fallback;
    }
    T answer = std::get<T>(m_answers.front());
    m_answers.pop_front();
    return answer;
}

std::vector<std::string> ScriptedUi::Messages() const
{
    std::vector<std::string> texts;
    for (const Shown& s : m_shown)
        if (s.kind == "message") texts.push_back(s.text);
    return texts;
}

ui::Answer ScriptedUi::ShowMessage(const ui::MessageBoxRequest& request)
{
    Shown shown{"message", request.caption, request.text, request.icon, request.buttons, request.topmost};
    // Only Buttons::Ok counts as a notice. Any other button set needs a queued Answer and falls
    // back to Cancel.
    if (request.buttons == ui::Buttons::Ok) {  // a notice: nothing to answer
        m_shown.push_back(shown);
        return ui::Answer::Ok;
    }
    return Next<ui::Answer>(shown, ui::Answer::Cancel);
}

std::optional<std::string> ScriptedUi::InputBox(const std::string& caption, const std::string& prompt,
                                                const std::string&)
{
    return Next<std::optional<std::string>>(Shown{"input", caption, prompt}, std::nullopt);
}

std::optional<int> ScriptedUi::ChooseFromList(const std::string& caption, const std::string& prompt,
                                              const std::vector<std::string>&, int)
{
    // The list takes an optional<int>, as queued by AnswerChoice, not the text that AnswerText
    // queues.
    return Next<std::optional<int>>(Shown{"list", caption, prompt}, std::nullopt);
}

std::optional<std::string> ScriptedUi::OpenFileName(const std::string& caption, const std::string& folder,
                                                    const std::vector<ui::FileFilter>&)
{
    return Next<std::optional<std::string>>(Shown{"open", caption, folder}, std::nullopt);
}

std::optional<std::string> ScriptedUi::SaveFileName(const std::string& caption, const std::string& folder,
                                                    const std::string&, const std::vector<ui::FileFilter>&)
{
    return Next<std::optional<std::string>>(Shown{"save", caption, folder}, std::nullopt);
}

std::optional<std::string> ScriptedUi::ChooseFolder(const std::string& caption, const std::string& folder)
{
    return Next<std::optional<std::string>>(Shown{"folder", caption, folder}, std::nullopt);
}

int ScriptedUi::ShowChoice(const ui::ChoiceRequest& request)
{
    Shown shown{"choice", request.caption, request.text};
    shown.items = request.buttonTexts;
    shown.items.insert(shown.items.end(), request.checkTexts.begin(), request.checkTexts.end());
    // The buttons come first in items, then the check boxes. A missing answer and a queued nullopt
    // both become kChoiceClosed.
    return Next<std::optional<int>>(shown, std::nullopt).value_or(ui::kChoiceClosed);
}

std::optional<std::vector<std::string>> ScriptedUi::InputValues(const ui::InputValuesRequest& request)
{
    Shown shown{"values", request.caption, ""};
    for (const ui::InputField& field : request.fields) shown.items.push_back(field.prompt);
    // Each refused OK consumes one more queued answer, and an exhausted queue ends the loop with
    // nullopt. The values are padded or cut to the field count: two strings for three fields gain
    // an empty third.
    for (;;) {
        Values values = Next<Values>(shown, std::nullopt);
        if (!values) return std::nullopt;
        values->resize(request.fields.size());
        if (!request.onOk || request.onOk(*values)) return values;
    }
}

ScriptedUi& InstallScriptedUi()
{
    auto ui = std::make_unique<ScriptedUi>();
    // The reference is taken before the move, because ui is empty afterwards.
    ScriptedUi& ref = *ui;
    ui::InstallPort(std::move(ui));
    return ref;
}

}  // namespace qs::test
