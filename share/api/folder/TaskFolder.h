// The task folder: the names of its files and folders, the tests of task files and task folders, the
// dataset descriptions, the report tables of the tax-authority datasets, and the deletion of table files.
// Merging a new version into a task folder and packing a task are in TaskMerge.cpp and TaskPackage.cpp.
//
// Names are Windows-style and case-insensitive: every path here is found through platform/fs whatever
// the case of its parts. Names read from files or packages (report and dataset names) are joined with
// fs::SafeJoin, so that none of them reaches outside the task folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ProgramConst.h"

namespace qs::api {

class TReport;
class TTask;

// Files and folders of a task folder (relative to it) and of its "_Resource" folder.
namespace taskfolder {
inline constexpr std::string_view kTaskFile = lib::TaskFileName;    // "TASK.PRJ"
inline constexpr std::string_view kFolderExt = lib::TaskFolderExt;  // ".QVF"
inline constexpr std::string_view kTaskIni = lib::TaskIniName;
inline constexpr std::string_view kUserInfoIni = lib::UserInfoIniName;  // also in every dataset folder
inline constexpr std::string_view kLocalIni = "Local.ini";
inline constexpr std::string_view kUseInfIni = "taskuseinf.ini";
inline constexpr std::string_view kHistoryFile = "his.sys";
inline constexpr std::string_view kTaskUserTable = "TaskUser.dbf";
inline constexpr std::string_view kLoginLogTable = "LoginLog.dbf";
inline constexpr std::string_view kDesktopIni = "desktop.ini";
inline constexpr std::string_view kReports = "_Reports";
inline constexpr std::string_view kReportExt = lib::ReportFileExt;  // ".RPF"
inline constexpr std::string_view kResource = "_Resource";
inline constexpr std::string_view kScript = "_script";
inline constexpr std::string_view kChart = "_Chart";
inline constexpr std::string_view kChartExt = ".cht";
inline constexpr std::string_view kOlap = "_OLAP";
inline constexpr std::string_view kLog = "_LOG";
inline constexpr std::string_view kChangeLogTable = "ChangeLOG.DBF";
inline constexpr std::string_view kUserList = "userlist";
inline constexpr std::string_view kUserListTable = "userlist.dbf";
inline constexpr std::string_view kData = "data";
inline constexpr std::string_view kBbqList = "BBqList.LST";
inline constexpr std::string_view kMainDataset = "main";
inline constexpr std::string_view kSelectiveSumDataset = "main_ss";
inline constexpr std::string_view kBalanceDataset = "main_ph";
inline constexpr std::string_view kTableExt = ".Dbf";
inline constexpr std::string_view kSummaryTablePrefix = "Hz_";
inline constexpr std::string_view kSameUnitTables = "tempsamebbh";
inline constexpr std::string_view kUpdateFolder = "tempforupdate";
// Entries of "_Resource".
inline constexpr std::string_view kSubmitLog = "submitLog.dbf";
inline constexpr std::string_view kFilter = "Filter.sys";
inline constexpr std::string_view kFilter2 = "Filter2.sys";
inline constexpr std::string_view kAnalyseConf = "analyse.conf";
inline constexpr std::string_view kAnalyseIni = "analyse.ini";
inline constexpr std::string_view kReportTable = "reporttable.txt";
inline constexpr std::string_view kDataNum = "datanum.txt";
inline constexpr std::string_view kUserTable = "usertable.txt";
inline constexpr std::string_view kCopyOtherData = "copyOtherData.ini";
inline constexpr std::string_view kSdmsIni = "SDMS.ini";
inline constexpr std::string_view kSdmsOption = "SDMSOption.ini";
inline constexpr std::string_view kSdmsDataPath = "sdmsDataPath.ini";
inline constexpr std::string_view kCwsjkDataSet = "CWSJKDataSet.txt";
inline constexpr std::string_view kAnalysisPlans = "AnalysisPlans.SYS";
inline constexpr std::string_view kUserColumnWidths = "usercolumnwith.txt";
inline constexpr std::string_view kDataRange = "datarange.txt";
inline constexpr std::string_view kNote = "note";  // filling instructions "填报说明.*"
inline constexpr std::string_view kSkins = "skins";
inline constexpr std::string_view kSource = "source";  // data-copy scripts, <related task id>.script
inline constexpr std::string_view kDest = "dest";
inline constexpr std::string_view kScriptExt = ".script";
inline constexpr std::string_view kExcelData = "exceldata";
inline constexpr std::string_view kExcelDocuments = "Excel文档";
inline constexpr std::string_view kImage = "image";
inline constexpr std::string_view kResourceOlap = "_olap";
// Lines of a dataset's "Userinfo.ini".
inline constexpr std::string_view kSameBbhKey = "SameBBH";
inline constexpr std::string_view kLinkedDatasetKey = "LinkedDataset";
}  // namespace taskfolder

// The tax-authority datasets, each a folder of the data folder.
enum class TTaxDataset : std::uint8_t { National, Local, Foreign };
inline constexpr std::array<std::string_view, 3> kTaxDatasetNames = {"国税", "地税", "外税"};

// An existing file whose name is "TASK.PRJ" (any case) in a folder whose name ends with ".QVF". Never raises.
bool IsTaskFileName(std::string_view path);
// An existing folder whose name ends with ".QVF" (a trailing separator or not) holding "TASK.PRJ".
bool IsTaskFolder(std::string_view path);
// The task's file is in the local task registry.
bool IsTaskRegistered(const TTask& task);
// The report-period type of a related task (an empty name: the task's own). False when the task has no
// such related task, the registry does not know it or its file is gone. The type is remembered per task
// file for the rest of the run.
bool GetRelTaskBbqType(const TTask& task, std::string_view relTaskName, std::uint8_t& bbqType);

// The files named by path with its extension replaced by ".dbf", ".cdx" and ".fpt" (found whatever their
// case) go together: either all are deleted or, when one cannot be, none is and the error is raised.
void DeleteTableFiles(std::string_view path);
// The same, reporting nothing: files that cannot be deleted stay.
void RemoveTableFiles(std::string_view path);

// dataDir + dataset + "/Userinfo.ini" exists and its "SameBBH" line is "true".
bool IsSameBbhDataset(std::string_view dataDir, std::string_view datasetName);
// The "LinkedDataset" of that dataset's "Userinfo.ini"; "main" when the file or the value is missing or
// empty.
std::string GetLinkedDataset(const TTask& task, std::string_view datasetName);
// dir + name is an existing folder.
bool SubFolderExists(std::string_view dir, std::string_view name);
// "Data/Main/xxb.dbf" holds a record of a summary unit or of another unit than userid (false without
// the file).
bool MainXxbHasOtherUnits(const TTask& task, std::string_view userid);

// The folder of a tax-authority dataset, made when missing, ending with "/".
std::string GetTaxDatasetPath(const TTask& task, TTaxDataset which);
// When the task has tax-authority datasets: opens every report's tables of the three datasets that are
// not open yet (with recreate, over new empty tables).
void OpenTaxDatasets(TTask& task, bool recreate);
// The same for one report's three tables.
void OpenTaxDatasetTables(TTask& task, TReport& report, bool recreate);
// Every open tax-authority table of every report before its first record.
void RewindTaxDatasets(TTask& task);

// Writes what the task's reports show for the current period and unit as the record of the unit
// (bbq, userid, btype) into the tables of the dataset folder (made when missing): variable-length reports
// replace the unit's rows, the others fill its record (the information report also with upid and
// userName). With askOverwrite the user is asked once, at the information report, whether an existing
// record may be overwritten; after No no existing record is touched.
void SaveUnitToDataset(TTask& task, std::string_view datasetName, std::string_view bbq, bool askOverwrite,
                       std::string_view userName, std::string_view btype, std::string_view userid,
                       std::string_view upid);

// The folder holding a new version of the task while it is upgraded, ending with "/" (not made here).
std::string GetUpdateFolder(const TTask& task);

// Brings a new version of a task (srcDir) into an existing task folder (dstDir). The destination
// changes as a whole or not at all: when a step fails, its files are as they were and the error passes
// on. A source report file that is missing or cannot be read is left out.
void MergeTaskFolder(std::string_view srcDir, std::string_view dstDir, bool overwriteAnalysis);

// The "zipfile" archive writer as packing uses it: files queued under the names they are stored by
// ("_Resource\\Filter2.sys", UTF-8 like every text in memory; the writer stores them in GBK), read when
// the archive is saved. A file that does not exist is refused.
class ITaskArchive {
public:
    virtual ~ITaskArchive() = default;
    virtual void AddFile(const std::string& fileName, const std::string& storedName) = 0;
};

// Queues a task package of the task: the task file with only the packed reports (basic and
// variable-length ones, and the analysis reports too withAnalysis) and no login, its registration
// information without the registered unit and computers, the resource files, scripts, charts and the
// report files. The task itself is left as it was, also when the archive refuses a file. Returns the
// temporary files queued, which the caller deletes once the archive is saved.
std::vector<std::string> AddTaskToArchive(TTask& task, ITaskArchive& zip, bool withAnalysis);

}  // namespace qs::api
