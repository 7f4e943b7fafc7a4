/*
 * Registers ResolveUnitNameConflict as the app's default unit-name conflict resolver for load
 * drivers.
 */
#include "packages/ui/Install.h"

#include "packages/LoadDriver.h"
#include "packages/ui/NameConflictDialog.h"

namespace qs::packages::ui {

void Install(App& app) { uDefaultLoadData::SetDefaultNameConflictResolver(app, ResolveUnitNameConflict); }

}  // namespace qs::packages::ui
