// The value providers of the tree calculator: one per report, kept in a program-wide registry, reading
// cells of the current unit and period (the open report set in sheet mode, the information report's
// current record in table mode), earlier periods and other reports; and the context functions, which need
// the task, the unit or the data tables. A provider observes its report and task; when either goes the
// registry detaches it, and a provider still held after that raises a clear error instead of reading a
// freed object.
#pragma once

#include "formula/tree/Node.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::formula::tree {

class TRpfExpValueProviders;

class TExpValueProvider : public IValueProvider {
public:
    TExpValueProvider(TRpfExpValueProviders& owner, api::TReport& report);

    api::TDataCell* FindCell(const std::string& name) override;
    char CellType(api::TDataCell& cell) override;
    std::vector<std::string> ExpandRange(const std::string& range) override;
    TFuncImpl GetFunction(int id) override;
    std::shared_ptr<IValueProvider> GetReportProvider(const std::string& reportName) override;
    std::shared_ptr<IValueProvider> GetReportProviderForRows(const std::string& reportName) override;
    // Raises once the report or its task has gone.
    api::TReport& GetReport() override;
    void GetCellValue(api::TDataCell* cell, TValue& value) override;
    void GetPreCellValue(api::TDataCell* cell, int offset, TValue& value) override;
    // The value at the current key; the key is not used.
    void GetStoredCellValue(api::TDataCell* cell, const std::string& key, TValue& value) override;

    const api::TReport* Report() const { return m_report; }
    const api::TTask* Task() const { return m_task; }
    // Forgets the report and the task; every later request raises.
    void Detach();

    // A stored cell text as a value of the cell's type: empty gives null; dates from yyyymmdd; numbers
    // rounded to the cell's decimals.
    static void StoredToValue(api::TDataCell& cell, const std::string& stored, TValue& value);

private:
    TRpfExpValueProviders* m_owner;
    api::TReport* m_report;
    api::TTask* m_task;
};

class TRpfExpValueProviders {
public:
    using TProviderClass =
        std::function<std::shared_ptr<TExpValueProvider>(TRpfExpValueProviders& owner, api::TReport& report)>;

    TRpfExpValueProviders() = default;
    // Providers still held elsewhere are detached: they must not reach the registry or their reports.
    ~TRpfExpValueProviders() { ClearProviders(); }
    TRpfExpValueProviders(const TRpfExpValueProviders&) = delete;
    TRpfExpValueProviders& operator=(const TRpfExpValueProviders&) = delete;

    // The report's provider, made on first request with the registered class.
    std::shared_ptr<IValueProvider> GetProvider(api::TReport& report);
    // Detaches and drops every provider.
    void ClearProviders();
    // Detaches and drops the providers of the task's reports (the task closes) or of one report.
    void ForgetTask(const api::TTask* task);
    void ForgetReport(const api::TReport* report);
    // The class of the providers made from now on (an analysis subsystem's subclass); empty for the
    // standard one.
    void SetProviderClass(TProviderClass providerClass) { m_providerClass = std::move(providerClass); }
    int Count() const { return static_cast<int>(m_providers.size()); }

private:
    template <class Pred>
    void Drop(Pred pred);

    std::vector<std::shared_ptr<TExpValueProvider>> m_providers;
    TProviderClass m_providerClass;
};

// Made on first use, owned by the App.
TRpfExpValueProviders& GetRpfExpValueProviders();
// The registry when one was made; nullptr otherwise (nothing to forget).
TRpfExpValueProviders* FindRpfExpValueProviders() noexcept;

// The context function of id (the task, the unit, the data tables), asked before the tree's own table;
// nullptr for the ids it leaves to that table.
TFuncImpl FindContextFunction(int id);

}  // namespace qs::formula::tree
