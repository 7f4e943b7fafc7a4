/*
 * Rebuilds a unit list table whose fields or index tags differ from the current structure, and
 * reads a unit list record by record or child by child. The rebuild creates a staging table of the
 * current structure, compares the two, copies the units over, and commits through renames: staging
 * becomes the waiting name, the old table moves to the backup name, and the waiting table takes
 * the list's name. FixUserListTable first calls RecoverUnitListFiles, so a run cut off earlier is
 * finished or undone before a new one starts. TUlIterator holds one table opened with its index;
 * NextChild seeks on the key that FindChildren stored.
 */
#include "units/UnitListRepair.h"

#include <filesystem>
#include <system_error>

#include "lib/RtlText.h"
#include "lib/WaitWindow.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablesAlone.h"
#include "share/api/storage/Tdm.h"
#include "share/api/storage/UserList.h"
#include "units/Texts.h"
#include "units/UnitListEditor.h"

namespace qs::units {

namespace {

namespace stdfs = std::filesystem;

// The files of one table: the table and the companions the engine finds beside it.
constexpr const char* kCompanions[] = {"cdx", "fpt"};

struct TUpgradeNames {
    std::string table, staging, waiting, backup;
    explicit TUpgradeNames(const std::string& path) : table(path)
    {
        stdfs::path p(path);
        // The extension is read before replace_extension, which changes p in place and leaves the
        // path without it.
        const std::string ext = p.extension().string();
        const std::string base = p.replace_extension().string();
        staging = base + "_TEMP.DBF";
        waiting = base + "_NEW" + ext;
        backup = base + "_BAK" + ext;
    }
};

bool PathExists(const std::string& path)
{
    std::error_code ec;
    return stdfs::exists(path, ec);
}

// Errors are collected in ec and not checked, so a missing companion or table is no failure.
void RemoveTable(const std::string& path)
{
    std::error_code ec;
    for (const char* ext : kCompanions) stdfs::remove(xbase::CompanionPath(path, ext), ec);
    stdfs::remove(path, ec);
}

// Moves a table with its companions; the table file goes last, so that its name is the commit point.
bool MoveTable(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // Companions that do not exist are skipped; the first failed rename stops the move with false,
    // before the table file is touched.
    for (const char* ext : kCompanions) {
        const std::string companion = xbase::CompanionPath(from, ext);
        if (!PathExists(companion)) continue;
        stdfs::rename(companion, xbase::CompanionPath(to, ext), ec);
        if (ec) return false;
    }
    stdfs::rename(from, to, ec);
    return !ec;
}

// Puts the waiting new table under the name, the old one (when still there) under the backup name.
bool PutInPlace(const TUpgradeNames& n)
{
    // When the old table cannot be moved aside, the waiting table stays under its name, so the
    // next RecoverUnitListFiles can try again.
    if (PathExists(n.table) && !MoveTable(n.table, n.backup)) return false;
    return MoveTable(n.waiting, n.table);
}

// Fields and tags are compared by position, so the same fields or tags in another order count as a
// different structure. Names go through SameText; all other properties must be equal.
bool SameStructure(xbase::Table& a, xbase::Table& b)
{
    if (a.NumFields() != b.NumFields()) return false;
    for (int j = 1; j <= a.NumFields(); ++j) {
        const xbase::Field& fa = a.FieldJ(j);
        const xbase::Field& fb = b.FieldJ(j);
        if (!enc::SameText(fa.Name(), fb.Name()) || fa.Type() != fb.Type() || fa.Length() != fb.Length() ||
            fa.Decimals() != fb.Decimals() || fa.Nullable() != fb.Nullable())
            return false;
    }
    xbase::TableIndex* xa = xbase::TableIndex::Of(a);
    xbase::TableIndex* xb = xbase::TableIndex::Of(b);
    const int ta = xa ? xa->TagCount() : 0;
    const int tb = xb ? xb->TagCount() : 0;
    // A table that lacks a tag of the current structure cannot be opened as a unit list: it differs too.
    if (ta != tb) return false;
    for (int i = 0; i < ta; ++i) {
        xbase::IndexTag& ga = xa->TagAt(i);
        xbase::IndexTag& gb = xb->TagAt(i);
        if (!enc::SameText(ga.Name(), gb.Name()) || ga.Expression() != gb.Expression() ||
            ga.Filter() != gb.Filter() || ga.Unique() != gb.Unique() || ga.Descending() != gb.Descending())
            return false;
    }
    return true;
}

// The trimmed text of the named field, or empty when the table has no such field.
std::string TextOf(const xbase::Table& table, const char* name)
{
    const xbase::Field* field = table.FieldByName(name);
    return field ? lib::Trim(api::DbfFieldToText(table, field)) : std::string();
}

// Copies the units of old into the new list; records without a code are dropped.
void CopyUnits(xbase::Table& old, api::TUserList& list, lib::IWaitWindow* progress)
{
    // The copy walks the old list in its I_UPID order when that tag exists, otherwise in the
    // table's current order.
    if (xbase::TableIndex* x = xbase::TableIndex::Of(old)) x->Select(x->FindTag("I_UPID"));
    if (progress) {
        progress->SetMax(static_cast<int>(old.RecCount()));  // the same count the caller ends on
        progress->SetCaption(texts::kUpgrading);
    }
    // Older lists may keep the name in a "name" field; it is read only when the table has no
    // UserName field and the name came out empty.
    const bool hasUserName = old.FieldByName("UserName") != nullptr;
    for (int rc = old.Top(); rc == xbase::code::kSuccess && !old.Eof(); rc = old.Skip(1)) {
        if (old.Deleted()) continue;
        const std::string code = TextOf(old, "UserId");
        if (code.empty()) continue;
        std::string name = TextOf(old, "UserName");
        if (!hasUserName && name.empty()) name = TextOf(old, "name");
        list.AppendStart();
        list.SetUserId(code);
        list.SetUpid(TextOf(old, "Upid"));
        list.SetUserName(name);
        list.SetBtype(TextOf(old, "Btype"));
        list.SetEMail(TextOf(old, "eMail"));
        list.SetFax(TextOf(old, "Fax"));
        list.SetTel1(TextOf(old, "Tel1"));
        list.SetTel2(TextOf(old, "Tel2"));
        // YSBHS is read as text and turned into a number; text that is not an integer gives 0.
        list.SetYsbhs(ExpectedCountOf(TextOf(old, "YSBHS")));
        list.Post();
        if (progress) progress->StepIt();
    }
}

}  // namespace

void RecoverUnitListFiles(const std::string& path)
{
    const TUpgradeNames n(path);
    // A waiting table was renamed only after its copy had ended, so it is complete and is put in
    // place.
    if (PathExists(n.waiting)) {
        PutInPlace(n);
        return;
    }
    // Without a waiting table, any staging table was cut off during the copy and is removed.
    RemoveTable(n.staging);
    if (!PathExists(n.table) && PathExists(n.backup)) MoveTable(n.backup, n.table);
}

bool FixUserListTable(const std::string& fileName, lib::IWaitWindow* progress)
{
    return FixUserListTable(api::dm().CBEngine1(), fileName, progress);
}

bool FixUserListTable(xbase::Engine& engine, const std::string& fileName, lib::IWaitWindow* progress)
{
    const std::string path = fs::Resolve(fileName);
    RecoverUnitListFiles(path);
    // A list that does not exist needs no upgrade and counts as done.
    if (!fs::FileExists(path)) return true;
    const TUpgradeNames n(path);
    std::unique_ptr<xbase::Table> old = api::OpenWithIndex(engine, path);
    api::TUserList staged(engine);
    // Taken before the copy, so the progress ends on the same count that CopyUnits gave as its
    // maximum.
    const int copyMax = static_cast<int>(old->RecCount());
    try {
        staged.CreateTable(n.staging);
        // The fresh staging table has the current structure; when the old one matches it, nothing
        // changes and the staging files are removed.
        if (SameStructure(*old, *staged.GetData4())) {
            staged.Close();
            old->Close();
            RemoveTable(n.staging);
            return false;
        }
        // The old list for this program alone until the new one is in place: another program's handle
        // would go on saving into the backup.
        api::TakeTableAlone(old->DbfFile());
        // A backup from an earlier upgrade is removed before the copy, so that PutInPlace can move
        // the old table to that name.
        RemoveTable(n.backup);
        CopyUnits(*old, staged, progress);
        staged.Close();
    } catch (...) {
        staged.Close();
        old->Close();
        RemoveTable(n.staging);
        throw;
    }
    // Complete: the staged table waits under its own name, then takes the list's.
    const bool placed = MoveTable(n.staging, n.waiting) && PutInPlace(n);
    old->Close();
    if (!placed) return false;
    if (progress) {
        progress->SetPosition(copyMax);
        progress->SetCaption(texts::kRepaired);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------

TUlIterator::TUlIterator(const std::string& fileName) : TUlIterator(api::dm().CBEngine1(), fileName) {}

TUlIterator::TUlIterator(xbase::Engine& engine, const std::string& fileName)
    : m_table(api::OpenWithIndex(engine, fs::Resolve(fileName)))
{
}

TUlIterator::~TUlIterator() = default;

// False before the first record and past the last, so First, Next and GetField fail there.
bool TUlIterator::Current() const { return !m_table->Eof() && !m_table->Bof(); }

bool TUlIterator::First() { return m_table->Top() == xbase::code::kSuccess && Current(); }

bool TUlIterator::Next() { return m_table->Skip(1) == xbase::code::kSuccess && Current(); }

// Selecting the i_UpId tag also changes the order that later First and Next walk in. Without that
// tag the answer is false and m_key keeps its previous value.
bool TUlIterator::FindChildren(const std::string& upid)
{
    xbase::TableIndex* x = xbase::TableIndex::Of(*m_table);
    xbase::IndexTag* tag = x ? x->FindTag("i_UpId") : nullptr;
    if (!tag) return false;
    x->Select(tag);
    m_key = api::TUserList::MakeUpidKey(upid);
    return api::SeekKey(*m_table, m_key);
}

// False until FindChildren has stored a key.
bool TUlIterator::NextChild() { return !m_key.empty() && api::SeekNextKey(*m_table, m_key); }

std::string TUlIterator::GetEMail() const { return GetField("eMail"); }

std::string TUlIterator::GetField(const std::string& name) const
{
    return Current() ? TextOf(*m_table, name.c_str()) : std::string();
}

int TUlIterator::RecordCount() const { return static_cast<int>(m_table->RecCount()); }

}  // namespace qs::units
