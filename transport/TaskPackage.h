// Task packages: the ".QZW" package a task travels in between levels (a "zipfile" archive whose comment is
// the header below and whose entries are the task's files, AddTaskToArchive), and the server task package
// (a GUID archive with the task and its reports as text, the task package inside it as
// "_Resource\QVF.QZW") that the report server takes.
//
// A package arriving from elsewhere is untrusted: it is read through TFileUnZip (names that would leave the
// target are refused), under caps on its entries and bytes, and nothing in it is run when it is unpacked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {
class IProgress;
class TProgress;
}  // namespace qs::lib

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::transport {

inline constexpr std::string_view kTaskPackageId = "quillstack task.";
inline constexpr std::string_view kServerTaskPackageId = "{93FED791-D7A5-4BCF-A1E7-B2678028D880}";
inline constexpr std::string_view kTaskPackageExt = ".QZW";
inline constexpr std::string_view kServerTaskPackageExt = ".JWT";
// The task package inside a server task package, in its "_Resource" folder.
inline constexpr std::string_view kInnerTaskPackage = "QVF.QZW";

struct TTaskPackageHeader {
    std::string id;
    std::string guid;
    std::string majorVersion;
    std::string minorVersion;
    bool isinHerited = false;
    std::string parentMV;
    std::string sourceMV;
    std::string caption;
    std::string taskdir;
};

// The nine header lines of the task ("name=value", CR LF, values quoted where they must be).
std::string MakeTaskPackageHeader(const api::TTask& task);
// The fields of a header text; absent ones empty. Checks nothing.
TTaskPackageHeader ParseTaskPackageHeader(std::string_view text);

// Writes the task package of the task to fileName (its folder made when missing); options is an option
// text whose "isPublishAnalyser" = "true" packs the analysis tables too. A failure leaves no file (and an
// older file of that name as it was) and passes the error on.
void WriteTaskPackage(api::TTask& task, const std::string& fileName, lib::IProgress* progress,
                      std::string_view options);

// The header of the package; "非法任务包！" when it is not a task package's, "此文件不是一个压缩文件" when
// the file is no "zipfile" archive.
void ReadTaskPackageHeader(const std::string& fileName, TTaskPackageHeader& header);

// What one package may hold when it is unpacked.
struct TTaskPackageLimits {
    std::size_t MaxEntries = 20000;
    std::int64_t MaxBytes = std::int64_t{1} << 30;
};

// Unpacks the package below folder ("这不是一个合法的任务包！" for another header). The whole package or
// nothing: a refused name, a cap passed, a damaged or cut archive or a cancel leave folder as it was.
void ExtractTaskPackage(const std::string& fileName, lib::TProgress* progress, const std::string& folder,
                        lib::IProgress* progressIntf, const TTaskPackageLimits& limits = {});

// What goes into a server task package.
enum TServerPackageFlags : std::uint8_t {
    spBasicReports = 1,     // reports of kinds 0 and 1
    spAnalysisReports = 2,  // reports of kinds 2 to 6, and the inner package with analysis tables
    spAlways = 4,           // set by every caller
    spPublishFile = 8,      // set by the command that publishes a server task file
};
inline constexpr std::uint8_t kDefaultServerPackageFlags = spBasicReports | spAnalysisReports | spAlways;

// Refreshes the descriptions of the code tables of the task's resource folder and writes them into the
// package's copy of it (the code tables belong to the workbook, above this level).
using TCodeDescriptionHook = std::function<void(const std::string& resourceDir, const std::string& stagingDir)>;
// The refresher every server package uses when its caller gives none: the program installs the
// workbook's at start; while empty the descriptions go as the resource folder holds them.
TCodeDescriptionHook& DefaultCodeDescriptions();

class TTaskPackageFactory {
public:
    explicit TTaskPackageFactory(api::TTask& task, std::uint8_t flags = kDefaultServerPackageFlags)
        : Task(task), Flags(flags)
    {
    }
    virtual ~TTaskPackageFactory() = default;
    TTaskPackageFactory(const TTaskPackageFactory&) = delete;
    TTaskPackageFactory& operator=(const TTaskPackageFactory&) = delete;

    // Builds the package into FileName, or into a new temporary ".tmp" file when it is empty; returns the
    // file written. Staging happens in a private temporary folder, removed in every case; a failure or a
    // cancel leaves no package file.
    std::string Build();

    api::TTask& Task;
    std::uint8_t Flags;
    std::string FileName;
    lib::IProgress* Progress = nullptr;
    TCodeDescriptionHook CodeDescriptions;

protected:
    virtual bool Accepts(const api::TReport& report);
    virtual void WriteTaskFile(const std::vector<api::TReport*>& reports, const std::string& fileName);
    virtual std::string MakeHeader();
};

std::string BuildServerTaskPackage(api::TTask& task, lib::IProgress* progress, std::uint8_t flags,
                                   const std::string& fileName, TCodeDescriptionHook codeDescriptions = {});

}  // namespace qs::transport
