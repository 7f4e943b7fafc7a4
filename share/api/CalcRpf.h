// The report class that a task opens: the calculating report. Its calculation (dependent cells, cell
// conditions, default values, expression evaluation) comes with the formula engine; until then it
// behaves as the plain report.
#pragma once

#include "share/api/Report.h"

namespace qs::api {

class TcalcRpf : public TReport {
public:
    using TReport::TReport;
};

}  // namespace qs::api
