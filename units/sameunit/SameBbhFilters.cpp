/*
 * Compiles and evaluates the filter formulas, keeps the filter list, compares filter values, and
 * checks and stores what the filter editor typed. A TExpression compiles its text on first need
 * (ResultType or Evaluate), and Evaluate turns the engine's text answer into a typed TValue chosen
 * by the compiled type letter. CheckFilterInput runs the editor's checks and returns the first
 * refusal text; StoreFilterInput then compiles both formulas and writes them into the edited or a
 * new filter. Clone copies the list by cloning each filter's expressions, so a copy holds
 * expression objects of its own.
 */
#include "units/sameunit/SameBbhFilters.h"

#include "units/sameunit/Texts.h"

#include "formula/Compiler.h"
#include "formula/Operands.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"

#include <cmath>

namespace qs::units::sameunit {

namespace {

bool IsNumberType(char letter) { return letter == 'I' || letter == 'N'; }

std::string WithArgs(std::string text, const std::string& a, const std::string& b = {})
{
    // Fills the first "%s" with a and the next one with b; the second search starts past the
    // inserted a, so a "%s" inside a is left as it is. Example: "x %s y %s" with a "1" and b "2"
    // gives "x 1 y 2".
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, a);
    at = text.find("%s", at == std::string::npos ? 0 : at + a.size());
    if (at != std::string::npos) text.replace(at, 2, b);
    return text;
}

}  // namespace

TExpression::TExpression(api::TReport& report, std::string text) : m_report(&report), m_text(std::move(text))
{
}

void TExpression::Compile()
{
    // Cleared first so that a failed compile leaves IsCompiled false and the next ResultType tries
    // again.
    m_compiled.clear();
    std::string compiled = formula::CompileFormulaSilent(*m_report, "", m_text);
    // An empty or invalid compiled text is a failure; the engine's last message is raised, or the
    // formula text itself when the message is empty.
    if (compiled.empty() || !formula::IsValidCompiled(compiled)) {
        const std::string& message = formula::LastFormulaMessage();
        throw Exception(message.empty() ? m_text : message);
    }
    m_compiled = std::move(compiled);
}

char TExpression::ResultType()
{
    if (!IsCompiled()) Compile();
    // The compiled text's first character is the result type letter.
    return m_compiled.front();
}

const formula::TValue& TExpression::Evaluate()
{
    const char type = ResultType();
    // The engine answers with text; its error marker means the evaluation failed.
    const std::string text = api::EvaluateCompiled(*m_report, m_compiled);
    if (text == formula::kErrorMarker) throw Exception(m_text);
    // Reset so nothing of the previous evaluation carries over; the text "NULL" marks the value
    // null.
    m_value = formula::TValue();
    m_value.SetNull(text == "NULL");
    if (IsNumberType(type)) {
        long double x = 0;
        // Numbers are parsed from the trimmed text; text that does not parse gives 0 and a null
        // value.
        const bool number = lib::TryStrToFloat(lib::Trim(text), x);
        m_value.SetDataType(type).SetNumber(number ? x : 0);
        if (!number) m_value.SetNull(true);
    } else if (type == 'L') {
        // Both "TRUE" and "T" count as true, anything else as false; the text is kept as well.
        m_value.SetDataType('L').SetString(text).SetBoolean(text == "TRUE" || text == "T");
    } else {
        // Every other type letter, dates and memos included, is kept as text of type C.
        m_value.SetDataType('C').SetString(text);
    }
    return m_value;
}

std::unique_ptr<TExpression> TExpression::Clone() const
{
    // The copy uses the same report and takes over the compiled text, so it needs no compile; the
    // last value is not copied.
    auto copy = std::make_unique<TExpression>(*m_report, m_text);
    copy->m_compiled = m_compiled;
    return copy;
}

void TSameBbhFilter::AssignTo(TSameBbhFilter& target) const
{
    target.Name = Name;
    target.Tolerance = Tolerance;
    // Expressions are cloned rather than shared; a missing one stays missing in the target.
    target.Current = Current ? Current->Clone() : nullptr;
    target.Previous = Previous ? Previous->Clone() : nullptr;
}

TSameBbhFilter& TSameBbhFilters::Add(const std::string& name)
{
    // Items are held by pointer, so a reference returned here stays valid when more filters are
    // added later.
    m_items.push_back(std::make_unique<TSameBbhFilter>());
    m_items.back()->Name = name;
    return *m_items.back();
}

TSameBbhFilters TSameBbhFilters::Clone() const
{
    TSameBbhFilters copy;
    for (const auto& item : m_items) item->AssignTo(copy.Add(item->Name));
    return copy;
}

TSameBbhFilter* TSameBbhFilters::Find(const std::string& name)
{
    for (const auto& item : m_items)
        if (item->Name == name) return item.get();
    return nullptr;
}

void TSameBbhFilters::Delete(std::size_t index)
{
    // An index past the end is ignored.
    if (index < m_items.size()) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

bool FilterAgrees(const TFilterValues& earlier, const TFilterValues& later, long double tolerance)
{
    // The type comes from the earlier unit's current value only. For numbers the gap between
    // earlier current and later previous must not exceed the tolerance: 100.4 against 100 agrees
    // with tolerance 0.5, not with 0.3.
    if (IsNumberType(earlier.Current.DataType()))
        return std::fabs(static_cast<long double>(earlier.Current.Number()) -
                         static_cast<long double>(later.Previous.Number())) <= tolerance;
    // Other types go to the formula library's comparison and agree only when it returns 0.
    return formula::CompareValues(earlier.Current, later.Previous) == 0;
}

std::string CheckFilterInput(api::TReport& report, const TSameBbhFilters& filters,
                             const TSameBbhFilter* editing, const TFilterInput& input)
{
    // The trimmed name is what must be non-empty and unused; the clash message quotes the name as
    // typed.
    const std::string name = lib::Trim(input.Name);
    if (name.empty()) return texts::kFilterNameEmpty;
    // The filter being edited is skipped by address, so keeping its own name is no clash.
    for (std::size_t i = 0; i < filters.Count(); ++i)
        if (&filters[i] != editing && filters[i].Name == name)
            return WithArgs(texts::kFilterNameTaken, input.Name);

    if (lib::Trim(input.Current).empty()) return texts::kCurrentEmpty;
    if (lib::Trim(input.Previous).empty()) return texts::kPreviousEmpty;
    // Both formulas are compiled here only to test them; a compile error is turned into the
    // editor's own text.
    TExpression current(report, input.Current), previous(report, input.Previous);
    try {
        current.Compile();
    } catch (const Exception&) {
        return texts::kCurrentIllegal;
    }
    try {
        previous.Compile();
    } catch (const Exception&) {
        return texts::kPreviousIllegal;
    }
    const char a = current.ResultType(), b = previous.ResultType();
    if (a != b && !(IsNumberType(a) && IsNumberType(b)))
        return WithArgs(texts::kTypesDiffer, std::string(1, a), std::string(1, b));

    const std::string tolerance = lib::Trim(input.Tolerance);
    // For number types a tolerance is required and must parse as a number; for any other type it
    // must be blank.
    if (IsNumberType(a)) {
        if (tolerance.empty()) return texts::kToleranceNeeded;
        long double x = 0;
        if (!lib::TryStrToFloat(tolerance, x)) return texts::kToleranceNotNumber;
    } else if (!tolerance.empty()) {
        return texts::kToleranceNotAllowed;
    }
    return {};
}

TSameBbhFilter& StoreFilterInput(api::TReport& report, TSameBbhFilters& filters, TSameBbhFilter* editing,
                                 const TFilterInput& input)
{
    // Both formulas are compiled before either is assigned, so a failing compile leaves an edited
    // filter's expressions as they were.
    TSameBbhFilter& filter = editing ? *editing : filters.Add(input.Name);
    filter.Name = input.Name;
    auto current = std::make_unique<TExpression>(report, input.Current);
    auto previous = std::make_unique<TExpression>(report, input.Previous);
    current->Compile();
    previous->Compile();
    filter.Current = std::move(current);
    filter.Previous = std::move(previous);
    long double x = 0;
    // A tolerance that does not parse is stored as 0.
    filter.Tolerance = lib::TryStrToFloat(lib::Trim(input.Tolerance), x) ? x : 0;
    return filter;
}

}  // namespace qs::units::sameunit
