// What the report model uses of the transports and task distribution (subsystem 9) while it packs a task:
// the file that goes into a task package for a report. Without it a task cannot be packed.
#pragma once

#include <string>

namespace qs::api {

class TReport;

class ITransportSeam {
public:
    virtual ~ITransportSeam() = default;
    static ITransportSeam& Absent();

    // The report file, or a temporary file written from the report object (suspended reports,
    // calculation sheets), or the file of a substitute analysis; the file must stay until the archive is
    // saved. A file other than the report's own (GetFileName, GetSubstituteFileName) was made for the
    // package: the packer deletes it once the archive is saved.
    virtual std::string GetReportPackageFile(TReport& report) = 0;
};

class TAbsentTransportSeam : public ITransportSeam {
public:
    std::string GetReportPackageFile(TReport& report) override;  // raises "cannot pack" (kReportPackageUnavailable)
};

}  // namespace qs::api
