// The facade classes over the task model that implement the interfaces of RpAbstractTask.h: the task
// facade TRpNetTask, the report facade TRpBrindlen with its cell facade TRpNetCell, the record cursors
// TRpBrindlenData and TRpBrindlenData2, the unit-list facade TRpUserList and the datasets
// TRpTaskDataSetMgr and TRpTaskDataSet.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/IntList.h"
#include "share/api/facade/RpAbstractTask.h"

namespace qs::xbase {
class Table;
}

namespace qs::api {

class TCell;
class THeadCell;
class TMainCell;
class TUserList;

// The base of every owned facade: an object that its owner closes when the model behind it goes.
class TFacadeObject : public lib::TMyInterfacedObject {
public:
    using lib::TMyInterfacedObject::TMyInterfacedObject;
    bool IsClosed() const noexcept { return m_closed; }
    // Closes the facade and what it owns; afterwards every operation raises EFacadeClosed.
    virtual void CloseFacade() noexcept { m_closed = true; }

protected:
    void CheckOpen() const;

private:
    bool m_closed = false;
};

// Frees an owned facade: closes it first, then frees it, or hands it to the references that remain.
struct TFacadeCloser {
    void operator()(TFacadeObject* facade) const noexcept;
};
template <class T>
using TFacadePtr = std::unique_ptr<T, TFacadeCloser>;

template <class T, class... Args>
TFacadePtr<T> MakeFacade(Args&&... args)
{
    return TFacadePtr<T>(lib::TMyInterfacedObject::CreateManual<T>(std::forward<Args>(args)...).release());
}

class TRpNetTask;
class TRpBrindlen;

class TRpBrindlenData : public TFacadeObject, public virtual IRpReportData {
public:
    // ownTable: the cursor's own table (another dataset's); nullptr for the main cursor, which follows the
    // report's current data table.
    TRpBrindlenData(TCreateKey key, TRpBrindlen& owner, std::unique_ptr<TRpDataset> ownTable);
    ~TRpBrindlenData() override;
    // Also lets go of the cursor's own table.
    void CloseFacade() noexcept override;

    void CopyRecordFrom(IRpReportData& source) override;
    std::string GetValue(std::string_view name) override;
    void SetValue(std::string_view name, std::string_view text) override;
    std::string GetCellValue(int index) override;
    void SetCellValue(int index, std::string_view text) override;
    std::string GetCellText(int index) override;
    std::string GetCellTextByName(std::string_view name) override;
    int GetCellCount() override;
    std::string GetOption() override;
    std::string GetShTag() override;
    void SetOption(std::string_view text) override;
    void SetShTag(std::string_view text) override;
    void SetUpid(std::string_view text) override;
    std::string GetUpid() override;
    void SetUserName(std::string_view text) override;
    std::string GetUserName() override;
    std::string GetUnitFlags() override;
    void SetUnitFlag(std::string_view text) override;
    void SetUserId(std::string_view text) override;
    std::string GetUserId() override;
    void SetBtype(std::string_view text) override;
    std::string GetBtype() override;
    void SetBbq(std::string_view text) override;
    std::string GetBbq() override;
    int GetBookmark() override;
    bool GoToBookmark(int recNo) override;
    bool AppendRecord(std::string_view bbq, std::string_view userId, std::string_view btype,
                      std::string_view userName) override;
    bool Locate(std::string_view bbq, std::string_view userId, std::string_view btype) override;
    bool SeekKey(std::string_view key) override;
    void Reserved() override {}
    int Pack() override;
    int Delete() override;
    int GetRecordCount() override;
    bool Seek(std::string_view key) override;
    bool SeekNext(std::string_view key) override;
    bool First() override;
    bool Next() override;
    bool SeekTree(std::string_view bbq, std::string_view upid) override;
    bool SeekTreeNext(std::string_view bbq, std::string_view upid) override;
    int SelectTreeIndex() override;
    int SelectMainIndex() override;
    TRpDataset* GetDataset() override;
    bool IsReadOnly() override { return false; }

protected:
    // The open table the cursor works on; raises when it is not open.
    TRpDataset& Dataset();
    xbase::Table& Table();
    TReport& Report() const noexcept { return m_report; }
    // The list report sums a summary unit's rows with subtotals: its unit stands for the record's.
    bool SummaryUnitRule() const;
    // The key the unit's rows are found under in the current tag.
    std::string RowsKey() const;

    TRpBrindlen& m_owner;
    TReport& m_report;
    std::unique_ptr<TRpDataset> m_ownTable;
    std::string m_bbq;
    std::string m_userId;
    std::string m_btype;
};

class TRpBrindlenData2 : public TRpBrindlenData, public IRpReportData2 {
public:
    using TRpBrindlenData::TRpBrindlenData;

    int GetRecordCount() override;
    bool LocateUnitRows(std::string_view bbq, std::string_view userId, std::string_view btype,
                        bool includeTotals) override;
    bool FirstRow() override;
    bool NextRow() override;
    std::string GetIshj() override;
    void SetIshj(std::string_view text) override;
    void DeleteRows() override;
    bool AppendRow(std::string_view bbq, std::string_view userId, std::string_view btype) override;

private:
    lib::TIntList m_rows;
    int m_rowIndex = -1;
    bool m_includeTotals = true;
};

class TRpNetCell : public lib::TMyInterfacedObject, public ICell {
public:
    TRpNetCell(TCreateKey key, TCell& cell, TRpBrindlen& report);

    std::string GetName() override;
    std::string GetText() override;
    int GetRow() override;
    int GetCol() override;
    int GetRowSpan() override;
    int GetColSpan() override;
    int GetEndRow() override;
    int GetEndCol() override;
    std::string GetDisplayText() override;
    std::string GetPrefix() override;
    std::string GetSuffix() override;
    std::array<std::uint8_t, 5> GetLayout() override;
    std::uint8_t GetHeadAlign() override;
    const lib::TFont* GetFont() override;
    bool IsMainCell() override;
    bool IsHeadCell() override;
    bool IsTopHeadCell() override;
    bool IsFootCell() override;
    lib::TRect GetRect() override;
    bool IsEmptyRect() override;
    bool IsDataCell() override;
    bool IsFixCell() override;
    TCellBorderInfo GetBorder(int side) override;
    std::array<TCellBorderInfo, 4> GetBorders() override;
    bool HasBiasLines() override;
    int GetBiasLineCount() override;
    std::array<std::int32_t, 3> GetBiasLine(int index) override;
    int GetBiasLabelCount() override;
    lib::TBiasLabelInfo GetBiasLabel(int index) override;
    int GetWidth() override;
    int GetDecimals() override;
    char GetDataType() override;
    int GetId() override;
    std::string GetFieldName() override;
    TCellObject GetCellObject() override;
    std::string GetProperty(std::string_view name) override;
    int GetIntProperty(std::string_view name) override;
    bool GetBoolProperty(std::string_view name) override;

private:
    TMainCell& Main();
    TDataCell* Data();  // nullptr for a fixed cell

    TCell& m_cell;
    TRpBrindlen& m_report;
    lib::TIntfPtr<IRpReport> m_keep;  // keeps the report facade (and so the closed check) alive
};

class TRpBrindlen : public TFacadeObject, public IRpReport {
public:
    // task: the task facade the report belongs to; nullptr for a report facade made on its own.
    TRpBrindlen(TCreateKey key, TReport& report, TRpNetTask* task);
    ~TRpBrindlen() override;
    void CloseFacade() noexcept override;

    std::string GetName() override;
    std::string GetCaption() override;
    std::string GetAlias() override;
    std::string GetTypeName() override;
    bool IsPlanar() override;
    bool IsXxb() override;
    bool IsDataReport() override;
    lib::TIntfPtr<IRpReportData> GetData() override;
    lib::TIntfPtr<IRpReportData2> GetData2() override;
    lib::TIntfPtr<IRpReportData> GetDataFor(std::string_view dataset) override;
    lib::TIntfPtr<IRpReportData2> GetData2For(std::string_view dataset) override;
    std::string CalcStructureHash() override;
    int GetCellCount() override;
    TRpDataCellInfo GetCellInfo(int index) override;
    bool FindCellInfo(std::string_view fieldName, TRpDataCellInfo* info) override;
    bool IsMemoCell(int index) override;
    int GetCellObjectCount() override;
    int GetGridCellCount() override;
    lib::TIntfPtr<ICell> GetHeadCell(int index) override;
    int GetHeadCellCount() override;
    int GetColWidth(int col) override;
    int GetRowHeight(int row) override;
    int GetPlanarDataRowHeight() override;
    int GetColCount() override;
    int GetRowCount() override;
    lib::TIntfPtr<ICell> GetCellAt(int row, int col) override;
    void SetHorzZoom(float zoom) override;
    float GetHorzZoom() override;
    void SetVertZoom(float zoom) override;
    float GetVertZoom() override;
    lib::TIntfPtr<ICell> GetCell(int index) override;
    lib::TIntfPtr<ICell> GetCellByName(std::string_view name) override;
    lib::TIntfPtr<ICell> GetDataCellIntf(int index) override;
    bool HasRowsAfterDataRow() override;
    TReport* GetReportObject() override;
    lib::TIntfPtr<ITask> GetTask() override;
    std::string GetOption(std::string_view name) override;
    int Reserved() override { return 0; }
    bool GetBoolOption(std::string_view name) override;
    std::string Evaluate(std::string_view compiled) override;
    int IndexOfCellId(std::string_view id) override;
    int IndexOfCellName(std::string_view name) override;
    std::string GetTitle() override;

    // Within the family.
    TRpBrindlenData& MainData() { return *m_mainData; }
    TRpBrindlenData& DataFor(std::string_view dataset);
    TDataCell* DataCellAt(int index) const;  // nullptr outside the list
    // The data cell at index, raising the list's index error outside it.
    TDataCell& CheckedDataCell(int index) const;
    TReport& ReportObject() const noexcept { return m_report; }
    TRpNetTask* TaskFacade() const noexcept { return m_task; }
    using TFacadeObject::CheckOpen;

private:
    TFacadePtr<TRpBrindlenData> MakeCursor(std::unique_ptr<TRpDataset> table);
    lib::TIntfPtr<ICell> CellIntf(TCell* cell);

    TReport& m_report;
    TRpNetTask* m_task;
    std::vector<TDataCell*> m_dataCells;
    std::vector<TCell*> m_dataCellOwners;  // the grid or head cell of each data cell
    std::vector<std::pair<std::string, TCell*>> m_gridCells;
    std::vector<std::pair<std::string, THeadCell*>> m_headCells;
    std::map<std::string, int> m_gridByName;
    std::map<std::string, int> m_headByName;
    std::map<std::int32_t, int> m_cellsById;
    std::map<std::string, int> m_cellsByName;
    TFacadePtr<TRpBrindlenData> m_mainData;
    std::vector<std::pair<std::string, TFacadePtr<TRpBrindlenData>>> m_datas;  // other datasets
};

class TRpUserList : public TFacadeObject, public IUserList {
public:
    TRpUserList(TCreateKey key, TUserList& list);

    bool Open(std::string_view fileName, bool createIfMissing) override;
    void Close() override;
    void ReplaceUpid(std::string_view oldUpid, std::string_view newUpid) override;
    void AppendStart() override;
    void Post() override;
    void Delete() override;
    bool First() override;
    bool Last() override;
    int Skip(int count) override;
    bool Next() override;
    bool Prior() override;
    bool Eof() override;
    bool Bof() override;
    int GetRecNo() override;
    bool GoTo(int recNo) override;
    bool Locate(std::string_view userId, std::string_view btype) override;
    void ForEachChild(std::string_view upid, const TChildCallback& callback, bool recursive,
                      void* data) override;
    std::string GetBtype() override;
    std::string GetEMail() override;
    std::string GetFax() override;
    std::string GetTel1() override;
    std::string GetTel2() override;
    std::string GetUpid() override;
    std::string GetUserId() override;
    std::string GetUserName() override;
    int GetYsbhs() override;
    void SetBtype(std::string_view text) override;
    void SetEMail(std::string_view text) override;
    void SetFax(std::string_view text) override;
    void SetTel1(std::string_view text) override;
    void SetTel2(std::string_view text) override;
    void SetUpid(std::string_view text) override;
    void SetUserId(std::string_view text) override;
    void SetUserName(std::string_view text) override;
    void SetYsbhs(int value) override;

private:
    TUserList& List();
    void WalkChildren(const std::string& upid, const TChildCallback& callback, bool recursive, void* data,
                      std::vector<std::string>& path);
    TUserList& m_list;
};

class TRpTaskDataSet : public TFacadeObject, public ITaskDataset {
public:
    TRpTaskDataSet(TCreateKey key, const std::string& folder);

    std::string GetName() override;
    bool IsMain() override;
    bool IsRoundingBalance() override;
    bool IsSelectiveSummary() override;
    bool IsOrdinary() override;
    bool IsSameUnit() override;
    std::string GetLinkedDataset() override;
    void SetLinkedDataset(std::string_view) override { CheckOpen(); }
    std::string GetUserId() override;
    void SetUserId(std::string_view) override { CheckOpen(); }
    std::string GetUserName() override;
    void SetUserName(std::string_view) override { CheckOpen(); }
    std::string GetUpId() override;
    void SetUpId(std::string_view) override { CheckOpen(); }

private:
    std::string m_path;
    std::string m_name;
    std::string m_upId;
    std::string m_userId;
    std::string m_userName;
    std::string m_linkedDataset;
    bool m_sameUnit = false;
};

class TRpTaskDataSetMgr : public TFacadeObject, public ITaskDataSetMgr {
public:
    TRpTaskDataSetMgr(TCreateKey key, TRpNetTask& task);
    ~TRpTaskDataSetMgr() override;
    void CloseFacade() noexcept override;

    bool AddDataset(std::string_view name, std::string_view userId, std::string_view userName,
                    std::string_view upid) override;
    bool AddSameUnitDataset(std::string_view name, std::string_view linkedDataset, std::string_view userId,
                            std::string_view userName, std::string_view upid) override;
    int GetCount() override;
    lib::TIntfPtr<ITaskDataset> GetDataset(int index) override;
    lib::TIntfPtr<ITaskDataset> GetDatasetByName(std::string_view name) override;
    bool SelectDatasetAt(int index) override;
    bool SelectDataset(std::string_view name) override;
    lib::TIntfPtr<ITaskDataset> GetCurrentDataset() override;

private:
    int IndexOf(std::string_view name) const;  // ignoring case; -1 when none
    // The folder for a new dataset, made; empty when the name is unfit or the folder cannot be made.
    std::string MakeFolder(std::string_view name) const;

    TRpNetTask& m_task;
    int m_current = 0;
    std::string m_dataPath;
    std::vector<std::pair<std::string, TFacadePtr<TRpTaskDataSet>>> m_datasets;
};

class TRpNetTask : public TFacadeObject, public ITask {
public:
    TRpNetTask(TCreateKey key, TTask& task);
    ~TRpNetTask() override;
    // Saves the registration information, then closes and frees every facade the task facade owns.
    void CloseFacade() noexcept override;

    std::string GetGuid() override;
    std::string GetMajorVersion() override;
    std::string GetMinorVersion() override;
    std::string GetCaption() override;
    std::string GetName() override;
    std::string GetTaskPath() override;
    std::uint8_t GetBbqType() override;
    std::string GetUpId() override;
    std::string GetUserId() override;
    std::string GetUserName() override;
    std::uint8_t GetRegisterType() override;
    bool IsLoginRequired() override;
    std::string GetAdminUserId() override;
    void SetUpId(std::string_view text) override;
    void SetUserId(std::string_view text) override;
    void SetUserName(std::string_view text) override;
    void SetRegisterType(std::uint8_t type) override;
    void SetLoginRequired(bool flag) override;
    void SetAdminUserId(std::string_view text) override;
    bool CheckAdminLogin(std::string_view userId, std::string_view password) override;
    void GetCurrentUnit(TBbh& unit) override;
    void AppendUnitRecord(std::string_view bbq, std::string_view userId, std::string_view btype,
                          std::string_view userName, std::string_view upid) override;
    bool LocateUnit(std::string_view bbq, std::string_view userId, std::string_view btype) override;
    bool FirstUnit() override;
    bool NextUnit() override;
    std::string Evaluate(std::string_view compiled) override;
    std::string CompileFormula(std::string_view formula) override;
    std::string EvalFormula(std::string_view formula) override;
    void Execute(std::string_view command, const std::vector<std::string>& args) override;
    std::string GetCurrentBbq() override;
    int GetBbqCount() override;
    std::string GetBbq(int index) override;
    void ReloadBbqList() override;
    void SetCurrentBbq(std::string_view bbq) override;
    std::string BbqToCaption(std::string_view bbq) override;
    int GetReportCount() override;
    lib::TIntfPtr<IRpReport> GetXxbReport() override;
    int GetAnalysisReportCount() override;
    lib::TIntfPtr<IRpReport> GetAnalysisReport(int index) override;
    lib::TIntfPtr<IRpReport> GetReport(int index) override;
    lib::TIntfPtr<IRpReport> GetReportByName(std::string_view name) override;
    lib::TIntfPtr<IUserList> GetUserList() override;
    IUseridFormat* GetUseridFormat() override;
    lib::TIntfPtr<ITaskDataSetMgr> GetDataSetMgr() override;
    TCodeDictionary* GetCodeDictionary() override;
    TRegisterInfo* GetRegInfo() override;
    TTask* GetTaskObject() override;
    bool IsAdjustMode() override;
    std::string GetOption(std::string_view name) override;
    void SetOption(std::string_view name, std::string_view value) override;
    int GetIntOption(std::string_view name) override;
    bool GetBoolOption(std::string_view name) override;
    std::string CalcStructureHash() override;
    lib::TIntfPtr<ITable> GetUpdateLog() override;
    std::string GetUserNameCellName() override;
    std::string MakeRecordKey(std::string_view bbq, std::string_view userId, std::string_view btype) override;
    void SetUnitFlag(std::string_view bbq, std::string_view userId, std::string_view btype, bool flag) override;

    // Within the family.
    // Moves every report to its table of the dataset (made when missing), makes the dataset the task's
    // current one and reloads the period list.
    bool SwitchDataset(const std::string& name);
    TRpBrindlen* FindReport(std::string_view name);
    TRpBrindlen* GetReportAt(int index);
    TTask& Task() const noexcept { return m_task; }
    using TFacadeObject::CheckOpen;

private:
    using TReportList = std::vector<std::pair<std::string, TFacadePtr<TRpBrindlen>>>;
    void RebuildAnalysisReports();
    bool AnalysisReportsStale() const;
    // After a record of the information table was found: it becomes the task's current unit.
    void TakeCurrentUnit();

    TTask& m_task;
    TRpBrindlen* m_xxb = nullptr;
    TReportList m_reports;
    TReportList m_analysisReports;
    TFacadePtr<TRpUserList> m_userList;
    std::unique_ptr<IUseridFormat> m_useridFormat;
    TFacadePtr<TRpBrindlenData> m_unitCursor;
    TFacadePtr<TRpTaskDataSetMgr> m_dataSetMgr;
    std::string m_unitPrefix;  // the period FirstUnit walks
};

// A task facade made over a task by code other than the task itself (a load wizard, the loader of
// related tasks); its owner frees it. Raises when the task has no information report.
TFacadePtr<TRpNetTask> MakeNetTask(TTask& task);
// A report facade made on its own over one report (the Excel export).
TFacadePtr<TRpBrindlen> MakeReportFacade(TReport& report);

}  // namespace qs::api
