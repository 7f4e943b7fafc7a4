// Skins: "skinConfig.cfg" beside the program names the skin in use, the folder of the skins, the skin file
// inside each skin's folder and the file that maps skin names to folders. A skin file here is a Qt style
// sheet. Nothing is written; anything missing leaves the built-in look. No Qt here.
#pragma once

#include <map>
#include <string>

namespace qs::shell {

// A configuration file of name=value lines, read once; a missing file is empty.
class TSkinPairs {
public:
    void Load(const std::string& fileName);
    std::string Value(const std::string& name) const;
    bool Empty() const { return m_pairs.empty(); }
    void Add(const std::string& name, const std::string& value);

private:
    std::map<std::string, std::string> m_pairs;
};

// A file name of the configuration: one leading "\" dropped; a name without ":\" and not absolute is taken
// from the program folder.
std::string ResolveSkinName(const std::string& name, const std::string& programDir);

class TSkinConfig {
public:
    // Reads "skinConfig.cfg" in programDir and the name file it names; an empty name file is filled from
    // the sub-folders of "skin.path".
    explicit TSkinConfig(const std::string& programDir);
    // "skin.current.name", else "skin.default.name".
    std::string SkinName() const;
    // "skin.path" + the skin's folder + "/" + "skin.inifile"; empty for an empty name or a skin without a
    // folder entry.
    std::string SkinFile(const std::string& name) const;

private:
    TSkinPairs m_config;
    TSkinPairs m_files;
    std::string m_skinPath;  // ends with "/"
};

// The style sheet of the configured skin; empty when there is none to load.
std::string LoadSkinStyleSheet(const std::string& programDir);

}  // namespace qs::shell
