// The windows of the data packages that engines reach through hooks: the unit-name conflict dialog
// becomes the resolver of every load driver made afterwards.
#pragma once

namespace qs {
class App;
}

namespace qs::packages::ui {

void Install(App& app);

}  // namespace qs::packages::ui
