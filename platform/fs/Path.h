// Windows-style names on a Linux file system.
//
// Task folders, configuration files and packages written on Windows name files with "\" and in any case
// ("_Reports\A.RPF", "Data\Main\xxb.dbf"). The functions here turn such a name into a Linux path: every
// part that exists on disk is found whatever its case, every part that does not exist keeps the case
// given, so that creating the file makes it with that name.
//
// Conventions of every function here:
// - "\" and "/" both separate parts; results use "/" only. Empty parts ("a\\b") and "." parts are dropped.
// - A drive letter ("C:") means nothing here and stays an ordinary part.
// - Case is folded for ASCII letters only (names on disk are UTF-8; other characters must match exactly).
//   When a folder holds several entries that differ only in case, the one spelt exactly as asked wins,
//   else the first in byte order.
// - A result that names a folder ends with "/": when the name ends with a separator or when the path
//   found is an existing folder. A file result never does.
// - Names that come from outside the program (archive entries, package contents, names read from a
//   file) go through SafeJoin, never through Resolve; a file name made of a unit code or name goes
//   through SafeJoinName, which allows no folder part at all.
#pragma once

#include <string>
#include <string_view>

namespace qs::fs {

// The name with every "\" turned into "/". Nothing else is changed.
std::string ToSlashes(std::string_view name);

// The path of `name` below the folder `base` (a Linux path, used as it is; empty = the current folder).
// ".." parts step up one folder, also above `base`: use it for names the program itself made.
// Example: Resolve("/t/", "_reports\\a.rpf") gives "/t/_Reports/A.RPF" when that file exists,
// "/t/_Reports/a.rpf" when only the folder exists, "/t/_reports/a.rpf" when neither does.
std::string Resolve(std::string_view base, std::string_view name);

// A Windows-style path on its own: from the root when it starts with a separator, else from the
// current folder (the result then stays relative).
std::string Resolve(std::string_view path);

// True when `name` may be used below a target folder: not empty, not absolute ("/x", "\x"), no drive
// ("C:\x", "c:x"), no ".." part anywhere, no NUL byte.
bool IsSafeName(std::string_view name);

// Resolve(base, name) for a name that comes from outside; throws qs::Exception when !IsSafeName(name),
// so that nothing outside `base` can be reached through it.
std::string SafeJoin(std::string_view base, std::string_view name);

// True when `name` is one entry of a folder and nothing more: IsSafeName, no separator, not ".", no
// control character (CR, LF, tab, NUL ...). Quotes and other printable characters are kept as they are.
bool IsSafeFileName(std::string_view name);

// `name` itself when IsSafeFileName(name); else throws qs::Exception. For a name built from a unit code,
// a unit name or a caption that is used without a local folder (a remote file, an attachment).
std::string SafeFileName(std::string_view name);

// The path of the entry `name` directly inside `folder` (found whatever its case, as Resolve does);
// throws qs::Exception when !IsSafeFileName(name). Every file name built from a code or a name that
// came from data goes through here, so that it stays one entry of the folder chosen.
std::string SafeJoinName(std::string_view folder, std::string_view name);

// Whether a file or folder of that Windows-style path exists, whatever the case of its parts. An empty
// path names nothing.
bool Exists(std::string_view path);
bool FileExists(std::string_view path);    // exists and is not a folder
bool FolderExists(std::string_view path);  // exists and is a folder

// Creates every missing folder of a Windows-style folder path (existing parts are used whatever their
// case, new ones get the case given) and returns the folder, ending with "/". Throws qs::Exception when a
// folder cannot be made or an empty path is given.
std::string CreateFolders(std::string_view path);
std::string CreateFolders(std::string_view base, std::string_view name);

// The program folder, ending with "/": $QUILLSTACK_HOME when it is set and not empty, else the folder of
// the running executable.
std::string ProgramDir();

// The user's home folder ($HOME, else the password database), ending with "/".
std::string HomeDir();

// The user's configuration folder ($XDG_CONFIG_HOME when absolute, else ~/.config/), ending with "/".
std::string ConfigDir();

// The user's desktop folder, ending with "/": XDG_DESKTOP_DIR of the user-dirs file in ConfigDir(), else
// ~/Desktop/. The folder is not created.
std::string DesktopDir();

}  // namespace qs::fs
