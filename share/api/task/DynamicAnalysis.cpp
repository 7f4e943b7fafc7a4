#include "share/api/task/DynamicAnalysis.h"

#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"

namespace qs::api {

int TdynamicAnalyseObjs::IndexOfName(std::string_view name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (enc::SameText(m_items[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

const TdynamicAnalyseClass* TdynamicAnalyseClassCollection::FindByFile(const std::string& fileName) const
{
    for (const TdynamicAnalyseClass& cls : m_classes)
        if (cls.OwnsFile && cls.Make && cls.OwnsFile(fileName)) return &cls;
    return nullptr;
}

const TdynamicAnalyseClassCollection* DynamicAnalyseClasses()
{
    return App::Exists() ? App::Instance().Find<TdynamicAnalyseClassCollection>() : nullptr;
}

}  // namespace qs::api
