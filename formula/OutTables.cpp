#include "formula/OutTables.h"

#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/PeriodLists.h"

#include <algorithm>

namespace qs::formula {

xbase::Table& TOutTable::Table() const { return *Dataset->Table(); }

const std::vector<std::string>& TOutTable::PeriodList(int bbqType)
{
    if (!PeriodsRead) {
        api::TTablePosition keep(Table(), api::kMainIndexTag);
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
    const std::string key = enc::AsciiUpper(fs::Resolve(fileName));
    if (auto found = m_tables.find(key); found != m_tables.end()) return *found->second;
    auto entry = std::make_unique<TOutTable>();
    entry->Dataset = std::make_unique<api::TRpDataset>();
    entry->Dataset->FileNameOverride = fileName;
    entry->Dataset->Open();
    entry->Dataset->SetTag(api::kMainIndexTag);
    entry->Planar = entry->Table().FieldByName("ISHJ") != nullptr;
    return *m_tables.emplace(key, std::move(entry)).first->second;
}

TOutTableCollection& GetOutTableCollection()
{
    // The data module first, so that the App destroys the collection's tables before their engine.
    api::dm();
    return App::Instance().GetOrCreate<TOutTableCollection>();
}

}  // namespace qs::formula
