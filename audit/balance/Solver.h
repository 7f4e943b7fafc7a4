// The rounding balance on plain values: cells with their unbalanced values and balance states, equations
// between them, and the solver that rounds every adjustable cell into the larger unit and pushes the
// rounding differences onto adjustable cells so that the rounded values still satisfy the equations.
// Knows nothing of reports; Balance.h feeds it from a task and writes its results back.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qs::audit::balance {

// X rounded to Decimals places, halves away from zero, on the digits of X's shortest decimal text (so
// 1.005 gives 1.01, which a binary product would miss).
double RoundTo(int decimals, double x);
// The shortest decimal text of a balanced value.
std::string BalanceValueText(double x);
// BalanceValueText of a value RoundTo(decimals, ...) gave, made from its whole number of steps where it can.
std::string RoundedValueText(int decimals, double x);
// The family of a report: its name before the first "_".
std::string ReportFamily(const std::string& reportName);
// A key for texts as the program compares them: equal for texts SameText takes as equal, and ordered by
// plain byte comparison as CompareText orders the texts (GBK bytes, ASCII letters in lower case).
std::string TextKey(std::string_view text);

struct TBalanceSettings {
    double Coefficient = 1;  // values are divided by it; 0 counts as 1
    int Decimals = 0;        // kept decimals
    bool Proportional = false;
    double Step() const;
    double Divisor() const { return Coefficient == 0 ? 1 : Coefficient; }
};

enum : std::uint8_t { kBoundNone = 0, kBoundLower = 1, kBoundUpper = 2 };
enum : std::uint8_t { kSwFalse = 0, kSwTrue = 1, kSwAuto = 2 };

struct TBalanceCell {
    std::string Key;      // report->cell
    std::string KeyText;  // TextKey(Key) when made already (else empty: made when needed)
    std::string Report;   // the report's name
    bool Numeric = true;
    bool Adjust = true;               // takes part in the unit change
    std::uint8_t Swoption = kSwAuto;  // kSwFalse: rounded once, never adjusted
    std::string Text;                 // the unbalanced value as text; blank for an empty cell
    double Value = 0;                 // the unbalanced value

    double PendingValue = 0;
    std::string PendingText;
    bool Settled = true;
    std::uint8_t BoundKind = kBoundNone;
    double BoundValue = 0;
    int BalanceOrder = 0;

    bool Empty() const;
    // TextKey(Key), the one kept when there is one.
    std::string TextOfKey() const;
};

struct TEquationTerm {
    int Cell = -1;
    bool Minus = false;
};

struct TEquation {
    std::string Key;       // the target's report->cell
    std::string Report;    // the report the equation was built from
    std::string Operator;  // "=", "<", ">", "<=" or ">="
    std::string Description;
    int Target = -1;
    std::vector<TEquationTerm> Terms;
    bool Done = false;
    bool Deleted = false;
};

// Equations between cells laid out alike from one balancing to the next (the same keys and reports at the
// same places, the same equations), indexed once: the equations in key order, the keys and report families
// as ids and the groups of keys the equations link. A solver given it indexes only the equations added to
// it and what depends on the values.
class TSolverLayout {
public:
    // cells: the laid-out cells (their keys and reports are read, not their values); they come first among
    // the cells of every solver the layout is given to.
    TSolverLayout(const std::vector<TBalanceCell>& cells, std::vector<TEquation> equations);
    std::size_t CellCount() const { return m_cellKey.size(); }
    std::size_t EquationCount() const { return m_rows.size(); }

private:
    friend class TBalanceSolver;
    std::deque<std::string> m_store;  // the texts the views below are of
    std::vector<TEquation> m_rows;    // in key order
    std::vector<std::string_view> m_rowText;
    std::vector<int> m_rowKey;
    std::vector<int> m_cellKey, m_cellFamily;  // per cell, -1 where no equation names it
    std::unordered_map<std::string_view, int> m_keyIds, m_familyIds;
    std::vector<int> m_keyGroup;  // per key: a key of its group, the same for every key of the group
    // The keys' report parts ("r->"; a key without one whole): a key of another is none of the layout's,
    // which the solver's own cells' keys mostly are, told without a look into m_keyIds.
    std::vector<std::string> m_keyPrefixes;
    bool MayHold(std::string_view key) const;
};

class TBalanceSolver {
public:
    // Progress: the number of equations solved so far; it may raise to abort.
    using TProgress = std::function<void(int solved)>;

    // layout: equations indexed already between the first of the cells, solved with those added (it stays
    // as it is while the solver lives).
    TBalanceSolver(const TBalanceSettings& settings, std::vector<TBalanceCell>& cells,
                   const TSolverLayout* layout = nullptr);

    // Every cell settled; an adjustable, non-empty, nonzero cell rounded now (swoption false) or left to
    // the balance; every other cell keeps its unbalanced value and text.
    void Initialise();
    void AddEquation(TEquation equation);
    // Room for `more` equations beyond those added.
    void ReserveEquations(std::size_t more) { m_rows.reserve(m_rows.size() + more); }
    int EquationCount() const;
    // Solves the equations report by report, in the order given.
    void Solve(const std::vector<std::string>& reports, const TProgress& progress = {});
    // Every cell neither settled nor bounded takes its rounded value.
    void RoundUnsettled();
    // Every numeric cell rounded, no equations.
    void RoundAll();

    // Before Solve the equations added (not those of the layout), after it those left unsolved, in key order.
    const std::vector<TEquation>& Equations() const { return m_rows; }

private:
    // One equation or term in a tree of equations.
    struct TNode {
        int Key = -1;  // the interned TextKey of the cell's key
        int Cell = -1;
        int Kind = 0;  // 0 leaf term, 1 inner equation, 2 root equation
        int Row = -1;
        int FirstChild = 0, EndChild = 0;  // its terms in m_children
        int NextSameKey = -1;              // the next node of the same key, in the order made
    };
    struct TChild {
        int Node;
        bool Minus;
    };
    struct TAdjustable {
        int Cell;
        bool Minus;
    };

    void Round(TBalanceCell& cell);
    // The pending value rounded; its text is made by MakeTexts, which each public step calls last.
    void SetPending(TBalanceCell& cell, double value);
    void MakeTexts();
    bool IsFree(const TBalanceCell& cell) const;
    bool CanHold(const TBalanceCell& cell, double value) const;
    int InternKey(std::string_view key);
    int InternFamily(std::string_view family);
    int FamilyOf(const std::string& reportName) const;
    void Index();
    void Settle(int cell);
    void Delete(int row);
    int NextLive(int row);
    void Propagate(bool deleteSolved);
    void SolveSingleFree(const TEquation& row);
    std::vector<int> SelectCandidates(const std::string& report);
    bool Better(const TEquation& a, const TEquation& b) const;
    // A root of the forest of candidates: its node, cell and the row stating it; the nodes of its tree,
    // unsettled and all, where counted already (else -1).
    struct TRootChoice {
        int Node = -1, Cell = -1, Row = -1;
        int Unsettled = -1, All = -1;
    };
    // Per group of linked keys: its candidates now, those its kept best root was chosen from, and that.
    struct TGroupChoice {
        std::vector<int> Candidates, Rows;
        TRootChoice Root;
        bool Valid = false;
        int Stamp = 0;
    };
    void BuildForest(int family, const std::vector<int>& rows);
    TRootChoice ChooseRoot(int family);
    int CountNodes(int root, bool unsettledOnly);
    template <class Count>
    bool BetterRoot(TRootChoice& a, TRootChoice& b, Count count);
    // A cell's state that the choice of trees reads changed: its group's best root is chosen anew.
    void Changed(int cell);
    void BalanceTree(const std::string& report, const std::vector<int>& rows);
    template <class Visit>
    void Walk(int root, Visit visit);
    void BalanceNode(int node, std::vector<int>& path);
    // Sorts the cells in the order they take the amount.
    void Distribute(std::vector<TAdjustable>& cells, double amount);
    long long SpreadEvenly(const std::vector<TAdjustable>& cells, long long units, int sign);
    double Snap(double x) const;

    TBalanceSettings m_settings;
    double m_step;  // m_settings.Step(), asked for at every move
    std::vector<TBalanceCell>& m_cells;
    const TSolverLayout* m_layout;
    std::vector<TEquation> m_rows;  // those added; while Solve runs, in key order
    int m_order = 0;
    int m_live = 0;  // equations not deleted

    // What Solve indexes once: the equations of the layout and those added, merged in key order (m_eq: per
    // place, its equation; m_done and m_deleted its state), keys and families as interned ids, so that the
    // solving compares integers. Ids of keys not in the layout follow the layout's; their keys are views of
    // the cells' KeyText or of m_keyStore, which keeps them in place.
    std::vector<const TEquation*> m_eq;
    std::vector<char> m_done, m_deleted;
    std::unordered_map<std::string_view, int> m_keyIds, m_familyIds;
    std::deque<std::string> m_keyStore;
    std::vector<std::string_view> m_rowText;  // per equation: TextKey of its key (the rows are sorted by it)
    std::vector<int> m_rowKey;                // per equation: its key's id
    std::vector<int> m_cellKey;               // per cell named by an equation: its key's id
    std::vector<int> m_cellFamily;            // per cell named by an equation: its report family's id
    // The equations naming each free cell (m_rowsOf[m_rowsAt[c]..m_rowsAt[c + 1]]); per equation the
    // number of distinct free cells it names. An equation with one free cell or none is ready to be
    // solved by propagation; only a cell settling makes one ready, so the ready ones are kept in a set.
    std::vector<int> m_rowsAt, m_rowsOf, m_freeCount;
    // A set of equations, the last one before a bound taken out first.
    class TRowSet {
    public:
        void Reset(std::size_t rows)
        {
            m_words.assign((rows + 63) / 64, 0);
            m_count = 0;
        }
        void Insert(int row)
        {
            std::uint64_t& word = m_words[static_cast<std::size_t>(row) / 64];
            const std::uint64_t bit = std::uint64_t{1} << (static_cast<unsigned>(row) % 64);
            if (!(word & bit)) ++m_count;
            word |= bit;
        }
        bool Empty() const { return m_count == 0; }
        // The largest member below bound, taken out; -1 when none.
        int TakeBelow(int bound);

    private:
        std::vector<std::uint64_t> m_words;
        std::size_t m_count = 0;
    };
    TRowSet m_ready;
    std::vector<int> m_solved;   // equations done by propagation, deleted by the next one that deletes
    std::vector<int> m_nextRow;  // the next equation not deleted, from each one (path-compressed)
    // SelectCandidates' report: its family and the place of its first equation.
    std::string m_selectReport;
    int m_selectFamily = -1, m_selectStart = 0;
    bool m_selectValid = false;
    // Scratch of BalanceTree.
    std::vector<TNode> m_nodes;
    std::vector<TChild> m_children;
    std::vector<int> m_firstOfKey, m_lastOfKey, m_usedKeys, m_seen;
    int m_walk = 0;
    std::vector<int> m_walkStack;
    std::vector<TChild> m_termScratch;
    std::vector<TAdjustable> m_adjustable;  // scratch of BalanceNode
    // The tree choice kept per group of linked keys (m_keyGroup: each key's group), for one report.
    std::vector<int> m_keyGroup;
    std::vector<char> m_groupChanged;
    std::vector<TGroupChoice> m_choices;
    std::string m_choiceReport;
    int m_groupStamp = 0;
    std::vector<int> m_groupList;
    std::vector<TRootChoice> m_rootScratch;
    // The cells whose pending text is still to be made from their pending value.
    std::vector<char> m_textDue;
    std::vector<int> m_due;
};

}  // namespace qs::audit::balance
