// The facade interfaces through which code outside the model (data packages, submission and loading,
// the data split, server upload, importers, data copy, exports) reads and writes an open task without
// touching TTask, TReport or the tables. Every reference comes from an operation of another facade,
// starting with TTask::GetNetTaskIntf.
//
// The interfaces are reference-counted through lib::TIntfPtr (the one intrusive count of the program, so
// that an object implementing several interfaces holds one count and a raw interface pointer can always be
// taken back into a counted one). Who frees what:
// - the task facade, the report facades, the cursors, the unit-list facade, the dataset manager and the
//   dataset facades have owners (the task, the task facade, the report facade, the manager); a count
//   dropping to zero does not free them;
// - a cell facade is new on every request and freed with its last reference.
// An owner that goes while references remain closes its facades: the objects stay alive for those
// references, and every operation on them raises EFacadeClosed instead of reaching a model that is gone.
//
// Conventions of all operations: texts and interfaces are returned (an empty text or an empty pointer when
// there is nothing); counts and indexes are 0-based; an operation that does not apply to the object at
// hand answers empty, 0, false or nothing and raises nothing; failures of the model (table errors, list
// index errors) pass through unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Records.h"
#include "lib/class/uInterface.h"
#include "platform/base/Error.h"
#include "share/api/storage/uRpAbstractTask.h"

namespace qs::api {

class TTask;
class TReport;
class TRpDataset;
class TDataCell;
class TCell;
class TCodeDictionary;
class TRegisterInfo;
class IUseridFormat;
class ITask;
class IRpReport;
class IUserList;

// Raised by every operation of a facade whose owner has gone (the task was closed, the analysis reports
// were rebuilt).
class EFacadeClosed : public qs::Exception {
public:
    using qs::Exception::Exception;
};

// A data cell of a report as the package writers see it.
struct TRpDataCellInfo {
    std::int32_t Id = 0;
    std::string FieldName;  // "USERNAME" for the information report's unit-name cell, else the cell's name
    char DataType = 0;      // 'I' 'N' 'L' 'C' 'D' 'M' 'G'; 0 for the long-text (OLE) type
    std::int32_t Width = 0;
    std::uint8_t Decimals = 0;
    TDataCell* Cell = nullptr;
};

// A report unit as the exchange code passes it around.
struct TBbh {
    std::string UserId;
    std::string UserName;
    std::string Btype;  // "0" base unit, "9" summary unit
    std::string Upid;
    std::int32_t RecNo = 0;  // the unit's record in the table it came from
};

// A border of a cell.
struct TCellBorderInfo {
    std::int32_t Color = 0;
    std::uint8_t Width = 0;
    std::uint8_t Style = 0;
};

// The model object behind a cell facade: its data cell, or for a fixed cell only its grid or head cell.
struct TCellObject {
    TDataCell* DataCell = nullptr;
    TCell* Cell = nullptr;
};

// A record cursor over one data table of one report.
class IRpReportData : public virtual lib::IInterface {
public:
    virtual void CopyRecordFrom(IRpReportData& source) = 0;
    // "USERID", "BTYPE", "UPID", "ISHJ", "SHTAG", "OPTION" (exact case) are fields; "USERNAME" the cell kept
    // in that field; any other name a cell name.
    virtual std::string GetValue(std::string_view name) = 0;
    virtual void SetValue(std::string_view name, std::string_view text) = 0;
    // By position in the report facade's data-cell list; raise the list's index error outside it.
    virtual std::string GetCellValue(int index) = 0;
    virtual void SetCellValue(int index, std::string_view text) = 0;
    // What the report's cell itself holds; empty outside the list.
    virtual std::string GetCellText(int index) = 0;
    virtual std::string GetCellTextByName(std::string_view name) = 0;
    virtual int GetCellCount() = 0;
    virtual std::string GetOption() = 0;
    virtual std::string GetShTag() = 0;
    virtual void SetOption(std::string_view text) = 0;
    virtual void SetShTag(std::string_view text) = 0;
    virtual void SetUpid(std::string_view text) = 0;
    virtual std::string GetUpid() = 0;
    virtual void SetUserName(std::string_view text) = 0;
    virtual std::string GetUserName() = 0;
    // Mark A and mark B of the information record's OPTION, each '1' or '0'.
    virtual std::string GetUnitFlags() = 0;
    virtual void SetUnitFlag(std::string_view text) = 0;
    virtual void SetUserId(std::string_view text) = 0;
    virtual std::string GetUserId() = 0;
    virtual void SetBtype(std::string_view text) = 0;
    virtual std::string GetBtype() = 0;
    virtual void SetBbq(std::string_view text) = 0;
    virtual std::string GetBbq() = 0;
    // The current record number; -1 before the first record.
    virtual int GetBookmark() = 0;
    virtual bool GoToBookmark(int recNo) = 0;
    virtual bool AppendRecord(std::string_view bbq, std::string_view userId, std::string_view btype,
                              std::string_view userName) = 0;
    virtual bool Locate(std::string_view bbq, std::string_view userId, std::string_view btype) = 0;
    virtual bool SeekKey(std::string_view key) = 0;
    virtual void Reserved() = 0;
    virtual int Pack() = 0;
    virtual int Delete() = 0;
    virtual int GetRecordCount() = 0;
    virtual bool Seek(std::string_view key) = 0;
    virtual bool SeekNext(std::string_view key) = 0;
    virtual bool First() = 0;
    virtual bool Next() = 0;
    virtual bool SeekTree(std::string_view bbq, std::string_view upid) = 0;
    virtual bool SeekTreeNext(std::string_view bbq, std::string_view upid) = 0;
    virtual int SelectTreeIndex() = 0;
    virtual int SelectMainIndex() = 0;
    virtual TRpDataset* GetDataset() = 0;
    virtual bool IsReadOnly() = 0;
};

// The cursor of a list report (planar table or query list): the rows of one unit and period.
class IRpReportData2 : public virtual IRpReportData {
public:
    virtual bool LocateUnitRows(std::string_view bbq, std::string_view userId, std::string_view btype,
                                bool includeTotals) = 0;
    virtual bool FirstRow() = 0;
    virtual bool NextRow() = 0;
    virtual std::string GetIshj() = 0;
    virtual void SetIshj(std::string_view text) = 0;
    virtual void DeleteRows() = 0;
    virtual bool AppendRow(std::string_view bbq, std::string_view userId, std::string_view btype) = 0;
};

// One grid cell or head cell of a report.
class ICell : public virtual lib::IInterface {
public:
    virtual std::string GetName() = 0;
    virtual std::string GetText() = 0;
    virtual int GetRow() = 0;
    virtual int GetCol() = 0;
    virtual int GetRowSpan() = 0;
    virtual int GetColSpan() = 0;
    virtual int GetEndRow() = 0;
    virtual int GetEndCol() = 0;
    virtual std::string GetDisplayText() = 0;
    virtual std::string GetPrefix() = 0;
    virtual std::string GetSuffix() = 0;
    // Word wrap, shrink to fit, horizontal text, vertical alignment (0 top, 1 middle, 2 bottom),
    // horizontal alignment (0 left, 1 centre, 2 right).
    virtual std::array<std::uint8_t, 5> GetLayout() = 0;
    virtual std::uint8_t GetHeadAlign() = 0;
    virtual const lib::TFont* GetFont() = 0;
    virtual bool IsMainCell() = 0;
    virtual bool IsHeadCell() = 0;
    virtual bool IsTopHeadCell() = 0;
    virtual bool IsFootCell() = 0;
    virtual lib::TRect GetRect() = 0;
    virtual bool IsEmptyRect() = 0;
    virtual bool IsDataCell() = 0;
    virtual bool IsFixCell() = 0;
    // Sides 0 left, 1 top, 2 right, 3 bottom.
    virtual TCellBorderInfo GetBorder(int side) = 0;
    virtual std::array<TCellBorderInfo, 4> GetBorders() = 0;
    virtual bool HasBiasLines() = 0;
    virtual int GetBiasLineCount() = 0;
    // The route, the colour, and the width (low byte) with the style (the byte above it).
    virtual std::array<std::int32_t, 3> GetBiasLine(int index) = 0;
    virtual int GetBiasLabelCount() = 0;
    virtual lib::TBiasLabelInfo GetBiasLabel(int index) = 0;
    virtual int GetWidth() = 0;
    virtual int GetDecimals() = 0;
    virtual char GetDataType() = 0;
    virtual int GetId() = 0;
    virtual std::string GetFieldName() = 0;
    // The data cell, or for a fixed cell the grid or head cell itself.
    virtual TCellObject GetCellObject() = 0;
    virtual std::string GetProperty(std::string_view name) = 0;
    virtual int GetIntProperty(std::string_view name) = 0;
    virtual bool GetBoolProperty(std::string_view name) = 0;
};

// One report of the task.
class IRpReport : public virtual lib::IInterface {
public:
    virtual std::string GetName() = 0;
    virtual std::string GetCaption() = 0;
    virtual std::string GetAlias() = 0;
    virtual std::string GetTypeName() = 0;
    virtual bool IsPlanar() = 0;
    virtual bool IsXxb() = 0;
    virtual bool IsDataReport() = 0;
    virtual lib::TIntfPtr<IRpReportData> GetData() = 0;
    virtual lib::TIntfPtr<IRpReportData2> GetData2() = 0;
    virtual lib::TIntfPtr<IRpReportData> GetDataFor(std::string_view dataset) = 0;
    virtual lib::TIntfPtr<IRpReportData2> GetData2For(std::string_view dataset) = 0;
    virtual std::string CalcStructureHash() = 0;
    virtual int GetCellCount() = 0;
    virtual TRpDataCellInfo GetCellInfo(int index) = 0;
    virtual bool FindCellInfo(std::string_view fieldName, TRpDataCellInfo* info) = 0;
    virtual bool IsMemoCell(int index) = 0;
    virtual int GetCellObjectCount() = 0;
    virtual int GetGridCellCount() = 0;
    virtual lib::TIntfPtr<ICell> GetHeadCell(int index) = 0;
    virtual int GetHeadCellCount() = 0;
    virtual int GetColWidth(int col) = 0;
    virtual int GetRowHeight(int row) = 0;
    virtual int GetPlanarDataRowHeight() = 0;
    virtual int GetColCount() = 0;
    virtual int GetRowCount() = 0;
    virtual lib::TIntfPtr<ICell> GetCellAt(int row, int col) = 0;
    virtual void SetHorzZoom(float zoom) = 0;
    virtual float GetHorzZoom() = 0;
    virtual void SetVertZoom(float zoom) = 0;
    virtual float GetVertZoom() = 0;
    virtual lib::TIntfPtr<ICell> GetCell(int index) = 0;
    virtual lib::TIntfPtr<ICell> GetCellByName(std::string_view name) = 0;
    virtual lib::TIntfPtr<ICell> GetDataCellIntf(int index) = 0;
    virtual bool HasRowsAfterDataRow() = 0;
    virtual TReport* GetReportObject() = 0;
    virtual lib::TIntfPtr<ITask> GetTask() = 0;
    virtual std::string GetOption(std::string_view name) = 0;
    virtual int Reserved() = 0;
    virtual bool GetBoolOption(std::string_view name) = 0;
    virtual std::string Evaluate(std::string_view compiled) = 0;
    virtual int IndexOfCellId(std::string_view id) = 0;
    virtual int IndexOfCellName(std::string_view name) = 0;
    virtual std::string GetTitle() = 0;
};

// The task's report-unit table.
class IUserList : public virtual lib::IInterface {
public:
    // The callback of ForEachChild: the unit list standing on the child's record.
    using TChildCallback = std::function<void(IUserList& list, void* data)>;

    virtual bool Open(std::string_view fileName, bool createIfMissing) = 0;
    virtual void Close() = 0;
    virtual void ReplaceUpid(std::string_view oldUpid, std::string_view newUpid) = 0;
    virtual void AppendStart() = 0;
    virtual void Post() = 0;
    virtual void Delete() = 0;
    virtual bool First() = 0;
    virtual bool Last() = 0;
    virtual int Skip(int count) = 0;
    virtual bool Next() = 0;
    virtual bool Prior() = 0;
    virtual bool Eof() = 0;
    virtual bool Bof() = 0;
    virtual int GetRecNo() = 0;
    virtual bool GoTo(int recNo) = 0;
    virtual bool Locate(std::string_view userId, std::string_view btype) = 0;
    virtual void ForEachChild(std::string_view upid, const TChildCallback& callback, bool recursive,
                              void* data) = 0;
    virtual std::string GetBtype() = 0;
    virtual std::string GetEMail() = 0;
    virtual std::string GetFax() = 0;
    virtual std::string GetTel1() = 0;
    virtual std::string GetTel2() = 0;
    virtual std::string GetUpid() = 0;
    virtual std::string GetUserId() = 0;
    virtual std::string GetUserName() = 0;
    virtual int GetYsbhs() = 0;
    virtual void SetBtype(std::string_view text) = 0;
    virtual void SetEMail(std::string_view text) = 0;
    virtual void SetFax(std::string_view text) = 0;
    virtual void SetTel1(std::string_view text) = 0;
    virtual void SetTel2(std::string_view text) = 0;
    virtual void SetUpid(std::string_view text) = 0;
    virtual void SetUserId(std::string_view text) = 0;
    virtual void SetUserName(std::string_view text) = 0;
    virtual void SetYsbhs(int value) = 0;
};

// One dataset folder of the task.
class ITaskDataset : public virtual lib::IInterface {
public:
    virtual std::string GetName() = 0;
    virtual bool IsMain() = 0;
    virtual bool IsRoundingBalance() = 0;
    virtual bool IsSelectiveSummary() = 0;
    virtual bool IsOrdinary() = 0;
    virtual bool IsSameUnit() = 0;
    virtual std::string GetLinkedDataset() = 0;
    // The unit information changes only through the manager's creation operations: the setters do nothing.
    virtual void SetLinkedDataset(std::string_view text) = 0;
    virtual std::string GetUserId() = 0;
    virtual void SetUserId(std::string_view text) = 0;
    virtual std::string GetUserName() = 0;
    virtual void SetUserName(std::string_view text) = 0;
    virtual std::string GetUpId() = 0;
    virtual void SetUpId(std::string_view text) = 0;
};

// The task's datasets.
class ITaskDataSetMgr : public virtual lib::IInterface {
public:
    virtual bool AddDataset(std::string_view name, std::string_view userId, std::string_view userName,
                            std::string_view upid) = 0;
    virtual bool AddSameUnitDataset(std::string_view name, std::string_view linkedDataset,
                                    std::string_view userId, std::string_view userName,
                                    std::string_view upid) = 0;
    virtual int GetCount() = 0;
    virtual lib::TIntfPtr<ITaskDataset> GetDataset(int index) = 0;
    virtual lib::TIntfPtr<ITaskDataset> GetDatasetByName(std::string_view name) = 0;
    virtual bool SelectDatasetAt(int index) = 0;
    virtual bool SelectDataset(std::string_view name) = 0;
    virtual lib::TIntfPtr<ITaskDataset> GetCurrentDataset() = 0;
};

// One open task.
class ITask : public virtual lib::IInterface {
public:
    virtual std::string GetGuid() = 0;
    virtual std::string GetMajorVersion() = 0;
    virtual std::string GetMinorVersion() = 0;
    virtual std::string GetCaption() = 0;
    virtual std::string GetName() = 0;
    // The task folder without a trailing separator.
    virtual std::string GetTaskPath() = 0;
    virtual std::uint8_t GetBbqType() = 0;
    virtual std::string GetUpId() = 0;
    virtual std::string GetUserId() = 0;
    virtual std::string GetUserName() = 0;
    // 1 registered as a base unit, 0 as a summary unit.
    virtual std::uint8_t GetRegisterType() = 0;
    virtual bool IsLoginRequired() = 0;
    virtual std::string GetAdminUserId() = 0;
    virtual void SetUpId(std::string_view text) = 0;
    virtual void SetUserId(std::string_view text) = 0;
    virtual void SetUserName(std::string_view text) = 0;
    virtual void SetRegisterType(std::uint8_t type) = 0;
    virtual void SetLoginRequired(bool flag) = 0;
    virtual void SetAdminUserId(std::string_view text) = 0;
    virtual bool CheckAdminLogin(std::string_view userId, std::string_view password) = 0;
    // Fills every field but RecNo.
    virtual void GetCurrentUnit(TBbh& unit) = 0;
    virtual void AppendUnitRecord(std::string_view bbq, std::string_view userId, std::string_view btype,
                                  std::string_view userName, std::string_view upid) = 0;
    virtual bool LocateUnit(std::string_view bbq, std::string_view userId, std::string_view btype) = 0;
    virtual bool FirstUnit() = 0;
    virtual bool NextUnit() = 0;
    virtual std::string Evaluate(std::string_view compiled) = 0;
    virtual std::string CompileFormula(std::string_view formula) = 0;
    virtual std::string EvalFormula(std::string_view formula) = 0;
    virtual void Execute(std::string_view command, const std::vector<std::string>& args) = 0;
    virtual std::string GetCurrentBbq() = 0;
    virtual int GetBbqCount() = 0;
    virtual std::string GetBbq(int index) = 0;
    virtual void ReloadBbqList() = 0;
    virtual void SetCurrentBbq(std::string_view bbq) = 0;
    virtual std::string BbqToCaption(std::string_view bbq) = 0;
    virtual int GetReportCount() = 0;
    virtual lib::TIntfPtr<IRpReport> GetXxbReport() = 0;
    virtual int GetAnalysisReportCount() = 0;
    virtual lib::TIntfPtr<IRpReport> GetAnalysisReport(int index) = 0;
    virtual lib::TIntfPtr<IRpReport> GetReport(int index) = 0;
    virtual lib::TIntfPtr<IRpReport> GetReportByName(std::string_view name) = 0;
    virtual lib::TIntfPtr<IUserList> GetUserList() = 0;
    // The unit-code format of the reporting-units subsystem; nullptr without it. Owned by the facade.
    virtual IUseridFormat* GetUseridFormat() = 0;
    virtual lib::TIntfPtr<ITaskDataSetMgr> GetDataSetMgr() = 0;
    virtual TCodeDictionary* GetCodeDictionary() = 0;
    virtual TRegisterInfo* GetRegInfo() = 0;
    virtual TTask* GetTaskObject() = 0;
    virtual bool IsAdjustMode() = 0;
    virtual std::string GetOption(std::string_view name) = 0;
    virtual void SetOption(std::string_view name, std::string_view value) = 0;
    virtual int GetIntOption(std::string_view name) = 0;
    virtual bool GetBoolOption(std::string_view name) = 0;
    virtual std::string CalcStructureHash() = 0;
    // The change-log table.
    virtual lib::TIntfPtr<ITable> GetUpdateLog() = 0;
    virtual std::string GetUserNameCellName() = 0;
    virtual std::string MakeRecordKey(std::string_view bbq, std::string_view userId, std::string_view btype) = 0;
    virtual void SetUnitFlag(std::string_view bbq, std::string_view userId, std::string_view btype,
                             bool flag) = 0;
};

}  // namespace qs::api
