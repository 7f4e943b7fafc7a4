/*
 * Answers questions about the running machine and program from Linux sources: /proc/self/exe for
 * the executable, gethostname for the computer name, PATH for programs and getrandom for GUIDs.
 * The version comes from QS_VERSION_TEXT, fixed at build time. The only state kept is for key
 * queries. InstallKeyStateProvider stores a KeyStateHook in the App and IsKeyDown asks it, so
 * every key reads as up until the user interface installs a provider.
 */
#include "lib/SysInfo.h"

#include "lib/Texts.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifndef QS_VERSION_TEXT
#error "QS_VERSION_TEXT must be set by the build"
#endif

namespace qs::lib {

namespace {

// Wraps the function so the App can hold it and find it by type.
struct KeyStateHook {
    KeyStateProvider provider;
};

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    // access tests execute permission for the real user ID; folders and other non-regular files
    // are refused.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The host name cut as described in the header; errno is left set on failure.
bool ReadComputerName(std::string& name)
{
    char buf[HOST_NAME_MAX + 1] = {};
    // The buffer is zeroed and one byte is held back, so the name stays NUL-terminated even when
    // gethostname cuts it short. Example: "ws-01.office.lan" gives "ws-01".
    if (::gethostname(buf, sizeof buf - 1) != 0) return false;
    name = buf;
    name = name.substr(0, name.find('.'));
    if (name.size() > 15) name.resize(15);
    return true;
}

}  // namespace

std::string GetModulePath()
{
    char buf[PATH_MAX + 1];
    // readlink adds no terminator, so the string is built from the returned length; the result is
    // empty when the link cannot be read.
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string GetExeDir() { return fs::ProgramDir(); }

std::string GetDesktopDir() { return fs::DesktopDir(); }

std::string GetDesktopDirNoSlash()
{
    std::string dir = GetDesktopDir();
    // A lone "/" is kept so the root folder does not become empty.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string GetHttpOpenCommand() { return FindProgramOnPath("xdg-open"); }

std::string FindProgramOnPath(std::string_view name)
{
    const char* path = std::getenv("PATH");
    // The fallback list applies only when PATH is unset; a PATH that is set but empty finds
    // nothing.
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        // Empty entries (from "::" or a leading or trailing colon) are skipped instead of standing
        // for the current folder.
        if (dir.empty()) continue;
        std::string candidate = std::string(dir) + "/" + std::string(name);
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

std::string GetComputerNameSimple()
{
    std::string name;
    return ReadComputerName(name) ? name : std::string();
}

std::string GetComputerNameStr()
{
    std::string name;
    if (ReadComputerName(name)) return name;
    ui::ShowError(std::to_string(errno));
    return {};
}

std::string GetFileVersionText(const std::string& fileName)
{
    struct stat own {
    }, other{};
    std::string self = GetModulePath();
    if (self.empty() || ::stat(self.c_str(), &own) != 0 || ::stat(fileName.c_str(), &other) != 0) return {};
    // The same device and inode means the file is the running executable itself, also when it is
    // reached through a link.
    if (own.st_dev != other.st_dev || own.st_ino != other.st_ino) return {};
    return QS_VERSION_TEXT;
}

std::string ProgramVersionText()
{
    std::string text = QS_VERSION_TEXT;
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

std::string CreateGuidText()
{
    unsigned char b[16];
    std::size_t got = 0;
    while (got < sizeof b) {
        ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Exception(std::string("getrandom: ") + std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    // Fixes the version nibble and the variant bits; the other 122 bits stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "{";
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 split the 32 digits into groups of 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[b[i] >> 4];
        text += kHex[b[i] & 0x0F];
    }
    return text + "}";
}

bool IsWinXPOrLater() { return true; }

bool IsThemeInUse() { return true; }

bool IsKeyDown(int virtKey)
{
    if (!App::Exists()) return false;
    KeyStateHook* hook = App::Instance().Find<KeyStateHook>();
    return hook && hook->provider && hook->provider(virtKey);
}

void InstallKeyStateProvider(KeyStateProvider provider)
{
    App::Instance().Install(std::make_unique<KeyStateHook>(KeyStateHook{std::move(provider)}));
}

}  // namespace qs::lib
