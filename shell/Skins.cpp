/*
 * Finds and loads the style sheet of the configured skin. TSkinConfig reads skinConfig.cfg from
 * the program folder into one TSkinPairs. It fills a second TSkinPairs, which maps skin names to
 * folders, from the file named by "skin.fileconfig", or from the sub-folder names of "skin.path"
 * when that file gives nothing. LoadSkinStyleSheet picks the current or default skin name, joins
 * skin path, folder and "skin.inifile" into a file name, and returns that file's text. A missing
 * or oversized file gives an empty result, not an error.
 */
#include "shell/Skins.h"

#include "lib/FileUtils.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"

#include <filesystem>
#include <sstream>

namespace qs::shell {

namespace {

// The name=value files and the style sheet are both refused above this size: 4 shifted left by 20
// bits, 4194304 bytes.
constexpr std::uintmax_t kMaxSkinFile = 4u << 20;  // a style sheet, not a data file

// Turns backslashes into slashes and adds one trailing slash, so a name can be appended at once;
// for example "C:\app" becomes "C:/app/". An empty string stays empty, so appending a name to it
// gives a relative name.
std::string WithSlash(std::string folder)
{
    for (char& ch : folder)
        if (ch == '\\') ch = '/';
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

void TSkinPairs::Load(const std::string& fileName)
{
    std::error_code error;
    // A missing or non-regular file, an oversized file or a failed size query leaves the pairs as
    // they were.
    if (!std::filesystem::is_regular_file(fileName, error)) return;
    if (std::filesystem::file_size(fileName, error) > kMaxSkinFile || error) return;
    // The file is read as GBK and converted to UTF-8 before it is split into lines.
    std::istringstream in(enc::GbkToUtf8(lib::LoadFileToStr(fileName)));
    for (std::string line; std::getline(in, line);) {
        // Drops the CR of a CR LF line end so that values do not carry it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the first '=' splits the line, so a value may itself hold '='. Lines without '='
        // are skipped, and nothing is trimmed: " a = b" stores the name " a ".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        Add(line.substr(0, eq), line.substr(eq + 1));
    }
}

void TSkinPairs::Add(const std::string& name, const std::string& value)
{
    // Drops empty names, which come from a line that starts with '='.
    if (name.empty()) return;
    m_pairs.emplace(name, value);  // the first of a repeated name counts
}

std::string TSkinPairs::Value(const std::string& name) const
{
    const auto it = m_pairs.find(name);
    return it == m_pairs.end() ? std::string() : it->second;
}

std::string ResolveSkinName(const std::string& name, const std::string& programDir)
{
    std::string rest = name;
    if (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
    // A name with a drive (":\") or a leading slash is returned as it is, with its backslashes
    // untouched. Otherwise "\skins\a.cfg" with program folder "D:/app" becomes
    // "D:/app/skins/a.cfg".
    if (rest.find(":\\") != std::string::npos || rest.starts_with("/")) return rest;
    for (char& ch : rest)
        if (ch == '\\') ch = '/';
    return WithSlash(programDir) + rest;
}

TSkinConfig::TSkinConfig(const std::string& programDir)
{
    m_config.Load(WithSlash(programDir) + "skinConfig.cfg");
    const std::string path = m_config.Value("skin.path");
    m_skinPath = path.empty() ? std::string() : WithSlash(ResolveSkinName(path, programDir));
    const std::string names = m_config.Value("skin.fileconfig");
    if (!names.empty()) m_files.Load(ResolveSkinName(names, programDir));
    // The scan runs only when the name file gave no entries. Each sub-folder maps to itself, so
    // its folder name is the skin name, and any error ends the scan without a report.
    if (m_files.Empty() && !m_skinPath.empty()) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(m_skinPath, error), end; !error && it != end;
             it.increment(error))
            if (it->is_directory(error)) {
                const std::string folder = it->path().filename().string();
                m_files.Add(folder, folder);
            }
    }
}

std::string TSkinConfig::SkinName() const
{
    const std::string current = m_config.Value("skin.current.name");
    return current.empty() ? m_config.Value("skin.default.name") : current;
}

std::string TSkinConfig::SkinFile(const std::string& name) const
{
    if (name.empty() || m_skinPath.empty()) return {};
    const std::string folder = m_files.Value(name);
    if (folder.empty()) return {};
    // m_skinPath already ends with '/', and WithSlash adds one after the folder. An empty
    // "skin.inifile" gives the folder itself, which the regular-file test in LoadSkinStyleSheet
    // then turns down.
    return m_skinPath + WithSlash(folder) + m_config.Value("skin.inifile");
}

std::string LoadSkinStyleSheet(const std::string& programDir)
{
    // The configuration is read again on every call; nothing is kept between calls.
    const TSkinConfig config(programDir);
    const std::string file = config.SkinFile(config.SkinName());
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) return {};
    if (std::filesystem::file_size(file, error) > kMaxSkinFile || error) return {};
    // The style sheet is returned as the file's bytes, without the GBK conversion used for the
    // name=value files.
    return lib::LoadFileToStr(file);
}

}  // namespace qs::shell
