// What the report model uses of the data packages (subsystem 10): the structure digests of reports and of
// the task, whose algorithm is theirs; the report and the task feed them. Without it no structure digest
// can be computed.
#pragma once

#include <string>

namespace qs::api {

class IReportStructureHash {
public:
    virtual ~IReportStructureHash() = default;
    virtual void Reset() = 0;
    virtual void AddField(const std::string& name, char typeLetter, int decimals, int width) = 0;
    virtual void AddValue(const std::string& name, const std::string& value) = 0;
    virtual std::string GetDigest() = 0;
};

// The shared task-structure digest, fed with each basic report's name, type name and structure digest.
class ITaskStructureHash {
public:
    virtual ~ITaskStructureHash() = default;
    virtual void Reset() = 0;
    virtual void AddReport(const std::string& name, const std::string& typeName, const std::string& digest) = 0;
    virtual std::string GetDigest() = 0;
};

class IPackageSeam {
public:
    virtual ~IPackageSeam() = default;
    static IPackageSeam& Absent();

    // The shared digest objects, reset by whoever feeds them.
    virtual IReportStructureHash& ReportStructureHash() = 0;
    virtual ITaskStructureHash& TaskStructureHash() = 0;
};

class TAbsentPackageSeam : public IPackageSeam {
public:
    IReportStructureHash& ReportStructureHash() override;  // raises "no report structure digest"
    ITaskStructureHash& TaskStructureHash() override;      // raises "no task structure digest"
};

}  // namespace qs::api
