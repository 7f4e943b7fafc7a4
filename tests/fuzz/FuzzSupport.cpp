/*
 * Gives each fuzz process one scratch folder, made with mkdtemp under the system temp folder and
 * removed at exit. FreshDir hands out emptied subfolders of it, and WriteBytes and ReadBytes move
 * whole files as binary. SplitLines cuts an input into lines.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace qs::fuzz {
namespace fs = std::filesystem;

namespace {
fs::path MakeScratchDir()
{
    std::string pattern = (fs::temp_directory_path() / "qs-fuzz-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable buffer. A failure
    // throws std::runtime_error, which is not caught by the harnesses that catch only Exception.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    return pattern;
}
}  // namespace

const fs::path& ScratchDir()
{
    static const fs::path dir = MakeScratchDir();
    // The static's initialiser runs once, so the remover is registered once, on the first call.
    // Its call to ScratchDir at exit answers the folder that was already made.
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(ScratchDir(), ec);
        });
        return true;
    }();
    (void)registered;
    return dir;
}

fs::path FreshDir(std::string_view name)
{
    const fs::path dir = ScratchDir() / name;
    std::error_code ec;
    // Errors from the removal are dropped through ec, so a missing folder is fine.
    // create_directories throws if it cannot make the folder.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

void WriteBytes(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after the write, so a file that failed to open is reported here too.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // For "a\r\nb\n" the result is "a\r" and "b": a final LF adds no empty line, an empty input
    // gives no lines, and "\n\n" gives two empty ones.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace qs::fuzz
