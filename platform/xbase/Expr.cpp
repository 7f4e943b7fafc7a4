#include "platform/xbase/Expr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/encoding/Gbk.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Julian.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Table.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

namespace {

enum class Op {
    Field, Literal, Deleted, Neg, Not, And, Or, Add, Sub, Mul, Div,
    Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Contains, Dtos, Str, Iif, Ascend, Upper, Trim, LTrim, AllTrim, Substr, Val,
};

struct Value {
    Expr::Type type = Expr::Type::Number;
    std::string s;   // Char: GBK bytes
    double n = 0;    // Number; Date: Julian day, 0 = empty
    bool b = false;  // Logical
};

std::int64_t DateFromText(std::string_view t)
{
    int y = DigitsAt(t, 0, 4), m = DigitsAt(t, 4, 2), d = DigitsAt(t, 6, 2);
    return ValidDate(y, m, d) ? JulianDay(y, m, d) : 0;
}

std::string DateText(double julian)
{
    if (julian <= 0) return std::string(8, ' ');
    CivilDate d = CivilFromJulian(static_cast<std::int64_t>(julian));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year % 10000, d.month, d.day);
    return buf;
}

// STR(): right-aligned in width with decimals; asterisks when it does not fit.
std::string StrOf(double v, int width, int decimals)
{
    if (width < 1) width = 1;
    if (decimals < 0) decimals = 0;
    std::string s = FixedText(v, decimals);
    if (static_cast<int>(s.size()) > width) {
        // Drop decimals before giving up, as xBase does.
        s = FixedText(v, 0);
        if (static_cast<int>(s.size()) > width) return std::string(std::size_t(width), '*');
    }
    return std::string(std::size_t(width) - s.size(), ' ') + s;
}

}  // namespace

std::string NumberKey(double value)
{
    if (value == 0) value = 0;  // -0 sorts as +0
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    if (bits >> 63)
        bits = ~bits;
    else
        bits |= 0x8000000000000000ull;
    std::string key(8, '\0');
    for (int i = 0; i < 8; ++i) key[std::size_t(i)] = static_cast<char>(bits >> (56 - 8 * i));
    return key;
}

struct Expr::Node {
    Op op;
    Type type;
    int length = 0;  // Char: the (longest) length
    const Field* field = nullptr;
    Value literal;
    std::vector<std::unique_ptr<Node>> args;
};

namespace {

class Parser {
public:
    Parser(const Table& table, std::string_view text) : m_table(table), m_text(text) {}

    std::unique_ptr<Expr::Node> ParseAll()
    {
        auto node = ParseOr();
        SkipBlanks();
        if (m_pos != m_text.size()) Fail(kErrTextExpr);
        return node;
    }

private:
    using NodeP = std::unique_ptr<Expr::Node>;

    [[noreturn]] void Fail(const char* text) const
    {
        throw XbaseError(code::kErrExpr, text + std::string(m_text) + " (" + m_table.Path() + ")");
    }

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
    }

    // Whether the text at the position (after blanks) starts with the word, ignoring case; consumes it.
    bool Accept(std::string_view word)
    {
        SkipBlanks();
        if (m_text.size() - m_pos < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            char c = m_text[m_pos + i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            if (c != word[i]) return false;
        }
        m_pos += word.size();
        return true;
    }

    void Expect(char c)
    {
        SkipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != c) Fail(kErrTextExpr);
        ++m_pos;
    }

    NodeP Make(Op op, Expr::Type type, int length = 0)
    {
        auto n = std::make_unique<Expr::Node>();
        n->op = op;
        n->type = type;
        n->length = length;
        return n;
    }

    void Need(const NodeP& n, Expr::Type type)
    {
        if (n->type != type) Fail(kErrTextExprType);
    }

    NodeP Binary(Op op, Expr::Type type, NodeP a, NodeP b, int length = 0)
    {
        auto n = Make(op, type, length);
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    NodeP ParseOr()
    {
        NodeP left = ParseAnd();
        while (Accept(".OR.")) {
            NodeP right = ParseAnd();
            Need(left, Expr::Type::Logical);
            Need(right, Expr::Type::Logical);
            left = Binary(Op::Or, Expr::Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodeP ParseAnd()
    {
        NodeP left = ParseNot();
        while (Accept(".AND.")) {
            NodeP right = ParseNot();
            Need(left, Expr::Type::Logical);
            Need(right, Expr::Type::Logical);
            left = Binary(Op::And, Expr::Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodeP ParseNot()
    {
        if (Accept(".NOT.")) {
            NodeP arg = ParseNot();
            Need(arg, Expr::Type::Logical);
            NodeP n = Make(Op::Not, Expr::Type::Logical);
            n->args.push_back(std::move(arg));
            return n;
        }
        return ParseCompare();
    }

    NodeP ParseCompare()
    {
        NodeP left = ParseAdd();
        static const std::pair<const char*, Op> kOps[] = {
            {"==", Op::ExactEq}, {"<>", Op::Ne}, {"!=", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
            {"=", Op::Eq},       {"#", Op::Ne},  {"<", Op::Lt},  {">", Op::Gt},  {"$", Op::Contains},
        };
        for (const auto& [text, op] : kOps) {
            if (!Accept(text)) continue;
            NodeP right = ParseAdd();
            if (left->type != right->type || (op == Op::Contains && left->type != Expr::Type::Char))
                Fail(kErrTextExprType);
            return Binary(op, Expr::Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodeP ParseAdd()
    {
        NodeP left = ParseMul();
        for (;;) {
            Op op;
            if (Accept("+"))
                op = Op::Add;
            else if (Accept("-"))
                op = Op::Sub;
            else
                return left;
            NodeP right = ParseMul();
            using T = Expr::Type;
            T a = left->type, b = right->type;
            if (a == T::Char && b == T::Char) {
                int len = left->length + right->length;
                left = Binary(op, T::Char, std::move(left), std::move(right), len);
            } else if (a == T::Number && b == T::Number) {
                left = Binary(op, T::Number, std::move(left), std::move(right));
            } else if (a == T::Date && b == T::Number) {
                left = Binary(op, T::Date, std::move(left), std::move(right));
            } else if (op == Op::Add && a == T::Number && b == T::Date) {
                left = Binary(op, T::Date, std::move(right), std::move(left));
            } else if (op == Op::Sub && a == T::Date && b == T::Date) {
                left = Binary(op, T::Number, std::move(left), std::move(right));
            } else {
                Fail(kErrTextExprType);
            }
        }
    }

    NodeP ParseMul()
    {
        NodeP left = ParseUnary();
        for (;;) {
            Op op;
            if (Accept("*"))
                op = Op::Mul;
            else if (Accept("/"))
                op = Op::Div;
            else
                return left;
            NodeP right = ParseUnary();
            Need(left, Expr::Type::Number);
            Need(right, Expr::Type::Number);
            left = Binary(op, Expr::Type::Number, std::move(left), std::move(right));
        }
    }

    NodeP ParseUnary()
    {
        if (Accept("-")) {
            NodeP arg = ParseUnary();
            Need(arg, Expr::Type::Number);
            NodeP n = Make(Op::Neg, Expr::Type::Number);
            n->args.push_back(std::move(arg));
            return n;
        }
        if (Accept("+")) return ParseUnary();
        return ParsePrimary();
    }

    NodeP Literal(Value v, int length = 0)
    {
        NodeP n = Make(Op::Literal, v.type, length);
        n->literal = std::move(v);
        return n;
    }

    NodeP ParsePrimary()
    {
        SkipBlanks();
        if (m_pos >= m_text.size()) Fail(kErrTextExpr);
        char c = m_text[m_pos];
        if (c == '(') {
            ++m_pos;
            NodeP n = ParseOr();
            Expect(')');
            return n;
        }
        if (c == '"' || c == '\'' || c == '[') {
            char close = c == '[' ? ']' : c;
            std::size_t end = m_text.find(close, m_pos + 1);
            if (end == std::string_view::npos) Fail(kErrTextExpr);
            Value v;
            v.type = Expr::Type::Char;
            v.s = enc::Utf8ToGbk(m_text.substr(m_pos + 1, end - m_pos - 1));
            m_pos = end + 1;
            int len = static_cast<int>(v.s.size());
            return Literal(std::move(v), len);
        }
        if (Accept(".T.") || Accept(".Y.")) return Literal(Value{Expr::Type::Logical, {}, 0, true});
        if (Accept(".F.") || Accept(".N.")) return Literal(Value{Expr::Type::Logical, {}, 0, false});
        if ((c >= '0' && c <= '9') || c == '.') {
            std::size_t start = m_pos;
            while (m_pos < m_text.size() && ((m_text[m_pos] >= '0' && m_text[m_pos] <= '9') || m_text[m_pos] == '.'))
                ++m_pos;
            Value v;
            if (!ParseNumber(m_text.substr(start, m_pos - start), v.n)) Fail(kErrTextExpr);
            return Literal(std::move(v));
        }
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) Fail(kErrTextExpr);
        std::size_t start = m_pos;
        while (m_pos < m_text.size() && ((m_text[m_pos] >= 'A' && m_text[m_pos] <= 'Z') ||
                                         (m_text[m_pos] >= 'a' && m_text[m_pos] <= 'z') ||
                                         (m_text[m_pos] >= '0' && m_text[m_pos] <= '9') || m_text[m_pos] == '_'))
            ++m_pos;
        std::string name = enc::AsciiUpper(m_text.substr(start, m_pos - start));
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == '(') {
            ++m_pos;
            return ParseCall(name);
        }
        const Field* f = m_table.FieldByName(name);
        if (!f) Fail(kErrTextExpr);
        NodeP n;
        switch (f->Type()) {
        case 'C':
        case 'Z':
            n = Make(Op::Field, Expr::Type::Char, f->Length());
            break;
        case 'N':
        case 'F':
        case 'B':
        case 'I':
        case 'Y':
            n = Make(Op::Field, Expr::Type::Number);
            break;
        case 'D':
        case 'T':
            n = Make(Op::Field, Expr::Type::Date);
            break;
        case 'L':
            n = Make(Op::Field, Expr::Type::Logical);
            break;
        default:
            Fail(kErrTextExprType);  // memo fields have no key value
        }
        n->field = f;
        return n;
    }

    NodeP ParseCall(const std::string& name)
    {
        std::vector<NodeP> args;
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == ')') {
            ++m_pos;
        } else {
            for (;;) {
                args.push_back(ParseOr());
                SkipBlanks();
                if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                    ++m_pos;
                    continue;
                }
                Expect(')');
                break;
            }
        }
        using T = Expr::Type;
        auto count = [&](std::size_t lo, std::size_t hi) {
            if (args.size() < lo || args.size() > hi) Fail(kErrTextExpr);
        };
        auto literalInt = [&](const NodeP& n) {
            Need(n, T::Number);
            if (n->op != Op::Literal) Fail(kErrTextExpr);  // widths must be known for keys
            return static_cast<int>(n->literal.n);
        };
        NodeP n;
        if (name == "DELETED") {
            count(0, 0);
            return Make(Op::Deleted, T::Logical);
        }
        if (name == "DTOS") {
            count(1, 1);
            Need(args[0], T::Date);
            n = Make(Op::Dtos, T::Char, 8);
        } else if (name == "STR") {
            count(1, 3);
            Need(args[0], T::Number);
            int width = args.size() > 1 ? literalInt(args[1]) : 10;
            if (args.size() > 2) literalInt(args[2]);
            if (width < 1 || width > 255) Fail(kErrTextExpr);
            n = Make(Op::Str, T::Char, width);
        } else if (name == "IIF") {
            count(3, 3);
            Need(args[0], T::Logical);
            if (args[1]->type != args[2]->type) Fail(kErrTextExprType);
            n = Make(Op::Iif, args[1]->type, std::max(args[1]->length, args[2]->length));
        } else if (name == "ASCEND") {
            count(1, 1);
            T t = args[0]->type;
            n = Make(Op::Ascend, T::Char, t == T::Char ? args[0]->length : t == T::Logical ? 1 : 8);
        } else if (name == "UPPER" || name == "TRIM" || name == "RTRIM" || name == "LTRIM" || name == "ALLTRIM") {
            count(1, 1);
            Need(args[0], T::Char);
            Op op = name == "UPPER" ? Op::Upper : name == "LTRIM" ? Op::LTrim : name == "ALLTRIM" ? Op::AllTrim : Op::Trim;
            n = Make(op, T::Char, args[0]->length);
        } else if (name == "SUBSTR") {
            count(2, 3);
            Need(args[0], T::Char);
            int start = literalInt(args[1]);
            int len = args.size() > 2 ? literalInt(args[2]) : args[0]->length - start + 1;
            n = Make(Op::Substr, T::Char, std::max(0, len));
        } else if (name == "VAL") {
            count(1, 1);
            Need(args[0], T::Char);
            n = Make(Op::Val, T::Number);
        } else {
            Fail(kErrTextExpr);
        }
        n->args = std::move(args);
        return n;
    }

    const Table& m_table;
    std::string_view m_text;
    std::size_t m_pos = 0;
};

Value Eval(const Expr::Node& n, const char* rec);

std::string EvalChar(const Expr::Node& n, const char* rec)
{
    return Eval(n, rec).s;
}

double EvalNumber(const Expr::Node& n, const char* rec)
{
    return Eval(n, rec).n;
}

bool EvalTrue(const Expr::Node& n, const char* rec)
{
    return Eval(n, rec).b;
}

int Compare(const Value& a, const Value& b, bool prefix)
{
    if (a.type == Expr::Type::Char) {
        // "=" compares as far as the right side goes (xBase with EXACT off); the others compare the texts
        // as if the shorter were padded with blanks.
        std::string_view x = a.s, y = b.s;
        if (prefix && y.size() < x.size()) x = x.substr(0, y.size());
        std::size_t n = std::max(x.size(), y.size());
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char cx = i < x.size() ? static_cast<unsigned char>(x[i]) : ' ';
            unsigned char cy = i < y.size() ? static_cast<unsigned char>(y[i]) : ' ';
            if (cx != cy) return cx < cy ? -1 : 1;
        }
        return 0;
    }
    if (a.type == Expr::Type::Logical) return int(a.b) - int(b.b);
    return a.n < b.n ? -1 : a.n > b.n ? 1 : 0;
}

Value Eval(const Expr::Node& n, const char* rec)
{
    using T = Expr::Type;
    Value v;
    v.type = n.type;
    switch (n.op) {
    case Op::Literal:
        return n.literal;
    case Op::Field: {
        std::string_view raw = n.field->RawAt(rec);
        switch (n.type) {
        case T::Char:
            v.s.assign(raw);
            break;
        case T::Number:
            v.n = n.field->DoubleAt(rec);
            break;
        case T::Date:
            if (n.field->Type() == 'T') {
                std::int32_t jd;
                std::memcpy(&jd, raw.data(), 4);
                v.n = jd;
            } else {
                v.n = static_cast<double>(DateFromText(raw));
            }
            break;
        case T::Logical:
            v.b = raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y';
            break;
        }
        return v;
    }
    case Op::Deleted:
        v.b = rec[0] == '*';
        return v;
    case Op::Neg:
        v.n = -EvalNumber(*n.args[0], rec);
        return v;
    case Op::Not:
        v.b = !EvalTrue(*n.args[0], rec);
        return v;
    case Op::And:
        v.b = EvalTrue(*n.args[0], rec) && EvalTrue(*n.args[1], rec);
        return v;
    case Op::Or:
        v.b = EvalTrue(*n.args[0], rec) || EvalTrue(*n.args[1], rec);
        return v;
    case Op::Add:
    case Op::Sub: {
        Value a = Eval(*n.args[0], rec);
        Value b = Eval(*n.args[1], rec);
        if (a.type == T::Char) {
            if (n.op == Op::Add) {
                v.s = std::move(a.s) + b.s;
            } else {
                // "-" joins with the left side's trailing blanks moved to the end.
                std::size_t keep = a.s.find_last_not_of(' ');
                keep = keep == std::string::npos ? 0 : keep + 1;
                v.s = a.s.substr(0, keep) + b.s + std::string(a.s.size() - keep, ' ');
            }
        } else if (a.type == T::Date && b.type == T::Date) {
            v.n = a.n - b.n;
        } else {
            v.n = n.op == Op::Add ? a.n + b.n : a.n - b.n;
        }
        return v;
    }
    case Op::Mul:
        v.n = EvalNumber(*n.args[0], rec) * EvalNumber(*n.args[1], rec);
        return v;
    case Op::Div: {
        double d = EvalNumber(*n.args[1], rec);
        v.n = d == 0 ? 0 : EvalNumber(*n.args[0], rec) / d;
        return v;
    }
    case Op::Eq:
    case Op::ExactEq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
        Value a = Eval(*n.args[0], rec);
        Value b = Eval(*n.args[1], rec);
        int c = Compare(a, b, n.op == Op::Eq || n.op == Op::Ne);
        v.b = n.op == Op::Eq || n.op == Op::ExactEq ? c == 0
            : n.op == Op::Ne                        ? c != 0
            : n.op == Op::Lt                        ? c < 0
            : n.op == Op::Gt                        ? c > 0
            : n.op == Op::Le                        ? c <= 0
                                                    : c >= 0;
        return v;
    }
    case Op::Contains:
        v.b = EvalChar(*n.args[1], rec).find(EvalChar(*n.args[0], rec)) != std::string::npos;
        return v;
    case Op::Dtos:
        v.s = DateText(EvalNumber(*n.args[0], rec));
        return v;
    case Op::Str: {
        int width = n.length;
        int decimals = n.args.size() > 2 ? static_cast<int>(n.args[2]->literal.n) : 0;
        v.s = StrOf(EvalNumber(*n.args[0], rec), width, decimals);
        return v;
    }
    case Op::Iif: {
        Value r = EvalTrue(*n.args[0], rec) ? Eval(*n.args[1], rec) : Eval(*n.args[2], rec);
        if (r.type == T::Char && static_cast<int>(r.s.size()) < n.length) r.s.resize(std::size_t(n.length), ' ');
        return r;
    }
    case Op::Ascend: {
        Value a = Eval(*n.args[0], rec);
        if (a.type == T::Char)
            v.s = std::move(a.s);
        else if (a.type == T::Logical)
            v.s = a.b ? "T" : "F";
        else
            v.s = NumberKey(a.n);
        return v;
    }
    case Op::Upper:
        v.s = enc::AsciiUpper(EvalChar(*n.args[0], rec));
        return v;
    case Op::Trim:
    case Op::LTrim:
    case Op::AllTrim: {
        std::string s = EvalChar(*n.args[0], rec);
        std::size_t b = n.op == Op::Trim ? 0 : s.find_first_not_of(' ');
        std::size_t e = n.op == Op::LTrim ? s.size() : s.find_last_not_of(' ') + 1;
        if (b == std::string::npos || e == 0 || e <= b) return v;
        v.s = s.substr(b, e - b);
        return v;
    }
    case Op::Substr: {
        std::string s = EvalChar(*n.args[0], rec);
        std::size_t start = static_cast<std::size_t>(std::max(1, static_cast<int>(n.args[1]->literal.n)) - 1);
        v.s = start < s.size() ? s.substr(start, std::size_t(n.length)) : std::string();
        return v;
    }
    case Op::Val:
        v.n = LeadingNumber(EvalChar(*n.args[0], rec));
        return v;
    }
    return v;
}

}  // namespace

Expr::Expr(const Table& table, std::string source, std::unique_ptr<Node> root)
    : m_table(table), m_source(std::move(source)), m_root(std::move(root))
{
}

Expr::~Expr() = default;

std::unique_ptr<Expr> Expr::Parse(const Table& table, std::string_view text)
{
    Parser parser(table, text);
    auto root = parser.ParseAll();
    return std::unique_ptr<Expr>(new Expr(table, std::string(text), std::move(root)));
}

Expr::Type Expr::ResultType() const noexcept
{
    return m_root->type;
}

int Expr::KeyLength() const noexcept
{
    switch (m_root->type) {
    case Type::Char:
        return m_root->length;
    case Type::Logical:
        return 1;
    default:
        return 8;
    }
}

std::string Expr::Key(const char* record) const
{
    Value v = Eval(*m_root, record ? record : m_table.Record());
    switch (v.type) {
    case Type::Char:
        v.s.resize(std::size_t(m_root->length), ' ');
        return v.s;
    case Type::Logical:
        return v.b ? "T" : "F";
    default:
        return NumberKey(v.n);
    }
}

std::string Expr::Str(const char* record) const
{
    Value v = Eval(*m_root, record ? record : m_table.Record());
    switch (v.type) {
    case Type::Char:
        return enc::IsAscii(v.s) ? v.s : enc::GbkToUtf8(v.s);
    case Type::Logical:
        return v.b ? "T" : "F";
    case Type::Date:
        return DateText(v.n);
    default:
        return FormatGeneral(v.n);
    }
}

double Expr::Number(const char* record) const
{
    return Eval(*m_root, record ? record : m_table.Record()).n;
}

bool Expr::True(const char* record) const
{
    return Eval(*m_root, record ? record : m_table.Record()).b;
}

}  // namespace qs::xbase
