// Expression items (the pre-split form of a compiled formula text) and the bracketed-section extractor
// that formula and audit expansion use to keep separators inside sections out of their way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::lib {

class TStringMap;

// One step of a list's items decoded for the evaluator's number path: what the formula language's item
// builder reads once so that evaluating touches neither the items nor their texts again.
struct TNumberStep {
    void* cell = nullptr;       // a number cell's data cell (also each cell listed after a range)
    void* report = nullptr;     // the report that holds that cell
    std::int64_t count = 0;     // a number constant: count * 10^-decimals, sign apart; a range: its cells
    std::uint8_t code = 0;      // what the step does on that path
    char op = 0;                // an operator's one-character code
    std::uint8_t decimals = 0;  // a number constant
    bool negative = false;      // a number constant
};

// One item of a pre-split compiled text.
struct TExpItem {
    std::string text;        // the item text (an operator's one-character code)
    void* cell = nullptr;    // the bound cell object (kinds 5 and 7); observed, owned by its report
    void* report = nullptr;  // the report that holds the bound cell (read without walking the cell)
    std::int32_t kind = 0;   // 1 operator, 2 "(", 3 ")", 4 constant, 5 cell, 6 cell range, 7 earlier-period
                             // cell, 8 SUMIF, 9 COUNTIF, 10 MAXIF block
    std::int32_t periodCount = 0;  // kind 7
    std::int32_t namePos = 0;      // kind 7: where the cell name begins inside the text
};

// A list of items, held in one block: evaluating a formula walks them in order. The list also keeps the
// steps its items decode to for the evaluator's number path (filled by the formula language's item
// builder), apart from the items so that evaluating reads the steps alone. Adding items or clearing the
// list through its own functions drops the steps (the list is then evaluated item by item); the steps
// describe the items as built, which are not changed in place afterwards.
class TExpItemList : public std::vector<TExpItem> {
public:
    using std::vector<TExpItem>::vector;

    // The steps, nullptr where some item has none or the list was built otherwise.
    const TNumberStep* NumberSteps() const { return m_steps.get(); }
    std::size_t NumberStepCount() const { return m_stepCount; }
    void SetNumberSteps(std::shared_ptr<const TNumberStep[]> steps, std::size_t count)
    {
        m_steps = std::move(steps);
        m_stepCount = m_steps ? count : 0;
    }

    void clear() noexcept
    {
        SetNumberSteps(nullptr, 0);
        std::vector<TExpItem>::clear();
    }
    template <class... Args>
    TExpItem& emplace_back(Args&&... args)
    {
        SetNumberSteps(nullptr, 0);
        return std::vector<TExpItem>::emplace_back(std::forward<Args>(args)...);
    }
    void push_back(const TExpItem& item) { emplace_back(item); }
    void push_back(TExpItem&& item) { emplace_back(std::move(item)); }
    void resize(std::size_t n)
    {
        SetNumberSteps(nullptr, 0);
        std::vector<TExpItem>::resize(n);
    }

private:
    std::shared_ptr<const TNumberStep[]> m_steps;
    std::size_t m_stepCount = 0;
};

// Releases every item of the list and clears it.
void DisposeExpItems(TExpItemList& list);

// The 1-based position of the first Sub in S at or after the 1-based position From, ignoring the case
// of ASCII letters; 0 when S or Sub is empty, From is outside S, or there is none.
int FindTextFrom(int from, std::string_view sub, std::string_view s);

// Result is S with every outermost section from Open to its matching Close replaced by "<@n@>", n being
// Map's count at that moment; the section's inner text is written into Map under that placeholder.
// Sections nest when Open and Close differ; an Open without its Close leaves the rest of S unchanged.
void ExtractBracketed(std::string_view open, std::string_view close, std::string_view s, std::string& result,
                      TStringMap& map);

}  // namespace qs::lib
