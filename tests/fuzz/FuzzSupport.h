// What the fuzz harnesses share. Each harness is one file that defines the libFuzzer entry point over one
// reader of outside files, and MakeSeeds: inputs made by the program's own writers, the start of its
// corpus. The fuzz build links a harness with libFuzzer; the test build links it with ReplayMain.cpp, which
// runs it over its committed corpus (and writes the seeds on request).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace qs::fuzz {

// File name in the corpus -> bytes.
using Seeds = std::vector<std::pair<std::string, std::string>>;
Seeds MakeSeeds();

inline std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process, made on first use and removed at exit.
const std::filesystem::path& ScratchDir();
// A folder below ScratchDir, emptied (made when missing).
std::filesystem::path FreshDir(std::string_view name);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);

// The input cut at each LF (a CR before it stays with the line).
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace qs::fuzz
