// The printer that was the system's default when the program started. The program records it once at
// start (the user interface asks the platform's print system); until then the name is empty, which print
// code takes as the system's default printer.
#pragma once

#include <string>
#include <vector>

namespace qs::lib {

void RecordDefaultPrinterName(std::string name);
std::string DefaultPrinterName();

// Hands the file to the print system (CUPS's "lp", which prints it on the default printer with the
// filter for its kind); raises a clear error when there is no print system or it refuses the file.
void PrintFile(const std::string& fileName);
// Nothing for no lines; otherwise the lines are written (GBK, CR LF) to a new temporary ".Txt" file,
// printed with PrintFile and the file removed once the print system has taken it.
void PrintStrings(const std::vector<std::string>& lines);

}  // namespace qs::lib
