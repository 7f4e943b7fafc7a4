/*
 * Decides which values of a return list count as return notes and builds the cell handler that
 * keeps every other value out of a load. The task-based handler reads the backup cell names and
 * the information table's name from the task, then defers to the value-based one. LoadBackDataFile
 * validates the name, lets the driver confirm the file is a package and loads it, reporting
 * progress.
 */
#include "packages/BackData.h"

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "packages/LoadDriver.h"
#include "packages/Texts.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/task/Task.h"

#include <filesystem>

namespace qs::packages {

bool IsBackNoteValue(const std::string& report, const std::string& field, const std::string& xxbName,
                     bool hasUserCell, bool hasDateCell)
{
    // The BACKNOTE report counts as a note regardless of the information table, so it passes even
    // when xxbName is empty.
    if (enc::SameText(report, api::TTask::GetBackNoteFieldName())) return true;
    if (xxbName.empty() || !enc::SameText(report, xxbName)) return false;
    return (hasUserCell && enc::SameText(field, "BACKUSER")) ||
           (hasDateCell && enc::SameText(field, "BACKUPDATE"));
}

TCellHandler BackNoteCellHandler(std::function<bool()> whole, std::string xxbName, bool hasUserCell,
                                 bool hasDateCell)
{
    return [whole = std::move(whole), xxbName = std::move(xxbName), hasUserCell, hasDateCell](
               ICustomLoadData&, const std::string&, const std::string&, const std::string&,
               const std::string& report, const std::string& field, int, std::string&, bool& handled) {
        // A true whole() leaves handled untouched, so the value loads normally; a null whole
        // counts as false.
        if (whole && whole()) return;
        // Setting handled to true keeps the value out, so only notes pass; a BACKUSER field of the
        // information table passes only when hasUserCell is set.
        handled = !IsBackNoteValue(report, field, xxbName, hasUserCell, hasDateCell);
    };
}

TCellHandler BackNoteCellHandler(std::function<bool()> whole, api::ITask& task)
{
    lib::TIntfPtr<api::IRpReport> xxb = task.GetXxbReport();
    api::TTask* object = task.GetTaskObject();
    // The backup cell names are read before the Has queries below use them; a null task object
    // reports neither cell.
    if (object) object->ReadBackupCellNames();
    return BackNoteCellHandler(std::move(whole), xxb ? xxb->GetName() : std::string(),
                               object && object->HasBackupUserCell(), object && object->HasBackupDateCell());
}

void CheckBackDataFile(const std::string& fileName)
{
    const std::string name = lib::Trim(fileName);
    if (name.empty()) throw Exception(texts::kChooseBackList);
    if (!fs::FileExists(name)) throw Exception(texts::kChosenFileHead + name + texts::kChosenFileMissing);
}

bool LoadBackDataFile(uDefaultLoadData::TBackDataCustomLoadData& driver,
                      lib::TIntfPtr<lib::IProgress> progress, const std::string& fileName)
{
    CheckBackDataFile(fileName);
    // The name is trimmed again here because CheckBackDataFile checks the trimmed name without
    // returning it.
    const std::string name = lib::Trim(fileName);
    driver.SetMode(0);
    if (!driver.IsPackageFile(name)) throw Exception(texts::kNotAPackage);
    const std::string shown = std::filesystem::path(name).filename().string();
    if (progress) progress->SetHint(texts::kLoadingHead + shown + texts::kLoadingTail);
    const bool loaded = driver.LoadPackage(progress, name, lib::GetFileCreationTime(name));
    if (loaded && progress) progress->AddMessage(texts::kLoadedHead + shown + texts::kLoadedTail);
    return loaded;
}

}  // namespace qs::packages
