/*
 * Holds the App-wide registry of formatted-box classes. Register appends owned classes in order,
 * and FindClass returns the first class that accepts a cell. FormatedBoxClasses creates the
 * collection in the App on its first call. FindFormatedBoxClasses only looks, giving nullptr when
 * there is no App or no collection.
 */
#include "share/api/seams/FormatedBox.h"

#include "platform/base/App.h"

namespace qs::api {

void TFormatedBoxClassCollection::Register(std::unique_ptr<IFormatedBoxClass> boxClass)
{
    // Null classes are ignored.
    if (boxClass) m_classes.push_back(std::move(boxClass));
}

const IFormatedBoxClass* TFormatedBoxClassCollection::FindClass(const TDataCell& cell) const
{
    for (const auto& boxClass : m_classes)
        if (boxClass->Accepts(cell)) return boxClass.get();
    return nullptr;
}

TFormatedBoxClassCollection& FormatedBoxClasses()
{
    return App::Instance().GetOrCreate<TFormatedBoxClassCollection>();
}

const TFormatedBoxClassCollection* FindFormatedBoxClasses()
{
    // Checks App::Exists first, so it is usable when no App is running.
    return App::Exists() ? App::Instance().Find<TFormatedBoxClassCollection>() : nullptr;
}

}  // namespace qs::api
