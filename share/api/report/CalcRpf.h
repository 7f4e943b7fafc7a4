// The calculating report: the report class every task opens, made by the formula seam. Without the
// formula language it is this plain form, which evaluates through the seam and checks value ranges; the
// formula language derives its own from it and overrides the calculation runs (dependent cells, cell
// conditions, default values), so that every calculation hook of a report has this one class as its home.
#pragma once

#include "share/api/report/Report.h"

namespace qs::api {

class TcalcRpf : public TReport {
public:
    using TReport::TReport;

    std::string EvaluateExpression(const std::string& compiled) override;
    // The cell's value-range condition fails.
    bool IsOutOfDataRange(TDataCell& cell) override;
};

}  // namespace qs::api
