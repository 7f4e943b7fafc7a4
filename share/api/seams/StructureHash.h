// The structure digest of reports, which the data-package subsystem computes (its algorithm is theirs).
// That subsystem installs it into the App; the report feeds it.
#pragma once

#include <memory>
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

struct TReportStructureHashHolder {
    std::unique_ptr<IReportStructureHash> hash;
};

// The shared task-structure digest, fed with each basic report's name, type name and structure digest.
class ITaskStructureHash {
public:
    virtual ~ITaskStructureHash() = default;
    virtual void Reset() = 0;
    virtual void AddReport(const std::string& name, const std::string& typeName, const std::string& digest) = 0;
    virtual std::string GetDigest() = 0;
};

struct TTaskStructureHashHolder {
    std::unique_ptr<ITaskStructureHash> hash;
};

}  // namespace qs::api
