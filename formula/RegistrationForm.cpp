/*
 * Keeps the open registration dialog in a slot the running App creates on first use; reading it
 * while no App exists gives nullptr without creating one.
 */
#include "formula/RegistrationForm.h"

#include "platform/base/App.h"

namespace qs::formula {

namespace {

struct TOpenRegistrationForm {
    IRegistrationForm* form = nullptr;
};

TOpenRegistrationForm& Slot() { return App::Instance().GetOrCreate<TOpenRegistrationForm>(); }

}  // namespace

void SetOpenRegistrationForm(IRegistrationForm* form) { Slot().form = form; }

IRegistrationForm* OpenRegistrationForm() { return App::Exists() ? Slot().form : nullptr; }

}  // namespace qs::formula
