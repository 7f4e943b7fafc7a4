// A light scanner that cuts a formula or expression text into tokens of a few kinds; the formula editor
// colours and checks text with it, and table-field expressions are evaluated over it. It is independent of
// the compiler's lexer and takes a slightly different token set.
#pragma once

#include <cstddef>
#include <string_view>

namespace qs::formula {

// Token kinds of NextToken.
enum : int {
    rtEnd = 0,
    rtOperator = 2,
    rtName = 3,
    rtFunction = 4,
    rtText = 'C',
    rtDate = 'D',
    rtInteger = 'I',
    rtNumber = 'N',
    rtLogical = 'L',
    rtOther = '~',
};

class TRpParser {
public:
    // The scanner's operators; the index is what OpIndex holds.
    static constexpr std::string_view kOperators[19] = {
        "+", "-", "*", "/", "(", ")", "=", ">", "<", "<=", ">=", "<>", "&", "|", "^", "!", "~", ",", ":"};

    // The text is the caller's; a character of code 0 ends it as the end of the view does.
    void SetText(std::string_view text);
    int NextToken();
    int GetPosition() const { return static_cast<int>(Position); }
    std::string_view Token() const { return m_text.substr(TokenStart, Position - TokenStart); }

    std::size_t TokenStart = 0;
    std::size_t Position = 0;
    int OpIndex = -1;
    int Kind = rtOther;
    std::string_view Word;  // the upper-case text of a logical word: "TRUE" or "FALSE"
    bool RaiseErrors = false;
    bool SkipBlanks = true;

private:
    char At(std::size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }
    std::string_view m_text;
};

}  // namespace qs::formula
