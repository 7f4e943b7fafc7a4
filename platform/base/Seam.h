// Seams: how a subsystem plugs into the levels below it. A seam is an abstract interface `I...Seam`
// declared by the lower level together with its absent class, which gives the documented behaviour while
// the subsystem is missing (tests, tools, a program built without it). The subsystem installs its
// implementation into the App at start; callers reach the seam through Seam<I>(), which never fails.
#pragma once

#include "platform/base/App.h"

#include <memory>

namespace qs {

// Installs the implementation of seam I into the App (replacing one installed before) and returns it.
template <class I>
I& InstallSeam(App& app, std::unique_ptr<I> impl)
{
    return app.Install<I>(std::move(impl));
}

// The installed implementation of seam I; nullptr without an App or while none is installed.
template <class I>
I* FindSeam() noexcept
{
    return App::Exists() ? App::Instance().Find<I>() : nullptr;
}

template <class I>
bool SeamInstalled() noexcept
{
    return FindSeam<I>() != nullptr;
}

// The installed implementation of seam I, else its absent object (I::Absent(), a function-local static).
template <class I>
I& Seam()
{
    if (I* impl = FindSeam<I>()) return *impl;
    return I::Absent();
}

}  // namespace qs
