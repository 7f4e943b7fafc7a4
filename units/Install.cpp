#include "units/Install.h"

#include <memory>

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/seams/UnitSeam.h"
#include "units/UnitListRepair.h"

namespace qs::units {

namespace {

// The log of unit-code changes and the deletion-mark cell belong to later work: they keep the absent
// behaviour.
class TUnitSeam : public api::TAbsentUnitSeam {
public:
    void FixUserListTable(const std::string& fileName, lib::IWaitWindow* progress) override
    {
        units::FixUserListTable(fileName, progress);
    }
};

}  // namespace

void Install(App& app) { InstallSeam<api::IUnitSeam>(app, std::make_unique<TUnitSeam>()); }

}  // namespace qs::units
