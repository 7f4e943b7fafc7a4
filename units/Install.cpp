/*
 * Registers a unit seam whose overrides hand the model's requests to this subsystem: the repair of
 * unit lists, a unit-code format per task, lines for the shared update log, and the report's
 * "DELTAG" cell.
 */
#include "units/Install.h"

#include <memory>

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/report/Report.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/task/Task.h"
#include "units/BatchCodeChange.h"
#include "units/UnitListRepair.h"
#include "units/UseridFormat.h"

namespace qs::units {

namespace {

class TUnitSeam : public api::TAbsentUnitSeam {
public:
    void FixUserListTable(const std::string& fileName, lib::IWaitWindow* progress) override
    {
        units::FixUserListTable(fileName, progress);
    }
    // Each call makes a new format object bound to the given task.
    std::unique_ptr<api::IUseridFormat> MakeUseridFormat(api::TTask& task) override
    {
        return std::make_unique<TUseridFormat>(task);
    }
    // Lines go into the app's single UpdateUserLog, which RunBatchCodeChange clears and echoes per
    // dataset.
    void AddUpdateUserLog(const std::string& text) override { UpdateUserLog().Add(text); }
    // The mark column of the same-unit adjustment sheet.
    api::TDataCell* FindDelTagCell(api::TReport& report) override
    {
        return report.FindCellByFieldName("DELTAG");
    }
};

}  // namespace

void Install(App& app) { InstallSeam<api::IUnitSeam>(app, std::make_unique<TUnitSeam>()); }

}  // namespace qs::units
