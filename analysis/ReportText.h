// The analysis parts of a report's text file (version 3.0): the analysis-object keys of a data cell, the
// "<fxq …>" element of an analysis area and the analysis settings of an analysis sheet.
#pragma once

#include <string>

namespace qs::api {
class TDataCell;
class TLinkObj;
class TReport;
class TFXQ;
}  // namespace qs::api

namespace qs::analysis {

// CR LF "name=value" lines; "" for a cell without a linked object of its own keys.
std::string ReportTextLinkKeys(const api::TLinkObj& object);
std::string ReportTextCellKeys(const api::TDataCell& cell);
// "" for an area of another class.
std::string ReportTextArea(api::TReport& report, const api::TFXQ& area);
// "" for a sheet without an analysis object.
std::string ReportTextAnalyseSetup(api::TReport& report);

}  // namespace qs::analysis
