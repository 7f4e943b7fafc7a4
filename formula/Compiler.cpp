/*
 * Compiles a report formula into a string: its result type letter, then the items of a postfix
 * form, each preceded by kItemSep. Compile first expands %name% calculation items from the
 * report's task. Tokenize then cuts SUMIF/COUNTIF/MAXIF clauses out into m_clauses, lexes the
 * rest, and joins "@ - n cell" and "a : b" sequences into single tokens. CompileTokens classifies
 * each token and runs an operator stack and an operand stack with type checks, then puts each
 * clause, compiled against a planar report, in place of its placeholder. Nested Compile calls
 * repoint m_report, so callers restore it. Every error goes through ShowError, which records the
 * last message and may show a message box.
 */
#include "formula/Compiler.h"

#include "formula/FuncTable.h"
#include "formula/Texts.h"
#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <array>
#include <cstdio>

namespace qs::formula {

namespace {

// Per-application holder for the last formula error. It is fetched with GetOrCreate on the App
// instance, so ShowError writes it and LastFormulaMessage reads it.
struct TFormulaState {
    std::string LastMessage;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '.'; }
// A dot also starts a number, so ".5" lexes as a number. The lexer takes any run of digits and
// dots, and Classify later rejects a run such as "1.2.3" through IsNumberToken.
bool IsNumberStart(char c) { return IsDigit(c) || c == '.'; }

bool AllDigits(std::string_view s)
{
    // An empty string is not all digits. This keeps NormalizeOne from stripping a reference that
    // has column letters but no row, and keeps JoinPrevAndRanges from accepting an empty count.
    if (s.empty()) return false;
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// Digits with at most one ".", at least one digit.
bool IsNumberToken(std::string_view s)
{
    int dots = 0, digits = 0;
    for (char c : s) {
        if (c == '.')
            ++dots;
        else if (IsDigit(c))
            ++digits;
        else
            return false;
    }
    // For example "1.5" and ".5" pass, while "1.2.3" (two dots) and "." (no digit) fail.
    return dots <= 1 && digits > 0;
}

// Prec orders binding during translation: a higher value binds tighter. Type is carried into the
// token class, but apply works out result types on its own.
struct TOperator {
    std::string_view Symbol;
    int Prec;
    char Type;
};

// Binding from tightest to loosest: "^" and unary "~" (6), "*" and "/" (5), "+" and "-" (4), "&",
// "|" and "!" (3), comparisons (2), then the punctuation "(", ")", ",", ":" (1).
constexpr std::array<TOperator, 19> kOperators = {{
    {"+", 4, 'N'},  {"-", 4, 'N'},  {"*", 5, 'N'}, {"/", 5, 'N'}, {"(", 1, '~'},
    {")", 1, '~'},  {"=", 2, 'L'},  {">", 2, 'L'}, {"<", 2, 'L'}, {"<=", 2, 'L'},
    {">=", 2, 'L'}, {"<>", 2, 'L'}, {"&", 3, 'L'}, {"|", 3, 'L'}, {"^", 6, 'C'},
    {"!", 3, 'L'},  {"~", 6, 'N'},  {",", 1, '~'}, {":", 1, '~'},
}};

// Linear exact match on the whole token. "<=" and "<>" are found as separate entries because
// NextToken already built the two-character token.
const TOperator* FindOperator(std::string_view symbol)
{
    for (const TOperator& op : kOperators)
        if (op.Symbol == symbol) return &op;
    return nullptr;
}

bool IsComparison(std::string_view op)
{
    // The six comparisons share one rule in apply: operands must be TypesCompatible, and the
    // result is logical ('L').
    return op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

bool TypesCompatible(char a, char b)
{
    // '*' is the NULL constant's type and matches anything. Integer 'I' and decimal 'N' mix
    // freely, but for example a date 'D' never matches text 'C'.
    if (a == b || a == '*' || b == '*') return true;
    return (a == 'I' && b == 'N') || (a == 'N' && b == 'I');
}

// Numeric here means integer, decimal or NULL. Arithmetic and unary minus accept exactly these.
bool IsNumericType(char t) { return t == 'I' || t == 'N' || t == '*'; }

// The type letter a cell reference gives: the report's answer, ' ' when it is no cell with a known type.
char CellType(const api::TReport& report, const std::string& ref, bool gridOnly)
{
    // ClassifyCellRef's kind 1 always counts as a cell. Kind 2 counts only when gridOnly is false,
    // which is how JoinPrevAndRanges limits range ends more than Classify does.
    const auto [kind, type] = report.ClassifyCellRef(ref);
    if (kind == 1 || (kind == 2 && !gridOnly)) return type;
    return ' ';
}

std::string ReportPart(const std::string& ref)
{
    // The upper-cased report part before "->", empty when there is none. For example "r1->A1"
    // gives "R1", and "A1" gives "".
    const std::size_t arrow = ref.find("->");
    return arrow == std::string::npos ? std::string() : enc::AsciiUpper(ref.substr(0, arrow));
}

std::string NormalizeOne(std::string_view ref)
{
    // Upper-cases the reference and strips leading zeros from its row number, keeping at least one
    // digit. For example "@-2r->c05" becomes "@-2R->C5" and "b000" becomes "B0".
    std::string up = enc::AsciiUpper(ref);
    std::size_t start = 0;
    // A previous-period prefix "@-" with its digits is skipped, so its count is never mistaken for
    // a row.
    if (up.starts_with("@-")) {
        start = 2;
        while (start < up.size() && IsDigit(up[start])) ++start;
    }
    // The cell part starts after the last "->", but only when that arrow lies past the period
    // prefix.
    if (const std::size_t arrow = up.rfind("->"); arrow != std::string::npos && arrow >= start)
        start = arrow + 2;
    std::size_t digits = start;
    while (digits < up.size() && IsLetter(up[digits])) ++digits;
    // Anything that is not letters followed by digits only (a name, or a reference without a row)
    // is returned upper-cased and otherwise unchanged.
    if (digits == start || !AllDigits(std::string_view(up).substr(digits))) return up;
    std::size_t firstSignificant = digits;
    while (firstSignificant + 1 < up.size() && up[firstSignificant] == '0') ++firstSignificant;
    up.erase(digits, firstSignificant - digits);
    return up;
}

// Expands the %name% indicators of text; false with the failing name (and whether it was a cycle).
bool ExpandItems(api::TTask& task, std::string& text, std::vector<std::string>& expanding,
                 std::string& failed, bool& cycle)
{
    int quotes = 0;
    // Scans from the end so that splicing a replacement at i never shifts the text still to be
    // scanned on the left. With "%A%+%B%", B is expanded first, then A.
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] == '"') {
            ++quotes;
            continue;
        }
        // quotes counts the '"' characters to the right of i. An odd count means the '%' is inside
        // a string literal and is left alone.
        if (text[i] != '%' || quotes % 2 != 0) continue;
        const std::size_t close = text.find('%', i + 1);
        if (close == std::string::npos) continue;
        const std::string name = text.substr(i + 1, close - i - 1);
        // expanding holds the chain of items being expanded. Meeting one of them again, compared
        // case-insensitively, is a cycle.
        for (const std::string& open : expanding)
            if (enc::SameText(open, name)) {
                failed = name;
                cycle = true;
                return false;
            }
        const lib::TCalcItem* item = task.GetCalcItem(task.IndexOfCalcItem(name));
        if (!item) {
            failed = name;
            return false;
        }
        std::string expr = item->Formula;
        // The item's own formula is fully expanded first, with its name on the chain, so indirect
        // cycles are caught as well.
        expanding.push_back(name);
        if (!ExpandItems(task, expr, expanding, failed, cycle)) return false;
        expanding.pop_back();
        // An item whose expanded formula is empty (compares below a single space) counts as a
        // failure under that item's name.
        if (expr < " ") {
            failed = name;
            return false;
        }
        // The brackets keep the item's precedence. "%A%*2" with A = "1+2" becomes "(1+2)*2", not
        // "1+2*2".
        text.replace(i, close - i + 1, "(" + expr + ")");
    }
    return true;
}

std::string CalcItemMessage(const std::string& name, bool cycle)
{
    // Builds the message for a missing item, or a different one when the item takes part in a
    // cycle.
    return texts::kCalcItemPre + name + (cycle ? texts::kCalcItemCyclePost : texts::kCalcItemMissingPost);
}

// "#y-m-d#" checked and rewritten with four-digit year and two-digit month and day.
bool NormalizeDate(std::string& token, std::string& message)
{
    // The token is "#...#" as cut by NextToken, so the first and last characters are the hash
    // marks.
    const std::string inner = token.substr(1, token.size() - 2);
    const std::size_t dash = inner.find('-');
    const std::string yearText = dash == std::string::npos ? inner : inner.substr(0, dash);
    int year = 0;
    // Years below 100 are rejected with their own message, separate from an invalid date, so a
    // two-digit year is never accepted.
    if (!lib::TryStrToInt(yearText, year) || year < 100) {
        message = texts::kDateYear;
        return false;
    }
    const std::size_t dash2 = dash == std::string::npos ? std::string::npos : inner.find('-', dash + 1);
    int month = 0, day = 0;
    lib::TDateTime date = 0;
    // dash2 is npos both when there is no first dash and when there is no second one. Either case,
    // a part that fails to parse, or a day that does not exist in its month all give the
    // invalid-date message.
    if (dash2 == std::string::npos || !lib::TryStrToInt(inner.substr(dash + 1, dash2 - dash - 1), month) ||
        !lib::TryStrToInt(inner.substr(dash2 + 1), day) || !lib::TryMakeDate(year, month, day, date)) {
        message = texts::kDateInvalid;
        return false;
    }
    char buffer[32];
    // The year is padded to four digits and the month and day to two, so a one-digit month gains a
    // leading zero.
    std::snprintf(buffer, sizeof buffer, "#%.4d-%.2d-%.2d#", year, month, day);
    token = buffer;
    return true;
}

}  // namespace

std::string NormalizeCellRef(std::string_view ref)
{
    // A range is normalized end by end, so "a01:b02" becomes "A1:B2".
    const std::size_t colon = ref.find(':');
    if (colon == std::string_view::npos) return NormalizeOne(ref);
    return NormalizeOne(ref.substr(0, colon)) + ":" + NormalizeOne(ref.substr(colon + 1));
}

const std::string& LastFormulaMessage()
{
    // Without an App there is no state to read, so the function returns a static empty string.
    // Otherwise it returns a reference that each later ShowError overwrites.
    static const std::string kNone;
    if (!App::Exists()) return kNone;
    return App::Instance().GetOrCreate<TFormulaState>().LastMessage;
}

void TFormulaCompiler::ShowError(const std::string& message)
{
    // The message is recorded before the box flag is checked, so silent compiles still leave their
    // message for LastFormulaMessage.
    if (App::Exists()) App::Instance().GetOrCreate<TFormulaState>().LastMessage = message;
    if (!api::CalcSwitches().FormulaErrorBoxFlag) return;
    std::string text;
    const std::string trimmed = lib::Trim(m_caption);
    // An empty caption, or one whose first byte is non-ASCII, is shown on its own with a generic
    // suffix. Otherwise the report's name and the caption frame the message.
    if (trimmed.empty() || static_cast<unsigned char>(m_caption[0]) >= 0x80)
        text = m_caption + texts::kFoundErrorSuffix + "\n" + message;
    else
        text = texts::kReportPrefix + m_report->Name + texts::kIn + m_caption + texts::kAnalysisErrorSuffix +
               "\n" + message;
    ui::MessageBoxRequest request;
    request.caption = texts::kBoxCaption;
    request.text = text;
    request.icon = ui::Icon::Error;
    request.topmost = true;
    ui::Port().ShowMessage(request);
}

bool TFormulaCompiler::ExpandCalcItems(std::string& formula)
{
    // Without a task there are no calculation items, and the formula is left as it is.
    if (!m_report->Task) return true;
    std::vector<std::string> expanding;
    std::string failed;
    bool cycle = false;
    // The first failure stops the expansion. Its item name and its cycle flag choose the message
    // shown.
    if (ExpandItems(*m_report->Task, formula, expanding, failed, cycle)) return true;
    ShowError(CalcItemMessage(failed, cycle));
    return false;
}

std::string GetCalcItemExpr(api::TTask& task, const std::string& name)
{
    // Unlike ExpandCalcItems this reports nothing. Any failure, missing item or cycle gives an
    // empty string.
    const lib::TCalcItem* item = task.GetCalcItem(task.IndexOfCalcItem(name));
    if (!item) return {};
    std::string expr = item->Formula;
    // The chain starts with the item itself, so a formula that refers back to its own name counts
    // as a cycle.
    std::vector<std::string> expanding{name};
    std::string failed;
    bool cycle = false;
    if (!ExpandItems(task, expr, expanding, failed, cycle)) return {};
    return expr;
}

TPeriodPrefix ParsePeriodPrefix(std::string_view name)
{
    TPeriodPrefix result;
    std::string text(name);
    // Names of two characters or fewer are returned unchanged in Rest.
    if (text.size() > 2) {
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        // For example "@-12R" gives Offset -12 and Rest "R". The sign is applied here, so the
        // offset counts back.
        if (text.starts_with("@-") && text.size() > 2 && IsDigit(text[2])) {
            std::size_t end = 2;
            while (end < text.size() && IsDigit(text[end])) ++end;
            result.Offset = -static_cast<int>(lib::StrToIntDefault(text.substr(2, end - 2), 0));
            result.Rest = text.substr(end);
            return result;
        }
        if (text.size() > 1 && text[1] == '@') {
            // OR-ing 0x20 lower-cases an ASCII letter, so "Q@R" and "q@R" both give unit 'q' and
            // Rest "R".
            const char unit = static_cast<char>(text[0] | 0x20);
            if (unit == 'm' || unit == 'q' || unit == 'y') {
                // m maps to 1, q to 2 and y to 0. HasUnit tells a year (0) apart from no unit.
                result.Unit = unit == 'm' ? 1 : unit == 'q' ? 2 : 0;
                result.HasUnit = true;
                result.Rest = text.substr(2);
                return result;
            }
        }
    }
    // Without a prefix, Rest is the name as passed in, quotes included, not the stripped text.
    result.Rest = std::string(name);
    return result;
}

// ---- pass 2: conditional clauses ----

void TFormulaCompiler::ExtractCondClauses(std::string& formula)
{
    // Each run rebuilds the clause list, which is why CompileTokens copies it before any nested
    // compile.
    m_clauses.clear();
    for (;;) {
        const std::string upper = enc::AsciiUpper(formula);
        // All SUMIF clauses are cut out before any COUNTIF, and all COUNTIF clauses before any
        // MAXIF. The search is case-insensitive through the upper-cased copy.
        std::size_t start = upper.find("SUMIF");
        if (start == std::string::npos) start = upper.find("COUNTIF");
        if (start == std::string::npos) start = upper.find("MAXIF");
        if (start == std::string::npos) return;
        const std::size_t open = formula.find('(', start);
        if (open == std::string::npos) return;
        int depth = 0;
        bool quoted = false;
        std::size_t close = std::string::npos;
        // Finds the ")" that closes the clause's "(". Parentheses inside double-quoted text are
        // ignored.
        for (std::size_t i = open; i < formula.size(); ++i) {
            const char c = formula[i];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && c == '(')
                ++depth;
            else if (!quoted && c == ')' && --depth == 0) {
                close = i;
                break;
            }
        }
        // A clause without "(" or without a closing ")" ends the extraction and stays in the text.
        if (close == std::string::npos) return;
        m_clauses.push_back(formula.substr(start, close - start + 1));
        // The whole call, name included, becomes one placeholder, and the loop searches again in
        // the shortened text.
        formula.replace(start, close - start + 1, kClausePlaceholder);
    }
}

// ---- pass 3: lexer and tokenizer ----

std::string TFormulaCompiler::NextToken(const std::string& text, std::size_t& pos)
{
    const std::size_t n = text.size();
    while (pos < n && text[pos] == ' ') ++pos;
    // Running out of text yields kEndToken, which ends Tokenize's loop.
    if (pos >= n) return std::string(kEndToken);
    const std::size_t start = pos;
    const char c = text[pos];
    // String and date literals run up to the next identical delimiter, with no escape form. An
    // unclosed one is an error.
    if (c == '"' || c == '#') {
        const std::size_t close = text.find(c, pos + 1);
        if (close == std::string::npos) {
            ShowError(texts::kUnmatched);
            pos = n;
            return kErrorToken;
        }
        pos = close + 1;
        return text.substr(start, pos - start);
    }
    // A name may hold digits and dots after its first letter or underscore, so "A1" and "R.x" are
    // single tokens.
    if (IsNameStart(c)) {
        while (pos < n && IsNameChar(text[pos])) ++pos;
        std::string name = text.substr(start, pos - start);
        std::size_t look = pos;
        while (look < n && static_cast<unsigned char>(text[look]) < '!') ++look;
        if (look + 1 < n && text[look] == '-' && text[look + 1] == '>') {
            std::size_t after = look + 2;
            while (after < n && static_cast<unsigned char>(text[after]) < '!') ++after;
            if (after < n && IsNameStart(text[after])) {
                pos = after;
                while (pos < n && IsNameChar(text[pos])) ++pos;
                return name + "->" + text.substr(after, pos - after);
            }
        }
        return name;
    }
    // Takes any run of digits and dots. Whether it is a valid number is decided later in Classify.
    if (IsNumberStart(c)) {
        while (pos < n && IsNumberStart(text[pos])) ++pos;
        return text.substr(start, pos - start);
    }
    static constexpr std::string_view kSingle = "!&()*+,-/:=@^|";
    if (kSingle.find(c) != std::string_view::npos) {
        ++pos;
        return std::string(1, c);
    }
    if (c == '<' || c == '>') {
        ++pos;
        // "<" may grow into "<=" or "<>", and ">" into ">=". A lone "=" is a single-character
        // token.
        if (pos < n && (text[pos] == '=' || (c == '<' && text[pos] == '>'))) ++pos;
        return text.substr(start, pos - start);
    }
    // Positions count the bytes of the text as it is stored (GBK), from 1.
    ShowError(texts::kIllegalCharPre +
              std::to_string(enc::GbkWidth(std::string_view(text).substr(0, start)) + 1) +
              texts::kIllegalCharPost);
    // Moving pos to the end stops further lexing after an error.
    pos = n;
    return kErrorToken;
}

std::optional<TTokenList> TFormulaCompiler::Tokenize(const std::string& caption, const std::string& formula,
                                                     bool withChecks)
{
    // The caption is kept for ShowError's messages during this compile.
    m_caption = caption;
    // An empty formula yields nullopt without any message.
    if (formula < " ") return std::nullopt;
    std::string text = formula;
    // The clauses are removed before lexing, so their inner arguments, which belong to another
    // report, are never tokenized here.
    ExtractCondClauses(text);
    TTokenList tokens;
    std::size_t pos = 0;
    for (;;) {
        std::string token = NextToken(text, pos);
        if (token == kEndToken) break;
        if (token == kErrorToken) {
            ShowError(texts::kIllegalSymbol);
            return std::nullopt;
        }
        if (token[0] == '#') {
            std::string message;
            if (!NormalizeDate(token, message)) {
                ShowError(message);
                return std::nullopt;
            }
        }
        if (withChecks && token == "-") {
            const std::string* prev = tokens.empty() ? nullptr : &tokens.back();
            // A "-" right after a name, number, ")" or "@" stays binary. Anywhere else it becomes
            // unary "~". After "@" it must stay "-", because JoinPrevAndRanges expects "@ - n
            // cell".
            const bool binary =
                prev && (IsNameStart((*prev)[0]) || IsNumberStart((*prev)[0]) || *prev == ")" || *prev == "@");
            if (!binary) token = "~";
        }
        tokens.push_back(std::move(token));
    }
    // A formula of nothing but spaces yields no tokens and fails without a message.
    if (tokens.empty()) return std::nullopt;
    // Tokenize with withChecks false skips both the unary marking and these joins.
    if (withChecks && !JoinPrevAndRanges(tokens)) return std::nullopt;
    return tokens;
}

bool TFormulaCompiler::JoinPrevAndRanges(TTokenList& tokens)
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "@") {
            // "@" needs three more tokens after it: "-", the count and the cell.
            if (tokens.size() - i - 1 < 3) {
                ShowError(texts::kPrevSymbol);
                return false;
            }
            const std::string& count = tokens[i + 2];
            // The count must be all digits and not all zeros, so "@-0A1" and "@-A1" are refused.
            const bool countOk = AllDigits(count) && count.find_first_not_of('0') != std::string::npos;
            const int kind = tokens[i + 1] == "-" && countOk ? Classify(tokens[i + 3]).Kind : tkInvalid;
            if (kind != tkCell && kind != tkOtherCell) {
                ShowError(texts::kPrevRef);
                return false;
            }
            // For example "@", "-", "2", "A1" become the single token "@-2A1", which Classify
            // reports as tkPrevPeriod.
            tokens[i] = "@-" + count + tokens[i + 3];
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         tokens.begin() + static_cast<std::ptrdiff_t>(i) + 4);
        } else if (tokens[i] == ":") {
            if (i == 0 || i + 1 >= tokens.size()) {
                ShowError(texts::kRangeSymbol);
                return false;
            }
            const std::string& left = tokens[i - 1];
            const std::string& right = tokens[i + 1];
            // Both ends must be cells in the strict sense (gridOnly true) and belong to the same
            // report part, so "A1:R->B2" is refused.
            if (CellType(*m_report, left, true) == ' ' || CellType(*m_report, right, true) == ' ' ||
                ReportPart(left) != ReportPart(right)) {
                ShowError(texts::kRangeInvalid);
                return false;
            }
            tokens[i - 1] = left + ":" + right;
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                         tokens.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            // After the merge, i points just past the merged token. Stepping back makes the loop's
            // ++i look at that next token instead of skipping it.
            --i;
        }
    }
    return true;
}

// ---- token classification ----

TTokenClass TFormulaCompiler::Classify(const std::string& token)
{
    TTokenClass result;
    // An empty token classifies as the default, invalid kind.
    if (token < " ") return result;
    const char c = token[0];
    if (IsNumberStart(c)) {
        // A digit-and-dot run that is not a valid number stays invalid. A dot makes it decimal
        // 'N', otherwise it is integer 'I'.
        if (IsNumberToken(token)) {
            result.Kind = tkConst;
            result.Type = token.find('.') != std::string::npos ? 'N' : 'I';
        }
        return result;
    }
    // A ':' outside a string marks a range joined by JoinPrevAndRanges. Its type is taken from its
    // first end only.
    if (token.find(':') != std::string::npos && c != '"') {
        result.Kind = tkRange;
        result.Type = CellType(*m_report, token.substr(0, token.find(':')), false);
        return result;
    }
    if (IsNameStart(c)) {
        const std::string upper = enc::AsciiUpper(token);
        if (upper == "NULL") return {tkConst, '*'};
        if (upper == "TRUE" || upper == "FALSE") return {tkConst, 'L'};
        // A name without '>' is tried as a cell of this report. One with "->" is tried as a cell
        // of the report named before the arrow.
        if (token.find('>') == std::string::npos) {
            if (const char type = CellType(*m_report, token, false); type != ' ') return {tkCell, type};
        } else if (const std::size_t arrow = token.find("->"); arrow != std::string::npos) {
            api::TReport* other = m_report->ResolveReport(token.substr(0, arrow));
            if (other) {
                // Asked with its report's name: a header cell is then found whatever its own name ends with.
                const char type = CellType(*other, token, false);
                if (type != ' ') {
                    api::TTask* task = m_report->Task;
                    // A cell of the task's Xxb report is refused unless that report is basic. The
                    // error is shown here, and the token stays invalid.
                    if (task && task->GetXxbReport() == other && other->Kind != api::rkBasic) {
                        ShowError(texts::kXxbRef);
                        return result;
                    }
                    return {tkOtherCell, type};
                }
            }
        }
        // Report names come before function names, so a report named like a function shadows it.
        // Such a token is later refused in CompileTokens.
        if (m_report->Task && m_report->Task->FindReport(token)) return {tkReportName, 'C'};
        const TFuncLookup func = FindFunction(token);
        if (func.Id >= 0) {
            result.Kind = tkFunction;
            result.Type = func.Result;
            result.FuncId = func.Id;
            result.ArgTypes = std::string(func.ArgTypes);
        }
        return result;
    }
    if (c == '"') return {tkConst, 'C'};
    if (c == '#') return {tkConst, 'D'};
    // "@-2A1" is stripped of "@", "-" and the digits. It is then a previous-period reference only
    // if "A1" is a cell.
    if (c == '@') {
        std::size_t i = 1;
        if (i < token.size() && token[i] == '-') ++i;
        while (i < token.size() && IsDigit(token[i])) ++i;
        const TTokenClass cell = Classify(token.substr(i));
        if (cell.Kind == tkCell || cell.Kind == tkOtherCell) return {tkPrevPeriod, cell.Type};
        return result;
    }
    // Operators carry their table type and precedence. Anything left over is invalid.
    if (const TOperator* op = FindOperator(token)) return {tkOperator, op->Type, op->Prec};
    return result;
}

// ---- pass 4: translation ----

struct TFormulaCompiler::TEntry {
    TEntry() = default;
    TEntry(std::string text, int kind, char type) : Text(std::move(text)), Kind(kind), Type(type) {}
    // After write, Text becomes ":" for a range or "@" otherwise. The stack entry then stands for
    // a value already in the output.
    std::string Text;
    int Kind = 0;  // 8: already in the output
    char Type = '*';
    // Range survives write, so function argument checks still see that a written argument was a
    // range.
    bool Range = false;
    // Operator stack: precedence (0 for functions), the function's id and argument field, and where its
    // "(" item stands in the output.
    int Prec = 0;
    int FuncId = -1;
    std::string ArgTypes;
    std::size_t OutStart = 0;
};

namespace {

// Entries of this kind count as written. An entry of this kind with text "_" is the sentinel that
// opens a function's argument list.
constexpr int kWritten = 8;

}  // namespace

std::string TFormulaCompiler::CompileTokens(TTokenList& tokens)
{
    // CheckPcCalls may call Compile again, and that clears m_clauses through ExtractCondClauses.
    // The copy keeps this formula's clauses.
    const std::vector<std::string> clauses = m_clauses;
    if (!CheckPcCalls(tokens)) return {};

    std::vector<TEntry> ops;
    std::vector<TEntry> operands;
    std::vector<std::string> out;
    bool failed = false;
    auto fail = [&](const std::string& message) {
        ShowError(message);
        failed = true;
    };
    // The sentinel marks where the current function's arguments begin on the operand stack.
    // Operators and argument checks never reach below it.
    auto isSentinel = [](const TEntry& e) { return e.Kind == kWritten && e.Text == "_"; };
    // Writing is idempotent: a written entry is skipped, so an operand is output at most once, in
    // postfix position.
    auto write = [&](TEntry& e) {
        if (e.Kind == kWritten) return;
        out.push_back(e.Text);
        e.Text = e.Range ? ":" : "@";
        e.Kind = kWritten;
    };
    auto operandFailure = [&](const std::string& name) {
        fail(texts::kIllegalPre + name + texts::kOperandsPost);
    };

    // Applies one operator to the top operands: it checks count, kind and types, writes the
    // operands, then the operator, and pushes a written result of the derived type.
    auto apply = [&](const TEntry& op) -> bool {
        if (op.Kind != tkOperator || op.Text == "(" || op.Text == ")" || op.Text == "," || op.Text == ":") {
            operandFailure(op.Text);
            return false;
        }
        const bool unary = op.Text == "~" || op.Text == "!";
        const std::size_t need = unary ? 1 : 2;
        std::size_t available = 0;
        // Counts at most the needed operands above the nearest sentinel, so an operator cannot
        // take a function's arguments from an enclosing call.
        for (auto it = operands.rbegin(); it != operands.rend() && !isSentinel(*it) && available < need; ++it)
            ++available;
        if (available < need) {
            operandFailure(op.Text);
            return false;
        }
        TEntry right = operands.back();
        operands.pop_back();
        TEntry left;
        if (!unary) {
            left = operands.back();
            operands.pop_back();
        }
        // Only cells, constants, other-report cells, previous-period cells or written results may
        // be operands. A range or a bare function name is refused.
        for (const TEntry* e : {unary ? nullptr : &left, &right})
            if (e && e->Kind != kWritten && e->Kind != tkCell && e->Kind != tkConst &&
                e->Kind != tkOtherCell && e->Kind != tkPrevPeriod) {
                fail(texts::kOperandKind);
                return false;
            }
        const std::string& s = op.Text;
        char result = 'N';
        bool ok = true;
        // "^" joins texts and is typed 'C'. NULL ('*') is accepted wherever a given type is
        // required.
        if (s == "^") {
            ok = (left.Type == 'C' || left.Type == '*') && (right.Type == 'C' || right.Type == '*');
            result = 'C';
        } else if (s == "~") {
            ok = IsNumericType(right.Type);
            result = right.Type == 'I' ? 'I' : 'N';
        } else if (s == "+" || s == "-" || s == "*" || s == "/") {
            ok = IsNumericType(left.Type) && IsNumericType(right.Type);
            // Integers stay integers except under "/". For example 1+2 gives 'I', 1+2.5 gives 'N'
            // and 4/2 gives 'N'.
            result = s != "/" && left.Type == 'I' && right.Type == 'I' ? 'I' : 'N';
        } else if (s == "&" || s == "|") {
            ok = (left.Type == 'L' || left.Type == '*') && (right.Type == 'L' || right.Type == '*');
            result = 'L';
        } else if (s == "!") {
            ok = right.Type == 'L' || right.Type == '*';
            result = 'L';
        } else if (IsComparison(s)) {
            ok = TypesCompatible(left.Type, right.Type);
            result = 'L';
        }
        if (!ok) {
            operandFailure(s);
            return false;
        }
        // The left operand is written before the right one, then the operator follows. So "A1-B1"
        // outputs "A1", "B1", "-".
        if (!unary) write(left);
        write(right);
        out.push_back(s);
        operands.push_back({"@", kWritten, result});
        return true;
    };

    // Finishes the function on top of the operator stack at its ")".
    auto finishFunction = [&]() -> bool {
        // Runs at the ")" of a function. The argument still pending (the last one) is written
        // first, so the whole call is in out before checking.
        TEntry func = ops.back();
        ops.pop_back();
        if (!operands.empty()) write(operands.back());
        auto argAt = [&](std::size_t fromTop) -> const TEntry* {
            if (operands.size() <= fromTop) return nullptr;
            const TEntry& e = operands[operands.size() - 1 - fromTop];
            return isSentinel(e) ? nullptr : &e;
        };
        char result = func.Type;
        // IF takes the type of its last argument, or of the one before when the last is NULL. For
        // example IF(c, NULL, 1) gives 'I'. The two must be TypesCompatible.
        if (func.Text == "IF") {
            const TEntry* last = argAt(0);
            const TEntry* before = last ? argAt(1) : nullptr;
            if (last && before) {
                if (!TypesCompatible(last->Type, before->Type)) {
                    fail(texts::kIfTypes);
                    return false;
                }
                result = last->Type != '*' ? last->Type : before->Type != '*' ? before->Type : '*';
            }
        } else if ((func.Text == "ROUND" || func.Text == "TRUNC") && !out.empty() && out.back() == "0") {
            result = 'I';
        } else if (func.Text == "TC" || func.Text == "TXT") {
            int count = 0;
            if (func.OutStart + 1 >= out.size()) {
                count = static_cast<int>(out.size());
            } else {
                // Counts arguments written after the function's "(". A nested bracketed group
                // counts once, and each "^" takes one away, since it joins two items into one.
                for (std::size_t i = func.OutStart + 1; i < out.size(); ++i) {
                    if (out[i] == "(") {
                        int depth = 0;
                        for (; i < out.size(); ++i) {
                            if (out[i] == "(") ++depth;
                            if (out[i] == ")" && --depth == 0) break;
                        }
                        ++count;
                    } else if (out[i] == "^") {
                        --count;
                    } else {
                        ++count;
                    }
                }
            }
            // TC is padded with "" constants up to three arguments, and TXT with one argument is
            // padded to two. The padding also goes onto the operand stack, so the signature check
            // sees it.
            const int wanted = func.Text == "TC" ? 3 : (count == 1 ? 2 : count);
            for (; count < wanted; ++count) {
                out.push_back("\"\"");
                operands.push_back({"@", kWritten, 'C'});
            }
        }
        const std::string& sig = func.ArgTypes;
        // An "@" signature skips all argument checks. Only a sentinel directly on top, meaning no
        // arguments, is removed here.
        if (sig == "@") {
            if (!operands.empty() && isSentinel(operands.back())) operands.pop_back();
        } else {
            const bool repeats = sig.find('.') != std::string::npos;
            char prev = '*';
            auto accepts = [&](char letter, const TEntry& arg) {
                if (letter == '*') return true;
                // A range is accepted only by a repeating signature or by a '*' letter.
                if (arg.Range && !repeats) return false;
                if (letter == 'N') return IsNumericType(arg.Type);
                return arg.Type == letter || arg.Type == '*';
            };
            bool ok = true;
            // Letters are matched from the last argument backwards. With signature "CN", F(x, y)
            // checks y against C and x against N.
            for (char letter : sig) {
                // A '.' applies the previous letter to every remaining argument down to the
                // sentinel. So "N." accepts any number of numeric arguments.
                if (letter == '.') {
                    while (!operands.empty() && !isSentinel(operands.back())) {
                        if (!accepts(prev, operands.back())) ok = false;
                        operands.pop_back();
                    }
                    continue;
                }
                if (operands.empty() || isSentinel(operands.back())) {
                    ok = false;
                    break;
                }
                const TEntry arg = operands.back();
                operands.pop_back();
                if (arg.Range && !repeats && letter != '*') {
                    fail(texts::kFuncRange);
                    return false;
                }
                if (!accepts(letter, arg)) {
                    ok = false;
                    break;
                }
                prev = letter;
            }
            // After the letters, the sentinel must be next. Missing or extra arguments both give
            // the illegal-arguments message.
            if (!ok || operands.empty() || !isSentinel(operands.back())) {
                fail(texts::kIllegalPre + func.Text + texts::kArgsPost);
                return false;
            }
            operands.pop_back();
        }
        // A call is output as "(", its arguments, the function id, ")". For example F(a,b) becomes
        // "(", "A", "B", id, ")".
        out.push_back(std::to_string(func.FuncId));
        out.push_back(")");
        operands.push_back({"@", kWritten, result});
        return true;
    };

    api::TReport& report = *m_report;
    // A format-calculation report whose caption lacks the literal text in the find call counts as
    // statistical. It may not refer to other reports' cells or ranges.
    const bool statReport = report.Kind == api::rkFormatCal && m_caption.find("统计") == std::string::npos;
    for (std::size_t i = 0; i < tokens.size() && !failed; ++i) {
        std::string& token = tokens[i];
        const TTokenClass cls = Classify(token);
        switch (cls.Kind) {
        case tkInvalid:
        // Report names are refused as values, along with invalid tokens.
        case tkReportName: fail(texts::kIllegalContent + token); break;
        case tkCell: operands.push_back({NormalizeCellRef(token), tkCell, cls.Type}); break;
        case tkRange: {
            // A range into another report needs a non-statistical report that belongs to a task.
            if (token.find("->") != std::string::npos) {
                if (statReport) {
                    fail(texts::kStatRangePre + token + texts::kRefPost);
                    break;
                }
                if (!report.Task) {
                    fail(texts::kSingleTablePre + token + texts::kRefPost);
                    break;
                }
            }
            token = enc::AsciiUpper(token);
            const std::size_t colon = token.find(':');
            const std::string first = token.substr(0, colon);
            int r1 = -1, c1 = -1, r2 = -1, c2 = -1;
            // Both ends must parse to row and column numbers, or the range is refused.
            if (!lib::ParseCellRef(first, r1, c1) || !lib::ParseCellRef(token.substr(colon + 1), r2, c2)) {
                fail(texts::kRangeEnds);
                break;
            }
            const api::TReport* owner = report.ResolveReport(ReportPart(first));
            const api::TDataCell* firstCell = report.FindDataCell(first);
            // Type consistency is checked only when the owning report resolves and the first end
            // is a data cell. min and max let the ends come in either order.
            if (owner && firstCell) {
                const char firstType = firstCell->GetTypeChar();
                for (int r = std::min(r1, r2); r <= std::max(r1, r2) && !failed; ++r)
                    for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c) {
                        api::TCell* cell = owner->GetCell(r, c);
                        api::TMainCell* main = cell ? cell->MainCell() : nullptr;
                        const api::TDataCell* data = main ? main->GetDataCell() : nullptr;
                        // Every data cell in the rectangle must be TypesCompatible with the first
                        // end. The first mismatch fails and ends both loops.
                        if (data && !TypesCompatible(firstType, data->GetTypeChar())) {
                            fail(texts::kRangeTypesPre + token + texts::kRangeTypesPost);
                            break;
                        }
                    }
                if (failed) break;
            }
            TEntry range{NormalizeCellRef(token), tkRange, cls.Type};
            range.Range = true;
            operands.push_back(range);
            break;
        }
        case tkConst:
            // Non-string constants are upper-cased, so "true" and "TRUE" compile alike. Quoted
            // text keeps its case.
            if (token[0] != '"') token = enc::AsciiUpper(token);
            operands.push_back({token, tkConst, cls.Type});
            break;
        case tkFunction:
            // A function name must be followed directly by "(". That "(" token is consumed here,
            // through ++i, instead of going onto the operator stack.
            if (i + 1 < tokens.size() && tokens[i + 1] == "(") {
                TEntry func{enc::AsciiUpper(token), tkFunction, cls.Type};
                func.FuncId = cls.FuncId;
                func.ArgTypes = cls.ArgTypes;
                func.OutStart = out.size();
                ops.push_back(func);
                // The sentinel marks where this call's arguments start. "(" goes to out, and
                // OutStart remembers its position for TC/TXT counting.
                operands.push_back({"_", kWritten, '*'});
                out.push_back("(");
                ++i;
            } else {
                fail(texts::kFuncDefPre + token + texts::kFuncDefPost);
            }
            break;
        case tkOtherCell:
            if (statReport)
                fail(texts::kStatCellPre + token + texts::kRefPost);
            else if (!report.Task)
                fail(texts::kSingleTablePre + token + texts::kRefPost);
            else
                operands.push_back({NormalizeCellRef(token), tkOtherCell, cls.Type});
            break;
        case tkPrevPeriod:
            // Previous-period references are refused in planar reports.
            if (report.IsPlanar())
                fail(texts::kPlanarPrev);
            else
                operands.push_back({NormalizeCellRef(token), tkPrevPeriod, cls.Type});
            break;
        case tkOperator: {
            TEntry op{token, tkOperator, cls.Type};
            op.Prec = cls.Prec;
            if (token == "(") {
                ops.push_back(op);
            } else if (token == ")") {
                // A ")" applies pending operators until it meets either a "(", which it drops, or
                // a function entry, which it finishes.
                for (;;) {
                    if (ops.empty()) {
                        fail(texts::kParenError);
                        break;
                    }
                    const TEntry top = ops.back();
                    if (top.Kind == tkOperator && top.Text == "(") {
                        ops.pop_back();
                        if (operands.empty()) {
                            fail(texts::kEmptyParen);
                            break;
                        }
                        // Writes the bracketed value if it is still pending, so "(A1)" puts "A1"
                        // in out.
                        write(operands.back());
                        break;
                    }
                    if (top.Kind == tkOperator) {
                        ops.pop_back();
                        if (!apply(top)) break;
                        continue;
                    }
                    if (top.Kind == tkFunction) {
                        finishFunction();
                        break;
                    }
                    fail(texts::kParenMismatch);
                    break;
                }
            } else {
                bool applied = false;
                // Equal precedence is applied first, so "a-b-c" is (a-b)-c. Function entries (Prec
                // 0) stop the popping, and a "(" (Prec 1) stops every operator above the
                // punctuation level.
                while (!ops.empty() && ops.back().Prec >= op.Prec) {
                    const TEntry top = ops.back();
                    ops.pop_back();
                    if (!apply(top)) break;
                    applied = true;
                }
                if (failed) break;
                // A "," pops down to the enclosing function. If it finds a "(" instead, apply
                // refuses it, so commas work only directly in an argument list.
                if (token == ",") {
                    // When an operator was applied, its result is already written. Otherwise the
                    // argument before the comma is written now.
                    if (!applied) {
                        if (operands.empty()) {
                            fail(texts::kComma);
                            break;
                        }
                        write(operands.back());
                    }
                } else {
                    ops.push_back(op);
                    // Writing the left operand now puts it ahead of anything in the right operand,
                    // which keeps the output postfix.
                    if (!applied && !operands.empty()) write(operands.back());
                }
            }
            break;
        }
        default: fail(texts::kIllegalContent + token); break;
        }
    }
    // Leftover operators are applied at the end. A leftover "(" fails in apply, and an unclosed
    // function fails here.
    while (!failed && !ops.empty()) {
        const TEntry top = ops.back();
        ops.pop_back();
        if (top.Kind == tkFunction) {
            operandFailure(top.Text);
            break;
        }
        apply(top);
    }
    if (failed) return {};
    // A valid formula reduces to exactly one value that is not a sentinel.
    if (operands.size() != 1 || isSentinel(operands.back())) {
        ShowError(texts::kIllegal);
        return {};
    }
    // The compiled text starts with the result's type letter, then each item preceded by kItemSep.
    std::string compiled(1, operands.back().Type);
    // A one-token formula wrote nothing, so the token is stored as it stands in the list.
    if (tokens.size() == 1) {
        compiled += kItemSep + tokens[0];
    } else {
        write(operands.back());
        for (const std::string& item : out) compiled += kItemSep + item;
    }

    // The clauses, compiled in order, each in place of the next placeholder.
    std::size_t from = 0;
    for (const std::string& clause : clauses) {
        api::TReport& outer = *m_report;
        const std::string compiledClause = CompileCondClause(clause);
        // CompileCondClause compiles against a planar report, which repoints m_report. It is
        // restored after each clause.
        m_report = &outer;
        if (compiledClause.empty()) {
            ShowError(texts::kClausePre + clause + texts::kClausePost);
            return {};
        }
        const std::size_t at = compiled.find(kClausePlaceholder, from);
        // Each search starts after the text just inserted, so the placeholders are filled left to
        // right. Any clauses beyond the last placeholder are dropped.
        if (at == std::string::npos) break;
        compiled.replace(at, kClausePlaceholder.size(), compiledClause);
        from = at + compiledClause.size();
    }
    return compiled;
}

bool TFormulaCompiler::CheckPcCalls(const TTokenList& tokens)
{
    api::TReport& report = *m_report;
    // The scan only considers positions where at least six tokens start, and looks for PC followed
    // by "(" and a quoted argument.
    for (std::size_t i = 0; i + 6 <= tokens.size(); ++i) {
        if (enc::AsciiUpper(tokens[i]) != "PC" || tokens[i + 1] != "(") continue;
        const std::string& arg = tokens[i + 2];
        // Quoted arguments with at most one character inside are skipped.
        if (arg.size() <= 3 || arg.front() != '"' || arg.back() != '"') continue;
        const std::string text = arg.substr(1, arg.size() - 2);
        const char* reason = nullptr;
        // A cell argument breaks the rules when a planar report names another report's cell, or a
        // non-planar report names a cell of a planar report.
        if (report.FindCell(text)) {
            const std::size_t arrow = text.find("->");
            const api::TReport* owner =
                arrow == std::string::npos ? &report : report.ResolveReport(text.substr(0, arrow));
            if (report.IsPlanar() && owner != &report)
                reason = texts::kPcPlanar;
            else if (!report.IsPlanar() && owner && owner->IsPlanar())
                reason = texts::kPcBasic;
        } else {
            std::string compiled;
            {
                // Any other text is compiled as a formula with the message box off. The guard
                // restores the flag when the block ends, and the nested Compile's message is still
                // recorded.
                api::TSwitchGuard quiet(api::CalcSwitches().FormulaErrorBoxFlag, false);
                compiled = Compile(report, "", text);
                // The nested Compile repointed m_report to the same report through its own setup.
                // It is set again so this compiler keeps working on the outer report.
                m_report = &report;
            }
            if (!IsValidCompiled(compiled))
                reason = texts::kPcExpr;
            else if (report.IsPlanar() && text.find("->") != std::string::npos)
                reason = texts::kPcPlanar;
        }
        // The first offending PC call stops the scan, with the text and the reason in one message.
        if (reason) {
            ShowError(texts::kIllegalContent + text + "\r\n" + reason);
            return false;
        }
    }
    return true;
}

std::string TFormulaCompiler::CompileCondClause(const std::string& clause)
{
    api::TReport& outer = *m_report;
    // Clauses only work inside a task, since their first argument names another report of that
    // task.
    if (!outer.Task) return {};
    const std::size_t open = clause.find('(');
    const std::size_t comma = clause.find(',', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || comma == std::string::npos) return {};
    // The first argument is the text between "(" and the first comma, trimmed and unquoted. It may
    // carry a period prefix, such as "@-1R" or "Q@R".
    std::string first = lib::Trim(clause.substr(open + 1, comma - open - 1));
    if (first.size() >= 2 && first.front() == '"' && first.back() == '"')
        first = first.substr(1, first.size() - 2);
    const TPeriodPrefix prefix = ParsePeriodPrefix(first);
    // The report is looked up by the name left after the prefix, upper-cased, and it must be
    // planar.
    api::TReport* planar = outer.Task->FindReport(enc::AsciiUpper(prefix.Rest));
    if (!planar || !planar->IsPlanar()) return {};

    // Clearing bit 0x20 upper-cases the clause's first letter. S (SUMIF) and M (MAXIF) take a
    // value argument, C (COUNTIF) does not.
    const char head = static_cast<char>(clause[0] & ~0x20);
    const bool withValue = head == 'S' || head == 'M';
    const std::string rest = clause.substr(comma + 1);
    std::string valueText, conditionText;
    if (withValue) {
        int depth = 0;
        std::size_t split = std::string::npos;
        // The first comma outside parentheses separates the value from the condition. Quotes are
        // not tracked in this split.
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '(') ++depth;
            if (rest[i] == ')') --depth;
            if (rest[i] == ',' && depth == 0) {
                split = i;
                break;
            }
        }
        if (split == std::string::npos) return {};
        valueText = rest.substr(0, split);
        // The condition runs to the end of the clause, minus its last character, the clause's
        // closing ")".
        conditionText = rest.substr(split + 1, rest.size() - split - 2);
    } else {
        const std::string trimmed = lib::Trim(rest);
        // For COUNTIF the rest after the first comma is trimmed, and its final ")" is dropped.
        conditionText = trimmed.substr(0, trimmed.empty() ? 0 : trimmed.size() - 1);
    }
    std::string value;
    if (withValue) {
        // The value and the condition are compiled against the planar report, so their cell names
        // refer to that report.
        value = Compile(*planar, "", valueText);
        if (!IsValidCompiled(value)) return {};
    }
    const std::string condition = Compile(*planar, "", conditionText);
    // The condition must compile to a logical result, and the compiled text's first character is
    // its type letter.
    if (!IsValidCompiled(condition) || condition[0] != 'L') return {};
    const std::string name = withValue ? (head == 'S' ? "(SUMIF;" : "(MAXIF;") : "(COUNTIF;";
    // The result is the clause name and the first argument, then the compiled value for
    // SUMIF/MAXIF, then the compiled condition, separated by kItemSep and ";" and closed by "%)%".
    std::string result = name + kItemSep + first + kItemSep + ";";
    if (withValue) result += kItemSep + value + kItemSep + ";";
    return result + kItemSep + condition + "%)%";
}

std::string TFormulaCompiler::Compile(api::TReport& report, const std::string& caption,
                                      const std::string& formula)
{
    m_report = &report;
    std::string text = formula;
    // Calculation items are expanded before lexing, so their formulas are tokenized and
    // type-checked as part of this text.
    if (report.Task && !ExpandCalcItems(text)) return {};
    std::optional<TTokenList> tokens = Tokenize(caption, text, true);
    if (!tokens) return {};
    return CompileTokens(*tokens);
}

std::string CompileFormula(api::TReport& report, const std::string& caption, const std::string& formula)
{
    // A fresh compiler per call keeps no m_clauses or caption from earlier formulas.
    TFormulaCompiler compiler(report);
    return compiler.Compile(report, caption, formula);
}

std::string CompileFormulaSilent(api::TReport& report, const std::string& caption, const std::string& formula)
{
    // The guard switches the error box off only for this call. The message is still recorded for
    // LastFormulaMessage.
    api::TSwitchGuard quiet(api::CalcSwitches().FormulaErrorBoxFlag, false);
    return CompileFormula(report, caption, formula);
}

}  // namespace qs::formula
