// Structure digests: fingerprints of the field structure of a report and of the set of data reports of a
// task. Lines are gathered, sorted without regard to case with the program's one collation, each ended
// with CR LF, and the GBK bytes of the whole reduced to MD5, so that neither the order of fields nor that
// of reports changes a digest.
#pragma once

#include "share/api/seams/PackageSeam.h"

#include <string>
#include <vector>

namespace qs::api {
class ITask;
}

namespace qs::packages {

class TStructureHash {
public:
    virtual ~TStructureHash() = default;
    // Starts a new digest without lines.
    virtual void Reset();
    // The digest of the lines gathered so far, 32 lower-case hexadecimal digits.
    virtual std::string GetHash();
    // The text that GetHash digests (in UTF-8): the sorted lines, each followed by CR LF.
    std::string SortedText() const;

protected:
    void AddLine(std::string line) { m_lines.push_back(std::move(line)); }

private:
    std::vector<std::string> m_lines;
};

class TReportStructureHash : public TStructureHash, public api::IReportStructureHash {
public:
    // name TAB type TAB width, the width written 20 for D, M and X, 8 for I and N, else as given.
    void AddField(const std::string& name, char typeLetter, int decimals, int width) override;
    // name TAB value.
    void AddProperty(const std::string& name, const std::string& value);

    void Reset() override { TStructureHash::Reset(); }
    void AddValue(const std::string& name, const std::string& value) override { AddProperty(name, value); }
    std::string GetDigest() override { return GetHash(); }
};

class TTaskStructureHash : public TStructureHash, public api::ITaskStructureHash {
public:
    // The upper-cased report name TAB type name TAB report digest.
    void AddReport(const std::string& name, const std::string& typeName, const std::string& digest) override;

    void Reset() override { TStructureHash::Reset(); }
    std::string GetDigest() override { return GetHash(); }
};

// What the model asks of this subsystem: the two program-wide digest objects.
class TPackageSeam : public api::IPackageSeam {
public:
    api::IReportStructureHash& ReportStructureHash() override { return m_report; }
    api::ITaskStructureHash& TaskStructureHash() override { return m_task; }

private:
    TReportStructureHash m_report;
    TTaskStructureHash m_task;
};

// The structure digest that a banner package's version key is compared with: one report line per entry,
// digested as a report digest over the lines "reportName TAB name", "reportType TAB type" and
// "fieldCount TAB count", then gathered as a task digest. The reader computes it from a package's
// structure section, the load driver from a task's reports; both go through this one function.
struct TBannerStructureEntry {
    std::string Name;
    std::string Type;
    std::string FieldCount;
};
std::string BannerStructureDigest(const std::vector<TBannerStructureEntry>& entries);
// The entries of a task as its banner packages list them: the information report and the data reports.
std::vector<TBannerStructureEntry> BannerStructureEntries(api::ITask& task);

}  // namespace qs::packages
