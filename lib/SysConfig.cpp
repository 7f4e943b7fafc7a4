/*
 * Keeps the two configuration maps of the program folder, loaded lazily and saved back as GBK
 * text. SysConfig and OptionConfig reach one TConfigFiles held by the App. Its Get loads a map the
 * first time it is asked for and then keeps it. WriteBack and the destructor both go through
 * Write, which saves each loaded map as one whole file and gathers every failure into a single
 * exception. ReadSysConfigPath adds macro and relative-path expansion on top of a system.cfg
 * value.
 */
#include "lib/SysConfig.h"

#include "lib/FileUtils.h"
#include "lib/IniFile.h"
#include "lib/SysInfo.h"
#include "lib/Texts.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"

#include <cstdio>

namespace qs::lib {

namespace {

constexpr const char* kSysConfigName = "system.cfg";
constexpr const char* kOptionConfigName = "option.cfg";

// Matches on lowered copies but copies from the original text, so unmatched parts keep their case.
// This relies on ASCII lowering keeping every length, so positions in lower line up with text.
// Example: "%Desktop%/in" with by "/d" gives "/d/in".
std::string ReplaceIgnoringCase(std::string_view text, std::string_view find, std::string_view by)
{
    std::string lower = enc::AsciiLower(text);
    std::string lowerFind = enc::AsciiLower(find);
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = lower.find(lowerFind, pos)) != std::string::npos; pos = hit + find.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(by);
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

TConfigFiles::~TConfigFiles()
{
    try {
        // Only pending files are written here, but a map never written in this run is saved even
        // if unchanged, so a missing file is created at exit.
        Write(true);
    } catch (const std::exception& e) {
        bool shown = false;
        if (App::Exists()) {
            try {
                ui::ShowError(e.what());
                shown = true;
            } catch (const std::exception&) {
            }
        }
        if (!shown) std::fprintf(stderr, "%s\n", e.what());
    }
}

TStringMap& TConfigFiles::Get(File& file, std::string (*fileName)())
{
    if (!file.map) {
        file.fileName = fileName();
        file.map = std::make_unique<TStringMap>("\r\n", "=", false);
        try {
            file.map->LoadFromFile(LocalPath(file.fileName));
        } catch (const std::exception&) {
            // A missing or unreadable file leaves the map as far as it was filled.
        }
        // Loading does not count as a change; the file still counts as unwritten until Write saves
        // it.
        file.map->SetModified(false);
    }
    return *file.map;
}

TStringMap& TConfigFiles::Sys() { return Get(m_sys, SysConfigFileName); }

TStringMap& TConfigFiles::Option() { return Get(m_option, OptionConfigFileName); }

void TConfigFiles::WriteBack() { Write(false); }

void TConfigFiles::Write(bool onlyPending)
{
    std::string failures;
    for (File* file : {&m_sys, &m_option}) {
        if (!file->map || (onlyPending && file->written && !file->map->Modified())) continue;
        try {
            // option.cfg keeps scrambled passwords: its owner alone reads it.
            WriteFileAtomic(file->fileName, enc::Utf8ToGbk(file->map->GetText()),
                            file == &m_option ? FileAccess::OwnerOnly : FileAccess::Keep);
            file->map->SetModified(false);
            file->written = true;
        } catch (const std::exception& e) {
            if (!failures.empty()) failures += "\r\n";
            failures += e.what();
        }
    }
    if (!failures.empty()) throw Exception(std::string(texts::kConfigNotSaved) + failures);
}

std::string SysConfigFileName() { return GetExeDir() + kSysConfigName; }

bool CanInputHzh()
{
    // Only the exact lower-case text "true" counts; "True" or "1" gives false.
    return ReadIniString("custom", "canInputHZH", "true", GetExeDir() + "config.ini") == "true";
}

std::string OptionConfigFileName() { return GetExeDir() + kOptionConfigName; }

TStringMap& SysConfig() { return App::Instance().GetOrCreate<TConfigFiles>().Sys(); }

TStringMap& OptionConfig() { return App::Instance().GetOrCreate<TConfigFiles>().Option(); }

std::string ReadSysConfigPath(std::string_view name, std::string_view def)
{
    std::string value = SysConfig().ReadString(name, def);
    value = ReplaceIgnoringCase(value, "%desktop%", GetDesktopDirNoSlash());
    return ExpandRelativePath(GetExeDir(), value);
}

void SaveConfigFiles()
{
    // Uses Find rather than GetOrCreate, so when neither map was used nothing is created or
    // written.
    if (TConfigFiles* files = App::Instance().Find<TConfigFiles>()) files->WriteBack();
}

}  // namespace qs::lib
