/*
 * Wraps one xbase table as a navigable dataset. TRpDataset opens or creates the table through an
 * engine, moves over records while passing those marked deleted, and reads and writes fields by
 * name through the DbfAccess routines. TFields keeps one _TField per column of the open table;
 * Rebind rebuilds it on open and empties it on close. Each _TField asks its owner for the table on
 * every call, so a field used after a close raises instead of touching a closed table. m_bof is
 * the dataset's own before-first flag, set only when a backward Skip runs off the first live
 * record.
 */
#include "share/api/storage/RpDataset.h"

#include <exception>

#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/TablesAlone.h"
#include "share/api/storage/Tdm.h"

namespace qs::api {

namespace {

// Only spaces are cut, from both ends; an all-blank text gives an empty string.
std::string Trim(std::string s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Field catalogue

_TField::_TField(TCreateKey key, TFields& owner, std::string name)
    : TMyInterfacedObject(key), m_owner(owner), m_name(std::move(name))
{
}

xbase::Table& _TField::Table()
{
    // The owner's table is null before Open and after Close, so any field access then raises the
    // invalid-field-name message.
    xbase::Table* t = m_owner.BoundTable();
    if (!t) throw Exception(texts::kInvalidFieldName);
    return *t;
}

char _TField::GetType() { return DbfFieldType(Table(), m_name); }
std::int64_t _TField::GetLength() { return DbfFieldLength(Table(), m_name); }
int _TField::GetDecimals() { return DbfFieldDecimals(Table(), m_name); }
std::string _TField::GetAsString() { return DbfGetFieldText(Table(), m_name); }
void _TField::SetAsString(std::string_view value) { DbfSetFieldText(Table(), m_name, value); }
double _TField::GetAsFloat() { return DbfGetFloat(Table(), m_name); }
void _TField::SetAsFloat(double value) { DbfSetFloat(Table(), m_name, value); }
std::int64_t _TField::GetAsInteger() { return DbfGetInteger(Table(), m_name); }
void _TField::SetAsInteger(std::int64_t value) { DbfSetInteger(Table(), m_name, value); }
TDateTime _TField::GetAsDateTime() { return DbfGetDateTime(Table(), m_name); }
void _TField::SetAsDateTime(TDateTime value) { DbfSetDateTime(Table(), m_name, value); }
bool _TField::GetAsBoolean() { return DbfGetBoolean(Table(), m_name); }
void _TField::SetAsBoolean(bool value) { DbfSetBoolean(Table(), m_name, value); }

// Each item owns its _TField, created manually here and freed in the destructor.
TfieldItem::TfieldItem(TFields& owner, std::string name)
    : m_field(lib::TMyInterfacedObject::CreateManual<_TField>(owner, std::move(name)))
{
}

TfieldItem::~TfieldItem() { lib::FreeInterfacedObject(m_field); }

TFields::~TFields() = default;

lib::TIntfPtr<IField> TFields::FieldByName(std::string_view name)
{
    // Names compare byte for byte. A miss gives an empty pointer rather than raising.
    for (const auto& item : m_items)
        if (item->Field().GetName() == name) return lib::TIntfPtr<IField>(&item->Field());
    return {};
}

lib::TIntfPtr<IField> TFields::GetField(int index)
{
    // An index out of range gives an empty pointer.
    if (index < 0 || index >= Count()) return {};
    return lib::TIntfPtr<IField>(&m_items[static_cast<std::size_t>(index)]->Field());
}

void TFields::Rebind(xbase::Table* table)
{
    // The old items, each freeing its _TField, are destroyed before the new table is bound.
    m_items.clear();
    m_table = table;
    if (!table) return;
    // Engine field numbers start at 1.
    for (int j = 1; j <= table->NumFields(); ++j)
        m_items.push_back(std::make_unique<TfieldItem>(*this, table->FieldJ(j).Name()));
}

// ---------------------------------------------------------------------------------------------------
// The dataset

TRpDataset::TRpDataset() : TRpDataset(dm().CBEngine1()) {}

TRpDataset::TRpDataset(xbase::Engine& engine)
    : m_engine(engine), m_fields(lib::TMyInterfacedObject::CreateManual<TFields>())
{
}

TRpDataset::~TRpDataset()
{
    try {
        Close();
    } catch (...) {
        // Closing while being destroyed: nothing is left to tell.
    }
    // Unbinds again so the catalogue is empty before it is freed, whatever Close did.
    m_fields->Rebind(nullptr);
    lib::FreeInterfacedObject(m_fields);
}

xbase::TableIndex* TRpDataset::Index() const noexcept
{
    return m_table ? xbase::TableIndex::Of(*m_table) : nullptr;
}

xbase::Table& TRpDataset::Require()
{
    // The message carries FileNameOverride so the failing dataset can be identified.
    if (!m_table) throw xbase::XbaseError(xbase::code::kErrParm, texts::kTableNotOpen + FileNameOverride);
    return *m_table;
}

void TRpDataset::Open()
{
    Close();
    const bool autoOpen = m_engine.autoOpen;
    // The engine's autoOpen is set to this dataset's AutoOpenIndex only for the open. It is
    // restored on both the success and the failure path, since the engine can be one shared by
    // every dataset (the default constructor takes dm().CBEngine1()).
    m_engine.autoOpen = AutoOpenIndex;
    try {
        m_table = xbase::Table::Open(m_engine, fs::Resolve(FileNameOverride));
    } catch (...) {
        m_engine.autoOpen = autoOpen;
        throw;
    }
    m_engine.autoOpen = autoOpen;
    // Fields are bound first, then GoTop makes the first live record current.
    m_fields->Rebind(m_table.get());
    GoTop();
}

void TRpDataset::CreateTable()
{
    Close();
    const std::string path = fs::Resolve(FileNameOverride);
    // The new files take the place of a table of that name: another handle of it would go on saving into
    // the old ones.
    TTablesAlone held;
    if (fs::FileExists(path)) held.Take(path);
    m_table = xbase::Table::Create(m_engine, path, FieldDefs, TagDefs);
    // The handle Create returns is dropped, and the table is opened again through Open so fields,
    // autoOpen and position are set as on any open.
    m_table.reset();
    Open();
}

void TRpDataset::Close()
{
    // Fields are unbound before the table goes, so no _TField reaches a closing table.
    m_fields->Rebind(nullptr);
    m_bof = false;
    if (!m_table) return;
    // m_table is emptied before Close runs, so the dataset counts as closed even if Close throws.
    std::unique_ptr<xbase::Table> table = std::move(m_table);
    table->Close();
}

void TRpDataset::Repositioned()
{
    if (OnReposition) OnReposition();
}

// Passes over records marked deleted in direction dir; false when the move left the records (end of file
// going forward, before the first record going back).
bool TRpDataset::SkipDeleted(int dir)
{
    // Callers have passed Require, so m_table is set.
    xbase::Table& t = *m_table;
    while (!t.Eof() && t.Deleted()) {
        int rc = t.Skip(dir);
        if (rc == xbase::code::kBof || rc == xbase::code::kEof || t.Eof()) return false;
    }
    return !t.Eof();
}

void TRpDataset::GoTop()
{
    xbase::Table& t = Require();
    m_bof = false;
    t.Top();
    // When every record from the top on is deleted, the walk ends outside the records. GoEof then
    // makes sure the table reads Eof.
    if (!SkipDeleted(1) && !t.Eof()) t.GoEof();
    Repositioned();
}

void TRpDataset::GoBottom()
{
    xbase::Table& t = Require();
    m_bof = false;
    t.Bottom();
    // A deleted last record is passed backwards; running off the front leaves the table at end of
    // file.
    if (!t.Eof() && t.Deleted() && !SkipDeleted(-1)) t.GoEof();
    Repositioned();
}

int TRpDataset::Skip(int n)
{
    xbase::Table& t = Require();
    // Pending changes are flushed before any move. A failed flush raises unique-key violation for
    // kUnique and lock-required otherwise, after taking the engine's error.
    if (int rc = t.Flush()) {
        m_engine.TakeErrorCode();
        throw xbase::XbaseError(
            rc, rc == xbase::code::kUnique ? texts::kUniqueKeyViolation : texts::kLockRequired);
    }
    // A backward skip that starts in the before-first state moves nowhere; the flag is cleared for
    // every other case.
    const bool wasBof = m_bof;
    m_bof = false;
    int moved = 0;
    if (n == 0) {
        t.Skip(0);
    } else if (n > 0) {
        for (int i = 0; i < n; ++i) {
            t.Skip(1);
            // Reaching end of file, or a run of deleted records up to it, stops the walk at Eof.
            // moved counts only the records actually reached, so Skip(3) with two live records
            // ahead returns 2.
            if (t.Eof() || !SkipDeleted(1)) {
                if (!t.Eof()) t.GoEof();
                break;
            }
            ++moved;
        }
    } else {
        for (int i = 0; i < -n; ++i) {
            // Running off the front goes to the first live record with m_bof set. For example,
            // from the second live record Skip(-3) returns -1 and leaves Bof true.
            bool before = wasBof || t.Skip(-1) == xbase::code::kBof;
            if (!before && t.Deleted()) before = !SkipDeleted(-1);
            if (before) {
                GoTop();
                m_bof = true;
                break;
            }
            --moved;
        }
    }
    Repositioned();
    return moved;
}

bool TRpDataset::Eof() { return Require().Eof(); }

bool TRpDataset::Bof() { return m_bof || Require().Bof(); }

int TRpDataset::RecordCount()
{
    // The number of records, so that a walk over them can show its progress against it.
    return m_table ? static_cast<int>(m_table->RecCount()) : 0;
}

int TRpDataset::BookMark()
{
    xbase::Table& t = Require();
    // A bookmark is -1 before the first record, 0 at end of file, and the record number otherwise.
    if (Bof()) return -1;
    if (t.Eof()) return 0;
    return static_cast<int>(t.RecNo());
}

void TRpDataset::GoBookMark(int recNo)
{
    xbase::Table& t = Require();
    m_bof = false;
    t.Go(recNo);
    Repositioned();
}

bool TRpDataset::GotoRecNo(int n)
{
    if (n <= 0) return false;
    GoBookMark(n);
    // True only when the move landed on that exact record.
    return !Require().Eof() && Require().RecNo() == n;
}

bool TRpDataset::IsEmpty()
{
    const int remembered = RecNo();
    GoTop();
    const bool empty = Bof();
    // The position is restored by record number; GotoRecNo ignores a remembered number of 0 or
    // less.
    GotoRecNo(remembered);
    return empty;
}

std::string TRpDataset::FieldNameAt(int i)
{
    xbase::Table& t = Require();
    // An index outside 1..NumFields gives an empty name.
    if (i < 1 || i > t.NumFields()) return {};
    return t.FieldJ(i).Name();
}

// Only the by-index reader trims blanks from both ends.
std::string TRpDataset::GetFieldTextByIndex(int i) { return Trim(GetFieldText(FieldNameAt(i))); }

void TRpDataset::SetFieldTextByIndex(int i, std::string_view text) { SetFieldText(FieldNameAt(i), text); }

void TRpDataset::SetFieldText(std::string_view name, std::string_view text)
{
    xbase::Table& t = Require();
    // The check is made here so the message names the field the caller asked for.
    if (!t.FieldByName(name))
        throw Exception(std::string(texts::kBadFieldPrefix) + std::string(name) + texts::kBadFieldSuffix);
    DbfSetFieldText(t, name, text);
}

std::string TRpDataset::GetFieldText(std::string_view name)
{
    xbase::Table& t = Require();
    const xbase::Field* f = t.FieldByName(name);
    if (!f) throw Exception(std::string(texts::kBadFieldPrefix) + std::string(name) + texts::kBadFieldSuffix);
    return DbfFieldToText(t, f);
}

void TRpDataset::RecordLock()
{
    xbase::Table& t = Require();
    xbase::TableIndex* x = Index();
    // At end of file, or without an index, there is nothing to lock and no error is raised.
    if (t.Eof() || !x) return;
    if (x->LockRecord(t.RecNo()) != xbase::code::kSuccess) {
        m_engine.TakeErrorCode();
        throw Exception(texts::kLockRequired);
    }
}

void TRpDataset::Unlock()
{
    xbase::Table& t = Require();
    // The record is flushed before unlocking. All locks are released even when the flush failed,
    // and the error is raised afterwards.
    const int rc = t.Flush();
    if (xbase::TableIndex* x = Index()) x->UnlockAll();
    if (rc) {
        m_engine.TakeErrorCode();
        throw xbase::XbaseError(
            rc, rc == xbase::code::kUnique ? texts::kUniqueKeyViolation : texts::kLockRequired);
    }
}

void TRpDataset::Delete()
{
    xbase::Table& t = Require();
    if (t.Eof()) return;
    if (t.Delete() != xbase::code::kSuccess) {
        m_engine.TakeErrorCode();
        throw Exception(texts::kLockRequired);
    }
}

void TRpDataset::LockAndDelete()
{
    RecordLock();
    Delete();
}

void TRpDataset::AppendStart()
{
    xbase::Table& t = Require();
    // If either AppendStart or Blank fails, the append is cancelled before raising, so the table
    // is not left in append mode.
    if (t.AppendStart(false) != xbase::code::kSuccess || t.Blank() != xbase::code::kSuccess) {
        m_engine.TakeErrorCode();
        t.AppendCancel();
        throw Exception(texts::kAppendStartFailed);
    }
}

void TRpDataset::CancelEdit()
{
    xbase::Table& t = Require();
    // A pending append is dropped; otherwise an edited record is reloaded from the table.
    if (t.Appending())
        t.AppendCancel();
    else if (t.Changed())
        t.RefreshRecord();
}

void TRpDataset::PostAppend()
{
    xbase::Table& t = Require();
    if (!t.Appending()) return;
    const int rc = t.Append();
    if (rc == xbase::code::kSuccess) {
        // A written record ends the before-first state.
        m_bof = false;
        return;
    }
    // A refused append is reported, never passed over as if the record were written.
    m_engine.TakeErrorCode();
    t.AppendCancel();
    if (rc == xbase::code::kUnique) throw Exception(texts::kUniqueKeyViolation);
    throw xbase::XbaseError(rc, texts::kAppendFailed + t.Path());
}

void TRpDataset::SetTag(std::string_view name)
{
    Require();
    xbase::TableIndex* x = Index();
    // An empty name deselects the tag.
    if (name.empty()) {
        if (x) x->Select(nullptr);
        return;
    }
    xbase::IndexTag* tag = x ? x->FindTag(name) : nullptr;
    if (!tag)
        throw Exception(std::string(texts::kTagNotFoundPrefix) + "\"" + std::string(name) + "\"" +
                        texts::kTagNotFoundSuffix);
    x->Select(tag);
}

void TRpDataset::SetScope(std::string_view low, std::string_view high)
{
    Require();
    if (xbase::TableIndex* x = Index()) x->SetScope(low, high);
}

// Seeks the key and passes over records marked deleted among the equal keys; not found leaves the table
// at end of file.
bool TRpDataset::SeekLive(bool next, std::string_view key)
{
    xbase::Table& t = Require();
    xbase::TableIndex* x = Index();
    m_bof = false;
    // A seek needs a selected tag. Without one, the tag-not-found message is raised with an empty
    // name.
    if (!x || !x->Selected())
        throw Exception(std::string(texts::kTagNotFoundPrefix) + "\"\"" + texts::kTagNotFoundSuffix);
    int rc = next ? x->SeekNext(key) : x->Seek(key);
    while (rc == xbase::code::kSuccess && t.Deleted()) rc = x->SeekNext(key);
    if (rc != xbase::code::kSuccess && !t.Eof()) t.GoEof();
    Repositioned();
    return rc == xbase::code::kSuccess;
}

bool TRpDataset::Seek(std::string_view key) { return SeekLive(false, key); }

bool TRpDataset::SeekNext(std::string_view key) { return SeekLive(true, key); }

void TRpDataset::OpenFile(std::string_view name)
{
    FileNameOverride = std::string(name);
    Open();
}

// ---------------------------------------------------------------------------------------------------

TBulkWrite::~TBulkWrite()
{
    try {
        End();
    } catch (...) {
        // The engine's error code tells of it.
    }
}

void TBulkWrite::Add(TRpDataset& dataset)
{
    xbase::Table* t = dataset.Table();
    xbase::TableIndex* x = dataset.Index();
    // No table, no index, or a read-only table means no bulk run.
    if (!t || !x || t->ReadOnly()) return;
    // The same dataset with the same serial is skipped, so one opening gets one BeginBulk. A
    // reopened table has a new serial and gets its own run.
    for (const TEntry& e : m_entries)
        if (e.dataset == &dataset && e.serial == t->Serial()) return;
    if (x->BeginBulk() != xbase::code::kSuccess) {
        t->GetEngine().TakeErrorCode();
        throw Exception(texts::kLockRequired);
    }
    m_entries.push_back(TEntry{&dataset, t->Serial()});
}

void TBulkWrite::End()
{
    // Every run is ended even if an earlier one throws. The list is cleared, and the first
    // exception is then raised again.
    std::exception_ptr first;
    for (const TEntry& e : m_entries) {
        // A table closed (or opened again) meanwhile ended its run on closing.
        xbase::Table* t = e.dataset->Table();
        if (!t || t->Serial() != e.serial) continue;
        try {
            e.dataset->Index()->EndBulk();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    m_entries.clear();
    if (first) std::rethrow_exception(first);
}

// ---------------------------------------------------------------------------------------------------

int CountRecords(TRpDataset* dataset)
{
    if (!dataset || !dataset->Active()) return 0;
    // Each live record is walked with Next, then the position is restored by record number.
    const int remembered = dataset->RecNo();
    int count = 0;
    dataset->GoTop();
    while (!dataset->Eof()) {
        ++count;
        dataset->Next();
    }
    dataset->GotoRecNo(remembered);
    return count;
}

bool SameTableLayout(xbase::Table& table, const TRpDataset& dataset)
{
    // Field count and tag count must both match the definitions.
    if (table.NumFields() != static_cast<int>(dataset.FieldDefs.size())) return false;
    xbase::TableIndex* x = xbase::TableIndex::Of(table);
    const int tagCount = x ? x->TagCount() : 0;
    if (tagCount != static_cast<int>(dataset.TagDefs.size())) return false;
    for (const xbase::FieldInfo& def : dataset.FieldDefs) {
        const xbase::Field* f = table.FieldByName(def.name);
        if (!f || f->Nullable() != def.nullable) return false;
        const char a = f->Type(), b = def.type;
        // B and N are taken as the same type.
        const bool numericPair = (a == 'B' && b == 'N') || (a == 'N' && b == 'B');
        if (a != b && !numericPair) return false;
        // Widths are compared for C fields only; numeric widths and decimals are not checked.
        if (b == 'C' && a == 'C' && f->Length() != def.width) return false;
    }
    for (const xbase::TagInfo& def : dataset.TagDefs) {
        xbase::IndexTag* tag = x ? x->FindTag(def.name) : nullptr;
        if (!tag) return false;
        // Tag names, expressions and filters are compared with enc::SameText, while unique and
        // descending flags must match exactly.
        if (!enc::SameText(tag->Name(), def.name) || !enc::SameText(tag->Expression(), def.expression) ||
            !enc::SameText(tag->Filter(), def.filter))
            return false;
        if (tag->Unique() != def.unique || tag->Descending() != def.descending) return false;
    }
    return true;
}

}  // namespace qs::api
