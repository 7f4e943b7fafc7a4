// The reporting units' entry point: installs what the model asks of this subsystem (the upgrade of unit
// lists, the unit-code format of a task).
#pragma once

namespace qs {
class App;
}

namespace qs::units {

void Install(App& app);

}  // namespace qs::units
