// The record page behind the record grid: a fixed number of slots, as many as the grid shows rows, holding
// consecutive records of a report data table in the table's current order, filled by walking the table
// forward or backward from the records already loaded. Edits go into the page's records first and reach the
// table only when a row is posted. Blank rows (not stored yet) live only on the page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TRpDataset;
}

namespace qs::winkit {

// The field texts of one table record, in the table's field order, with its record number.
class TRecord {
public:
    std::vector<std::string> Strings;
    // The table's record number; -1 for a record that is not stored yet.
    std::int32_t RecNo = -1;
    // Set by grids that change a record's values; cleared by a post.
    bool Changed = false;

    int Count() const { return static_cast<int>(Strings.size()); }
    // Every text empty (also for a record without texts).
    bool IsEmpty() const;
    bool IsNew() const { return RecNo == -1; }
};

class TRpDataview;
using TDataviewEvent = std::function<void(TRpDataview& sender)>;

class TRpDataview {
public:
    TRpDataview() = default;
    ~TRpDataview();
    TRpDataview(const TRpDataview&) = delete;
    TRpDataview& operator=(const TRpDataview&) = delete;

    // The table read and written (not owned; nullptr: none). Nothing is loaded.
    void SetDataset(api::TRpDataset* dataset) { m_dataset = dataset; }
    api::TRpDataset* Dataset() const { return m_dataset; }
    // Shows only the records of one key range of a tag: each walk of the page selects the tag and the range
    // and puts the table's order back afterwards, so that others who share the table see all of it. An
    // empty tag: the table's own order.
    void SetRange(const std::string& tag, const std::string& low, const std::string& high);
    // A record filter: a record stands on the page only when it accepts the table's current record.
    std::function<bool()> Filter;

    int Capacity() const { return static_cast<int>(m_records.size()); }
    int Count() const { return m_count; }
    // Grows or shrinks the page; a page that was full (a fresh one too) and grows is filled from the table.
    void SetCapacity(int n);
    // The record of a slot; raises the list index error outside the slots.
    TRecord& GetRecord(int index);
    // The first loaded slot whose record has that number; -1 when none.
    int IndexOfRecNo(std::int32_t recNo) const;

    // The page from the table's first record; the number loaded.
    int Reload();
    int Refresh() { return Reload(); }
    // The page that ends at the table's last record.
    int LoadLast();
    // Up to n further records after the last or before the first loaded record; the number loaded.
    int FetchForward(int n);
    int FetchBackward(int n);
    // Fetches n records in one direction and the rest of them in the other.
    int Fill(bool forward, int n);
    // 0 on a page that is not full; else fetches -n records backward (n <= 0) or n forward.
    int Scroll(int n);
    int PageDown() { return Scroll(Capacity()); }
    int PageUp() { return Scroll(-Capacity()); }

    // A blank record after the last loaded one; on a full page the first record drops off the top. The
    // slot it stands in; -1 on a page without slots.
    int AppendBlank();
    // A blank record before the record at slot index (after the last one for index Count or more); on a
    // full page the last record drops off the bottom, or, for a blank before the bottom record, the first
    // one off the top. The slot it stands in; -1 on a page without slots.
    int InsertBlank(int index);
    // Deletes the slot's record from the table when it is stored and can be reached, drops it from the page
    // and, on a page that was full, fetches one record to close the gap.
    void DeleteRecord(int index);
    // Writes the slot's record to the table (appended when new, else into its own record) and rebuilds the
    // page around it; the slot in which it stands afterwards, -1 when it was empty (and dropped) or is no
    // longer on the page. A stored record that the table can no longer reach raises "error:1111" and
    // nothing is written.
    int PostRecord(int index);
    // Rebuilds the page so that the record of slot index stays at that slot where the table allows it.
    void ReloadAround(int index);
    // Reads the record again from the table; false when the table can no longer reach it.
    bool RefreshRecord(TRecord& record);

    // During a post, after the field texts were assigned and before the record is written.
    TDataviewEvent OnBeforePost;
    TDataviewEvent OnBeforeDelete;
    TDataviewEvent OnAfterDelete;

private:
    int FieldCount() const;
    std::string FieldName(int index) const;  // 1-based
    TRecord& MoveSlot(int from, int to);
    TRecord& TakeSlot(int index);
    void LoadRecord(TRecord& record);
    bool GoToStored(std::int32_t recNo);
    int FirstStored() const;
    int LastStored() const;

    class TWalk;

    api::TRpDataset* m_dataset = nullptr;
    std::string m_rangeTag, m_rangeLow, m_rangeHigh;
    int m_walking = 0;
    std::vector<std::unique_ptr<TRecord>> m_records;
    int m_count = 0;
};

}  // namespace qs::winkit
