// Temporary indicator tables (临时指标表): working copies of a query list, one row per unit keyed by its
// unit-code column, kept in the task's "tempzb" folder. Their rows come from a compatible query list, go
// out to TAB-separated text files and come back from them, and are written back into the basic tables for
// the current period.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TDataCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::lib {
class IProgress;
}

namespace qs::analysis {

// The runs below over a table's records take an optional progress: one step per record, and a stop the
// user asked for raises.

// The folder "tempzb" of the task folder, made when missing, ending with a separator.
std::string TempzbFolder(api::TTask& task);

// The first data cell whose indicator, upper-cased, is "ID()" or "USERID()"; nullptr when none (such a
// report cannot be a temporary indicator table).
api::TDataCell* FindUseridZbCell(api::TReport& report);

// The data cells in grid order (row, then column): the columns of the exchange files and of the tool.
std::vector<api::TDataCell*> TempzbColumns(api::TReport& report);

// Exchange-file escaping: "\" "\\", CR "\r", LF "\n", TAB "\t". Unescaping gives those back; a backslash
// before any other character is kept with that character, a backslash at the end stays.
std::string EscapeTabText(const std::string& text);
std::string UnescapeTabText(const std::string& text);

// Same number of data cells, and position by position the same field name and field type letter.
bool IsTempzbCompatible(api::TReport& table, api::TReport& report);

// The records a table or list shows: not deleted, neither marked by OPTION "1" nor total rows (ISHJ "1").
// Open tables are taken as they are.

// The report's rows (compatible reports only; false otherwise) merged into the table by unit code: a known
// code updates its row, a new one appends a row with the list key.
bool ImportTempzbFromReport(api::TReport& table, api::TReport& report, lib::IProgress* progress = nullptr);

struct TTempzbExportSettings {
    std::string Folder;
    int PrefixLength = 6;              // leading unit-code characters naming the file
    api::TDataCell* Column = nullptr;  // an optional character column splitting the files further
};
// Checks the settings against the table: "" when they may be used, else the message.
std::string CheckTempzbExportSettings(api::TReport& table, const TTempzbExportSettings& settings);
// Writes the table's rows into text files of the folder, one per unit-code prefix (and column value), each
// with the caption line first; the names of the files written, in the order they were first met. Each file
// is written whole and replaces an older one only when complete.
std::vector<std::string> ExportTempzbText(api::TReport& table, const TTempzbExportSettings& settings,
                                          lib::IProgress* progress = nullptr);
// Reads an exchange file into the table: the caption line must hold one field per data cell, else
// "导入数据失败！\r\n" + file + "\r\n文件结构不合法！" is raised before any row changes. Rows follow until
// the end or an empty line; the number of lines read.
int ImportTempzbText(api::TReport& table, const std::string& fileName, lib::IProgress* progress = nullptr);
// Several files one after another, as ImportTempzbText each (a refused file stops the run, the files before
// it kept), the table read once for all of them; the lines read in all.
int ImportTempzbTexts(api::TReport& table, const std::vector<std::string>& fileNames,
                      lib::IProgress* progress = nullptr);
// Writes each non-key column whose indicator names a plain data cell of a basic or variable-length report
// into that report's record of the current period and the row's unit; missing records are not made. A
// stop or a failure puts every value written back as it was and raises. The number of values written.
int WriteBackTempzb(api::TReport& table, lib::IProgress* progress = nullptr);

// The open task's temporary indicator tables: one program-wide collection, loaded from the task's
// "tempzb" folder when a task is set. Each item is named by its table's alias and owns the table's report.
class TTempzbTables {
public:
    struct TItem {
        std::string Name;
        std::unique_ptr<api::TReport> Report;
    };

    // Loads the task's tables when the task differs from the loaded one (nullptr empties the collection):
    // every "*.rpf" of the folder that loads and is a query list becomes a table; the others are dropped.
    void SetTask(api::TTask* task);
    api::TTask* Task() const { return m_task; }
    void Clear();

    std::size_t Count() const { return m_items.size(); }
    TItem& Item(std::size_t index) { return m_items[index]; }
    TItem* Find(const std::string& name);  // exact comparison
    bool Exists(const std::string& name) { return Find(name) != nullptr; }
    // The item of that name, or a new empty one.
    TItem& Add(const std::string& name);
    // By report name, ignoring case; -1 when none.
    int IndexOfReportName(const std::string& reportName) const;
    std::string Folder() const;
    // The tables a query list may be imported into.
    std::vector<TItem*> CompatibleWith(api::TReport& list);

    // "" when a new table may take the name, else name + "已存在!".
    std::string CheckName(const std::string& name);
    // A new table copying the list's definition, saved into the folder with its data table, the list's
    // rows imported into it.
    TItem& Build(api::TReport& list, const std::string& name);
    // The check of the rename dialog: "" when the name may be taken by the table (its own name may).
    std::string CheckRename(const TItem& item, const std::string& name);
    // Gives the table a new name and alias and saves its definition again.
    void Rename(TItem& item, const std::string& name);
    // Deletes the definition, then the data table and its index, and frees the table.
    void Delete(const std::string& name);
    // The definition file of a table.
    std::string DefinitionFile(const api::TReport& report) const;

private:
    api::TTask* m_task = nullptr;
    std::vector<TItem> m_items;
};

TTempzbTables& GetTempzbTables();

}  // namespace qs::analysis
