// Form state texts: dialogs that remember what the user entered write the state of their edit boxes,
// radio buttons and check boxes to a file when they close and read it back when they open. One line per
// control, in the form's creation order: an edit box gives its text, a button "true" or "false".
//
// The engine works on the controls through IStateControl; the Qt side (lib/ui/QtFormState.h) lists a
// form's controls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

enum class TStateControlKind { Edit, RadioButton, CheckBox };

class IStateControl {
public:
    virtual ~IStateControl() = default;
    virtual TStateControlKind Kind() const = 0;
    virtual std::string Text() const = 0;  // edit boxes
    virtual void SetText(const std::string& text) = 0;
    virtual bool Checked() const = 0;  // buttons
    virtual void SetChecked(bool checked) = 0;
    // Runs the click handler of a radio button, when it has one.
    virtual void Click() = 0;
};

using TStateControls = std::vector<IStateControl*>;

// Appends one line, ended by CR LF, per control.
void FormStateToText(const TStateControls& controls, std::string& text);
// Gives each control its line: an edit box takes its line unless the line is "true" or "false"; a radio
// button is checked by "true" (and then clicked) and unchecked by "false"; a check box is checked by
// "true" and unchecked by "false"; other lines leave a button as it is. Once the lines run out, further
// edit boxes become empty and further buttons stay. Nothing checks that the lines belong to the controls.
void FormStateFromText(const TStateControls& controls, std::string_view text);

// The form state text as a file (GBK on disk), replacing an existing one.
void SaveFormState(const TStateControls& controls, std::string_view fileName);
// Nothing when the file does not exist.
void LoadFormState(const TStateControls& controls, std::string_view fileName);

}  // namespace qs::lib
