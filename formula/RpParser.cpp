/*
 * Cuts text into tokens one NextToken call at a time: Position moves past each token, and Token()
 * is the text between TokenStart and Position. SetText must come first; it resets the position and
 * kind. At reads '\0' past the end, so every scanning loop stops at the end of the text, and once
 * blanks are skipped there, each further call gives rtEnd again.
 */
#include "formula/RpParser.h"

#include "formula/Texts.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

#include <string>

namespace qs::formula {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void TRpParser::SetText(std::string_view text)
{
    // Only the text before the first character of code 0 is scanned.
    m_text = text.substr(0, text.find('\0'));
    Kind = rtOther;
    TokenStart = Position = 0;
}

int TRpParser::NextToken()
{
    Word = {};
    if (SkipBlanks)
        while (At(Position) == '\t' || At(Position) == '\n' || At(Position) == '\r' || At(Position) == ' ')
            ++Position;
    TokenStart = Position;
    const char c = At(Position);
    // A quoted text or date runs to the next same character, with no escape; unclosed, it raises
    // when RaiseErrors is set and otherwise runs to the end of the text, keeping its kind.
    if (c == '"' || c == '#') {
        const std::size_t close = m_text.find(c, Position + 1);
        if (close == std::string_view::npos) {
            if (RaiseErrors)
                throw Exception((c == '"' ? texts::kParseString : texts::kParseDate) +
                                std::string(m_text.substr(Position)));
            Position = m_text.size();
        } else {
            Position = close + 1;
        }
        return Kind = c == '"' ? rtText : rtDate;
    }
    // Digits alone are an integer; after a '.' further digits and dots join, so "1.2.3" is one
    // rtNumber token.
    if (IsDigit(c)) {
        while (IsDigit(At(Position))) ++Position;
        Kind = rtInteger;
        if (At(Position) == '.') {
            while (IsDigit(At(Position)) || At(Position) == '.') ++Position;
            Kind = rtNumber;
        }
        return Kind;
    }
    if (c == '@' || c == '_' || IsLetter(c)) {
        ++Position;
        for (;;) {
            const char n = At(Position);
            // A name goes on over letters, digits, ':' and '_'; "->" is taken inside it, and a '-'
            // right after '@' takes the next character too, so "@-1" is one name.
            if (IsDigit(n) || IsLetter(n) || n == ':' || n == '_') {
                ++Position;
            } else if (n == '-' && At(Position + 1) == '>') {
                Position += 2;
            } else if (n == '-' && At(Position - 1) == '@' && Position + 1 < m_text.size()) {
                Position += 2;
            } else {
                break;
            }
        }
        const std::string upper = enc::AsciiUpper(Token());
        // TRUE and FALSE in any case are logical words, with Word in upper case.
        if (upper == "TRUE" || upper == "FALSE") {
            Word = upper == "TRUE" ? "TRUE" : "FALSE";
            return Kind = rtLogical;
        }
        // Only a '(' right after the name makes a function; "F (" is a name, since blanks are not
        // skipped before this check.
        return Kind = At(Position) == '(' ? rtFunction : rtName;
    }
    // A run of bytes of 0x80 and above (multi-byte characters) is one rtOther token.
    if (static_cast<unsigned char>(c) >= 0x80) {
        while (static_cast<unsigned char>(At(Position)) >= 0x80) ++Position;
        return Kind = rtOther;
    }
    for (int i = 0; i < 19; ++i) {
        if (kOperators[i][0] != c) continue;
        int index = i;
        // '<' first matches entry 8; a following '=' or '>' switches to "<=" (9) or "<>" (11), and
        // ">=" to 10, and Position moves by that entry's length.
        if (c == '<' && At(Position + 1) == '=') index = 9;
        if (c == '<' && At(Position + 1) == '>') index = 11;
        if (c == '>' && At(Position + 1) == '=') index = 10;
        OpIndex = index;
        Position += kOperators[index].size();
        return Kind = rtOperator;
    }
    if (Position >= m_text.size()) return Kind = rtEnd;
    // Any other single character is its own rtOther token.
    ++Position;
    return Kind = rtOther;
}

}  // namespace qs::formula
