// The number path of the pre-split items: the formulas of calculation runs are mostly arithmetic,
// comparisons, IF and SUM over number cells. Their items are decoded once, when the list is built (the
// steps below, number constants read, the cells of a range listed), and evaluated over a stack of numbers
// without texts. Whatever this path does not know as exactly the general path's outcome (a text, a cell
// that is not a plain number, a failing operation, an IF rule to apply) sends the formula to the general
// path, which evaluates it from the start; reading cells has no effect that a second reading would repeat
// otherwise, and the path is not taken while an audit trace records the cells read. Calculation runs take
// the same steps flattened (NumberPath.h), their cells as the fields they read, through one interpreter.
#include "formula/NumberPath.h"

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
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace qs::formula {

namespace {

enum TStep : std::uint8_t {
    kStepNone = 0,
    kStepCell,       // a number cell's operand
    kStepConst,      // a number constant
    kStepArith,      // + - * /
    kStepNeg,        // ~
    kStepCompare,    // = <> < <= > >= (the operator codes of the items)
    kStepMark,       // the "(" of a call
    kStepRange,      // a cell range, an argument of SUM
    kStepIfId,       // the id of IF, read by the call's end
    kStepIf,         // the end of an IF call
    kStepSumId,      // the id of SUM
    kStepSum,        // the end of a SUM call
    kStepRangeCell,  // a cell of the range before it (read by the SUM)
};

constexpr int kIfId = 15;
constexpr int kSumId = 0;

bool IsIdBeforeEnd(const lib::TExpItemList& items, std::size_t i, int id)
{
    return items[i].kind == 4 && i + 1 < items.size() && items[i + 1].kind == 3 &&
           items[i].text == std::to_string(id);
}

// The data cells of a range item, column by column as the range expands, appended as steps after the
// range's own; false where the expansion has more to decide than cells (no such report, a grid cell that
// is no data cell).
bool ListRangeCells(api::TReport& report, const lib::TExpItem& item, std::vector<lib::TNumberStep>& steps)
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
    const std::size_t range = steps.size();
    steps.push_back({nullptr, owner, 0, kStepRange});
    for (int col = col1; col <= col2; ++col)
        for (int row = row1; row <= row2; ++row) {
            if (!owner->IsMainCellAt(row, col)) continue;
            api::TCell* cell = owner->GetCell(row, col);
            api::TMainCell* main = cell ? cell->MainCell() : nullptr;
            if (!main || !main->IsDataCell() || !main->GetDataCell()) return false;
            steps.push_back({main->GetDataCell(), owner, 0, kStepRangeCell});
        }
    steps[range].count = static_cast<std::int64_t>(steps.size() - range - 1);
    return true;
}

// Appends the steps of item i (whose predecessor decoded as `previous`); false where the item has none.
bool DecodeStep(api::TReport& report, const lib::TExpItemList& items, std::size_t i, std::uint8_t previous,
                std::vector<lib::TNumberStep>& steps)
{
    const lib::TExpItem& item = items[i];
    lib::TNumberStep step;
    switch (item.kind) {
    case 1: {
        step.op = item.text.empty() ? ' ' : item.text[0];
        if (step.op == '+' || step.op == '-' || step.op == '*' || step.op == '/')
            step.code = kStepArith;
        else if (step.op == '~')
            step.code = kStepNeg;
        else if (IsComparison(step.op))
            step.code = kStepCompare;
        break;
    }
    case 2: step.code = kStepMark; break;
    case 3:
        if (previous == kStepIfId) step.code = kStepIf;
        if (previous == kStepSumId) step.code = kStepSum;
        break;
    case 4: {
        TScaled s;
        if (IsIdBeforeEnd(items, i, kIfId)) {
            step.code = kStepIfId;
        } else if (IsIdBeforeEnd(items, i, kSumId)) {
            step.code = kStepSumId;
        } else if (ScanScaled(item.text, s)) {
            step.code = kStepConst;
            step.count = s.count;
            step.decimals = static_cast<std::uint8_t>(s.decimals);
            step.negative = s.negative;
        }
        break;
    }
    case 5: {
        // The first argument of HIS and HIS1 is the cell's name, not its value.
        const bool byName = i + 3 < items.size() && items[i + 3].kind == 3 &&
                            (items[i + 2].text == "115" || items[i + 2].text == "116");
        if (item.cell && item.report && !byName) {
            step.code = kStepCell;
            step.cell = item.cell;
            step.report = item.report;
        }
        break;
    }
    case 6: return ListRangeCells(report, item, steps);
    default: break;
    }
    if (step.code == kStepNone) return false;
    steps.push_back(step);
    return true;
}

// A value on the number path's stack (left uninitialised until pushed: the stack is made for every
// evaluation).
struct TSlot {
    enum TKind : std::uint8_t { kNumber, kEmpty, kTrue, kFalse, kMark, kRange };
    TKind kind;
    bool negative;  // a number: count * 10^-decimals, sign apart
    std::uint8_t decimals;
    bool known;  // a number whose value is worked out already
    std::int64_t count;
    union {
        const void* range;  // a range: its step (a list's step, its cells following it, or a flattened step)
        double value;       // a known number's value as a double
    };

    TScaled Number() const { return {count, decimals, negative}; }
    // The number as its text would be read.
    double Value() const { return known ? value : ScaledValue(Number()); }
};

// Slots are written a field at a time, their four leading bytes with one store, and never copied whole:
// a value read at once right after it was written in smaller pieces stalls the processor, and slots
// are read right after they are pushed.
void SetHeader(TSlot& slot, TSlot::TKind kind, bool negative, int decimals, bool known)
{
    static_assert(std::endian::native == std::endian::little && offsetof(TSlot, known) == 3);
    const std::uint32_t header = std::uint32_t{kind} | std::uint32_t{negative} << 8 |
                                 static_cast<std::uint32_t>(decimals & 0xff) << 16 |
                                 std::uint32_t{known} << 24;
    std::memcpy(static_cast<void*>(&slot), &header, sizeof header);
}

void SetKind(TSlot& slot, TSlot::TKind kind, const void* range = nullptr)
{
    SetHeader(slot, kind, false, 0, false);
    slot.count = 0;
    slot.range = range;
}

void SetNumber(TSlot& slot, const TScaled& s)
{
    SetHeader(slot, TSlot::kNumber, s.negative, s.decimals, false);
    slot.count = s.count;
    slot.range = nullptr;
}

// A number with its value worked out once (a field read for a record, a constant of a run).
void SetKnown(TSlot& slot, const TScaled& s, double value)
{
    SetHeader(slot, TSlot::kNumber, s.negative, s.decimals, true);
    slot.count = s.count;
    slot.value = value;
}

void CopySlot(TSlot& to, const TSlot& from)
{
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), 4);
    to.count = from.count;
    if (from.known)
        to.value = from.value;
    else
        to.range = from.range;
}

class TNumberStack {
public:
    // The new top slot, for the caller to set; nullptr when the stack is full.
    TSlot* Push() { return m_size == kDepth ? nullptr : &m_slots.at[m_size++]; }
    bool Push(const TSlot& slot)
    {
        TSlot* top = Push();
        if (top) CopySlot(*top, slot);
        return top != nullptr;
    }
    // The top slot, taken off: it reads as it was until the next push.
    const TSlot* Pop() { return m_size == 0 ? nullptr : &m_slots.at[--m_size]; }
    // The values down to the call's mark, in source order; false without a mark.
    bool PopArguments(TSlot* args, std::size_t capacity, std::size_t& count)
    {
        std::size_t i = m_size;
        while (i > 0 && m_slots.at[i - 1].kind != TSlot::kMark) --i;
        if (i == 0) return false;
        count = m_size - i;
        if (count > capacity) return false;
        for (std::size_t k = 0; k < count; ++k) CopySlot(args[k], m_slots.at[i + k]);
        m_size = i - 1;
        return true;
    }

private:
    static constexpr std::size_t kDepth = 24;
    // Not initialised: a formula uses a few slots, and only those below m_size are read.
    union TSlots {
        TSlots() {}
        TSlot at[kDepth];
    } m_slots;
    std::size_t m_size = 0;
};

// An operand of arithmetic (no value counts 0); false for what is not one.
bool ArithValue(const TSlot& slot, double& x)
{
    if (slot.kind == TSlot::kEmpty) {
        x = 0;
        return true;
    }
    if (slot.kind != TSlot::kNumber) return false;
    x = slot.Value();
    return x != kNotANumber;
}

bool Arithmetic(char op, const TSlot& l, const TSlot& r, TScaled& out)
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
    return ScaleResult(x == 0 ? 0.0 : x, out);
}

// A cell operand read as ReadStoredNumber gives it (kind 1 a number, 2 no value) as a slot; false (kind
// 0) where the general path decides.
bool OperandSlot(int kind, const TScaled& s, TSlot& slot)
{
    if (kind == 0) return false;
    if (kind == 1)
        SetNumber(slot, s);
    else
        SetKind(slot, TSlot::kEmpty);
    return true;
}

// Adds the values of a range's n cells (read(k, s) reads the k-th as a cell operand is read); false
// where the general path must decide.
template <class Read>
bool AddCells(std::size_t n, Read read, double& sum)
{
    for (std::size_t k = 0; k < n; ++k) {
        TScaled s;
        const int kind = read(k, s);
        if (kind == 0) return false;
        if (kind == 2) continue;
        const double x = ScaledValue(s);
        if (x == kNotANumber) return false;
        sum += x;
    }
    return true;
}

// The number path's interpreter, over the steps of pre-split items or the steps flattened for a run
// (Steps gives each step's code, operator, constant, cell and range, and how many steps after a range
// are its cells); false where the general path must evaluate.
template <class Steps>
bool RunSteps(Steps& steps, TSlot& last)
{
    TNumberStack stack;
    const std::size_t n = steps.Count();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& op = steps.At(i);
        switch (Steps::Step(op)) {
        case kStepCell: {
            TSlot* top = stack.Push();
            if (!top || !steps.CellSlot(op, *top)) return false;
            break;
        }
        case kStepConst: {
            TSlot* top = stack.Push();
            if (!top) return false;
            steps.ConstSlot(op, *top);
            break;
        }
        case kStepArith: {
            const TSlot* r = stack.Pop();
            const TSlot* l = stack.Pop();
            TScaled s;
            if (!r || !l || !Arithmetic(Steps::OpChar(op), *l, *r, s)) return false;
            SetNumber(*stack.Push(), s);  // where the operands were
            break;
        }
        case kStepNeg: {
            const TSlot* r = stack.Pop();
            if (!r || r->kind != TSlot::kNumber) return false;
            const double x = r->Value();
            TScaled s;
            if (x == kNotANumber || !ScaleResult(x == 0 ? 0.0 : -x, s)) return false;
            SetNumber(*stack.Push(), s);
            break;
        }
        case kStepCompare: {
            const TSlot* r = stack.Pop();
            const TSlot* l = stack.Pop();
            if (!r || !l || l->kind != TSlot::kNumber || r->kind != TSlot::kNumber) return false;
            const bool holds = CompareNumbers(Steps::OpChar(op), l->Value(), r->Value());
            SetKind(*stack.Push(), holds ? TSlot::kTrue : TSlot::kFalse);
            break;
        }
        case kStepMark: {
            TSlot* top = stack.Push();
            if (!top) return false;
            SetKind(*top, TSlot::kMark);
            break;
        }
        case kStepRange: {
            TSlot* top = stack.Push();
            if (!top) return false;
            SetKind(*top, TSlot::kRange, &op);
            i += Steps::RangeCellSteps(op);  // its cells, read by the SUM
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
                using TOp = std::remove_cvref_t<decltype(op)>;
                if (!steps.AddRange(*static_cast<const TOp*>(args[k].range), sum)) return false;
            }
            TScaled s;
            if (!std::isfinite(sum) || !ScaleResult(sum, s)) return false;
            SetNumber(*stack.Push(), s);
            break;
        }
        default: return false;
        }
    }
    const TSlot* top = stack.Pop();
    if (!top) return false;
    CopySlot(last, *top);
    return true;
}

// The steps a list of pre-split items keeps, as the interpreter's steps; read(cell, report, s) reads a
// cell operand.
template <class Read>
class TItemSteps {
public:
    TItemSteps(const lib::TNumberStep* steps, std::size_t count, Read read)
        : m_steps(steps), m_count(count), m_read(read)
    {
    }
    std::size_t Count() const { return m_count; }
    const lib::TNumberStep& At(std::size_t i) const { return m_steps[i]; }
    static int Step(const lib::TNumberStep& step) { return step.code; }
    static char OpChar(const lib::TNumberStep& step) { return step.op; }
    static TScaled Const(const lib::TNumberStep& step) { return {step.count, step.decimals, step.negative}; }
    static std::size_t RangeCellSteps(const lib::TNumberStep& range)
    {
        return static_cast<std::size_t>(range.count);
    }
    static void ConstSlot(const lib::TNumberStep& step, TSlot& slot) { SetNumber(slot, Const(step)); }
    bool CellSlot(const lib::TNumberStep& step, TSlot& slot)
    {
        TScaled s;
        return OperandSlot(m_read(step.cell, step.report, s), s, slot);
    }
    bool AddRange(const lib::TNumberStep& range, double& sum)
    {
        const lib::TNumberStep* cells = &range + 1;
        const auto read = [&](std::size_t k, TScaled& s) { return m_read(cells[k].cell, cells[k].report, s); };
        return AddCells(static_cast<std::size_t>(range.count), read, sum);
    }

private:
    const lib::TNumberStep* m_steps;
    std::size_t m_count;
    Read m_read;
};

// Flattened steps as the interpreter's steps: cells read from their fields.
class TFlatSteps {
public:
    TFlatSteps(const TFlatOp* ops, std::size_t count, const TFlatRead* reads)
        : m_ops(ops), m_count(count), m_reads(reads)
    {
    }
    std::size_t Count() const { return m_count; }
    const TFlatOp& At(std::size_t i) const { return m_ops[i]; }
    static int Step(const TFlatOp& op) { return op.step; }
    static char OpChar(const TFlatOp& op) { return op.op; }
    static TScaled Const(const TFlatOp& op) { return {op.count, op.decimals, op.negative}; }
    // A range's fields are in the plan's list of reads, not among the steps.
    static std::size_t RangeCellSteps(const TFlatOp&) { return 0; }
    static void ConstSlot(const TFlatOp& op, TSlot& slot) { SetNumber(slot, Const(op)); }
    static bool CellSlot(const TFlatOp& op, TSlot& slot)
    {
        TScaled s;
        return OperandSlot(ReadStoredNumber(*op.field, op.decimals, s), s, slot);
    }
    bool AddRange(const TFlatOp& range, double& sum) const
    {
        const TFlatRead* reads = m_reads + range.first;
        const auto read = [&](std::size_t k, TScaled& s) {
            return ReadStoredNumber(*reads[k].field, reads[k].decimals, s);
        };
        return AddCells(range.size, read, sum);
    }

private:
    const TFlatOp* m_ops;
    std::size_t m_count;
    const TFlatRead* m_reads;
};

// A run's flattened steps as the interpreter's steps: a cell's op names its field in the run's list
// (first), read once per record; a constant's op its value (first); a range's op its fields in the run's
// list of range fields.
class TCachedSteps {
public:
    using TFieldValue = TFlatFormulas::TFieldValue;
    TCachedSteps(const TFlatOp* ops, std::size_t count, TFieldValue* fields, const std::uint32_t* rangeFields,
                 const double* constants, std::uint64_t generation)
        : m_ops(ops),
          m_count(count),
          m_fields(fields),
          m_rangeFields(rangeFields),
          m_constants(constants),
          m_generation(generation)
    {
    }
    std::size_t Count() const { return m_count; }
    const TFlatOp& At(std::size_t i) const { return m_ops[i]; }
    static int Step(const TFlatOp& op) { return op.step; }
    static char OpChar(const TFlatOp& op) { return op.op; }
    void ConstSlot(const TFlatOp& op, TSlot& slot) const
    {
        SetKnown(slot, {op.count, op.decimals, op.negative}, m_constants[op.first]);
    }
    static std::size_t RangeCellSteps(const TFlatOp&) { return 0; }
    bool CellSlot(const TFlatOp& op, TSlot& slot) const
    {
        const TFieldValue& f = Field(op.first);
        if (f.kind == 0) return false;
        if (f.kind == 1)
            SetKnown(slot, f.number, f.value);
        else
            SetKind(slot, TSlot::kEmpty);
        return true;
    }
    bool AddRange(const TFlatOp& range, double& sum) const
    {
        for (std::uint32_t k = 0; k < range.size; ++k) {
            const TFieldValue& f = Field(m_rangeFields[range.first + k]);
            if (f.kind == 0) return false;
            if (f.kind == 2) continue;
            if (f.value == kNotANumber) return false;
            sum += f.value;
        }
        return true;
    }
    // The field's value on the current record, read when this record has not read it yet.
    const TFieldValue& Field(std::uint32_t i) const
    {
        TFieldValue& f = m_fields[i];
        if (f.generation != m_generation) {
            f.generation = m_generation;
            f.kind = ReadStoredNumber(*f.field, f.decimals, f.number);
            f.value = f.kind == 1 ? ScaledValue(f.number) : 0;
        }
        return f;
    }

private:
    const TFlatOp* m_ops;
    std::size_t m_count;
    TFieldValue* m_fields;
    const std::uint32_t* m_rangeFields;
    const double* m_constants;
    std::uint64_t m_generation;
};

std::uint64_t g_itemListGeneration = 0;

}  // namespace

void DecodeNumberSteps(api::TReport& report, lib::TExpItemList& items)
{
    items.SetNumberSteps(nullptr, 0);
    ++g_itemListGeneration;
    if (items.empty()) return;
    std::vector<lib::TNumberStep> steps;
    steps.reserve(items.size());
    std::uint8_t previous = kStepNone;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t before = steps.size();
        if (!DecodeStep(report, items, i, previous, steps)) return;
        previous = steps[before].code;
    }
    auto block = std::make_shared<lib::TNumberStep[]>(steps.size());
    std::copy(steps.begin(), steps.end(), block.get());
    items.SetNumberSteps(std::move(block), steps.size());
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
    if (!field) return 2;
    return ReadStoredNumber(*field, cell.Decimals, out);
}

int ReadStoredNumber(const xbase::Field& field, int decimals, TScaled& out)
{
    if (field.IsNull()) return 2;
    if (field.Type() != 'N') return 0;
    // The stored text as the general path reads it (the field's digits without leading and trailing
    // zeros), where padding it to the cell's decimals is the whole conversion: no rounding, no exponent
    // form, at most 15 significant digits.
    const std::string_view raw = xbase::TrimBlanks(field.Raw());
    const char* p = raw.data();
    const char* const end = p + raw.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const auto digits = [&] {
        while (p < end && *p >= '0' && *p <= '9') ++p;
        return p;
    };
    const char* whole = p;
    const char* wholeEnd = digits();
    const char* fraction = wholeEnd;
    const char* fractionEnd = wholeEnd;
    if (p < end) {
        if (*p++ != '.') return 0;
        fraction = p;
        fractionEnd = digits();
        if (p != end) return 0;
    }
    if (whole == wholeEnd && fraction == fractionEnd) return 0;
    while (whole < wholeEnd && *whole == '0') ++whole;
    while (fractionEnd > fraction && fractionEnd[-1] == '0') --fractionEnd;
    const auto fractionDigits = static_cast<std::size_t>(fractionEnd - fraction);
    if (decimals < 0 || decimals > 8 || fractionDigits > static_cast<std::size_t>(decimals)) return 0;
    out = TScaled{0, decimals, false};
    if (whole == wholeEnd && fractionDigits == 0) return 1;  // "0", whatever its sign
    if (whole == wholeEnd) {
        std::size_t leadingZeros = 0;
        while (fraction[leadingZeros] == '0') ++leadingZeros;
        if (leadingZeros > 3) return 0;
    }
    // At most 15 significant digits in the padded text, as the general path's reading takes it.
    if (wholeEnd - whole + decimals > 15) return 0;
    for (const char* c = whole; c < wholeEnd; ++c) out.count = out.count * 10 + (*c - '0');
    for (const char* c = fraction; c < fractionEnd; ++c) out.count = out.count * 10 + (*c - '0');
    out.count *= kPowersOfTen[static_cast<std::size_t>(decimals) - fractionDigits];
    out.negative = negative;
    return out.count < 1000000000000000LL ? 1 : 0;
}

bool TCalcContext::EvaluateNumberPath(const lib::TExpItemList& items, char typeLetter, std::string& result)
{
    const lib::TNumberStep* const steps = items.NumberSteps();
    if (!steps || !m_switches || !m_switches->StoredNumbersServe()) return false;
    const std::size_t count = items.NumberStepCount();
    // The cells are fetched together before they are read one by one: a calculation run's formulas read
    // cells spread over the reports, mostly out of the processor's caches.
    for (std::size_t i = 0; i < count; ++i)
        if (steps[i].code == kStepCell) {
            const auto* cell = static_cast<const api::TDataCell*>(steps[i].cell);
            __builtin_prefetch(&cell->Value);
            __builtin_prefetch(&cell->DataType);
        }
    TReportsAtKey atKey;
    const auto read = [&](void* cell, void* report, TScaled& s) {
        return NumberCellOperand(*static_cast<api::TDataCell*>(cell),
                                 static_cast<const api::TReport*>(report), s, atKey);
    };
    TItemSteps<decltype(read)> itemSteps(steps, count, read);
    TSlot last;
    if (!RunSteps(itemSteps, last)) return false;
    switch (last.kind) {
    case TSlot::kNumber:
        // A number is its own value for the number types (FinalValue's rule, without its copies).
        if (typeLetter == 'N' || typeLetter == 'I' || typeLetter == '*')
            result = ScaledText(last.Number());
        else
            result = FinalValue(*this, typeLetter, ScaledText(last.Number()), true);
        return true;
    case TSlot::kEmpty: result = FinalValue(*this, typeLetter, {}, true); return true;
    case TSlot::kTrue: result = FinalValue(*this, typeLetter, "TRUE", true); return true;
    case TSlot::kFalse: result = FinalValue(*this, typeLetter, "FALSE", true); return true;
    default: return false;
    }
}

namespace {

// The last value of flattened steps as their outcome; false for one that is neither number nor no value.
bool FlatOutcome(const TSlot& last, TFlatResult& result)
{
    if (last.kind == TSlot::kEmpty) {
        result.empty = true;
        return true;
    }
    if (last.kind != TSlot::kNumber) return false;
    result.empty = false;
    result.number = last.Number();
    return true;
}

constexpr std::uint32_t kMostTests = 8;  // the interpreter's stack holds 2 * parts + 2 values

}  // namespace

bool RunFlatSteps(const TFlatOp* ops, std::size_t count, const TFlatRead* reads, TFlatResult& result)
{
    TFlatSteps steps(ops, count, reads);
    TSlot last;
    return RunSteps(steps, last) && FlatOutcome(last, result);
}

void TFlatFormulas::Clear()
{
    m_ops.clear();
    m_reads.clear();
    m_rangeFields.clear();
    m_constants.clear();
    m_fields.clear();
    m_tests.clear();
    m_tested = 0;
    ++m_generation;
}

std::uint32_t TFlatFormulas::FieldIndex(xbase::Field* field, int decimals)
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].field == field && m_fields[i].decimals == decimals)
            return static_cast<std::uint32_t>(i);
    TFieldValue value;
    value.field = field;
    value.decimals = decimals;
    m_fields.push_back(value);
    return static_cast<std::uint32_t>(m_fields.size() - 1);
}

TFlatFormulas::TRange TFlatFormulas::Add(const lib::TExpItemList& items, std::vector<api::TReport*>& reports,
                                         const api::TReport* rowSource)
{
    TRange range;
    const std::size_t first = m_ops.size();
    m_reads.clear();
    if (!FlattenNumberSteps(items, m_ops, m_reads, reports, rowSource)) return range;
    for (std::size_t i = first; i < m_ops.size(); ++i) {
        TFlatOp& op = m_ops[i];
        if (op.step == kStepCell) {
            op.first = FieldIndex(op.field, op.decimals);
        } else if (op.step == kStepConst) {
            op.first = static_cast<std::uint32_t>(m_constants.size());
            m_constants.push_back(ScaledValue({op.count, op.decimals, op.negative}));
        } else if (op.step == kStepRange) {
            const auto at = static_cast<std::uint32_t>(m_rangeFields.size());
            for (std::uint32_t k = op.first; k < op.first + op.size; ++k)
                m_rangeFields.push_back(FieldIndex(m_reads[k].field, m_reads[k].decimals));
            op.first = at;
        }
    }
    range.first = static_cast<std::uint32_t>(first);
    range.count = static_cast<std::uint32_t>(m_ops.size() - first);
    if (range.count > 0) FindTests(range);
    return range;
}

// IF(test, IF(test, …, 1, 0), 0), each test a field compared with a constant: a condition's parts as the
// area calculation writes them. The interpreter gives 1 where every test holds and 0 otherwise, and
// leaves it to the general path where a field is no number; the tests give the same.
void TFlatFormulas::FindTests(TRange& range)
{
    const TFlatOp* const ops = m_ops.data() + range.first;
    const std::size_t end = range.count;
    const auto isConst = [&](std::size_t at, std::int64_t value) {
        return at < end && ops[at].step == kStepConst && ops[at].count == value && ops[at].decimals == 0 &&
               !ops[at].negative;
    };
    const std::size_t testsBefore = m_tests.size();
    std::size_t pos = 0;
    std::uint32_t depth = 0;
    bool whole = false;
    while (pos + 4 <= end && ops[pos].step == kStepMark && depth < kMostTests) {
        const TFlatOp& a = ops[pos + 1];
        const TFlatOp& b = ops[pos + 2];
        const TFlatOp& compare = ops[pos + 3];
        if (compare.step != kStepCompare) break;
        TTest test;
        test.op = compare.op;
        if (a.step == kStepCell && b.step == kStepConst) {
            test.field = a.first;
            test.bound = m_constants[b.first];
        } else if (a.step == kStepConst && b.step == kStepCell) {
            test.field = b.first;
            test.bound = m_constants[a.first];
            test.fieldLeft = false;
        } else {
            break;
        }
        m_tests.push_back(test);
        pos += 4;
        ++depth;
        if (isConst(pos, 1)) {
            ++pos;
            whole = true;
            break;
        }
    }
    for (std::uint32_t d = 0; whole && d < depth; ++d) {
        whole = isConst(pos, 0) && pos + 1 < end && ops[pos + 1].step == kStepIf;
        pos += 2;
    }
    if (!whole || pos != end) {
        m_tests.resize(testsBefore);
        return;
    }
    range.testFirst = static_cast<std::uint32_t>(testsBefore);
    range.testCount = depth;
    ++m_tested;
}

bool TFlatFormulas::Run(const TRange& range, TFlatResult& result)
{
    TCachedSteps steps(m_ops.data() + range.first, range.count, m_fields.data(), m_rangeFields.data(),
                       m_constants.data(), m_generation);
    if (range.testCount > 0) {
        const TTest* const tests = m_tests.data() + range.testFirst;
        for (std::uint32_t k = 0; k < range.testCount; ++k)
            if (steps.Field(tests[k].field).kind != 1) return false;
        bool holds = true;
        for (std::uint32_t k = 0; k < range.testCount && holds; ++k) {
            const TTest& t = tests[k];
            const double value = m_fields[t.field].value;
            holds = CompareNumbers(t.op, t.fieldLeft ? value : t.bound, t.fieldLeft ? t.bound : value);
        }
        result.empty = false;
        result.number = TScaled{holds ? 1 : 0, 0, false};
        return true;
    }
    // The short forms of most indicators (an operand; two operands and an operator) without the stack:
    // the steps' own outcome, refusals included.
    const TFlatOp* const ops = m_ops.data() + range.first;
    const auto isOperand = [](const TFlatOp& op) { return op.step == kStepCell || op.step == kStepConst; };
    const auto operand = [&](const TFlatOp& op, TSlot& slot) {
        if (op.step == kStepCell) return steps.CellSlot(op, slot);
        steps.ConstSlot(op, slot);
        return true;
    };
    TSlot l, r;
    if (range.count == 1 && isOperand(ops[0])) return operand(ops[0], l) && FlatOutcome(l, result);
    if (range.count == 3 && ops[2].step == kStepArith && isOperand(ops[0]) && isOperand(ops[1])) {
        TScaled s;
        if (!operand(ops[0], l) || !operand(ops[1], r) || !Arithmetic(ops[2].op, l, r, s)) return false;
        result.empty = false;
        result.number = s;
        return true;
    }
    TSlot last;
    return RunSteps(steps, last) && FlatOutcome(last, result);
}

bool FlattenNumberSteps(const lib::TExpItemList& items, std::vector<TFlatOp>& ops,
                        std::vector<TFlatRead>& reads, std::vector<api::TReport*>& reports)
{
    return FlattenNumberSteps(items, ops, reads, reports, nullptr);
}

bool FlattenNumberSteps(const lib::TExpItemList& items, std::vector<TFlatOp>& ops,
                        std::vector<TFlatRead>& reads, std::vector<api::TReport*>& reports,
                        const api::TReport* rowSource)
{
    const lib::TNumberStep* const steps = items.NumberSteps();
    if (!steps) return false;
    const std::size_t count = items.NumberStepCount();
    const std::size_t opsBefore = ops.size(), readsBefore = reads.size(), reportsBefore = reports.size();
    // The field of a number cell of a basic report's open table; nullptr for any other cell.
    const auto fieldOf = [&](void* cellStep, void* reportStep) -> xbase::Field* {
        auto* cell = static_cast<api::TDataCell*>(cellStep);
        auto* owner = static_cast<api::TReport*>(reportStep);
        // The row source's cells: the general path reads them from its current record as it stands
        // (outside the sheet, balanced values and the calculating kinds, which the run must rule out).
        if (cell && owner && owner == rowSource && owner->Kind != api::rkBasic && !owner->IsCalcSheetKind() &&
            cell->DataType == api::dtN && owner->MainTable && owner->MainTable->Table()) {
            xbase::Field* field = cell->BoundField(*owner->MainTable->Table());
            return field && field->Type() == 'N' ? field : nullptr;
        }
        if (!cell || !owner || owner->Kind != api::rkBasic || cell->DataType != api::dtN ||
            !owner->MainTable || !owner->MainTable->Table())
            return nullptr;
        xbase::Field* field = cell->BoundField(*owner->MainTable->Table());
        if (!field || field->Type() != 'N') return nullptr;
        if (std::find(reports.begin(), reports.end(), owner) == reports.end()) reports.push_back(owner);
        return field;
    };
    bool flat = true;
    for (std::size_t i = 0; i < count && flat; ++i) {
        const lib::TNumberStep& step = steps[i];
        TFlatOp op;
        op.step = static_cast<std::int8_t>(step.code);
        switch (step.code) {
        case kStepCell:
            op.field = fieldOf(step.cell, step.report);
            op.decimals = static_cast<std::int8_t>(static_cast<api::TDataCell*>(step.cell)->Decimals);
            flat = op.field != nullptr;
            break;
        case kStepConst:
            op.count = step.count;
            op.decimals = static_cast<std::int8_t>(step.decimals);
            op.negative = step.negative;
            break;
        case kStepArith:
        case kStepNeg:
        case kStepCompare: op.op = step.op; break;
        case kStepRange: {
            // Its cells follow it as steps of their own; the flattened range lists their fields instead.
            const auto cells = static_cast<std::size_t>(step.count);
            if (cells > count - i - 1) {
                flat = false;
                break;
            }
            op.first = static_cast<std::uint32_t>(reads.size());
            op.size = static_cast<std::uint32_t>(cells);
            for (std::size_t k = 1; k <= cells; ++k) {
                const lib::TNumberStep& cell = steps[i + k];
                xbase::Field* field = fieldOf(cell.cell, cell.report);
                if (!field) flat = false;
                reads.push_back({field, static_cast<api::TDataCell*>(cell.cell)->Decimals});
            }
            i += cells;
            break;
        }
        case kStepIfId:
        case kStepSumId: continue;
        default: break;
        }
        if (flat) ops.push_back(op);
    }
    if (!flat) {
        ops.resize(opsBefore);
        reads.resize(readsBefore);
        reports.resize(reportsBefore);
    }
    return flat;
}

bool StoredNumberText(const TScaled& result, int decimals, char* buffer, std::string_view& text)
{
    std::int64_t count = result.count;
    int have = result.decimals;
    if (have > 0) {
        // Rounded on its digits at the cell's decimals, half up, then without the zeros it ends in.
        const int want = std::min(decimals, 8);
        if (have > want) {
            const std::int64_t unit = kPowersOfTen[have - want];
            const bool up = count % unit / kPowersOfTen[have - want - 1] >= 5;
            count = count / unit + (up ? 1 : 0);
            have = want;
        }
        while (have > 0 && count % 10 == 0) {
            count /= 10;
            --have;
        }
    }
    if (result.negative && count == 0) return false;
    char* p = buffer;
    if (result.negative) *p++ = '-';
    p = std::to_chars(p, buffer + 24, count / kPowersOfTen[have]).ptr;
    if (have > 0) {
        std::int64_t rest = count % kPowersOfTen[have];
        *p++ = '.';
        for (int i = have - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        p += have;
    }
    text = std::string_view(buffer, static_cast<std::size_t>(p - buffer));
    return true;
}

std::uint64_t ItemListGeneration() { return g_itemListGeneration; }

}  // namespace qs::formula
