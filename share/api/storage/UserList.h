// The task's list of report units ("userlist\userlist.Dbf") and its submit log ("_Resource\submitLog.dbf").
// Both work directly on the engine's table handle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/Engine.h"

namespace qs::xbase {
class Table;
class Field;
class IndexTag;
}  // namespace qs::xbase

namespace qs::api {

inline constexpr int kUnitCodeWidth = 20;  // UserId and Upid of the unit list

struct TUser {
    std::string UserId;
    std::string UserName;
    std::string Btype;
    std::string Upid;
};

class TUserList {
public:
    // The callback of ForEachChild: the list standing on the child record (the caller's data is captured).
    using TChildCallback = std::function<void(TUserList&)>;

    TUserList();  // on the data module's engine
    explicit TUserList(xbase::Engine& engine);
    ~TUserList();
    TUserList(const TUserList&) = delete;
    TUserList& operator=(const TUserList&) = delete;

    void Open(std::string_view file, bool createIfMissing);
    void CreateTable(std::string_view file);
    void Close();
    void CheckOpen() const;
    const std::string& FileName() const noexcept { return m_fileName; }

    std::string GetUserId() const;
    std::string GetUserName() const;
    std::string GetUpid() const;
    std::string GetBtype() const;
    std::string GetEMail() const;
    std::string GetTel1() const;
    std::string GetTel2() const;
    std::string GetFax() const;
    int GetYsbhs() const;
    // Unit codes longer than the fields are refused rather than cut, so that no two units share a key.
    void SetUserId(std::string_view v);
    void SetUserName(std::string_view v);
    void SetUpid(std::string_view v);
    void SetBtype(std::string_view v);
    void SetEMail(std::string_view v);
    void SetTel1(std::string_view v);
    void SetTel2(std::string_view v);
    void SetFax(std::string_view v);
    void SetYsbhs(int v);

    void AppendStart();
    void Post();
    // After a failed write: the engine's error code cleared, a pending append dropped, an edited record
    // read again from the disk.
    void CancelWrite();
    void SelectUpidTag();
    void SelectUnitTag();
    bool Locate(std::string_view userId, std::string_view btype);
    bool SeekUnitKey(std::string_view key);
    bool SeekNextUnitKey(std::string_view key);
    bool Seek(std::string_view key);
    bool SeekNext(std::string_view key);
    static std::string MakeUnitKey(std::string_view userId, std::string_view btype);
    static std::string MakeUpidKey(std::string_view code);

    bool First();
    bool Last();
    bool Next();
    bool Prior();
    int SkipBy(int n);
    bool IsBof() const;
    bool IsEof() const;
    int RecNo() const;
    bool GotoRecNo(int n);
    void DeleteCurrent();
    xbase::Table* GetData4() const noexcept { return m_table.get(); }

    // Calls callback for every child of upid; when recursive, also for the children of each summary child.
    // A summary unit met again below itself raises "userlist dead lock:" with its code.
    void ForEachChild(std::string_view upid, const TChildCallback& callback, bool recursive);
    int CountChildren(std::string_view upid);
    void ReplaceUpid(std::string_view oldUpid, std::string_view newUpid);
    bool NeedsRepair();

    void ClearUsers();
    void LoadUsers(std::string_view file, std::string_view upid);
    void ReloadUsers(std::string_view upid);
    int UserCount() const noexcept { return static_cast<int>(m_users.size()); }
    const TUser* GetUser(int index) const;
    const TUser* FindUser(std::string_view userId, std::string_view btype) const;

    // The units not marked deleted, read from the two tags' entries instead of the records,
    // so that a list of tens of thousands of units is walked in a few index pages. Only a unit the unit tag
    // leaves out (its code and kind are another unit's too) is read from its record; a table whose tags
    // cannot stand for the records (the older layout, a tag without the deletion filter) is read record by
    // record. The table keeps its record and tag.
    struct TUnitEntry {
        int RecNo = 0;
        std::string UserId, Btype, Upid;
    };
    std::vector<TUnitEntry> LiveUnits();
    // LiveUnits come in no set order (the upper-code tag's, when the tags answer); LiveRecNos gives the
    // records alone, in record order, and summaries how many of them are summary units.
    std::vector<int> LiveRecNos(int& summaries);
    // Whether the unit tag and the upper-code tag hold one entry for each live record (the layout this
    // program writes), so that a walk of their keys may stand for reading the records.
    bool TagsListLiveRecords() const;

private:
    struct Bound;
    void Bind(xbase::Table& table, Bound& bound) const;
    void SetField(xbase::Field* field, std::string_view v, bool isCode);
    std::string FieldText(xbase::Field* field) const;
    void SelectTag(xbase::IndexTag* tag);
    void ForEachChildOf(const std::string& upid, const TChildCallback& callback, bool recursive,
                        std::vector<std::string>& path);
    void AddUsersFrom(xbase::Table& table, const Bound& bound, std::string_view upid);
    // The entries of the upper-code tag (keys only when upidKey is wanted) and of the unit tag, each as
    // (record, key); false, and nothing walked, when the tags cannot stand for the live records.
    using TEntryVisit = std::function<void(std::int64_t recNo, std::string_view key)>;
    bool WalkUnitTags(bool upidKeys, const TEntryVisit& upid, const TEntryVisit& unit);
    // Reads the record's unit into entry (the table moves there); false when it is gone or deleted.
    bool ReadEntry(std::int64_t recNo, TUnitEntry& entry);
    // Lets the index's page cache hold the whole index: LiveUnits and LiveRecNos go over every page, and a
    // cache smaller than the pages walked would drop each page before the next walk comes back to it.
    void KeepIndexCached();

    xbase::Engine& m_engine;
    std::string m_fileName;
    std::unique_ptr<xbase::Table> m_table;
    std::unique_ptr<Bound> m_bound;
    bool m_appending = false;
    std::vector<std::unique_ptr<TUser>> m_users;  // sorted by UserId + Btype after loading
};

// Whether the unit list in file has the unit; false for a missing file and on any failure.
bool UnitExistsInFile(std::string_view userId, std::string_view btype, std::string_view file);

class TSubmitLog {
public:
    TSubmitLog();
    explicit TSubmitLog(xbase::Engine& engine);
    ~TSubmitLog();
    TSubmitLog(const TSubmitLog&) = delete;
    TSubmitLog& operator=(const TSubmitLog&) = delete;

    void Open(std::string_view file);
    // The date on which the unit's data of the period were submitted, trimmed; empty when unknown.
    std::string GetSubmitDate(std::string_view bbq, std::string_view userid, std::string_view btype);
    xbase::Table* Table() const noexcept { return m_table.get(); }
    static std::string MakeKey(std::string_view bbq, std::string_view userid, std::string_view btype);
    // The log's layout (for its writer, the submission code).
    static std::vector<xbase::FieldInfo> Fields();
    static std::vector<xbase::TagInfo> Tags();

private:
    xbase::Engine& m_engine;
    std::unique_ptr<xbase::Table> m_table;
};

}  // namespace qs::api
