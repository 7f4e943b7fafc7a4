// The formula compiler: source formulas of a report checked and translated into compiled formula text,
// the one contract with both evaluators. The compiled text is the result type letter followed by the items
// in postfix order, each preceded by the character of code 1; a call is "(", the argument items, the
// function id and ")"; a conditional aggregate clause is one item. An invalid result compares below a
// blank (empty, or the one character of code 0).
//
// Compilation runs in four passes: calculated indicators (%name%) are expanded, SUMIF/COUNTIF/MAXIF calls
// are cut out as clauses, the text is tokenized with its checks, and the tokens are translated with type
// checks; then each clause is compiled on its own and put back in place of its placeholder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::formula {

inline constexpr char kItemSep = '\x01';
// The number that stands for an extracted clause until the clause is compiled.
inline constexpr std::string_view kClausePlaceholder = "4294967041.00001";
// What the lexer gives at the end of the text, and for a token it cannot read.
inline constexpr std::string_view kEndToken = " ";
inline const std::string kErrorToken(1, '\0');

using TTokenList = std::vector<std::string>;

// Token kinds of the classifier.
enum TTokenKind : int {
    tkInvalid = 0,
    tkCell = 1,
    tkRange = 2,
    tkConst = 3,
    tkOperator = 4,
    tkFunction = 5,
    tkOtherCell = 6,
    tkReportName = 7,
    tkPrevPeriod = 10,
};

struct TTokenClass {
    TTokenClass() = default;
    TTokenClass(int kind, char type, int prec = 0) : Kind(kind), Type(type), Prec(prec) {}
    int Kind = tkInvalid;
    char Type = ' ';
    int Prec = 0;          // operators
    int FuncId = -1;       // functions
    std::string ArgTypes;  // functions
};

// Whether a compiled text is valid: it does not compare below a blank.
inline bool IsValidCompiled(std::string_view compiled) { return !(compiled < std::string_view(" ")); }

// One compilation context: the current report, the caption of messages and the extracted clauses.
// Nested compilations (clauses, PC arguments) run in the same context, as the caption rule wants.
class TFormulaCompiler {
public:
    explicit TFormulaCompiler(api::TReport& report) : m_report(&report) {}

    // The whole compilation; "" when the formula is invalid (the error was reported).
    std::string Compile(api::TReport& report, const std::string& caption, const std::string& formula);

    // The tokens of a formula; nullopt for an empty formula (no message) or on an error (reported).
    // withChecks joins earlier-period references and ranges into single tokens and writes a unary
    // minus as "~"; without them the raw tokens come back. Clauses are cut out first (see Clauses()).
    std::optional<TTokenList> Tokenize(const std::string& caption, const std::string& formula, bool withChecks);

    // The next token from pos (0-based, moved past it): kEndToken at the end, kErrorToken on an error.
    std::string NextToken(const std::string& text, std::size_t& pos);

    TTokenClass Classify(const std::string& token);

    // Replaces every %name% outside text constants by "(" + the indicator's expression + ")".
    bool ExpandCalcItems(std::string& formula);

    // Shows a compiler message (while the formula error box is on) and keeps it as the last message.
    void ShowError(const std::string& message);

    api::TReport& Report() const { return *m_report; }
    void SetReport(api::TReport& report) { m_report = &report; }
    const std::vector<std::string>& Clauses() const { return m_clauses; }
    const std::string& Caption() const { return m_caption; }

private:
    struct TEntry;
    std::string CompileTokens(TTokenList& tokens);
    bool CheckPcCalls(const TTokenList& tokens);
    std::string CompileCondClause(const std::string& clause);
    void ExtractCondClauses(std::string& formula);
    bool JoinPrevAndRanges(TTokenList& tokens);

    api::TReport* m_report;
    std::string m_caption;
    std::vector<std::string> m_clauses;
};

// The entry points; the report becomes the compiler's current report.
std::string CompileFormula(api::TReport& report, const std::string& caption, const std::string& formula);
// The same with the formula error box off for the call (restored on every exit).
std::string CompileFormulaSilent(api::TReport& report, const std::string& caption, const std::string& formula);
// The text of the last compiler message (also of silent compilations).
const std::string& LastFormulaMessage();

// A clause's first argument: "@-n" before the name gives Offset -n; "m@", "q@" or "y@" a unit (1 month,
// 2 quarter, 0 year). Surrounding double quotes are removed. Rest is the name that remains.
struct TPeriodPrefix {
    int Offset = 0;
    int Unit = -1;
    bool HasUnit = false;
    std::string Rest;
};
TPeriodPrefix ParsePeriodPrefix(std::string_view name);

// The expression of the task's calculated indicator with the indicators inside it expanded; "" when it
// does not exist, expands to nothing, or refers to itself.
std::string GetCalcItemExpr(api::TTask& task, const std::string& name);

// A cell reference in compiled form: upper case, the row number without leading zeros, for each part of
// "@-n", "report->" and "first:last".
std::string NormalizeCellRef(std::string_view ref);

}  // namespace qs::formula
