// qs_make_sample_task [--showcase] DIR: writes the sample task folder (or the showcase task) into DIR.
#include <cstdio>
#include <exception>
#include <string_view>

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"

int main(int argc, char** argv)
{
    const bool showcase = argc == 3 && std::string_view(argv[1]) == "--showcase";
    if (argc != 2 && !showcase) {
        std::fprintf(stderr, "usage: make-sample-task [--showcase] DIR\n");
        return 2;
    }
    try {
        qs::App app;
        if (showcase)
            qs::sample::MakeShowcaseTask(argv[2]);
        else
            qs::sample::MakeSampleTask(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-task: %s\n", e.what());
        return 1;
    }
    return 0;
}
