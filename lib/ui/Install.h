// The entry point of the Qt windows of the common library: the progress windows behind the progress port
// and the task's wait window, installed into the App (which must be the current one).
#pragma once

namespace qs {
class App;
}

namespace qs::lib::ui {

void Install(App& app);

}  // namespace qs::lib::ui
