// The task's current dataset and its tax-authority datasets: switching the basic reports' tables from one
// dataset folder to another, same-unit datasets that use a linked dataset's tables, and copying a unit's
// records between "main" and the tax-authority datasets.
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/SameBBHDataSetMgr.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace tf = taskfolder;

namespace {

// Compares the name case-insensitively with each entry of kTaxDatasetNames and returns true on the
// first match, so "LOCAL" and "local" count the same when either is listed.
bool IsTaxDatasetName(std::string_view name)
{
    for (std::string_view tax : kTaxDatasetNames)
        if (enc::SameText(name, tax)) return true;
    return false;
}

// A dataset is one folder right below the data folder.
void CheckDatasetName(const std::string& name)
{
    // The name is checked before it reaches CurrentDataset or any path join; a rejected name
    // throws an Exception whose text is kBadDatasetName followed by the name.
    if (!fs::IsSafeFileName(name)) throw Exception(texts::kBadDatasetName + name);
}

// An engine error while a table closes is cleared, so that the next table starts clean.
void CloseDataTable(TReport& report)
{
    // A report with no main table, or one that is already closed, is left alone, so calling this
    // twice in a row is harmless.
    if (!report.MainTable || !report.MainTable->Active()) return;
    try {
        // Only std::exception is caught here; anything else thrown by Close propagates to the
        // caller.
        report.MainTable->Close();
    } catch (const std::exception&) {
        dm().CBEngine1().TakeErrorCode();
    }
}

// The report's table of the main dataset, open, without changing the table the report works on.
TRpDataset& OpenMainDatasetTable(TReport& report)
{
    TRpDataset& table = *report.GetMainDatasetTable();
    // keep lives until the function returns, so the report's working table is restored only after
    // OpenDataset has run; the caller gets the main-dataset table itself, not the working table.
    TKeepCurrentTable keep(report);
    report.OpenDataset(table, table.FileNameOverride, false);
    return table;
}

}  // namespace

// Normalizes a tax-authority mask to exactly three places: a longer mask keeps its last three
// characters and a shorter one is padded on the left with '0', e.g. "10110" gives "110", "1" gives
// "001" and "" gives "000".
std::string TTask::TaxMaskPlaces(const std::string& mask)
{
    if (mask.size() >= 3) return mask.substr(mask.size() - 3);
    return std::string(3 - mask.size(), '0') + mask;
}

void TTask::GetSameUnitTablesOfMask(const std::string& mask,
                                    std::vector<std::pair<std::string, TRpDataset*>>& tables)
{
    // Each group asked for replaces the list: the last selected tax-authority dataset decides, "main" only
    // when none of them has same-unit datasets.
    const std::string places = TaxMaskPlaces(mask);
    SameBbhDatasets->GetDatasets(tf::kMainDataset, tables);
    // Place index to dataset: 0 is foreign, 1 national, 2 local. For the mask "011" the national
    // and then the local group are asked, in that order.
    constexpr TTaxDataset kByPlace[] = {TTaxDataset::Foreign, TTaxDataset::National, TTaxDataset::Local};
    for (std::size_t i = 0; i < 3; ++i)
        if (places[i] == '1')
            SameBbhDatasets->GetDatasets(kTaxDatasetNames[static_cast<std::size_t>(kByPlace[i])], tables);
}

// Validates the name, resets the same-unit manager, then either takes the linked-dataset route or
// does a plain close-and-reopen switch, and finally loads the dataset's user information.
void TTask::SetCurrentDataset(const std::string& name)
{
    CheckDatasetName(name);
    // Any dataset other than "main" drops the same-unit list. "Main" rebuilds it only when the
    // task has tax-authority datasets; otherwise the list is left untouched.
    if (!IsMainDatasetName(name))
        SameBbhDatasets->Clear();  // rebuilt on the next use
    else if (HasTaxAuthorityDatasets())
        SameBbhDatasets->Rebuild();

    // The basic reports read the linked dataset's tables. CurrentDataset briefly holds the linked
    // name while they reopen, then takes the requested name so that only the information report
    // reopens on the dataset's own folder.
    if (api::IsSameBbhDataset(GetDataPath(), name)) {
        const std::string linked = GetLinkedDataset(*this, name);
        // Returning here leaves the previous dataset current and loads no user information.
        if (!SubFolderExists(GetDataPath(), linked)) return;  // nothing to read the reports from
        // When the linked dataset is already current (compared case-insensitively), the basic
        // reports keep their open tables.
        if (!enc::SameText(CurrentDataset, linked)) {
            CurrentDataset = linked;
            for (TReportItem& item : Reports) {
                if (!item.Object) continue;
                CloseDataTable(*item.Object);
                // The information report is skipped here because it is reopened below, once
                // CurrentDataset holds the same-unit dataset's own name.
                if (!item.Object->IsXxb()) item.Object->OpenDataTable();
            }
        }
        CurrentDataset = name;
        RegInfo->LoadUserInfo(GetDatasetUserInfoFile(name));
        if (TReport* xxb = GetXxbReport()) {
            CloseDataTable(*xxb);
            xxb->OpenDataTable();
        }
    } else {
        // Tables are closed while the old name is still current and reopened only after the new
        // name is set.
        CloseReportTables(Reports);
        CurrentDataset = name;
        OpenReportTables(Reports);
    }

    // In a tax dataset each report also opens its main-dataset table, which CopyUnitToTaxDatasets
    // uses as its copy target.
    if (IsTaxDatasetName(name)) OpenMainDatasetTables();

    const std::string userInfo = GetDatasetUserInfoFile(name);
    if (fs::FileExists(userInfo)) {
        RegInfo->LoadUserInfo(userInfo);
        // A dataset user-info file that leaves UserId empty is followed by the task-level file,
        // because the "main" name resolves to GetUserInfoFile.
        if (RegInfo->UserId.empty()) RegInfo->LoadUserInfo(GetDatasetUserInfoFile(tf::kMainDataset));
    }
}

// Only records the name: tables are closed but not reopened and no same-unit handling is done. An
// identical name, compared case-sensitively, returns before anything is closed.
void TTask::SetDatasetName(const std::string& name)
{
    CheckDatasetName(name);
    if (name == CurrentDataset) return;
    CloseReportTables(Reports);
    CurrentDataset = name;
}

void TTask::CloseReportTables(std::vector<TReportItem>& reports)
{
    for (TReportItem& item : reports)
        if (item.Object) CloseDataTable(*item.Object);
}

void TTask::OpenMainDatasetTables()
{
    for (TReportItem& item : Reports)
        if (item.Object) OpenMainDatasetTable(*item.Object);
}

// A tax dataset counts as same-unit whenever the task has tax-authority datasets; every other case
// is decided by the folder check on CurrentDataset.
bool TTask::IsSameBbhDataset() const
{
    if (HasTaxAuthorityDatasets() && IsTaxDatasetName(CurrentDataset)) return true;
    return api::IsSameBbhDataset(GetDataPath(), CurrentDataset);
}

// Always false for SDDQ and SDJT tasks. Otherwise true in "main" when tax-authority datasets
// exist, and true in any dataset whose name is a tax dataset name.
bool TTask::UsesTaxAuthorityDatasets() const
{
    if (IsSdDqOrJt()) return false;
    if (HasTaxAuthorityDatasets() && IsMainDatasetName(CurrentDataset)) return true;
    return IsTaxDatasetName(CurrentDataset);
}

std::string TTask::GetTaxAuthorityText(TRpDataset& table) const
{
    // Returns an empty string when no tax-authority cell is defined or the table is not open.
    if (!TaxAuthorityCell || !table.Table()) return std::string();
    return lib::Trim(TaxAuthorityCell->GetFieldText(*table.Table()));
}

void TTask::SetTaxAuthorityText(TRpDataset& table, const std::string& text)
{
    if (TaxAuthorityCell && table.Table()) TaxAuthorityCell->WriteValueToDataset(*table.Table(), text);
}

std::string TTask::GetCurrentTaxAuthorityText() const
{
    if (!TaxAuthorityCell) return std::string();
    // CalcSwitches is read only when an App exists. Sheet mode takes the cell's value and
    // otherwise its value text; both results are trimmed.
    const bool sheetMode = App::Exists() && CalcSwitches().SheetModeFlag;
    return lib::Trim(sheetMode ? TaxAuthorityCell->GetValue() : TaxAuthorityCell->GetValueText());
}

// From "main", each report's current record goes to the first selected tax table in foreign,
// national, local order, so the mask "011" picks the national table. From a tax dataset the record
// goes back to the main-dataset table.
void TTask::CopyUnitToTaxDatasets(const std::string& mask)
{
    const bool inMain = IsMainDatasetName(CurrentDataset);
    const bool inTax = IsTaxDatasetName(CurrentDataset);
    const std::string places = TaxMaskPlaces(mask);
    for (TReportItem& item : Reports) {
        TReport* report = item.Object.get();
        if (!report) continue;
        TRpDataset* target = nullptr;
        if (inMain) {
            if (places[0] == '1')
                target = report->ForeignTaxTable.get();
            else if (places[1] == '1')
                target = report->NationalTaxTable.get();
            else if (places[2] == '1')
                target = report->LocalTaxTable.get();
        }
        // The tax-dataset case overrides any choice made above and opens the main-dataset table on
        // the way.
        if (inTax) target = &OpenMainDatasetTable(*report);
        // A null target, or the report's own main table, is skipped, so a record is never copied
        // onto itself.
        if (target && target != report->MainTable.get()) report->CopyCurrentRecordTo(*target);
    }

    TReport* xxb = GetXxbReport();
    if (!xxb) return;
    // The information report's record then goes to every same-unit table of the mask, chosen by
    // GetSameUnitTablesOfMask.
    TDatasetTables sameUnit;
    GetSameUnitTablesOfMask(mask, sameUnit);
    for (const auto& [name, table] : sameUnit) xxb->CopyCurrentRecordTo(*table);
}

void TTask::SyncTaxDatasets()
{
    // The current tax-authority cell text serves as the mask, so its last three characters choose
    // the datasets.
    if (UsesTaxAuthorityDatasets()) CopyUnitToTaxDatasets(GetCurrentTaxAuthorityText());
}

}  // namespace qs::api
