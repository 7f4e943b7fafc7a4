// qs_make_sample_task [--showcase] DIR: writes the sample task folder (or the showcase task) into DIR.
#include <cstdio>
#include <exception>
#include <string_view>

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"

namespace {

// Printed to stdout for --help and to stderr on any usage error.
constexpr const char* kUsage =
    "usage: qs_make_sample_task [--showcase] DIR\n"
    "  writes the sample task folder into DIR (a new or empty folder)\n"
    "  --showcase  the larger showcase task the program opens by default\n"
    "  --help      this text\n";

}  // namespace

int main(int argc, char** argv)
{
    // Only the first --showcase sets this; a second one starts with a dash and is rejected by the
    // error branch.
    bool showcase = false;
    const char* folder = nullptr;
    // Arguments are handled in order, so --help before a bad argument prints the usage and exits
    // 0, while one after it is never reached.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--showcase" && !showcase) {
            showcase = true;
        } else if (arg.starts_with("-") || folder) {
            // An unknown option is never taken for a folder name.
            std::fprintf(stderr, "qs_make_sample_task: unexpected argument \"%s\"\n%s", argv[i], kUsage);
            return 2;
        } else {
            // Only one folder is taken; a second plain argument is rejected above because folder
            // is already set.
            folder = argv[i];
        }
    }
    // With no folder, even with --showcase given, the usage goes to stderr and the exit code is 2,
    // as for a bad argument.
    if (!folder) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        // The App exists before either maker runs and lives until the try block ends.
        qs::App app;
        if (showcase)
            qs::sample::MakeShowcaseTask(folder);
        else
            qs::sample::MakeSampleTask(folder);
    } catch (const std::exception& e) {
        // Any std::exception from the App or the makers becomes one line on stderr and exit code
        // 1, apart from the usage code 2.
        std::fprintf(stderr, "qs_make_sample_task: %s\n", e.what());
        return 1;
    }
    return 0;
}
