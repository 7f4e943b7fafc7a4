/*
 * Prepares a test program for Chromium. It re-executes itself once with extra address sanitizer
 * options that switch off the type-mismatch and leak checks. It then sets sandbox and GPU
 * environment defaults before any QApplication exists.
 */
#include "tests/support/Chromium.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qs::test {

namespace {

void RestartWithoutChromiumFalseAlarms()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    // The marker option shows that this process is already the restarted one, which stops an
    // endless chain of re-executions.
    if (options && std::string(options).find("new_delete_type_mismatch=0") != std::string::npos) return;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    // /proc/self/cmdline holds the arguments, each ended by a NUL. For example, "t\0--x\0" yields
    // "t" and "--x", and a missing final NUL still keeps the last piece.
    for (std::size_t at = 0; at < cmdline.size();) {
        const std::size_t end = cmdline.find('\0', at);
        args.push_back(cmdline.substr(at, end - at));
        at = end == std::string::npos ? cmdline.size() : end + 1;
    }
    if (args.empty()) return;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("ASAN_OPTIONS",
           (std::string(options ? options : "") +
            ":new_delete_type_mismatch=0:detect_leaks=0:intercept_tls_get_addr=0")
               .c_str(),
           1);
    ::execv("/proc/self/exe", argv.data());
}

}  // namespace

void PrepareChromium()
{
    RestartWithoutChromiumFalseAlarms();
    // The last argument 0 keeps any value the environment already sets.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
}

}  // namespace qs::test
