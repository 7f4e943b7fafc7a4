/*
 * Makes a uniquely named folder under the system temporary directory when constructed and removes
 * it, with everything in it, when destroyed. WriteFile and ReadFileBytes move bytes in and out,
 * and report I/O trouble as a non-fatal test failure rather than throwing.
 */
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace qs::test {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "qs-test-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX of the buffer in place, so tmpl then holds the created
    // folder's path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::WriteFile(std::string_view name, std::string_view bytes) const
{
    std::filesystem::path p = m_path / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << p;
    return p;
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qs::test
