// Form state texts of Qt forms (lib/FormState.h): the edit boxes, radio buttons and check boxes of a
// form in creation order, and switching groups of input controls on and off.
#pragma once

#include "lib/FormState.h"

#include <QList>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace qs::lib {

// The form's QLineEdit, QRadioButton and QCheckBox widgets, depth first in creation order. The edit
// boxes inside spin boxes and combo boxes are parts of those controls and are left out.
std::vector<std::unique_ptr<IStateControl>> StateControlsOf(QWidget& form);

void FormStateToText(QWidget& form, std::string& text);
void SaveFormState(QWidget& form, std::string_view fileName);
void LoadFormState(QWidget& form, std::string_view fileName);

// Enables or disables each control; edit boxes, memos and list boxes among them also get the window
// colour when enabled and the button-face colour when disabled.
void SetEditControlsEnabled(bool enabled, const QList<QWidget*>& controls);

}  // namespace qs::lib
