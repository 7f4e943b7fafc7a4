// Carrying a changed registration into the data: the registered unit's top records of every period, the
// units hanging under it, its records in the other reports and the root of the unit list follow its new
// code and name.
#pragma once

#include <string>

namespace qs::api {
class TTask;
}
namespace qs::lib {
class IProgress;
}

namespace qs::units {

struct TRegisteredUnit {
    std::string UpId, Code, Name, Kind;  // Kind: "9" summary unit, "0" base unit
};

// Nothing happens for an empty old code (a first registration). progress steps once a record changed.
void RenameRegisteredUnit(api::TTask& task, const TRegisteredUnit& newUnit, const TRegisteredUnit& oldUnit,
                          lib::IProgress* progress);

}  // namespace qs::units
