/*
 * Holds audit rules and an ordered list of them, with helpers for their tags. A list entry keeps
 * the tag the item had when it was inserted and a pointer to the item. Items given by unique_ptr
 * are also owned by their entry, while shared entries only point to items kept alive elsewhere. A
 * valid tag is ten characters whose last eight read as a non-negative number, and SH00000000 marks
 * the built-in item.
 */
#include "lib/AuditItem.h"

#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/StrUtil.h"
#include "lib/Texts.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

// Every item starts with its own empty sub-item list, copies made by CreateFrom included.
TAuditItem::TAuditItem() : SubItems(std::make_unique<TAuditItemList>())
{
    InfoDetail.SetSorted(false);  // the detail lines stay in the order they were given
}

TAuditItem::~TAuditItem() = default;

std::unique_ptr<TAuditItem> TAuditItem::CreateFrom(const TAuditItem& item)
{
    auto copy = std::make_unique<TAuditItem>();
    copy->Zz = item.Zz;
    copy->Hz = item.Hz;
    copy->Note = item.Note;
    copy->Kind = item.Kind;
    copy->Level = item.Level;
    copy->AuditTag = item.AuditTag;
    copy->CanEditAuditNote = item.CanEditAuditNote;
    copy->InfoDetail.AddFrom(item.InfoDetail);
    copy->Inform = item.Inform;
    copy->InterRow = item.InterRow;
    copy->Lzz = item.Lzz;
    copy->Rzz = item.Rzz;
    copy->Lhz = item.Lhz;
    copy->Rhz = item.Rhz;
    copy->Number = item.Number;
    copy->RefCells = item.RefCells;
    copy->ExpHash = item.ExpHash;
    copy->WarnOnly = item.WarnOnly;
    copy->Expanded = item.Expanded;
    copy->Selected = item.Selected;
    copy->m_initialZz = item.m_initialZz;
    copy->m_initialHz = item.m_initialHz;
    return copy;
}

void TAuditItem::SetInitialTexts(std::string formula, std::string compiled)
{
    m_initialZz = std::move(formula);
    m_initialHz = std::move(compiled);
}

void TAuditItem::ReplaceNullWithZero()
{
    // Only the first call keeps the compiled text, so InitialCompiled still returns the text from
    // before any replacement.
    if (m_initialHz.empty()) m_initialHz = Hz;
    // Every occurrence is replaced, so "A1<>NULL" becomes "A1<>0".
    Hz = ReplaceAllStr(Hz, "NULL", "0");
}

TAuditItem& TAuditItemList::GetItem(int index) const
{
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return *m_items[static_cast<std::size_t>(index)].item;
}

const std::string& TAuditItemList::GetTag(int index) const
{
    GetItem(index);
    // Returns the tag recorded at insertion: a later change to the item's AuditTag is not seen
    // here, while IndexOfCode reads the live tag.
    return m_items[static_cast<std::size_t>(index)].tag;
}

TAuditItem& TAuditItemList::Add(std::unique_ptr<TAuditItem> item) { return Insert(Count(), std::move(item)); }

void TAuditItemList::AddShared(TAuditItem& item) { InsertShared(Count(), item); }

TAuditItem& TAuditItemList::Insert(int index, std::unique_ptr<TAuditItem> item)
{
    TAuditItem& ref = *item;
    InsertShared(index, ref);
    // The reference is taken before the move. The entry goes in unowned and is then given
    // ownership, so removing or clearing it frees the item.
    m_items[static_cast<std::size_t>(index)].owned = std::move(item);
    return ref;
}

void TAuditItemList::InsertShared(int index, TAuditItem& item)
{
    // An index equal to Count appends.
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    m_items.insert(m_items.begin() + index, Entry{item.AuditTag, &item, nullptr});
}

int TAuditItemList::IndexOfCode(std::string_view code) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].item->AuditTag == code) return static_cast<int>(i);
    // The first match wins; -1 means that no item carries the code.
    return -1;
}

void PopAuditTag(std::string& rest, std::string& tag)
{
    const std::size_t tab = rest.find('\t');
    const std::string piece = rest.substr(0, tab);
    tag.clear();
    if (!IsValidAuditTag(piece)) return;
    tag = piece;
    // With no TAB the whole text is the candidate and rest becomes empty; "SH00000012\tA1>0" gives
    // the tag SH00000012 and the rest "A1>0".
    rest = tab == std::string::npos ? std::string() : rest.substr(tab + 1);
}

bool IsValidAuditTag(std::string_view tag)
{
    std::int32_t number = -1;
    // The first two characters are not checked.
    return tag.size() == 10 && TryStrToInt(tag.substr(2), number) && number >= 0;
}

bool HasTaggedAudits(const TAuditItemList& items)
{
    for (int i = 0; i < items.Count(); ++i) {
        const std::string& tag = items.GetItem(i).AuditTag;
        // The built-in item's tag does not count.
        if (IsValidAuditTag(tag) && tag != "SH00000000") return true;
    }
    return false;
}

// Compared case-insensitively.
bool IsAuditNoteSysName(std::string_view name) { return enc::SameText(name, "AUDITNOTE_SYS"); }

std::unique_ptr<TAuditItem> MakeBuiltinAuditItem()
{
    auto item = std::make_unique<TAuditItem>();
    item->Zz = texts::kBuiltinAuditFormula;
    item->Hz = "-";
    item->Kind = false;
    item->Level = 1;
    item->Note = texts::kBuiltinAuditNote;
    item->Number = 0;
    item->AuditTag = "SH00000000";
    item->Inform = false;
    return item;
}

}  // namespace qs::lib
