// A fresh temporary folder for one test, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qs::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder as text, ending with "/".
    std::string Str() const { return m_path.string() + "/"; }
    // A path below the folder.
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

    // Writes a file below the folder (creating its parent folders) and returns its path.
    std::filesystem::path WriteFile(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

// The bytes of a file; fails the test when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace qs::test
