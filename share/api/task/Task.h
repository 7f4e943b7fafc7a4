// TTask: the open report task, the in-memory form of one task folder. It holds the definition read from
// the task file ("TASK.PRJ" or "TASK.TSK"), the reports of the task and every per-task object the rest
// of the system reaches through it, and the working state of the open task.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/ExpItem.h"
#include "lib/Records.h"
#include "lib/class/uInterface.h"
#include "platform/base/Error.h"
#include "share/api/task/TaskParts.h"

namespace qs::lib {
class TAuditItem;
class TIntList;
class TStream;
class TStringMap;
}  // namespace qs::lib

namespace qs::xbase {
class Table;
}

namespace qs::api {

class TCodeDictionary;
class ITask;
class TMainCell;
class TRegisterInfo;
class TRelTaskList;
class TRpDataset;
class TRpfGroup;
class TTaskOption;

// Raised by the task reader for a task whose valid flag is off.
class ETASKERROR : public qs::Exception {
public:
    using qs::Exception::Exception;
};

// A report name with its report object (none until the report is opened).
struct TReportItem {
    std::string Name;
    TOwned<TReport> Object = NoOwned<TReport>();
};

// A code-table condition of the task.
struct TCodeDef {
    std::string Name;
    std::string Condition;  // the condition formula; empty when none
    std::string Third;      // stored after the condition, empty in practice
    bool HasCondition = false;
};

struct TLoginUserInfo {
    std::string UserId;
    std::string UserName;
    std::uint8_t Role = 0;  // 0 task administrator, 1 entry clerk, 2 read-only user
    std::string Password;
};

struct TRangeCondition {
    std::string Text;
    std::string Compiled;
    std::uint8_t Connector = 1;
    std::uint8_t AllUnits = 0;
};

class TTask {
public:
    TTask();
    ~TTask();
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;

    // A task read from its file, or an exception and no task.
    static std::unique_ptr<TTask> Open(const std::string& fileName, bool openReports);

    void LoadFromFile(const std::string& fileName, bool openReports);
    void LoadFromFolder(const std::string& folder, bool openReports);
    void LoadTaskFileOnly(const std::string& fileName);
    // Writes the task file in one piece (a new file replaces the old one only when it is complete).
    void SaveToFile(const std::string& fileName);
    void SaveAll();
    bool IsModified() const;

    // The binary task stream. Reading parses the whole stream first and changes the task only when it
    // is complete and sound; writing writes every optional part.
    void ReadStream(lib::TStream& stream);
    void WriteStream(lib::TStream& stream);

    // Opens the report files of the names; names whose file is missing are dropped after asking.
    void OpenReports(std::vector<TReportItem>& names);
    // Opens the data table of every report of the list in the current dataset.
    void OpenReportTables(std::vector<TReportItem>& reports);

    // Appends a report under its name to Reports (basic kinds) or AnalysisReports (analysis kinds).
    void AddReport(TOwned<TReport> report);
    // Moves the analysis-kind reports of Reports, in order, to an emptied AnalysisReports.
    void SplitReportLists();
    void FreeReportObjects(std::vector<TReportItem>& list);
    // The normalised base followed by the first number from 0 that no report, dynamic analysis or
    // catalogue entry has as its name.
    void MakeUniqueReportName(const std::string& base, std::string& name) const;
    // Prepares the formulas of every report of the list (the formula language compiles them).
    void InitReportFormulas(const std::vector<TReportItem>& list);
    // Frees the data tables of other datasets that the basic reports opened (after batch changes of unit ids).
    void CloseDatasetTables();
    // Shows the reports named (ignoring case) and hides the others; a change marks the definition.
    void MarkReportsVisible(const std::vector<std::string>& names);
    // The reports whose kind is in the set kinds (bit k for kind k), each with a text of its name (parts
    // bit 1), alias (2) and detailed name (4).
    std::vector<std::pair<std::string, TReport*>> CollectReports(std::uint8_t kinds, std::uint8_t parts) const;

    TReport* GetReport(int index) const;
    TReport* FindReport(std::string_view name) const;
    TReport* GetReportByName(std::string_view name) const { return FindReport(name); }
    TReport* GetXxbReport() const { return FindReport(XxbName); }
    void GetXxbName(std::string& name) const { name = XxbName; }
    bool IsXxbName(std::string_view name) const;
    TReport* GetSecondReport() const { return GetReport(1); }
    // The folder of the task file, ending with "/".
    std::string Folder() const;
    void SetAuditLevelScope(std::uint8_t mode);

    // ---- the option text (TaskOptions.cpp) ----
    // Applies the option text to the fields (the stream reader calls it); raises the integer conversion
    // error for a "DefaultLen" or "defaultDec" that is no integer.
    void ApplyOptions();
    // Writes every known pair into the option text; pairs it does not know stay.
    void BuildOptions();
    // The built-in administrator account, kept in the registration information and scrambled in "pinfo".
    void SetAdminUserId(const std::string& userId);
    void SetLoginRequired(bool flag);
    void SetAdminPassword(const std::string& password);
    std::string GetAdminUserId() const;
    std::string GetAdminPassword() const;
    // A login is asked for: an administrator account exists, or the account could not be read.
    bool IsLoginRequired() const;
    // "pinfo" could not be unscrambled: the account is unknown, the task stays locked and the value is
    // written back unchanged until a new account is set.
    bool IsAdminAccountUnreadable() const { return !m_unreadablePinfo.empty(); }
    bool IsRegistrationIncomplete() const;
    void DeriveTaxTypeTag();
    int GetTaxType() const;  // 0 none, 1 national, 2 local, 3 the third tag

    // ---- files of the task (TaskFiles.cpp); folders end with "/" ----
    std::string GetTaskPath() const;
    std::string GetTaskIniFile() const;
    std::string GetUserInfoFile() const;
    std::string GetLocalIniFile() const;
    std::string GetDataPath() const;
    std::string GetDatasetPath() const;
    std::string GetDatasetUserInfoFile(std::string_view dataset) const;
    static bool IsMainDatasetName(std::string_view dataset);
    std::string GetUserListFileName() const;
    std::string GetTaskUserFile() const;
    std::string GetLoginLogFile() const;
    std::string GetResourcePath() const;  // no trailing separator
    std::string GetFilterFile() const;
    std::string GetFilter2File() const;
    std::string GetChartPath() const;
    std::string GetOlapPath() const;
    // The first "填报说明.*" of "_resource/Note/" (made when missing); empty when none.
    std::string GetFillNoteFile() const;
    // The task folder's name with ".JWT" in place of its extension.
    std::string GetPackageFileName() const;
    // The unit list, checked and upgraded by the units subsystem before its first opening, and the
    // submit log; both made on first use.
    TUserList& GetUserList();
    TSubmitLog& GetSubmitLog();
    // "taskuseinf.ini", loaded on first use (empty when it cannot be read).
    lib::TStringMap& GetUseInfMap();
    // Only while CodeDefs is empty: one condition-less entry per "*.COD" of the resource folder.
    void LoadCodeDefs();
    // The change-log table "_LOG/ChangeLOG.DBF", made and opened on first use.
    TUpdatelogTable& GetUpdateLogTable();
    // Every ".cht" directly in the chart folder, loaded by the charts subsystem (none without it), in
    // name order; a chart that fails to load fails the task load.
    void LoadCharts();
    int IndexOfChart(std::string_view name) const;  // exact case; -1 when none
    // Forgets the chart and deletes its file.
    void DeleteChart(std::string_view name);
    // Every file of the "_OLAP" folder and its subfolders that a registered dynamic-analysis class owns,
    // loaded, named after the file and listed in the report catalogue.
    void LoadDynamicAnalyses();
    // "Filter2.sys", or the older "Filter.sys" imported and saved at once as "Filter2.sys".
    void LoadFilters();
    void SaveFilters();
    // What the code tables evaluate their conditions with: the named report (the information report
    // when none is named) evaluates the expression.
    std::string EvaluateForCode(const std::string& reportName, const std::string& expression);
    void InstallCodeEvaluator();

    // ---- kept with the report (ReportTask.cpp) ----
    // The file that the task registry holds for the related task of that name; empty when either is missing.
    std::string GetRelTaskFileName(std::string_view name) const;
    // The information report's cells stored in the fields "BACKUSER" and "BACKUPDATE" (returned data).
    void ReadBackupCellNames();
    void GetBackupUserCellName(std::string& name) const { name = BackUserCell; }
    void GetBackupDateCellName(std::string& name) const { name = BackupDateCell; }
    bool HasBackupUserCell() const { return !BackUserCell.empty(); }
    bool HasBackupDateCell() const { return !BackupDateCell.empty(); }
    // Makes the shared audit-note report (through the audit subsystem) when the task has none, the
    // program folder holds "Auditnote/AUDITNOTE_SYS.RPF" and a basic report has tagged audit items.
    void EnsureAuditNote();
    // When the task was opened (the key of the report histories).
    double GetOpenTime() const { return CreateTime; }

    // ---- the current period and unit (TaskLookups.cpp) ----
    // The current unit from the information table's current record.
    void LoadCurrentUnit();
    // A new period also rebuilds the suspect units for it.
    void SetCurrentBbq(const std::string& bbq);
    // The periods of the information table; without any, PerfectBBQ when it is a valid period of the task's
    // type, else today's default period.
    void LoadBbqList();
    std::string BbqToCaption(const std::string& bbq) const;
    // Loads the information report's cells from the current unit's latest record before the current
    // period and marks them modified (so saving writes them for the current period); the table stays on
    // that record. False when there is none.
    bool LoadFromPreviousPeriod();
    bool IsRegisteredSummaryUnit(const std::string& userid, const std::string& btype) const;
    std::string GetUserNameCellText() const;
    // The text cut to the cell's width and entered as a typed value.
    void SetUserNameCellText(const std::string& text);
    TDataCell* GetUserNameDataCell() const;
    // The record key BBQ + USERID + BTYPE.
    static std::string MakeRecordKey(const std::string& bbq, const std::string& userid,
                                     const std::string& btype);
    // The record numbers of the information table whose main-index key begins with keyPrefix.
    void FindXxbRecNos(lib::TIntList& list, const std::string& keyPrefix);
    // The information report's data table, nullptr while it is not open.
    xbase::Table* XxbTable() const;
    // The facade through which the exchange code works on the task, made on first use and kept until the
    // task goes; empty for a task without an information report.
    lib::TIntfPtr<ITask> GetNetTaskIntf();

    // ---- head-cell variables (TaskVariables.cpp) ----
    // What replaces "%name%" in a head cell: a cell of the information report, a calculated indicator, or
    // a system variable; an unknown name gives "%" + name + "%".
    std::string ResolveHeadVariable(TMainCell* mainCell, const std::string& name);
    std::string ResolveSystemVariable(TMainCell* mainCell, const std::string& name);

    // ---- code tables (TaskLookups.cpp) ----
    std::string GetCodeField(const std::string& group, const std::string& code, int fieldIndex);
    bool IsLeafCode(const std::string& group, const std::string& code);
    std::string GetParentCode(const std::string& code, const std::string& group);
    bool IsDirectChildCode(const std::string& parent, const std::string& code, const std::string& group);

    // ---- query by example and value-range search (TaskQuery.cpp) ----
    bool IsQueryMode() const { return BrowseMode == 1 || BrowseMode == 2; }
    TQBECollections& GetQbeItems();
    // A query item for every data cell of the non-list reports that holds a query condition that compiles.
    void BuildQbeItems(TQBECollections& items);
    void ClearQueryConditions();
    void ClearQbeItems();
    void SetQbeCondition(TReport* report, const std::string& condition);
    void CompileRangeItems(const std::string& compiled);
    void CompileRangeCondition();
    // For the information table's current record: summary units only with the all-units flag; the items
    // joined in order by their connectors.
    bool EvaluateQbe(TQBECollections& items);

    // ---- marks of units in the information table (TaskMarks.cpp) ----
    // With positioned, the information table first goes to the current unit (false / nothing without a
    // record there); otherwise the table's current record is used.
    bool IsMarkASet(bool positioned = false);
    void SetMarkA(bool flag, bool positioned = false);
    bool IsXxbRecordFlagSet(bool positioned = false);
    void SetXxbRecordFlag(bool flag, bool positioned = false);
    // Suspected wrong filing.
    std::string GetSuspectField();
    void LoadSuspectUnits();
    bool IsSuspectUnit(const std::string& userid) const;
    bool IsCurrentUnitSuspect() const { return IsSuspectUnit(CurrentUserid); }
    void AddSuspectUnit(const std::string& userid);
    void RemoveSuspectUnit(const std::string& userid);
    void SetSuspect(bool flag, const std::string& fieldName);
    void SetSuspectForRecords(const lib::TIntList& recNos, bool flag);
    // The field of the information report's first cell of that type letter whose note is note; '' when none.
    std::string FindFieldByNote(const std::string& note, char typeLetter) const;
    // The analysis mark ("smark") and change mark ("qmark") fields named in "MarkConfig.cfg".
    std::string GetSmarkField();
    std::string GetQmarkField();
    void SetSmark(bool value);
    void SetQmark(bool value);
    void SetSmarkForRecords(const lib::TIntList& recNos, bool value);
    void SetQmarkForRecords(const lib::TIntList& recNos, bool value);
    bool IsSmarkSet();
    bool IsQmarkSet();
    // Field writers on the current record of a basic report's table (or listed records of the
    // information table).
    void SetRecordFields(TReport& report, const std::vector<std::string>& names,
                         const std::vector<std::string>& values);
    void SetRecordFieldsForRecords(const lib::TIntList& recNos, TReport& report,
                                   const std::vector<std::string>& names,
                                   const std::vector<std::string>& values);
    void SetRecordField(TReport& report, const std::string& name, const std::string& value);
    void SetRecordFieldForRecords(const lib::TIntList& recNos, TReport& report, const std::string& name,
                                  const std::string& value);
    // Returned data (退回).
    static std::string GetBackNoteFieldName() { return "BACKNOTE"; }
    std::string GetBackUserCondition() const;
    std::string GetBackUpdateCondition() const;
    void ClearBackData();
    void ClearBackDataForRecords(const lib::TIntList& recNos);
    bool GetBackInfo(const std::string& userid, std::string& backUser, std::string& backDate);

    // ---- the current dataset and the tax-authority datasets (TaskCurrentDataset.cpp) ----
    // Dataset names come from users and files: a name that is empty, holds a separator or would lead out
    // of the data folder is refused before anything changes.
    std::string GetCurrentDataset() const { return CurrentDataset; }
    // Makes the dataset current: the basic reports' tables are reopened on it (a same-unit dataset: on its
    // linked dataset, the information report on its own), and its "Userinfo.ini" gives the registered unit.
    void SetCurrentDataset(const std::string& name);
    // Only closes the basic reports' tables and renames the current dataset (while tables are rebuilt).
    void SetDatasetName(const std::string& name);
    // Closes the data table of every report of the list; a table that fails to close does not stop the rest.
    void CloseReportTables(std::vector<TReportItem>& reports);
    // Opens every basic report's table of the main dataset (besides its own table).
    void OpenMainDatasetTables();
    bool IsSameBbhDataset() const;
    bool UsesTaxAuthorityDatasets() const;
    // The trimmed tax-authority attribute of the table's current record (empty without the cell); writing
    // sets the field of the current record.
    std::string GetTaxAuthorityText(TRpDataset& table) const;
    void SetTaxAuthorityText(TRpDataset& table, const std::string& text);
    // The current unit's attribute: from the information sheet in sheet mode, else from its table.
    std::string GetCurrentTaxAuthorityText() const;
    // Copies the current unit's records: from "main" into the tax-authority dataset that the mask selects,
    // from a tax-authority dataset back into "main"; the information record also into the same-unit
    // datasets linked to the selected dataset.
    void CopyUnitToTaxDatasets(const std::string& mask);
    // The tax-authority attribute as three places: padded on the left with "0", or its last three; "1" in
    // the first place selects 外税, in the second 国税, in the third 地税.
    static std::string TaxMaskPlaces(const std::string& mask);
    // The information tables of the same-unit datasets that mirror a unit of that attribute: those linked
    // to the last selected tax-authority dataset that has any, else those linked to "main".
    void GetSameUnitTablesOfMask(const std::string& mask,
                                 std::vector<std::pair<std::string, TRpDataset*>>& tables);
    void SyncTaxDatasets();

    // ---- task tags and other services (TaskLookups.cpp) ----
    bool IsSdTask() const;
    bool IsSdmfOrYearSd() const;
    bool IsSdDqOrJt() const;
    bool IsSdDq() const;
    // Tax-authority datasets (data/国税, 地税, 外税): an "SD" task registered as "000000" whose information
    // report has a tax-authority cell.
    bool HasTaxAuthorityDatasets() const;
    bool IsTjTask() const;
    bool UsesNullAsZero() const;
    bool InAuditLevelScope(int level) const;
    static bool HasTypeOneToFive(const std::string& list);
    static bool IsLevelZeroText(const std::string& text) { return text == "0"; }
    std::string FormatTaxAuthorityValue(const std::string& value) const;
    TReport* GetAuditDetailReport() const;
    bool HasAuditDetailReport() const { return GetAuditDetailReport() != nullptr; }
    bool NeedsAuditNotes() const;
    // The audit-detail table object, made on first use; nullptr without the report or the audit subsystem.
    TAuditDetail* GetAuditDetail();
    std::uint8_t GetUpLoadOption() const;
    void SetUpLoadOption(std::uint8_t value);
    void CopySettingsFrom(const TTask* other);
    std::string GetIdentityText() const;
    bool IsReadOnlyUser() const;
    // The task's structure digest over its basic reports; raises when no digest is installed.
    std::string CalcStructureHash();
    void LoadPeriodOffsetValues(const std::string& bbq, const std::string& userid, const std::string& btype);
    void LeaveBalanceMode();
    void SubstitutePlanarBalanceReports(std::vector<TReport*>& list);
    void RefreshDisplayTexts(const std::vector<TReport*>& list);
    void ClearCalcItems() { CalcItems.clear(); }
    int IndexOfCalcItem(const std::string& name) const;
    const lib::TCalcItem* GetCalcItem(int index) const;
    // Selective-summary titles, kept in SelectSumtitle.
    void SetSelectiveSumRange(int fromIndex, int toIndex);
    std::string GetSelectiveSumTitle() const;
    void SetSelectiveSumTitle(const std::string& bbq, const std::string& userid);
    bool IsSelectiveSumView() const;

    // ---- the definition (task stream) ----
    double Version = 0;
    bool Valid = true;
    std::string Name;
    std::string Caption;
    std::unique_ptr<lib::TAuditItem> UserCodeAudit;
    std::unique_ptr<lib::TAuditItem> UpCodeAudit;
    std::unique_ptr<lib::TAuditItem> CloseAudit;
    std::string CheckUserCodeNote;
    std::string CheckUpCodeNote;
    std::string XxbName;
    std::string UserNameCell;
    std::uint8_t BbqType = 0;
    std::vector<TReportItem> Reports;
    std::vector<TReportItem> AnalysisReports;
    std::vector<lib::TCalcItem> CalcItems;
    std::uint8_t StreamBits = 0;
    std::vector<std::string> UseridFormat;
    std::uint8_t TabFmt = 0;
    bool UseridIsIdc = false;
    std::unique_ptr<TRelTaskList> RelTasks;
    std::unique_ptr<TTaskOption> Option;
    std::vector<TCodeDef> CodeDefs;
    double AdjustRate = 0;
    std::uint8_t ReserveredDec = 0;
    std::vector<std::unique_ptr<TRpfGroup>> ReportGroups;
    std::string Options;  // the option text
    bool AutoAudit = false;

    // ---- options kept in the option text ----
    bool BalanceRootInitialized = false;
    bool InProtect = false;
    bool IsInPrintColorState = false;
    bool DynamicPageNumber = false;
    std::string TaskTag;
    std::string TaxTypeTag;
    bool UseColorPlanColor = false;
    bool NeedBalanceInBalance = true;
    std::int32_t AutoSaveInterval = 0;
    std::string Adjuststr;
    bool ForbidenCalc = false;
    std::uint8_t MarginDistributeMethod = 0;
    bool AllowInputSubNodeData = false;
    bool AllowUpdateUpid = false;
    std::int32_t DbVersion = 1;
    std::string SelectSumtitle;
    std::string PerfectBBQ;
    bool OptimizeAnalyseOpen = false;
    bool SubmitCheckHzUserAudit = false;
    std::string AuditTagPre;
    std::string AuditDetailRpt;
    std::unique_ptr<lib::TStringMap> AddProps;
    std::vector<std::string> CustomProps;

    // ---- working state ----
    double CreateTime = 0;
    std::string FileName;
    std::string CurrentDataset = "main";
    bool ReadOnlyState = false;
    std::uint8_t AuditScopeMode = 0;
    std::bitset<256> AuditLevelScope;
    std::int32_t RuntimeTaxType = 0;
    bool RangeSearchActive = false;
    bool ReadCellMemory = false;
    std::string MainDatasetBbq;
    bool Modified = false;
    bool MultiSelection = false;
    TLoginUserInfo LoginUser;
    bool ColumnFirst = false;
    std::string CurrentBbq;
    std::string CurrentUserid;
    std::string CurrentUpid;
    std::string CurrentBtype;
    std::vector<std::string> BbqList;  // sorted
    std::uint8_t BrowseMode = 0;
    bool HighlightAuditTag = true;
    bool ShowingComputedResult = false;
    std::uint8_t BalanceMode = 0;
    bool WholeTaskBalance = false;  // the balance of many units into "Main_PH" runs
    bool HighlightBalanceRoots = false;
    double LoginTime = 0;
    double LogoutTime = 0;
    std::uint8_t SummaryAggregate = 5;
    TRangeCondition RangeCondition;
    bool RawValuesAsHex = true;
    bool ViewCellNote = true;
    std::string SmarkField = "\x01";
    std::string QmarkField = "\x01";
    std::vector<std::string> SuspectUnits;  // sorted
    std::string SuspectField;
    std::string BackUserCell;
    std::string BackupDateCell;
    // The cells and earlier-period references an audit formula read (lower-case "report->cell"), each once.
    std::vector<std::string> AuditTraceList;
    // After a unit's suspect mark changed (bound at construction: smark the opposite, qmark set) and after
    // a record's smark changed (bound: qmark set).
    std::function<void(bool flag)> OnSuspectChanged;
    std::function<void()> OnMarkChanged;

    // ---- owned objects ----
    std::unique_ptr<lib::TStringMap> UseInfMap;             // on first use
    std::unique_ptr<std::vector<std::string>> CalcScratch;  // on first use
    std::unique_ptr<lib::TIntList> QueryRecNos;             // sorted
    std::unique_ptr<TCodeDictionary> CodeDictionary;
    std::unique_ptr<TRegisterInfo> RegInfo;
    std::vector<TCell*> FoundCells;  // references
    lib::TExpItemList RangeExpItems;
    std::vector<TOwned<TChatInfo>> Charts;
    TOwned<TUpdatelogTable> UpdateLog = NoOwned<TUpdatelogTable>();
    TOwned<TSubmitLog> SubmitLog = NoOwned<TSubmitLog>();
    TOwned<TUserList> UserList = NoOwned<TUserList>();
    TOwned<TRpNetTask> NetTask = NoOwned<TRpNetTask>();
    TOwned<TAuditDetail> AuditDetail = NoOwned<TAuditDetail>();
    TOwned<TMailParam> MailParam = NoOwned<TMailParam>();
    TOwned<TQBECollections> QbeItems = NoOwned<TQBECollections>();
    TOwned<TReportInfos> ReportCatalogue = NoOwned<TReportInfos>();
    TOwned<TReportHistories> ReportHistories = NoOwned<TReportHistories>();
    TOwned<TSameBBHDataSetMgr> SameBbhDatasets = NoOwned<TSameBBHDataSetMgr>();
    TOwned<TPlanarSWPH> PlanarBalance = NoOwned<TPlanarSWPH>();
    TOwned<TFilters2> Filters = NoOwned<TFilters2>();
    TOwned<TdynamicAnalyseObjs> DynamicAnalyses = NoOwned<TdynamicAnalyseObjs>();
    // References.
    TDataCell* TaxAuthorityCell = nullptr;
    TDataCell* UnitCountCell = nullptr;
    TReport* AuditNote = nullptr;

private:
    std::string GetTaskFile(std::string_view name) const;
    void ReadPinfo();
    void WritePinfo();
    void ReadTaxTypeTag(const std::string& value);
    std::string m_unreadablePinfo;   // "pinfo" as read when it could not be unscrambled
    std::string m_unreadableTaxTag;  // "TAXTYPETAG" likewise
    struct TStreamData;
    // Whether an analysis report's name goes into the task stream's report list.
    static bool StoresAnalysisName(const TReportItem& item);
    void Commit(TStreamData& data);
    void LoadRegistration();
    // "Local.ini" of the task folder.
    void LoadMailParam();
    void FinishLoad();
    // The information report's first data cell of that type letter whose note (trimmed) is note.
    TDataCell* FindXxbCellByNote(const std::string& note, char typeLetter) const;
    // Writes a mark field's "1"/"0" on the information table's current record when it differs.
    bool WriteMarkField(const std::string& field, bool value);
    // The information table on the current unit (positioned) or on its current record; nullptr when
    // there is no such record.
    xbase::Table* XxbRecord(bool positioned);
    // "BBqList.LST" in the data folder, only when that folder exists.
    void SaveBbqList() const;
    static std::string ReadTaskFile(const std::string& fileName, bool withReason);
    // Set once a load has failed: the task then holds no sound definition and may not be saved.
    bool m_loadFailed = false;
};

// The periods of the information table (opened when needed) that are valid for the task's period type.
void CollectXxbBbqs(TTask& task, std::vector<std::string>& list);

}  // namespace qs::api
