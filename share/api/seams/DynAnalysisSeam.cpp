/*
 * Keeps the registry of dynamic-analysis classes. Absent()'s shared instance raises on Register
 * and finds nothing. TdynamicAnalyseClassCollection owns the classes it is given, in registration
 * order, and FindByFile returns the first class that claims a file.
 */
#include "share/api/seams/DynAnalysisSeam.h"

#include "platform/base/Error.h"
#include "share/api/task/DynamicAnalysis.h"

namespace qs::api {

IDynAnalysisSeam& IDynAnalysisSeam::Absent()
{
    static TAbsentDynAnalysisSeam absent;
    return absent;
}

void TAbsentDynAnalysisSeam::Register(std::unique_ptr<IDynamicAnalyseClass> /*cls*/)
{
    throw Exception("dynamic-analysis classes registered with no collection installed");
}

void TdynamicAnalyseClassCollection::Register(std::unique_ptr<IDynamicAnalyseClass> cls)
{
    // A null class is dropped without error.
    if (cls) m_classes.push_back(std::move(cls));
}

const IDynamicAnalyseClass* TdynamicAnalyseClassCollection::FindByFile(const std::string& fileName) const
{
    // The first match wins, so an earlier class that claims a file hides any later one.
    for (const auto& cls : m_classes)
        if (cls->OwnsFile(fileName)) return cls.get();
    return nullptr;
}

}  // namespace qs::api
