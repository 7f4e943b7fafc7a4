/*
 * Keeps code groups as lists of text lines: a structure line of TAB-separated level lengths, then
 * one TAB-separated line per code (code, main text, auxiliary texts). These lists are checked,
 * normalised, and read and written as GBK files with CR LF line ends. Code lines are checked two
 * ways: CheckCodeRow and CodeFaultMessage for grid rows, and CheckGroupText for a whole text; both
 * compare each code's width with the sum of the level lengths. Beside each "X.COD" may lie a
 * caption file "X.CO$" holding twelve column captions and a ";"-separated name=value property line
 * for level names and the group file's MD5 digest. TCodeGroupSet keeps one folder's groups in
 * memory: Load reads them, Add, Put and Change edit memory, Change and Remove also move or delete
 * files at once, and Save or Reload sync one group with its file.
 */
#include "workbook/rules/CodeGroups.h"

#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/Md5.h"
#include "lib/RegUtils.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "workbook/rules/PropTexts.h"

#include <algorithm>
#include <filesystem>

namespace qs::workbook {

namespace {

using lib::Trim;

// True only for a trimmed run of at most nine digits worth more than 0, so "0", "-3" and "3a"
// fail. The nine-digit cap keeps std::stoi from overflowing an int.
bool IsPositiveInt(std::string_view text, int& value)
{
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 9 ||
        !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stoi(t);
    return value > 0;
}

// Looks only at the fields after the first TAB, so the code field never counts as text; a line
// without any TAB has no text.
bool HasNonEmptyText(std::string_view line)
{
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    for (const std::string& field : lib::SplitStr(line.substr(tab + 1), "\t"))
        if (!field.empty()) return true;
    return false;
}

// Keeps only the file name of file and puts it under folder, so the copy gets the same name in
// another place.
std::string ReplaceDir(const std::string& file, const std::string& folder)
{
    return (std::filesystem::path(folder) / std::filesystem::path(file).filename()).string();
}

}  // namespace

// Each "%d" or "%s" takes the next argument in order; "%" before any other character is copied as
// it stands. Example: "row %d needs %d" with {"3","6"} gives "row 3 needs 6". A placeholder left
// over after the arguments run out is dropped, not copied.
std::string FillFmt(std::string_view fmt, const std::vector<std::string>& args)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size() && (fmt[i + 1] == 'd' || fmt[i + 1] == 's')) {
            if (next < args.size()) out += args[next++];
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

// ---- group lines ----

bool ParseStructureLine(std::string_view line, std::vector<int>& lengths)
{
    // Cleared first so a failed parse never leaves lengths from an earlier call. Example:
    // "3\t2\t1" gives {3,2,1}; "3\t0" gives false and no lengths.
    lengths.clear();
    if (Trim(line).empty()) return false;
    for (const std::string& field : lib::SplitStr(Trim(line), "\t")) {
        int value = 0;
        if (!IsPositiveInt(field, value)) {
            lengths.clear();
            return false;
        }
        lengths.push_back(value);
    }
    return true;
}

std::string MakeStructureLine(const std::vector<int>& lengths)
{
    std::vector<std::string> parts;
    for (int length : lengths) {
        // Stops at the first length below 1, so {3,2,0,4} gives "3\t2" and the 4 is lost.
        if (length < 1) break;
        parts.push_back(std::to_string(length));
    }
    return lib::JoinStrings(parts, "\t");
}

std::string StructureText(const std::vector<int>& lengths)
{
    std::vector<std::string> parts;
    for (int length : lengths) parts.push_back(std::to_string(length));
    return lib::JoinStrings(parts, "-");
}

int CodeLengthOf(const std::vector<int>& lengths)
{
    int sum = 0;
    for (int length : lengths) sum += length;
    return sum;
}

std::string CodeOfLine(std::string_view line) { return std::string(line.substr(0, line.find('\t'))); }

void NormaliseGroupLines(std::vector<std::string>& lines)
{
    if (lines.empty()) return;
    std::vector<std::string> codes(lines.begin() + 1, lines.end());
    codes.erase(
        std::remove_if(codes.begin(), codes.end(), [](const std::string& l) { return Trim(l).empty(); }),
        codes.end());
    std::stable_sort(codes.begin(), codes.end(),
                     [](const std::string& a, const std::string& b) { return enc::CompareText(a, b) < 0; });
    std::vector<std::string> out{lines.front()};
    std::vector<std::string> seen;
    for (std::string& line : codes) {
        std::string code = CodeOfLine(line);
        if (std::find(seen.begin(), seen.end(), code) != seen.end()) continue;
        seen.push_back(std::move(code));
        out.push_back(std::move(line));
    }
    lines = std::move(out);
}

std::vector<std::string> LoadGroupFile(const std::string& fileName)
{
    std::vector<std::string> lines = lib::LoadTextLines(fs::Resolve(fileName));
    NormaliseGroupLines(lines);
    return lines;
}

void SaveGroupFile(const std::string& fileName, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    // The text is converted to GBK before writing, and every line, the last one too, ends with CR
    // LF.
    lib::WriteFileAtomic(fileName, enc::Utf8ToGbk(text));
}

bool IsValidCodeFile(const std::string& fileName)
{
    if (!fs::FileExists(fileName)) return false;
    const std::vector<std::string> lines = lib::LoadTextLines(fs::Resolve(fileName));
    std::vector<int> lengths;
    // Only the first line is tested; the code lines are not checked against the structure.
    return !lines.empty() && ParseStructureLine(lines.front(), lengths);
}

// Trailing empty cells are dropped but inner ones are kept, so columns stay in place. Example:
// {"01","a","","b","",""} gives "01\ta\t\tb".
std::string JoinRowCells(const std::vector<std::string>& cells)
{
    std::size_t last = cells.size();
    while (last > 0 && cells[last - 1].empty()) --last;
    return lib::JoinStringsCount(cells, "\t", static_cast<int>(last));
}

// ---- code rules ----

TCodeFault CheckCodeRow(const std::vector<std::vector<std::string>>& rows, int rowIndex,
                        const std::vector<int>& lengths, bool withTexts)
{
    // rowIndex must be a valid index into rows. The rules are tried in order: empty, blank inside,
    // width, duplicate, no text. Only the first broken rule is returned.
    const std::vector<std::string>& row = rows[static_cast<std::size_t>(rowIndex)];
    const std::string code = row.empty() ? std::string() : row[0];
    if (code.empty()) return TCodeFault::Empty;
    if (code.find(' ') != std::string::npos) return TCodeFault::Blank;
    // The width is measured with enc::GbkWidth and compared with the sum of the level lengths.
    // Example: lengths {3,2,1} need a code of width 6.
    if (static_cast<int>(enc::GbkWidth(code)) != CodeLengthOf(lengths)) return TCodeFault::Length;
    // Every other row is compared, earlier or later, so both rows of a duplicated code report the
    // fault.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<int>(i) != rowIndex && !rows[i].empty() && rows[i][0] == code)
            return TCodeFault::Duplicate;
    if (withTexts && std::none_of(row.begin() + 1, row.end(), [](const std::string& t) { return !t.empty(); }))
        return TCodeFault::NoText;
    return TCodeFault::None;
}

std::string CodeFaultMessage(TCodeFault fault, int rowIndex, const std::string& code, int codeLength)
{
    switch (fault) {
    case TCodeFault::None: return {};
    case TCodeFault::Empty: return kCodeEmpty;
    case TCodeFault::Blank: return kCodeHasBlank;
    case TCodeFault::Length:
        // The row number in the message is 1-based (rowIndex + 1), followed by the required
        // length.
        return FillFmt(kCodeLengthFmt, {std::to_string(rowIndex + 1), std::to_string(codeLength)});
    case TCodeFault::Duplicate: return FillFmt(kCodeExistsFmt, {code});
    case TCodeFault::NoText: return kCodeNoText;
    }
    // Reached only for an enumerator value outside the cases above.
    return {};
}

std::string CheckGroupText(const std::vector<std::string>& allLines, int& errorLine)
{
    errorLine = -1;
    std::vector<std::string> lines;
    for (const std::string& l : allLines)
        if (!Trim(l).empty()) lines.push_back(l);
    // An empty or all-blank text passes with errorLine left at -1.
    if (lines.empty()) return {};
    std::vector<int> lengths;
    if (!ParseStructureLine(lines.front(), lengths)) {
        errorLine = 0;
        return kTextStructure;
    }
    const int codeLength = CodeLengthOf(lengths);
    std::vector<std::string> seen;
    // Index n is counted among non-blank lines, with the structure line at 0, so n is also the
    // 1-based number of the code line used in the length message.
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string code = CodeOfLine(lines[n]);
        std::string error;
        if (code.find(' ') != std::string::npos)
            error = kCodeHasBlank;
        else if (static_cast<int>(enc::GbkWidth(code)) != codeLength)
            error = FillFmt(kCodeLengthFmt, {std::to_string(n), std::to_string(codeLength)});
        else if (std::find(seen.begin(), seen.end(), code) != seen.end())
            error = FillFmt(kTextCodeExistsFmt, {code});
        else if (!HasNonEmptyText(lines[n]))
            error = FillFmt(kTextCodeNoTextFmt, {code});
        if (!error.empty()) {
            errorLine = static_cast<int>(n);
            return error;
        }
        seen.push_back(code);
    }
    return {};
}

// ---- the structure dialog ----

TStructureEntry ParseStructureText(std::string_view text)
{
    TStructureEntry entry;
    std::vector<std::string> parts = lib::SplitStr(text, "-");
    // Empty input becomes one empty segment, which then fails as a zero segment rather than as a
    // bad number.
    if (parts.empty()) parts.emplace_back();  // nothing typed: an unreadable first segment
    // At most kMaxCodeLevels segments are read; any further ones are ignored without an error.
    for (std::size_t i = 0; i < parts.size() && i < static_cast<std::size_t>(kMaxCodeLevels); ++i) {
        const std::string t = Trim(parts[i]);
        const bool digits = !t.empty() && t.size() <= 9 &&
                            std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        // An empty segment is excused only in first place, where it counts as 0. Example: "3--1"
        // stops at the second segment with the bad-number error and Lengths {3}; "0-2" stops at
        // once with the zero-segment error and no lengths.
        if (!digits && !(i == 0 && t.empty())) {
            entry.Error = kBadNumber;
            entry.ErrorCaption = kBadNumberCaption;
            break;
        }
        const int value = digits ? std::stoi(t) : 0;
        if (value == 0) {
            entry.Error = kZeroSegment;
            entry.ErrorCaption = kZeroSegmentCaption;
            break;
        }
        entry.Lengths.push_back(value);
    }
    return entry;
}

bool IsGroupNameCharAllowed(char c)
{
    static constexpr std::string_view refused = "~!@#$%^&*()_-+={[}]':;<,>.?/|`\"\\";
    // Any character not in the list is allowed, including letters, digits, blanks and every byte
    // of a multibyte character.
    return refused.find(c) == std::string_view::npos;
}

// ---- locating ----

bool CodeMatchesPattern(std::string_view code, std::string_view pattern)
{
    // Only the pattern's right side is trimmed here; a leading blank is what selects the suffix
    // test below.
    std::size_t end = pattern.size();
    while (end > 0 && pattern[end - 1] == ' ') --end;
    pattern = pattern.substr(0, end);
    if (!pattern.empty() && pattern.front() == ' ') {
        const std::string tail = Trim(pattern);
        // Example: code "010203" with pattern "  03" tests whether the code ends with "03", which
        // it does.
        return code.size() >= tail.size() && code.substr(code.size() - tail.size()) == tail;
    }
    // Prefix test. A pattern of only blanks trims to empty and matches every code; a pattern
    // longer than the code never matches.
    return code.substr(0, pattern.size()) == pattern;
}

// ---- caption files ----

std::vector<std::string> DefaultCodeCaptions()
{
    std::vector<std::string> captions{"序号", "代码", "主文字串"};
    // Three fixed captions plus nine auxiliary ones give kCaptionCount (12) lines.
    for (int i = 1; i <= 9; ++i) captions.push_back("辅文字串" + std::to_string(i));
    return captions;
}

std::string CaptionFileOf(const std::string& groupFile)
{
    std::filesystem::path p(groupFile);
    // Example: "D:/codes/Unit.COD" becomes "D:/codes/Unit.CO$".
    p.replace_extension(".CO$");
    return p.string();
}

std::vector<std::string> ReadCaptionLines(const std::string& groupFile)
{
    const std::string file = fs::Resolve(CaptionFileOf(groupFile));
    std::vector<std::string> lines;
    if (fs::FileExists(file)) lines = lib::LoadTextLines(file);
    // A missing file or one with fewer than 12 lines is replaced by all the defaults, never mixed
    // with them. Resizing to 13 then adds an empty property line after 12 captions, or cuts a
    // longer file to 13 lines.
    if (lines.size() < static_cast<std::size_t>(kCaptionCount)) lines = DefaultCodeCaptions();
    lines.resize(kCaptionCount + 1);
    return lines;
}

void WriteCaptionLines(const std::string& groupFile, const std::vector<std::string>& lines)
{
    SaveGroupFile(fs::Resolve(CaptionFileOf(groupFile)), lines);
}

std::vector<std::pair<std::string, std::string>> ParsePropLine(std::string_view line)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    // Empty items from ";;" are skipped, and each item is split at its first "=". Example:
    // "a=1;b;;c=x=y" gives (a,1), (b,""), (c,"x=y").
    for (const std::string& item : lib::SplitStr(line, ";")) {
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            pairs.emplace_back(item, "");
        else
            pairs.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return pairs;
}

namespace {
std::string JoinPairs(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::vector<std::string> items;
    // Every pair is written with "=", so a bare name "b" comes back as "b=".
    for (const auto& [name, value] : pairs) items.push_back(name + "=" + value);
    return lib::JoinStrings(items, ";");
}
}  // namespace

std::string SetPropValue(std::string_view line, std::string_view name, std::string_view value)
{
    auto pairs = ParsePropLine(line);
    const auto it =
        std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return enc::SameText(p.first, name); });
    if (it != pairs.end())
        it->second = std::string(value);
    else
        pairs.emplace_back(std::string(name), std::string(value));
    return JoinPairs(pairs);
}

std::string GetPropValue(std::string_view line, std::string_view name)
{
    for (const auto& [n, v] : ParsePropLine(line))
        if (enc::SameText(n, name)) return v;
    // An absent name and an empty value both give "".
    return {};
}

std::vector<std::string> LevelNamesOf(std::string_view propLine)
{
    const std::string value = GetPropValue(propLine, "code.levelName");
    std::vector<std::string> names = value.empty() ? std::vector<std::string>{} : lib::SplitStr(value, ",");
    // Always ten entries: names past the tenth are dropped and missing ones are empty.
    names.resize(kMaxCodeLevels);
    return names;
}

std::string SetLevelNames(std::string_view propLine, const std::vector<std::string>& names)
{
    std::vector<std::string> trimmed;
    // Always ten entries joined by ",", so nine commas are written even when every name is empty.
    for (int i = 0; i < kMaxCodeLevels; ++i)
        trimmed.push_back(i < static_cast<int>(names.size()) ? Trim(names[static_cast<std::size_t>(i)]) : "");
    return SetPropValue(propLine, "code.levelName", lib::JoinStrings(trimmed, ","));
}

void UpdateCodeHash(const std::string& groupFile)
{
    const std::string file = fs::Resolve(groupFile);
    if (!fs::FileExists(file)) return;
    // The digest is taken over the group file's bytes as stored on disk.
    const std::string digest = lib::MD5DigestToStr(lib::MD5File(file));
    const std::string captionFile = fs::Resolve(CaptionFileOf(file));
    std::vector<std::string> lines =
        fs::FileExists(captionFile) ? lib::LoadTextLines(captionFile) : DefaultCodeCaptions();
    // A caption file of up to 12 lines gets one more line for properties. With a missing file, the
    // 12 defaults become 13 lines and the hash goes into line index 12.
    if (lines.size() <= static_cast<std::size_t>(kCaptionCount)) lines.emplace_back();
    // Past 13 lines, index 12 stays the property line and the lines after it are written back
    // unchanged.
    const std::size_t prop = std::min(lines.size(), static_cast<std::size_t>(kCaptionCount + 1)) - 1;
    lines[prop] = SetPropValue(lines[prop], "code.hash", digest);
    SaveGroupFile(captionFile, lines);
}

void UpdateCodeHashes(const std::string& folder)
{
    for (const std::string& file : ListGroupFiles(folder)) UpdateCodeHash(file);
}

void ConvertCaptionFiles(const std::string& folder, const std::string& targetFolder)
{
    for (const std::string& file : ListGroupFiles(folder)) {
        const std::string captionFile = fs::Resolve(CaptionFileOf(file));
        if (!fs::FileExists(captionFile)) continue;
        std::vector<std::string> lines = lib::LoadTextLines(captionFile);
        const std::vector<std::string> defaults = DefaultCodeCaptions();
        std::vector<std::string> out;
        // Each of the 12 captions becomes its own "code.captionN=text" line, with N from 0. A
        // short file takes the default caption for the lines it lacks.
        for (int i = 0; i < kCaptionCount; ++i)
            out.push_back("code.caption" + std::to_string(i) + "=" +
                          (i < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(i)]
                                                              : defaults[static_cast<std::size_t>(i)]));
        // The property line's pairs follow, one per line, instead of a single ";"-joined line.
        if (lines.size() > static_cast<std::size_t>(kCaptionCount))
            for (const auto& [name, value] : ParsePropLine(lines[kCaptionCount]))
                out.push_back(name + "=" + value);
        SaveGroupFile(ReplaceDir(captionFile, targetFolder), out);
    }
}

// ---- folders ----

std::vector<std::string> ListGroupFiles(const std::string& folder)
{
    // The order comes from lib::ListCodeFileNames. Each name takes the first listed "*.COD" whose
    // stem equals it ignoring case, and names with no such file are skipped.
    std::vector<std::string> names;
    lib::ListCodeFileNames(folder, names);
    std::vector<std::string> files;
    std::vector<std::string> all;
    lib::ListDir(fs::Resolve(folder), "*.COD", all);
    for (const std::string& name : names)
        for (const std::string& path : all)
            if (enc::SameText(std::filesystem::path(path).stem().string(), name)) {
                files.push_back(path);
                break;
            }
    return files;
}

std::string GetSysCodeDir()
{
    std::string dir =
        lib::RegReadStr(reg::Root::LocalMachine, "Software\\Morvane\\Quillstack\\", "installpath", "");
    // A blank registry value or one that is not an existing directory falls back to the program
    // folder.
    if (Trim(dir).empty() || !lib::IsDirectory(dir))
        dir = fs::ProgramDir();
    else
        dir = fs::Resolve(dir);
    // A trailing "/" is added before the sub-folder is created under dir.
    if (dir.back() != '/') dir += '/';
    return fs::CreateFolders(dir, "sysCode");
}

std::string FreeGroupName(const std::string& folder, const std::string& name)
{
    const auto taken = [&](const std::string& n) { return fs::FileExists(fs::Resolve(folder, n + ".COD")); };
    if (!taken(name)) return name;
    // Counts up without a bound until a name is free. Example: with "Unit" taken, the result is
    // "Unit_1", or "Unit_2" if that is taken too.
    for (int i = 1;; ++i) {
        std::string candidate = name + "_" + std::to_string(i);
        if (!taken(candidate)) return candidate;
    }
}

// ---- the groups of a folder ----

void TCodeGroupSet::Load(const std::string& folder)
{
    m_folder = folder;
    // The folder is kept with a trailing "/" for building file paths later. Each group is named
    // after its file's stem, and its lines are normalised on load.
    if (!m_folder.empty() && m_folder.back() != '/') m_folder += '/';
    m_groups.clear();
    for (const std::string& file : ListGroupFiles(folder))
        m_groups.push_back({std::filesystem::path(file).stem().string(), LoadGroupFile(file)});
}

int TCodeGroupSet::IndexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        if (enc::SameText(m_groups[i].Name, name)) return static_cast<int>(i);
    return -1;
}

std::string TCodeGroupSet::FileOf(std::string_view name) const
{
    return fs::Resolve(m_folder, std::string(name) + ".COD");
}

bool TCodeGroupSet::Add(const std::string& name, const std::vector<int>& lengths)
{
    // The name test ignores case. Nothing is written to disk until Save, and the group starts with
    // its structure line only.
    if (IndexOf(name) >= 0) return false;
    m_groups.push_back({name, {MakeStructureLine(lengths)}});
    return true;
}

void TCodeGroupSet::Change(int index, const std::string& newName, const std::vector<int>& lengths)
{
    TCodeGroup& group = m_groups.at(static_cast<std::size_t>(index));
    const int other = IndexOf(newName);
    // Renaming to the group's own name, in any case, is allowed; only another group's name is
    // refused. An invalid index throws from at() before anything is moved.
    if (other >= 0 && other != index) throw Exception(FillFmt(kGroupExistsFmt, {newName}));
    const std::string oldFile = FileOf(group.Name);
    const std::string newFile = fs::Resolve(m_folder, fs::ToSlashes(newName) + ".COD");
    // Files are moved only when the path changes. The caption file follows the group file, and a
    // missing file is simply not moved.
    if (oldFile != newFile) {
        if (fs::FileExists(oldFile)) std::filesystem::rename(oldFile, newFile);
        const std::string oldCaption = fs::Resolve(CaptionFileOf(oldFile));
        if (fs::FileExists(oldCaption)) std::filesystem::rename(oldCaption, CaptionFileOf(newFile));
    }
    group.Name = newName;
    if (group.Lines.empty())
        group.Lines.push_back(MakeStructureLine(lengths));
    else
        group.Lines.front() = MakeStructureLine(lengths);
}

void TCodeGroupSet::Remove(int index)
{
    const std::string file = FileOf(m_groups.at(static_cast<std::size_t>(index)).Name);
    const std::string caption = fs::Resolve(CaptionFileOf(file));
    if (fs::FileExists(file)) std::filesystem::remove(file);
    if (fs::FileExists(caption)) std::filesystem::remove(caption);
    // The files are deleted before the entry is erased. The index was checked by at() above, so
    // erase never sees a bad index.
    m_groups.erase(m_groups.begin() + index);
}

void TCodeGroupSet::Save(int index) const
{
    const TCodeGroup& group = m_groups.at(static_cast<std::size_t>(index));
    // The lines are written as they stand, without normalising; Reload reads them back normalised.
    SaveGroupFile(FileOf(group.Name), group.Lines);
}

void TCodeGroupSet::Reload(int index)
{
    TCodeGroup& group = m_groups.at(static_cast<std::size_t>(index));
    const std::string file = FileOf(group.Name);
    // A missing file leaves the group with no lines, not even a structure line.
    group.Lines = fs::FileExists(file) ? LoadGroupFile(file) : std::vector<std::string>{};
}

int TCodeGroupSet::Put(const std::string& name, std::vector<std::string> lines)
{
    // A new name is appended at the end of the list. An existing group, found ignoring case, keeps
    // its place and its stored name spelling; only its lines are replaced.
    NormaliseGroupLines(lines);
    int index = IndexOf(name);
    if (index < 0) {
        m_groups.push_back({name, {}});
        index = static_cast<int>(m_groups.size()) - 1;
    }
    m_groups[static_cast<std::size_t>(index)].Lines = std::move(lines);
    return index;
}

}  // namespace qs::workbook
