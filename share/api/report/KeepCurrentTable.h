// Opening a table through a report makes it the report's current table. Code that opens another
// dataset's table for its own use puts the report's current table back when it is done.
#pragma once

#include "share/api/report/Report.h"

namespace qs::api {

class TKeepCurrentTable {
public:
    explicit TKeepCurrentTable(TReport& report) : m_report(report), m_current(report.CurrentTable) {}
    ~TKeepCurrentTable() { m_report.CurrentTable = m_current; }
    TKeepCurrentTable(const TKeepCurrentTable&) = delete;
    TKeepCurrentTable& operator=(const TKeepCurrentTable&) = delete;

private:
    TReport& m_report;
    TRpDataset* m_current;
};

}  // namespace qs::api
