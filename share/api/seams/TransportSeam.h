// What the report model uses of the transports and task distribution subsystem while it packs a task:
// the file that goes into a task package for a report. That subsystem installs it into the App at start;
// without it a task cannot be packed (packing raises a clear error).
#pragma once

#include <functional>
#include <string>

namespace qs::api {

class TReport;

struct TTransportServices {
    // The report file, or a temporary file written from the report object (suspended reports,
    // calculation sheets), or the file of a substitute analysis; the file must stay until the archive is
    // saved.
    std::function<std::string(TReport& report)> GetReportPackageFile;
};

void InstallTransportServices(TTransportServices services);
// The installed services, or nullptr.
const TTransportServices* TransportServices();

}  // namespace qs::api
