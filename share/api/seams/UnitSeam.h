// What the report model uses of the reporting-units subsystem: the repair of a unit-list table before it
// opens, the unit-code format of a task, the log of unit-code changes and the deletion-mark cell of
// same-unit reports. That subsystem installs these into the App at start; without them a unit list opens
// as it is, a task has no code format, and log lines go nowhere.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qs::lib {
class IWaitWindow;
}

namespace qs::api {

class TDataCell;
class TReport;
class TTask;

// The unit-code format of a task ("@Id" and "@UpId" in its audit formula), section by section.
class IUseridFormat {
public:
    virtual ~IUseridFormat() = default;
    virtual bool IsDefined() const = 0;
    virtual int SectionCount() const = 0;
    virtual int SectionLength(int section) const = 0;
    virtual std::string SectionCode(int section) const = 0;
    virtual bool SectionHasCheckDigit(int section) const = 0;
    virtual std::string SectionNote(int section) const = 0;
};

struct TUnitServices {
    // Checks and upgrades the structure of a unit-list table before it is opened.
    std::function<void(const std::string& fileName, lib::IWaitWindow* progress)> FixUserListTable;
    // The unit-code format object of a task.
    std::function<std::unique_ptr<IUseridFormat>(TTask& task)> MakeUseridFormat;
    // Appends a line to the log of unit-code changes ("找不到", "已存在" lines).
    std::function<void(const std::string& text)> AddUpdateUserLog;
    // The data cell whose field is "DELTAG" (same-unit sheets), or nullptr.
    std::function<TDataCell*(TReport& report)> FindDelTagCell;
};

// The installed services, or nullptr.
const TUnitServices* UnitServices();

}  // namespace qs::api
