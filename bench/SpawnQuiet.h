// Starting a peer program for a benchmark (a server, curl(1)) with its output discarded, and the random
// file the transfer benchmarks move.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace qs::bench {

// size bytes of seeded random data (written a MiB at a time), so no transfer can compress them.
inline void WriteRandomFile(const std::filesystem::path& path, std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::ofstream out(path, std::ios::binary);
    std::string chunk(1u << 20, '\0');
    for (std::size_t done = 0; done < size; done += chunk.size()) {
        for (char& ch : chunk) ch = static_cast<char>(random() & 0xFF);
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
}

inline pid_t SpawnQuiet(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// Runs the program to its end; whether it exited with 0.
inline bool RunQuiet(const std::vector<std::string>& argv)
{
    int status = 0;
    waitpid(SpawnQuiet(argv), &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qs::bench
