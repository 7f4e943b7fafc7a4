// The rules of the report-unit list as a tree of upper and lower units, kept in the unit list table: the
// checks before a unit is written, adding, changing and deleting units with the upper units' expected
// counts (YSBHS) following, hanging units under another summary unit, and the maintenance that drops
// units outside the tree and recounts the expected counts. The list window (units/ui) shows what this
// writes; every change goes into the table at once.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qs::api {
class TUserList;
}

namespace qs::units {

inline constexpr char kSummaryKind[] = "9";
inline constexpr char kBaseKind[] = "0";
inline constexpr char kRootUpid[] = "--";

// The values of the detail boxes (texts as typed; YSBHS as its text, so that the checks see what was typed).
struct TUnitFields {
    std::string UserId, UserName, Upid, Btype, EMail, Tel1, Tel2, Fax, Ysbhs;
};

// What the checks need to know of the unit being written beyond its boxes.
struct TUnitCheckCase {
    bool Changing = false;    // an existing unit (else a new one)
    std::string OldCode;      // the changed unit's code before the change
    std::string OldBtype;     // and its kind
    std::string NodeCaption;  // its caption in the tree
    bool BelowRoot = true;    // the unit hangs below the root (not the root itself)
};

// A unit named by its code and kind.
struct TUnitKey {
    std::string Code, Btype;
    bool operator<(const TUnitKey& o) const { return Code != o.Code ? Code < o.Code : Btype < o.Btype; }
    bool operator==(const TUnitKey& o) const { return Code == o.Code && Btype == o.Btype; }
};

class TUnitListEditor {
public:
    explicit TUnitListEditor(api::TUserList& list) : m_list(list) {}

    // The task's tag (a tag beginning with "SD" allows summary codes without "00") and its unit-code caption.
    std::string TaskTag;
    std::string UserIdTitle;
    // The task's unit-code audit: true when the code passes; otherwise note and warnOnly tell how it failed.
    // Unset: every code passes.
    std::function<bool(const std::string& code, std::string& note, bool& warnOnly)> AuditCode;
    // Told the warning of an audit that only warns.
    std::function<void(const std::string& text)> Warn;

    // Makes the registered unit the root: its summary record gets the upper code "--", or is appended.
    void EnsureRoot(const std::string& regCode, const std::string& regName);
    const std::string& RootCode() const { return m_rootCode; }
    bool IsRoot(const std::string& code, const std::string& btype) const;

    // The messages of the failing checks, each after a line break; empty when the unit may be written.
    std::string Check(const TUnitFields& unit, const TUnitCheckCase& how) const;

    // Appends the unit and raises its upper unit's expected count to the number of its lower units when that
    // is larger. Answers the new record; a unit that exists already or a failed append raises the add error.
    int AddUnit(const TUnitFields& unit);
    // Writes the boxes over the record; a summary unit's new code is carried into its lower units' upper
    // codes. A code and kind that another unit has, or a failed write, raises the change error.
    void ChangeUnit(int recNo, const TUnitFields& unit);

    // Deletes one unit; the lower units of a summary unit hang under its upper unit. Answers those lower
    // units' records. The upper unit's expected count goes down by one (never below 0).
    std::vector<int> DeleteUnit(int recNo);
    // Deletes the unit and, for a summary unit, every unit below it, depth first.
    void DeleteWithDescendants(int recNo);

    // Whether the units selected under one parent (focused among them) may be dropped on target.
    bool CanDrop(int targetRec, const std::vector<int>& selected, int focusedRec);
    // Hangs the units under the summary unit target.
    void MoveUnits(const std::vector<int>& selected, int targetRec);

    // Whether the unit's chain of upper units reaches the root (a loop in the chain does not). A walk over
    // many units passes one memo: the answers for the summary units met are kept there and reused.
    using TTreeMemo = std::map<std::string, bool>;
    bool InTree(const std::string& code, const std::string& btype, TTreeMemo* memo = nullptr);
    // Whether a unit whose upper code is upid is in the tree.
    bool UpidInTree(const std::string& upid, TTreeMemo* memo = nullptr);
    // Marks deleted every unit but the root whose chain does not reach the root; answers how many.
    int DropUnitsOutsideTree();
    // Packs the table, then sets every summary unit's expected count to its number of lower units, from the
    // root down.
    void RecountExpected();
    // Marks every unit deleted (the root comes back with the next EnsureRoot).
    void Clear();

    // The record's unit; the table stands on it afterwards.
    TUnitKey KeyOf(int recNo);
    TUnitFields FieldsOf(int recNo);
    // The unit's record, or -1.
    int RecordOf(const std::string& code, const std::string& btype);

private:
    void WriteFields(const TUnitFields& unit);
    void RaiseExpected(const std::string& upid);
    void LowerExpected(const std::string& upid);
    void DeleteBelow(const std::string& code, std::set<std::string>& seen);
    void RecountFrom(const std::string& code, std::set<std::string>& seen);
    // Whether code's chain of upper summary units meets one of stops (a loop ends the walk).
    bool ChainMeets(const std::string& code, const std::set<std::string>& stops);

    api::TUserList& m_list;
    std::string m_rootCode;
};

// The expected count typed: the integer, or 0 when the text is not one.
int ExpectedCountOf(const std::string& text);

}  // namespace qs::units
