// A calculation list prepared for table mode: runs over many units calculate the same formulas on other
// records, so each formula the number path takes whole is flattened once into steps that read and write
// the table fields themselves (no cell, report or text on the way). A run takes a prepared step where
// everything it was prepared from still holds, and calculates every other cell the usual way; a plan is
// prepared again when any formula's items were built again, the list changed or a table was opened again.
#pragma once

#include "formula/CalcReport.h"
#include "formula/NumberPath.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qs::xbase {
class Table;
}

namespace qs::api {
struct TCalcSwitches;
}

namespace qs::formula {

class TCalcContext;

// The compiled form of SELF(): a cell that keeps its own value, never calculated by a run.
inline constexpr std::string_view kSelfFormula =
    "*\x01(\x01"
    "79\x01)";

class TCalcRunPlan {
public:
    // Whether the plan was prepared from this list as it stands; false also while nothing is prepared.
    bool Holds(const TcalcRpf::TCalcList& list) const;
    void Prepare(const TcalcRpf::TCalcList& list);
    // How many cells of the list have prepared steps.
    std::size_t FlatSteps() const;

    // For one run at the information report's current record: whether prepared steps may be taken now
    // (table mode, no audit trace or balanced values, every table the plan uses open as prepared and at
    // the key).
    bool Start(TcalcRpf& rpf, TCalcContext& context);
    // After a cell was calculated the usual way, which may have moved tables: the next prepared step
    // brings them to the key again.
    void Moved() { m_atKey = false; }
    // Calculates the i-th cell of the list by its prepared step; false where the cell must be calculated
    // the usual way (nothing was written then).
    bool Calc(TcalcRpf& rpf, TCalcContext& context, std::size_t i, bool onlyCrossReport);

private:
    struct TStep {
        api::TDataCell* cell = nullptr;
        const lib::TExpItem* items = nullptr;  // the items flattened, as the cell held them
        std::size_t itemCount = 0;
        const lib::TNumberStep* numberSteps = nullptr;  // the steps the list kept for them
        xbase::Table* table = nullptr;                  // of the cell's report
        xbase::Field* field = nullptr;                  // the cell's field there
        std::uint32_t first = 0;                        // the steps in m_ops
        std::uint32_t count = 0;
        bool flat = false;
    };
    struct TTableUse {
        api::TReport* report = nullptr;
        xbase::Table* table = nullptr;
        std::uint64_t serial = 0;
    };
    bool BringToKey(TCalcContext& context);

    bool m_prepared = false;
    std::uint64_t m_generation = 0;
    const TcalcRpf::TCalcList* m_list = nullptr;
    std::vector<TStep> m_steps;
    std::vector<TFlatOp> m_ops;
    std::vector<TFlatRead> m_reads;
    std::vector<TTableUse> m_tables;
    api::TCalcSwitches* m_switches = nullptr;
    bool m_atKey = false;
};

}  // namespace qs::formula
