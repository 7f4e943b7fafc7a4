// Puts the summary along the unit tree into the App, behind the model's summary seam.
#pragma once

namespace qs {
class App;
}

namespace qs::audit {

void InstallSummary(App& app);

}  // namespace qs::audit
