/*
 * Finds text without regard to ASCII case, by 1-based position, and lifts bracketed sections out
 * of a text into a string map. ExtractBracketed finds each outer Open and asks FindMatchingClose
 * for its partner. It then stores the inner text under a numbered placeholder and resumes
 * searching after that placeholder, so positions in the rewritten text stay valid.
 */
#include "lib/ExpItem.h"

#include "lib/StringMap.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

namespace {

// The 1-based position of the Close that matches an Open whose inner text starts at `from`; 0 when none.
// Returns the position of that Close.
int FindMatchingClose(std::string_view open, std::string_view close, const std::string& text, int from)
{
    // Identical delimiters cannot nest, so the next occurrence closes the section.
    if (open == close) return FindTextFrom(from, close, text);
    int depth = 1;
    int pos = from;
    for (;;) {
        const int nextClose = FindTextFrom(pos, close, text);
        if (nextClose == 0) return 0;
        const int nextOpen = FindTextFrom(pos, open, text);
        // A Close before the next Open ends one level; otherwise the Open adds one. For '(' and
        // ')' in '(a(b)c)d' from 2, the Open at 3 raises depth to 2, the Close at 5 drops it to 1,
        // and the Close at 7 is returned.
        if (nextOpen == 0 || nextClose < nextOpen) {
            if (--depth == 0) return nextClose;
            pos = nextClose + static_cast<int>(close.size());
        } else {
            ++depth;
            pos = nextOpen + static_cast<int>(open.size());
        }
    }
}

}  // namespace

// The list's own clear also drops its number steps.
void DisposeExpItems(TExpItemList& list) { list.clear(); }

int FindTextFrom(int from, std::string_view sub, std::string_view s)
{
    if (s.empty() || sub.empty() || from < 1 || static_cast<std::size_t>(from) > s.size()) return 0;
    // Both texts are lowered copies of the same length, so the positions found are positions in s.
    const std::string haystack = enc::AsciiLower(s);
    const std::size_t found = haystack.find(enc::AsciiLower(sub), static_cast<std::size_t>(from - 1));
    return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

void ExtractBracketed(std::string_view open, std::string_view close, std::string_view s, std::string& result,
                      TStringMap& map)
{
    result = std::string(s);
    if (open.empty() || close.empty()) return;
    const std::size_t first = result.find(open);
    int p = first == std::string::npos ? 0 : static_cast<int>(first) + 1;
    while (p > 0) {
        const int innerStart = p + static_cast<int>(open.size());
        const int closePos = FindMatchingClose(open, close, result, innerStart);
        if (closePos == 0) return;
        // Numbered from the map's current count, so a map that already holds entries continues the
        // sequence.
        const std::string placeholder = "<@" + std::to_string(map.Count()) + "@>";
        map.WriteString(placeholder,
                        std::string_view(result).substr(static_cast<std::size_t>(innerStart - 1),
                                                        static_cast<std::size_t>(closePos - innerStart)));
        const std::size_t sectionEnd = static_cast<std::size_t>(closePos - 1) + close.size();
        // Replaces the section together with its Open and Close. 'f(a,(b))+g(c)' with an empty map
        // becomes 'f<@0@>+g<@1@>', mapping <@0@> to 'a,(b)' and <@1@> to 'c'.
        result.replace(static_cast<std::size_t>(p - 1), sectionEnd - static_cast<std::size_t>(p - 1),
                       placeholder);
        // The search restarts after the placeholder, so the placeholder itself is never scanned.
        p = FindTextFrom(p + static_cast<int>(placeholder.size()), open, result);
    }
}

}  // namespace qs::lib
