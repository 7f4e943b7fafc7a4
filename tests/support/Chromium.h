// What a test program that starts Qt WebEngine (Chromium) needs before its QApplication is made.
#pragma once

namespace qs::test {

// Chromium frees some of its objects through a base of another size, which the address sanitizer of the
// test build takes for a fault, and keeps caches to the end; both are not ours. The program starts
// itself again once with those two checks off, before Chromium is loaded. Then Chromium is told to run
// without its sandbox (which refuses to run as root) and without a GPU (none under the offscreen
// platform).
void PrepareChromium();

}  // namespace qs::test
