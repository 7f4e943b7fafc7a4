/*
 * Wraps the user-interaction port in the message boxes, choice dialog, input dialog and pickers
 * that the rest of the system calls. Message boxes go through Show, which always asks for a single
 * OK button and is topmost by default, while ConfirmBox builds its own Yes/No request. The input
 * and picker functions first turn the packed texts they get (prompts separated by CR LF, filters
 * separated by bars) into the port's request types. They then map the port's optional result back
 * to a plain value, giving false or an empty name on cancel.
 */
#include "winkit/Dialogs.h"

#include "lib/Texts.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/TextSize.h"
#include "winkit/Texts.h"

#include <string_view>

namespace qs::winkit {

namespace {

void Show(const std::string& caption, const std::string& text, ui::Icon icon, bool topmost = true)
{
    ui::Port().ShowMessage(ui::MessageBoxRequest{caption, text, icon, ui::Buttons::Ok, 0, topmost});
}

constexpr std::string_view kPasswordMark = "\\p";

}  // namespace

bool ConfirmBox(const std::string& text)
{
    ui::MessageBoxRequest r{kCaptionConfirm, text, ui::Icon::Question, ui::Buttons::YesNo, 0, true};
    return ui::Port().ShowMessage(r) == ui::Answer::Yes;
}

bool ConfirmStopOperation() { return ConfirmBox(kConfirmStop); }

void ShowErrorBox(const std::string& text)
{
    // Empty texts and the cancel text are dropped, so a cancelled operation shows no box.
    if (text.empty() || text == lib::texts::kCancel) return;
    Show("", text, ui::Icon::Error);
}

void ShowCaptionedInfoBox(const std::string& caption, const std::string& text)
{
    Show(caption, text, ui::Icon::Information);
}

void ShowInfoBox(const std::string& text) { ShowCaptionedInfoBox(kCaptionInfo, text); }

void ShowWarningBox(const std::string& text) { Show(kCaptionWarning, text, ui::Icon::Warning); }

void ShowExceptionBox(const std::exception& e)
{
    const std::string text = e.what();
    if (text.empty() || text == lib::texts::kCancel) return;
    Show("", text, ui::Icon::Information);
}

int ShowChoiceDialog(const std::string& text, const std::string& caption, const std::string& checkTexts,
                     const std::string& buttonTexts)
{
    ui::ChoiceRequest request{caption, text, {}, {}};
    std::vector<std::string> checks = ui::SplitCrLf(checkTexts);
    // Exactly two check texts are always passed on: missing ones become empty strings and extra
    // ones are dropped.
    checks.resize(2);
    request.checkTexts = checks;
    for (const std::string& button : ui::SplitCrLf(buttonTexts)) {
        // At most four buttons; any caption after an empty one is ignored.
        if (button.empty() || request.buttonTexts.size() == 4) break;
        request.buttonTexts.push_back(button);
    }
    return ui::Port().ShowChoice(request);
}

std::vector<ui::InputField> InputFieldsOf(const std::string& prompts, const std::vector<std::string>& values)
{
    std::vector<std::string> prompt;
    std::string_view rest = prompts;
    while (prompt.size() < 3 && !rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view piece = rest.substr(0, end);
        // An empty prompt ends the list, so "A\r\n\r\nB" gives only A.
        if (piece.empty()) break;
        prompt.emplace_back(piece);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    // The remainder after three prompts becomes the fourth prompt whole: "a\r\nb\r\nc\r\nd\r\ne"
    // gives a, b, c and "d\r\ne".
    if (prompt.size() == 3 && !rest.empty()) prompt.emplace_back(rest);

    std::vector<ui::InputField> fields;
    for (std::size_t i = 0; i < prompt.size(); ++i) {
        ui::InputField field{prompt[i], i < values.size() ? values[i] : std::string(), false};
        const std::size_t mark = field.prompt.find(kPasswordMark);
        // The first mark counts only when it ends the prompt; it is then removed from the shown
        // text.
        if (mark != std::string::npos && mark + kPasswordMark.size() == field.prompt.size()) {
            field.prompt.erase(mark);
            field.password = true;
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

bool InputValuesDlg(const std::string& caption, const std::string& prompts, const InputOkCheck& onOk,
                    const InputChange& onChange, std::vector<std::string>& values)
{
    ui::InputValuesRequest request{caption, InputFieldsOf(prompts, values), onOk, {}};
    // The port's callback has no new value of its own, so the wrapper reads it from texts at
    // index.
    if (onChange)
        request.onChange = [&onChange](const std::vector<std::string>& texts, int index,
                                       const std::string& old) {
            onChange(texts, index, old, texts[static_cast<std::size_t>(index)]);
        };
    std::optional<std::vector<std::string>> result = ui::Port().InputValues(request);
    if (!result) return false;
    // Pads with empty strings or cuts so the count matches the fields shown, whatever number of
    // texts the port returned.
    result->resize(request.fields.size());
    values = std::move(*result);
    return true;
}

std::vector<ui::FileFilter> ParseFileFilter(const std::string& filter)
{
    std::vector<ui::FileFilter> filters;
    std::string_view rest = filter;
    while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        const std::string_view description = rest.substr(0, bar);
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        const std::size_t next = rest.find('|');
        const std::string_view patterns = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        // A pair with both parts empty, as from "||", is skipped; a description without patterns
        // uses itself as pattern, so "Text|*.txt|All" gives {Text, *.txt} and {All, All}.
        if (description.empty() && patterns.empty()) continue;
        filters.push_back(
            ui::FileFilter{std::string(description), std::string(patterns.empty() ? description : patterns)});
    }
    return filters;
}

std::string RemoveInvalidFileNameChars(const std::string& name)
{
    std::string out;
    for (char c : name)
        if (std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos) out += c;
    return out;
}

bool BrowseForFolder(const std::string& title, const std::string& initialDir, std::string& dir)
{
    dir.clear();
    std::optional<std::string> chosen = ui::Port().ChooseFolder(title, initialDir);
    if (!chosen || chosen->empty()) return false;
    dir = *chosen;
    // Strips one trailing slash but leaves a bare "/" as it is.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return true;
}

void SelectOpenFile(const std::string& initialDir, const std::string& filter, std::string& fileName)
{
    fileName = ui::Port().OpenFileName("", initialDir, ParseFileFilter(filter)).value_or("");
}

void SelectSaveFile(const std::string& initialDir, const std::string& filter, const std::string& defExt,
                    const std::string& initialName, std::string& fileName)
{
    const std::string proposed = enc::GbkCut(RemoveInvalidFileNameChars(initialName), 259);
    fileName = ui::Port().SaveFileName("", initialDir, proposed, ParseFileFilter(filter)).value_or("");
    if (fileName.empty() || defExt.empty()) return;
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    // An extension counts only if its dot lies after the last slash: "a.b/file" with defExt "xls"
    // becomes "a.b/file.xls"; a defExt already starting with a dot gets no second one.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        fileName += (defExt.front() == '.' ? "" : ".") + defExt;
}

}  // namespace qs::winkit
