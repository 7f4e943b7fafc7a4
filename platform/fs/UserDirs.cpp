// The program folder and the folders of the user's session.
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/fs/Texts.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace qs::fs {

namespace {

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The value of a line `XDG_DESKTOP_DIR="$HOME/Desktop"` as the user-dirs file writes it: a quoted
// path that is either absolute or starts with $HOME. Empty for anything else.
std::string UserDirsValue(const std::string& line, const std::string& key)
{
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) return {};
    std::size_t pos = line.find_first_not_of(" \t", start + key.size());
    if (pos == std::string::npos || line[pos] != '=') return {};
    pos = line.find_first_not_of(" \t", pos + 1);
    if (pos == std::string::npos || line[pos] != '"') return {};
    std::string value;
    for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
        if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
        value += line[pos];
    }
    if (pos >= line.size()) return {};  // no closing quote
    if (value.starts_with("$HOME")) {
        std::string rest = value.substr(5);
        if (!rest.empty() && rest.front() != '/') return {};
        while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
        return HomeDir() + rest;
    }
    return value.starts_with("/") ? value : std::string();
}

}  // namespace

std::string ProgramDir()
{
    std::string home = EnvOrEmpty("QUILLSTACK_HOME");
    if (!home.empty()) return WithSlash(home);

    std::vector<char> buffer(4096);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) throw Exception(kNoProgramDir);
    std::string exe(buffer.data(), static_cast<std::size_t>(n));
    return exe.substr(0, exe.find_last_of('/') + 1);
}

std::string HomeDir()
{
    std::string home = EnvOrEmpty("HOME");
    if (home.empty()) {
        std::vector<char> buffer(16384);
        struct passwd pw;
        struct passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found)
            home = found->pw_dir;
    }
    return WithSlash(home.empty() ? std::string("/") : home);
}

std::string ConfigDir()
{
    // The base-directory rules ignore a relative XDG_CONFIG_HOME.
    std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
    if (config.starts_with("/")) return WithSlash(config);
    return HomeDir() + ".config/";
}

std::string DesktopDir()
{
    std::ifstream in(ConfigDir() + "user-dirs.dirs");
    std::string line;
    std::string desktop;
    while (std::getline(in, line)) {
        std::string value = UserDirsValue(line, "XDG_DESKTOP_DIR");
        if (!value.empty()) desktop = value;  // the last one counts, as a shell would read it
    }
    return WithSlash(desktop.empty() ? HomeDir() + "Desktop" : desktop);
}

}  // namespace qs::fs
