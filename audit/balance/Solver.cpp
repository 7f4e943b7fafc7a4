#include "audit/balance/Solver.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"

namespace qs::audit::balance {

double RoundTo(int decimals, double x)
{
    if (!std::isfinite(x)) return x;
    return static_cast<double>(lib::StrToDoubleDef(lib::RoundShortestText(x, decimals), 0));
}

std::string BalanceValueText(double x) { return lib::FloatToStrGeneral(x == 0 ? 0.0 : x); }

std::string ReportFamily(const std::string& reportName)
{
    const std::size_t bar = reportName.find('_');
    return bar == std::string::npos ? reportName : reportName.substr(0, bar);
}

double TBalanceSettings::Step() const { return std::pow(10.0, -Decimals); }

bool TBalanceCell::Empty() const { return lib::Trim(Text).empty(); }

namespace {

bool HasChar(const std::string& op, char c) { return op.find(c) != std::string::npos; }
bool Opposite(double value, double unbalanced)
{
    return (value < 0 && unbalanced > 0) || (value > 0 && unbalanced < 0);
}
long long UnitsOf(double x, const TBalanceSettings& s)
{
    return std::llround(RoundTo(0, std::fabs(x) / s.Step()));
}

}  // namespace

// One equation or term in a tree of equations.
struct TBalanceSolver::TNode {
    std::string Text;  // the cell's key
    int Cell = -1;
    int Kind = 0;  // 0 leaf term, 1 inner equation, 2 root equation
    int Row = -1;
    std::vector<std::pair<TNode*, bool>> Children;  // with the term's minus sign
};

TBalanceSolver::TBalanceSolver(const TBalanceSettings& settings, std::vector<TBalanceCell>& cells)
    : m_settings(settings), m_cells(cells)
{
}

double TBalanceSolver::Snap(double x) const
{
    // Sums of values kept to the step: anything far below the step is binary noise.
    return std::fabs(x) < m_settings.Step() * 1e-6 ? 0.0 : x;
}

void TBalanceSolver::SetPending(TBalanceCell& cell, double value) const
{
    cell.PendingValue = RoundTo(m_settings.Decimals, value);
    cell.PendingText = cell.Empty() ? std::string() : BalanceValueText(cell.PendingValue);
}

void TBalanceSolver::Round(TBalanceCell& cell) const { SetPending(cell, cell.Value / m_settings.Divisor()); }

bool TBalanceSolver::IsFree(const TBalanceCell& cell) const
{
    return !cell.Settled && cell.Adjust && cell.Swoption != kSwFalse && cell.Value != 0;
}

bool TBalanceSolver::CanHold(const TBalanceCell& cell, double value) const
{
    if (Opposite(value, cell.Value)) return false;
    const double slack = m_settings.Step() * 1e-6;
    if (cell.BoundKind == kBoundLower && value < cell.BoundValue - slack) return false;
    if (cell.BoundKind == kBoundUpper && value > cell.BoundValue + slack) return false;
    return true;
}

void TBalanceSolver::Initialise()
{
    m_order = 0;
    ++m_settledCount;  // cells unsettled again: every equation is looked at anew
    for (TBalanceCell& cell : m_cells) {
        cell.Settled = true;
        cell.BalanceOrder = 0;
        cell.BoundKind = kBoundNone;
        cell.BoundValue = 0;
        if (cell.Numeric && cell.Adjust && !cell.Empty() && cell.Value != 0) {
            if (cell.Swoption == kSwFalse) {
                Round(cell);
            } else {
                cell.Settled = false;
                cell.PendingText.clear();
            }
        } else {
            cell.PendingValue = cell.Value;
            cell.PendingText = cell.Text;
        }
    }
}

void TBalanceSolver::AddEquation(TEquation equation) { m_rows.push_back(std::move(equation)); }

int TBalanceSolver::EquationCount() const
{
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const TEquation& e) { return !e.Deleted; }));
}

void TBalanceSolver::RoundUnsettled()
{
    for (TBalanceCell& cell : m_cells)
        if (cell.Numeric && !cell.Settled && cell.BoundKind == kBoundNone) Round(cell);
}

void TBalanceSolver::RoundAll()
{
    for (TBalanceCell& cell : m_cells) {
        if (!cell.Numeric) {
            cell.PendingValue = cell.Value;
            cell.PendingText = cell.Text;
        } else if (cell.Adjust) {
            Round(cell);
        } else {
            cell.PendingValue = cell.Value;
            cell.PendingText = cell.Text;
        }
    }
}

void TBalanceSolver::Compact()
{
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [](const TEquation& e) { return e.Deleted; }),
                 m_rows.end());
}

bool TBalanceSolver::Propagate(bool deleteSolved)
{
    bool changed = false;
    const double step = m_settings.Step();
    for (std::size_t i = m_rows.size(); i-- > 0;) {
        TEquation& row = m_rows[i];
        if (row.Deleted) continue;
        if (row.Done) {
            row.Deleted = deleteSolved;
            continue;
        }
        if (row.CheckedAt == m_settledCount) continue;
        int free = -1, freeCount = 0;
        auto look = [&](int cell) {
            if (cell == free || !IsFree(m_cells[cell])) return;
            free = cell;
            ++freeCount;
        };
        look(row.Target);
        for (const TEquationTerm& term : row.Terms) look(term.Cell);
        if (freeCount >= 2) {
            row.CheckedAt = m_settledCount;
            continue;
        }
        row.Done = true;
        row.Deleted = deleteSolved;
        if (freeCount == 0) continue;

        TBalanceCell& u = m_cells[free];
        if (u.BoundKind == kBoundNone) Round(u);
        double sum = 0;
        for (const TEquationTerm& term : row.Terms)
            sum += term.Minus ? -m_cells[term.Cell].PendingValue : m_cells[term.Cell].PendingValue;
        if (row.Terms.size() > 1) {
            ++m_order;
            for (const TEquationTerm& term : row.Terms)
                if (m_cells[term.Cell].BalanceOrder == 0) m_cells[term.Cell].BalanceOrder = m_order;
        }
        const double target = m_cells[row.Target].PendingValue;
        double r = sum;
        bool direct = true;
        if (free != row.Target) {
            const auto term = std::find_if(row.Terms.begin(), row.Terms.end(),
                                           [&](const TEquationTerm& t) { return t.Cell == free; });
            if (term->Minus) {
                r = u.PendingValue + sum - target;
            } else {
                r = u.PendingValue + target - sum;
                direct = false;
            }
        }
        r = RoundTo(m_settings.Decimals, r);
        if (Opposite(r, u.Value)) continue;  // the solution would flip the cell's sign: dropped
        const std::string& op = row.Operator;
        if (op == ">" || op == "<") r += ((direct && op == ">") || (!direct && op == "<")) ? step : -step;
        if (op == "=") {
            u.Settled = true;
            ++m_settledCount;
            u.BoundKind = kBoundNone;
            SetPending(u, r);
            changed = true;
            continue;
        }
        const bool upper = (direct && HasChar(op, '<')) || (!direct && HasChar(op, '>'));
        u.BoundKind = upper ? kBoundUpper : kBoundLower;
        u.BoundValue = RoundTo(m_settings.Decimals, r);
        if (upper ? u.PendingValue > u.BoundValue : u.PendingValue < u.BoundValue)
            SetPending(u, u.BoundValue);
    }
    if (deleteSolved) Compact();
    return changed;
}

bool TBalanceSolver::Better(const TEquation& a, const TEquation& b) const
{
    if (a.Operator != b.Operator && (a.Operator == "=" || b.Operator == "=")) return a.Operator == "=";
    auto settled = [&](const TEquation& e) {
        return static_cast<int>(std::count_if(
            e.Terms.begin(), e.Terms.end(), [&](const TEquationTerm& t) { return m_cells[t.Cell].Settled; }));
    };
    const int sa = settled(a), sb = settled(b);
    if (sa == 0 && sb == 0) return a.Terms.size() > b.Terms.size();
    if (sa == sb) return static_cast<int>(a.Terms.size()) - sa < static_cast<int>(b.Terms.size()) - sb;
    return sa > sb;
}

std::vector<int> TBalanceSolver::SelectCandidates(const std::string& report) const
{
    std::vector<int> rows;
    const std::string family = ReportFamily(report);
    const auto start = std::lower_bound(
        m_rows.begin(), m_rows.end(), report,
        [](const TEquation& e, const std::string& r) { return enc::CompareText(e.Key, r) < 0; });
    int best = -1;
    for (auto it = start; it != m_rows.end(); ++it) {
        if (it->Deleted || it->Done) continue;
        if (!enc::SameText(ReportFamily(m_cells[it->Target].Report), family)) break;
        const int index = static_cast<int>(it - m_rows.begin());
        if (best >= 0 && enc::SameText(m_rows[best].Key, it->Key)) {
            if (Better(*it, m_rows[best])) best = index;
            continue;
        }
        if (best >= 0) rows.push_back(best);
        best = index;
    }
    if (best >= 0) rows.push_back(best);
    return rows;
}

void TBalanceSolver::BalanceTree(const std::string& report, const std::vector<int>& rows)
{
    std::vector<std::unique_ptr<TNode>> nodes;
    std::multimap<std::string, TNode*, enc::TextLess> names;
    auto make = [&](const std::string& text, int cell, int kind, int row) {
        nodes.push_back(std::make_unique<TNode>(TNode{text, cell, kind, row, {}}));
        names.emplace(text, nodes.back().get());
        return nodes.back().get();
    };
    const std::string family = ReportFamily(report);
    // Per cell: whether its report is of the family (-1 not asked yet).
    std::vector<signed char> inFamily(m_cells.size(), -1);
    auto ofFamily = [&](int cell) {
        signed char& known = inFamily[static_cast<std::size_t>(cell)];
        if (known < 0) known = enc::SameText(ReportFamily(m_cells[cell].Report), family) ? 1 : 0;
        return known == 1;
    };
    for (int row : rows) {
        const TEquation& eq = m_rows[row];
        TNode* target = nullptr;
        for (auto [at, end] = names.equal_range(eq.Key); at != end; ++at)
            if (at->second->Kind == 0 && !m_cells[at->second->Cell].Settled) {
                target = at->second;
                target->Kind = 1;
                target->Row = row;
                break;
            }
        if (!target) target = make(eq.Key, eq.Target, 2, row);
        for (const TEquationTerm& term : eq.Terms) {
            const TBalanceCell& cell = m_cells[term.Cell];
            TNode* child = nullptr;
            if (!(cell.Settled && ofFamily(term.Cell)))
                for (auto [at, end] = names.equal_range(cell.Key); at != end; ++at)
                    if (at->second->Kind == 2) {
                        child = at->second;
                        child->Kind = 1;
                        break;
                    }
            if (!child) child = make(cell.Key, term.Cell, 0, -1);
            target->Children.emplace_back(child, term.Minus);
        }
    }
    auto count = [](const TNode& root, auto&& pred) {
        int n = 0;
        std::vector<const TNode*> stack{&root};
        std::unordered_set<const TNode*> seen;
        while (!stack.empty()) {
            const TNode* node = stack.back();
            stack.pop_back();
            if (!seen.insert(node).second) continue;
            if (pred(*node)) ++n;
            for (const auto& child : node->Children) stack.push_back(child.first);
        }
        return n;
    };
    TNode* best = nullptr;
    for (const auto& node : nodes) {
        if (node->Kind != 2 || !ofFamily(node->Cell)) continue;
        if (!best) {
            best = node.get();
            continue;
        }
        const TBalanceCell& a = m_cells[node->Cell];
        const TBalanceCell& b = m_cells[best->Cell];
        bool better = false;
        if (a.Settled != b.Settled) {
            better = a.Settled;
        } else if (a.Settled) {
            if ((a.BalanceOrder != 0) != (b.BalanceOrder != 0))
                better = a.BalanceOrder != 0;
            else if (a.BalanceOrder != b.BalanceOrder)
                better = a.BalanceOrder < b.BalanceOrder;
            else {
                auto unsettled = [&](const TNode& n) { return !m_cells[n.Cell].Settled; };
                better = count(*node, unsettled) < count(*best, unsettled);
            }
        } else {
            auto any = [](const TNode&) { return true; };
            better = count(*node, any) > count(*best, any);
        }
        if (better) best = node.get();
    }
    std::vector<int> done;
    if (!best) {
        done = rows;
    } else {
        std::vector<const TNode*> path;
        BalanceNode(*best, path);
        count(*best, [&](const TNode& n) {
            if (n.Row >= 0) done.push_back(n.Row);
            return false;
        });
    }
    for (int row : done) m_rows[static_cast<std::size_t>(row)].Deleted = true;
    Compact();
}

void TBalanceSolver::BalanceNode(TNode& node, std::vector<const TNode*>& path)
{
    // Sum formulas may refer to each other in a cycle: a node met again on the way down ends the walk.
    if (std::find(path.begin(), path.end(), &node) != path.end()) return;
    path.push_back(&node);
    const TEquation& eq = m_rows[static_cast<std::size_t>(node.Row)];
    const std::string op = eq.Operator;
    TBalanceCell& t = m_cells[node.Cell];
    t.BalanceOrder = 0;
    if (!t.Settled && t.BoundKind == kBoundNone) Round(t);
    double d = t.PendingValue;
    std::vector<TAdjustable> adjustable;
    std::vector<TNode*> equations;
    for (const auto& [child, minus] : node.Children) {
        TBalanceCell& c = m_cells[child->Cell];
        if (!c.Settled) {
            if (c.BoundKind == kBoundNone) Round(c);
            adjustable.push_back({child->Cell, minus});
            c.Settled = true;
            ++m_settledCount;
        }
        if (child->Kind == 1) equations.push_back(child);
        d += minus ? c.PendingValue : -c.PendingValue;
    }
    d = Snap(RoundTo(m_settings.Decimals + 2, d));
    const double step = m_settings.Step();
    if ((d > 0 && HasChar(op, '>')) || (d < 0 && HasChar(op, '<')) || (d == 0 && HasChar(op, '=')))
        d = 0;
    else if (op == ">")
        d -= step;
    else if (op == "<")
        d += step;
    if (d != 0) {
        const int sign = d > 0 ? 1 : -1;
        adjustable.erase(std::remove_if(adjustable.begin(), adjustable.end(),
                                        [&](const TAdjustable& a) {
                                            const TBalanceCell& c = m_cells[a.Cell];
                                            return !CanHold(c,
                                                            c.PendingValue + (a.Minus ? -sign : sign) * step);
                                        }),
                         adjustable.end());
        if (adjustable.empty()) {
            if (!t.Settled && CanHold(t, t.PendingValue - d)) SetPending(t, t.PendingValue - d);
        } else {
            Distribute(std::move(adjustable), d);
        }
    }
    if (!t.Settled) ++m_settledCount;
    t.Settled = true;
    while (Propagate(false)) {
    }
    for (TNode* child : equations) BalanceNode(*child, path);
    path.pop_back();
}

long long TBalanceSolver::SpreadEvenly(const std::vector<TAdjustable>& cells, long long units, int sign)
{
    const double step = m_settings.Step();
    const long long n = static_cast<long long>(cells.size());
    long long left = units;
    while (left > 0 && n > 0) {
        // Served from the end; the first `rest` cells that take a share take one step more. A cell whose
        // sign or bound would break is skipped and the next one is served in its place.
        const long long per = left / n, rest = left % n;
        long long given = 0, accepted = 0;
        for (long long k = 0; k < n && given < left; ++k) {
            const TAdjustable& a = cells[static_cast<std::size_t>(n - 1 - k)];
            const long long steps = std::min(per + (accepted < rest ? 1 : 0), left - given);
            if (steps <= 0) break;
            TBalanceCell& c = m_cells[a.Cell];
            const double value = c.PendingValue + (a.Minus ? -sign : sign) * static_cast<double>(steps) * step;
            if (!CanHold(c, value)) continue;
            SetPending(c, value);
            given += steps;
            ++accepted;
        }
        left -= given;
        if (given == 0) break;  // nothing could be given: the rest stays unbalanced
    }
    return left;
}

void TBalanceSolver::Distribute(std::vector<TAdjustable> cells, double amount)
{
    const long long units = UnitsOf(amount, m_settings);
    const int sign = amount > 0 ? 1 : -1;
    const double coefficient = m_settings.Divisor();
    if (units == 1 && m_settings.Decimals == 0) {
        auto deviation = [&](const TAdjustable& a) {
            const TBalanceCell& c = m_cells[a.Cell];
            const double moved = c.PendingValue + (a.Minus ? -amount : amount);
            return std::fabs(std::fabs(moved) * coefficient - std::fabs(c.Value));
        };
        std::stable_sort(cells.begin(), cells.end(), [&](const TAdjustable& a, const TAdjustable& b) {
            return deviation(a) > deviation(b);
        });
    } else {
        std::stable_sort(cells.begin(), cells.end(), [&](const TAdjustable& a, const TAdjustable& b) {
            return std::fabs(m_cells[a.Cell].PendingValue) < std::fabs(m_cells[b.Cell].PendingValue);
        });
    }
    if (!m_settings.Proportional) {
        SpreadEvenly(cells, units, sign);
        return;
    }
    double total = 0;
    for (const TAdjustable& a : cells) total += std::fabs(m_cells[a.Cell].PendingValue);
    long long left = units;
    const double step = m_settings.Step();
    while (left > 0 && !cells.empty()) {
        if (total <= step * 1e-6) {
            SpreadEvenly(cells, left, sign);
            return;
        }
        const TAdjustable a = cells.back();
        TBalanceCell& c = m_cells[a.Cell];
        const long long share =
            std::min(left, static_cast<long long>(std::llround(
                               RoundTo(0, static_cast<double>(left) * std::fabs(c.PendingValue) / total))));
        const double value = c.PendingValue + (a.Minus ? -sign : sign) * static_cast<double>(share) * step;
        if (share > 0 && CanHold(c, value)) {
            SetPending(c, value);
            left -= share;
        }
        cells.pop_back();
        total -= std::fabs(c.PendingValue);
    }
}

void TBalanceSolver::Solve(const std::vector<std::string>& reports, const TProgress& progress)
{
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const TEquation& a, const TEquation& b) {
        return enc::CompareText(a.Key, b.Key) < 0;
    });
    const int total = EquationCount();
    for (const std::string& report : reports) {
        while (!m_rows.empty()) {
            while (Propagate(true)) {
            }
            const std::vector<int> rows = SelectCandidates(report);
            if (rows.empty()) break;
            BalanceTree(report, rows);
            if (progress) progress(total - EquationCount());
        }
        // Also after a report whose equations all fell to propagation: a stop asked for meanwhile ends
        // the balance here.
        if (progress) progress(total - EquationCount());
    }
}

}  // namespace qs::audit::balance
