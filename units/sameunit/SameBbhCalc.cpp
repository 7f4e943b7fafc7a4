/*
 * Finds the same base units across several report periods of one dataset and writes them into a
 * same-unit dataset. LoadPeriods opens the dataset's information table on a handle of its own and
 * reads each chosen period's base units into m_all. Find then moves the units present in every
 * period into m_exact (by full code) and m_suspected (by legal part, by name, or both), and drops
 * suspected matches whose filter values disagree. In both lists the units at index n of every
 * period form one match. ImportResults copies their records into the dataset's new information
 * table. The calls must come in the order LoadPeriods, Find, ImportResults, since each works on
 * the state the one before leaves.
 */
#include "units/sameunit/SameBbhCalc.h"

#include "units/sameunit/Texts.h"

#include "units/datasets/DatasetFolders.h"

#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <unordered_map>

namespace qs::units::sameunit {

namespace tf = api::taskfolder;

namespace {

// A code's legal-person part starts at its seventh character. Messages are pumped once every 256
// progress steps.
constexpr std::size_t kLegalStart = 6;
constexpr int kMessagesEvery = 256;

// The information table of a dataset, opened on a handle of its own; nullptr when the dataset or the table
// is missing (nothing is made).
std::unique_ptr<api::TRpDataset> OpenInfoTable(api::TTask& task, api::TReport& xxb, const std::string& dataset)
{
    // An invalid folder name or a missing dataset gives nullptr before anything is opened.
    if (!datasets::IsDatasetFolderName(dataset) || !datasets::DatasetExists(task, dataset)) return nullptr;
    return OpenInfoTableIn(xxb, datasets::DatasetFolder(task, dataset) + "/");
}

// The sheet mode off while filters read the tables, restored on every exit.
class TTableMode {
public:
    // Saves the sheet-mode switch and turns it off; the destructor puts the saved value back.
    TTableMode() : m_saved(api::CalcSwitches().SheetModeFlag) { api::CalcSwitches().SheetModeFlag = false; }
    ~TTableMode() { api::CalcSwitches().SheetModeFlag = m_saved; }
    TTableMode(const TTableMode&) = delete;
    TTableMode& operator=(const TTableMode&) = delete;

private:
    bool m_saved;
};

// The information report reads its cells from its main table: for the evaluation that is the searched
// dataset's table, whatever dataset the main window shows; swapped back on every exit.
class TReadFrom {
public:
    // Swaps the two owners, so for the object's lifetime the caller's pointer holds the report's
    // own main table. Anything the caller needs from its table has to be taken before the swap.
    TReadFrom(api::TReport& report, std::unique_ptr<api::TRpDataset>& table)
        : m_report(report), m_table(table)
    {
        std::swap(m_report.MainTable, m_table);
    }
    ~TReadFrom() { std::swap(m_report.MainTable, m_table); }
    TReadFrom(const TReadFrom&) = delete;
    TReadFrom& operator=(const TReadFrom&) = delete;

private:
    api::TReport& m_report;
    std::unique_ptr<api::TRpDataset>& m_table;
};

}  // namespace

std::unique_ptr<api::TRpDataset> OpenInfoTableIn(api::TReport& xxb, const std::string& folder)
{
    // The file is the report's name with the table extension inside the given folder; without it
    // the result is nullptr.
    const std::string file = fs::SafeJoin(folder, xxb.Name + std::string(tf::kTableExt));
    if (!fs::FileExists(fs::Resolve(file))) return nullptr;
    auto table = std::make_unique<api::TRpDataset>();
    // Opening the dataset must not change the report's current table, so it is restored when this
    // scope ends.
    api::TKeepCurrentTable keep(xxb);
    xxb.OpenDataset(*table, file, false);
    return table;
}

std::string LegalPart(const std::string& code)
{
    // Example: "37010212345" gives "12345"; a code of six characters or fewer gives "".
    return code.size() > kLegalStart ? code.substr(kLegalStart) : std::string();
}

TSameBbhCalcFactory::TSameBbhCalcFactory(api::TTask& task, TSameBbhOption& option, lib::IProgress* progress)
    : m_task(task), m_option(option), m_progress(progress)
{
}

TSameBbhCalcFactory::~TSameBbhCalcFactory() = default;

// Each phase restarts the bar at zero and writes a blank line to the log, then its log text if it
// has one.
void TSameBbhCalcFactory::StartPhase(const std::string& log, const std::string& hint, int max)
{
    if (!m_progress) return;
    m_progress->SetRange(0, max, 1, 0);
    m_progress->SetPosition(0, 0);
    m_progress->AddMessage("");
    if (!log.empty()) m_progress->AddMessage(log);
    m_progress->SetHint(hint);
}

void TSameBbhCalcFactory::Step()
{
    if (!m_progress) return;
    m_progress->StepIt(0);
    // m_steps runs on across phases, so messages are pumped every 256th step overall, not per
    // phase.
    if (++m_steps % kMessagesEvery == 0) m_progress->ProcessMessages();
    m_progress->CheckCancel();
}

void TSameBbhCalcFactory::EndPhase(const std::string& log)
{
    if (!m_progress) return;
    m_progress->SetHint(texts::kDone);
    m_progress->AddMessage(log);
    m_progress->CheckCancel();
    // The bar is filled to its maximum even when a phase took fewer steps.
    m_progress->SetPosition(m_progress->GetMax(0), 0);
}

xbase::Table& TSameBbhCalcFactory::SourceTable()
{
    // Throws kCannotOpenDataset while no source table is open, so every phase stops before working
    // on a missing table.
    if (!m_source || !m_source->Table()) throw Exception(texts::kCannotOpenDataset);
    return *m_source->Table();
}

void TSameBbhCalcFactory::LoadPeriods()
{
    api::TReport* xxb = m_task.GetXxbReport();
    m_source = xxb ? OpenInfoTable(m_task, *xxb, m_option.Dataset) : nullptr;
    // Called only for its check: a dataset that cannot be opened stops the load here.
    SourceTable();
    // The option's periods are sorted and deduplicated in place. The three lists are built in that
    // order, so the last entry is the latest period in sort order.
    std::sort(m_option.Periods.begin(), m_option.Periods.end());
    m_option.Periods.erase(std::unique(m_option.Periods.begin(), m_option.Periods.end()),
                           m_option.Periods.end());
    m_all.clear();
    m_exact.clear();
    m_suspected.clear();
    for (const std::string& period : m_option.Periods) {
        m_all.push_back({{}, period});
        m_exact.push_back({{}, period});
        m_suspected.push_back({{}, period});
        LoadPeriod(m_all.back());
    }
}

void TSameBbhCalcFactory::LoadPeriod(TBbqUsers& period)
{
    std::string shown = period.Period;
    // Dashes are left out only in the text shown; the lookup uses the period as given.
    std::erase(shown, '-');
    StartPhase(texts::kScanning + shown, texts::kScanning + shown);
    xbase::Table& table = SourceTable();
    // The period's records through the table's read-ahead, not a seek each.
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    // Without a selected index the period keeps no units and takes part in no match.
    if (index && index->Selected())
        index->ForEachRecord(api::PadBbq(period.Period), [&] {
            if (api::RecGetBtype(table) == "0")
                period.Users.push_back(
                    {api::RecGetUserid(table), "0", api::RecGetUsername(table), table.RecNo(), {}});
            Step();
            return true;
        });
    EndPhase(texts::kScanDone + std::to_string(period.Users.size()) + texts::kUnitsEnd);
}

void TSameBbhCalcFactory::Find()
{
    // The exact match runs first and takes its units out of m_all, so the legal-code and name
    // matches see only what is left. Both of those add to m_suspected.
    FindExact();
    if (m_option.ByLegalCode) FindByLegalCode();
    if (m_option.ByName) FindByName();
    ApplyFilters();
    if (m_progress) m_progress->SetHint(texts::kFindDone);
}

template <class Key>
void TSameBbhCalcFactory::Match(TSameBbqUsers& result, TWalk walk, Key key)
{
    const std::size_t periods = m_all.size();
    // With fewer than two periods nothing is matched and every unit stays in m_all.
    if (periods < 2) return;
    // Every period's units sorted by key (units without a key last); equal keys lie together, and each
    // period's index gives the range of a key and how far it has been taken.
    struct TRange {
        std::size_t Next, End;
    };
    std::vector<std::vector<std::optional<std::string>>> keys(periods);
    std::vector<std::unordered_map<std::string, TRange>> index(periods);
    for (std::size_t p = 0; p < periods; ++p) {
        std::vector<TUser>& users = m_all[p].Users;
        std::vector<std::pair<std::optional<std::string>, std::size_t>> order;
        order.reserve(users.size());
        for (std::size_t i = 0; i < users.size(); ++i) order.emplace_back(key(users[i]), i);
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            // Keyed units come before units with no key, so the index loop below can stop at the
            // first unit without one.
            if (a.first.has_value() != b.first.has_value()) return a.first.has_value();
            return a.first.has_value() && *a.first < *b.first;
        });
        std::vector<TUser> sorted;
        sorted.reserve(users.size());
        keys[p].reserve(users.size());
        for (auto& [k, i] : order) {
            sorted.push_back(std::move(users[i]));
            keys[p].push_back(std::move(k));
        }
        users = std::move(sorted);
        for (std::size_t i = 0; i < keys[p].size() && keys[p][i]; ++i) {
            // A key seen again only pushes out the end of its range, which works because equal
            // keys lie side by side after the sort.
            auto [it, added] = index[p].try_emplace(*keys[p][i], TRange{i, i + 1});
            if (!added) it->second.End = i + 1;
        }
    }

    // Latest walks the last period in the sorted order and Earliest the first; the walked period's
    // order decides which duplicate takes which partner.
    const std::size_t walked = walk == TWalk::Latest ? periods - 1 : 0;
    std::vector<std::vector<bool>> taken(periods);
    for (std::size_t p = 0; p < periods; ++p) taken[p].assign(m_all[p].Users.size(), false);
    std::vector<std::vector<std::size_t>> matches;  // per match: the unit's index in each period
    std::vector<TRange*> hits(periods);
    // Example with two periods walking the later one: later codes X, X, Y and earlier codes X, Y,
    // Y. The first X takes the earlier X. The second X finds its range used up and is skipped. Y
    // takes the first earlier Y. Two matches result.
    for (std::size_t i = 0; i < keys[walked].size(); ++i) {
        Step();
        if (!keys[walked][i]) continue;
        bool all = true;
        for (std::size_t p = 0; p < periods && all; ++p) {
            if (p == walked) continue;
            auto it = index[p].find(*keys[walked][i]);
            // Next < End makes sure a unit already taken by an earlier match is not taken again.
            all = it != index[p].end() && it->second.Next < it->second.End;
            hits[p] = all ? &it->second : nullptr;
        }
        if (!all) continue;
        std::vector<std::size_t>& match = matches.emplace_back(periods);
        for (std::size_t p = 0; p < periods; ++p) {
            match[p] = p == walked ? i : hits[p]->Next++;
            taken[p][match[p]] = true;
        }
    }
    // Units are moved out only after all matching, because the match indices point into m_all and
    // must stay valid until then.
    for (const std::vector<std::size_t>& match : matches)
        for (std::size_t p = 0; p < periods; ++p)
            result[p].Users.push_back(std::move(m_all[p].Users[match[p]]));
    for (std::size_t p = 0; p < periods; ++p) {
        std::vector<TUser> left;
        left.reserve(m_all[p].Users.size() - matches.size());
        for (std::size_t i = 0; i < m_all[p].Users.size(); ++i)
            if (!taken[p][i]) left.push_back(std::move(m_all[p].Users[i]));
        m_all[p].Users = std::move(left);
    }
}

void TSameBbhCalcFactory::FindExact()
{
    StartPhase(texts::kCalcExactLog, texts::kCalcExactHint);
    // The key is the full code, so every unit has one.
    Match(m_exact, TWalk::Latest, [](const TUser& u) { return std::optional<std::string>(u.Code); });
    EndPhase(texts::kCalcDone + std::to_string(m_exact.empty() ? 0 : m_exact.front().Users.size()) +
             texts::kUnitsEnd);
}

void TSameBbhCalcFactory::FindByLegalCode()
{
    StartPhase(texts::kLegalLog, texts::kLegalHint);
    // A scope of zero or less is treated as no scope.
    const std::size_t scope = m_option.Scope > 0 ? static_cast<std::size_t>(m_option.Scope) : 0;
    // A code without a legal-person part would match every other such code: those units are left out.
    m_shortCodes = 0;
    for (const TBbqUsers& period : m_all)
        for (const TUser& u : period.Users)
            if (u.Code.size() <= kLegalStart) ++m_shortCodes;
    Match(m_suspected, TWalk::Earliest, [scope](const TUser& u) -> std::optional<std::string> {
        if (u.Code.size() <= kLegalStart) return std::nullopt;
        std::string k = u.Code.substr(kLegalStart);
        // With a scope, the first scope characters of the code must also agree. The '\0' keeps the
        // two parts from running together. Example: scope 4 and code "370102ABC" give "ABC", '\0',
        // "3701".
        if (scope > 0) k.append(1, '\0').append(u.Code.substr(0, scope));
        return k;
    });
    if (m_progress && m_shortCodes > 0)
        m_progress->AddMessage(texts::kShortCodesBefore + std::to_string(m_shortCodes) + texts::kUnitsEnd);
    EndPhase(texts::kScanDone + std::to_string(m_suspected.empty() ? 0 : m_suspected.front().Users.size()) +
             texts::kUnitsEnd);
}

void TSameBbhCalcFactory::FindByName()
{
    StartPhase(texts::kNameLog, texts::kNameHint);
    // Names are compared as plain strings, so a difference in case means no match.
    Match(m_suspected, TWalk::Latest, [](const TUser& u) { return std::optional<std::string>(u.Name); });
    EndPhase(texts::kScanDone + std::to_string(m_suspected.empty() ? 0 : m_suspected.front().Users.size()) +
             texts::kUnitsEnd);
}

void TSameBbhCalcFactory::EvaluateFilters()
{
    std::size_t count = 0;
    for (const TBbqUsers& period : m_suspected) count += period.Users.size();
    // Each suspected unit of every period is one step.
    StartPhase(texts::kEvalFilters, texts::kEvalFilters, static_cast<int>(count));
    api::TReport* xxb = m_task.GetXxbReport();
    xbase::Table& table = SourceTable();
    // The order matters. The table reference and CurrentTable are taken before TReadFrom swaps
    // m_source with the report's main table. On exit the swap is undone first, then the current
    // table and the sheet mode are restored.
    TTableMode tableMode;
    api::TKeepCurrentTable keep(*xxb);
    xxb->CurrentTable = m_source.get();
    TReadFrom readFrom(*xxb, m_source);
    TSameBbhFilters& filters = m_option.Filters;
    for (TBbqUsers& period : m_suspected)
        for (TUser& u : period.Users) {
            Step();
            // A unit whose record cannot be reached keeps empty Values, which agree below counts
            // as a failure.
            if (api::DbfGoRecord(table, u.RecNo) <= 0) continue;
            u.Values.resize(filters.Count());
            for (std::size_t f = 0; f < filters.Count(); ++f) {
                u.Values[f].Current = filters[f].Current->Evaluate();
                u.Values[f].Previous = filters[f].Previous->Evaluate();
            }
        }
    EndPhase(texts::kCalcDone + std::to_string(count) + texts::kUnitsEnd);
}

void TSameBbhCalcFactory::ApplyFilters()
{
    const TSameBbhFilters& filters = m_option.Filters;
    // Nothing is filtered without filters or with fewer than two periods.
    if (filters.Empty() || m_suspected.size() < 2) return;
    EvaluateFilters();
    std::size_t count = 0;
    for (const TBbqUsers& period : m_suspected) count += period.Users.size();
    StartPhase(texts::kFilterLog, texts::kFilterHint, static_cast<int>(count));
    auto agree = [&](const TUser& earlier, const TUser& later) {
        // A unit whose record was not found has no values to confirm it with.
        if (earlier.Values.size() != filters.Count() || later.Values.size() != filters.Count()) return false;
        for (std::size_t f = 0; f < filters.Count(); ++f)
            if (!FilterAgrees(earlier.Values[f], later.Values[f], filters[f].Tolerance)) return false;
        return true;
    };
    // Match n is dropped as soon as the first period's unit n disagrees with unit n of any later
    // period. Dropping then removes that match from every period, so the lists stay aligned by
    // index.
    std::vector<bool> dropped(m_suspected.front().Users.size(), false);
    for (std::size_t n = m_suspected.front().Users.size(); n-- > 0;)
        for (std::size_t p = 1; p < m_suspected.size(); ++p) {
            Step();
            if (!agree(m_suspected.front().Users[n], m_suspected[p].Users[n])) {
                dropped[n] = true;
                break;
            }
        }
    for (TBbqUsers& period : m_suspected) {
        std::size_t i = 0;
        // The counter i follows the positions in each period's list, so index n is erased in every
        // period alike.
        std::erase_if(period.Users, [&](const TUser&) { return dropped[i++]; });
    }
    EndPhase(texts::kScanFound + std::to_string(m_suspected.front().Users.size()) + texts::kUnitsEnd);
}

void TSameBbhCalcFactory::ImportResults(const std::string& sameUnitDataset)
{
    api::TReport* xxb = m_task.GetXxbReport();
    // Called only for its check that the source table is open.
    SourceTable();
    const std::string dataDir = m_task.GetDataPath();
    if (!xxb || !datasets::IsDatasetFolderName(sameUnitDataset))
        throw Exception(texts::kNoSameUnitDatasetBefore + sameUnitDataset);
    datasets::RecoverDatasetFolder(dataDir, sameUnitDataset);
    // The table opened here only shows that the dataset has an information table; it is released
    // again at once.
    if (!OpenInfoTable(m_task, *xxb, sameUnitDataset))
        throw Exception(texts::kNoSameUnitDatasetBefore + sameUnitDataset);

    // The new table is written in a work folder beside the dataset and takes its place when complete.
    const std::string folder = datasets::DatasetFolder(m_task, sameUnitDataset);
    datasets::TDatasetReplacement replacement(dataDir, sameUnitDataset);
    if (m_progress) m_progress->SetHint(texts::kInitDataset);
    // The dataset's other files are copied into the work folder as they are; only the information
    // table is built anew.
    datasets::CopyDatasetFilesExcept(folder, replacement.Folder(), {xxb->Name});
    api::TRpDataset target;
    {
        api::TKeepCurrentTable keep(*xxb);
        // The new table is made with the report's current table restored after the creation.
        xxb->CreateDataTable(target, replacement.Folder() + xxb->Name + std::string(tf::kTableExt));
    }
    if (m_progress) m_progress->SetHint(texts::kInitDone);
    if (m_progress) m_progress->SetHint(texts::kImportExact);
    // Exact matches are written before suspected ones.
    Import(*target.Table(), m_exact);
    if (m_progress) m_progress->SetHint(texts::kImportSuspected);
    Import(*target.Table(), m_suspected);
    // The target is closed before the dataset's tables are closed and the work folder takes the
    // dataset's place.
    target.Close();
    datasets::TClosedDatasetTables closed(m_task, folder, {});
    replacement.Commit();
}

// Every period's unit j gets the code of the last period's unit j, so all records of one match
// carry the latest code. Units whose source record cannot be reached are skipped but still step
// the progress.
void TSameBbhCalcFactory::Import(xbase::Table& target, const TSameBbqUsers& result)
{
    if (result.empty()) return;
    const std::vector<TUser>& latest = result.back().Users;
    if (m_progress) {
        m_progress->SetRange(1, static_cast<int>(std::max<std::size_t>(1, result.size() * latest.size())), 1,
                             0);
        m_progress->SetPosition(1, 0);
    }
    xbase::Table& source = SourceTable();
    for (const TBbqUsers& period : result)
        for (std::size_t j = 0; j < period.Users.size(); ++j) {
            if (api::DbfGoRecord(source, period.Users[j].RecNo) > 0) {
                api::AppendCopyOfRecord(target, source);
                api::RecSetUserid(target, latest[j].Code);
                if (int rc = target.Flush()) {
                    // The engine's error code is taken before throwing, so the error does not stay
                    // pending on the engine.
                    target.GetEngine().TakeErrorCode();
                    throw xbase::XbaseError(rc, api::texts::kWriteRecordFailed + target.Path());
                }
            }
            Step();
        }
    if (m_progress) {
        m_progress->SetHint(texts::kDone);
        m_progress->SetRange(1, 2, 1, 0);
        m_progress->SetPosition(2, 0);
    }
}

}  // namespace qs::units::sameunit
