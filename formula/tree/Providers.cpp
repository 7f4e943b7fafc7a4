/*
 * Gives the tree calculator one value provider per report, kept by a registry that the App owns.
 * Each provider holds raw pointers to its report and that report's task, and every read goes
 * through GetReport, which raises once Detach has cleared them. The registry makes providers on
 * demand and reuses the one it already holds for a report. It detaches each provider it drops, so
 * a caller still holding a shared pointer gets an error instead of touching a gone report.
 * StoredToValue turns stored cell texts into typed values for the reading methods.
 */
#include "formula/tree/Providers.h"

#include "formula/CalcContext.h"
#include "formula/FormulaTools.h"
#include "formula/Texts.h"
#include "formula/tree/Funcimpl.h"
#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <cmath>

namespace qs::formula::tree {

TExpValueProvider::TExpValueProvider(TRpfExpValueProviders& owner, api::TReport& report)
    : m_owner(&owner), m_report(&report), m_task(report.Task)
{
}

api::TReport& TExpValueProvider::GetReport()
{
    // Detach leaves m_report null, and every reading method passes through here, so a held
    // provider fails with this message.
    if (!m_report) throw Exception(texts::kProviderClosed);
    return *m_report;
}

void TExpValueProvider::Detach()
{
    m_report = nullptr;
    m_task = nullptr;
}

api::TDataCell* TExpValueProvider::FindCell(const std::string& name)
{
    return GetReport().FindDataCell(name);
}

char TExpValueProvider::CellType(api::TDataCell& cell) { return cell.GetTypeChar(); }

std::vector<std::string> TExpValueProvider::ExpandRange(const std::string& range)
{
    api::TReport& report = GetReport();
    std::string text = range;
    // The report's own name is prefixed unless a "->" comes before the first colon: "A1:B2"
    // becomes "<report>->A1:B2", and so does "A1:Other->B2" because its arrow lies past the colon;
    // "Other->A1" with no colon keeps its own prefix.
    if (text.find("->") == std::string::npos || text.find("->") > text.find(':'))
        text = report.Name + "->" + text;
    std::vector<std::string> names;
    // The error names the range as the caller gave it, not the prefixed text.
    if (!ExpandRangeList(report, text, names, true)) throw Exception(texts::kCellObjNotFound + range);
    return names;
}

TFuncImpl TExpValueProvider::GetFunction(int id)
{
    // For the same id, a context function is used before the tree's own table.
    if (TFuncImpl context = FindContextFunction(id)) return context;
    return FindTreeFunction(id);
}

std::shared_ptr<IValueProvider> TExpValueProvider::GetReportProvider(const std::string& reportName)
{
    // Called only for its check, so a detached provider raises here rather than returning null.
    GetReport();
    api::TReport* other = m_task ? m_task->FindReport(reportName) : nullptr;
    // An unknown report or a missing task gives nullptr; a found report gets the registry's
    // provider, made on first request.
    return other ? m_owner->GetProvider(*other) : nullptr;
}

std::shared_ptr<IValueProvider> TExpValueProvider::GetReportProviderForRows(const std::string& reportName)
{
    return GetReportProvider(reportName);
}

void TExpValueProvider::StoredToValue(api::TDataCell& cell, const std::string& stored, TValue& value)
{
    // Both the empty text and the literal "NULL" read as null, whatever the cell type.
    if (stored.empty() || stored == "NULL") {
        value.SetNull(true);
        return;
    }
    switch (cell.GetTypeChar()) {
    case 'C':
    case 'M': value.SetString(stored); return;
    case 'D':
    case 'T': {
        lib::TDateTime date = 0;
        const auto part = [&](std::size_t pos, std::size_t len) {
            return lib::StrToIntRound(stored.size() > pos ? stored.substr(pos, len) : std::string(), 0);
        };
        // Needs at least eight characters in yyyymmdd form, e.g. "20240315" gives 2024, 3, 15; a
        // date that TryMakeDate rejects reads as null rather than raising.
        if (stored.size() < 8 || !lib::TryMakeDate(part(0, 4), part(4, 2), part(6, 2), date)) {
            value.SetNull(true);
            return;
        }
        value.SetDate(date);
        return;
    }
    case 'I':
    case 'N': {
        // Integer cells round to whole numbers; other numeric cells round to their Decimals, held
        // to 0..9. With 2 decimals, "3.14159" scales to 314.159, rounds to 314 and divides back to
        // 3.14; unparsable text reads as 0.
        const int decimals = cell.GetTypeChar() == 'I' ? 0 : std::clamp<int>(cell.Decimals, 0, 9);
        const long double scale = std::pow(10.0L, decimals);
        value.SetNumber(static_cast<long double>(RoundHalfAway(lib::StrToExtendedDef(stored, 0) * scale)) /
                        scale);
        return;
    }
    // Only "T", "t", "1" and "TRUE" are true; any other non-empty text is false.
    case 'L': value.SetBoolean(stored == "T" || stored == "t" || stored == "1" || stored == "TRUE"); return;
    default: value.SetNull(true);
    }
}

void TExpValueProvider::GetCellValue(api::TDataCell* cell, TValue& value)
{
    // Taken before the null-cell check, so a detached provider raises even for a null cell.
    api::TReport& report = GetReport();
    if (!cell) return value.SetNull(true), void();
    StoredToValue(*cell, TCalcContext(report).GetCellValue(*cell), value);
}

void TExpValueProvider::GetPreCellValue(api::TDataCell* cell, int offset, TValue& value)
{
    // Offset 0 is the current value; any other offset is passed negated to EarlierPeriodCellValue.
    if (offset == 0) return GetCellValue(cell, value);
    api::TReport& report = GetReport();
    if (!cell) return value.SetNull(true), void();
    StoredToValue(*cell, TCalcContext(report).EarlierPeriodCellValue(cell, -offset, false), value);
}

void TExpValueProvider::GetStoredCellValue(api::TDataCell* cell, const std::string&, TValue& value)
{
    api::TReport& report = GetReport();
    if (!cell) return value.SetNull(true), void();
    // Reads through EarlierPeriodCellValue with offset 0; the key argument is never looked at.
    StoredToValue(*cell, TCalcContext(report).EarlierPeriodCellValue(cell, 0, false), value);
}

// ---- the registry ----

std::shared_ptr<IValueProvider> TRpfExpValueProviders::GetProvider(api::TReport& report)
{
    // Linear search by report address, so a report keeps a single provider while it stays
    // registered.
    for (const auto& provider : m_providers)
        if (provider->Report() == &report) return provider;
    std::shared_ptr<TExpValueProvider> made =
        m_providerClass ? m_providerClass(*this, report) : std::make_shared<TExpValueProvider>(*this, report);
    m_providers.push_back(made);
    return made;
}

template <class Pred>
void TRpfExpValueProviders::Drop(Pred pred)
{
    // Each removed provider is detached first: shared pointers held elsewhere still point to a
    // live object, but it raises on use.
    std::erase_if(m_providers, [&](const std::shared_ptr<TExpValueProvider>& provider) {
        if (!pred(*provider)) return false;
        provider->Detach();
        return true;
    });
}

void TRpfExpValueProviders::ClearProviders()
{
    Drop([](const TExpValueProvider&) { return true; });
}

void TRpfExpValueProviders::ForgetTask(const api::TTask* task)
{
    // A null task drops nothing.
    if (task) Drop([&](const TExpValueProvider& provider) { return provider.Task() == task; });
}

void TRpfExpValueProviders::ForgetReport(const api::TReport* report)
{
    Drop([&](const TExpValueProvider& provider) { return provider.Report() == report; });
}

TRpfExpValueProviders& GetRpfExpValueProviders()
{
    return App::Instance().GetOrCreate<TRpfExpValueProviders>();
}

TRpfExpValueProviders* FindRpfExpValueProviders() noexcept
{
    // Never creates the App or the registry, so callers that only forget entries get nullptr when
    // nothing was made.
    return App::Exists() ? App::Instance().Find<TRpfExpValueProviders>() : nullptr;
}

}  // namespace qs::formula::tree
