// Puts the window kit into the App: the collection of formatted box classes behind the report model's box
// seam, which the kit's box modules then register their classes with.
#pragma once

namespace qs {
class App;
}

namespace qs::winkit {

void Install(App& app);

}  // namespace qs::winkit
