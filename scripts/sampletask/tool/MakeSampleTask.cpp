// qs_make_sample_task DIR: writes the sample task folder into DIR.
#include <cstdio>
#include <exception>

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-task DIR\n");
        return 2;
    }
    try {
        qs::App app;
        qs::sample::MakeSampleTask(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-task: %s\n", e.what());
        return 1;
    }
    return 0;
}
