// Upgrading a unit list table of an older structure, and a plain walk over a unit list for the code that
// reaches lower units by mail.
//
// The upgrade writes the new table under a staging name and puts it in place by renames once it is
// complete: the old table becomes "<name>_BAK", the new one takes the name. A run cut off at any point
// leaves the old table or the new one under the name (or the new one waiting, put in place by the next run),
// never a table half copied.
#pragma once

#include <memory>
#include <string>

namespace qs::lib {
class IWaitWindow;
}
namespace qs::xbase {
class Engine;
class Table;
}  // namespace qs::xbase

namespace qs::units {

// Brings a unit list to the current structure. True when the table was rebuilt or does not exist; false
// when nothing had to change or the rebuild could not put its files in place. progress (optional) shows
// the copy. On the data module's engine, or on the one given. A list that must change while another
// handle has it open is refused before the copy with "无法删除:" + the file + "可能其他程序正在使用!".
bool FixUserListTable(const std::string& fileName, lib::IWaitWindow* progress);
bool FixUserListTable(xbase::Engine& engine, const std::string& fileName, lib::IWaitWindow* progress);

// Finishes or undoes an upgrade that was cut off: a complete new table waiting under the staging name is
// put in place; an incomplete one is removed; a backup without a table under the name is put back.
void RecoverUnitListFiles(const std::string& path);

// The unit list read in its record order or along the children of an upper unit.
class TUlIterator {
public:
    explicit TUlIterator(const std::string& fileName);
    TUlIterator(xbase::Engine& engine, const std::string& fileName);
    ~TUlIterator();
    TUlIterator(const TUlIterator&) = delete;
    TUlIterator& operator=(const TUlIterator&) = delete;

    bool First();
    bool Next();
    bool FindChildren(const std::string& upid);
    bool NextChild();
    std::string GetEMail() const;
    // Any field by name as text, without trailing blanks; empty for a field the table lacks.
    std::string GetField(const std::string& name) const;
    int RecordCount() const;

private:
    bool Current() const;
    std::unique_ptr<xbase::Table> m_table;
    std::string m_key;
};

}  // namespace qs::units
