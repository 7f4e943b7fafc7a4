#include "lib/class/uInterface.h"

namespace qs::lib {

std::int32_t TMyInterfacedObject::_AddRef() noexcept { return ++m_refCount; }

std::int32_t TMyInterfacedObject::_Release() noexcept
{
    const std::int32_t count = --m_refCount;
    if (count == 0 && m_autoFree) delete this;
    return count;
}

void TMyInterfacedObject::TManualDeleter::operator()(TMyInterfacedObject* object) const noexcept
{
    // An owner that goes while references remain hands the object to them: the last one frees it,
    // and no reference is left pointing at freed memory.
    if (object->m_refCount.load() == 0) {
        delete object;
    } else {
        object->m_autoFree = true;
    }
}

TMyInterfacedObject* ObjectOfInterface(IInterface* intf) noexcept
{
    auto* my = dynamic_cast<IMyObject*>(intf);
    return my ? my->GetObject() : nullptr;
}

void FreeInterfacedObject(TMyInterfacedObject* object)
{
    if (!object) return;
    if (object->RefCount() != 0)
        throw EAssertionFailed("TMyInterfacedObject(obj).refcount=0 (lib\\class\\uInterface)");
    delete object;
}

}  // namespace qs::lib
