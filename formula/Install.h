// Puts the formula language into the App, behind the report model's formula seam.
#pragma once

namespace qs {
class App;
}

namespace qs::formula {

void Install(App& app);

}  // namespace qs::formula
