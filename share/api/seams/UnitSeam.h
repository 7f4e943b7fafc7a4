// What the report model uses of the reporting units (subsystem 8): the repair of a unit-list table before
// it opens, the unit-code format of a task, the log of unit-code changes and the deletion-mark cell of
// same-unit reports. Without it a unit list opens as it is, a task has no code format, and log lines go
// nowhere.
#pragma once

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

class IUnitSeam {
public:
    virtual ~IUnitSeam() = default;
    static IUnitSeam& Absent();

    // Checks and upgrades the structure of a unit-list table before it is opened.
    virtual void FixUserListTable(const std::string& fileName, lib::IWaitWindow* progress) = 0;
    // The unit-code format object of a task.
    virtual std::unique_ptr<IUseridFormat> MakeUseridFormat(TTask& task) = 0;
    // Appends a line to the log of unit-code changes ("找不到", "已存在" lines).
    virtual void AddUpdateUserLog(const std::string& text) = 0;
    // The data cell whose field is "DELTAG" (same-unit sheets), or nullptr.
    virtual TDataCell* FindDelTagCell(TReport& report) = 0;
};

class TAbsentUnitSeam : public IUnitSeam {
public:
    void FixUserListTable(const std::string&, lib::IWaitWindow*) override {}              // nothing
    std::unique_ptr<IUseridFormat> MakeUseridFormat(TTask&) override { return nullptr; }  // nullptr
    void AddUpdateUserLog(const std::string&) override {}                                 // nothing
    TDataCell* FindDelTagCell(TReport&) override { return nullptr; }                      // nullptr
};

}  // namespace qs::api
