/*
 * Evaluates a parsed expression tree against a raw record buffer and turns the result into index
 * keys, text, numbers or truth values. Evaluate recurses over the nodes, and each node's op
 * decides how its children's ExprValues combine; it fills only the member (s, n or b) that matches
 * the node's type. Expr holds the root and the table, so a null record means the table's current
 * record. KeyInto copies plain joins of character fields straight from the record and otherwise
 * encodes the evaluated value by type. AddReads lists the record bytes a value depends on.
 */
#include "platform/xbase/Expr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/encoding/Gbk.h"
#include "platform/xbase/ExprNode.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Julian.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Table.h"

namespace qs::xbase {

namespace {

// Reads YYYYMMDD digits; blank or invalid text gives day 0, which DateText turns back into blanks.
std::int64_t DateFromText(std::string_view t)
{
    int y = DigitsAt(t, 0, 4), m = DigitsAt(t, 4, 2), d = DigitsAt(t, 6, 2);
    return ValidDate(y, m, d) ? JulianDay(y, m, d) : 0;
}

std::string DateText(double julian)
{
    // Zero or below is the empty date, and it keeps the same 8-character width as a filled one.
    if (julian <= 0) return std::string(8, ' ');
    CivilDate d = CivilFromJulian(static_cast<std::int64_t>(julian));
    char buf[16];
    // The year is taken modulo 10000 so the text always has exactly four year digits.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year % 10000, d.month, d.day);
    return buf;
}

// STR(): right-aligned in width with decimals; asterisks when it does not fit.
std::string StrOf(double v, int width, int decimals)
{
    // Out-of-range arguments are clamped rather than refused.
    if (width < 1) width = 1;
    if (decimals < 0) decimals = 0;
    std::string s = FixedText(v, decimals);
    if (static_cast<int>(s.size()) > width) {
        // Drop decimals before giving up, as xBase does.
        s = FixedText(v, 0);
        // For example, width 5 with a six-character two-decimal text retries with no decimals; if
        // that still exceeds 5, the result is five asterisks.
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
    // Negative values flip every bit, so a larger magnitude sorts lower; others only set the sign
    // bit, which puts them above every negative.
    if (bits >> 63)
        bits = ~bits;
    else
        bits |= 0x8000000000000000ull;
    std::string key(8, '\0');
    // Bytes go most significant first, so memcmp order is numeric order.
    for (int i = 0; i < 8; ++i) key[std::size_t(i)] = static_cast<char>(bits >> (56 - 8 * i));
    return key;
}

namespace {

std::string EvalChar(const Expr::Node& n, const char* rec) { return Evaluate(n, rec).s; }

double EvalNumber(const Expr::Node& n, const char* rec) { return Evaluate(n, rec).n; }

bool EvalTrue(const Expr::Node& n, const char* rec) { return Evaluate(n, rec).b; }

// The left value's type picks the comparison; the right value is read as the same type.
int Compare(const ExprValue& a, const ExprValue& b, bool prefix)
{
    if (a.type == Expr::Type::Char) {
        // "=" compares as far as the right side goes (xBase with EXACT off); the others compare the texts
        // as if the shorter were padded with blanks.
        std::string_view x = a.s, y = b.s;
        // With prefix, "ABC" = "AB" is equal because the left side is cut to two bytes, but "AB" =
        // "ABC" is not, because the missing third byte counts as a blank.
        if (prefix && y.size() < x.size()) x = x.substr(0, y.size());
        std::size_t n = std::max(x.size(), y.size());
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char cx = i < x.size() ? static_cast<unsigned char>(x[i]) : ' ';
            unsigned char cy = i < y.size() ? static_cast<unsigned char>(y[i]) : ' ';
            if (cx != cy) return cx < cy ? -1 : 1;
        }
        return 0;
    }
    // False sorts before true.
    if (a.type == Expr::Type::Logical) return int(a.b) - int(b.b);
    return a.n < b.n ? -1 : a.n > b.n ? 1 : 0;
}

}  // namespace

ExprValue Evaluate(const Expr::Node& n, const char* rec)
{
    using T = Expr::Type;
    ExprValue v;
    v.type = n.type;
    switch (n.op) {
    case ExprOp::Literal: return n.literal;
    case ExprOp::Field: {
        std::string_view raw = n.field->RawAt(rec);
        switch (n.type) {
        case T::Char: v.s.assign(raw); break;
        case T::Number: v.n = n.field->DoubleAt(rec); break;
        case T::Date:
            // For a 'T' field only the first four bytes are read, as the day number.
            if (n.field->Type() == 'T') {
                std::int32_t jd;
                std::memcpy(&jd, raw.data(), 4);
                v.n = jd;
            } else {
                v.n = static_cast<double>(DateFromText(raw));
            }
            break;
        // Any other byte, a blank included, reads as false.
        case T::Logical: v.b = raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y'; break;
        }
        return v;
    }
    // The deletion byte at offset 0 is '*' for a deleted record.
    case ExprOp::Deleted: v.b = rec[0] == '*'; return v;
    case ExprOp::Neg: v.n = -EvalNumber(*n.args[0], rec); return v;
    case ExprOp::Not: v.b = !EvalTrue(*n.args[0], rec); return v;
    // The right operand is evaluated only when the left does not already decide the result.
    case ExprOp::And: v.b = EvalTrue(*n.args[0], rec) && EvalTrue(*n.args[1], rec); return v;
    case ExprOp::Or: v.b = EvalTrue(*n.args[0], rec) || EvalTrue(*n.args[1], rec); return v;
    case ExprOp::Add:
    case ExprOp::Sub: {
        ExprValue a = Evaluate(*n.args[0], rec);
        ExprValue b = Evaluate(*n.args[1], rec);
        if (a.type == T::Char) {
            if (n.op == ExprOp::Add) {
                v.s = std::move(a.s) + b.s;
            } else {
                // "-" joins with the left side's trailing blanks moved to the end.
                std::size_t keep = a.s.find_last_not_of(' ');
                // For example, "AB  " - "C": keep is 2, giving "ABC  ". A wholly blank left side
                // gives keep 0.
                keep = keep == std::string::npos ? 0 : keep + 1;
                v.s = a.s.substr(0, keep) + b.s + std::string(a.s.size() - keep, ' ');
            }
        } else if (a.type == T::Date && b.type == T::Date) {
            // Date minus date yields a day count; every other mix is plain arithmetic on n.
            v.n = a.n - b.n;
        } else {
            v.n = n.op == ExprOp::Add ? a.n + b.n : a.n - b.n;
        }
        return v;
    }
    case ExprOp::Mul: v.n = EvalNumber(*n.args[0], rec) * EvalNumber(*n.args[1], rec); return v;
    case ExprOp::Div: {
        double d = EvalNumber(*n.args[1], rec);
        // Division by zero yields 0, and the left operand is not evaluated in that case.
        v.n = d == 0 ? 0 : EvalNumber(*n.args[0], rec) / d;
        return v;
    }
    case ExprOp::Eq:
    case ExprOp::ExactEq:
    case ExprOp::Ne:
    case ExprOp::Lt:
    case ExprOp::Gt:
    case ExprOp::Le:
    case ExprOp::Ge: {
        ExprValue a = Evaluate(*n.args[0], rec);
        ExprValue b = Evaluate(*n.args[1], rec);
        // Only = and its negation compare by prefix; == pads the shorter text with blanks and
        // compares in full.
        int c = Compare(a, b, n.op == ExprOp::Eq || n.op == ExprOp::Ne);
        v.b = n.op == ExprOp::Eq || n.op == ExprOp::ExactEq ? c == 0
              : n.op == ExprOp::Ne                          ? c != 0
              : n.op == ExprOp::Lt                          ? c < 0
              : n.op == ExprOp::Gt                          ? c > 0
              : n.op == ExprOp::Le                          ? c <= 0
                                                            : c >= 0;
        return v;
    }
    case ExprOp::Contains:
        // True when the left text occurs in the right one; an empty left text is always found.
        v.b = EvalChar(*n.args[1], rec).find(EvalChar(*n.args[0], rec)) != std::string::npos;
        return v;
    case ExprOp::Dtos: v.s = DateText(EvalNumber(*n.args[0], rec)); return v;
    case ExprOp::Str: {
        int width = n.length;
        // The width comes from the node's parsed length; the decimals come from the third
        // argument's literal value, so that argument is not evaluated.
        int decimals = n.args.size() > 2 ? static_cast<int>(n.args[2]->literal.n) : 0;
        v.s = StrOf(EvalNumber(*n.args[0], rec), width, decimals);
        return v;
    }
    case ExprOp::Iif: {
        ExprValue r = EvalTrue(*n.args[0], rec) ? Evaluate(*n.args[1], rec) : Evaluate(*n.args[2], rec);
        // Character results are padded to the node's length, so both branches yield keys of one
        // width.
        if (r.type == T::Char && static_cast<int>(r.s.size()) < n.length)
            r.s.resize(std::size_t(n.length), ' ');
        return r;
    }
    case ExprOp::Ascend: {
        ExprValue a = Evaluate(*n.args[0], rec);
        if (a.type == T::Char)
            v.s = std::move(a.s);
        else if (a.type == T::Logical)
            v.s = a.b ? "T" : "F";
        else
            v.s = NumberKey(a.n);
        return v;
    }
    case ExprOp::Upper: v.s = enc::AsciiUpper(EvalChar(*n.args[0], rec)); return v;
    case ExprOp::Trim:
    case ExprOp::LTrim:
    case ExprOp::AllTrim: {
        std::string s = EvalChar(*n.args[0], rec);
        std::size_t b = n.op == ExprOp::Trim ? 0 : s.find_first_not_of(' ');
        std::size_t e = n.op == ExprOp::LTrim ? s.size() : s.find_last_not_of(' ') + 1;
        // An all-blank text gives npos, or e wraps to 0, so the result stays empty.
        if (b == std::string::npos || e == 0 || e <= b) return v;
        v.s = s.substr(b, e - b);
        return v;
    }
    case ExprOp::Substr: {
        std::string s = EvalChar(*n.args[0], rec);
        // The start is 1-based and clamped to at least 1; a start past the end gives an empty
        // text, and the length comes from the node.
        std::size_t start = static_cast<std::size_t>(std::max(1, static_cast<int>(n.args[1]->literal.n)) - 1);
        v.s = start < s.size() ? s.substr(start, std::size_t(n.length)) : std::string();
        return v;
    }
    case ExprOp::Val: v.n = LeadingNumber(EvalChar(*n.args[0], rec)); return v;
    }
    // Reached only by an op that no case handles; it returns a default value of the node's type.
    return v;
}

Expr::Expr(const Table& table, std::string source, std::unique_ptr<Node> root)
    : m_table(table), m_source(std::move(source)), m_root(std::move(root))
{
}

Expr::~Expr() = default;

std::unique_ptr<Expr> Expr::Parse(const Table& table, std::string_view text)
{
    auto root = ParseExprNodes(table, text);
    // The source text is kept so Source() can return it.
    return std::unique_ptr<Expr>(new Expr(table, std::string(text), std::move(root)));
}

Expr::Type Expr::ResultType() const noexcept { return m_root->type; }

int Expr::KeyLength() const noexcept
{
    switch (m_root->type) {
    case Type::Char: return m_root->length;
    case Type::Logical: return 1;
    default: return 8;
    }
}

namespace {

// Appends the raw bytes of a join of character fields ("BBQ+USERID+BTYPE", the usual tag); false for any
// other expression. The same bytes as the evaluation gives, without a string per field and per join.
bool AppendFieldJoin(const Expr::Node& n, const char* rec, std::string& out)
{
    // Checking the type first keeps numeric additions off the byte-copy path.
    if (n.type != Expr::Type::Char) return false;
    if (n.op == ExprOp::Field) {
        out.append(n.field->RawAt(rec));
        return true;
    }
    // A failure in the right branch can leave the left field's bytes already appended, which is
    // why the caller clears the key.
    return n.op == ExprOp::Add && n.args.size() == 2 && AppendFieldJoin(*n.args[0], rec, out) &&
           AppendFieldJoin(*n.args[1], rec, out);
}

}  // namespace

std::string Expr::Key(const char* record) const
{
    std::string key;
    KeyInto(record, key);
    return key;
}

void Expr::KeyInto(const char* record, std::string& key) const
{
    // A null record means the table's current record buffer.
    const char* rec = record ? record : m_table.Record();
    key.clear();
    if (m_root->type == Type::Char) {
        key.reserve(static_cast<std::size_t>(m_root->length));
        if (AppendFieldJoin(*m_root, rec, key)) {
            // Pads to the key length so every key of the tag has the same width.
            key.resize(static_cast<std::size_t>(m_root->length), ' ');
            return;
        }
        // Drops whatever a failed join attempt had already appended.
        key.clear();
    }
    ExprValue v = Evaluate(*m_root, rec);
    switch (v.type) {
    case Type::Char:
        // resize also truncates a result longer than the key length.
        v.s.resize(std::size_t(m_root->length), ' ');
        key = std::move(v.s);
        return;
    case Type::Logical: key = v.b ? "T" : "F"; return;
    default: key = NumberKey(v.n); return;
    }
}

std::string Expr::Str(const char* record) const
{
    ExprValue v = Evaluate(*m_root, record ? record : m_table.Record());
    switch (v.type) {
    // Pure ASCII is returned as it is; anything else is converted from GBK to UTF-8.
    case Type::Char: return enc::IsAscii(v.s) ? v.s : enc::GbkToUtf8(v.s);
    case Type::Logical: return v.b ? "T" : "F";
    case Type::Date: return DateText(v.n);
    default: return FormatGeneral(v.n);
    }
}

double Expr::Number(const char* record) const
{
    return Evaluate(*m_root, record ? record : m_table.Record()).n;
}

bool Expr::True(const char* record) const { return Evaluate(*m_root, record ? record : m_table.Record()).b; }

namespace {

void AddNodeReads(const Expr::Node& n, std::vector<std::pair<int, int>>& ranges)
{
    // A field contributes its own bytes, and DELETED() contributes the deletion byte; duplicate
    // ranges are kept.
    if (n.op == ExprOp::Field && n.field) ranges.emplace_back(n.field->Offset(), n.field->Length());
    if (n.op == ExprOp::Deleted) ranges.emplace_back(0, 1);
    for (const auto& a : n.args) AddNodeReads(*a, ranges);
}

}  // namespace

// Appends to the caller's vector without clearing it, so several expressions can collect into one
// list.
void Expr::AddReads(std::vector<std::pair<int, int>>& ranges) const { AddNodeReads(*m_root, ranges); }

}  // namespace qs::xbase
