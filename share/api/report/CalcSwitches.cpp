/*
 * Gives the running program's calculation switches, made by the App on first use.
 */
#include "share/api/report/CalcSwitches.h"

#include "platform/base/App.h"

namespace qs::api {

TCalcSwitches& CalcSwitches() { return App::Instance().GetOrCreate<TCalcSwitches>(); }

}  // namespace qs::api
