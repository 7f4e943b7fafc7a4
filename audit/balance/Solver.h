// The rounding balance on plain values: cells with their unbalanced values and balance states, equations
// between them, and the solver that rounds every adjustable cell into the larger unit and pushes the
// rounding differences onto adjustable cells so that the rounded values still satisfy the equations.
// Knows nothing of reports; Balance.h feeds it from a task and writes its results back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::audit::balance {

// X rounded to Decimals places, halves away from zero, on the digits of X's shortest decimal text (so
// 1.005 gives 1.01, which a binary product would miss).
double RoundTo(int decimals, double x);
// The shortest decimal text of a balanced value.
std::string BalanceValueText(double x);
// The family of a report: its name before the first "_".
std::string ReportFamily(const std::string& reportName);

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
    std::string Key;     // report->cell
    std::string Report;  // the report's name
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
    // The solver's count of settled cells when the equation last had two free cells or more: until another
    // cell settles it still has them.
    long long CheckedAt = -1;
};

class TBalanceSolver {
public:
    // Progress: the number of equations solved so far; it may raise to abort.
    using TProgress = std::function<void(int solved)>;

    TBalanceSolver(const TBalanceSettings& settings, std::vector<TBalanceCell>& cells);

    // Every cell settled; an adjustable, non-empty, nonzero cell rounded now (swoption false) or left to
    // the balance; every other cell keeps its unbalanced value and text.
    void Initialise();
    void AddEquation(TEquation equation);
    int EquationCount() const;
    // Solves the equations report by report, in the order given.
    void Solve(const std::vector<std::string>& reports, const TProgress& progress = {});
    // Every cell neither settled nor bounded takes its rounded value.
    void RoundUnsettled();
    // Every numeric cell rounded, no equations.
    void RoundAll();

    const std::vector<TEquation>& Equations() const { return m_rows; }

private:
    struct TNode;
    struct TAdjustable {
        int Cell;
        bool Minus;
    };

    void Round(TBalanceCell& cell) const;
    void SetPending(TBalanceCell& cell, double value) const;
    bool IsFree(const TBalanceCell& cell) const;
    bool CanHold(const TBalanceCell& cell, double value) const;
    bool Propagate(bool deleteSolved);
    void Compact();
    std::vector<int> SelectCandidates(const std::string& report) const;
    bool Better(const TEquation& a, const TEquation& b) const;
    void BalanceTree(const std::string& report, const std::vector<int>& rows);
    void BalanceNode(TNode& node, std::vector<const TNode*>& path);
    void Distribute(std::vector<TAdjustable> cells, double amount);
    long long SpreadEvenly(const std::vector<TAdjustable>& cells, long long units, int sign);
    double Snap(double x) const;

    TBalanceSettings m_settings;
    std::vector<TBalanceCell>& m_cells;
    std::vector<TEquation> m_rows;
    int m_order = 0;
    long long m_settledCount = 0;  // cells settled by the solving so far (IsFree changes with them only)
};

}  // namespace qs::audit::balance
