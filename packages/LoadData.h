// The package loader: reads one data file (a banner package or a return list) and writes its report
// units into a task's report tables. The load driver picks the target task and answers, through
// ILoadDataStandardProc, whether each unit may come in; the loader owns how units, records and list rows
// are written. Everything read here comes from other installations: a damaged or hostile file is refused
// with a message that names it, and a unit is written only once all its lines were read.
#pragma once

#include "lib/IntList.h"
#include "lib/class/uInterface.h"
#include "lib/uProgress.h"
#include "packages/FilePrefix.h"
#include "packages/PackageText.h"
#include "packages/TaxSource.h"
#include "share/api/facade/RpAbstractTask.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs::api {
class ITask;
class IRpReport;
class IUserList;
class TBulkWrite;
class TRpDataset;
}  // namespace qs::api

namespace qs::lib {
class TStream;
}

namespace qs::packages {

// The checks the load driver makes of each unit of a package.
class ILoadDataStandardProc : public virtual lib::IInterface {
public:
    virtual bool CheckExisting(const std::string& bbq, const std::string& userId, const std::string& userName,
                               const std::string& btype) = 0;
    virtual bool CheckUnitList(const std::string& userId, std::string& userName, std::string& upid,
                               const std::string& btype) = 0;
    virtual bool CheckPeriod(const std::string& bbq, const std::string& userId) = 0;
};

// What ReadPackageInfo tells about a file.
struct TPackageInfo {
    std::string Guid;
    std::string MajorVersion;
    std::string Caption;
    std::string UserId;
    std::string UserName;
    std::string Bbq;
    std::string StructureHash;
    std::string HeadText;
};

class ICustomLoadData;

// Asked before each value of a banner package is stored; setting handled keeps the value out.
using TCellHandler = std::function<void(
    ICustomLoadData& loader, const std::string& bbq, const std::string& userId, const std::string& btype,
    const std::string& report, const std::string& field, int index, std::string& value, bool& handled)>;

class ICustomLoadData : public virtual lib::IInterface {
public:
    virtual void SetTask(lib::TIntfPtr<api::ITask> task) = 0;
    virtual void SetChecker(lib::TIntfPtr<ILoadDataStandardProc> checker) = 0;
    virtual void AdjustWay(int& way, bool& skipFirstPage) = 0;
    virtual bool IsWayAllowed(int way) = 0;
    virtual void SetMode(int mode) = 0;
    virtual bool IsPackageFile(const std::string& fileName) = 0;
    virtual bool ReadPackageInfo(const std::string& fileName, TPackageInfo& info) = 0;
    virtual void BeginLoad(const std::string& fileName, lib::TIntfPtr<api::ITask> task, bool& accepted,
                           double submitTime) = 0;
    virtual bool CheckUnit(std::string& bbq, const std::string& userId, std::string& userName,
                           std::string& upid, const std::string& btype) = 0;
    virtual bool Ready() = 0;
    virtual ICustomLoadData* Loader() = 0;
    virtual ICustomLoadData* Instance() = 0;
    virtual bool Load(lib::TIntfPtr<lib::IProgress> progress, const std::string& fileName) = 0;
    virtual void SetCellHandler(TCellHandler handler) = 0;
};

// The information of a version 3.0 package's head; false when the file has none.
bool ReadPackageInfo3(const std::string& fileName, TPackageInfo& info);

// The wildcard a tax text file's name must match in a task with this import prefix code (0: none).
std::string TaxTextPattern(std::int32_t prefixCode, const std::string& prefix);

class TDefaultCustomLoadData : public lib::TMyInterfacedObject, public ICustomLoadData {
public:
    explicit TDefaultCustomLoadData(TCreateKey key);
    ~TDefaultCustomLoadData() override;

    void SetTask(lib::TIntfPtr<api::ITask> task) override;
    void SetChecker(lib::TIntfPtr<ILoadDataStandardProc> checker) override { m_checker = std::move(checker); }
    void AdjustWay(int& /*way*/, bool& /*skipFirstPage*/) override {}
    bool IsWayAllowed(int way) override;
    void SetMode(int mode) override { m_mode = mode; }
    // How many units are written between two packs of the tables (10,000 unless set).
    void SetPackInterval(int units) { m_packEvery = units > 0 ? units : 1; }
    bool IsPackageFile(const std::string& fileName) override;
    bool ReadPackageInfo(const std::string& fileName, TPackageInfo& info) override;
    void BeginLoad(const std::string& fileName, lib::TIntfPtr<api::ITask> task, bool& accepted,
                   double submitTime) override;
    bool CheckUnit(std::string& bbq, const std::string& userId, std::string& userName, std::string& upid,
                   const std::string& btype) override;
    bool Ready() override { return true; }
    ICustomLoadData* Loader() override { return this; }
    ICustomLoadData* Instance() override { return this; }
    bool Load(lib::TIntfPtr<lib::IProgress> progress, const std::string& fileName) override;
    void SetCellHandler(TCellHandler handler) override { m_cellHandler = std::move(handler); }

    // The information-table records written by the last load, in order.
    const lib::TIntList& WrittenRecords() const noexcept { return m_written; }
    const TDataPackageHeader& Header() const noexcept { return m_header; }
    // The longest line taken (GBK bytes).
    void SetLineLimit(std::size_t bytes) noexcept { m_lineLimit = bytes; }

protected:
    // A report of the package's structure and where its values go.
    struct TReportInf {
        lib::TIntfPtr<api::IRpReport> Report;  // empty when the report's data are skipped
        std::string Name;
        std::string Type;
        std::vector<int> Fields;   // per value of a line, the report's data-cell index or -1
        bool UnescapeAll = false;  // version 3.0 values are all escaped; banner values only in texts
        bool Unescaped = false;    // tax text values come unescaped already
        bool KeepStored = false;   // an empty value leaves a stored value that is not blank
        // Per value of a line, what writing it needs of its cell, found on the first row written (the
        // report's cells do not change during a load).
        struct TCellWrite {
            api::TRpDataCellInfo Info;
            bool Upper = false;   // a coded cell of the information report: values upper-cased
            bool Object = false;  // a long-text (object) cell: its bytes travel escaped
        };
        std::vector<TCellWrite> Writes;
    };
    // A unit read whole from the file, written only once all its lines are there.
    struct TPendingUnit {
        struct TRow {
            std::vector<std::string> Fields;
            std::string ShTag, Ishj, Option;
            bool Gbk = false;  // Fields hold the file's GBK bytes, converted as they are written
        };
        struct TReport {
            TReportInf* Inf = nullptr;
            std::vector<TRow> Rows;
            // Fixed-layout reports of version 3.0: the record's marks and its long texts by data-cell index.
            bool HasMarks = false;
            std::vector<std::pair<int, std::string>> LongTexts;
        };
        std::string Bbq, UserId, UserName, Btype, Upid;
        std::vector<TReport> Reports;
        // Version 3.0 units carry whether they passed their audit ("1"); empty when the file does not say.
        std::optional<std::string> AuditState;
    };

    void RefreshTaskSwitches();
    // Reads one file; faults of the file raise EPackageFault, which Load reports with the file's name.
    virtual void ReadFile(const std::string& fileName);
    void LoadBanner(const std::string& fileName);
    // A tax text file: its units one after another, each written as a banner package's unit is.
    void LoadTaxText(const std::string& fileName);
    // The structure entry of a local report for tax text lines (made on first use).
    TReportInf* TaxTextReport(const std::string& name);
    // Adds a report line's values to the unit, on into the split report's further parts.
    void AddTaxReportLine(TPendingUnit& unit, const std::string& line, bool ktFile);
    void ReadStructure(TLineReader& lines, lib::TStream& file);
    void ReadUnit(TLineReader& lines, const std::string& unitLine, TPendingUnit& unit);
    void WriteUnit(TPendingUnit& unit);
    // Raise EPackageFault before anything of the unit is written: a code or upper code that could not
    // serve as a file name or a key as it is; a value of a date cell that is no date.
    static void CheckUnitCodes(const TPendingUnit& unit);
    void CheckDates(const TPendingUnit& unit);
    // What writing each value of the report needs, found on first use.
    static void PrepareWrites(TReportInf& inf);
    // The text the k-th value of the row stands for, as it is stored.
    static void CellText(const TReportInf& inf, std::size_t k, const TPendingUnit::TRow& row,
                         std::string& value);
    void WriteRow(TReportInf& report, const TPendingUnit& unit, const TPendingUnit::TRow& row);
    // A row of a list report from its value line's bytes: keys values, then SHTAG, ISHJ and OPTION.
    static TPendingUnit::TRow ListRow(std::string_view bytes, std::size_t keys, std::string_view userId,
                                      const TReportInf& inf);
    void ReadDataLog(TLineReader& lines);
    // Key tax-source tasks, after a load that wrote units from a summary unit's package: the sender and
    // the summary units above it in the unit list get information records when they have none.
    void AddMissingSummaryUnits();
    void PackTables();
    // Writes what the cursors hold; strict raises when a table cannot be written.
    void FlushTables(bool strict);
    // FlushTables, then the end of the load's run of writes.
    void FlushTables(bool strict, api::TBulkWrite& bulk);
    // The data tables of the task's information report and data reports that are open.
    void ForEachDataTable(const std::function<void(api::IRpReport& report, api::TRpDataset& dataset)>& visit);
    bool TakesData(api::IRpReport& report);
    void Log(const std::string& text);
    void Hint(const std::string& text);
    void CheckCancel();

    lib::TIntfPtr<api::ITask> m_task;
    lib::TIntfPtr<api::ITask> m_currentTask;
    lib::TIntfPtr<ILoadDataStandardProc> m_checker;
    lib::TIntfPtr<lib::IProgress> m_progress;
    TCellHandler m_cellHandler;
    int m_mode = 0;
    int m_packEvery = 10000;
    std::size_t m_lineLimit;
    bool m_ignoreInvisible = false;
    std::string m_prefix;
    std::int32_t m_prefixCode = 0;
    TDataPackageHeader m_header;
    double m_submitTime = 0;
    lib::TIntList m_written;
    std::map<std::string, std::unique_ptr<TReportInf>> m_structure;
    bool m_structureRead = false;
    std::string m_lastBbq;
    // Units written in this load (USERID padded + BTYPE): the change log is taken only for them.
    std::vector<std::string> m_acceptedUnits;
    int m_changeLogAnswer = -1;  // -1 not asked, 0 no, 1 yes
    bool m_changeLogSticky = false;
    // Key tax-source tasks: the information field of the units' source masks and its width, the
    // package's sources and its mask.
    bool m_sdms = false, m_sddq = false;
    bool m_writeUserName = true;  // the unit's name may be written (a unit whose data do not prevail keeps it)
    int m_maskField = -1, m_maskWidth = 0;
    TPackageSource m_source;
    std::uint8_t m_packageMask = 7;
};

// The loader that the load driver uses: it reads server data files (".JMZ", version 3.0 packages) as
// well. A unit is read whole, then written by the same rules as a banner package's; the compressed body is
// inflated as it is read.
class TBrindlenLoadData : public TDefaultCustomLoadData {
public:
    explicit TBrindlenLoadData(TCreateKey key) : TDefaultCustomLoadData(key) {}

    bool IsPackageFile(const std::string& fileName) override;
    bool ReadPackageInfo(const std::string& fileName, TPackageInfo& info) override;

protected:
    void ReadFile(const std::string& fileName) override;

private:
    struct TEntry3;
    void LoadPackage3(const std::string& fileName);
    void ReadStructure3(TLineReader& lines, std::vector<TEntry3>& entries);
    void PrepareStructure3(std::vector<TEntry3>& entries);
    void ReadUnit3(TLineReader& lines, const std::string& userLine, const std::string& headBbq,
                   TPendingUnit& unit);
    void ReadReport3(TLineReader& lines, const std::string& reportLine, TPendingUnit& unit);
};

}  // namespace qs::packages
