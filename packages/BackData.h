// Return lists (退回清单): by default only the return notes of a list are stored — the values of the report
// "BACKNOTE" and the information table's fields of who returned the data and when; the whole list is
// loaded like ordinary data only when asked.
#pragma once

#include "packages/LoadData.h"

#include <functional>
#include <string>

namespace qs::packages {

namespace uDefaultLoadData {
class TBackDataCustomLoadData;
}

// Whether a value of a return list is one of its return notes.
bool IsBackNoteValue(const std::string& report, const std::string& field, const std::string& xxbName,
                     bool hasUserCell, bool hasDateCell);

// The cell handler of the return-list load: whole() is asked at each value; when false, every value that is
// no return note is kept out.
TCellHandler BackNoteCellHandler(std::function<bool()> whole, std::string xxbName, bool hasUserCell,
                                 bool hasDateCell);
// The handler for the task the driver loads into.
TCellHandler BackNoteCellHandler(std::function<bool()> whole, api::ITask& task);

// Raises for an empty name and for a file that does not exist.
void CheckBackDataFile(const std::string& fileName);
// Loads one return list: an empty name, a missing file or a file the driver does not take raise; the hint
// and the success line name the file. False when the driver did not load it.
bool LoadBackDataFile(uDefaultLoadData::TBackDataCustomLoadData& driver,
                      lib::TIntfPtr<lib::IProgress> progress, const std::string& fileName);

}  // namespace qs::packages
