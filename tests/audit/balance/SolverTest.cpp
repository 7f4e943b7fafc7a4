#include "audit/balance/Solver.h"

#include <gtest/gtest.h>

#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "platform/encoding/Gbk.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace qs::audit::balance {
namespace {

TEST(RoundTo, HalvesAwayFromZeroOnTheDecimalDigits)
{
    const struct {
        int decimals;
        double x, expected;
    } cases[] = {
        {2, 12345678.0 / 10000, 1234.57},
        {0, 2.5, 3},
        {0, -2.5, -3},
        {2, 1.005, 1.01},
        {2, -1.005, -1.01},
        {0, 0.45, 0},
        {1, 0.05, 0.1},
        {3, 2.0004, 2.0},
        {0, 1e-9, 0},
        {2, 2.675, 2.68},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundTo(c.decimals, c.x), c.expected) << c.x << " " << c.decimals;
    EXPECT_EQ(BalanceValueText(RoundTo(2, 12345678.0 / 10000)), "1234.57");
    EXPECT_EQ(ReportFamily("B1_2_X"), "B1");
    EXPECT_EQ(ReportFamily("B1"), "B1");
}

// RoundTo takes a short way for values not near a half; it must give the very double that reading the
// rounded shortest text gives (the balance writes these values into tables and compares them exactly).
TEST(RoundTo, GivesTheValueOfTheRoundedTextBitForBit)
{
    auto throughText = [](int decimals, double x) {
        return static_cast<double>(lib::StrToDoubleDef(lib::RoundShortestText(x, decimals), 0));
    };
    std::vector<double> values{0.0,        -0.0,
                               1e-300,     0.5,
                               1.5,        2.5,
                               -2.5,       1.005,
                               -1.005,     2.675,
                               0.045,      1234.5,
                               1e14,       -1e14,
                               4.35,       0.1 + 0.2,
                               1e15 + 0.5, 9.995,
                               -0.0049,    123456789.125,
                               5e-11,      0.00049999999999999};
    std::mt19937_64 random(37);
    std::uniform_int_distribution<long long> digits(-2000000000000LL, 2000000000000LL);
    std::uniform_int_distribution<int> places(0, 8);
    for (int i = 0; i < 20000; ++i) {
        const double scale = std::pow(10.0, places(random));
        const long long d = digits(random);
        values.push_back(static_cast<double>(d) / scale);                   // short decimals, many halves
        values.push_back(static_cast<double>(d) / scale / 10000);           // divided by the coefficient
        values.push_back(static_cast<double>(d % 100000) / 1000 + 0.0005);  // a half at three places
        values.push_back(std::ldexp(static_cast<double>(d), -(i % 60)));    // binary fractions
    }
    int compared = 0;
    for (double x : values)
        for (int decimals = 0; decimals <= 6; ++decimals) {
            const double fast = RoundTo(decimals, x), text = throughText(decimals, x);
            ASSERT_EQ(std::signbit(fast), std::signbit(text)) << x << " " << decimals;
            ASSERT_EQ(fast, text) << std::hexfloat << x << " " << decimals;
            ++compared;
        }
    EXPECT_EQ(compared, static_cast<int>(values.size()) * 7);
}

// RoundedValueText makes the text of a rounded value from its steps; it must be the very text the general
// conversion makes (the balance writes it into tables and shows it).
TEST(RoundedValueText, IsTheGeneralTextOfTheRoundedValue)
{
    std::vector<double> values{0.0,
                               -0.0,
                               0.0001,
                               0.00049,
                               0.5,
                               -0.5,
                               1.005,
                               10,
                               100.1,
                               1e13,
                               -1e13,
                               99999999999999.99,
                               123456789012.3456,
                               0.05,
                               1e14,
                               5e-5};
    std::mt19937_64 random(3738);
    std::uniform_int_distribution<long long> digits(-1000000000000000LL, 1000000000000000LL);
    std::uniform_int_distribution<int> places(0, 12);
    for (int i = 0; i < 20000; ++i) {
        const double x = static_cast<double>(digits(random)) / std::pow(10.0, places(random));
        values.push_back(x);
        values.push_back(x / 10000);
    }
    for (double x : values)
        for (int decimals = 0; decimals <= 6; ++decimals) {
            const double rounded = RoundTo(decimals, x);
            ASSERT_EQ(RoundedValueText(decimals, rounded), BalanceValueText(rounded))
                << std::hexfloat << x << " " << decimals;
        }
    // Values RoundTo did not give (not a whole number of steps) get the general text too.
    EXPECT_EQ(RoundedValueText(2, 1.0051), BalanceValueText(1.0051));
    EXPECT_EQ(RoundedValueText(0, 2.5), "2.5");
    EXPECT_EQ(RoundedValueText(2, -1234.5), "-1234.5");
    EXPECT_EQ(RoundedValueText(4, 0.0001), "0.0001");
}

TEST(TextKey, EqualAndOrderedAsTextsCompare)
{
    const std::vector<std::string> texts{
        "R->A1", "r->a1", "R->a10",   "R->B",     "R->b",     "R->_x", "R->Z9", "R->z", "R1->A", "R_1->A",
        "R->",   "R",     "合计->A1", "合计->a1", "资产->A1", "行",    "R->Ä",  "R->ä", "",
    };
    for (const std::string& a : texts)
        for (const std::string& b : texts) {
            const int byKey = TextKey(a).compare(TextKey(b));
            const int byText = enc::CompareText(a, b);
            EXPECT_EQ((byKey > 0) - (byKey < 0), (byText > 0) - (byText < 0)) << a << " / " << b;
        }
}

// A small report "R" of named cells and the equations between them.
class Sheet {
public:
    explicit Sheet(double coefficient = 1, int decimals = 0, bool proportional = false)
    {
        settings.Coefficient = coefficient;
        settings.Decimals = decimals;
        settings.Proportional = proportional;
    }
    int Add(const std::string& name, const std::string& text, std::uint8_t sw = kSwAuto, bool adjust = true)
    {
        TBalanceCell cell;
        cell.Key = "R->" + name;
        cell.Report = "R";
        cell.Text = text;
        cell.Value = text.empty() ? 0 : std::stod(text);
        cell.Swoption = sw;
        cell.Adjust = adjust;
        index[name] = static_cast<int>(cells.size());
        cells.push_back(cell);
        return index[name];
    }
    // "T", ">=", {"A", "-B"}
    void Eq(const std::string& target, const std::string& op, const std::vector<std::string>& terms)
    {
        TEquation eq;
        eq.Target = index.at(target);
        eq.Key = cells[static_cast<std::size_t>(eq.Target)].Key;
        eq.Report = "R";
        eq.Operator = op;
        for (const std::string& t : terms) {
            const bool minus = t[0] == '-';
            eq.Terms.push_back({index.at(minus ? t.substr(1) : t), minus});
        }
        equations.push_back(eq);
    }
    void Run()
    {
        TBalanceSolver solver(settings, cells);
        solver.Initialise();
        for (const TEquation& eq : equations) solver.AddEquation(eq);
        solver.Solve({"R"});
        solver.RoundUnsettled();
    }
    double V(const std::string& name) const
    {
        return cells[static_cast<std::size_t>(index.at(name))].PendingValue;
    }
    const TBalanceCell& C(const std::string& name) const
    {
        return cells[static_cast<std::size_t>(index.at(name))];
    }
    // Checks an equation on the pending values, independently of the solver.
    bool Holds(const TEquation& eq) const
    {
        double sum = 0;
        for (const TEquationTerm& t : eq.Terms)
            sum += (t.Minus ? -1 : 1) * cells[static_cast<std::size_t>(t.Cell)].PendingValue;
        const double lhs = cells[static_cast<std::size_t>(eq.Target)].PendingValue;
        const double eps = 1e-7;
        if (eq.Operator == "=") return std::fabs(lhs - sum) < eps;
        if (eq.Operator == ">=") return lhs > sum - eps;
        if (eq.Operator == "<=") return lhs < sum + eps;
        if (eq.Operator == ">") return lhs > sum + eps;
        return lhs < sum - eps;
    }

    TBalanceSettings settings;
    std::vector<TBalanceCell> cells;
    std::map<std::string, int> index;
    std::vector<TEquation> equations;
};

TEST(BalanceSolver, TheUnitGoesToTheCellThatStaysClosest)
{
    Sheet s;
    s.Add("T", "1.15");
    s.Add("A1", "0.4");
    s.Add("A2", "0.3");
    s.Add("A3", "0.45");
    s.Eq("T", "=", {"A1", "A2", "A3"});
    s.Run();
    EXPECT_EQ(s.V("T"), 1);
    EXPECT_EQ(s.V("A1"), 0);
    EXPECT_EQ(s.V("A2"), 0);
    EXPECT_EQ(s.V("A3"), 1);
    EXPECT_EQ(s.C("A3").PendingText, "1");
}

TEST(BalanceSolver, SingleFreeCellsAreSolvedFromTheSettledOnes)
{
    const struct {
        const char* what;
        std::vector<std::string> terms;
        const char* op;
        const char* free;
        double expected;
        std::uint8_t boundKind;
        bool settled;
    } cases[] = {
        // T (1.5) and A (0.7) are rounded once (2 and 1); B (0.8) is the one free cell.
        {"added term", {"A", "B"}, "=", "B", 1, kBoundNone, true},
        // B = A - T would be -1 against its positive 0.8: the row is dropped, B only rounded.
        {"subtracted term", {"A", "-B"}, "=", "B", 1, kBoundNone, false},
        {">= bounds the free term from above", {"A", "B"}, ">=", "B", 1, kBoundUpper, false},
        {"> bounds one step inside", {"A", "B"}, ">", "B", 0, kBoundUpper, false},
        {"<= bounds from below", {"A", "B"}, "<=", "B", 1, kBoundLower, false},
    };
    for (const auto& c : cases) {
        Sheet s;
        s.Add("T", "1.5", kSwFalse);
        s.Add("A", "0.7", kSwFalse);
        s.Add("B", "0.8");
        s.Eq("T", c.op, c.terms);
        s.Run();
        EXPECT_EQ(s.V("T"), 2) << c.what;
        EXPECT_EQ(s.V("A"), 1) << c.what;
        EXPECT_EQ(s.V(c.free), c.expected) << c.what;
        EXPECT_EQ(s.C(c.free).BoundKind, c.boundKind) << c.what;
        EXPECT_EQ(s.C(c.free).Settled, c.settled) << c.what;
    }
}

TEST(BalanceSolver, PropagationSolvesTheEquationsFromTheLastKeyDown)
{
    // Cells F.. and T.. are rounded once; each equation leaves U or W the one free cell. Equations are
    // taken in passes from the last key (any case: "a" before "B") down; one made ready by a cell settled
    // in the pass is taken in the same pass when its key comes before, in the next pass otherwise.
    const struct {
        const char* what;
        std::vector<const char*> keys;  // the keys of the three equations below
        double u, w;
    } cases[] = {
        // "R->b" gives U 3; then "R->a" (before it) has W its only free cell: 10 - 3 - 1; "R->c" comes too
        // late.
        {"downward in the same pass", {"R->a", "R->b", "R->c"}, 3, 6},
        // The same with the keys' cases mixed: the order is that of the texts, not of their bytes.
        {"keys in any case", {"r->A", "R->B", "r->C"}, 3, 6},
        // "R->b" now comes before both equations over U and W: they wait for the next pass, where "R->d"
        // is the last key: W is 20 - 3 - 1.
        {"upward in the next pass", {"R->c", "R->b", "R->d"}, 3, 16},
    };
    for (const auto& c : cases) {
        Sheet s;
        s.Add("U", "2.6");
        s.Add("W", "7.3");
        s.Add("Ta", "10", kSwFalse);
        s.Add("Fa", "1", kSwFalse);
        s.Add("Tb", "5", kSwFalse);
        s.Add("Fb", "2", kSwFalse);
        s.Add("Tc", "20", kSwFalse);
        s.Add("Fc", "1", kSwFalse);
        s.Eq("Ta", "=", {"U", "W", "Fa"});
        s.Eq("Tb", "=", {"U", "Fb"});
        s.Eq("Tc", "=", {"U", "W", "Fc"});
        for (std::size_t i = 0; i < 3; ++i) s.equations[i].Key = c.keys[i];
        s.Run();
        EXPECT_EQ(s.V("U"), c.u) << c.what;
        EXPECT_EQ(s.V("W"), c.w) << c.what;
        EXPECT_TRUE(s.C("U").Settled && s.C("W").Settled) << c.what;
    }
}

TEST(BalanceSolver, AnAuditBoundOnTheTargetKeepsItFree)
{
    // T >= A + B with A and B rounded once: T's lower bound is their sum; T breaks it and is lifted.
    Sheet s;
    s.Add("T", "1.2");
    s.Add("A", "0.6", kSwFalse);
    s.Add("B", "0.6", kSwFalse);
    s.Eq("T", ">=", {"A", "B"});
    s.Run();
    EXPECT_EQ(s.C("T").BoundKind, kBoundLower);
    EXPECT_EQ(s.C("T").BoundValue, 2);
    EXPECT_FALSE(s.C("T").Settled);
    EXPECT_EQ(s.V("T"), 2);
}

TEST(BalanceSolver, FixedEmptyAndZeroCellsAreNeverMoved)
{
    // Coefficient 10: the total 39 becomes 4, A 14 becomes 1 once and for all, B (no unit change) keeps 1
    // undivided, C and Z stay empty and 0; the unit missing can only go to D (13, rounded to 1).
    Sheet s(10, 0);
    s.Add("T", "39");
    s.Add("A", "14", kSwFalse);
    s.Add("B", "1", kSwAuto, false);
    s.Add("C", "");
    s.Add("Z", "0");
    s.Add("D", "13");
    s.Eq("T", "=", {"A", "B", "C", "Z", "D"});
    s.Run();
    EXPECT_EQ(s.V("T"), 4);
    EXPECT_EQ(s.V("A"), 1);
    EXPECT_EQ(s.C("B").PendingText, "1");
    EXPECT_EQ(s.C("C").PendingText, "");
    EXPECT_EQ(s.V("Z"), 0);
    EXPECT_EQ(s.C("Z").PendingText, "0");
    EXPECT_EQ(s.V("D"), 2);
    EXPECT_TRUE(s.Holds(s.equations[0]));
}

TEST(BalanceSolver, ADifferenceThatWouldFlipASignIsNotApplied)
{
    // T = A + B with T -1.4 (an inconsistent value) and A, B positive: neither may go below zero. A free
    // target absorbs the difference instead; a fixed one leaves it unbalanced.
    const struct {
        std::uint8_t targetOption;
        double t;
    } cases[] = {{kSwFalse, -1}, {kSwAuto, 0}};
    for (const auto& c : cases) {
        Sheet s;
        s.Add("T", "-1.4", c.targetOption);
        s.Add("A", "0.3");
        s.Add("B", "0.2");
        s.Eq("T", "=", {"A", "B"});
        s.Run();
        EXPECT_EQ(s.V("A"), 0);
        EXPECT_EQ(s.V("B"), 0);
        EXPECT_EQ(s.V("T"), c.t);
    }
}

TEST(BalanceSolver, EvenAndProportionalSpreading)
{
    const struct {
        bool proportional;
        double a, b;
    } cases[] = {{false, 3, 22}, {true, 1, 24}};
    for (const auto& c : cases) {
        Sheet s(1, 0, c.proportional);
        s.Add("T", "25", kSwFalse);
        s.Add("A", "1.2");
        s.Add("B", "20.4");
        s.Eq("T", "=", {"A", "B"});
        s.Run();
        EXPECT_EQ(s.V("A"), c.a) << c.proportional;
        EXPECT_EQ(s.V("B"), c.b) << c.proportional;
    }
}

TEST(BalanceSolver, CyclicSumsEndWithoutLooping)
{
    Sheet s;
    s.Add("A", "1.4");
    s.Add("B", "1.4");
    s.Add("C", "0.6");
    s.Eq("A", "=", {"B", "C"});
    s.Eq("B", "=", {"A", "-C"});
    s.Eq("C", "=", {"C"});
    s.Run();
    for (const char* name : {"A", "B", "C"}) EXPECT_EQ(std::fmod(s.V(name), 1.0), 0.0) << name;
}

// Random nested sums over positive values (seeded): a tree of totals whose leaves are random amounts.
struct RandomSheet {
    Sheet sheet;
    std::vector<std::string> fixedNames, zeroNames;
};

RandomSheet MakeRandomSheet(std::mt19937& rng, bool withFixed)
{
    const double coefficients[] = {1, 10, 100, 1000, 10000};
    std::uniform_int_distribution<int> pick(0, 4), decimals(0, 2), width(2, 4), depth(1, 3), cents(0, 9999999);
    RandomSheet r{Sheet(coefficients[pick(rng)], decimals(rng), pick(rng) % 2 == 0), {}, {}};
    int counter = 0;
    // Returns the name and value (in cents) of a new subtree.
    std::function<std::pair<std::string, long long>(int)> build =
        [&](int level) -> std::pair<std::string, long long> {
        const std::string name = "C" + std::to_string(++counter);
        if (level == 0) {
            long long v = cents(rng);
            const int kind = pick(rng);
            if (kind == 0 && withFixed) v = 0;
            const std::string text = v == 0 && withFixed && pick(rng) == 0 ? "" : std::to_string(v / 100.0);
            const bool fixed = withFixed && kind == 1;
            r.sheet.Add(name, text, fixed ? kSwFalse : kSwAuto);
            if (fixed) r.fixedNames.push_back(name);
            if (v == 0) r.zeroNames.push_back(name);
            return {name, v};
        }
        std::vector<std::string> terms;
        long long sum = 0;
        const int n = width(rng);
        for (int i = 0; i < n; ++i) {
            auto [child, v] = build(level - 1 - (pick(rng) == 0 && level > 1 ? 1 : 0));
            terms.push_back(child);
            sum += v;
        }
        r.sheet.Add(name, std::to_string(sum / 100.0));
        r.sheet.Eq(name, "=", terms);
        return {name, sum};
    };
    build(depth(rng));
    return r;
}

TEST(BalanceSolver, NestedPositiveSumsBalanceExactly)
{
    std::mt19937 rng(20261214);
    for (int round = 0; round < 300; ++round) {
        RandomSheet r = MakeRandomSheet(rng, false);
        Sheet& s = r.sheet;
        s.Run();
        const double step = s.settings.Step();
        for (const TEquation& eq : s.equations)
            EXPECT_TRUE(s.Holds(eq)) << "round " << round << " " << eq.Key;
        for (const TBalanceCell& c : s.cells) {
            EXPECT_GE(c.PendingValue, 0) << c.Key;
            const double units = c.PendingValue / step;
            EXPECT_NEAR(units, std::round(units), 1e-6) << c.Key;
        }
    }
}

TEST(BalanceSolver, ALayoutOfTheFirstEquationsSolvesAsTheEquationsGivenAlone)
{
    // The first equations, between the first cells, indexed once as a layout (made from cells of other
    // values: it keeps none) and used by two solvers in turn: each gives what a solver given every
    // equation gives. The sheets are two random trees, the second's equations after the first's, so that
    // the solver's own equations merge with the layout's by key.
    std::mt19937 rng(3737);
    for (int round = 0; round < 150; ++round) {
        RandomSheet first = MakeRandomSheet(rng, true), second = MakeRandomSheet(rng, true);
        Sheet whole(first.sheet.settings.Coefficient, first.sheet.settings.Decimals,
                    first.sheet.settings.Proportional);
        // The second tree's cells are named so that their keys fall among the first's.
        for (const TBalanceCell& c : first.sheet.cells) whole.Add(c.Key.substr(3) + "a", c.Text, c.Swoption);
        const int split = static_cast<int>(whole.cells.size());
        for (const TBalanceCell& c : second.sheet.cells) whole.Add(c.Key.substr(3) + "b", c.Text, c.Swoption);
        auto copy = [&](const Sheet& part, int offset) {
            for (TEquation eq : part.equations) {
                eq.Target += offset;
                eq.Key = whole.cells[static_cast<std::size_t>(eq.Target)].Key;
                for (TEquationTerm& t : eq.Terms) t.Cell += offset;
                whole.equations.push_back(eq);
            }
        };
        copy(first.sheet, 0);
        const std::size_t kept = whole.equations.size();
        copy(second.sheet, split);
        // An audit line over cells of both links them; stated after the layout's, it has the key of one
        // of them (the first tree's root, C1a) or the second tree's root.
        const int link = static_cast<int>(rng() % 3);
        if (link == 1) whole.Eq("C1a", "<=", {"C2a", "C1b"});
        if (link == 2) whole.Eq("C1b", "<=", {"C1a", "C2b"});

        std::vector<TBalanceCell> other(whole.cells.begin(), whole.cells.begin() + split);
        for (TBalanceCell& c : other) c.Value = 7;
        const TSolverLayout layout(
            other, std::vector<TEquation>(whole.equations.begin(),
                                          whole.equations.begin() + static_cast<std::ptrdiff_t>(kept)));
        const std::vector<TBalanceCell> unbalanced = whole.cells;
        whole.Run();
        for (int run = 0; run < 2; ++run) {
            std::vector<TBalanceCell> cells = unbalanced;
            TBalanceSolver solver(whole.settings, cells, &layout);
            solver.Initialise();
            for (std::size_t i = kept; i < whole.equations.size(); ++i)
                solver.AddEquation(whole.equations[i]);
            EXPECT_EQ(solver.EquationCount(), static_cast<int>(whole.equations.size()));
            solver.Solve({"R"});
            solver.RoundUnsettled();
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const TBalanceCell& a = whole.cells[i];
                const TBalanceCell& b = cells[i];
                EXPECT_EQ(a.PendingText, b.PendingText) << "round " << round << " " << a.Key;
                EXPECT_EQ(a.PendingValue, b.PendingValue) << "round " << round << " " << a.Key;
                EXPECT_EQ(a.Settled, b.Settled) << "round " << round << " " << a.Key;
                EXPECT_EQ(a.BoundKind, b.BoundKind) << "round " << round << " " << a.Key;
                EXPECT_EQ(a.BoundValue, b.BoundValue) << "round " << round << " " << a.Key;
                EXPECT_EQ(a.BalanceOrder, b.BalanceOrder) << "round " << round << " " << a.Key;
            }
        }
    }
}

TEST(BalanceSolver, KeysInOtherCasesNameTheSameCells)
{
    // The equations' keys and the cells' names written in lower case give the same balance: a sum cell
    // is the same node of the tree however it is written.
    std::mt19937 rng(31);
    for (int round = 0; round < 100; ++round) {
        std::mt19937 copy = rng;
        RandomSheet upper = MakeRandomSheet(rng, true);
        RandomSheet lower = MakeRandomSheet(copy, true);
        std::bernoulli_distribution flip(0.5);
        for (TBalanceCell& c : lower.sheet.cells)
            if (flip(rng)) c.Key = "r->c" + c.Key.substr(4);
        for (TEquation& eq : lower.sheet.equations)
            if (flip(rng)) eq.Key = "R->c" + eq.Key.substr(4);
        upper.sheet.Run();
        lower.sheet.Run();
        for (std::size_t i = 0; i < upper.sheet.cells.size(); ++i) {
            const TBalanceCell& a = upper.sheet.cells[i];
            const TBalanceCell& b = lower.sheet.cells[i];
            EXPECT_EQ(a.PendingText, b.PendingText) << "round " << round << " " << a.Key;
            EXPECT_EQ(a.Settled, b.Settled) << "round " << round << " " << a.Key;
            EXPECT_EQ(a.BalanceOrder, b.BalanceOrder) << "round " << round << " " << a.Key;
        }
    }
}

TEST(BalanceSolver, FixedZeroAndEmptyCellsKeepTheirValuesAndNoSignFlips)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        RandomSheet r = MakeRandomSheet(rng, true);
        Sheet& s = r.sheet;
        std::vector<TBalanceCell> before = s.cells;
        s.Run();
        for (std::size_t i = 0; i < s.cells.size(); ++i) {
            const TBalanceCell& c = s.cells[i];
            EXPECT_FALSE((c.PendingValue < 0 && c.Value > 0) || (c.PendingValue > 0 && c.Value < 0)) << c.Key;
            const double units = c.PendingValue / s.settings.Step();
            EXPECT_NEAR(units, std::round(units), 1e-6) << c.Key;
        }
        for (const std::string& name : r.fixedNames)
            EXPECT_DOUBLE_EQ(s.V(name), RoundTo(s.settings.Decimals, s.C(name).Value / s.settings.Coefficient))
                << name;
        for (const std::string& name : r.zeroNames) {
            EXPECT_EQ(s.V(name), 0) << name;
            EXPECT_EQ(s.C(name).PendingText, before[static_cast<std::size_t>(s.index.at(name))].Text) << name;
        }
    }
}

TEST(BalanceSolver, OfTreesAlikeTheOneOfTheFirstKeyIsBalancedFirst)
{
    // Two unlinked trees of the same size, each with an audit line over its cells and one more that
    // propagation solves once the tree is balanced: the order the lines are solved in shows which tree
    // went first. Keys are compared as texts, whatever order the cells and equations came in.
    const struct {
        const char* first;  // the tree whose key comes first
        const char* second;
    } cases[] = {{"a", "B"}, {"A", "b"}, {"P", "q"}};
    for (const auto& c : cases) {
        for (bool secondAddedFirst : {false, true}) {
            Sheet s;
            const std::string trees[] = {secondAddedFirst ? c.second : c.first,
                                         secondAddedFirst ? c.first : c.second};
            for (const std::string& t : trees) {
                s.Add(t, "1.4");
                s.Add(t + "1", "0.7");
                s.Add(t + "2", "0.7");
                s.Add(t + "w", "0.3");
            }
            for (const std::string& t : trees) {
                s.Eq(t, "=", {t + "1", t + "2"});
                s.Eq(t, ">=", {t + "1", t + "2", t + "w"});
            }
            s.Run();
            const std::string first = c.first, second = c.second;
            EXPECT_EQ(s.C(first + "1").BalanceOrder, 1) << first << secondAddedFirst;
            EXPECT_EQ(s.C(second + "1").BalanceOrder, 2) << first << secondAddedFirst;
            for (const std::string& t : {first, second}) EXPECT_EQ(s.V(t), s.V(t + "1") + s.V(t + "2")) << t;
        }
    }
}

TEST(BalanceSolver, ATreeCountsTheCellsOfItsNestedSums)
{
    // Of two unsettled roots the larger tree goes first: Q = S + Q3 with S = Q1 + Q2 has five cells, P =
    // P1 + P2 + P3 four, so Q is balanced first though P's key comes first. Audit lines solved by
    // propagation after each tree show the order.
    Sheet s;
    for (const char* t : {"P", "Q"}) {
        const std::string p = t;
        s.Add(p, "1.4");
        s.Add(p + "1", "0.5");
        s.Add(p + "2", "0.5");
        s.Add(p + "3", "0.4");
        s.Add(p + "w", "0.3");
    }
    s.Add("S", "1.0");
    s.Eq("P", "=", {"P1", "P2", "P3"});
    s.Eq("P", ">=", {"P1", "P2", "P3", "Pw"});
    s.Eq("Q", "=", {"S", "Q3"});
    s.Eq("S", "=", {"Q1", "Q2"});
    s.Eq("Q", ">=", {"S", "Q3", "Qw"});
    s.Run();
    EXPECT_EQ(s.C("Q3").BalanceOrder, 1);
    EXPECT_EQ(s.C("P3").BalanceOrder, 2);
    EXPECT_EQ(s.V("Q"), s.V("S") + s.V("Q3"));
    EXPECT_EQ(s.V("S"), s.V("Q1") + s.V("Q2"));
    EXPECT_EQ(s.V("P"), s.V("P1") + s.V("P2") + s.V("P3"));
}

TEST(BalanceSolver, TreesOfUnlinkedCellsBalanceAsTheyWouldAlone)
{
    // Several random trees in one report, some pairs linked by an audit line over a cell of each: the
    // trees are balanced one at a time, the choice among those left made anew as cells settle. A group of
    // linked trees gets the same results among the others as on its own, and the order the equations
    // came in does not matter.
    std::mt19937 rng(3707);
    for (int round = 0; round < 60; ++round) {
        const int trees = 2 + static_cast<int>(rng() % 5);
        std::vector<RandomSheet> parts;
        for (int t = 0; t < trees; ++t) parts.push_back(MakeRandomSheet(rng, true));
        const TBalanceSettings settings = parts.front().sheet.settings;
        // Tree t's cells as "R->T<t>C<n>"; groups[t] is the first tree of t's linked group.
        std::vector<int> groups(static_cast<std::size_t>(trees));
        for (int t = 0; t < trees; ++t)
            groups[static_cast<std::size_t>(t)] =
                t > 0 && rng() % 2 ? groups[static_cast<std::size_t>(t) - 1] : t;
        // The trees' equations are given in the order of `chosen`; a tree's own stay in their order, as
        // equations of one key are taken in the order given.
        auto build = [&](const std::vector<int>& chosen) {
            Sheet whole(settings.Coefficient, settings.Decimals, settings.Proportional);
            std::vector<TEquation> equations;
            for (int t : chosen) {
                const Sheet& part = parts[static_cast<std::size_t>(t)].sheet;
                for (const TBalanceCell& c : part.cells)
                    whole.Add("T" + std::to_string(t) + c.Key.substr(3), c.Text, c.Swoption);
            }
            for (int t : chosen) {
                const Sheet& part = parts[static_cast<std::size_t>(t)].sheet;
                const std::string prefix = "T" + std::to_string(t);
                auto at = [&](int cell) {
                    return whole.index.at(prefix + part.cells[static_cast<std::size_t>(cell)].Key.substr(3));
                };
                for (TEquation eq : part.equations) {
                    eq.Target = at(eq.Target);
                    eq.Key = whole.cells[static_cast<std::size_t>(eq.Target)].Key;
                    for (TEquationTerm& term : eq.Terms) term.Cell = at(term.Cell);
                    equations.push_back(eq);
                }
                // Linked to the group's first tree: its root bounded by that tree's root and a leaf.
                const int first = groups[static_cast<std::size_t>(t)];
                if (first != t) {
                    const std::string root = "T" + std::to_string(first) + "C1";
                    TEquation link;
                    link.Target = whole.index.at(prefix + "C1");
                    link.Key = whole.cells[static_cast<std::size_t>(link.Target)].Key;
                    link.Report = "R";
                    link.Operator = "<=";
                    link.Terms = {{whole.index.at(root), false}, {whole.index.at(prefix + "C2"), false}};
                    equations.push_back(link);
                }
            }
            whole.equations = equations;
            whole.Run();
            return whole;
        };
        std::vector<int> all(static_cast<std::size_t>(trees));
        std::iota(all.begin(), all.end(), 0);
        const Sheet together = build(all);
        std::reverse(all.begin(), all.end());
        const Sheet reversed = build(all);
        for (const auto& [name, cell] : together.index) {
            const TBalanceCell& a = together.cells[static_cast<std::size_t>(cell)];
            const TBalanceCell& b = reversed.C(name);
            EXPECT_EQ(a.PendingText, b.PendingText) << "round " << round << " " << name;
            EXPECT_EQ(a.BalanceOrder, b.BalanceOrder) << "round " << round << " " << name;
        }
        for (int first = 0; first < trees; ++first) {
            std::vector<int> group;
            for (int t = 0; t < trees; ++t)
                if (groups[static_cast<std::size_t>(t)] == first) group.push_back(t);
            if (group.empty()) continue;
            const Sheet alone = build(group);
            for (const auto& [name, cell] : alone.index) {
                const TBalanceCell& a = alone.cells[static_cast<std::size_t>(cell)];
                const TBalanceCell& b = together.C(name);
                EXPECT_EQ(a.PendingText, b.PendingText) << "round " << round << " " << name;
                EXPECT_EQ(a.Settled, b.Settled) << "round " << round << " " << name;
                EXPECT_EQ(a.BoundKind, b.BoundKind) << "round " << round << " " << name;
                EXPECT_EQ(a.BoundValue, b.BoundValue) << "round " << round << " " << name;
            }
        }
    }
}

}  // namespace
}  // namespace qs::audit::balance
