// Code groups as the code-group editor keeps them: the lines of a group file (the structure line, then one
// line per code), the rules a code line must meet, the structure typed as "3-2-1", the caption file beside
// the group file, its digest and conversion, and the system code library shared by every task.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::workbook {

inline constexpr int kMaxCodeLevels = 10;
inline constexpr int kCaptionCount = 12;  // number column, code, main text, nine auxiliary texts

// The message format with each %d or %s replaced by the next argument, in order.
std::string FillFmt(std::string_view fmt, const std::vector<std::string>& args);

// ---- group lines ----

// The level lengths of a structure line: TAB-separated integers greater than 0; false (and no lengths)
// when the trimmed line is empty or any field is not such an integer.
bool ParseStructureLine(std::string_view line, std::vector<int>& lengths);
// The lengths joined by TAB, stopping at the first length below 1.
std::string MakeStructureLine(const std::vector<int>& lengths);
// The lengths joined by "-" (3-2-1).
std::string StructureText(const std::vector<int>& lengths);
int CodeLengthOf(const std::vector<int>& lengths);
// The code of a line: its first TAB field.
std::string CodeOfLine(std::string_view line);
// After line 1: blank lines dropped, sorted by the whole text ignoring case, the first of each code kept.
void NormaliseGroupLines(std::vector<std::string>& lines);
// The lines of a group file (GBK on disk), normalised.
std::vector<std::string> LoadGroupFile(const std::string& fileName);
// Writes the lines, CR LF after each, GBK on disk.
void SaveGroupFile(const std::string& fileName, const std::vector<std::string>& lines);
// The file exists and its first line is a valid structure line.
bool IsValidCodeFile(const std::string& fileName);
// A grid row's cells (code, main text, auxiliary texts) as a line: up to the last non-empty one, TAB-joined.
std::string JoinRowCells(const std::vector<std::string>& cells);

// ---- code rules ----

enum class TCodeFault { None, Empty, Blank, Length, Duplicate, NoText };
// The first rule a code line breaks (rules 1-4 only when withTexts is false). rowIndex is 0-based among the
// code rows; the duplicate test looks at every other code row.
TCodeFault CheckCodeRow(const std::vector<std::vector<std::string>>& rows, int rowIndex,
                        const std::vector<int>& lengths, bool withTexts);
// The segmented view's message for a fault of row rowIndex (0-based); "" for none.
std::string CodeFaultMessage(TCodeFault fault, int rowIndex, const std::string& code, int codeLength);
// The text view's test of its lines (blank lines removed first; an empty text passes). The message of the
// first error, "" for none; errorLine is the 0-based index among the non-blank lines.
std::string CheckGroupText(const std::vector<std::string>& lines, int& errorLine);

// ---- the structure dialog ----

struct TStructureEntry {
    std::vector<int> Lengths;  // read up to the first error
    std::string Error;         // "" when every segment was read
    std::string ErrorCaption;
};
TStructureEntry ParseStructureText(std::string_view text);
// The group-name edit refuses these characters.
bool IsGroupNameCharAllowed(char c);

// ---- locating ----

// A pattern right-trimmed; one still beginning with blanks matches codes ending with its trimmed text,
// any other codes beginning with it.
bool CodeMatchesPattern(std::string_view code, std::string_view pattern);

// ---- caption files ----

std::vector<std::string> DefaultCodeCaptions();
// groupFile with the extension ".CO$".
std::string CaptionFileOf(const std::string& groupFile);
// The 13 lines of the caption file (a file of fewer than 12 lines counts as absent: the 12 defaults and an
// empty property line).
std::vector<std::string> ReadCaptionLines(const std::string& groupFile);
void WriteCaptionLines(const std::string& groupFile, const std::vector<std::string>& lines);
// The pairs of a property line (name "=" value, separated by ";"), in order.
std::vector<std::pair<std::string, std::string>> ParsePropLine(std::string_view line);
// The line with name set to value (replaced where it is, else appended); other pairs stay.
std::string SetPropValue(std::string_view line, std::string_view name, std::string_view value);
std::string GetPropValue(std::string_view line, std::string_view name);
// The ten level names of code.levelName (missing ones empty).
std::vector<std::string> LevelNamesOf(std::string_view propLine);
std::string SetLevelNames(std::string_view propLine, const std::vector<std::string>& names);

// Writes the group file's MD5 digest into code.hash of its caption file (made with the default captions
// when missing); nothing when the group file cannot be read.
void UpdateCodeHash(const std::string& groupFile);
void UpdateCodeHashes(const std::string& folder);
// For each group file of folder with a caption file, the converted caption file of the same name in
// targetFolder. Missing caption lines of a short file are taken from the defaults.
void ConvertCaptionFiles(const std::string& folder, const std::string& targetFolder);

// ---- folders ----

// The group files ("*.COD") of a folder, not recursive, in name order: full paths.
std::vector<std::string> ListGroupFiles(const std::string& folder);
// The system code library: "sysCode" under the installation folder (the registry's "installpath", else
// the program folder), with a trailing separator, created when missing.
std::string GetSysCodeDir();
// name itself when folder holds no group file of it, else the first of name_1, name_2, ... that is free.
std::string FreeGroupName(const std::string& folder, const std::string& name);

// ---- the groups of a folder ----

struct TCodeGroup {
    std::string Name;
    std::vector<std::string> Lines;  // structure line first
};

class TCodeGroupSet {
public:
    // Every group file of folder (not recursive), as groups named after the files.
    void Load(const std::string& folder);
    const std::string& Folder() const { return m_folder; }
    std::vector<TCodeGroup>& Groups() { return m_groups; }
    const std::vector<TCodeGroup>& Groups() const { return m_groups; }
    int IndexOf(std::string_view name) const;  // ignoring case; -1 when none
    std::string FileOf(std::string_view name) const;
    // A new group of the structure (not written yet); false when the name exists.
    bool Add(const std::string& name, const std::vector<int>& lengths);
    // Moves the group file (and the caption file when present) to the new name and replaces the structure
    // line; raises "代码组"name"已存在！" when another group has the name.
    void Change(int index, const std::string& newName, const std::vector<int>& lengths);
    // Deletes the group file and the caption file.
    void Remove(int index);
    void Save(int index) const;
    // Re-reads the group's lines from its file (empty lines when it is missing).
    void Reload(int index);
    // Adds or replaces the group name with lines (normalised); the index of the group.
    int Put(const std::string& name, std::vector<std::string> lines);

private:
    std::string m_folder;
    std::vector<TCodeGroup> m_groups;
};

}  // namespace qs::workbook
