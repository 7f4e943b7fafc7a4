// The audit rule of a report as the report and task streams, the text writers and the task keep it.
// The audit run itself belongs to the audit subsystem, which works on these records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ExpItem.h"
#include "lib/StringMap.h"

namespace qs::lib {

class TAuditItemList;

class TAuditItem {
public:
    TAuditItem();
    ~TAuditItem();
    TAuditItem(const TAuditItem&) = delete;
    TAuditItem& operator=(const TAuditItem&) = delete;

    // A new item with every field of item but its expression items and sub-items (both start empty).
    static std::unique_ptr<TAuditItem> CreateFrom(const TAuditItem& item);

    // The formula / compiled text as first given, or the current one when none was kept.
    std::string InitialFormula() const { return m_initialZz.empty() ? Zz : m_initialZz; }
    std::string InitialCompiled() const { return m_initialHz.empty() ? Hz : m_initialHz; }
    void SetInitialTexts(std::string formula, std::string compiled);
    // For tasks that treat empty cells as zero: keeps the compiled text as the initial one when none is
    // kept yet, then reads every NULL of the compiled text as 0.
    void ReplaceNullWithZero();

    std::string Zz;                   // "zz": the formula as written
    std::string Hz;                   // "hz": its compiled form
    std::string Note;                 // "note": shown when the check fails
    bool Kind = false;                // "kind"
    std::int32_t Level = 0;           // 1 to 5
    std::string AuditTag;             // "audittag", such as "SH00000000"
    bool CanEditAuditNote = false;    // "canEditAuditNote"
    TStringMap InfoDetail{";", "="};  // "infodetail"
    bool Inform = true;               // the inform flag
    bool InterRow = false;            // the interrow flag
    std::string Lzz, Rzz, Lhz, Rhz;   // left and right sides, source and compiled
    std::int32_t Number = 0;          // its row in the list, 0 for the built-in item
    std::string RefCells;             // the referenced-cells text
    std::string ExpHash;              // the expression-hash text that the text writer sets
    bool WarnOnly = false;            // the task's code audits: a failure only warns
    std::unique_ptr<TAuditItemList> SubItems;
    // Working state of the audit: made from a batch formula, taking part in the next run, and the
    // pre-split compiled formula that the run evaluates.
    bool Expanded = false;
    bool Selected = true;
    TExpItemList ExpItems;

private:
    std::string m_initialZz, m_initialHz;
};

// Audit items under their audit tags, in order. An item added with noFree is only referred to.
class TAuditItemList {
public:
    TAuditItemList() = default;
    TAuditItemList(const TAuditItemList&) = delete;
    TAuditItemList& operator=(const TAuditItemList&) = delete;

    void Clear() { m_items.clear(); }
    int Count() const noexcept { return static_cast<int>(m_items.size()); }
    TAuditItem& GetItem(int index) const;
    const std::string& GetTag(int index) const;
    TAuditItem& Add(std::unique_ptr<TAuditItem> item);
    void AddShared(TAuditItem& item);  // noFree
    TAuditItem& Insert(int index, std::unique_ptr<TAuditItem> item);
    void InsertShared(int index, TAuditItem& item);  // noFree
    int IndexOfCode(std::string_view code) const;

private:
    struct Entry {
        std::string tag;
        TAuditItem* item;
        std::unique_ptr<TAuditItem> owned;
    };
    std::vector<Entry> m_items;
};

// Takes the text before the first TAB of rest when it is an audit tag (10 characters, the 3rd to the
// 10th a number of at least 0); rest keeps what follows the TAB. Otherwise tag is "" and rest stays.
void PopAuditTag(std::string& rest, std::string& tag);
// An audit tag: 10 characters whose 3rd to 10th form a number of at least 0.
bool IsValidAuditTag(std::string_view tag);
// Some item of the list has a valid audit tag other than "SH00000000".
bool HasTaggedAudits(const TAuditItemList& items);
// True for the name of the shared audit-note report.
bool IsAuditNoteSysName(std::string_view name);
// The built-in first item of every report's audit list ("检查非空表元!").
std::unique_ptr<TAuditItem> MakeBuiltinAuditItem();

}  // namespace qs::lib
