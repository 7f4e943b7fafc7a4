// The entry point of the Qt platform layer: the Qt user-interaction port, the image service, the desktop
// opener of documents and the wait cursor, installed into the App (which must be the current one).
#pragma once

namespace qs {
class App;
}

namespace qs::ui::qt {

void Install(App& app);

}  // namespace qs::ui::qt
