/*
 * Defines the change-log table's layout of twelve fields and two tags, opens or re-creates its
 * file, and writes one TChangeLogRow per append. A row goes Append, then every field setter, then
 * Post; when a setter throws, the edit is cancelled and the error passes on. WriteChangeLogRow
 * hands rows to the audit seam rather than to the table directly. ChangeLogValueDiffers is the
 * rule for whether a cell's value counts as changed against its stored text.
 */
#include "share/api/task/ChangeLog.h"

#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/task/Task.h"

namespace qs::api {

// Both constructors take their definitions from Fields and Tags, so a table built either way
// carries the same layout.
TUpdatelogTable::TUpdatelogTable()
{
    FieldDefs = Fields();
    TagDefs = Tags();
}

TUpdatelogTable::TUpdatelogTable(xbase::Engine& engine) : TRpDataset(engine)
{
    FieldDefs = Fields();
    TagDefs = Tags();
}

std::vector<xbase::FieldInfo> TUpdatelogTable::Fields()
{
    // Every field is character data except UPDATETIME ('T', 8 bytes); the widths bound what the
    // setters store, e.g. VALUE and OLDVALUE hold 15 characters.
    return {{"BBQ", 'C', 8, 0, false},    {"USERID", 'C', 18, 0, false},   {"BTYPE", 'C', 1, 0, false},
            {"REGID", 'C', 18, 0, false}, {"USERNAME", 'C', 40, 0, false}, {"COMPUTER", 'C', 30, 0, false},
            {"RPF", 'C', 20, 0, false},   {"CELLNAME", 'C', 20, 0, false}, {"CODE", 'C', 20, 0, false},
            {"VALUE", 'C', 15, 0, false}, {"OLDVALUE", 'C', 15, 0, false}, {"UPDATETIME", 'T', 8, 0, false}};
}

std::vector<xbase::TagInfo> TUpdatelogTable::Tags()
{
    // MAININDEX keys on BBQ+USERID+BTYPE+REGID and REGINDEX on BBQ+REGID; both filters leave
    // deleted records out of the index.
    return {{"MAININDEX", "BBQ+USERID+BTYPE+REGID", ".NOT. DELETED()", 0, false},
            {"REGINDEX", "BBQ+REGID", ".NOT. DELETED()", 0, false}};
}

void TUpdatelogTable::Open()
{
    if (!fs::FileExists(fs::Resolve(FileNameOverride))) {
        CreateTable();
    } else {
        TRpDataset::Open();
        // An existing file lacking USERNAME is re-created, which drops the rows it held.
        if (!Table()->FieldByName("USERNAME")) CreateTable();
    }
    // The tag is selected only when an index exists and holds MAININDEX; otherwise the table's
    // order is left as it is.
    if (Index() && Index()->FindTag("MAININDEX")) SetTag("MAININDEX");
}

void TUpdatelogTable::Set(std::string_view field, std::string_view value)
{
    DbfSetCharText(*Table(), field, value);
}

void TUpdatelogTable::SetUpdateTime(double time) { DbfSetDateTime(*Table(), "UPDATETIME", time); }

void TUpdatelogTable::WriteRow(const TChangeLogRow& row)
{
    Append();
    try {
        SetBbq(row.Bbq);
        SetUserId(row.Userid);
        SetBtype(row.Btype);
        SetRegId(row.RegId);
        SetComputer(row.Computer);
        SetUserName(row.UserName);
        SetRpf(row.Rpf);
        SetCellName(row.CellName);
        SetValue(row.Value);
        SetOldValue(row.OldValue);
        SetUpdateTime(row.UpdateTime);
        SetCode(row.Code);
    } catch (...) {
        CancelEdit();  // no half-written row is left to the next append
        throw;
    }
    // Post runs only after every setter has succeeded.
    Post();
}

std::string GetChangeLogFileName(const std::string& folder)
{
    return fs::Resolve(fs::CreateFolders(folder, "_LOG\\"), "ChangeLOG.DBF");
}

void WriteChangeLogRow(TTask& task, const TChangeLogRow& row)
{
    Seam<IAuditSeam>().WriteChangeLogRow(task, row);
}

bool ChangeLogValueDiffers(const TDataCell& cell, const std::string& value, const std::string& stored,
                           std::string& oldShown)
{
    // oldShown starts as the upper-cased stored text, which is also what the non-numeric
    // comparison uses.
    oldShown = enc::AsciiUpper(stored);
    if (cell.IsNumeric()) {
        // For numeric cells '' and "NULL" in any case count as "0": stored '' against value "0.00"
        // parses to 0 and 0, so no change; "1.50" against "1.5" also compares equal.
        const auto zero = [](const std::string& t) {
            return t.empty() || enc::AsciiUpper(t) == "NULL" ? std::string("0") : t;
        };
        oldShown = zero(oldShown);
        long double a = 0, b = 0;
        if (lib::TryStrToFloat(zero(value), a) && lib::TryStrToFloat(oldShown, b)) return a != b;
        // When either side does not parse, the texts compare as they stand after the zero mapping,
        // so a value "abc" against a stored "abc" (shown as "ABC") counts as changed here.
        return zero(value) != oldShown;
    }
    // Both sides upper-cased, so that a value holding lower-case letters is not logged on every post.
    return enc::AsciiUpper(value) != oldShown;
}

}  // namespace qs::api
