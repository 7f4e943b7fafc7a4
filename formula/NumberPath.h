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
