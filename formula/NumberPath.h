// The number path's pieces that calculation runs use without the pre-split items: a formula's steps
// flattened once for a run (operands as the table fields they read), read from the stored digits and
// written back as the general path would write them.
#pragma once

#include "formula/ScaledNumber.h"
#include "lib/ExpItem.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qs::xbase {
class Field;
}

namespace qs::api {
class TReport;
}

namespace qs::formula {

// One step of a flattened formula. A cell reads one field; a range (an argument of SUM) the fields
// [first, first + size) of the plan's list; a constant is count * 10^-decimals.
struct TFlatOp {
    std::int64_t count = 0;
    xbase::Field* field = nullptr;
    std::uint32_t first = 0;
    std::uint32_t size = 0;
    std::int8_t step = 0;
    char op = 0;
    std::int8_t decimals = 0;
    bool negative = false;
};

// A field a range reads, with the decimals of its cell.
struct TFlatRead {
    xbase::Field* field = nullptr;
    std::int32_t decimals = 0;
};

// The table-mode form of a formula: where its list has every step and each cell it reads is a number
// cell of a basic report with a number field in that report's table, the steps with those fields
// (appended to ops and reads) and the reports read (appended to reports, each once); false otherwise,
// ops and reads as they were.
bool FlattenNumberSteps(const lib::TExpItemList& items, std::vector<TFlatOp>& ops,
                        std::vector<TFlatRead>& reads, std::vector<api::TReport*>& reports);

// As above, where the number cells of rowSource are taken too: a report that is not basic (a list's
// source report), whose cells the general path reads from its table's current record as it stands, so
// that the steps read them there. rowSource is not appended to reports (no key to bring its table to).
bool FlattenNumberSteps(const lib::TExpItemList& items, std::vector<TFlatOp>& ops,
                        std::vector<TFlatRead>& reads, std::vector<api::TReport*>& reports,
                        const api::TReport* rowSource);

// The outcome of flattened steps: a number, or no value.
struct TFlatResult {
    TScaled number;
    bool empty = false;
};

// Runs flattened steps over the current records of the tables they read (which must stand at the key);
// false where the general path must decide, as for the pre-split items.
bool RunFlatSteps(const TFlatOp* ops, std::size_t count, const TFlatRead* reads, TFlatResult& result);

// The flattened formulas of one run, held as ranges of one step list. Each number field they read (with
// its cell's decimals) is listed once and read and parsed once per record, however many formulas read
// it; a formula that is a conjunction of comparisons of fields with constants is tested directly.
class TFlatFormulas {
public:
    // A formula's steps [first, first + count) of the list; its direct tests where it has them.
    struct TRange {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        std::uint32_t testFirst = 0;
        std::uint32_t testCount = 0;
        bool Empty() const { return count == 0; }
    };

    void Clear();
    bool Empty() const { return m_ops.empty(); }
    // Appends the formula's steps (as FlattenNumberSteps takes them, reports and rowSource the same);
    // an empty range, nothing appended, where they do not flatten.
    TRange Add(const lib::TExpItemList& items, std::vector<api::TReport*>& reports,
               const api::TReport* rowSource = nullptr);
    // The tables stand on other records now: every field is read again where it is next used.
    void NextRecord() { ++m_generation; }
    // Runs a formula over the current records of the tables it reads, as RunFlatSteps does.
    bool Run(const TRange& range, TFlatResult& result);
    // The distinct fields read, and the formulas tested directly (for the runs' counts and tests).
    std::size_t FieldCount() const { return m_fields.size(); }
    std::size_t TestedCount() const { return m_tested; }

    // A field's value on the current record: kind as ReadStoredNumber gives it (1 a number, 2 no value,
    // 0 the general path decides), the number and its value as a double.
    struct TFieldValue {
        xbase::Field* field = nullptr;
        std::int32_t decimals = 0;
        std::uint64_t generation = 0;
        int kind = 0;
        TScaled number;
        double value = 0;
    };
    // A comparison of a field with a constant (the field on the left or on the right).
    struct TTest {
        std::uint32_t field = 0;
        char op = 0;
        bool fieldLeft = true;
        double bound = 0;
    };

private:
    std::uint32_t FieldIndex(xbase::Field* field, int decimals);
    void FindTests(TRange& range);

    std::vector<TFlatOp> m_ops;
    std::vector<TFlatRead> m_reads;            // the range reads of the formula being added
    std::vector<std::uint32_t> m_rangeFields;  // a range's fields, its op's [first, first + size)
    std::vector<double> m_constants;           // a constant's value, by its op's first
    std::vector<TFieldValue> m_fields;
    std::vector<TTest> m_tests;
    std::uint64_t m_generation = 1;
    std::size_t m_tested = 0;
};

// A number field's stored value as the number path reads it for a cell of those decimals: 1 a number,
// 2 no value, 0 the general path decides.
int ReadStoredNumber(const xbase::Field& field, int decimals, TScaled& out);

// The text a number result is stored as in a number cell of those decimals (rounded half up at the
// decimals, trailing zeros dropped), written into buffer (at least 32 bytes); false where that is
// "-0" or where the general path must write it.
bool StoredNumberText(const TScaled& result, int decimals, char* buffer, std::string_view& text);

// Counts the builds of pre-split item lists: what was prepared from earlier lists holds while it is
// unchanged.
std::uint64_t ItemListGeneration();

}  // namespace qs::formula
