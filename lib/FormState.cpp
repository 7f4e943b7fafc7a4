/*
 * Turns a list of controls into lines ended by CR LF and back, and keeps those lines in a GBK
 * file. SaveFormState builds the text with FormStateToText and writes it atomically. LoadFormState
 * decodes the file and passes it to FormStateFromText. Lines are paired with controls by position
 * alone, so saving and loading need the same control order.
 */
#include "lib/FormState.h"

#include "lib/FileUtils.h"
#include "platform/encoding/Gbk.h"

#include <optional>

namespace qs::lib {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTrue = "true";
constexpr std::string_view kFalse = "false";
}  // namespace

// Appends to text, which is not cleared first.
void FormStateToText(const TStateControls& controls, std::string& text)
{
    for (const IStateControl* control : controls) {
        if (control->Kind() == TStateControlKind::Edit)
            text += control->Text();
        else
            text += control->Checked() ? kTrue : kFalse;
        text += kLineEnd;
    }
}

void FormStateFromText(const TStateControls& controls, std::string_view text)
{
    std::size_t pos = 0;
    for (IStateControl* control : controls) {
        std::optional<std::string_view> line;
        // Once pos reaches the end, line stays empty: "a\r\nb" gives "a" and "b" to the first two
        // controls and nothing to a third. A bare LF does not split, so "a\nb" is one line.
        if (pos < text.size()) {
            const std::size_t end = text.find(kLineEnd, pos);
            line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
            pos = end == std::string_view::npos ? text.size() : end + kLineEnd.size();
        }
        switch (control->Kind()) {
        case TStateControlKind::Edit:
            if (!line)
                control->SetText("");
            else if (*line != kTrue && *line != kFalse)
                control->SetText(std::string(*line));
            break;
        case TStateControlKind::RadioButton:
            if (line == kTrue) {
                // Checked before Click, so the handler already sees the button on.
                control->SetChecked(true);
                control->Click();
            } else if (line == kFalse) {
                control->SetChecked(false);
            }
            break;
        case TStateControlKind::CheckBox:
            if (line == kTrue)
                control->SetChecked(true);
            else if (line == kFalse)
                control->SetChecked(false);
            break;
        }
    }
}

void SaveFormState(const TStateControls& controls, std::string_view fileName)
{
    std::string text;
    FormStateToText(controls, text);
    WriteFileAtomic(fileName, enc::Utf8ToGbk(text));
}

void LoadFormState(const TStateControls& controls, std::string_view fileName)
{
    const std::optional<std::string> bytes = TryLoadFile(fileName);
    if (!bytes) return;
    FormStateFromText(controls, enc::GbkToUtf8(*bytes));
}

}  // namespace qs::lib
