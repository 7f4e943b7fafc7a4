/*
 * Rounds the numeric cells of reports to a fixed number of decimals, then moves them by whole
 * steps so that equations between cells still hold. Each equation compares a target cell with a
 * signed sum of term cells, using an operator made of =, < and >. A TSolverLayout sorts and keys a
 * set of equations once for the leading cells, and a solver merges its own added equations with
 * them in Index, building per-cell free counts, a ready set and groups of linked keys. Solve works
 * report by report: Propagate settles the one free cell of each ready equation, and BalanceTree
 * balances one tree of the remaining equations from its best root through BalanceNode and
 * Distribute, deleting the equations it has dealt with. New values go into PendingValue, and
 * MakeTexts writes their texts in one go at the end of each public step.
 */
#include "audit/balance/Solver.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"

namespace qs::audit::balance {

namespace {

// The value of the rounded text, read as the program reads numbers (to long double, then to double).
double RoundThroughText(int decimals, double x)
{
    // The slow path writes x as its shortest decimal text at `decimals` places and reads that text
    // back.
    return static_cast<double>(lib::StrToDoubleDef(lib::RoundShortestText(x, decimals), 0));
}

}  // namespace

// Non-finite values pass through. Otherwise the result is the double read from the decimal text of
// x rounded to `decimals` places.
double RoundTo(int decimals, double x)
{
    if (!std::isfinite(x)) return x;
    // The text's last kept digit is the one of x * 10^d unless that product lies so near a half that the
    // shortest text of x (within half a unit in the last place of x) may fall on the other side; then,
    // and for zero, huge values and unusual decimals, the text itself decides.
    constexpr long double kPowers[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L, 1e10L};
    // The table only has powers for 0 to 10 decimals, so any other count is left to the text.
    if (decimals < 0 || decimals > 10) return RoundThroughText(decimals, x);
    const long double scale = kPowers[decimals];
    // y is the magnitude scaled by 10^d. The sign is put back at the end.
    const long double y = std::fabs(static_cast<long double>(x)) * scale;
    // Products of 10^15 and over are left to the text, since their whole part alone has fifteen or
    // more digits.
    if (!(y < 1e15L)) return RoundThroughText(decimals, x);
    // 2^(e - 52) for x = m * 2^e, m in [0.5, 1): from the bits of x where it is a normal double (so
    // is the power, but for the smallest x).
    const auto bits = std::bit_cast<std::uint64_t>(x);
    // For a normal x, the biased exponent minus 1022 is e: x = 1.0 gives 1, so power is -51. Zero
    // and subnormals have a biased exponent of 0 and give -1022 here, and frexp then supplies
    // their true e.
    int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1022;
    if (exponent == -1022) std::frexp(x, &exponent);
    const int power = exponent - 52;
    // When power is a normal exponent, 2^power is built directly from its exponent bits. Below
    // that range, ldexp makes it.
    const long double unit =
        power >= -1022
            ? static_cast<long double>(std::bit_cast<double>(static_cast<std::uint64_t>(power + 1023) << 52))
            : std::ldexp(1.0L, power);
    // The unit, scaled by 10^d and given a small fixed allowance, says how near to .5 the fraction
    // of y may come before the fast path is no longer trusted.
    const long double margin = unit * scale + 1e-12L;
    const long double whole = std::floor(y);
    // For x = 1.005 and d = 2, y lies within the margin of 100.5, so the text rounds it. For x =
    // 1.234, y = 123.4 sits 0.1 away from the half, so the fast path goes on.
    if (std::fabs(y - whole - 0.5L) <= margin) return RoundThroughText(decimals, x);
    // Near-halves never get here, so only a fraction above .5 rounds up: 123.4 gives n = 123 and
    // 123.6 gives 124.
    const long double n = y - whole > 0.5L ? whole + 1 : whole;
    // A zero result keeps the sign of x, so -0.001 at two decimals gives -0.0.
    if (n == 0) return std::signbit(x) ? -0.0 : 0.0;
    // n / 10^d rounded once to long double is what reading its decimal text gives.
    const long double q = n / scale;
    // The sign is applied after dividing, so -1.234 at two decimals gives -1.23, the mirror of
    // 1.234.
    return static_cast<double>(x < 0 ? -q : q);
}

// x == 0 also holds for -0.0, which is replaced by +0.0 before formatting, so negative zero is
// written like zero.
std::string BalanceValueText(double x) { return lib::FloatToStrGeneral(x == 0 ? 0.0 : x); }

// Writes a rounded value plainly: its digits, a point only where nonzero decimals remain, and no
// trailing zeros.
std::string RoundedValueText(int decimals, double x)
{
    // x is n / 10^d as RoundTo gives it: its text at fifteen significant digits is n's digits with the
    // point put in, as long as n has no more than fifteen digits and x is not below 10^-4 (which the
    // general text writes with an exponent).
    constexpr long double kScale[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L};
    const double magnitude = std::fabs(x);
    // The general text is used for more than four decimals and for magnitudes from 10^14 up. NaN
    // also goes there, since the comparison fails for it.
    if (decimals < 0 || decimals > 4 || !(magnitude < 1e14)) return BalanceValueText(x);
    const long double scale = kScale[decimals];
    // n is the scaled magnitude as a whole number. Requiring n / 10^d to read back as the same
    // double confirms x is a rounded value. For example, 1.5 at d = 2 gives n = 150, and 150 / 100
    // is 1.5. But 1.2345 at d = 2 gives n = 123, and 1.23 differs, so the general text is used.
    // Zero goes there as well.
    const long long n = std::llround(static_cast<long double>(magnitude) * scale);
    if (n == 0 || n >= 1000000000000000LL ||
        static_cast<double>(static_cast<long double>(n) / scale) != magnitude)
        return BalanceValueText(x);
    // A long long has at most nineteen digits, and the checks above keep n to fifteen.
    char digits[24];
    const auto length = static_cast<int>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    // A sign, at most fifteen digits, a point and four decimals fit in the buffer.
    char text[32];
    int o = 0;
    if (x < 0) text[o++] = '-';
    // whole counts the digits before the point. It is zero or negative below 1: n = 5 with d = 2
    // gives whole = -1, and the text starts with 0.
    const int whole = length - decimals;
    if (whole > 0) {
        std::memcpy(text + o, digits, static_cast<std::size_t>(whole));
        o += whole;
    } else {
        text[o++] = '0';
    }
    // The decimals, zeros in front where n is shorter than them, trailing zeros dropped.
    char fraction[8];
    // Places before the start of n read as zeros: n = 5, d = 2 reads places -1 and 0, giving
    // fraction 05 and the text 0.05.
    for (int k = 0; k < decimals; ++k) {
        const int at = whole + k;
        fraction[k] = at < 0 ? '0' : digits[at];
    }
    int kept = decimals;
    while (kept > 0 && fraction[kept - 1] == '0') --kept;
    // A value with no nonzero decimals gets no point: n = 1500 with d = 2 writes 15.
    if (kept > 0) {
        text[o++] = '.';
        std::memcpy(text + o, fraction, static_cast<std::size_t>(kept));
        o += kept;
    }
    return std::string(text, static_cast<std::size_t>(o));
}

std::string ReportFamily(const std::string& reportName)
{
    // The family is the name up to its first underscore, or the whole name without one: a_b_c
    // gives a.
    const std::size_t bar = reportName.find('_');
    return bar == std::string::npos ? reportName : reportName.substr(0, bar);
}

// Keys are compared as ASCII-lowercased text converted to GBK, so keys that differ only in ASCII
// case are one key.
std::string TextKey(std::string_view text) { return enc::Utf8ToGbk(enc::AsciiLower(text)); }

// This is one unit of the last kept decimal: Decimals 2 gives 0.01, and 0 gives 1.
double TBalanceSettings::Step() const { return std::pow(10.0, -Decimals); }

// A cell whose text is blank after trimming counts as empty, whatever its Value.
bool TBalanceCell::Empty() const { return lib::Trim(Text).empty(); }

// A set KeyText is taken as the key's TextKey already made. Without it, the key text is made from
// Key on each call.
std::string TBalanceCell::TextOfKey() const { return KeyText.empty() ? TextKey(Key) : KeyText; }

namespace {

bool HasChar(const std::string& op, char c) { return op.find(c) != std::string::npos; }
// Only strictly opposite signs count; a zero on either side is never opposite.
bool Opposite(double value, double unbalanced)
{
    return (value < 0 && unbalanced > 0) || (value > 0 && unbalanced < 0);
}
// This is the number of whole steps in |x|, rounded through RoundTo, so a quotient landing just
// below 3 still gives 3.
long long UnitsOf(double x, double step) { return std::llround(RoundTo(0, std::fabs(x) / step)); }

}  // namespace

TBalanceSolver::TBalanceSolver(const TBalanceSettings& settings, std::vector<TBalanceCell>& cells,
                               const TSolverLayout* layout)
    : m_settings(settings), m_step(settings.Step()), m_cells(cells), m_layout(layout)
{
    // The layout's equations count as live from the start unless deleted. AddEquation adds the
    // solver's own.
    if (layout)
        for (const TEquation& row : layout->m_rows)
            if (!row.Deleted) ++m_live;
}

double TBalanceSolver::Snap(double x) const
{
    // Sums of values kept to the step: anything far below the step is binary noise.
    return std::fabs(x) < m_step * 1e-6 ? 0.0 : x;
}

void TBalanceSolver::SetPending(TBalanceCell& cell, double value)
{
    // Every pending value is rounded to the settings' decimals on the way in.
    cell.PendingValue = RoundTo(m_settings.Decimals, value);
    // The text is made once, when the public step ends (MakeTexts): a cell may move several times.
    const auto at = static_cast<std::size_t>(&cell - m_cells.data());
    // The marks grow lazily up to the cell count, and new places start unmarked.
    if (m_textDue.size() < m_cells.size()) m_textDue.resize(m_cells.size(), 0);
    if (!m_textDue[at]) {
        m_textDue[at] = 1;
        m_due.push_back(static_cast<int>(at));
    }
}

void TBalanceSolver::MakeTexts()
{
    for (int at : m_due) {
        TBalanceCell& cell = m_cells[static_cast<std::size_t>(at)];
        // An empty cell keeps an empty text even though it has a pending value.
        if (cell.Empty())
            cell.PendingText.clear();
        else
            cell.PendingText = RoundedValueText(m_settings.Decimals, cell.PendingValue);
        // Clearing the mark lets the cell be queued again in a later step.
        m_textDue[static_cast<std::size_t>(at)] = 0;
    }
    m_due.clear();
}

// The pending value is the cell's Value divided by the settings' Divisor, rounded and queued for
// its text.
void TBalanceSolver::Round(TBalanceCell& cell) { SetPending(cell, cell.Value / m_settings.Divisor()); }

// A free cell is one the solver may still move. A zero Value never counts, so zero cells never add
// to an equation's free cells.
bool TBalanceSolver::IsFree(const TBalanceCell& cell) const
{
    return !cell.Settled && cell.Adjust && cell.Swoption != kSwFalse && cell.Value != 0;
}

// A value may replace the pending one only if two things hold. It must not take the sign opposite
// to the original Value. It must also stay within the cell's bound, allowing a millionth of a step
// either way.
bool TBalanceSolver::CanHold(const TBalanceCell& cell, double value) const
{
    if (Opposite(value, cell.Value)) return false;
    const double slack = m_step * 1e-6;
    if (cell.BoundKind == kBoundLower && value < cell.BoundValue - slack) return false;
    if (cell.BoundKind == kBoundUpper && value > cell.BoundValue + slack) return false;
    return true;
}

void TBalanceSolver::Initialise()
{
    // A BalanceOrder of 0 means not yet ordered. SolveSingleFree numbers rows from 1 onwards.
    m_order = 0;
    for (TBalanceCell& cell : m_cells) {
        // Every cell starts settled and unbounded; only the cells below are freed.
        cell.Settled = true;
        cell.BalanceOrder = 0;
        cell.BoundKind = kBoundNone;
        cell.BoundValue = 0;
        // Only numeric, adjustable, non-empty, nonzero cells are candidates. kSwFalse ones are
        // rounded at once and stay settled. The others stay unsettled, with no text, until they
        // are solved.
        if (cell.Numeric && cell.Adjust && !cell.Empty() && cell.Value != 0) {
            if (cell.Swoption == kSwFalse) {
                Round(cell);
            } else {
                cell.Settled = false;
                cell.PendingText.clear();
            }
        } else {
            // All other cells pass through unchanged, text included.
            cell.PendingValue = cell.Value;
            cell.PendingText = cell.Text;
        }
    }
    MakeTexts();
}

void TBalanceSolver::AddEquation(TEquation equation)
{
    // A deleted equation is stored but not counted as live.
    if (!equation.Deleted) ++m_live;
    m_rows.push_back(std::move(equation));
}

int TBalanceSolver::EquationCount() const { return m_live; }

void TBalanceSolver::RoundUnsettled()
{
    // Unsettled, unbounded cells get their plain rounded value. A bounded cell keeps the pending
    // value its bound gave it.
    for (TBalanceCell& cell : m_cells)
        if (cell.Numeric && !cell.Settled && cell.BoundKind == kBoundNone) Round(cell);
    MakeTexts();
}

void TBalanceSolver::RoundAll()
{
    // Every numeric adjustable cell is rounded, whatever its Settled or Swoption. All other cells
    // pass through.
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
    MakeTexts();
}

namespace {

int Intern(std::unordered_map<std::string_view, int>& ids, std::string_view key, int first = 0)
{
    // A new key gets first plus the map's size before insertion, so ids run on from first without
    // gaps, and a known key keeps its id. The map holds views only, so the texts must live as long
    // as it does.
    return ids.emplace(key, first + static_cast<int>(ids.size())).first->second;
}

// The places of the texts in stable sorted order.
std::vector<int> KeyOrder(const std::vector<std::string_view>& texts)
{
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so equal texts keep their input order: texts b, a, b give the order 1,
    // 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return texts[static_cast<std::size_t>(a)] < texts[static_cast<std::size_t>(b)];
    });
    return order;
}

// The root of the key's group, paths halved on the way.
int GroupRoot(std::vector<int>& parent, int key)
{
    // Each step points the key at its grandparent before moving on, which shortens later lookups.
    while (parent[static_cast<std::size_t>(key)] != key) {
        int& up = parent[static_cast<std::size_t>(key)];
        up = parent[static_cast<std::size_t>(up)];
        key = up;
    }
    return key;
}

// Joins the groups of the equation's key and of the keys of its cells.
void JoinGroups(std::vector<int>& parent, int rowKey, const TEquation& eq, const std::vector<int>& cellKey)
{
    // The row's key, its target's key and every term's key all end up in one group.
    const int group = GroupRoot(parent, rowKey);
    auto join = [&](int cell) {
        const int other = GroupRoot(parent, cellKey[static_cast<std::size_t>(cell)]);
        // The other group's root is hung under the row's group root.
        if (other != group) parent[static_cast<std::size_t>(other)] = group;
    };
    join(eq.Target);
    for (const TEquationTerm& term : eq.Terms) join(term.Cell);
}

// Per equation the TextKey of its key: its target's key text (cellText) where the key is the target's, else
// one made into store.
template <class CellText>
std::vector<std::string_view> RowTexts(const std::vector<TEquation>& rows,
                                       const std::vector<TBalanceCell>& cells, CellText cellText,
                                       std::deque<std::string>& store)
{
    std::vector<std::string_view> texts;
    texts.reserve(rows.size());
    for (const TEquation& row : rows) {
        const TBalanceCell* target = row.Target >= 0 ? &cells[static_cast<std::size_t>(row.Target)] : nullptr;
        // The target's text is reused only when the row's Key equals the target cell's Key. Texts
        // made into the deque stay in place as more are added, so their views remain valid.
        texts.push_back(target && target->Key == row.Key
                            ? cellText(row.Target)
                            : std::string_view(store.emplace_back(TextKey(row.Key))));
    }
    return texts;
}

const TSolverLayout& NoLayout()
{
    // One empty layout, made once, serves every solver that has no layout, so lookups need no null
    // checks.
    static const TSolverLayout none({}, {});
    return none;
}

}  // namespace

TSolverLayout::TSolverLayout(const std::vector<TBalanceCell>& cells, std::vector<TEquation> equations)
{
    // The texts are the layout's own: the cells it was made from may move or go.
    std::vector<std::string_view> cellText(cells.size());
    // Each cell's key text is made into m_store once, on first need; a null view marks one not
    // made yet.
    auto cellKeyText = [&](int cell) {
        std::string_view& text = cellText[static_cast<std::size_t>(cell)];
        if (text.data() == nullptr)
            text = m_store.emplace_back(cells[static_cast<std::size_t>(cell)].TextOfKey());
        return text;
    };
    // A row keyed like its target views the target's text; other rows have their texts made into
    // m_store.
    const std::vector<std::string_view> texts = RowTexts(equations, cells, cellKeyText, m_store);
    const std::vector<int> order = KeyOrder(texts);
    m_rows.reserve(equations.size());
    m_rowText.reserve(equations.size());
    // The equations are moved in in sorted order, with their texts alongside.
    for (int i : order) {
        m_rows.push_back(std::move(equations[static_cast<std::size_t>(i)]));
        m_rowText.push_back(texts[static_cast<std::size_t>(i)]);
    }
    m_cellKey.assign(cells.size(), -1);
    m_cellFamily.assign(cells.size(), -1);
    // Each cell is named once: it gets a key id and the id of its report's family, both interned
    // in the order the cells are met.
    auto name = [&](int cell) {
        const auto c = static_cast<std::size_t>(cell);
        if (m_cellKey[c] >= 0) return;
        m_cellKey[c] = Intern(m_keyIds, cellKeyText(cell));
        m_cellFamily[c] = Intern(m_familyIds, m_store.emplace_back(TextKey(ReportFamily(cells[c].Report))));
    };
    m_rowKey.resize(m_rows.size());
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const TEquation& row = m_rows[r];
        name(row.Target);
        const std::string_view target = cellText[static_cast<std::size_t>(row.Target)];
        // Where the row's text is the very view of its target's text, the target's id is reused.
        // Otherwise the text is interned, so an equal text gets the same id.
        m_rowKey[r] = m_rowText[r].data() == target.data() && m_rowText[r].size() == target.size()
                          ? m_cellKey[static_cast<std::size_t>(row.Target)]
                          : Intern(m_keyIds, m_rowText[r]);
        for (const TEquationTerm& term : row.Terms) name(term.Cell);
    }
    // This collects the distinct key prefixes, each up to and including its first ->, or the whole
    // key without one. MayHold answers no for any key whose prefix is not among them.
    for (const auto& [key, id] : m_keyIds) {
        const std::size_t arrow = key.find("->");
        const std::string_view prefix = arrow == std::string_view::npos ? key : key.substr(0, arrow + 2);
        if (std::find(m_keyPrefixes.begin(), m_keyPrefixes.end(), prefix) == m_keyPrefixes.end())
            m_keyPrefixes.emplace_back(prefix);
    }
    m_keyGroup.resize(m_keyIds.size());
    std::iota(m_keyGroup.begin(), m_keyGroup.end(), 0);
    // Groups are joined over every row, then flattened so each key maps straight to its root.
    for (std::size_t r = 0; r < m_rows.size(); ++r) JoinGroups(m_keyGroup, m_rowKey[r], m_rows[r], m_cellKey);
    for (std::size_t k = 0; k < m_keyGroup.size(); ++k)
        m_keyGroup[k] = GroupRoot(m_keyGroup, static_cast<int>(k));
}

bool TSolverLayout::MayHold(std::string_view key) const
{
    // A key whose prefix is missing cannot be one of the layout's keys. A yes still needs the real
    // lookup.
    const std::size_t arrow = key.find("->");
    const std::string_view prefix = arrow == std::string_view::npos ? key : key.substr(0, arrow + 2);
    return std::find(m_keyPrefixes.begin(), m_keyPrefixes.end(), prefix) != m_keyPrefixes.end();
}

int TBalanceSolver::InternKey(std::string_view key)
{
    // The layout's ids come first, and the solver's own keys are numbered after them, so one id
    // space covers both. The prefix test skips the hash lookup for keys the layout cannot hold.
    const TSolverLayout& layout = m_layout ? *m_layout : NoLayout();
    if (layout.MayHold(key))
        if (const auto at = layout.m_keyIds.find(key); at != layout.m_keyIds.end()) return at->second;
    return Intern(m_keyIds, key, static_cast<int>(layout.m_keyIds.size()));
}

int TBalanceSolver::InternFamily(std::string_view family)
{
    const TSolverLayout& layout = m_layout ? *m_layout : NoLayout();
    const auto at = layout.m_familyIds.find(family);
    if (at != layout.m_familyIds.end()) return at->second;
    if (const auto own = m_familyIds.find(family); own != m_familyIds.end()) return own->second;
    // The family text is copied into m_keyStore, because the map keeps only a view and the
    // argument may be a temporary.
    return Intern(m_familyIds, m_keyStore.emplace_back(family), static_cast<int>(layout.m_familyIds.size()));
}

int TBalanceSolver::FamilyOf(const std::string& reportName) const
{
    // The result is -1 when the family is in neither map, so no cell's family matches it.
    const std::string family = TextKey(ReportFamily(reportName));
    const TSolverLayout& layout = m_layout ? *m_layout : NoLayout();
    if (const auto at = layout.m_familyIds.find(family); at != layout.m_familyIds.end()) return at->second;
    const auto at = m_familyIds.find(family);
    return at == m_familyIds.end() ? -1 : at->second;
}

void TBalanceSolver::Index()
{
    // The equations in key order; CompareText orders texts as their TextKeys compare. The layout's are in
    // that order already: the added ones are sorted and merged with them, the layout's first among equal
    // keys, as they were stated first.
    // Keys are viewed where they are kept (a cell's KeyText) and made into m_keyStore otherwise.
    const TSolverLayout& layout = m_layout ? *m_layout : NoLayout();
    // Everything keyed by the solver's own ids is rebuilt: its stored texts, its key ids and its
    // family ids.
    m_keyStore.clear();
    m_keyIds.clear();
    // Room is reserved for the keys of the cells beyond the layout's.
    m_keyIds.reserve(m_cells.size() - std::min(m_cells.size(), layout.CellCount()));
    m_familyIds.clear();
    // A cell's KeyText is viewed in place. Without one, the key is made into m_keyStore, whose
    // deque keeps earlier texts where they are.
    auto keyOf = [&](const TBalanceCell& cell) -> std::string_view {
        return cell.KeyText.empty() ? m_keyStore.emplace_back(TextKey(cell.Key))
                                    : std::string_view(cell.KeyText);
    };
    std::vector<std::string_view> cellText(m_cells.size());
    auto cellKeyText = [&](int cell) {
        std::string_view& text = cellText[static_cast<std::size_t>(cell)];
        if (text.data() == nullptr) text = keyOf(m_cells[static_cast<std::size_t>(cell)]);
        return text;
    };
    std::vector<std::string_view> ownText = RowTexts(m_rows, m_cells, cellKeyText, m_keyStore);
    {
        // The added equations are sorted by text in the same stable way as the layout's.
        const std::vector<int> order = KeyOrder(ownText);
        std::vector<TEquation> rows;
        std::vector<std::string_view> texts;
        rows.reserve(m_rows.size());
        texts.reserve(m_rows.size());
        for (int i : order) {
            rows.push_back(std::move(m_rows[static_cast<std::size_t>(i)]));
            texts.push_back(ownText[static_cast<std::size_t>(i)]);
        }
        m_rows = std::move(rows);
        ownText = std::move(texts);
    }

    const std::size_t kept = layout.m_rows.size(), own = m_rows.size(), n = kept + own;
    m_eq.clear();
    m_eq.reserve(n);
    m_rowText.clear();
    m_rowText.reserve(n);
    m_rowKey.assign(n, -1);
    std::vector<int> ownAt;  // the places of the added equations
    ownAt.reserve(own);
    // Two sorted lists are merged. A layout row goes first unless the added row's text is strictly
    // below it, so layout texts a, c and added texts b, c give a, b, c from the layout, then c
    // added.
    for (std::size_t i = 0, j = 0; i < kept || j < own;) {
        if (j == own || (i < kept && !(ownText[j] < layout.m_rowText[i]))) {
            m_rowKey[m_eq.size()] = layout.m_rowKey[i];
            // m_eq points into the layout's rows and into m_rows, so m_rows must not be resized
            // while m_eq is in use.
            m_eq.push_back(&layout.m_rows[i]);
            m_rowText.push_back(layout.m_rowText[i]);
            ++i;
        } else {
            ownAt.push_back(static_cast<int>(m_eq.size()));
            m_eq.push_back(&m_rows[j]);
            m_rowText.push_back(ownText[j]);
            ++j;
        }
    }
    m_done.assign(n, 0);
    m_deleted.assign(n, 0);
    for (std::size_t r = 0; r < n; ++r) {
        // Done and Deleted are copied, so solving marks its own flags and leaves the equations'
        // flags alone.
        m_done[r] = m_eq[r]->Done ? 1 : 0;
        m_deleted[r] = m_eq[r]->Deleted ? 1 : 0;
    }

    m_cellKey.assign(m_cells.size(), -1);
    m_cellFamily.assign(m_cells.size(), -1);
    // The layout's cells must be the first cells of m_cells, because their key and family ids are
    // copied onto those places.
    if (layout.CellCount() > m_cells.size())
        throw std::logic_error("the layout's cells are not among the cells");
    std::copy(layout.m_cellKey.begin(), layout.m_cellKey.end(), m_cellKey.begin());
    std::copy(layout.m_cellFamily.begin(), layout.m_cellFamily.end(), m_cellFamily.begin());
    // Cells of one report share its family: the last report's family is kept at hand.
    const std::string* lastReport = nullptr;
    int lastFamily = -1;
    // Names an added cell unless it already has ids. The family is looked up again only when the
    // report differs from the previous cell's.
    auto name = [&](int cell) {
        const auto c = static_cast<std::size_t>(cell);
        if (m_cellKey[c] >= 0) return;
        m_cellKey[c] = InternKey(cellKeyText(cell));
        if (!lastReport || *lastReport != m_cells[c].Report) {
            lastReport = &m_cells[c].Report;
            lastFamily = InternFamily(TextKey(ReportFamily(*lastReport)));
        }
        m_cellFamily[c] = lastFamily;
    };
    for (int at : ownAt) {
        const auto r = static_cast<std::size_t>(at);
        const TEquation& row = *m_eq[r];
        name(row.Target);
        // Mostly the row's key is its target's, viewed in the same place: no need to look it up.
        const std::string_view target = cellText[static_cast<std::size_t>(row.Target)];
        m_rowKey[r] = m_rowText[r].data() == target.data() && m_rowText[r].size() == target.size()
                          ? m_cellKey[static_cast<std::size_t>(row.Target)]
                          : InternKey(m_rowText[r]);
        for (const TEquationTerm& term : row.Terms) name(term.Cell);
    }

    // Distinct free cells per equation; `mark` tells a cell already counted for the equation.
    std::vector<int> mark(m_cells.size(), -1), perCell(m_cells.size() + 1, 0);
    m_freeCount.assign(n, 0);
    auto eachDistinctFree = [&](std::size_t r, auto&& visit) {
        const TEquation& row = *m_eq[r];
        auto look = [&](int cell) {
            const auto c = static_cast<std::size_t>(cell);
            // A cell counts once per row even if it is both target and term, or listed twice.
            // Cells that are not free are skipped.
            if (mark[c] == static_cast<int>(r) || !IsFree(m_cells[c])) return;
            mark[c] = static_cast<int>(r);
            visit(cell);
        };
        look(row.Target);
        for (const TEquationTerm& term : row.Terms) look(term.Cell);
    };
    // The first pass counts each row's free cells. It also counts, per cell, the rows it is free
    // in, stored one place further on.
    for (std::size_t r = 0; r < n; ++r)
        eachDistinctFree(r, [&](int cell) {
            ++m_freeCount[r];
            ++perCell[static_cast<std::size_t>(cell) + 1];
        });
    // Prefix sums turn those counts into start offsets: cell c's rows lie in m_rowsOf from
    // m_rowsAt[c] up to m_rowsAt[c + 1]. For example, counts 2, 0, 1 become offsets 0, 2, 2, 3.
    std::partial_sum(perCell.begin(), perCell.end(), perCell.begin());
    m_rowsAt = perCell;
    m_rowsOf.assign(static_cast<std::size_t>(m_rowsAt.back()), -1);
    std::fill(mark.begin(), mark.end(), -1);
    // The second pass fills in the rows, using perCell as each cell's insertion cursor. mark was
    // reset, so the same distinct cells are visited.
    for (std::size_t r = 0; r < n; ++r)
        eachDistinctFree(r, [&](int cell) {
            m_rowsOf[static_cast<std::size_t>(perCell[static_cast<std::size_t>(cell)]++)] = static_cast<int>(r);
        });

    m_ready.Reset(n);
    m_solved.clear();
    // m_nextRow is a skip list over deleted rows. A live row points to itself, a deleted row
    // points onward, and the extra place n ends every chase.
    m_nextRow.resize(n + 1);
    for (std::size_t r = 0; r <= n; ++r) m_nextRow[r] = static_cast<int>(r);
    // Rows already done go to m_solved, to be deleted by the next Propagate(true). Live rows with
    // at most one free cell are ready.
    for (std::size_t r = 0; r < n; ++r) {
        if (m_deleted[r])
            m_nextRow[r] = static_cast<int>(r) + 1;
        else if (m_done[r])
            m_solved.push_back(static_cast<int>(r));
        else if (m_freeCount[r] <= 1)
            m_ready.Insert(static_cast<int>(r));
    }
    // Each key keeps a list of its forest nodes, over the ids of both the layout and the solver.
    const std::size_t keys = layout.m_keyIds.size() + m_keyIds.size();
    m_firstOfKey.assign(keys, -1);
    m_lastOfKey.assign(keys, -1);
    m_usedKeys.clear();

    // The groups of keys linked by equations: a tree of equations never leaves its group. The layout's
    // equations have joined theirs.
    m_keyGroup.resize(keys);
    // The layout's keys arrive already flattened, and each added key starts as its own group.
    std::copy(layout.m_keyGroup.begin(), layout.m_keyGroup.end(), m_keyGroup.begin());
    std::iota(m_keyGroup.begin() + static_cast<std::ptrdiff_t>(layout.m_keyGroup.size()), m_keyGroup.end(),
              static_cast<int>(layout.m_keyGroup.size()));
    for (int at : ownAt) {
        const auto r = static_cast<std::size_t>(at);
        JoinGroups(m_keyGroup, m_rowKey[r], *m_eq[r], m_cellKey);
    }
    // Groups numbered from 0 in the order of their first keys.
    for (std::size_t k = 0; k < m_keyGroup.size(); ++k)
        m_keyGroup[k] = GroupRoot(m_keyGroup, static_cast<int>(k));
    // Groups are renumbered densely from 0 in the order their first keys appear, so a group id
    // indexes m_choices.
    std::vector<int> number(m_keyGroup.size(), -1);
    int groups = 0;
    for (int& group : m_keyGroup) {
        int& id = number[static_cast<std::size_t>(group)];
        if (id < 0) id = groups++;
        group = id;
    }
    m_groupChanged.assign(static_cast<std::size_t>(groups), 0);
    m_choices.clear();
    m_choices.resize(static_cast<std::size_t>(groups));
    m_choiceReport.clear();
    // Cached root choices and the cached candidate search start over.
    m_groupStamp = 0;
    m_selectValid = false;
}

void TBalanceSolver::Changed(int cell)
{
    const auto c = static_cast<std::size_t>(cell);
    // Marks the group of the cell's key as changed, so BalanceTree picks that group's root again.
    // A cell with no key, or a call before Index, marks nothing.
    if (c < m_cellKey.size() && m_cellKey[c] >= 0)
        m_groupChanged[static_cast<std::size_t>(m_keyGroup[static_cast<std::size_t>(m_cellKey[c])])] = 1;
}

void TBalanceSolver::Settle(int cell)
{
    TBalanceCell& c = m_cells[static_cast<std::size_t>(cell)];
    // Settling is done once; later calls do nothing.
    if (c.Settled) return;
    const bool wasFree = IsFree(c);
    c.Settled = true;
    Changed(cell);
    // Only a cell that was free was counted in free counts, and before Index there are no counts
    // to lower.
    if (!wasFree || m_rowsAt.empty()) return;
    const auto at = static_cast<std::size_t>(cell);
    for (int k = m_rowsAt[at]; k < m_rowsAt[at + 1]; ++k) {
        const int r = m_rowsOf[static_cast<std::size_t>(k)];
        const auto row = static_cast<std::size_t>(r);
        // Each row of the cell loses one free cell, and a live, unsolved row left with one or none
        // becomes ready.
        if (--m_freeCount[row] <= 1 && !m_done[row] && !m_deleted[row]) m_ready.Insert(r);
    }
}

void TBalanceSolver::Delete(int row)
{
    char& deleted = m_deleted[static_cast<std::size_t>(row)];
    // Deleting twice does not lower the live count twice.
    if (deleted) return;
    deleted = 1;
    --m_live;
    // The row now points past itself, so NextLive skips it.
    m_nextRow[static_cast<std::size_t>(row)] = row + 1;
}

int TBalanceSolver::NextLive(int row)
{
    // Follows the pointers to the first live row at or after `row`, then points every row passed
    // straight at it. With rows 3 and 4 deleted, NextLive(3) gives 5 and leaves both rows pointing
    // at 5.
    int at = row;
    while (m_nextRow[static_cast<std::size_t>(at)] != at) at = m_nextRow[static_cast<std::size_t>(at)];
    while (row != at) {
        const int next = m_nextRow[static_cast<std::size_t>(row)];
        m_nextRow[static_cast<std::size_t>(row)] = at;
        row = next;
    }
    return at;
}

void TBalanceSolver::Propagate(bool deleteSolved)
{
    // Passes from the last equation to the first, as long as one solves a cell: an equation made ready by
    // a cell settled in the pass comes in this pass when it lies further on, in the next one otherwise.
    if (deleteSolved) {
        // When asked, the rows solved since the last call are deleted first.
        for (int row : m_solved) Delete(row);
        m_solved.clear();
    }
    int pass = INT_MAX;
    while (!m_ready.Empty()) {
        // Takes the highest ready row below the last one taken. When none lies below, the pass is
        // over and the next starts from the top.
        const int r = m_ready.TakeBelow(pass);
        if (r < 0) {
            pass = INT_MAX;
            continue;
        }
        pass = r;
        const auto at = static_cast<std::size_t>(r);
        // A row can be ready again after being dealt with; such entries are dropped.
        if (m_done[at] || m_deleted[at]) continue;
        m_done[at] = 1;
        if (deleteSolved)
            Delete(r);
        else
            m_solved.push_back(r);
        // Solving may settle a cell and so make further rows ready.
        SolveSingleFree(*m_eq[at]);
    }
}

void TBalanceSolver::SolveSingleFree(const TEquation& row)
{
    // The target is checked before the terms, and the first free cell found is solved for. A row
    // with no free cell stays done but changes nothing.
    int free = IsFree(m_cells[static_cast<std::size_t>(row.Target)]) ? row.Target : -1;
    for (std::size_t k = 0; free < 0 && k < row.Terms.size(); ++k)
        if (IsFree(m_cells[static_cast<std::size_t>(row.Terms[k].Cell)])) free = row.Terms[k].Cell;
    if (free < 0) return;

    const double step = m_step;
    TBalanceCell& u = m_cells[static_cast<std::size_t>(free)];
    // A bounded cell keeps the value its bound set; any other cell starts from its rounded value.
    if (u.BoundKind == kBoundNone) Round(u);
    double sum = 0;
    for (const TEquationTerm& term : row.Terms)
        sum += term.Minus ? -m_cells[term.Cell].PendingValue : m_cells[term.Cell].PendingValue;
    // A row with two or more terms gives its not-yet-ordered terms one new order number, which
    // root choice uses later.
    if (row.Terms.size() > 1) {
        ++m_order;
        for (const TEquationTerm& term : row.Terms)
            if (m_cells[term.Cell].BalanceOrder == 0) {
                m_cells[term.Cell].BalanceOrder = m_order;
                Changed(term.Cell);
            }
    }
    const double target = m_cells[row.Target].PendingValue;
    // r is the value the free cell must take. With the target free, it is the signed sum: T = A +
    // B with A = 3.00 and B = 4.00 gives 7.00.
    double r = sum;
    bool direct = true;
    if (free != row.Target) {
        const auto term = std::find_if(row.Terms.begin(), row.Terms.end(),
                                       [&](const TEquationTerm& t) { return t.Cell == free; });
        // For a minus term, T = S - u gives u = S - T, and the relation keeps its direction. For a
        // plus term, T = S + u gives u = T - S, and a < or > on the row turns round for u.
        if (term->Minus) {
            r = u.PendingValue + sum - target;
        } else {
            r = u.PendingValue + target - sum;
            direct = false;
        }
    }
    r = RoundTo(m_settings.Decimals, r);
    if (Opposite(r, u.Value)) return;  // the solution would flip the cell's sign: dropped
    const std::string& op = row.Operator;
    // A strict relation on u becomes an inclusive one by one step: u > r means u >= r + step, and
    // u < r means u <= r - step.
    if (op == ">" || op == "<") r += ((direct && op == ">") || (!direct && op == "<")) ? step : -step;
    if (op == "=") {
        // An equality settles the cell at r and drops any bound it had.
        Settle(free);
        u.BoundKind = kBoundNone;
        SetPending(u, r);
        return;
    }
    // Any other operator containing < or > sets a bound instead. The cell stays unsettled, and its
    // pending value moves onto the bound only if it lies beyond it.
    const bool upper = (direct && HasChar(op, '<')) || (!direct && HasChar(op, '>'));
    u.BoundKind = upper ? kBoundUpper : kBoundLower;
    u.BoundValue = RoundTo(m_settings.Decimals, r);
    if (upper ? u.PendingValue > u.BoundValue : u.PendingValue < u.BoundValue) SetPending(u, u.BoundValue);
}

bool TBalanceSolver::Better(const TEquation& a, const TEquation& b) const
{
    // An = equation beats any other operator. Next, more settled terms wins. If neither has any,
    // more terms wins. With equal settled counts, fewer unsettled terms wins. Terms are counted as
    // listed.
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

std::vector<int> TBalanceSolver::SelectCandidates(const std::string& report)
{
    std::vector<int> rows;
    // The report's family and first equation are found once per report: the order stays while Solve runs.
    if (!m_selectValid || m_selectReport != report) {
        m_selectReport = report;
        m_selectFamily = FamilyOf(report);
        const std::string key = TextKey(report);
        // m_rowText is sorted, so the report's equations begin at the first text not below the
        // report's TextKey.
        m_selectStart =
            static_cast<int>(std::lower_bound(m_rowText.begin(), m_rowText.end(), key) - m_rowText.begin());
        m_selectValid = true;
    }
    const int family = m_selectFamily;
    const int n = static_cast<int>(m_eq.size());
    int at = m_selectStart;
    int best = -1;
    // Only live rows are visited, through NextLive; done rows are passed over.
    for (at = NextLive(at); at < n; at = NextLive(at + 1)) {
        const TEquation& row = *m_eq[static_cast<std::size_t>(at)];
        if (m_done[static_cast<std::size_t>(at)]) continue;
        // The run ends at the first live row whose target belongs to another report family.
        if (m_cellFamily[static_cast<std::size_t>(row.Target)] != family) break;
        // Rows of one key lie together. From each run the Better row is kept, giving one candidate
        // per key, in key order.
        if (best >= 0 && m_rowKey[static_cast<std::size_t>(best)] == m_rowKey[static_cast<std::size_t>(at)]) {
            if (Better(row, *m_eq[static_cast<std::size_t>(best)])) best = at;
            continue;
        }
        if (best >= 0) rows.push_back(best);
        best = at;
    }
    if (best >= 0) rows.push_back(best);
    return rows;
}

template <class Visit>
void TBalanceSolver::Walk(int root, Visit visit)
{
    // Each node once: sum formulas may refer to each other in a cycle.
    if (m_seen.size() < m_nodes.size()) m_seen.resize(m_nodes.size(), 0);
    // A new walk number marks this walk's nodes without clearing m_seen between walks.
    const int walk = ++m_walk;
    std::vector<int>& stack = m_walkStack;
    stack.assign(1, root);
    while (!stack.empty()) {
        const int node = stack.back();
        stack.pop_back();
        int& seen = m_seen[static_cast<std::size_t>(node)];
        if (seen == walk) continue;
        seen = walk;
        const TNode& n = m_nodes[static_cast<std::size_t>(node)];
        visit(n);
        // Children are pushed in order, so they are visited last first.
        for (int k = n.FirstChild; k < n.EndChild; ++k)
            stack.push_back(m_children[static_cast<std::size_t>(k)].Node);
    }
}

void TBalanceSolver::BuildForest(int family, const std::vector<int>& rows)
{
    // Node kinds: 0 is a term not yet carrying an equation, and 1 is a term that carries its own
    // equation below it. 2 is a target that no term has taken, so it may be a root.
    m_nodes.clear();
    m_children.clear();
    // Only the keys used last time are reset. m_lastOfKey is read only once m_firstOfKey is set,
    // so it needs no reset.
    for (int key : m_usedKeys) m_firstOfKey[static_cast<std::size_t>(key)] = -1;
    m_usedKeys.clear();
    // Adds a node and links it at the end of its key's list through NextSameKey.
    auto make = [&](int key, int cell, int kind, int row) {
        const int node = static_cast<int>(m_nodes.size());
        m_nodes.push_back(TNode{key, cell, kind, row, 0, 0, -1});
        const auto k = static_cast<std::size_t>(key);
        if (m_firstOfKey[k] < 0) {
            m_firstOfKey[k] = node;
            m_usedKeys.push_back(key);
        } else {
            m_nodes[static_cast<std::size_t>(m_lastOfKey[k])].NextSameKey = node;
        }
        m_lastOfKey[k] = node;
        return node;
    };
    auto ofFamily = [&](int cell) { return m_cellFamily[static_cast<std::size_t>(cell)] == family; };
    std::vector<TChild>& children = m_termScratch;
    for (int row : rows) {
        const TEquation& eq = *m_eq[static_cast<std::size_t>(row)];
        const int key = m_rowKey[static_cast<std::size_t>(row)];
        int target = -1;
        // A row whose key already has an unsettled term node of kind 0 takes that node over,
        // making it kind 1 with the row. Otherwise the row gets a new kind-2 node.
        for (int at = m_firstOfKey[static_cast<std::size_t>(key)]; at >= 0;
             at = m_nodes[static_cast<std::size_t>(at)].NextSameKey) {
            TNode& node = m_nodes[static_cast<std::size_t>(at)];
            if (node.Kind == 0 && !m_cells[static_cast<std::size_t>(node.Cell)].Settled) {
                target = at;
                node.Kind = 1;
                node.Row = row;
                break;
            }
        }
        if (target < 0) target = make(key, eq.Target, 2, row);
        // A node's terms are made in one go, right after it: they lie together in m_children.
        children.clear();
        for (const TEquationTerm& term : eq.Terms) {
            const int termKey = m_cellKey[static_cast<std::size_t>(term.Cell)];
            int child = -1;
            // A term that is settled and of the report's family stays a leaf. Any other term takes
            // over a waiting kind-2 node of its key, hanging that equation's tree under this row.
            if (!(m_cells[static_cast<std::size_t>(term.Cell)].Settled && ofFamily(term.Cell)))
                for (int at = m_firstOfKey[static_cast<std::size_t>(termKey)]; at >= 0;
                     at = m_nodes[static_cast<std::size_t>(at)].NextSameKey)
                    if (m_nodes[static_cast<std::size_t>(at)].Kind == 2) {
                        child = at;
                        m_nodes[static_cast<std::size_t>(at)].Kind = 1;
                        break;
                    }
            if (child < 0) child = make(termKey, term.Cell, 0, -1);
            children.push_back({child, term.Minus});
        }
        // The target node is looked up again here, because make may have grown m_nodes.
        TNode& t = m_nodes[static_cast<std::size_t>(target)];
        t.FirstChild = static_cast<int>(m_children.size());
        m_children.insert(m_children.end(), children.begin(), children.end());
        t.EndChild = static_cast<int>(m_children.size());
    }
}

int TBalanceSolver::CountNodes(int root, bool unsettledOnly)
{
    int n = 0;
    // Counts nodes reachable from root, each once; with unsettledOnly, only those whose cells are
    // unsettled.
    Walk(root, [&](const TNode& node) {
        if (!unsettledOnly || !m_cells[static_cast<std::size_t>(node.Cell)].Settled) ++n;
    });
    return n;
}

template <class Count>
bool TBalanceSolver::BetterRoot(TRootChoice& a, TRootChoice& b, Count count)
{
    const TBalanceCell& x = m_cells[static_cast<std::size_t>(a.Cell)];
    const TBalanceCell& y = m_cells[static_cast<std::size_t>(b.Cell)];
    // A settled root beats an unsettled one. Between settled roots, having a balance order wins,
    // then the lower order, then fewer unsettled nodes. Between unsettled roots, the bigger tree
    // wins. count supplies the node counts, either walked or cached.
    if (x.Settled != y.Settled) return x.Settled;
    if (x.Settled) {
        if ((x.BalanceOrder != 0) != (y.BalanceOrder != 0)) return x.BalanceOrder != 0;
        if (x.BalanceOrder != y.BalanceOrder) return x.BalanceOrder < y.BalanceOrder;
        return count(a, true) < count(b, true);
    }
    return count(a, false) > count(b, false);
}

TBalanceSolver::TRootChoice TBalanceSolver::ChooseRoot(int family)
{
    // The first of the best roots in the order made; the node counts are asked for only on a tie.
    auto count = [&](TRootChoice& c, bool unsettledOnly) { return CountNodes(c.Node, unsettledOnly); };
    TRootChoice best;
    for (int node = 0; node < static_cast<int>(m_nodes.size()); ++node) {
        const TNode& candidate = m_nodes[static_cast<std::size_t>(node)];
        // Only kind-2 nodes of the family can be roots. A later node replaces the best only when
        // strictly better, so ties keep the first.
        if (candidate.Kind != 2 || m_cellFamily[static_cast<std::size_t>(candidate.Cell)] != family) continue;
        TRootChoice c{node, candidate.Cell, candidate.Row, -1, -1};
        if (best.Node < 0 || BetterRoot(c, best, count)) best = c;
    }
    return best;
}

void TBalanceSolver::BalanceTree(const std::string& report, const std::vector<int>& rows)
{
    // The candidates make a forest whose trees lie each within one group of equations linked by their
    // cells (m_keyGroup); balancing a tree settles cells of its own group only. So a group's best root is
    // kept until a cell of the group changes or its candidates do, and the best of the groups' best roots,
    // the first made on a tie, is the one the whole forest would give.
    const int family = FamilyOf(report);
    // Cached choices belong to one report, and a new report drops them all.
    if (m_choiceReport != report) {
        m_choiceReport = report;
        for (TGroupChoice& g : m_choices) g.Valid = false;
    }
    std::vector<int>& groups = m_groupList;
    groups.clear();
    // The stamp tells which groups were met in this call. Each group's candidate list is cleared
    // once, and groups are listed once, in the order of their first candidate.
    const int stamp = ++m_groupStamp;
    for (int row : rows) {
        const int g = m_keyGroup[static_cast<std::size_t>(m_rowKey[static_cast<std::size_t>(row)])];
        TGroupChoice& choice = m_choices[static_cast<std::size_t>(g)];
        if (choice.Stamp != stamp) {
            choice.Stamp = stamp;
            choice.Candidates.clear();
            groups.push_back(g);
        }
        choice.Candidates.push_back(row);
    }
    std::vector<TRootChoice>& roots = m_rootScratch;
    roots.clear();
    int built = -1;  // the group whose forest m_nodes holds
    for (int g : groups) {
        TGroupChoice& choice = m_choices[static_cast<std::size_t>(g)];
        // A group's root is chosen again when the group has no valid choice, one of its cells
        // changed, or its candidate rows differ from those last used.
        if (!choice.Valid || m_groupChanged[static_cast<std::size_t>(g)] || choice.Rows != choice.Candidates) {
            choice.Rows = choice.Candidates;
            BuildForest(family, choice.Rows);
            built = g;
            choice.Root = ChooseRoot(family);
            if (choice.Root.Node >= 0) {
                // Both counts in one walk, kept for comparing with other groups' roots.
                choice.Root.Unsettled = choice.Root.All = 0;
                Walk(choice.Root.Node, [&](const TNode& node) {
                    ++choice.Root.All;
                    if (!m_cells[static_cast<std::size_t>(node.Cell)].Settled) ++choice.Root.Unsettled;
                });
            }
            choice.Valid = true;
            m_groupChanged[static_cast<std::size_t>(g)] = 0;
        }
        if (choice.Root.Node >= 0) roots.push_back(choice.Root);
    }
    // If no group has a root, the candidates are deleted so the report's loop can move on.
    if (roots.empty()) {
        for (int row : rows) Delete(row);
        return;
    }
    // Roots are made in the order of the rows that state them.
    std::sort(roots.begin(), roots.end(),
              [](const TRootChoice& a, const TRootChoice& b) { return a.Row < b.Row; });
    auto counted = [](TRootChoice& c, bool unsettledOnly) { return unsettledOnly ? c.Unsettled : c.All; };
    // The roots' cached counts replace fresh walks here.
    TRootChoice best = roots.front();
    for (std::size_t i = 1; i < roots.size(); ++i)
        if (BetterRoot(roots[i], best, counted)) best = roots[i];

    const int group = m_keyGroup[static_cast<std::size_t>(m_rowKey[static_cast<std::size_t>(best.Row)])];
    int root = -1;
    // m_nodes holds the forest of the group built last. For any other group, the forest is built
    // again and the root found by its row.
    if (group == built)
        root = best.Node;
    else
        BuildForest(family, m_choices[static_cast<std::size_t>(group)].Rows);
    // The balance below changes this group's cells, so its choice must be made again next time.
    m_choices[static_cast<std::size_t>(group)].Valid = false;
    for (int node = 0; node < static_cast<int>(m_nodes.size()) && root < 0; ++node)
        if (m_nodes[static_cast<std::size_t>(node)].Kind == 2 &&
            m_nodes[static_cast<std::size_t>(node)].Row == best.Row)
            root = node;
    std::vector<int> path;
    BalanceNode(root, path);
    std::vector<int> done;
    // Every equation in the balanced tree is deleted, the root's included.
    Walk(root, [&](const TNode& n) {
        if (n.Row >= 0) done.push_back(n.Row);
    });
    for (int row : done) Delete(row);
}

void TBalanceSolver::BalanceNode(int node, std::vector<int>& path)
{
    // Sum formulas may refer to each other in a cycle: a node met again on the way down ends the walk.
    if (std::find(path.begin(), path.end(), node) != path.end()) return;
    path.push_back(node);
    const TNode& n = m_nodes[static_cast<std::size_t>(node)];
    const TEquation& eq = *m_eq[static_cast<std::size_t>(n.Row)];
    const std::string& op = eq.Operator;
    TBalanceCell& t = m_cells[static_cast<std::size_t>(n.Cell)];
    // The target's order is cleared and its group marked changed.
    t.BalanceOrder = 0;
    Changed(n.Cell);
    if (!t.Settled && t.BoundKind == kBoundNone) Round(t);
    // d starts as the target and ends as the target minus the signed sum of the terms, so a minus
    // term adds its value.
    double d = t.PendingValue;
    // The terms' nested equations are walked after this one is done with the scratch list.
    std::vector<TAdjustable>& adjustable = m_adjustable;
    adjustable.clear();
    for (int k = n.FirstChild; k < n.EndChild; ++k) {
        const TChild& child = m_children[static_cast<std::size_t>(k)];
        const TNode& term = m_nodes[static_cast<std::size_t>(child.Node)];
        TBalanceCell& c = m_cells[static_cast<std::size_t>(term.Cell)];
        // Unsettled terms are rounded, kept as adjustable and settled at once, which can make
        // other rows ready.
        if (!c.Settled) {
            if (c.BoundKind == kBoundNone) Round(c);
            adjustable.push_back({term.Cell, child.Minus});
            Settle(term.Cell);
        }
        d += child.Minus ? c.PendingValue : -c.PendingValue;
    }
    // d is rounded two places finer than the cells, then snapped, so binary noise does not count
    // as a difference.
    d = Snap(RoundTo(m_settings.Decimals + 2, d));
    const double step = m_step;
    // A d that already meets the operator needs nothing. Otherwise a strict operator asks for one
    // step more. For example, d = 0 under > becomes -step, so the terms' sum goes down a step and
    // the target ends one step above it.
    if ((d > 0 && HasChar(op, '>')) || (d < 0 && HasChar(op, '<')) || (d == 0 && HasChar(op, '=')))
        d = 0;
    else if (op == ">")
        d -= step;
    else if (op == "<")
        d += step;
    if (d != 0) {
        const int sign = d > 0 ? 1 : -1;
        // Only terms that can move one step the needed way stay. A plus term moves with d's sign,
        // and a minus term moves against it.
        adjustable.erase(std::remove_if(adjustable.begin(), adjustable.end(),
                                        [&](const TAdjustable& a) {
                                            const TBalanceCell& c = m_cells[a.Cell];
                                            return !CanHold(c,
                                                            c.PendingValue + (a.Minus ? -sign : sign) * step);
                                        }),
                         adjustable.end());
        if (adjustable.empty()) {
            // With no term able to move, the target itself takes the difference, if it is
            // unsettled and can hold the new value.
            if (!t.Settled && CanHold(t, t.PendingValue - d)) SetPending(t, t.PendingValue - d);
        } else {
            Distribute(adjustable, d);
        }
    }
    // Settling the target, then propagating without deleting, solves the equations left with one
    // free cell. Their deletion waits for the next Propagate(true).
    Settle(n.Cell);
    Propagate(false);
    // Kind-1 children carry their own equations and are balanced next, depth first.
    for (int k = n.FirstChild; k < n.EndChild; ++k) {
        const int child = m_children[static_cast<std::size_t>(k)].Node;
        if (m_nodes[static_cast<std::size_t>(child)].Kind == 1) BalanceNode(child, path);
    }
    path.pop_back();
}

long long TBalanceSolver::SpreadEvenly(const std::vector<TAdjustable>& cells, long long units, int sign)
{
    const double step = m_step;
    const long long n = static_cast<long long>(cells.size());
    long long left = units;
    while (left > 0 && n > 0) {
        // Served from the end; the first `rest` cells that take a share take one step more. A cell whose
        // sign or bound would break is skipped and the next one is served in its place.
        const long long per = left / n, rest = left % n;
        long long given = 0, accepted = 0;
        for (long long k = 0; k < n && given < left; ++k) {
            const TAdjustable& a = cells[static_cast<std::size_t>(n - 1 - k)];
            // For 5 units over 3 cells, per is 1 and rest is 2: the last two cells take 2 each and
            // the first takes 1. For 2 units over 3 cells, the last two take 1 each and the loop
            // stops at the first, whose share is 0.
            const long long steps = std::min(per + (accepted < rest ? 1 : 0), left - given);
            if (steps <= 0) break;
            TBalanceCell& c = m_cells[a.Cell];
            const double value = c.PendingValue + (a.Minus ? -sign : sign) * static_cast<double>(steps) * step;
            if (!CanHold(c, value)) continue;
            SetPending(c, value);
            given += steps;
            ++accepted;
        }
        // Another round spreads what the skipped cells left over all the cells again.
        left -= given;
        if (given == 0) break;  // nothing could be given: the rest stays unbalanced
    }
    // Returns the units that could not be given.
    return left;
}

int TBalanceSolver::TRowSet::TakeBelow(int bound)
{
    // Removes and returns the highest member below bound, or -1 if there is none. With members 3
    // and 65 and bound 70, the shifts keep bits 0 to 5 of word 1. Bit 1 is set there, so 65 is
    // returned.
    const auto limit = static_cast<std::size_t>(bound);
    std::size_t end = std::min(limit, m_words.size() * 64);  // the members looked at lie below it
    while (end > 0) {
        const std::size_t word = (end - 1) / 64;
        const unsigned shift = static_cast<unsigned>(63 - (end - 1) % 64);
        // The bits of the word below `end`.
        const std::uint64_t bits = m_words[word] << shift >> shift;
        if (bits != 0) {
            const int bit = 63 - std::countl_zero(bits);
            m_words[word] &= ~(std::uint64_t{1} << bit);
            --m_count;
            return static_cast<int>(word * 64) + bit;
        }
        // No member of this word lies below end, so the search goes on with the word before it.
        end = word * 64;
    }
    return -1;
}

namespace {

// std::stable_sort's order, without its buffer for the few cells an equation has.
template <class T, class Less>
void StableSort(std::vector<T>& items, Less less)
{
    if (items.size() > 32) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    // Insertion sort moves an item only past strictly greater ones, so equal items keep their
    // order, as with std::stable_sort.
    for (std::size_t i = 1; i < items.size(); ++i) {
        T item = items[i];
        std::size_t j = i;
        for (; j > 0 && less(item, items[j - 1]); --j) items[j] = items[j - 1];
        items[j] = item;
    }
}

}  // namespace

void TBalanceSolver::Distribute(std::vector<TAdjustable>& cells, double amount)
{
    // The amount becomes whole steps, and sign tells whether plus terms go up or down.
    const long long units = UnitsOf(amount, m_step);
    const int sign = amount > 0 ? 1 : -1;
    const double coefficient = m_settings.Divisor();
    // A single unit at zero decimals goes where it does least harm. Cells are sorted by how far
    // the moved value, scaled back by the Divisor, would lie from the original Value, largest
    // first. The closest cell comes last and is served first.
    if (units == 1 && m_settings.Decimals == 0) {
        auto deviation = [&](const TAdjustable& a) {
            const TBalanceCell& c = m_cells[a.Cell];
            const double moved = c.PendingValue + (a.Minus ? -amount : amount);
            return std::fabs(std::fabs(moved) * coefficient - std::fabs(c.Value));
        };
        StableSort(cells,
                   [&](const TAdjustable& a, const TAdjustable& b) { return deviation(a) > deviation(b); });
    } else {
        // Otherwise cells sort by magnitude, smallest first, so the largest is served first.
        StableSort(cells, [&](const TAdjustable& a, const TAdjustable& b) {
            return std::fabs(m_cells[a.Cell].PendingValue) < std::fabs(m_cells[b.Cell].PendingValue);
        });
    }
    if (!m_settings.Proportional) {
        SpreadEvenly(cells, units, sign);
        return;
    }
    // In proportional mode, each cell, from the back, takes its share of what is left by its part
    // of the remaining total. With 10 units and magnitudes 30 and 70, the 70 cell takes 7 and the
    // 30 cell about the remaining 3.
    double total = 0;
    for (const TAdjustable& a : cells) total += std::fabs(m_cells[a.Cell].PendingValue);
    long long left = units;
    const double step = m_step;
    while (left > 0 && !cells.empty()) {
        // With nothing left to weigh by, the rest is spread evenly.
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
        // A cell whose share is zero, or that cannot hold its new value, takes nothing and is
        // passed over.
        if (share > 0 && CanHold(c, value)) {
            SetPending(c, value);
            left -= share;
        }
        // Units still left when the cells run out stay unbalanced.
        cells.pop_back();
        total -= std::fabs(c.PendingValue);
    }
}

void TBalanceSolver::Solve(const std::vector<std::string>& reports, const TProgress& progress)
{
    // Index must run first, since it builds the merged, key-ordered equations and every index used
    // below.
    Index();
    const int total = EquationCount();
    for (const std::string& report : reports) {
        // Each report runs rounds until no equation is live or the report has no candidates; each
        // round propagates, then balances one tree.
        while (m_live > 0) {
            Propagate(true);
            const std::vector<int> rows = SelectCandidates(report);
            if (rows.empty()) break;
            BalanceTree(report, rows);
            // progress receives the number of equations dealt with so far.
            if (progress) progress(total - EquationCount());
        }
        // Also after a report whose equations all fell to propagation: a stop asked for meanwhile ends
        // the balance here.
        if (progress) progress(total - EquationCount());
    }
    // The equations left, as their own: those of the layout stay as they are.
    std::vector<TEquation> left;
    // Live equations are copied out with their done flag before m_rows is replaced, since m_eq
    // points into it.
    for (std::size_t r = 0; r < m_eq.size(); ++r)
        if (!m_deleted[r]) {
            left.push_back(*m_eq[r]);
            left.back().Done = m_done[r] != 0;
        }
    m_rows = std::move(left);
    m_eq.clear();
    m_done.clear();
    m_deleted.clear();
    m_rowText.clear();
    m_rowKey.clear();
    m_rowsAt.clear();
    m_rowsOf.clear();
    m_freeCount.clear();
    // The index is dropped here; a later Solve rebuilds it through Index.
    m_ready.Reset(0);
    m_solved.clear();
    m_nextRow.clear();
    // The texts of every cell moved during the solve are made here.
    MakeTexts();
}

}  // namespace qs::audit::balance
