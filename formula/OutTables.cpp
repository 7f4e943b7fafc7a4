/*
 * Keeps one open report data table per file, keyed by the resolved, upper-cased name, from first
 * request until Clear or CloseFolder removes it. GetOutTable always opens a dataset of its own and
 * sets the main index tag. FindOrOpen first borrows an active table that a report of the given
 * task already has over the file; otherwise it opens one and sets the main index only where it
 * exists. Both record at open whether the table has an ISHJ field.
 */
#include "formula/OutTables.h"

#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/PeriodLists.h"
#include "share/api/task/Task.h"

#include <algorithm>

namespace qs::formula {

namespace {

// Resolving the path and upper-casing ASCII lets two spellings of one file share an entry.
std::string OutTableKey(const std::string& fileName) { return enc::AsciiUpper(fs::Resolve(fileName)); }

// The report table of the open task whose current file is that one.
api::TRpDataset* FindOpenReportTable(api::TTask* task, const std::string& key)
{
    if (!task) return nullptr;
    for (api::TReportItem& item : task->Reports) {
        api::TReport* report = item.Object.get();
        if (!report) continue;
        // A report's current table is preferred to its main table, so the table borrowed is
        // whichever one is current at lookup.
        api::TRpDataset* table = report->CurrentTable ? report->CurrentTable : report->MainTable.get();
        // Only active tables are compared, and the first matching report in the task's order wins.
        if (table && table->Active() && OutTableKey(table->FileNameOverride) == key) return table;
    }
    return nullptr;
}

}  // namespace

xbase::Table& TOutTable::Table() const { return *Data().Table(); }

const std::vector<std::string>& TOutTable::PeriodList(int bbqType)
{
    if (!PeriodsRead) {
        api::TTablePosition keep(Table(), api::kMainIndexTag);
        // Periods are collected once, in the kind given on the first call. A later call with
        // another bbqType still gets that first list.
        api::CollectTableBbqs(bbqType, Table(), Periods, false);
        std::sort(Periods.begin(), Periods.end());
        PeriodsRead = true;
    }
    return Periods;
}

TOutTableCollection::TOutTableCollection() = default;
TOutTableCollection::~TOutTableCollection() = default;

TOutTable& TOutTableCollection::GetOutTable(const std::string& fileName)
{
    const std::string key = OutTableKey(fileName);
    // A cached entry is returned however it was created, including one FindOrOpen borrowed.
    if (auto found = m_tables.find(key); found != m_tables.end()) return *found->second;
    auto entry = std::make_unique<TOutTable>();
    entry->Dataset = std::make_unique<api::TRpDataset>();
    entry->Dataset->FileNameOverride = fileName;
    entry->Dataset->Open();
    entry->Dataset->SetTag(api::kMainIndexTag);
    entry->Planar = entry->Table().FieldByName("ISHJ") != nullptr;
    return *m_tables.emplace(key, std::move(entry)).first->second;
}

void TOutTableCollection::Clear() { m_tables.clear(); }

TOutTable& TOutTableCollection::FindOrOpen(const std::string& fileName, api::TTask* task)
{
    const std::string key = OutTableKey(fileName);
    if (auto found = m_tables.find(key); found != m_tables.end()) return *found->second;
    auto entry = std::make_unique<TOutTable>();
    entry->Borrowed = FindOpenReportTable(task, key);
    if (!entry->Borrowed) {
        entry->Dataset = std::make_unique<api::TRpDataset>();
        entry->Dataset->FileNameOverride = fileName;
        entry->Dataset->Open();
        // The tag is set only where the index and the tag both exist; otherwise the table stays as
        // it was opened.
        if (entry->Dataset->Index() && entry->Dataset->Index()->FindTag(api::kMainIndexTag))
            entry->Dataset->SetTag(api::kMainIndexTag);
    }
    entry->Planar = entry->Table().FieldByName("ISHJ") != nullptr;
    return *m_tables.emplace(key, std::move(entry)).first->second;
}

void TOutTableCollection::CloseFolder(const std::string& folder)
{
    std::string prefix = enc::AsciiUpper(fs::Resolve(folder));
    // The trailing slash keeps "/DATA/A" from matching entries under "/DATA/AB/".
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    // Erasing destroys owned datasets; a borrowed entry only drops its pointer, and the report
    // keeps its table.
    std::erase_if(m_tables, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

TOutTableCollection& GetOutTableCollection()
{
    // The data module first, so that the App destroys the collection's tables before their engine.
    api::dm();
    return App::Instance().GetOrCreate<TOutTableCollection>();
}

}  // namespace qs::formula
