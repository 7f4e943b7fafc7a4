// The string machine: compiled texts and their pre-split items read in postfix order over a stack of
// value texts, the operators, the IF rule and the final conversion by the result type letter.
#include "formula/CalcContext.h"

#include "formula/Compiler.h"
#include "formula/EvalCore.h"
#include "formula/FuncTable.h"
#include "formula/RowValues.h"
#include "formula/ScaledNumber.h"
#include "lib/NumFormat.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/GbkOrder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>

namespace qs::formula {

namespace {

// Thrown where the evaluation fails as a whole (pushing the error marker, an error outside IF).
struct TEvalFailed {};

// How deep evaluations are nested (functions that evaluate further texts); the current cell is cleared
// when the outermost one ends.
int g_depth = 0;

bool IsBlank(std::string_view v)
{
    for (char c : v)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An operand of an arithmetic operator: a value text, or a number already known (written with 8
// decimals, so never "NULL" nor empty).
struct TArithOperand {
    const std::string* text = nullptr;
    double number = 0;
    bool IsNullWord() const { return text && *text == "NULL"; }
    double Number(IOperandResolver& resolver) const { return text ? OperandNumber(resolver, *text) : number; }
    bool HasNoValue(IOperandResolver& resolver) const
    {
        return text && OperandValue(resolver, *text).empty();
    }
};

struct TArithResult {
    enum { kNumber, kNull, kError } kind;
    double x = 0;
};

TArithResult Arithmetic(IOperandResolver& resolver, char op, const TArithOperand& l, const TArithOperand& r)
{
    if ((op == '*' || op == '/') && (l.IsNullWord() || r.IsNullWord())) return {TArithResult::kNull};
    const double a = l.Number(resolver);
    const double b = r.Number(resolver);
    double x = 0;
    if (op != '/') {
        if (a == kNotANumber || b == kNotANumber) return {TArithResult::kError};
        x = op == '+' ? a + b : op == '-' ? a - b : a * b;
    } else {
        // Division: by no value gives no value, 0 / 0 gives 0, by zero the error marker.
        if ((std::fabs(b) < 0.000001 || b == kNotANumber) && r.HasNoValue(resolver))
            return {TArithResult::kNull};
        if (a == 0 && b == 0 && a != kNotANumber) return {TArithResult::kNumber, 0};
        if (a == kNotANumber || b == kNotANumber || b == 0) return {TArithResult::kError};
        x = a / b;
    }
    // A fault that C++ would let pass as inf or NaN is an error; a negated zero is no "-0.00000000".
    if (!std::isfinite(x)) return {TArithResult::kError};
    return {TArithResult::kNumber, x == 0 ? 0.0 : x};
}

std::string ResultText(const TArithResult& result)
{
    switch (result.kind) {
    case TArithResult::kNumber: return F8(result.x);
    case TArithResult::kNull: return "NULL";
    default: return kErrorMarker;
    }
}

std::string Arithmetic(IOperandResolver& resolver, char op, const std::string& l, const std::string& r)
{
    return ResultText(Arithmetic(resolver, op, TArithOperand{&l}, TArithOperand{&r}));
}

std::string Word(bool value) { return value ? "TRUE" : "FALSE"; }

// Both sides resolved to value texts first (references to the cells' operands).
void Resolve(IOperandResolver& resolver, std::string& v)
{
    if (!v.empty() && !IsDigit(v[0]) && v[0] != '.' && v[0] != '-') v = ResolveComparand(resolver, v);
}

bool Equal(std::string l, std::string r)
{
    if (l == r) return true;
    if ((l.empty() && r == "NULL") || (r.empty() && l == "NULL")) return true;
    if ((l == "\"\"" && r == "NULL") || (r == "\"\"" && l == "NULL")) return true;
    if (!l.empty() && !r.empty() && !(HasNumericStart(l) && HasNumericStart(r))) return false;
    if (r.empty() && !l.empty() && l[0] == '"') return l == "\"\"";
    if (l.empty() && !r.empty() && r[0] == '"') return r == "\"\"";
    if (IsBlank(l) && IsBlank(r)) return false;
    if (IsNullText(l) && IsNullText(r)) return true;
    if (l.empty()) l = "0";
    if (r.empty()) r = "0";
    double a = 0, b = 0;
    return ReadNumber(l, a) && ReadNumber(r, b) && std::fabs(a - b) < 0.00001;
}

// Texts order by their GBK bytes, letter case significant: "啊" (B0A1) before "中" (D6D0).
bool TextLess(const std::string& l, const std::string& r) { return enc::CompareBytesGbk(l, r) < 0; }

// l < r; with exact, numbers compare without tolerance (">" is this with the sides exchanged).
bool Less(std::string l, std::string r, bool exact)
{
    if (l == r) return false;
    if ((l.empty() && r == "NULL") || (r.empty() && l == "NULL")) return false;
    if (l == "NULL" && !r.empty()) {
        if (r[0] == '"')
            l.clear();
        else if (HasNumericStart(r))
            l = "0";
    }
    if (r == "NULL" && !l.empty()) {
        if (l[0] == '"')
            r.clear();
        else if (HasNumericStart(l))
            r = "0";
    }
    if (!l.empty() && !r.empty() && !(HasNumericStart(l) && HasNumericStart(r))) return TextLess(l, r);
    double a = 0, b = 0;
    if (r.empty() && !l.empty()) {
        if (!(HasNumericStart(l) && ReadNumber(l, a))) return false;
        r = "0";
    }
    if (!l.empty() || r.empty()) {
        if (IsBlank(l) && IsBlank(r)) return TextLess(l, r);
        if (IsNullText(l) && IsNullText(r)) return false;
        if (ReadNumber(l, a) && ReadNumber(r, b)) {
            if (exact) return a < b;
            if (std::fabs(a - b) < 0.000001) return false;
            return a < b;
        }
        return TextLess(l, r);
    }
    // l empty, r not.
    if (r[0] == '"') return r != "\"\"";
    double x = 0;
    if (!ReadNumber(r, x)) x = 0;
    if (std::fabs(x) < 0.000001) return false;
    return x > 0.000001;
}

std::string Compare(IOperandResolver& resolver, char op, std::string l, std::string r)
{
    Resolve(resolver, l);
    Resolve(resolver, r);
    switch (op) {
    case '=': return Word(Equal(std::move(l), std::move(r)));
    case 'N': return Word(!Equal(std::move(l), std::move(r)));
    case '<': return Word(Less(std::move(l), std::move(r), false));
    case 'G': return Word(!Less(std::move(l), std::move(r), false));
    case '>': return Word(Less(std::move(r), std::move(l), true));
    default:  // 'L', "<="
        return Word(!Less(std::move(r), std::move(l), true));
    }
}

// Reads the items of a compiled text after its type letter: each item up to the next separator, its
// leading characters of code 32 or below skipped. End() is where the last item read ends (the reading
// position); a block moves the reader past its end mark.
class TItemReader {
public:
    explicit TItemReader(const std::string& compiled) : m_text(compiled), m_pos(1)
    {
        if (m_pos < m_text.size() && static_cast<unsigned char>(m_text[m_pos]) <= 32) ++m_pos;
    }
    bool Next(std::string_view& item)
    {
        if (m_pos >= m_text.size()) return false;
        m_end = std::min(m_text.find(kItemSeparator, m_pos), m_text.size());
        std::size_t start = m_pos;
        while (start < m_end && static_cast<unsigned char>(m_text[start]) <= 32) ++start;
        item = std::string_view(m_text).substr(start, m_end - start);
        m_pos = m_end + 1;
        return true;
    }
    std::size_t End() const { return m_end; }
    // The text of a conditional-row block: from the reading position to its end mark "%)%".
    std::string_view Block()
    {
        const std::size_t stop = m_text.find("%)%", m_end);
        const std::size_t blockEnd = stop == std::string::npos ? m_text.size() : stop;
        m_pos = stop == std::string::npos ? m_text.size() : stop + 3;
        return std::string_view(m_text).substr(m_end, blockEnd - m_end);
    }

private:
    const std::string& m_text;
    std::size_t m_pos;
    std::size_t m_end = 0;
};

// The value stack: popping an empty stack gives "NULL"; pushing the error marker fails the evaluation.
// The first values live in the object itself (formulas rarely stack more), so that an evaluation
// allocates no stack. A number result is kept as its count of 10^-8 where that is certain, and written
// as text only when something takes it as text.
class TStack {
public:
    void Push(std::string v)
    {
        if (IsErrorMarker(v)) throw TEvalFailed{};
        TSlot& slot = Next();
        slot.text = std::move(v);
        slot.scaled = false;
    }
    void PushNumber(double x)
    {
        TScaled s;
        if (!ScaleResult(x, s)) {
            Push(lib::FormatNumberPlain(8, x));
            return;
        }
        PushScaled(s);
    }
    // A number text as its count, where it has the form ScaledText writes; otherwise as text.
    void PushNumberText(std::string&& v)
    {
        if (!TryPushScaled(v)) Push(std::move(v));
    }
    std::string Pop()
    {
        if (m_size == 0) return "NULL";
        std::string v = TextOf(Top());
        Drop();
        return v;
    }
    // The top value as an operand of arithmetic: a known number, or its text kept in holder.
    TArithOperand PopOperand(std::string& holder)
    {
        TArithOperand operand;
        if (m_size > 0 && Top().scaled) {
            operand.number = PopNumber();
            return operand;
        }
        holder = Pop();
        operand.text = &holder;
        return operand;
    }
    bool Empty() const { return m_size == 0; }

    // A number text as PushNumberText takes it, read where it lies.
    void PushNumberView(std::string_view v)
    {
        if (!TryPushScaled(v)) Push(std::string(v));
    }
    // The value depth places below the top is a known number.
    bool IsNumberAt(std::size_t depth) const { return depth < m_size && At(depth).scaled; }
    // Pops a known number as its text would be read (see ReadNumber).
    double PopNumber()
    {
        const double x = NumberOf(Top());
        Drop();
        return x;
    }

    struct TSlot {
        std::string text;
        TScaled number;
        bool scaled = false;
        bool IsText(std::string_view t) const { return !scaled && text == t; }
    };
    // The top value as it lies (a known number stays one); an empty stack gives "NULL".
    TSlot PopSlot()
    {
        if (m_size == 0) return TSlot{"NULL", {}, false};
        TSlot slot = std::move(Top());
        Drop();
        return slot;
    }
    void PushSlot(TSlot slot)
    {
        if (!slot.scaled && IsErrorMarker(slot.text)) throw TEvalFailed{};
        Next() = std::move(slot);
    }
    static std::string TextOf(TSlot& slot)
    {
        return slot.scaled ? ScaledText(slot.number) : std::move(slot.text);
    }

private:
    bool TryPushScaled(std::string_view v)
    {
        TScaled s;
        if (!ScanScaled(v, s)) return false;
        PushScaled(s);
        return true;
    }
    static double NumberOf(const TSlot& slot) { return ScaledValue(slot.number); }
    const TSlot& At(std::size_t depth) const
    {
        const std::size_t i = m_size - 1 - depth;
        return i < kInline ? m_inline[i] : m_more[i - kInline];
    }
    void PushScaled(const TScaled& s)
    {
        TSlot& slot = Next();
        slot.number = s;
        slot.scaled = true;
    }
    TSlot& Next()
    {
        if (m_size++ < kInline) return m_inline[m_size - 1];
        return m_more.emplace_back();
    }
    TSlot& Top() { return m_size <= kInline ? m_inline[m_size - 1] : m_more.back(); }
    void Drop()
    {
        if (m_size-- > kInline) m_more.pop_back();
    }

    static constexpr std::size_t kInline = 12;
    TSlot m_inline[kInline];
    std::vector<TSlot> m_more;
    std::size_t m_size = 0;
};

// Pops R and L and pushes L op R; false when the operator fails (the caller applies the IF rule).
bool StackArithmetic(IOperandResolver& resolver, TStack& stack, char op)
{
    std::string rText, lText;
    const TArithOperand r = stack.PopOperand(rText);
    const TArithOperand l = stack.PopOperand(lText);
    const TArithResult result = Arithmetic(resolver, op, l, r);
    switch (result.kind) {
    case TArithResult::kNumber: stack.PushNumber(result.x); return true;
    case TArithResult::kNull: stack.Push("NULL"); return true;
    default: return false;
    }
}

// The argument text of a call: the values down to the call marker, each followed by the separator.
std::string PopArguments(TStack& stack)
{
    std::string arguments;
    bool first = true;
    while (!stack.Empty()) {
        std::string v = stack.Pop();
        if (v == "(") break;
        if (!first) v += kItemSeparator;
        arguments.insert(0, v);
        first = false;
    }
    return arguments;
}

// Pops the function id and its arguments down to the call marker and runs the function. IF, the most
// frequent call, takes its three arguments off the stack without building the argument text.
std::string CallFromStack(TCalcContext& host, TStack& stack)
{
    const std::string id = stack.Pop();
    if (id != "15") return host.CallFunction(id, PopArguments(stack));
    std::string args[3];  // the first three arguments: the last popped
    while (!stack.Empty()) {
        std::string v = stack.Pop();
        if (v == "(") break;
        args[2] = std::move(args[1]);
        args[1] = std::move(args[0]);
        args[0] = std::move(v);
    }
    try {
        return host.Bool(args[0]) == "TRUE" ? std::move(args[1]) : std::move(args[2]);
    } catch (const std::exception&) {
        return kErrorMarker;
    }
}

// IF over the pre-split items: the arguments stay as they lie on the stack (a number is not written out
// and read back); the result is what CallFromStack would give, "NULL" pushed as the empty text.
void StackIf(TCalcContext& host, TStack& stack)
{
    stack.Pop();  // the id
    TStack::TSlot args[3];
    while (!stack.Empty()) {
        TStack::TSlot v = stack.PopSlot();
        if (v.IsText("(")) break;
        args[2] = std::move(args[1]);
        args[1] = std::move(args[0]);
        args[0] = std::move(v);
    }
    bool holds = false;
    if (args[0].IsText("TRUE") || args[0].IsText("FALSE")) {
        holds = args[0].text == "TRUE";
    } else {
        try {
            holds = host.Bool(TStack::TextOf(args[0])) == "TRUE";
        } catch (const std::exception&) {
            throw TEvalFailed{};  // the caller applies the IF rule
        }
    }
    TStack::TSlot& result = holds ? args[1] : args[2];
    if (result.IsText("NULL")) result.text.clear();
    stack.PushSlot(std::move(result));
}

bool IsOperatorChar(char c)
{
    switch (c) {
    case '!':
    case '&':
    case '*':
    case '+':
    case '/':
    case '=':
    case '^':
    case '|':
    case '~': return true;
    default: return false;
    }
}

// The block kind of an item: 8 SUMIF, 9 COUNTIF, 10 MAXIF, 0 none.
int BlockKind(std::string_view item)
{
    if (item.starts_with("(SUMIF;")) return 8;
    if (item.starts_with("(COUNTIF;")) return 9;
    if (item.starts_with("(MAXIF;")) return 10;
    return 0;
}

std::string ApplyBlock(TCalcContext& host, int kind, std::string_view block)
{
    if (kind == 8) return SumIfBlock(host, block);
    if (kind == 9) return CountIfBlock(host, block);
    return MaxIfBlock(host, block);
}

// Ends the current cell's use when the outermost evaluation ends.
class TDepth {
public:
    explicit TDepth(api::TCalcSwitches* switches) : m_switches(switches) { ++g_depth; }
    ~TDepth()
    {
        if (--g_depth == 0 && m_switches) m_switches->CurrentCell = nullptr;
    }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;

private:
    api::TCalcSwitches* m_switches;
};

}  // namespace

// Two known numbers compared as their texts would be: "=" within 0.00001, "<" within 0.000001, ">"
// exactly (see Equal and Less).
bool CompareNumbers(char op, double l, double r)
{
    const auto less = [](double a, double b, bool exact) {
        if (exact) return a < b;
        return !(std::fabs(a - b) < 0.000001) && a < b;
    };
    switch (op) {
    case '=': return std::fabs(l - r) < 0.00001;
    case 'N': return !(std::fabs(l - r) < 0.00001);
    case '<': return less(l, r, false);
    case 'G': return !less(l, r, false);
    case '>': return less(r, l, true);
    default: return !less(r, l, true);  // 'L', "<="
    }
}

bool IsComparison(char op)
{
    return op == '=' || op == 'N' || op == '<' || op == 'G' || op == '>' || op == 'L';
}

// The last value converted by the result type letter. The pre-split items give no "0" for an empty
// number and no value for a memo.
std::string FinalValue(IOperandResolver& resolver, char type, std::string v, bool items)
{
    switch (type) {
    case '*': return v;
    case 'M':
        if (items) return "NULL";
        [[fallthrough]];
    case 'C':
    case 'E':
        if (v.size() < 2) return "\"\"";
        if (v[0] == '"') return v;
        return Quote(OperandValue(resolver, v));
    case 'D': {
        std::string d = OperandValue(resolver, v);
        if (!d.empty() && d[0] != '#') d = "#" + d + "#";
        return d;
    }
    case 'I':
    case 'N': {
        // A number is its own value.
        if (!v.empty() && (IsDigit(v[0]) || v[0] == '-' || v[0] == '+' || v[0] == '.')) return v;
        std::string d = OperandValue(resolver, v);
        return d.empty() && !items ? "0" : d;
    }
    case 'L': return OperandValue(resolver, v);
    default: return "NULL";
    }
}

std::string F8(double x)
{
    TScaled s;
    if (ScaleResult(x, s)) return ScaledText(s);
    return lib::FormatNumberPlain(8, x);
}

std::string ApplyBinary(IOperandResolver& resolver, char op, const std::string& l, const std::string& r)
{
    switch (op) {
    case '+':
    case '-':
    case '*':
    case '/': return Arithmetic(resolver, op, l, r);
    case '^': return Quote(OperandValue(resolver, l) + OperandValue(resolver, r));
    case '&':
        if (OperandBool(resolver, l) == "FALSE") return "FALSE";
        return Word(OperandBool(resolver, r) != "FALSE");
    case '|':
        if (OperandBool(resolver, l) == "TRUE") return "TRUE";
        return Word(OperandBool(resolver, r) == "TRUE");
    default: return Compare(resolver, op, l, r);
    }
}

std::string ApplyUnary(IOperandResolver& resolver, char op, const std::string& r)
{
    if (op == '!') return Word(OperandBool(resolver, r) != "TRUE");
    const double x = OperandNumber(resolver, r);
    if (x == kNotANumber) return kErrorMarker;
    return ResultText({TArithResult::kNumber, x == 0 ? 0.0 : -x});
}

std::string TCalcContext::Evaluate(const std::string& compiled)
{
    TDepth depth(m_switches);
    return EvaluateText(compiled);
}

std::string TCalcContext::EvaluateText(const std::string& compiled)
{
    if (compiled.empty() || static_cast<unsigned char>(compiled[0]) < 32) return kErrorMarker;
    const char type = compiled[0];
    const std::string_view body = std::string_view(compiled).substr(1);
    TStack stack;
    // The IF rule: a failure before the end of an IF call (found by its text) gives NULL and reading goes
    // on; any other failure fails the formula.
    auto ifRule = [&](std::size_t readPos, bool last) {
        const std::size_t at = last ? body.rfind("15\x01)") : body.find("15\x01)");
        if (at == std::string_view::npos || at + 1 < readPos) throw TEvalFailed{};
        stack.Push("NULL");
    };
    try {
        TItemReader reader(compiled);
        std::string_view item;
        while (reader.Next(item)) {
            if (item.empty()) continue;
            const std::size_t end = reader.End();
            const char c = item[0];
            if (c == '"' || c == '#' || c == '@' || IsDigit(c) || IsLetter(c)) {
                stack.Push(std::string(item));
            } else if (c == '(') {
                if (const int kind = item.size() >= 3 ? BlockKind(item) : 0) {
                    stack.Push(ApplyBlock(*this, kind, reader.Block()));
                } else {
                    stack.Push("(");
                }
            } else if (c == ')') {
                std::string result = CallFromStack(*this, stack);
                if (IsErrorMarker(result))
                    ifRule(end, false);
                else
                    stack.Push(std::move(result));
            } else if (c == '+' || c == '*' || c == '/' || (c == '-' && item.size() == 1)) {
                if (!StackArithmetic(*this, stack, c)) ifRule(end, c == '/');
            } else if (c == '-') {
                stack.Push(std::string(item));
            } else if (c == '<' || c == '>' || c == '=' || c == '&' || c == '|' || c == '^') {
                char op = c;
                if (c == '<') op = item.size() == 1 ? '<' : item[1] == '=' ? 'L' : 'N';
                if (c == '>') op = item.size() == 2 ? 'G' : '>';
                const std::string r = stack.Pop();
                const std::string l = stack.Pop();
                stack.Push(ApplyBinary(*this, op, l, r));
            } else if (c == '!' || c == '~') {
                const std::string r = stack.Pop();
                stack.Push(ApplyUnary(*this, c, r));
            }
        }
        return FinalValue(*this, type, stack.Pop(), false);
    } catch (const TEvalFailed&) {
        return kErrorMarker;
    } catch (const std::exception&) {
        return kErrorMarker;
    }
}

std::string TCalcContext::EvaluateItems(const lib::TExpItemList& items, char typeLetter)
{
    TDepth depth(m_switches);
    return EvaluateItemList(items, typeLetter);
}

std::string TCalcContext::EvaluateItemList(const lib::TExpItemList& items, char typeLetter)
{
    try {
        std::string result;
        if (EvaluateNumberPath(items, typeLetter, result)) return result;
    } catch (const std::exception&) {
        // The general path meets the same failure and gives its outcome.
    }
    const std::size_t n = items.size();
    // Whether the formula holds an IF is asked only when something fails.
    auto hasIfCall = [&] {
        for (std::size_t i = 1; i < n; ++i)
            if (items[i].kind == 3 && items[i - 1].text == "15") return true;
        return false;
    };
    auto ifRule = [&](TStack& stack) {
        if (!hasIfCall()) throw TEvalFailed{};
        stack.Push("NULL");
    };
    TStack stack;
    try {
        for (std::size_t i = 0; i < n; ++i) {
            const lib::TExpItem& item = items[i];
            switch (item.kind) {
            case 1: {
                const char op = item.text.empty() ? ' ' : item.text[0];
                if (op == '~' && stack.IsNumberAt(0)) {
                    const double x = stack.PopNumber();
                    if (x == kNotANumber) throw TEvalFailed{};
                    stack.PushNumber(x == 0 ? 0.0 : -x);
                    break;
                }
                if (op == '!' || op == '~') {
                    const std::string r = stack.Pop();
                    stack.Push(ApplyUnary(*this, op, r));
                    break;
                }
                if (op == '+' || op == '-' || op == '*' || op == '/') {
                    if (!StackArithmetic(*this, stack, op)) ifRule(stack);
                } else if (IsComparison(op) && stack.IsNumberAt(0) && stack.IsNumberAt(1)) {
                    const double r = stack.PopNumber();
                    const double l = stack.PopNumber();
                    stack.Push(Word(CompareNumbers(op, l, r)));
                } else {
                    const std::string r = stack.Pop();
                    const std::string l = stack.Pop();
                    stack.Push(ApplyBinary(*this, op, l, r));
                }
                break;
            }
            case 2: stack.Push("("); break;
            case 3: {
                if (i > 0 && items[i - 1].kind == 4 && items[i - 1].text == "15") {
                    try {
                        StackIf(*this, stack);
                    } catch (const TEvalFailed&) {
                        ifRule(stack);
                    }
                    break;
                }
                std::string result = CallFromStack(*this, stack);
                if (IsErrorMarker(result))
                    ifRule(stack);
                else if (result == "NULL")
                    stack.Push({});
                else
                    stack.Push(std::move(result));
                break;
            }
            case 5: {
                // The first argument of HIS and HIS1 is the cell's name, not its value.
                const bool byName = i + 3 < n && items[i + 3].kind == 3 &&
                                    (items[i + 2].text == "115" || items[i + 2].text == "116");
                auto* cell = static_cast<api::TDataCell*>(item.cell);
                if (byName) {
                    stack.Push(item.text);
                } else if (const std::string* plain =
                               cell ? PlainNumberOperand(*cell, static_cast<const api::TReport*>(item.report))
                                    : nullptr) {
                    stack.PushNumberView(*plain);
                } else {
                    std::string v = CellOperandOf(cell);
                    if (v == "NULL") v.clear();
                    stack.PushNumberText(std::move(v));
                }
                break;
            }
            case 7: {
                auto* cell = static_cast<api::TDataCell*>(item.cell);
                api::TReport* owner = cell ? cell->GetReport() : nullptr;
                TCalcContext there = On(owner ? *owner : m_report);
                std::string v = there.EarlierPeriodCellValue(cell, item.periodCount, true);
                if (v == "NULL") v.clear();
                stack.Push(std::move(v));
                break;
            }
            case 8:
            case 9:
            case 10: stack.Push(ApplyBlock(*this, item.kind, item.text)); break;
            case 4:
                // A number constant as a known number (its text unchanged), so that it is not read again.
                stack.PushNumberView(item.text);
                break;
            default:  // ranges
                stack.Push(item.text);
                break;
            }
        }
        return FinalValue(*this, typeLetter, stack.Pop(), true);
    } catch (const TEvalFailed&) {
        return kErrorMarker;
    } catch (const std::exception&) {
        return kErrorMarker;
    }
}

std::string TCalcContext::CallFunction(std::string_view id, std::string_view arguments)
{
    int n = 0;
    if (id.empty() || id.size() > 4) return "NULL";
    for (char c : id) {
        if (!IsDigit(c)) return "NULL";
        n = n * 10 + (c - '0');
    }
    bool found = false;
    std::string result = CallAggregate(*this, n, arguments, found);
    if (found) return result;
    result = CallRowFunction(*this, n, arguments, found);
    if (found) return result;
    // 48, 49 and 133 arrive as conditional-row blocks, not as calls.
    if (n == 48 || n == 49 || n == 133 || !IsComputedInCells(n)) return "NULL";
    if (TBuiltinFn fn = FindBuiltin(n)) return fn(*this, arguments);
    return "NULL";
}

std::string TCalcContext::EvalFormatted(const std::string& compiled, int decimals)
{
    if (compiled.empty()) return {};
    const std::string result = Evaluate(compiled);
    if (result.empty()) return {};
    return FormatCalcResult(compiled[0], decimals, result);
}

std::string TCalcContext::EvalFormulaText(const std::string& formula)
{
    return EvalCompiledText(formula::CompileFormulaSilent(m_report, "", formula));
}

void BuildExpItemList(api::TReport& report, const std::string& compiled, lib::TExpItemList& items)
{
    if (compiled.empty() || static_cast<unsigned char>(compiled[0]) < 32) return;
    const bool whole = items.empty();
    TItemReader reader(compiled);
    std::string_view item;
    while (reader.Next(item)) {
        if (item.empty()) continue;
        auto add = [&](int kind, std::string text) {
            lib::TExpItem& e = items.emplace_back();
            e.kind = kind;
            e.text = std::move(text);
            return &e;
        };
        const char c = item[0];
        if (c == '"' || c == '#' || IsDigit(c) || item == "NULL" || item == "TRUE" || item == "FALSE") {
            add(4, std::string(item));
        } else if (IsOperatorChar(c)) {
            add(1, std::string(1, c));
        } else if (c == '(') {
            const int kind = item.size() >= 3 ? BlockKind(item) : 0;
            if (kind == 0) {
                add(2, "(");
            } else {
                add(kind, std::string(reader.Block()));
            }
        } else if (c == ')') {
            add(3, ")");
        } else if (c == '-') {
            add(item.size() == 1 ? 1 : 4, std::string(item));
        } else if (c == '<') {
            add(1, item.size() == 1 ? "<" : item[1] == '=' ? "L" : "N");
        } else if (c == '>') {
            add(1, item.size() == 1 ? ">" : "G");
        } else if (c == '@') {
            lib::TExpItem* e = add(7, std::string(item));
            std::size_t p = 2;
            int count = 0;
            while (p < item.size() && IsDigit(item[p])) count = count * 10 + (item[p++] - '0');
            e->periodCount = count;
            e->namePos = static_cast<std::int32_t>(p);
            e->cell = report.FindDataCell(std::string(item.substr(p)));
        } else if (IsLetter(c)) {
            if (item.find(':') != std::string_view::npos) {
                add(6, std::string(item));
            } else {
                lib::TExpItem* e = add(5, std::string(item));
                auto* cell = report.FindDataCell(e->text);
                e->cell = cell;
                e->report = cell ? cell->GetReport() : nullptr;
            }
        }
    }
    // A list appended to another keeps the general path.
    if (whole) DecodeNumberSteps(report, items);
}

void CollectEarlierPeriodRefs(const std::string& compiled, std::vector<std::string>& list)
{
    for (std::string& ref : api::ExtractPrevPeriodRefs(compiled)) list.push_back(std::move(ref));
}

}  // namespace qs::formula
