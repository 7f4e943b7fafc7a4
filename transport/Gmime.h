// What the mail code shares of GMime: its one start-up and owning pointers for its objects.
#pragma once

#include <gmime/gmime.h>

#include <memory>

namespace qs::transport::gmime {

void Init();

template <class T>
struct TUnref {
    void operator()(T* object) const
    {
        if (object) g_object_unref(object);
    }
};
template <class T>
using TPtr = std::unique_ptr<T, TUnref<T>>;

inline GMimeObject* AsObject(void* object) { return static_cast<GMimeObject*>(object); }

// Whether a GObject is of the type (the library's checking macros cast in C style).
inline bool IsA(void* object, GType type)
{
    return object && g_type_check_instance_is_a(static_cast<GTypeInstance*>(object), type);
}

}  // namespace qs::transport::gmime
