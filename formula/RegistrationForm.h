// The task's registration dialog while it is open. Formulas evaluated then (the audit of the unit code
// being registered) read the unit being registered from the dialog instead of the task. The dialog
// registers itself when it opens and withdraws when it closes.
#pragma once

#include <string>

namespace qs::formula {

class IRegistrationForm {
public:
    virtual ~IRegistrationForm() = default;
    // The unit category chosen is that of a summary unit.
    virtual bool IsSummaryUnit() = 0;
    // The texts of the unit code and of the upper unit code being entered.
    virtual std::string UnitCode() = 0;
    virtual std::string UpperUnitCode() = 0;
};

// The open registration dialog (nullptr when it closes); kept by the running program.
void SetOpenRegistrationForm(IRegistrationForm* form);
// nullptr while no registration dialog is open.
IRegistrationForm* OpenRegistrationForm();

}  // namespace qs::formula
