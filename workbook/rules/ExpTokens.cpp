/*
 * Runs the formula parser as a light scanner over the formula box text. Each token is recorded
 * with its 1-based UTF-16 position so positions match the editor, and names and function names are
 * collected as hover spans. StyleOfToken, MatchBracketPair and FindHoverEntry all work from a
 * TExpScan that ScanExpText produced for the same text. MatchBracketPair also reads the raw text
 * to find which character sits at the caret.
 */
#include "workbook/rules/ExpTokens.h"

#include "formula/RpParser.h"

namespace qs::workbook {

// Counts each UTF-8 lead byte as one unit, and a four-byte lead (0xF0 and above) as two because
// that character takes a surrogate pair; "中a😀" gives 1 + 1 + 2 = 4.
int Utf16Length(std::string_view text)
{
    int units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

TExpScan ScanExpText(std::string_view text)
{
    TExpScan scan;
    formula::TRpParser parser;
    // Blanks become tokens too, so summed token lengths cover the whole text.
    parser.SkipBlanks = false;
    parser.RaiseErrors = false;
    parser.SetText(text);
    int position = 1;
    while (parser.NextToken() != formula::rtEnd) {
        // Without this guard a parser that stops advancing would loop forever.
        if (parser.Position == parser.TokenStart) break;  // nothing consumed: the text ends here
        TExpToken token;
        token.Position = position;
        token.Text = std::string(parser.Token());
        token.Length = Utf16Length(token.Text);
        token.Kind = parser.Kind;
        token.Bold = parser.Kind == formula::rtFunction;
        if (parser.Kind == formula::rtName) {
            scan.Names.push_back(token.Text);
            scan.Hover.push_back({token.Position, token.Length, token.Text, 0});
        } else if (parser.Kind == formula::rtFunction) {
            scan.Hover.push_back({token.Position, token.Length, token.Text, 1});
        }
        // Positions are summed from token lengths rather than taken from the parser, so they stay
        // in UTF-16 units.
        position += token.Length;
        scan.Tokens.push_back(std::move(token));
    }
    return scan;
}

TExpStyle StyleOfToken(const TExpToken& token)
{
    switch (token.Kind) {
    case formula::rtOperator:
        // Brackets keep the default style; every other operator is drawn as Opt.
        return token.Text == "(" || token.Text == ")" ? TExpStyle::Default : TExpStyle::Opt;
    case formula::rtName: return TExpStyle::Symbol;
    case formula::rtFunction: return TExpStyle::Func;
    case formula::rtText: return TExpStyle::Str;
    case formula::rtDate: return TExpStyle::Date;
    case formula::rtInteger:
    case formula::rtNumber: return TExpStyle::Digit;
    case formula::rtLogical: return TExpStyle::Logic;
    default: return TExpStyle::Default;
    }
}

namespace {

// The ASCII character at a 1-based UTF-16 position; '\0' outside the text or for any other character.
char AsciiAt(std::string_view text, int position)
{
    // Same unit counting as Utf16Length: for "中(" position 2 is '(' and position 1 gives '\0'
    // because the character is not ASCII.
    int units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
        if (units == position) return c < 0x80 ? static_cast<char>(c) : '\0';
        if (units > position) return '\0';
    }
    return '\0';
}

}  // namespace

std::pair<int, int> MatchBracketPair(const TExpScan& scan, std::string_view text, int caret)
{
    const auto isBracket = [](char c) { return c == '(' || c == ')'; };
    int at = -1;
    // The caret is the count of characters before it, so caret + 1 is the character after it,
    // which is preferred over the one before.
    if (isBracket(AsciiAt(text, caret + 1))) {
        at = caret + 1;
    } else if (caret > 0 && isBracket(AsciiAt(text, caret))) {
        at = caret;
    }
    if (at < 0) return {-1, -1};
    const std::string bracket(1, AsciiAt(text, at));
    const auto& tokens = scan.Tokens;
    int index = -1;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].Position == at && tokens[i].Text == bracket) index = static_cast<int>(i);
    if (index < 0) return {-1, -1};
    const bool forward = bracket == "(";
    // Depth starts at 1 for the bracket itself. Scanning "(a(b))" forward from the first bracket
    // goes 2, then 1, then 0 at the last ")", whose position is returned.
    int depth = 1;
    for (int i = forward ? index + 1 : index - 1; i >= 0 && i < static_cast<int>(tokens.size());
         i += forward ? 1 : -1) {
        const std::string& t = tokens[static_cast<std::size_t>(i)].Text;
        // Only operator tokens count, so brackets inside strings or dates never change the depth.
        if (tokens[static_cast<std::size_t>(i)].Kind != formula::rtOperator) continue;
        if (t == "(") depth += forward ? 1 : -1;
        if (t == ")") depth += forward ? -1 : 1;
        if (depth == 0) return {at, tokens[static_cast<std::size_t>(i)].Position};
    }
    return {-1, -1};
}

const TExpHoverEntry* FindHoverEntry(const TExpScan& scan, int position)
{
    for (const TExpHoverEntry& entry : scan.Hover)
        if (entry.Start <= position && position < entry.Start + entry.Length) return &entry;
    return nullptr;
}

}  // namespace qs::workbook
