/*
 * Keeps a unit list table: one record per unit with its code, its kind and the code of its summary
 * unit, indexed by code plus kind (I_NAME) and by summary code (I_UPID). Open resolves the file,
 * creates it when asked, opens it with its index and binds its fields and tags into a Bound, which
 * CheckOpen requires before any read, write or seek. Units can be walked as a tree by summary
 * code, cached in sorted order for FindUser, or listed from the tags' keys when those tags cover
 * the live records. TSubmitLog keeps a date per BBQ, unit and kind under its MAIN tag.
 */
#include "share/api/storage/UserList.h"

#include <algorithm>
#include <filesystem>

#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/CdxPage.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/Tdm.h"

namespace qs::api {

namespace {

const std::vector<xbase::FieldInfo>& UserListFields()
{
    // Bind pairs slot i of its array with field i of this list, so a field added here needs a
    // Bound member and a slot at the same place.
    static const std::vector<xbase::FieldInfo> fields{
        {"Upid", 'C', 20, 0, true},  {"UserId", 'C', 20, 0, true}, {"UserName", 'C', 100, 0, true},
        {"eMail", 'C', 30, 0, true}, {"Tel1", 'C', 18, 0, true},   {"Tel2", 'C', 18, 0, true},
        {"Fax", 'C', 15, 0, true},   {"Btype", 'C', 1, 0, true},   {"YSBHS", 'N', 6, 0, true}};
    return fields;
}

std::vector<xbase::TagInfo> UserListTags()
{
    // I_NAME is made unique-continue and I_UPID not unique, and both leave deleted records out.
    // NeedsRepair and TagOfLiveRecords check an opened list against this layout.
    return {{"I_NAME", "UserId+bType", ".NOT.DELETED()", xbase::code::kUniqueContinue, false},
            {"I_UPID", "Upid", ".NOT.DELETED()", 0, false}};
}

// A tag key as text: the padded GBK bytes trimmed and read as UTF-8, as the field would read.
std::string KeyText(std::string_view key) { return enc::GbkToUtf8(lib::Trim(key)); }

// The kind in a key of the unit tag (the code's padding may have been left out of a stored key).
std::string_view KindOfKey(std::string_view key)
{
    // A key no longer than the code width gives an empty kind, which never equals "9".
    return key.size() > kUnitCodeWidth ? key.substr(kUnitCodeWidth, 1) : std::string_view();
}

// Text without blanks, for comparing tag expressions and filters as written in any spacing.
std::string Unspaced(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// Whether the tag holds one entry for each live record of the list under that key expression.
bool TagOfLiveRecords(xbase::IndexTag* tag, std::string_view expression, int keyLength)
{
    // A null tag gives false. Otherwise the tag needs character keys of the given length, and its
    // expression and filter must match under SameText once blanks are gone, so "UserId + bType"
    // passes as "UserId+bType".
    return tag && tag->KeyType() == 'C' && tag->Cdx().KeyLength() == keyLength &&
           enc::SameText(Unspaced(tag->Expression()), expression) &&
           enc::SameText(Unspaced(tag->Filter()), ".NOT.DELETED()");
}

}  // namespace

// The field and tag handles of an open unit list.
struct TUserList::Bound {
    xbase::Field* upid = nullptr;
    xbase::Field* userId = nullptr;
    xbase::Field* userName = nullptr;
    xbase::Field* eMail = nullptr;
    xbase::Field* tel1 = nullptr;
    xbase::Field* tel2 = nullptr;
    xbase::Field* fax = nullptr;
    xbase::Field* btype = nullptr;
    xbase::Field* ysbhs = nullptr;
    // unitTag falls back to the older i_UserId tag when I_NAME is missing (see Bind).
    xbase::IndexTag* unitTag = nullptr;
    xbase::IndexTag* upidTag = nullptr;
    bool hasUserIdTag = false;  // the older layout's i_UserId
};

// The default list works through the engine of the App's data module.
TUserList::TUserList() : TUserList(dm().CBEngine1()) {}
TUserList::TUserList(xbase::Engine& engine) : m_engine(engine) {}

TUserList::~TUserList()
{
    try {
        Close();
    } catch (...) {
        // Closing while being destroyed: nothing is left to tell.
    }
}

// Fills b for whatever table it is given, not only m_table, so LoadUsers can bind a second table
// into a local Bound. A missing field raises with its name; a missing tag only leaves a null
// handle, which Open checks.
void TUserList::Bind(xbase::Table& table, Bound& b) const
{
    xbase::Field** slots[] = {&b.upid, &b.userId, &b.userName, &b.eMail, &b.tel1,
                              &b.tel2, &b.fax,    &b.btype,    &b.ysbhs};
    const auto& fields = UserListFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        *slots[i] = table.FieldByName(fields[i].name);
        if (!*slots[i]) throw Exception(texts::kCanNotFindField + fields[i].name);
    }
    xbase::TableIndex* x = xbase::TableIndex::Of(table);
    xbase::IndexTag* oldTag = x ? x->FindTag("i_UserId") : nullptr;
    b.hasUserIdTag = oldTag != nullptr;
    b.unitTag = x ? x->FindTag("I_NAME") : nullptr;
    // In the older layout, i_UserId serves as the unit tag, and hasUserIdTag makes NeedsRepair and
    // TagsListLiveRecords treat the list as old.
    if (!b.unitTag) b.unitTag = oldTag;
    b.upidTag = x ? x->FindTag("I_UPID") : nullptr;
}

void TUserList::Open(std::string_view file, bool createIfMissing)
{
    // Opening the name already open (compared with SameText) does nothing, so the current record
    // and tag stay as they are.
    if (m_table && enc::SameText(m_fileName, file)) return;
    const std::string path = fs::Resolve(file);
    // CreateTable leaves the new table open and bound; Close below shuts it again, so both paths
    // go through the same open and bind.
    if (!fs::FileExists(path) && createIfMissing) CreateTable(file);
    Close();
    try {
        m_table = OpenWithIndex(m_engine, path);
    } catch (const std::exception&) {
        m_engine.TakeErrorCode();
        // The message tells a file that exists but could not be opened apart from a file that is
        // missing.
        throw Exception(texts::kCanNotOpenDatabase + std::string(file) +
                        (fs::FileExists(path) ? texts::kFileMayBeInUse : texts::kFileMissingNoCreate));
    }
    // Bound is built on the side and moved in only when both tags exist, so a failed Open leaves
    // m_bound null and the list closed.
    auto bound = std::make_unique<Bound>();
    try {
        Bind(*m_table, *bound);
        if (!bound->unitTag || !bound->upidTag) throw Exception(texts::kCanNotFindTag);
    } catch (...) {
        Close();
        throw;
    }
    m_bound = std::move(bound);
    m_fileName = std::string(file);
    KeepIndexCached();
}

void TUserList::KeepIndexCached()
{
    xbase::TableIndex* x = xbase::TableIndex::Of(*m_table);
    xbase::CdxFile* cdx = x ? x->Cdx() : nullptr;
    if (!cdx) return;
    std::error_code failed;
    // Any error reading the index file's size leaves the cache as the engine set it.
    const auto bytes = std::filesystem::file_size(cdx->Path(), failed);
    if (failed) return;
    // Room for the whole index and its growth by half, up to a list of some hundred thousand units.
    constexpr std::uintmax_t kMostPages = 64 * 1024;
    // Index pages times 3/2, capped at kMostPages: an index of 1000 pages asks for 1500. The limit
    // is only ever raised above kCachedPages, never lowered.
    const std::uintmax_t pages = std::min(kMostPages, bytes / xbase::cdx::kPageSize * 3 / 2);
    if (pages > xbase::CdxFile::kCachedPages) cdx->SetCacheLimit(static_cast<std::size_t>(pages));
}

void TUserList::CreateTable(std::string_view file)
{
    const std::string path = fs::Resolve(file);
    // An existing path is refused, never overwritten. Every later failure closes the list and is
    // reported as one failed create.
    if (fs::Exists(path)) throw Exception(texts::kCreateFailedExists + std::string(file));
    try {
        const auto slash = path.find_last_of('/');
        // Folders are made only for a path with a parent; for a path whose only slash is the first
        // character, nothing is made.
        if (slash != std::string::npos && slash > 0) fs::CreateFolders(path.substr(0, slash));
        Close();
        // The new table is closed at once and opened again through OpenWithIndex so that it comes
        // up with its index.
        xbase::Table::Create(m_engine, path, UserListFields(), UserListTags())->Close();
        m_table = OpenWithIndex(m_engine, path);
        auto bound = std::make_unique<Bound>();
        Bind(*m_table, *bound);
        m_bound = std::move(bound);
        m_fileName = std::string(file);
    } catch (const std::exception&) {
        m_engine.TakeErrorCode();
        Close();
        throw Exception(texts::kCreateFailed + std::string(file));
    }
}

void TUserList::Close()
{
    // Bound and flags are cleared before the table is closed, and m_table is moved out first, so
    // the list counts as closed even if table->Close raises.
    m_bound.reset();
    m_appending = false;
    m_fileName.clear();
    if (!m_table) return;
    std::unique_ptr<xbase::Table> table = std::move(m_table);
    table->Close();
}

void TUserList::CheckOpen() const
{
    // Both are required, since m_table is already set while Open is still binding.
    if (!m_table || !m_bound) throw Exception(texts::kPleaseOpenFirst);
}

std::string TUserList::FieldText(xbase::Field* field) const
{
    CheckOpen();
    // The getters pass null when unbound, and CheckOpen raises before that null is used.
    return lib::Trim(DbfFieldToText(*m_table, field));
}

std::string TUserList::GetUserId() const { return FieldText(m_bound ? m_bound->userId : nullptr); }
std::string TUserList::GetUserName() const { return FieldText(m_bound ? m_bound->userName : nullptr); }
std::string TUserList::GetUpid() const { return FieldText(m_bound ? m_bound->upid : nullptr); }
std::string TUserList::GetBtype() const { return FieldText(m_bound ? m_bound->btype : nullptr); }
std::string TUserList::GetEMail() const { return FieldText(m_bound ? m_bound->eMail : nullptr); }
std::string TUserList::GetTel1() const { return FieldText(m_bound ? m_bound->tel1 : nullptr); }
std::string TUserList::GetTel2() const { return FieldText(m_bound ? m_bound->tel2 : nullptr); }
std::string TUserList::GetFax() const { return FieldText(m_bound ? m_bound->fax : nullptr); }

int TUserList::GetYsbhs() const
{
    CheckOpen();
    // The numeric value is truncated toward zero into an int.
    return static_cast<int>(DbfFieldToFloat(m_bound->ysbhs));
}

void TUserList::SetField(xbase::Field* field, std::string_view v, bool isCode)
{
    CheckOpen();
    // Code fields (UserId, Upid) are measured in GBK bytes after trimming, so that a code fits the
    // width the keys pad it to. The value is stored as given.
    if (isCode && enc::GbkWidth(lib::Trim(v)) > kUnitCodeWidth)
        throw Exception(texts::kUnitCodeTooLong + std::string(v));
    DbfAssignText(*field, v);
}

void TUserList::SetUserId(std::string_view v) { SetField(m_bound ? m_bound->userId : nullptr, v, true); }
void TUserList::SetUserName(std::string_view v) { SetField(m_bound ? m_bound->userName : nullptr, v, false); }
void TUserList::SetUpid(std::string_view v) { SetField(m_bound ? m_bound->upid : nullptr, v, true); }
void TUserList::SetBtype(std::string_view v) { SetField(m_bound ? m_bound->btype : nullptr, v, false); }
void TUserList::SetEMail(std::string_view v) { SetField(m_bound ? m_bound->eMail : nullptr, v, false); }
void TUserList::SetTel1(std::string_view v) { SetField(m_bound ? m_bound->tel1 : nullptr, v, false); }
void TUserList::SetTel2(std::string_view v) { SetField(m_bound ? m_bound->tel2 : nullptr, v, false); }
void TUserList::SetFax(std::string_view v) { SetField(m_bound ? m_bound->fax : nullptr, v, false); }

void TUserList::SetYsbhs(int v)
{
    CheckOpen();
    DbfFieldSetFloat(*m_bound->ysbhs, v);
}

void TUserList::AppendStart()
{
    CheckOpen();
    // Starts a new blank record; if either step fails, the append is cancelled and the code goes
    // into the message. m_appending tells Post to append instead of only flushing.
    int rc = m_table->AppendStart(true);
    if (rc == xbase::code::kSuccess) rc = m_table->Blank();
    if (rc != xbase::code::kSuccess) {
        m_engine.TakeErrorCode();
        m_table->AppendCancel();
        throw Exception(texts::kUserlistAppendStartFailed + std::to_string(rc));
    }
    m_appending = true;
}

void TUserList::CancelWrite()
{
    if (!m_table) return;
    m_engine.TakeErrorCode();
    // Unsaved work is dropped: an append in progress is cancelled, otherwise the current record is
    // refreshed from the table.
    if (m_table->Appending())
        m_table->AppendCancel();
    else
        m_table->RefreshRecord();
    m_appending = false;
}

void TUserList::Post()
{
    CheckOpen();
    if (m_appending) {
        // The flag goes down before Append, so after a failed append the next Post does not try to
        // append again.
        m_appending = false;
        if (int rc = m_table->Append()) {
            m_engine.TakeErrorCode();
            m_table->AppendCancel();
            throw Exception(texts::kD4AppendFailed + std::to_string(rc));
        }
    }
    // Runs whether appending or not, so Post is also how edits to an existing record are written.
    if (int rc = m_table->Flush()) {
        m_engine.TakeErrorCode();
        throw xbase::XbaseError(rc, texts::kD4AppendFailed + std::to_string(rc));
    }
}

void TUserList::SelectTag(xbase::IndexTag* tag)
{
    xbase::TableIndex* x = xbase::TableIndex::Of(*m_table);
    // A missing index or an unbound tag is reported with the parameter-error code.
    if (!x || !tag) throw Exception(texts::kD4TagSelectFailed + std::to_string(xbase::code::kErrParm));
    x->Select(tag);
}

void TUserList::SelectUpidTag()
{
    CheckOpen();
    SelectTag(m_bound->upidTag);
}

void TUserList::SelectUnitTag()
{
    CheckOpen();
    SelectTag(m_bound->unitTag);
}

std::string TUserList::MakeUnitKey(std::string_view userId, std::string_view btype)
{
    // The code is padded to kUnitCodeWidth GBK bytes and the kind to one byte with '0', so
    // Locate("A01", "") seeks code A01 with kind "0".
    return enc::GbkPadRight(userId, kUnitCodeWidth) + enc::GbkPadRight(btype, 1, '0');
}

std::string TUserList::MakeUpidKey(std::string_view code) { return enc::GbkPadRight(code, kUnitCodeWidth); }

bool TUserList::Locate(std::string_view userId, std::string_view btype)
{
    return SeekUnitKey(MakeUnitKey(userId, btype));
}

bool TUserList::SeekUnitKey(std::string_view key)
{
    SelectUnitTag();
    return Seek(key);
}

bool TUserList::SeekNextUnitKey(std::string_view key)
{
    SelectUnitTag();
    return SeekNext(key);
}

bool TUserList::Seek(std::string_view key)
{
    CheckOpen();
    return SeekKey(*m_table, key);
}

bool TUserList::SeekNext(std::string_view key)
{
    CheckOpen();
    xbase::TableIndex* x = xbase::TableIndex::Of(*m_table);
    // Without a selected tag this gives false, not an error.
    return x && x->Selected() && x->SeekNext(key) == xbase::code::kSuccess;
}

bool TUserList::First()
{
    CheckOpen();
    // On an empty table Top can succeed but leaves Eof, so the answer is false.
    return m_table->Top() == xbase::code::kSuccess && !m_table->Eof();
}

bool TUserList::Last()
{
    CheckOpen();
    return m_table->Bottom() == xbase::code::kSuccess && !m_table->Eof();
}

bool TUserList::Next() { return SkipBy(1) == xbase::code::kSuccess && !IsEof(); }
bool TUserList::Prior() { return SkipBy(-1) == xbase::code::kSuccess && !IsBof(); }

int TUserList::SkipBy(int n)
{
    CheckOpen();
    return m_table->Skip(n);
}

bool TUserList::IsBof() const
{
    CheckOpen();
    return m_table->Bof();
}

bool TUserList::IsEof() const
{
    CheckOpen();
    return m_table->Eof();
}

int TUserList::RecNo() const
{
    CheckOpen();
    return static_cast<int>(m_table->RecNo());
}

bool TUserList::GotoRecNo(int n)
{
    CheckOpen();
    // Zero and negative results from DbfGoRecord both count as failure.
    return DbfGoRecord(*m_table, n) > 0;
}

void TUserList::DeleteCurrent()
{
    CheckOpen();
    // At Eof there is no record, and nothing happens.
    if (m_table->Eof()) return;
    if (int rc = m_table->Delete()) {
        m_engine.TakeErrorCode();
        throw xbase::XbaseError(rc, texts::kDeleteFailed + m_fileName);
    }
    if (int rc = m_table->Flush()) {
        m_engine.TakeErrorCode();
        throw xbase::XbaseError(rc, texts::kDeleteFailed + m_fileName);
    }
}

void TUserList::ForEachChild(std::string_view upid, const TChildCallback& callback, bool recursive)
{
    // Calls callback for each live record whose Upid is the given code. With recursive set, it
    // also goes depth first into each child whose kind is 9.
    if (!callback) return;
    CheckOpen();
    // path starts with the root itself, so a unit listed under its own code, or a descendant that
    // lists the root, is caught.
    std::vector<std::string> path{lib::Trim(upid)};
    ForEachChildOf(lib::Trim(upid), callback, recursive, path);
}

// path holds the summary units from the first one down to upid: a child that is among them closes a cycle
// of any length, which would otherwise recurse without end.
void TUserList::ForEachChildOf(const std::string& upid, const TChildCallback& callback, bool recursive,
                               std::vector<std::string>& path)
{
    SelectUpidTag();
    const std::string key = MakeUpidKey(upid);
    // Seek followed by SeekNext on the same key visits each upid-tag entry under that summary code
    // in tag order.
    for (bool found = Seek(key); found; found = SeekNext(key)) {
        if (m_table->Deleted()) continue;
        const std::int64_t recNo = m_table->RecNo();
        // The callback may move the table or select another tag. back puts the table on this entry
        // with the upid tag again so that SeekNext goes on from here; it runs again after the
        // recursion for the same reason.
        auto back = [&] {
            if (DbfGoRecord(*m_table, recNo) < 0) throw Exception(texts::kD4GoFailed);
            SelectUpidTag();
        };
        callback(*this);
        back();
        if (recursive && GetBtype() == "9") {
            const std::string child = GetUserId();
            if (std::find(path.begin(), path.end(), child) != path.end())
                throw Exception(texts::kUserlistDeadLock + child);
            path.push_back(child);
            ForEachChildOf(child, callback, recursive, path);
            path.pop_back();
            back();
        }
    }
}

int TUserList::CountChildren(std::string_view upid)
{
    // Leaves the upid tag selected and the table wherever the seeks end.
    SelectUpidTag();
    const std::string key = MakeUpidKey(lib::Trim(upid));
    int n = 0;
    for (bool found = Seek(key); found; found = SeekNext(key))
        if (!m_table->Deleted()) ++n;
    return n;
}

void TUserList::ReplaceUpid(std::string_view oldUpid, std::string_view newUpid)
{
    SelectUpidTag();
    const std::string key = MakeUpidKey(lib::Trim(oldUpid));
    // A new code with the same key would be found again after every change, without end.
    if (MakeUpidKey(newUpid) == key) return;
    // Each change takes the record out from under the old key, so the next Seek finds another one,
    // and the loop ends when none is left.
    while (Seek(key)) {
        SetUpid(newUpid);
        if (int rc = m_table->Flush()) {
            m_engine.TakeErrorCode();
            throw xbase::XbaseError(rc, texts::kD4AppendFailed + std::to_string(rc));
        }
    }
}

bool TUserList::NeedsRepair()
{
    CheckOpen();
    const int upidUnique = m_bound->upidTag->Unique();
    // True for the older layout, for an upid tag that is unique or unique-continue, or for a unit
    // tag that is not unique; each is a departure from what UserListTags creates.
    return m_bound->hasUserIdTag || upidUnique == xbase::code::kUnique ||
           upidUnique == xbase::code::kUniqueContinue || m_bound->unitTag->Unique() == 0;
}

void TUserList::ClearUsers() { m_users.clear(); }

void TUserList::AddUsersFrom(xbase::Table& table, const Bound& b, std::string_view upid)
{
    // Appends to m_users and then sorts the whole list by code plus kind with CompareText.
    // FindUser's binary search depends on that order, and stable_sort keeps read order among equal
    // keys. With an upid only that summary unit's children are read; without one, every live
    // record is read.
    auto add = [&] {
        auto user = std::make_unique<TUser>();
        user->UserId = lib::Trim(DbfFieldToText(table, b.userId));
        user->UserName = lib::Trim(DbfFieldToText(table, b.userName));
        user->Btype = lib::Trim(DbfFieldToText(table, b.btype));
        user->Upid = lib::Trim(DbfFieldToText(table, b.upid));
        m_users.push_back(std::move(user));
    };
    if (!upid.empty()) {
        xbase::TableIndex* x = xbase::TableIndex::Of(table);
        // Without an index or an upid tag, nothing is added and nothing is raised.
        if (!x || !b.upidTag) return;
        x->Select(b.upidTag);
        const std::string key = MakeUpidKey(upid);
        for (int rc = x->Seek(key); rc == xbase::code::kSuccess; rc = x->SeekNext(key))
            if (!table.Deleted()) add();
    } else {
        for (table.Top(); !table.Eof(); table.Skip(1))
            if (!table.Deleted()) add();
    }
    std::stable_sort(m_users.begin(), m_users.end(), [](const auto& a, const auto& c) {
        return enc::CompareText(a->UserId + a->Btype, c->UserId + c->Btype) < 0;
    });
}

void TUserList::LoadUsers(std::string_view file, std::string_view upid)
{
    const std::string path = fs::Resolve(file);
    // A missing file returns before ClearUsers, so m_users keeps its old contents.
    if (!fs::FileExists(path)) return;
    ClearUsers();
    // The table is a second one, apart from m_table, and is closed once the users are read.
    auto table = OpenWithIndex(m_engine, path);
    Bound b;
    Bind(*table, b);
    AddUsersFrom(*table, b, lib::Trim(upid));
    table->Close();
}

void TUserList::ReloadUsers(std::string_view upid)
{
    CheckOpen();
    ClearUsers();
    xbase::TableIndex* x = xbase::TableIndex::Of(*m_table);
    // AddUsersFrom selects tags and walks, so the selected tag and the record (0 at Eof) are saved
    // here and put back afterwards.
    xbase::IndexTag* selected = x ? x->Selected() : nullptr;
    const std::int64_t recNo = m_table->Eof() ? 0 : m_table->RecNo();
    AddUsersFrom(*m_table, *m_bound, lib::Trim(upid));
    if (x) x->Select(selected);
    DbfGoRecord(*m_table, recNo);
}

const TUser* TUserList::GetUser(int index) const
{
    // An index outside the list gives null.
    if (index < 0 || index >= UserCount()) return nullptr;
    return m_users[static_cast<std::size_t>(index)].get();
}

const TUser* TUserList::FindUser(std::string_view userId, std::string_view btype) const
{
    // The key is code plus kind as given, neither trimmed nor padded, to match how AddUsersFrom
    // joins the trimmed fields: FindUser("A01", "9") finds UserId "A01" with Btype "9".
    const std::string key = std::string(userId) + std::string(btype);
    auto it = std::lower_bound(m_users.begin(), m_users.end(), key, [](const auto& u, const std::string& k) {
        return enc::CompareText(u->UserId + u->Btype, k) < 0;
    });
    if (it == m_users.end() || !enc::SameText((*it)->UserId + (*it)->Btype, key)) return nullptr;
    return it->get();
}

bool TUserList::TagsListLiveRecords() const
{
    CheckOpen();
    const Bound& b = *m_bound;
    // The tags' keys can stand in for reading records only when both tags hold one entry per live
    // record under the expected expressions; an older layout never qualifies.
    return xbase::TableIndex::Of(*m_table) && !b.hasUserIdTag &&
           TagOfLiveRecords(b.upidTag, "Upid", kUnitCodeWidth) &&
           TagOfLiveRecords(b.unitTag, "UserId+bType", kUnitCodeWidth + 1);
}

bool TUserList::WalkUnitTags(bool upidKeys, const TEntryVisit& upid, const TEntryVisit& unit)
{
    // false means nothing was walked, and callers then read records instead.
    if (!TagsListLiveRecords()) return false;
    const Bound& b = *m_bound;
    xbase::TableIndex* x = xbase::TableIndex::Of(*m_table);
    // The selected tag is put back whether the walk ends normally or raises.
    xbase::IndexTag* selected = x->Selected();
    try {
        x->Select(b.upidTag);
        // Every upid call comes before any unit call; LiveUnits builds its entries in the first
        // pass and fills them in during the second.
        if (upidKeys)
            x->ForEachKey("", [&](std::string_view key, std::int64_t recNo) {
                upid(recNo, key);
                return true;
            });
        else
            x->ForEachRecNo("", [&](std::int64_t recNo) {
                upid(recNo, {});
                return true;
            });
        x->Select(b.unitTag);
        x->ForEachKey("", [&](std::string_view key, std::int64_t recNo) {
            unit(recNo, key);
            return true;
        });
    } catch (...) {
        x->Select(selected);
        throw;
    }
    x->Select(selected);
    return true;
}

bool TUserList::ReadEntry(std::int64_t recNo, TUnitEntry& entry)
{
    // An unreachable or deleted record gives false, and entry may then hold part of what it held
    // before.
    if (m_table->GoAlong(recNo) != xbase::code::kSuccess || m_table->Deleted()) return false;
    entry.RecNo = static_cast<int>(recNo);
    entry.UserId = GetUserId();
    entry.Btype = GetBtype();
    entry.Upid = GetUpid();
    return true;
}

std::vector<int> TUserList::LiveRecNos(int& summaries)
{
    // Returns live record numbers in ascending order and counts kind-9 units into summaries. After
    // a walk, a record missing from the upid tag is skipped, and one in the unit tag takes its
    // kind from the key; any other record is read. Without a walk, every record is read.
    CheckOpen();
    summaries = 0;
    const std::int64_t n = m_table->RecCount();
    // Per record: 1 live, 2 in the unit tag, 4 a summary unit there.
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(n) + 1, 0);
    const auto mark = [&](std::int64_t recNo, std::uint8_t bits) {
        if (recNo >= 1 && recNo <= n) seen[static_cast<std::size_t>(recNo)] |= bits;
    };
    const bool walked = WalkUnitTags(
        false, [&](std::int64_t recNo, std::string_view) { mark(recNo, 1); },
        [&](std::int64_t recNo, std::string_view key) { mark(recNo, KindOfKey(key) == "9" ? 6 : 2); });
    std::vector<int> out;
    // ReadEntry moves the table; keep puts the record and tag back when this returns or raises.
    TTablePosition keep(*m_table);
    TUnitEntry entry;
    for (std::int64_t rec = 1; rec <= n; ++rec) {
        const std::uint8_t s = seen[static_cast<std::size_t>(rec)];
        // The upid tag leaves deleted records out, so a record it lacks is skipped without being
        // read.
        if (walked && !(s & 1)) continue;
        if (walked && (s & 2)) {
            out.push_back(static_cast<int>(rec));
            if (s & 4) ++summaries;
            continue;
        }
        if (!ReadEntry(rec, entry)) continue;
        out.push_back(static_cast<int>(rec));
        if (entry.Btype == "9") ++summaries;
    }
    return out;
}

std::vector<TUserList::TUnitEntry> TUserList::LiveUnits()
{
    // After a walk the entries come in upid-tag order and keep it through the compaction below;
    // without a walk they come in record order.
    CheckOpen();
    const std::int64_t n = m_table->RecCount();
    std::vector<TUnitEntry> out;
    out.reserve(static_cast<std::size_t>(n));
    // -1 marks a record the upid tag did not list, and unit-tag entries for such records are
    // ignored.
    std::vector<int> at(static_cast<std::size_t>(n) + 1, -1);  // a record's place in out
    std::vector<std::uint8_t> inUnitTag(static_cast<std::size_t>(n) + 1, 0);
    const bool walked = WalkUnitTags(
        true,
        [&](std::int64_t recNo, std::string_view key) {
            if (recNo < 1 || recNo > n) return;
            at[static_cast<std::size_t>(recNo)] = static_cast<int>(out.size());
            out.push_back({static_cast<int>(recNo), {}, {}, KeyText(key)});
        },
        [&](std::int64_t recNo, std::string_view key) {
            if (recNo < 1 || recNo > n || at[static_cast<std::size_t>(recNo)] < 0) return;
            TUnitEntry& e = out[static_cast<std::size_t>(at[static_cast<std::size_t>(recNo)])];
            // Code and kind are split from the unit key at kUnitCodeWidth, then trimmed and
            // converted from GBK as the fields would read.
            e.UserId = KeyText(key.substr(0, kUnitCodeWidth));
            e.Btype = KeyText(KindOfKey(key));
            inUnitTag[static_cast<std::size_t>(recNo)] = 1;
        });
    TTablePosition keep(*m_table);
    if (!walked) {
        TUnitEntry e;
        for (std::int64_t rec = 1; rec <= n; ++rec)
            if (ReadEntry(rec, e)) out.push_back(e);
        return out;
    }
    // Units the unit tag left out are read from their records; an entry whose record went is dropped.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        TUnitEntry& e = out[i];
        // ReadEntry overwrites e in place, so the Upid taken from the key is replaced by the
        // record's too.
        if (!inUnitTag[static_cast<std::size_t>(e.RecNo)] && !ReadEntry(e.RecNo, e)) continue;
        if (kept != i) out[kept] = std::move(e);
        ++kept;
    }
    out.resize(kept);
    return out;
}

bool UnitExistsInFile(std::string_view userId, std::string_view btype, std::string_view file)
{
    // Any failure, a missing file or a table that cannot be opened alike, answers false; the list
    // is local and closes when it goes.
    try {
        if (!fs::FileExists(fs::Resolve(file))) return false;
        TUserList list;
        list.Open(file, false);
        return list.Locate(userId, btype);
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Submit log

TSubmitLog::TSubmitLog() : TSubmitLog(dm().CBEngine1()) {}
TSubmitLog::TSubmitLog(xbase::Engine& engine) : m_engine(engine) {}

TSubmitLog::~TSubmitLog()
{
    try {
        if (m_table) m_table->Close();
    } catch (...) {
        // Closing while being destroyed: nothing is left to tell.
    }
}

std::vector<xbase::FieldInfo> TSubmitLog::Fields()
{
    // BBQ is 8 wide and USERID 18; MakeKey pads to the same widths so that its keys match the MAIN
    // tag.
    return {{"BBQ", 'C', 8, 0, false},       {"USERID", 'C', 18, 0, false}, {"BTYPE", 'C', 1, 0, false},
            {"USERNAME", 'C', 80, 0, false}, {"DATE", 'C', 15, 0, false},   {"MEMO", 'C', 100, 0, false}};
}

std::vector<xbase::TagInfo> TSubmitLog::Tags()
{
    return {{"MAIN", "BBQ+USERID+BTYPE", ".NOT.DELETED()", xbase::code::kUnique, false}};
}

std::string TSubmitLog::MakeKey(std::string_view bbq, std::string_view userid, std::string_view btype)
{
    // BBQ is padded with '-' and the kind with '0', so MakeKey("", "U1", "") begins with eight '-'
    // and ends in "0".
    return enc::GbkPadRight(bbq, 8, '-') + enc::GbkPadRight(userid, 18) + enc::GbkPadRight(btype, 1, '0');
}

void TSubmitLog::Open(std::string_view file)
{
    // The old table is closed before the new one is opened, even if the new one then fails;
    // m_table is moved out first, so it is null afterwards.
    if (m_table) {
        std::unique_ptr<xbase::Table> old = std::move(m_table);
        old->Close();
    }
    const std::string path = fs::Resolve(file);
    std::unique_ptr<xbase::Table> table;
    if (fs::FileExists(path)) {
        try {
            table = OpenWithIndex(m_engine, path);
        } catch (const std::exception&) {
            m_engine.TakeErrorCode();
            throw Exception(texts::kOpenFailed);
        }
    } else {
        try {
            const auto slash = path.find_last_of('/');
            if (slash != std::string::npos && slash > 0) fs::CreateFolders(path.substr(0, slash));
            xbase::Table::Create(m_engine, path, Fields(), Tags())->Close();
            table = OpenWithIndex(m_engine, path);
        } catch (const std::exception&) {
            m_engine.TakeErrorCode();
            throw Exception(texts::kCreateFailedBare);
        }
    }
    for (const auto& f : Fields())
        if (!table->FieldByName(f.name)) throw Exception(texts::kCanNotFindField + f.name);
    xbase::TableIndex* x = xbase::TableIndex::Of(*table);
    xbase::IndexTag* tag = x ? x->FindTag("MAIN") : nullptr;
    if (!tag) throw Exception(texts::kCanNotFindTag);
    // MAIN stays selected, and GetSubmitDate seeks through it.
    x->Select(tag);
    m_table = std::move(table);
}

std::string TSubmitLog::GetSubmitDate(std::string_view bbq, std::string_view userid, std::string_view btype)
{
    // A log that is not open, or a key that is not found, gives empty text.
    if (!m_table) return {};
    if (!SeekKey(*m_table, MakeKey(bbq, userid, btype))) return {};
    return lib::Trim(DbfGetFieldText(*m_table, "DATE"));
}

}  // namespace qs::api
