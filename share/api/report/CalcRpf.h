// The report class that a task opens: the calculating report. Its expressions are evaluated by the
// installed formula language; the calculation runs (dependent cells, cell conditions, default values)
// come with that subsystem too.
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
