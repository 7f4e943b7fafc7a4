/*
 * Creates the formatted box class collection, installs it as the App's winkit seam, and registers
 * the check box classes with it.
 */
#include "winkit/Install.h"

#include "platform/base/Seam.h"
#include "share/api/seams/WinkitSeam.h"
#include "winkit/CheckBoxes.h"

#include <memory>

namespace qs::winkit {

void Install(App& app)
{
    RegisterCheckBoxClasses(
        InstallSeam<api::IWinkitSeam>(app, std::make_unique<api::TFormatedBoxClassCollection>()));
}

}  // namespace qs::winkit
