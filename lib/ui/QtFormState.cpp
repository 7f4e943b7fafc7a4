/*
 * Wraps the edit boxes, radio buttons and check boxes of a Qt form as IStateControl adapters, so
 * the form-state functions taking TStateControls can read, write, save and load them. Collect
 * walks the widget tree to build the adapters in a vector that owns them; Observers turns that
 * vector into a list of raw pointers for those functions. The widget overloads build both for a
 * single call, so the adapters live only until that call returns. SetEditControlsEnabled works on
 * its own, outside this path.
 */
#include "lib/ui/QtFormState.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace qs::lib {

namespace {

// Edit-kind adapter: the text goes between QString and std::string; the check state reads false
// and setting it or clicking does nothing.
class LineEditControl : public IStateControl {
public:
    explicit LineEditControl(QLineEdit& edit) : m_edit(edit) {}
    TStateControlKind Kind() const override { return TStateControlKind::Edit; }
    std::string Text() const override { return m_edit.text().toStdString(); }
    void SetText(const std::string& text) override { m_edit.setText(QString::fromStdString(text)); }
    bool Checked() const override { return false; }
    void SetChecked(bool /*checked*/) override {}
    void Click() override {}

private:
    QLineEdit& m_edit;
};

// One adapter for both radio buttons and check boxes; the caller supplies the kind, and the text
// is always empty and ignored.
class ButtonControl : public IStateControl {
public:
    ButtonControl(QAbstractButton& button, TStateControlKind kind) : m_button(button), m_kind(kind) {}
    TStateControlKind Kind() const override { return m_kind; }
    std::string Text() const override { return {}; }
    void SetText(const std::string& /*text*/) override {}
    bool Checked() const override { return m_button.isChecked(); }
    void SetChecked(bool checked) override { m_button.setChecked(checked); }
    // What a click on the button would tell its handlers, without toggling it again.
    void Click() override { emit m_button.clicked(m_button.isChecked()); }

private:
    QAbstractButton& m_button;
    TStateControlKind m_kind;
};

// Goes through children in their list order and descends depth first. A matched widget is taken as
// it is and not searched further; spin boxes and combo boxes are skipped whole, so their inner
// line edits are left out; any other child, push buttons included, is searched.
void Collect(QObject& parent, std::vector<std::unique_ptr<IStateControl>>& controls)
{
    for (QObject* child : parent.children()) {
        if (auto* edit = qobject_cast<QLineEdit*>(child)) {
            controls.push_back(std::make_unique<LineEditControl>(*edit));
        } else if (auto* radio = qobject_cast<QRadioButton*>(child)) {
            controls.push_back(std::make_unique<ButtonControl>(*radio, TStateControlKind::RadioButton));
        } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
            controls.push_back(std::make_unique<ButtonControl>(*check, TStateControlKind::CheckBox));
        } else if (!qobject_cast<QAbstractSpinBox*>(child) && !qobject_cast<QComboBox*>(child)) {
            Collect(*child, controls);
        }
    }
}

// The pointers borrow from controls and are only valid while that vector lives.
TStateControls Observers(const std::vector<std::unique_ptr<IStateControl>>& controls)
{
    TStateControls list;
    for (const auto& control : controls) list.push_back(control.get());
    return list;
}

}  // namespace

std::vector<std::unique_ptr<IStateControl>> StateControlsOf(QWidget& form)
{
    std::vector<std::unique_ptr<IStateControl>> controls;
    Collect(form, controls);
    return controls;
}

void FormStateToText(QWidget& form, std::string& text)
{
    // The vector from StateControlsOf is a temporary that lasts to the end of this full
    // expression, so the observer pointers stay valid for the whole call.
    FormStateToText(Observers(StateControlsOf(form)), text);
}

void SaveFormState(QWidget& form, std::string_view fileName)
{
    SaveFormState(Observers(StateControlsOf(form)), fileName);
}

void LoadFormState(QWidget& form, std::string_view fileName)
{
    LoadFormState(Observers(StateControlsOf(form)), fileName);
}

// The colour comes from the application palette's Active group: Base when enabling, Button when
// disabling. Only line edits, text edits, plain text edits and list views have it set; every other
// control is only enabled or disabled.
void SetEditControlsEnabled(bool enabled, const QList<QWidget*>& controls)
{
    const QPalette standard = QApplication::palette();
    const QColor colour = standard.color(QPalette::Active, enabled ? QPalette::Base : QPalette::Button);
    for (QWidget* control : controls) {
        control->setEnabled(enabled);
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QTextEdit*>(control) ||
            qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QListView*>(control)) {
            QPalette palette = control->palette();
            palette.setColor(QPalette::Base, colour);  // every colour group, disabled included
            control->setPalette(palette);
        }
    }
}

}  // namespace qs::lib
