// The datasets of a task as folders of its data folder: the reserved names, the checks of a name typed by a
// user or read from a file, the lists of datasets, default names, emptying a dataset, and the replacement
// of a whole dataset folder that a kill cannot leave half done.
//
// Names are compared ignoring case wherever datasets are compared, although the file system is
// case-sensitive: "Main", "MAIN_ph" and "main_ss" are the reserved datasets. Folders whose names begin with
// "." are never datasets: the replacement keeps its work folders under such names.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TRpDataset;
class TTask;
}  // namespace qs::api

namespace qs::units::datasets {

// "main", "main_ph" and "main_ss" in any case.
bool IsReservedDatasetName(std::string_view name);
// Whether the name can be a folder right below the data folder: not empty, no "/" or "\", no "..", no
// leading "." and no control character. CheckDatasetFolderName raises the refusal naming it.
bool IsDatasetFolderName(std::string_view name);
void CheckDatasetFolderName(std::string_view name);
// The name dialog's rule on the trimmed text: first character a letter, "_" or a double-byte character,
// none of / \ : * ? " < > |, and a folder name; then not one of reserved (ignoring case). The refusal's text,
// or "" when the name is accepted.
std::string CheckInputDatasetName(std::string_view text, const std::vector<std::string>& reserved);
// The reserved names as the main-window actions pass them to the name dialog.
std::vector<std::string> ReservedDatasetNames();

// The dataset's folder under the task's data folder (no trailing separator); the name is checked first.
std::string DatasetFolder(const api::TTask& task, std::string_view name);
// The dataset's folder exists (whatever the case of its name).
bool DatasetExists(const api::TTask& task, std::string_view name);

// The entry of the data folder is a folder whose name is a dataset name and not reserved.
bool AcceptUserDatasetFolder(const std::string& folder, const std::string& name);
// The user datasets, or every dataset (the reserved ones too), in name order, after any replacement a
// kill cut short was finished (RecoverDatasetFolders).
std::vector<std::string> ListUserDatasets(const std::string& dataDir);
std::vector<std::string> ListAllDatasets(const std::string& dataDir);
// Drops the same-unit datasets from the names, or keeps only them.
void RemoveSameBbhDatasets(const api::TTask& task, std::vector<std::string>& names);
void KeepSameBbhDatasets(const api::TTask& task, std::vector<std::string>& names);
// Marks the dataset as a same-unit dataset over linked in its "Userinfo.ini" ("SameBBH=true",
// "LinkedDataset="), keeping the file's other lines.
void SetSameUnitLink(const api::TTask& task, const std::string& name, const std::string& linked);
// "数据集n" (or "同户数据集n" for a same-unit dataset) with the smallest n that names no folder.
std::string DefaultDatasetName(const std::string& dataDir, bool sameUnit);

// A dataset folder made anew beside itself: the new content goes into a work folder (".<name>.new"); Commit
// moves the old folder aside (".<name>.old"), puts the new one in its place and deletes the old one.
// Without Commit the work folder goes. A kill at any moment leaves what RecoverDatasetFolder turns into the
// old dataset or the new one, never a mix.
class TDatasetReplacement {
public:
    // The work folder is made empty (what an earlier run left there goes first).
    TDatasetReplacement(const std::string& dataDir, const std::string& name);
    ~TDatasetReplacement();
    TDatasetReplacement(const TDatasetReplacement&) = delete;
    TDatasetReplacement& operator=(const TDatasetReplacement&) = delete;

    // The work folder, ending with "/".
    const std::string& Folder() const { return m_work; }
    // Before the old folder moves, every table in it is taken for this program alone (api::TTablesAlone):
    // a table that another handle has open (another program, or one of this program that the caller did not
    // close, see TClosedDatasetTables) refuses the commit naming it, and nothing changes. Raises too when a
    // rename fails; the old dataset is then in place again.
    void Commit();

    // Run before each step of Commit (0: the old folder moved aside, 1: the new one in place, 2: the old one
    // deleted); tests end the process there.
    static std::function<void(int step)>& StepHook();

private:
    std::string m_dataDir;
    std::string m_name;  // as the folder is spelt on disk when it exists
    std::string m_work;
    bool m_committed = false;
};

// Finishes or undoes a replacement of that dataset cut short: the old folder comes back unless the new
// one was already in place; work folders go (also what a delete cut short left).
void RecoverDatasetFolder(const std::string& dataDir, const std::string& name);
// The same for every dataset of the data folder.
void RecoverDatasetFolders(const std::string& dataDir);

// What the main window does around emptying: its unit list is closed before and opened after.
struct TUnitListHooks {
    std::function<void()> Close;
    std::function<void()> Reopen;
};

// The open tables of the task over files of the folder (and the unit list), closed while the folder
// changes and opened again (on "MainIndex" where they have it) when the guard goes, also after a failure.
class TClosedDatasetTables {
public:
    TClosedDatasetTables(api::TTask& task, const std::string& folder, const TUnitListHooks& unitList);
    ~TClosedDatasetTables();
    TClosedDatasetTables(const TClosedDatasetTables&) = delete;
    TClosedDatasetTables& operator=(const TClosedDatasetTables&) = delete;

private:
    void Take(api::TRpDataset* t, const std::string& folder);

    std::vector<api::TRpDataset*> m_tables;
    TUnitListHooks m_unitList;
};

// Copies every entry of a dataset folder into work (ending with "/") except the files (.dbf, .cdx, .fpt,
// any case) of the named tables.
void CopyDatasetFilesExcept(const std::string& folder, const std::string& work,
                            const std::vector<std::string>& tables);

// Deletes every record of every period and unit of the dataset: each report table in its folder is made
// anew and empty (the other files stay). The open tables over its files are closed first and opened again
// afterwards, also after a failure. The replacement's commit takes each table for this program alone; a
// table another program holds refuses the whole emptying with "无法删除:" + file + "可能其他程序正在使用!".
// True when the dataset was emptied.
bool EmptyDataset(api::TTask& task, const std::string& name, const TUnitListHooks& unitList = {});

// The dataset is the current one, or a table of the task that shows data reads its files: the linked
// dataset of a current same-unit dataset, "main" while a tax-authority dataset is current, a tax-authority
// dataset whose tables "main" keeps open beside its own.
bool DatasetInUse(const api::TTask& task, const std::string& name);

// Deletes the dataset's folder with everything in it (nothing to do when there is none). A dataset in use
// (DatasetInUse) is refused with its name + "正在使用无法删除!". The tables this program keeps open over the
// folder on its own account (a report's tables of other datasets, the same-unit information tables, the
// output tables) are closed; then every table in it is taken for this program alone, and one that another
// program has open refuses the delete naming it. The folder is moved aside before it is removed: a failure
// leaves it whole, and what a kill leaves aside goes with the next listing.
void DeleteDataset(api::TTask& task, const std::string& name);
// Gives the dataset's folder another name (nothing to do when there is none), with the same closing and
// taking of its tables as DeleteDataset: another program would go on saving into the dataset under its new
// name, and one of this program's views of it is refused through its table.
void RenameDataset(api::TTask& task, const std::string& from, const std::string& to);

}  // namespace qs::units::datasets
