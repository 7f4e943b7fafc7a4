// The number path of the pre-split items: the formulas of calculation runs are mostly arithmetic,
// comparisons, IF and SUM over number cells. Their items are decoded once, when the list is built (the
// steps below, number constants read, the cells of a range listed), and evaluated over a stack of numbers
// without texts. Whatever this path does not know as exactly the general path's outcome (a text, a cell
// that is not a plain number, a failing operation, an IF rule to apply) sends the formula to the general
// path, which evaluates it from the start; reading cells has no effect that a second reading would repeat
// otherwise, and the path is not taken while an audit trace records the cells read.
#include "formula/CalcContext.h"

#include "formula/EvalCore.h"
#include "formula/ScaledNumber.h"
#include "lib/NumFormat.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"

#include <algorithm>
#include <cmath>

namespace qs::formula {

namespace {

enum TStep : std::int32_t {
    kStepNone = 0,
    kStepCell,     // a number cell's operand
    kStepConst,    // a number constant
    kStepArith,    // + - * /
    kStepNeg,      // ~
    kStepCompare,  // = <> < <= > >= (the operator codes of the items)
    kStepMark,     // the "(" of a call
    kStepRange,    // a cell range, an argument of SUM
    kStepIfId,     // the id of IF, read by the call's end
    kStepIf,       // the end of an IF call
    kStepSumId,    // the id of SUM
    kStepSum,      // the end of a SUM call
};

constexpr int kIfId = 15;
constexpr int kSumId = 0;

bool IsIdBeforeEnd(const lib::TExpItemList& items, std::size_t i, int id)
{
    return items[i].kind == 4 && i + 1 < items.size() && items[i + 1].kind == 3 &&
           items[i].text == std::to_string(id);
}

// The data cells of a range item, column by column as the range expands; false where the expansion has
// more to decide than cells (no such report, a grid cell that is no data cell).
bool ListRangeCells(api::TReport& report, lib::TExpItem& item)
{
    std::string text;
    for (char c : item.text)
        if (static_cast<unsigned char>(c) > 32) text += c;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string first = text.substr(0, colon);
    api::TReport* owner = ReportOfRef(report, first);
    int row1 = -1, col1 = -1, row2 = -1, col2 = -1;
    if (!owner || !lib::ParseCellRef(first, row1, col1) ||
        !lib::ParseCellRef(text.substr(colon + 1), row2, col2))
        return false;
    for (int col = col1; col <= col2; ++col)
        for (int row = row1; row <= row2; ++row) {
            if (!owner->IsMainCellAt(row, col)) continue;
            api::TCell* cell = owner->GetCell(row, col);
            api::TMainCell* main = cell ? cell->MainCell() : nullptr;
            if (!main || !main->IsDataCell() || !main->GetDataCell()) return false;
            item.rangeCells.push_back(main->GetDataCell());
        }
    item.report = owner;
    return true;
}

bool DecodeStep(api::TReport& report, lib::TExpItemList& items, std::size_t i)
{
    lib::TExpItem& item = items[i];
    switch (item.kind) {
    case 1: {
        const char op = item.text.empty() ? ' ' : item.text[0];
        if (op == '+' || op == '-' || op == '*' || op == '/')
            item.step = kStepArith;
        else if (op == '~')
            item.step = kStepNeg;
        else if (IsComparison(op))
            item.step = kStepCompare;
        break;
    }
    case 2: item.step = kStepMark; break;
    case 3:
        if (i > 0 && items[i - 1].step == kStepIfId) item.step = kStepIf;
        if (i > 0 && items[i - 1].step == kStepSumId) item.step = kStepSum;
        break;
    case 4: {
        TScaled s;
        if (IsIdBeforeEnd(items, i, kIfId)) {
            item.step = kStepIfId;
        } else if (IsIdBeforeEnd(items, i, kSumId)) {
            item.step = kStepSumId;
        } else if (ScanScaled(item.text, s)) {
            item.step = kStepConst;
            item.scaled = s.count;
            item.scaledDecimals = s.decimals;
            item.scaledNegative = s.negative;
        }
        break;
    }
    case 5: {
        // The first argument of HIS and HIS1 is the cell's name, not its value.
        const bool byName = i + 3 < items.size() && items[i + 3].kind == 3 &&
                            (items[i + 2].text == "115" || items[i + 2].text == "116");
        if (item.cell && item.report && !byName) item.step = kStepCell;
        break;
    }
    case 6:
        if (ListRangeCells(report, item)) item.step = kStepRange;
        break;
    default: break;
    }
    return item.step != kStepNone;
}

// A value on the number path's stack.
struct TSlot {
    enum TKind : std::uint8_t { kNumber, kEmpty, kTrue, kFalse, kMark, kRange } kind = kEmpty;
    TScaled number;
    const lib::TExpItem* range = nullptr;
};

class TNumberStack {
public:
    bool Push(const TSlot& slot)
    {
        if (m_size == kDepth) return false;
        m_slots[m_size++] = slot;
        return true;
    }
    bool Pop(TSlot& slot)
    {
        if (m_size == 0) return false;
        slot = m_slots[--m_size];
        return true;
    }
    // The values down to the call's mark, in source order; false without a mark.
    bool PopArguments(TSlot* args, std::size_t capacity, std::size_t& count)
    {
        std::size_t i = m_size;
        while (i > 0 && m_slots[i - 1].kind != TSlot::kMark) --i;
        if (i == 0) return false;
        count = m_size - i;
        if (count > capacity) return false;
        for (std::size_t k = 0; k < count; ++k) args[k] = m_slots[i + k];
        m_size = i - 1;
        return true;
    }

private:
    static constexpr std::size_t kDepth = 24;
    TSlot m_slots[kDepth];
    std::size_t m_size = 0;
};

TSlot NumberSlot(const TScaled& s)
{
    TSlot slot;
    slot.kind = TSlot::kNumber;
    slot.number = s;
    return slot;
}

// An operand of arithmetic (no value counts 0); false for what is not one.
bool ArithValue(const TSlot& slot, double& x)
{
    if (slot.kind == TSlot::kEmpty) {
        x = 0;
        return true;
    }
    if (slot.kind != TSlot::kNumber) return false;
    x = ScaledValue(slot.number);
    return x != kNotANumber;
}

bool Arithmetic(char op, const TSlot& l, const TSlot& r, TSlot& out)
{
    double a = 0, b = 0;
    if (!ArithValue(l, a) || !ArithValue(r, b)) return false;
    double x = 0;
    if (op == '/') {
        // By no value the result is NULL, by zero the error marker (0 / 0 gives 0): the general path's.
        if (r.kind == TSlot::kEmpty || (b == 0 && a != 0)) return false;
        x = b == 0 ? 0.0 : a / b;
    } else {
        x = op == '+' ? a + b : op == '-' ? a - b : a * b;
    }
    if (!std::isfinite(x)) return false;
    TScaled s;
    if (!ScaleResult(x == 0 ? 0.0 : x, s)) return false;
    out = NumberSlot(s);
    return true;
}

}  // namespace

void DecodeNumberSteps(api::TReport& report, lib::TExpItemList& items)
{
    bool all = !items.empty();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!DecodeStep(report, items, i)) all = false;
    if (!items.empty()) items[0].numberPath = all;
}

int TCalcContext::NumberCellOperand(api::TDataCell& cell, const api::TReport* owner, TScaled& out,
                                    TReportsAtKey& atKey)
{
    if (SheetMode()) {
        const std::string* plain = PlainNumberOperand(cell, owner);
        if (!plain) return 0;
        if (plain->empty()) return 2;
        return ScanScaled(*plain, out) ? 1 : 0;
    }
    // Table mode: a number cell of a basic report, read at the information report's current key.
    if (!owner || owner->Kind != api::rkBasic || cell.DataType != api::dtN) return 0;
    // A report's table is brought to the key once in an evaluation: nothing else moves it meanwhile.
    TReportsAtKey::TEntry* entry = nullptr;
    for (std::size_t k = 0; k < atKey.count && !entry; ++k)
        if (atKey.entries[k].report == owner) entry = &atKey.entries[k];
    if (!entry) {
        auto* report = const_cast<api::TReport*>(owner);
        const bool at = BringToXxbKey(*report);
        TReportsAtKey::TEntry e{owner, at && report->MainTable ? report->MainTable->Table() : nullptr};
        if (atKey.count < std::size(atKey.entries)) {
            atKey.entries[atKey.count++] = e;
            entry = &atKey.entries[atKey.count - 1];
        } else {
            atKey.spare = e;
            entry = &atKey.spare;
        }
    }
    xbase::Table* t = entry->table;
    if (!t) return 2;
    xbase::Field* field = cell.BoundField(*t);
    if (!field || field->IsNull()) return 2;
    if (field->Type() != 'N') return 0;
    // The stored text as the general path reads it (the field's digits without leading and trailing
    // zeros), where padding it to the cell's decimals is the whole conversion: no rounding, no exponent
    // form, at most 15 significant digits.
    std::string_view raw = xbase::TrimBlanks(field->Raw());
    const bool negative = !raw.empty() && raw[0] == '-';
    if (negative) raw.remove_prefix(1);
    const std::size_t dot = raw.find('.');
    std::string_view whole = raw.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : raw.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return 0;
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction)) return 0;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    const int decimals = cell.Decimals;
    if (decimals < 0 || decimals > 8 || fraction.size() > static_cast<std::size_t>(decimals)) return 0;
    out = TScaled{0, decimals, false};
    if (whole.empty() && fraction.empty()) return 1;  // "0", whatever its sign
    const std::size_t leadingZeros = whole.empty() ? fraction.find_first_not_of('0') : 0;
    if (leadingZeros > 3) return 0;
    for (char c : whole) out.count = out.count * 10 + (c - '0');
    for (char c : fraction) out.count = out.count * 10 + (c - '0');
    for (std::size_t k = fraction.size(); k < static_cast<std::size_t>(decimals); ++k) out.count *= 10;
    out.negative = negative;
    // At most 15 significant digits in the padded text, as the general path's reading takes it.
    return out.count < 1000000000000000LL ? 1 : 0;
}

bool TCalcContext::EvaluateNumberPath(const lib::TExpItemList& items, char typeLetter, std::string& result)
{
    if (items.empty() || !items[0].numberPath || !m_switches || m_switches->AuditTrace ||
        m_switches->BalancedValuesFlag)
        return false;
    TNumberStack stack;
    TReportsAtKey atKey;
    TSlot l, r;
    for (const lib::TExpItem& item : items) {
        switch (item.step) {
        case kStepCell: {
            TScaled s;
            const int kind = NumberCellOperand(*static_cast<api::TDataCell*>(item.cell),
                                               static_cast<const api::TReport*>(item.report), s, atKey);
            if (kind == 0) return false;
            if (!stack.Push(kind == 1 ? NumberSlot(s) : TSlot{})) return false;
            break;
        }
        case kStepConst:
            if (!stack.Push(NumberSlot({item.scaled, item.scaledDecimals, item.scaledNegative})))
                return false;
            break;
        case kStepArith: {
            TSlot out;
            if (!stack.Pop(r) || !stack.Pop(l) || !Arithmetic(item.text[0], l, r, out) || !stack.Push(out))
                return false;
            break;
        }
        case kStepNeg: {
            if (!stack.Pop(r) || r.kind != TSlot::kNumber) return false;
            const double x = ScaledValue(r.number);
            TScaled s;
            if (x == kNotANumber || !ScaleResult(x == 0 ? 0.0 : -x, s) || !stack.Push(NumberSlot(s)))
                return false;
            break;
        }
        case kStepCompare: {
            if (!stack.Pop(r) || !stack.Pop(l) || l.kind != TSlot::kNumber || r.kind != TSlot::kNumber)
                return false;
            TSlot out;
            out.kind = CompareNumbers(item.text[0], ScaledValue(l.number), ScaledValue(r.number))
                           ? TSlot::kTrue
                           : TSlot::kFalse;
            stack.Push(out);
            break;
        }
        case kStepMark: {
            TSlot mark;
            mark.kind = TSlot::kMark;
            if (!stack.Push(mark)) return false;
            break;
        }
        case kStepRange: {
            TSlot range;
            range.kind = TSlot::kRange;
            range.range = &item;
            if (!stack.Push(range)) return false;
            break;
        }
        case kStepIfId:
        case kStepSumId: break;
        case kStepIf: {
            TSlot args[3];
            std::size_t count = 0;
            if (!stack.PopArguments(args, 3, count) || count != 3) return false;
            if (args[0].kind != TSlot::kTrue && args[0].kind != TSlot::kFalse) return false;
            const TSlot& chosen = args[0].kind == TSlot::kTrue ? args[1] : args[2];
            if (chosen.kind == TSlot::kMark || chosen.kind == TSlot::kRange) return false;
            stack.Push(chosen);
            break;
        }
        case kStepSum: {
            TSlot args[8];
            std::size_t count = 0;
            if (!stack.PopArguments(args, 8, count)) return false;
            double sum = 0, x = 0;
            for (std::size_t k = 0; k < count; ++k) {
                if (args[k].kind != TSlot::kRange) {
                    if (!ArithValue(args[k], x)) return false;
                    sum += x;
                    continue;
                }
                for (void* cell : args[k].range->rangeCells) {
                    auto* data = static_cast<api::TDataCell*>(cell);
                    TScaled s;
                    const int kind = NumberCellOperand(
                        *data, static_cast<const api::TReport*>(args[k].range->report), s, atKey);
                    if (kind == 0) return false;
                    if (kind == 2) continue;
                    x = ScaledValue(s);
                    if (x == kNotANumber) return false;
                    sum += x;
                }
            }
            TScaled s;
            if (!std::isfinite(sum) || !ScaleResult(sum, s) || !stack.Push(NumberSlot(s))) return false;
            break;
        }
        default: return false;
        }
    }
    TSlot last;
    if (!stack.Pop(last)) return false;
    switch (last.kind) {
    case TSlot::kNumber: result = FinalValue(*this, typeLetter, ScaledText(last.number), true); return true;
    case TSlot::kEmpty: result = FinalValue(*this, typeLetter, {}, true); return true;
    case TSlot::kTrue: result = FinalValue(*this, typeLetter, "TRUE", true); return true;
    case TSlot::kFalse: result = FinalValue(*this, typeLetter, "FALSE", true); return true;
    default: return false;
    }
}

}  // namespace qs::formula
