// The submit driver that the submit wizard and the enterprise-list dispatch make: it forwards to a
// server-data-file driver that it makes itself, normalises its exceptions, reads object cells raw while
// a package for the report server is written, and writes a version 3.0 package itself when no wrapped
// driver wrote one.
#pragma once

#include "packages/CustomSubmit.h"
#include "packages/DataPackage3.h"

namespace qs::packages::uDefaultSubmit {

// The units of the fallback package, read through the information report's cursor.
class TBmlistBbhIterator : public TRecNoIterator {
public:
    // "can not go to bookmark" when a record cannot be reached.
    TBmlistBbhIterator(TCreateKey key, const lib::TIntList& units, lib::TIntfPtr<api::IRpReportData> data);
};

class TDefaultCustomSubmit : public lib::TMyInterfacedObject, public ICustomSubmit {
public:
    // withWrapped false makes a driver without a wrapped one (it then writes version 3.0 packages only).
    explicit TDefaultCustomSubmit(TCreateKey key, bool withWrapped = true);

    void SetTask(lib::TIntfPtr<api::ITask> task) override;
    void AdjustUserScope(int& scope, bool& passPage) override;
    void SetSubmitUsers(const lib::TIntList& units) override;
    void SetUpLoadOption(int scope) override;
    void ProposeFileName(std::string& name, bool& fixed) override;
    void GetPackageFormat(int& format, bool& fixed) override;
    void AdjustWay(int way, bool& passPage) override;
    bool IsWayEnabled(int way) override;
    void Idle() override {}
    bool AcceptUnit(const std::string& bbq, const std::string& id, const std::string& name,
                    const std::string& upid, const std::string& btype) override;
    bool MakePackage(const lib::TIntList& units, lib::TIntfPtr<lib::IProgress> progress,
                     const std::string& fileName) override;
    void SetExtraOption(const std::string& text) override;
    void SetValueFilter(TValueFilter filter) override { m_valueFilter = std::move(filter); }

    // The way the user chose (TSubmitWay); the wizard sets it.
    std::uint8_t Way = kWayDisk;

    ICustomSubmit* Wrapped() const noexcept { return m_wrapped.Get(); }

private:
    void WritePackage3(const lib::TIntList& units, const lib::TIntfPtr<lib::IProgress>& progress,
                       const std::string& fileName);

    lib::TIntfPtr<ICustomSubmit> m_wrapped;
    lib::TIntfPtr<api::ITask> m_task;
    int m_scope = 0;
    TValueFilter m_valueFilter;
};

}  // namespace qs::packages::uDefaultSubmit
