// The program's printer object and the helpers that choose its printer and paper. Paper codes are the
// platform's paper numbers (9 A4, 8 A3, 1 Letter ...), 256 a size of its own; sizes are tenths of a
// millimetre, width first.
#pragma once

#include "lib/Records.h"

#include <QStringList>

#include <cstdint>
#include <string>

class QPrinter;

namespace qs::lib {

inline constexpr std::int16_t kUserPaperCode = 256;

// Records the system's default printer as the one the program started with; called once at start.
void RecordStartupPrinter();

// The program-wide printer object, made on first use and owned by the App: the system's default printer,
// or PDF output where no printer is installed.
QPrinter& GlobalPrinter();

// The place of name among the installed printers, ignoring case; -1 when it is not there.
int FindPrinterIndex(const QStringList& installed, const std::string& name);

// Makes name the current printer of the global printer object; when it is not installed, the printer
// recorded at start, and when that is gone too, the system's default (PDF output when there is none).
// True when name itself was found.
bool SelectPrinter(const std::string& name);
// The global printer object's printer; empty when it prints to PDF.
std::string CurrentPrinterName();

// The current paper as (width, length); both -1 when the printer cannot be used.
bool GetPaperDimensions(const QPrinter& printer, TIntPair& size);
// The current paper's code; -1 when the printer cannot be used.
std::int16_t GetPaperCode(const QPrinter& printer);
bool IsStandardPaper(std::int16_t paperCode);
// Takes the paper of that code for the next print job; codes the print system does not know change nothing.
void SetPaperCode(QPrinter& printer, std::int16_t paperCode);
// A paper of its own size for the next print job.
void SetCustomPaperSize(QPrinter& printer, TIntPair size);

}  // namespace qs::lib
