// The data packages' entry point: installs what the model asks of this subsystem (the structure digests).
#pragma once

namespace qs {
class App;
}

namespace qs::packages {

void Install(App& app);

}  // namespace qs::packages
