// Puts the analysis objects into the App: the analysis seam of the report model (analysis objects, areas,
// filter options, group definitions, named filters) and the class collection of dynamic analyses.
#pragma once

namespace qs {
class App;
}

namespace qs::analysis {

void Install(App& app);

}  // namespace qs::analysis
