// A row of the task's change log, which tasks whose tag begins "SD" write for every changed value. The
// audit subsystem owns the change-log table and installs the writer into the App.
#pragma once

#include <functional>
#include <string>

namespace qs::api {

class TTask;

struct TChangeLogRow {
    std::string Bbq;
    std::string Userid;
    std::string Btype;
    std::string RegId;
    std::string Computer;
    std::string UserName;
    std::string Rpf;        // the report's name
    std::string CellName;   // the cell's full name
    std::string Value;
    std::string OldValue;   // the stored text as compared
    double UpdateTime = 0;  // TDateTime
    std::string Code;       // the HZ code cell's value, when the report has one
};

struct TChangeLogHook {
    std::function<void(TTask& task, const TChangeLogRow& row)> write;
};

}  // namespace qs::api
