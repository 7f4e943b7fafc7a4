// The unit text file: one unit a line (GBK, CR LF), nine fields separated by TAB — code, name, upper code,
// kind, Tel1, eMail, Fax, Tel2, YSBHS. Writing it from the unit list (a subtree or the filtered list), and
// reading it back under a summary unit. The file comes from outside: lines with a code or a name that does
// not fit its field are refused one by one and named.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qs::api {
class TUserList;
}

namespace qs::units {

class TUnitListEditor;

// The answer to "a unit exists, overwrite it?" shared by the imports of one window: asks while "ask" is on;
// the dialog answers as ShowChoiceDialog does (1 overwrite, 2 skip, 16 closed; OR 32 for "以后不再询问").
class TOverwriteQuestion {
public:
    std::function<int(const std::string& text)> Dialog;
    // Whether the unit (as it is shown) is overwritten.
    bool Overwrite(const std::string& unit) { return Ask(Text(unit)); }
    // The same with the whole question: asks while "ask" is on, else repeats the last answer.
    bool Ask(const std::string& question);
    // The question's text for the unit.
    static std::string Text(const std::string& unit);

private:
    bool m_ask = true;
    bool m_overwrite = false;
};

// Collects the lines of an export.
class TUnitTextWriter {
public:
    explicit TUnitTextWriter(api::TUserList& list) : m_list(list) {}
    // The unit and, for a summary unit, every unit below it, depth first.
    void AddSubtree(const std::string& code, const std::string& btype);
    // Every live unit that passes, in the table's record order.
    void AddAll(const std::function<bool(api::TUserList&)>& passes);
    int Count() const { return static_cast<int>(m_lines.size()); }
    // Units whose values held a TAB, CR or LF, written as blanks ("name(code)").
    const std::vector<std::string>& Blanked() const { return m_blanked; }
    // Writes the file anew (raises when it cannot).
    void Save(const std::string& fileName) const;

private:
    void AddCurrent();
    void AddBelow(const std::string& code, std::vector<std::string>& path);
    api::TUserList& m_list;
    std::vector<std::string> m_lines;  // UTF-8, without line ends
    std::vector<std::string> m_blanked;
};

struct TUnitImportResult {
    int Handled = 0;                   // lines appended or overwritten
    int Added = 0;                     // of them appended
    std::vector<std::string> Refused;  // one message a refused line
};

// Reads the file's lines under the summary unit target (its code). Raises the append errors of the unit
// list; the lines before stay imported.
TUnitImportResult ImportUnitText(api::TUserList& list, const std::string& rootCode, const std::string& target,
                                 const std::string& fileName, TOverwriteQuestion& question);

}  // namespace qs::units
