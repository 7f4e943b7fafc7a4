// Puts the key-tax-source imports into the App: today the accumulator of cumulative values and its
// settings, behind the model's accumulator seam.
#pragma once

namespace qs {
class App;
}

namespace qs::imports {

void Install(App& app);

}  // namespace qs::imports
