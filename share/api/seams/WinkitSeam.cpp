/*
 * Provides the fallback window-kit seam, which refuses box classes, and the installed collection,
 * which keeps them in registration order.
 */
#include "share/api/seams/WinkitSeam.h"

#include "platform/base/Error.h"

namespace qs::api {

IWinkitSeam& IWinkitSeam::Absent()
{
    static TAbsentWinkitSeam absent;
    return absent;
}

void TAbsentWinkitSeam::RegisterFormatedBoxClass(std::unique_ptr<IFormatedBoxClass> /*boxClass*/)
{
    throw Exception("formatted box classes registered with no window kit installed");
}

void TFormatedBoxClassCollection::RegisterFormatedBoxClass(std::unique_ptr<IFormatedBoxClass> boxClass)
{
    // A null class is dropped without error.
    if (boxClass) m_classes.push_back(std::move(boxClass));
}

const IFormatedBoxClass* TFormatedBoxClassCollection::FindFormatedBoxClass(const TDataCell& cell) const
{
    // A linear scan in which the earliest registered accepting class wins.
    for (const auto& boxClass : m_classes)
        if (boxClass->Accepts(cell)) return boxClass.get();
    return nullptr;
}

}  // namespace qs::api
