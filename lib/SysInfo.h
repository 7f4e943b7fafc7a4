// The program's own path and folder, the desktop folder, the computer name and the other questions the
// system asks of the machine it runs on.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qs::lib {

// The full path of the running executable.
std::string GetModulePath();

// The program folder, ending with "/": $QUILLSTACK_HOME when set, else the executable's folder.
std::string GetExeDir();

// The user's desktop folder with a trailing "/", and without it (for the "%desktop%" macro).
std::string GetDesktopDir();
std::string GetDesktopDirNoSlash();

// The full path of the first executable file of that name in a folder of PATH; empty when there is none.
std::string FindProgramOnPath(std::string_view name);

// The program that opens web addresses in the user's browser ("xdg-open" found on PATH, as a full path);
// empty when there is none. Start it with RunAndCapture or a detached spawn, the address as its argument.
std::string GetHttpOpenCommand();

// The computer name: the host name up to its first dot, at most 15 bytes (the length of a Windows
// computer name); empty when it cannot be read. GetComputerNameStr also shows the error number then.
std::string GetComputerNameSimple();
std::string GetComputerNameStr();

// The version of a file as "major,minor,release,build". Linux executables carry no version resource: the
// program's own executable gives the program's version, any other file an empty text.
std::string GetFileVersionText(const std::string& fileName);
// The program's version as people read it: "major.minor.release.build".
std::string ProgramVersionText();

// A new GUID in its registry text form: 38 characters, "{", five groups of 8, 4, 4, 4 and 12 upper-case
// hexadecimal digits joined by "-", "}". Random (version 4).
std::string CreateGuidText();

// The Windows version test: every platform this build runs on counts as "XP or later".
bool IsWinXPOrLater();
// Whether headers and tabs are drawn by the visual style: always, since the Qt style draws them.
bool IsThemeInUse();

// Virtual-key codes that callers ask about.
inline constexpr int kVkShift = 0x10;
inline constexpr int kVkControl = 0x11;
inline constexpr int kVkMenu = 0x12;  // Alt

// Whether a key is held down now. The user interface installs the answer (only it can see the keyboard);
// without one every key is up.
bool IsKeyDown(int virtKey);
using KeyStateProvider = std::function<bool(int virtKey)>;
void InstallKeyStateProvider(KeyStateProvider provider);

}  // namespace qs::lib
