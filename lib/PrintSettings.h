// The print settings of a report and the unit-code format of a task as CR LF option texts ("=" between
// name and value), in the key orders the text task and report formats use.
#pragma once

#include "lib/Records.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

// Print options of a report; the member initialisers are the record's defaults.
struct TrpfPrintOption {
    bool ColorPrint = false;
    std::int32_t MarginLeft = 20, MarginTop = 20, MarginRight = 20, MarginBottom = 20;
    bool VCenter = true;
    bool HCenter = true;
    std::uint8_t Orient = 0;     // 0 portrait, 1 landscape
    std::uint8_t PrintMode = 1;  // 0 proportional, 1 fill the page, 2 fit automatically
    long double PrintRate = 1.0L;
    long double PreViewRate = 1.0L;
    bool PrintZero = false;
    std::int32_t PageType = 9;                                 // paper kind (9: A4)
    std::int32_t PageSizeWidth = 2100, PageSizeHeight = 2970;  // tenths of a millimetre
    std::string PrinterName;                                   // empty: the default printer
    std::int32_t RowsPerPage = 20;
    std::int32_t SumOnPerPage = 1;
    std::string SecondText;  // carried, not written
    bool MultiPage = false;
    bool AlwaysHead = true;
    std::int32_t FloatRowCount = 0, FloatColCount = 0, FixRowCount = 0, FixColCount = 0;
    long double headerFontSizeRate = 1.0L;
    bool zoomHeaderFontSizeByViewRate = true;
    long double cellFontSizeRate = 1.0L;
    bool zoomCellFontSizeByViewRate = true;
    bool needPageNum = true;
    std::array<std::string, 4> FurtherTexts;  // carried, not written
};

// One section of a unit code.
struct TIDSectionFormat {
    bool IsIdc = false;  // a check-digit section
    std::string Code;
    std::string Exp;
    std::string IdCheckName;
    std::int32_t Len = 0;
    std::string DefaultHz;
    std::string DefaultZz;
    std::string Note;
};

// The audit conditions on report-unit codes and the layout of a unit code.
struct TIDFormat {
    std::string UpidAuditHz, UpidAuditZz, UpidAuditNote;
    std::string UseridAuditZz, UseridAuditHz, UseridAuditNote;
    std::string BaseConditionHz, BaseConditionZz;
    std::int32_t SectionCount = 0;
    std::vector<TIDSectionFormat> Sections;
    std::int32_t BaseSectionCount = 0;
    bool BaseFormatAsUserid = false;
    std::vector<TIDSectionFormat> BaseSections;
    bool AllowEditUpid = false;
    bool UseridAuditIsWarning = false;
};

// Name + "zz" = the escaped source text, then name + "hz" = the escaped compiled text; both always.
void WriteExpPair(std::string& text, std::string_view name, const TExp& exp, std::string_view kvSep,
                  std::string_view lineSep);

// The "print" section's text; RowsPerPage and SumOnPerPage only when isPlanar (rows are records).
std::string WritePrintSettings(bool isPlanar, const TrpfPrintOption& option);

// Adds the unit-code format keys to text; returns true.
bool WriteIdFormat(std::string& text, const TIDFormat& format);

// The sections as one short option text ("1.code=..;1.len=..;2.len=..").
std::string WriteIdSections(const std::vector<TIDSectionFormat>& sections);
// Adds the pairs of one section, each name prefixed with index + 1 and ".".
void WriteIdSection(std::string& text, int index, const TIDSectionFormat& section);

}  // namespace qs::lib
