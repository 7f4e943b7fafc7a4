// What the formula box knows of its text without a window: the tokens of the light scanner with the style
// each is drawn in, the names and function names the mouse can hover over, and the bracket that pairs
// with the one at the caret. Positions count UTF-16 units (what the editor counts), from 1.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::workbook {

// The nine styles of the formula box.
enum class TExpStyle { Default, Digit, Str, Logic, Date, Func, Symbol, Opt, ActiveBracket };

struct TExpToken {
    int Position = 0;  // 1-based start
    int Length = 0;
    std::string Text;
    int Kind = 0;  // the scanner's kind
    bool Bold = false;
    bool operator==(const TExpToken&) const = default;
};

// A name (kind 0) or function name (kind 1) under which the box gives a hint.
struct TExpHoverEntry {
    int Start = 0;  // 1-based
    int Length = 0;
    std::string Text;
    int Kind = 0;
};

struct TExpScan {
    std::vector<TExpToken> Tokens;
    std::vector<TExpHoverEntry> Hover;
    std::vector<std::string> Names;
};

// Every character of the text belongs to a token (blanks included); an empty text gives nothing.
TExpScan ScanExpText(std::string_view text);
TExpStyle StyleOfToken(const TExpToken& token);
// The pair of brackets at the caret (the number of characters before it): the one after the caret, else
// the one before it, with its partner; (-1, -1) when there is none or it has no partner.
std::pair<int, int> MatchBracketPair(const TExpScan& scan, std::string_view text, int caret);
// The hover entry whose span holds the position, nullptr when none.
const TExpHoverEntry* FindHoverEntry(const TExpScan& scan, int position);

// The number of UTF-16 units of a UTF-8 text.
int Utf16Length(std::string_view text);

}  // namespace qs::workbook
