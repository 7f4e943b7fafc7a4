// The submit driver: turns the data of chosen report units of the open task, for its current report
// period, into one file the upper level can load (a banner package, or for single units of tasks with a
// two-letter import prefix a unit text data file), after checking that the submission is allowed and
// asking the user where the task's settings say so.
#pragma once

#include "lib/IntList.h"
#include "lib/Stream.h"
#include "lib/class/uInterface.h"
#include "lib/uProgress.h"
#include "share/api/facade/RpAbstractTask.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qs::packages {

class TLineWriter;

// The ways a package travels.
enum TSubmitWay : std::uint8_t { kWayDisk = 0, kWayFtp = 1, kWayMail = 2, kWayServer = 3 };

// The submit scopes (the task option "UpLoadOption") and the names banner packages carry.
enum TSubmitScope : std::uint8_t {
    kUpCustom = 0,
    kUpLocalNode = 1,
    kUpLocalAndDirectSubNode = 2,
    kUpAll = 3,
    kUpSelected = 4
};
const char* ScopeName(int scope);

// The value filter: period, unit id, kind as read, report name, cell name (empty), field index, value.
using TValueFilter =
    std::function<void(const std::string& bbq, const std::string& id, const std::string& btype,
                       const std::string& reportName, const std::string& cellName, int index, std::string& value)>;

// The submit interface between the wizards and the drivers. Calling order: SetTask, SetUpLoadOption,
// SetSubmitUsers, MakePackage; per period again from SetTask.
class ICustomSubmit : public virtual lib::IInterface {
public:
    virtual void SetTask(lib::TIntfPtr<api::ITask> task) = 0;
    virtual void AdjustUserScope(int& scope, bool& passPage) = 0;
    // Record numbers of the information table.
    virtual void SetSubmitUsers(const lib::TIntList& units) = 0;
    virtual void SetUpLoadOption(int scope) = 0;
    virtual void ProposeFileName(std::string& name, bool& fixed) = 0;
    // 0 unit text data file, 1 banner package.
    virtual void GetPackageFormat(int& format, bool& fixed) = 0;
    virtual void AdjustWay(int way, bool& passPage) = 0;
    virtual bool IsWayEnabled(int way) = 0;
    virtual void Idle() = 0;
    virtual bool AcceptUnit(const std::string& bbq, const std::string& id, const std::string& name,
                            const std::string& upid, const std::string& btype) = 0;
    // Writes the file (a Linux path). True when at least one unit was packed.
    virtual bool MakePackage(const lib::TIntList& units, lib::TIntfPtr<lib::IProgress> progress,
                             const std::string& fileName) = 0;
    // A list option text such as "OverwriteAll=true".
    virtual void SetExtraOption(const std::string& text) = 0;
    virtual void SetValueFilter(TValueFilter filter) = 0;
};

class TDefaultCustomSubmit : public lib::TMyInterfacedObject, public ICustomSubmit {
public:
    explicit TDefaultCustomSubmit(TCreateKey key) : TMyInterfacedObject(key) {}

    void SetTask(lib::TIntfPtr<api::ITask> task) override;
    void AdjustUserScope(int& scope, bool& passPage) override;
    void SetSubmitUsers(const lib::TIntList& units) override;
    void SetUpLoadOption(int scope) override { m_scope = scope; }
    void ProposeFileName(std::string& name, bool& fixed) override;
    void GetPackageFormat(int& format, bool& fixed) override;
    void AdjustWay(int way, bool& passPage) override;
    bool IsWayEnabled(int way) override;
    void Idle() override {}
    bool AcceptUnit(const std::string& bbq, const std::string& id, const std::string& name,
                    const std::string& upid, const std::string& btype) override;
    bool MakePackage(const lib::TIntList& units, lib::TIntfPtr<lib::IProgress> progress,
                     const std::string& fileName) override;
    void SetExtraOption(const std::string& text) override { m_extraOption = text; }
    void SetValueFilter(TValueFilter filter) override { m_valueFilter = std::move(filter); }

    // Called with the complete head line of a banner package before it is written.
    std::function<void(std::string& headText)> OnHead;

    bool TextMode() const noexcept { return m_textMode; }
    const std::string& ImportPrefix() const noexcept { return m_prefix; }
    std::int32_t PrefixCode() const noexcept { return m_prefixCode; }
    // The tax kind of the registered unit: "0" for "000000", the task's "GD_TYPE" for provincial-bureau
    // codes (and plan-city codes of SD-MS tasks), else empty.
    std::string TaxKind();

protected:
    // The unit gate: whether the unit is packed. Raises the audit refusal or a silent abort.
    bool PassesGate(const std::string& id, const std::string& name, const std::string& btype,
                    const std::string& auditState);
    // The kind and upper unit a packed unit is declared with.
    void AdjustScope(std::string& btype, std::string& upid) const;
    bool DropsSummaryUnits() const;
    void Message(const std::string& text);

    lib::TIntfPtr<api::ITask> m_task;
    lib::TIntfPtr<api::IRpReportData> m_xxb;
    int m_scope = 0;
    std::string m_regId;
    std::string m_bbq;
    std::string m_extraOption;
    TValueFilter m_valueFilter;
    lib::TIntfPtr<lib::IProgress> m_progress;
    std::int64_t m_packed = 0;

private:
    // A unit of the submit list as the writers take it: as read, and as declared after the scope rules.
    struct TUnitRecord {
        std::string id, btypeRead, name, btype, upid;
        int position = 0;
    };
    // Reads the unit at the cursor; false when the gate drops it.
    bool TakeUnit(TUnitRecord& unit);
    bool ListMatchesPreviousPeriod();
    void CheckUnitList();
    void WriteBanner(lib::TStream& stream);
    void WriteBannerUnit(TLineWriter& out);
    void WriteDataLog(TLineWriter& out);
    void WriteTextFile(lib::TStream& stream);
    void WriteTextUnit(TLineWriter& out);
    // A report the unit writers take: the information report, and the visible data reports.
    struct TReportEntry {
        lib::TIntfPtr<api::IRpReport> report;
        std::string name;
        bool fixed = false;  // one value line ("xxb", "basic"); else rows
        bool shown = false;  // the values shown are written rather than those stored
        bool xxb = false;
        std::vector<bool> objects;  // per field: an object (X) cell, whose value is bytes
    };
    void CollectReports();
    std::string RecordLine(const TReportEntry& entry, api::IRpReportData& data, const std::string& userId,
                           const std::string& btype);
    void CollectChangeLog(const std::string& userId, const std::string& btype);
    bool WritesDataLog() const;

    int m_failedUnitMode = 0;
    bool m_sdms = false;
    bool m_tj = false;
    bool m_deleteHz = false;
    bool m_summaryReg = false;
    bool m_checkSummaryAudit = false;  // "isSubmitCheckHzUserAudit"
    bool m_checkInfoAudit = false;     // "uploadCheckInfoAudit"
    std::string m_prefix;
    std::int32_t m_prefixCode = 0;
    lib::TIntList m_submitList;
    bool m_textMode = false;
    int m_setTaskCalls = 0;
    bool m_submitFailed = true;  // the failed-unit answer: submit (true) or skip
    bool m_askFailed = false;
    bool m_askUnitList = true;
    lib::TIntList m_changeLog;
    std::vector<TReportEntry> m_reports;
};

}  // namespace qs::packages
