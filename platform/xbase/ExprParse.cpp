// The parser of key and filter expressions: recursive descent with xBase precedence, types checked while
// parsing so that a key's type and length are known before any record is read.
#include "platform/xbase/ExprNode.h"

#include <algorithm>

#include "platform/encoding/Gbk.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/NumberText.h"
#include "platform/xbase/Table.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

namespace {

// Parser keeps a cursor m_pos into m_text, and each Parse method handles one precedence level and
// calls the next tighter one: .OR., .AND., .NOT., comparisons, + and -, * and /, unary signs, then
// primary terms. Each node gets its result type, and a Char node its length, when it is built. So
// a type mismatch throws before the whole text is read.
class Parser {
public:
    Parser(const Table& table, std::string_view text) : m_table(table), m_text(text) {}

    std::unique_ptr<Expr::Node> ParseAll()
    {
        // After the top-level expression, any text left except blanks fails; for "A B" the "B"
        // remains, so the whole expression is rejected instead of being cut short.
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
        // Only the text's ASCII letters are uppercased, so every word passed in must already be
        // uppercase. The size check keeps the loop inside m_text. The blanks skipped above stay
        // consumed even when the word does not match.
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

    NodeP Make(ExprOp op, Expr::Type type, int length = 0)
    {
        auto n = std::make_unique<Expr::Node>();
        n->op = op;
        n->type = type;
        n->length = length;
        return n;
    }

    // Only the type is compared; Char lengths may differ.
    void Need(const NodeP& n, Expr::Type type)
    {
        if (n->type != type) Fail(kErrTextExprType);
    }

    NodeP Binary(ExprOp op, Expr::Type type, NodeP a, NodeP b, int length = 0)
    {
        auto n = Make(op, type, length);
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    // The loop makes .OR. left-associative, so "A .OR. B .OR. C" becomes Or(Or(A, B), C); both
    // sides must be Logical.
    NodeP ParseOr()
    {
        NodeP left = ParseAnd();
        while (Accept(".OR.")) {
            NodeP right = ParseAnd();
            Need(left, Expr::Type::Logical);
            Need(right, Expr::Type::Logical);
            left = Binary(ExprOp::Or, Expr::Type::Logical, std::move(left), std::move(right));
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
            left = Binary(ExprOp::And, Expr::Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }

    // This recurses, so ".NOT. .NOT. X" nests two Not nodes. It binds looser than comparisons, so
    // ".NOT. A = B" negates the comparison.
    NodeP ParseNot()
    {
        if (Accept(".NOT.")) {
            NodeP arg = ParseNot();
            Need(arg, Expr::Type::Logical);
            NodeP n = Make(ExprOp::Not, Expr::Type::Logical);
            n->args.push_back(std::move(arg));
            return n;
        }
        return ParseCompare();
    }

    NodeP ParseCompare()
    {
        NodeP left = ParseAdd();
        // Two-character operators come before their one-character prefixes, so "<=" is not read as
        // "<" followed by a stray "=". Only one comparison is taken per level, so in "A = B = C"
        // the "= C" is left over and ParseAll fails.
        static const std::pair<const char*, ExprOp> kOps[] = {
            {"==", ExprOp::ExactEq}, {"<>", ExprOp::Ne},      {"!=", ExprOp::Ne}, {"<=", ExprOp::Le},
            {">=", ExprOp::Ge},      {"=", ExprOp::Eq},       {"#", ExprOp::Ne},  {"<", ExprOp::Lt},
            {">", ExprOp::Gt},       {"$", ExprOp::Contains},
        };
        for (const auto& [text, op] : kOps) {
            if (!Accept(text)) continue;
            NodeP right = ParseAdd();
            // Both sides must have the same type, and $ needs Char on both sides.
            if (left->type != right->type || (op == ExprOp::Contains && left->type != Expr::Type::Char))
                Fail(kErrTextExprType);
            return Binary(op, Expr::Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodeP ParseAdd()
    {
        NodeP left = ParseMul();
        for (;;) {
            ExprOp op;
            if (Accept("+"))
                op = ExprOp::Add;
            else if (Accept("-"))
                op = ExprOp::Sub;
            else
                return left;
            NodeP right = ParseMul();
            using T = Expr::Type;
            T a = left->type, b = right->type;
            // For Char + Char or Char - Char the length is the sum, e.g. a 10-wide field plus a
            // 5-wide field gives 15.
            if (a == T::Char && b == T::Char) {
                int len = left->length + right->length;
                left = Binary(op, T::Char, std::move(left), std::move(right), len);
            } else if (a == T::Number && b == T::Number) {
                left = Binary(op, T::Number, std::move(left), std::move(right));
            } else if (a == T::Date && b == T::Number) {
                left = Binary(op, T::Date, std::move(left), std::move(right));
            } else if (op == ExprOp::Add && a == T::Number && b == T::Date) {
                left = Binary(op, T::Date, std::move(right), std::move(left));
            } else if (op == ExprOp::Sub && a == T::Date && b == T::Date) {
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
            ExprOp op;
            if (Accept("*"))
                op = ExprOp::Mul;
            else if (Accept("/"))
                op = ExprOp::Div;
            else
                return left;
            NodeP right = ParseUnary();
            Need(left, Expr::Type::Number);
            Need(right, Expr::Type::Number);
            left = Binary(op, Expr::Type::Number, std::move(left), std::move(right));
        }
    }

    // Unary minus recurses, so "--5" is two Neg nodes; unary plus adds no node.
    NodeP ParseUnary()
    {
        if (Accept("-")) {
            NodeP arg = ParseUnary();
            Need(arg, Expr::Type::Number);
            NodeP n = Make(ExprOp::Neg, Expr::Type::Number);
            n->args.push_back(std::move(arg));
            return n;
        }
        if (Accept("+")) return ParseUnary();
        return ParsePrimary();
    }

    NodeP Literal(ExprValue v, int length = 0)
    {
        NodeP n = Make(ExprOp::Literal, v.type, length);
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
        // The text runs to the first matching delimiter, with no escapes. It is converted to GBK,
        // and the length counts GBK bytes, so two Chinese characters give length 4.
        if (c == '"' || c == '\'' || c == '[') {
            char close = c == '[' ? ']' : c;
            std::size_t end = m_text.find(close, m_pos + 1);
            if (end == std::string_view::npos) Fail(kErrTextExpr);
            ExprValue v;
            v.type = Expr::Type::Char;
            v.s = enc::Utf8ToGbk(m_text.substr(m_pos + 1, end - m_pos - 1));
            m_pos = end + 1;
            int len = static_cast<int>(v.s.size());
            return Literal(std::move(v), len);
        }
        // The logical literals are tested before the number branch; otherwise their leading '.'
        // would be scanned as a number.
        if (Accept(".T.") || Accept(".Y.")) return Literal(ExprValue{Expr::Type::Logical, {}, 0, true});
        if (Accept(".F.") || Accept(".N.")) return Literal(ExprValue{Expr::Type::Logical, {}, 0, false});
        // Digits and dots are scanned as one run, e.g. "1.2.3", and ParseNumber decides whether it
        // is valid. A sign is never part of the literal.
        if ((c >= '0' && c <= '9') || c == '.') {
            std::size_t start = m_pos;
            while (m_pos < m_text.size() &&
                   ((m_text[m_pos] >= '0' && m_text[m_pos] <= '9') || m_text[m_pos] == '.'))
                ++m_pos;
            ExprValue v;
            if (!ParseNumber(m_text.substr(start, m_pos - start), v.n)) Fail(kErrTextExpr);
            return Literal(std::move(v));
        }
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) Fail(kErrTextExpr);
        std::size_t start = m_pos;
        while (m_pos < m_text.size() && ((m_text[m_pos] >= 'A' && m_text[m_pos] <= 'Z') ||
                                         (m_text[m_pos] >= 'a' && m_text[m_pos] <= 'z') ||
                                         (m_text[m_pos] >= '0' && m_text[m_pos] <= '9') || m_text[m_pos] == '_'))
            ++m_pos;
        // Names are uppercased so that fields and functions match in any case. Blanks may separate
        // a function name from its '('.
        std::string name = enc::AsciiUpper(m_text.substr(start, m_pos - start));
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == '(') {
            ++m_pos;
            return ParseCall(name);
        }
        const Field* f = m_table.FieldByName(name);
        if (!f) Fail(kErrTextExpr);
        NodeP n;
        // C and Z fields keep their width as the Char length. Number and Date fields carry no
        // length.
        switch (f->Type()) {
        case 'C':
        case 'Z': n = Make(ExprOp::Field, Expr::Type::Char, f->Length()); break;
        case 'N':
        case 'F':
        case 'B':
        case 'I':
        case 'Y': n = Make(ExprOp::Field, Expr::Type::Number); break;
        case 'D':
        case 'T': n = Make(ExprOp::Field, Expr::Type::Date); break;
        case 'L': n = Make(ExprOp::Field, Expr::Type::Logical); break;
        default: Fail(kErrTextExprType);  // memo fields have no key value
        }
        n->field = f;
        return n;
    }

    NodeP ParseCall(const std::string& name)
    {
        // Each argument is a full expression parsed from ParseOr. "F()" gives no arguments.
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
        // Widths must be numeric literals so the key length is fixed at parse time. The cast
        // truncates, e.g. 10.7 gives 10. "-5" is a Neg node, not a Literal, so it is rejected.
        auto literalInt = [&](const NodeP& n) {
            Need(n, T::Number);
            if (n->op != ExprOp::Literal) Fail(kErrTextExpr);  // widths must be known for keys
            return static_cast<int>(n->literal.n);
        };
        NodeP n;
        if (name == "DELETED") {
            count(0, 0);
            return Make(ExprOp::Deleted, T::Logical);
        }
        if (name == "DTOS") {
            count(1, 1);
            Need(args[0], T::Date);
            n = Make(ExprOp::Dtos, T::Char, 8);
        } else if (name == "STR") {
            count(1, 3);
            Need(args[0], T::Number);
            // The width defaults to 10. A third argument must be a literal too but does not change
            // the length.
            int width = args.size() > 1 ? literalInt(args[1]) : 10;
            if (args.size() > 2) literalInt(args[2]);
            if (width < 1 || width > 255) Fail(kErrTextExpr);
            n = Make(ExprOp::Str, T::Char, width);
        } else if (name == "IIF") {
            count(3, 3);
            Need(args[0], T::Logical);
            if (args[1]->type != args[2]->type) Fail(kErrTextExprType);
            // The result length is the longer branch's length, e.g. branches of 5 and 8 give 8.
            n = Make(ExprOp::Iif, args[1]->type, std::max(args[1]->length, args[2]->length));
        } else if (name == "ASCEND") {
            count(1, 1);
            T t = args[0]->type;
            // Char keeps its length, Logical becomes 1, and Number and Date become 8.
            n = Make(ExprOp::Ascend, T::Char, t == T::Char ? args[0]->length : t == T::Logical ? 1 : 8);
        } else if (name == "UPPER" || name == "TRIM" || name == "RTRIM" || name == "LTRIM" ||
                   name == "ALLTRIM") {
            count(1, 1);
            Need(args[0], T::Char);
            // TRIM and RTRIM both map to Trim. Each keeps the input length as an upper bound.
            ExprOp op = name == "UPPER"     ? ExprOp::Upper
                        : name == "LTRIM"   ? ExprOp::LTrim
                        : name == "ALLTRIM" ? ExprOp::AllTrim
                                            : ExprOp::Trim;
            n = Make(op, T::Char, args[0]->length);
        } else if (name == "SUBSTR") {
            count(2, 3);
            Need(args[0], T::Char);
            int start = literalInt(args[1]);
            // start is 1-based. Without a length the rest of the source is taken, e.g. a 10-wide
            // field from 3 gives 8. Starting at 12 gives -1, which is clamped to 0.
            int len = args.size() > 2 ? literalInt(args[2]) : args[0]->length - start + 1;
            n = Make(ExprOp::Substr, T::Char, std::max(0, len));
        } else if (name == "VAL") {
            count(1, 1);
            Need(args[0], T::Char);
            n = Make(ExprOp::Val, T::Number);
        } else {
            Fail(kErrTextExpr);
        }
        // The arguments move into the node only after every check; the checks above index args
        // directly.
        n->args = std::move(args);
        return n;
    }

    const Table& m_table;
    std::string_view m_text;
    std::size_t m_pos = 0;
};

}  // namespace

// Each call uses its own Parser. The returned root owns the whole tree through unique_ptr.
std::unique_ptr<Expr::Node> ParseExprNodes(const Table& table, std::string_view text)
{
    Parser parser(table, text);
    return parser.ParseAll();
}

}  // namespace qs::xbase
