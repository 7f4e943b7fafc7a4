/*
 * Edits the unit list held in m_list, a tree of units joined by upper code under the registered
 * root unit. EnsureRoot sets m_rootCode, which IsRoot, UpidInTree, DropUnitsOutsideTree and
 * RecountExpected depend on; while it is empty there is no root to protect, walk to or recount
 * from. Most methods work on the list's current record, moved by KeyOf, Locate, GotoRecNo or
 * SeekUnitKey, so the order of a seek, the field reads and the Post matters. Writes also keep the
 * summary units' expected counts (Ysbhs) in step with their children.
 */
#include "units/UnitListEditor.h"

#include <algorithm>
#include <map>

#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/UserList.h"
#include "units/Texts.h"

namespace qs::units {

int ExpectedCountOf(const std::string& text)
{
    // Trimmed text that does not parse gives 0: " 12 " gives 12, while "" and "abc" give 0.
    std::int32_t n = 0;
    return lib::TryStrToInt(lib::Trim(text), n) ? n : 0;
}

namespace {

bool EndsWith00(const std::string& code)
{
    // "1200" gives true; "0" and "120" give false.
    return code.size() >= 2 && code.compare(code.size() - 2, 2, "00") == 0;
}

// Runs a write; an engine failure leaves the record as it was on disk and raises message.
template <class F>
void Writing(api::TUserList& list, const char* message, F&& work)
{
    try {
        work();
    } catch (const std::exception&) {
        list.CancelWrite();
        // The engine's own message is dropped; the caller sees only message.
        throw Exception(message);
    }
}

}  // namespace

bool TUnitListEditor::IsRoot(const std::string& code, const std::string& btype) const
{
    // False until EnsureRoot has set the root code; the kind must be summary as well.
    return !m_rootCode.empty() && lib::Trim(code) == m_rootCode && btype == kSummaryKind;
}

void TUnitListEditor::EnsureRoot(const std::string& regCode, const std::string& regName)
{
    const std::string code = lib::Trim(regCode);
    // An existing summary unit of the registered code is kept and only hung under kRootUpid. The
    // root code is then taken as the list returns it.
    if (m_list.Locate(code, kSummaryKind)) {
        if (m_list.GetUpid() != kRootUpid) {
            m_list.SetUpid(kRootUpid);
            m_list.Post();
        }
        m_rootCode = m_list.GetUserId();
        return;
    }
    m_list.AppendStart();
    m_list.SetUpid(kRootUpid);
    m_list.SetUserId(code);
    m_list.SetUserName(regName);
    m_list.SetBtype(kSummaryKind);
    m_list.Post();
    m_rootCode = code;
}

std::string TUnitListEditor::Check(const TUnitFields& unit, const TUnitCheckCase& how) const
{
    // Every failure is appended after a "\n", so an empty result means the unit is accepted and
    // all problems are reported at once.
    std::string text;
    auto fail = [&](const std::string& message) { text += "\n" + message; };
    const std::string code = lib::Trim(unit.UserId);
    const std::string upid = lib::Trim(unit.Upid);
    if (code.empty() || lib::Trim(unit.UserName).empty()) fail(texts::kCodeAndNameRequired);
    if (!unit.EMail.empty() && unit.EMail.find('@') == std::string::npos) fail(texts::kBadEmail);
    if (unit.Btype.empty()) fail(texts::kKindRequired);
    // A summary unit turning into a base unit is refused while units still have its old code as
    // their upper code.
    if (how.Changing && unit.Btype == kBaseKind && how.OldBtype == kSummaryKind &&
        m_list.CountChildren(how.OldCode) > 0)
        fail(texts::kHasChildrenBefore + how.NodeCaption + texts::kHasChildrenAfter);
    if (unit.Btype == kSummaryKind) {
        // Summary codes must end in "00" unless TaskTag starts with "SD".
        if (TaskTag.rfind("SD", 0) != 0 && !EndsWith00(code)) fail(texts::kSummaryCodeEnd);
        const std::string count = lib::Trim(unit.Ysbhs);
        std::int32_t n = 0;
        // Empty and non-numeric counts get separate messages. A value that Check did not see would
        // be stored as 0 by WriteFields.
        if (count.empty())
            fail(texts::kEmptyExpectedCount);
        else if (!lib::TryStrToInt(count, n))
            fail(texts::kBadExpectedCount);
        if (upid == code) fail(texts::kSummaryOwnUpper);
    }
    if (how.BelowRoot && code == kRootUpid) fail(texts::kCodeIsRootUpper);
    if (AuditCode) {
        std::string note;
        bool warnOnly = false;
        // A failed audit with warnOnly set goes only to Warn and does not refuse the unit.
        if (!AuditCode(code, note, warnOnly)) {
            const std::string message = UserIdTitle + texts::kAuditFailed + note;
            if (warnOnly) {
                if (Warn) Warn(message);
            } else {
                fail(message);
            }
        }
    }
    return text;
}

void TUnitListEditor::WriteFields(const TUnitFields& unit)
{
    // Writes into the current record, which AppendStart or GotoRecNo must prepare; the caller
    // posts. An empty kind keeps the stored one.
    m_list.SetUpid(lib::Trim(unit.Upid));
    m_list.SetUserId(lib::Trim(unit.UserId));
    m_list.SetUserName(lib::Trim(unit.UserName));
    m_list.SetEMail(lib::Trim(unit.EMail));
    m_list.SetTel1(lib::Trim(unit.Tel1));
    m_list.SetTel2(lib::Trim(unit.Tel2));
    m_list.SetFax(lib::Trim(unit.Fax));
    if (!unit.Btype.empty()) m_list.SetBtype(unit.Btype);
    m_list.SetYsbhs(ExpectedCountOf(unit.Ysbhs));
}

int TUnitListEditor::RecordOf(const std::string& code, const std::string& btype)
{
    // -1 when no unit has this code and kind; otherwise the list is left on the found record.
    return m_list.Locate(lib::Trim(code), btype) ? m_list.RecNo() : -1;
}

TUnitKey TUnitListEditor::KeyOf(int recNo)
{
    // Besides returning the key, this leaves the list on recNo; several methods call it only to
    // move back there.
    if (!m_list.GotoRecNo(recNo)) throw Exception(texts::kChangeFailed);
    return {m_list.GetUserId(), m_list.GetBtype()};
}

TUnitFields TUnitListEditor::FieldsOf(int recNo)
{
    KeyOf(recNo);
    return {m_list.GetUserId(), m_list.GetUserName(), m_list.GetUpid(),
            m_list.GetBtype(),  m_list.GetEMail(),    m_list.GetTel1(),
            m_list.GetTel2(),   m_list.GetFax(),      std::to_string(m_list.GetYsbhs())};
}

int TUnitListEditor::AddUnit(const TUnitFields& unit)
{
    int recNo = -1;
    // The unit tag keeps the first of equal keys only: a second unit of the same code and kind would be
    // found by no seek.
    if (RecordOf(unit.UserId, unit.Btype) >= 0) throw Exception(texts::kAddFailed);
    Writing(m_list, texts::kAddFailed, [&] {
        m_list.AppendStart();
        WriteFields(unit);
        m_list.Post();
        recNo = m_list.RecNo();
    });
    // The new unit's upper unit gets at least as many expected children as it now has.
    RaiseExpected(lib::Trim(unit.Upid));
    return recNo;
}

void TUnitListEditor::ChangeUnit(int recNo, const TUnitFields& unit)
{
    const TUnitKey old = KeyOf(recNo);
    const std::string code = lib::Trim(unit.UserId);
    const std::string btype = unit.Btype.empty() ? old.Btype : unit.Btype;
    // A clash is looked for only when the code or kind changes; finding the edited record itself
    // is allowed.
    if (!(TUnitKey{code, btype} == old)) {
        const int other = RecordOf(code, btype);
        if (other >= 0 && other != recNo) throw Exception(texts::kChangeFailed);
    }
    Writing(m_list, texts::kChangeFailed, [&] {
        if (!m_list.GotoRecNo(recNo)) throw Exception(texts::kChangeFailed);
        WriteFields(unit);
        m_list.Post();
        // A summary unit's code change carries its children over to the new upper code, inside the
        // same guarded write.
        if (code != old.Code && old.Btype == kSummaryKind) m_list.ReplaceUpid(old.Code, code);
    });
}

void TUnitListEditor::RaiseExpected(const std::string& upid)
{
    // Children are counted first so that Locate comes last and the Post lands on the upper unit's
    // record.
    const int count = m_list.CountChildren(upid);
    if (!m_list.Locate(upid, kSummaryKind)) return;
    // Only raised: an expected 3 with five children becomes 5, while an expected 8 stays 8.
    if (m_list.GetYsbhs() < count) {
        m_list.SetYsbhs(count);
        m_list.Post();
    }
}

void TUnitListEditor::LowerExpected(const std::string& upid)
{
    if (!m_list.Locate(upid, kSummaryKind)) return;
    // A count typed too small must not turn negative.
    const int n = std::max(0, m_list.GetYsbhs() - 1);
    if (n != m_list.GetYsbhs()) {
        m_list.SetYsbhs(n);
        m_list.Post();
    }
}

std::vector<int> TUnitListEditor::DeleteUnit(int recNo)
{
    const TUnitKey key = KeyOf(recNo);
    // Read while KeyOf still has the list on the unit's record.
    const std::string upid = m_list.GetUpid();
    if (IsRoot(key.Code, key.Btype)) throw Exception("\n" + std::string(texts::kRootNotDeletable));
    LowerExpected(upid);
    // LowerExpected left the list on the upper unit, so the list returns to recNo before the
    // delete.
    KeyOf(recNo);
    m_list.DeleteCurrent();
    std::vector<int> moved;
    // The children of a non-base unit move to the deleted unit's upper code: deleting "1200" under
    // "1000" gives its children the upper code "1000". Their records are returned.
    if (key.Btype != kBaseKind) {
        m_list.ForEachChild(
            key.Code, [&](api::TUserList& l) { moved.push_back(l.RecNo()); }, false);
        m_list.ReplaceUpid(key.Code, upid);
    }
    return moved;
}

void TUnitListEditor::DeleteBelow(const std::string& code, std::set<std::string>& seen)
{
    // Each code is walked once, so a loop of upper codes cannot recurse forever.
    if (!seen.insert(code).second) return;
    // The children are gathered before any of them is deleted, so the walk over this upper code
    // finishes first.
    std::vector<std::pair<int, TUnitKey>> children;
    m_list.ForEachChild(
        code,
        [&](api::TUserList& l) {
            children.push_back({l.RecNo(), {l.GetUserId(), l.GetBtype()}});
        },
        false);
    for (const auto& [rec, child] : children) {
        if (!m_list.GotoRecNo(rec)) continue;
        m_list.DeleteCurrent();
        if (child.Btype == kSummaryKind) DeleteBelow(child.Code, seen);
    }
}

void TUnitListEditor::DeleteWithDescendants(int recNo)
{
    const TUnitKey key = KeyOf(recNo);
    if (IsRoot(key.Code, key.Btype)) throw Exception("\n" + std::string(texts::kRootNotDeletable));
    // The deleted unit's upper unit expects one child fewer, and the list returns to recNo before
    // the delete.
    LowerExpected(m_list.GetUpid());
    KeyOf(recNo);
    m_list.DeleteCurrent();
    std::set<std::string> seen;
    if (key.Btype == kSummaryKind) DeleteBelow(key.Code, seen);
}

bool TUnitListEditor::ChainMeets(const std::string& code, const std::set<std::string>& stops)
{
    std::set<std::string> visited;
    std::string at = code;
    // The walk goes up through summary units. It stops with false at an empty code, at kRootUpid,
    // at a code met again or at a code with no summary unit.
    while (!at.empty() && at != kRootUpid && visited.insert(at).second) {
        if (stops.count(at)) return true;
        if (!m_list.Locate(at, kSummaryKind)) return false;
        at = m_list.GetUpid();
    }
    return false;
}

// For example, with "1200" selected and target "1210" whose upper code is "1200", the walk from
// "1210" meets "1200" and the drop is refused.
bool TUnitListEditor::CanDrop(int targetRec, const std::vector<int>& selected, int focusedRec)
{
    const TUnitKey target = KeyOf(targetRec);
    if (target.Btype != kSummaryKind) return false;
    if (targetRec == focusedRec) return false;
    if (std::find(selected.begin(), selected.end(), targetRec) != selected.end()) return false;
    KeyOf(focusedRec);
    // Dropping onto the focused unit's present upper unit would change nothing.
    if (m_list.GetUpid() == target.Code) return false;
    // Below any selected summary unit (not only the focused one), the move would close a loop.
    std::set<std::string> stops;
    for (int rec : selected) {
        const TUnitKey unit = KeyOf(rec);
        if (unit.Btype == kSummaryKind) stops.insert(unit.Code);
    }
    const TUnitKey focused = KeyOf(focusedRec);
    if (focused.Btype == kSummaryKind) stops.insert(focused.Code);
    return !ChainMeets(target.Code, stops);
}

void TUnitListEditor::MoveUnits(const std::vector<int>& selected, int targetRec)
{
    const std::string code = KeyOf(targetRec).Code;
    for (int rec : selected) {
        // Each record is written and posted on its own, so a failure stops the later ones while
        // the earlier ones stay moved.
        Writing(m_list, texts::kChangeFailed, [&] {
            KeyOf(rec);
            m_list.SetUpid(code);
            m_list.Post();
        });
    }
}

bool TUnitListEditor::InTree(const std::string& code, const std::string& btype, TTreeMemo* memo)
{
    if (!m_list.SeekUnitKey(api::TUserList::MakeUnitKey(lib::Trim(code), btype))) return false;
    return UpidInTree(m_list.GetUpid(), memo);
}

bool TUnitListEditor::UpidInTree(const std::string& upid, TTreeMemo* memo)
{
    std::set<std::string> visited;
    std::vector<std::string> above;  // the summary units walked through: they share the answer
    bool inTree = false;
    for (std::string at = upid;;) {
        // Reaching the root code means the chain is in the tree.
        if (!m_rootCode.empty() && at == m_rootCode) {
            inTree = true;
            break;
        }
        if (memo) {
            if (const auto known = memo->find(at); known != memo->end()) {
                inTree = known->second;
                break;
            }
        }
        // A unit met again closes a loop, a missing one breaks the chain: not in the tree.
        if (!visited.insert(at).second) break;
        above.push_back(at);
        if (!m_list.SeekUnitKey(api::TUserList::MakeUnitKey(at, kSummaryKind))) break;
        at = m_list.GetUpid();
    }
    // Every summary walked gets the same answer. With the chain 1210 → 1200 → root, both are
    // stored as true, so a later unit under "1200" stops at its first step.
    if (memo)
        for (const std::string& summary : above) memo->emplace(summary, inTree);
    return inTree;
}

int TUnitListEditor::DropUnitsOutsideTree()
{
    xbase::Table& t = *m_list.GetData4();
    api::TTablePosition keep(t);
    std::vector<std::pair<int, TUnitKey>> units;
    // All live units are gathered through the unit tag before any deletion. The unit with the root
    // code is kept whatever its kind.
    m_list.SelectUnitTag();
    for (bool ok = m_list.First(); ok; ok = m_list.Next())
        if (!t.Deleted()) units.push_back({m_list.RecNo(), {m_list.GetUserId(), m_list.GetBtype()}});
    int removed = 0;
    TTreeMemo memo;
    for (const auto& [rec, unit] : units) {
        if (unit.Code == m_rootCode || InTree(unit.Code, unit.Btype, &memo)) continue;
        if (!m_list.GotoRecNo(rec)) continue;
        m_list.DeleteCurrent();
        ++removed;
    }
    return removed;
}

void TUnitListEditor::RecountFrom(const std::string& code, std::set<std::string>& seen)
{
    if (!seen.insert(code).second) return;
    int count = 0;
    std::vector<std::string> summaries;
    m_list.ForEachChild(
        code,
        [&](api::TUserList& l) {
            ++count;
            // A summary child whose code equals the walked code is counted but not descended into.
            if (l.GetBtype() == kSummaryKind && l.GetUserId() != code) summaries.push_back(l.GetUserId());
        },
        false);
    // The expected count is set to the real number of children, up or down.
    if (m_list.Locate(code, kSummaryKind) && m_list.GetYsbhs() != count) {
        m_list.SetYsbhs(count);
        m_list.Post();
    }
    for (const auto& child : summaries) RecountFrom(child, seen);
}

void TUnitListEditor::RecountExpected()
{
    if (m_rootCode.empty()) return;
    xbase::Table& t = *m_list.GetData4();
    xbase::TableIndex* x = xbase::TableIndex::Of(t);
    if (x) {
        // The list is reopened before the pack result is checked, so it is bound again even when
        // the pack failed.
        const int rc = x->Pack();
        // The pack builds the tags anew: the list binds them again.
        const std::string file = m_list.FileName();
        m_list.Close();
        m_list.Open(file, false);
        if (rc != xbase::code::kSuccess) throw xbase::XbaseError(rc, texts::kChangeFailed);
    }
    std::set<std::string> seen;
    RecountFrom(m_rootCode, seen);
}

void TUnitListEditor::Clear()
{
    xbase::Table& t = *m_list.GetData4();
    std::vector<int> records;
    // Live records are gathered in physical order first, then each one is deleted except a record
    // whose code is kRootUpid.
    for (int rc = t.Top(); rc == xbase::code::kSuccess && !t.Eof(); rc = t.Skip(1))
        if (!t.Deleted()) records.push_back(static_cast<int>(t.RecNo()));
    for (int rec : records) {
        if (!m_list.GotoRecNo(rec) || m_list.GetUserId() == kRootUpid) continue;
        m_list.DeleteCurrent();
    }
}

}  // namespace qs::units
