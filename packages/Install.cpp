/*
 * Registers a TPackageSeam as the app's package seam, which is the one thing this subsystem
 * installs.
 */
#include "packages/Install.h"

#include "packages/StructureHash.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"

#include <memory>

namespace qs::packages {

void Install(App& app) { InstallSeam<api::IPackageSeam>(app, std::make_unique<TPackageSeam>()); }

}  // namespace qs::packages
