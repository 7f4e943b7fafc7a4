// The task's change log: tasks whose tag begins "SD" write a row for every changed value. The rows go
// to the task's change-log table "_LOG\ChangeLOG.DBF", unless the audit seam writes them its own way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "share/api/storage/RpDataset.h"

namespace qs::api {

class TDataCell;
class TTask;

struct TChangeLogRow {
    std::string Bbq;
    std::string Userid;
    std::string Btype;
    std::string RegId;
    std::string Computer;
    std::string UserName;
    std::string Rpf;       // the report's name
    std::string CellName;  // the cell's full name
    std::string Value;
    std::string OldValue;   // the stored text as compared
    double UpdateTime = 0;  // TDateTime
    std::string Code;       // the HZ code cell's value, when the report has one
};

// The change-log table. Values longer than their field are cut (on whole characters).
class TUpdatelogTable : public TRpDataset {
public:
    TUpdatelogTable();
    explicit TUpdatelogTable(xbase::Engine& engine);

    // Creates the file with the log's layout when it is missing, re-creates it empty when it lacks the
    // field USERNAME (an older layout), opens it and selects "MAININDEX" when the table has that tag.
    void Open() override;

    // A row: Append, the setters, Post.
    void Append() { AppendStart(); }
    void SetBbq(std::string_view v) { Set("BBQ", v); }
    void SetUserId(std::string_view v) { Set("USERID", v); }
    void SetBtype(std::string_view v) { Set("BTYPE", v); }
    void SetRegId(std::string_view v) { Set("REGID", v); }
    void SetComputer(std::string_view v) { Set("COMPUTER", v); }
    void SetUserName(std::string_view v) { Set("USERNAME", v); }
    void SetRpf(std::string_view v) { Set("RPF", v); }
    void SetCellName(std::string_view v) { Set("CELLNAME", v); }
    void SetValue(std::string_view v) { Set("VALUE", v); }
    void SetOldValue(std::string_view v) { Set("OLDVALUE", v); }
    void SetUpdateTime(double time);
    void SetCode(std::string_view v) { Set("CODE", v); }
    void Post() { PostAppend(); }
    // Appends and posts one row.
    void WriteRow(const TChangeLogRow& row);

    static std::vector<xbase::FieldInfo> Fields();
    static std::vector<xbase::TagInfo> Tags();

private:
    void Set(std::string_view field, std::string_view value);
};

// folder + "_LOG\ChangeLOG.DBF"; makes the "_LOG" folder when it is missing.
std::string GetChangeLogFileName(const std::string& folder);

// Whether a cell's value differs from its stored text as the change log counts changes: numbers by value,
// '' and "NULL" as 0; other texts ignoring the case of ASCII letters. oldShown := the stored text as the
// log records it.
bool ChangeLogValueDiffers(const TDataCell& cell, const std::string& value, const std::string& stored,
                           std::string& oldShown);

// Writes the row through the audit seam (whose absent form writes into the task's change-log table).
void WriteChangeLogRow(TTask& task, const TChangeLogRow& row);

}  // namespace qs::api
