// The printer that was the system's default when the program started. The program records it once at
// start (the user interface asks the platform's print system); until then the name is empty, which print
// code takes as the system's default printer.
#pragma once

#include <string>

namespace qs::lib {

void RecordDefaultPrinterName(std::string name);
std::string DefaultPrinterName();

}  // namespace qs::lib
