// The configuration files beside the program: "system.cfg" (the installation's settings) and "option.cfg"
// (the user's remembered choices of the exchange wizards). Each is one program-wide TStringMap (CR LF,
// "="), read on first use and written back, in name order, when the program ends.
//
// The maps belong to a TConfigFiles object owned by the App object: it is made by the first SysConfig or
// OptionConfig call and writes the maps back when the App destroys it. The shell calls
// SaveConfigFiles() at exit, where a file that cannot be written is reported to the user.
#pragma once

#include "lib/StringMap.h"

#include <memory>
#include <string>
#include <string_view>

namespace qs::lib {

class TConfigFiles {
public:
    TConfigFiles() = default;
    // Writes back what was not written yet or changed since; a failure is shown to the user (or printed when
    // no user interface is left) and never raised from here.
    ~TConfigFiles();
    TConfigFiles(const TConfigFiles&) = delete;
    TConfigFiles& operator=(const TConfigFiles&) = delete;

    TStringMap& Sys();
    TStringMap& Option();

    // Writes every map that exists, "system.cfg" first, each to the file it was read from (created when
    // missing, whether or not anything changed). A file that fails does not stop the next one; afterwards
    // qs::Exception names every file that failed.
    void WriteBack();

private:
    struct File {
        std::unique_ptr<TStringMap> map;
        std::string fileName;  // where the map was read from, and goes back to
        bool written = false;
    };
    TStringMap& Get(File& file, std::string (*fileName)());
    // onlyPending: the files not written yet and those changed since.
    void Write(bool onlyPending);

    File m_sys;
    File m_option;
};

// The two files: the program folder followed by "system.cfg" / "option.cfg".
std::string SysConfigFileName();
std::string OptionConfigFileName();

// The two maps, loaded on first use. A missing or unreadable file gives an empty map.
TStringMap& SysConfig();
TStringMap& OptionConfig();

// A folder or file setting of "system.cfg": every "%desktop%" (in any case) becomes the desktop folder
// without a trailing separator, then a relative path is taken from the program folder.
std::string ReadSysConfigPath(std::string_view name, std::string_view def);

// "config.ini" beside the program, section "custom", key "canInputHZH" is "true" (the default): the unit
// list lets users enter summary units.
bool CanInputHzh();

// The program's end: writes both files back; raises qs::Exception naming the files that failed.
void SaveConfigFiles();

}  // namespace qs::lib
