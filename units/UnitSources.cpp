/*
 * Brings units into the unit list from other sources and carries upper codes back into the
 * information table. Another task's list is found from its task file and copied unit by unit, with
 * the other task's root hung under the receiving root. Units of one period are read from the
 * information table through its main index and written into the list, taking their contacts from
 * the cells that were chosen, which the keyword lists help preselect. CarryUpidsIntoInfoTable
 * works the other way, writing each unit's upper code into its records for every period given.
 */
#include "units/UnitSources.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/UserList.h"
#include "units/Texts.h"
#include "units/UnitListEditor.h"
#include "units/UnitTextFile.h"

namespace qs::units {

// Entries that the registry cannot read are left out. An entry is left out as the open task only
// when both Guid and MainVersion match, so the same Guid with another version stays in.
std::vector<api::TTaskEntry> OtherRegisteredTasks(const api::TRpTaskRegMgr& registry, const std::string& guid,
                                                  const std::string& mainVersion)
{
    std::vector<api::TTaskEntry> tasks;
    for (int i = 0; i < registry.GetCount(); ++i) {
        api::TTaskEntry entry;
        if (!registry.GetEntry(i, entry)) continue;
        if (entry.Guid == guid && entry.MainVersion == mainVersion) continue;
        tasks.push_back(std::move(entry));
    }
    return tasks;
}

std::string UnitListOfTaskFile(const std::string& taskFile)
{
    const std::size_t slash = taskFile.find_last_of("/\\");
    return (slash == std::string::npos ? std::string() : taskFile.substr(0, slash + 1)) +
           "userlist\\userlist.Dbf";
}

int ImportOtherUnitList(api::TUserList& list, const std::string& rootCode, const std::string& sourceFile,
                        TOverwriteQuestion& question)
{
    if (!fs::FileExists(sourceFile)) throw Exception(texts::kNoSourceList);
    api::TUserList source(list.GetData4()->GetEngine());
    source.Open(sourceFile, false);
    source.SelectUpidTag();
    // The first record under the "--" key of the upper-code tag must be a summary unit, otherwise
    // the source counts as having no root.
    const std::string rootKey = api::TUserList::MakeUpidKey(kRootUpid);
    if (!source.Seek(rootKey) || source.GetBtype() != kSummaryKind) throw Exception(texts::kNoSourceRoot);

    int copied = 0;
    // The copy walks the source in its unit tag order and skips deleted records.
    source.SelectUnitTag();
    for (bool ok = source.First(); ok; ok = source.Next()) {
        if (source.GetData4()->Deleted()) continue;
        const std::string code = source.GetUserId(), btype = source.GetBtype();
        if (code.empty() || (code == rootCode && btype == kSummaryKind)) continue;
        const std::string name = source.GetUserName();
        const bool exists = list.Locate(code, btype);
        if (exists && !question.Overwrite(name + "(" + code + ")")) continue;
        // The other task's root comes under ours, and with it everything below it.
        std::string upid = source.GetUpid();
        // A source unit whose code is rootCode is not a summary unit here, since the summary root
        // was skipped above, and it keeps "--".
        if (upid == kRootUpid && code != rootCode) upid = rootCode;
        if (exists)
            list.Locate(code, btype);
        else
            list.AppendStart();
        list.SetUpid(upid);
        list.SetUserId(code);
        list.SetUserName(name);
        list.SetBtype(btype);
        list.SetEMail(source.GetEMail());
        list.SetFax(source.GetFax());
        list.SetTel1(source.GetTel1());
        list.SetTel2(source.GetTel2());
        // An overwritten unit also takes the source's expected count.
        list.SetYsbhs(source.GetYsbhs());
        list.Post();
        ++copied;
    }
    return copied;
}

const std::vector<std::string>& TelKeywords()
{
    static const std::vector<std::string> words{"电话", "tel", "phone"};
    return words;
}

const std::vector<std::string>& FaxKeywords()
{
    static const std::vector<std::string> words{"传真", "fax"};
    return words;
}

const std::vector<std::string>& EmailKeywords()
{
    static const std::vector<std::string> words{"电子邮件", "电邮", "mail"};
    return words;
}

// Items are tried in order, and for each item every keyword, so the first matching item wins. With
// items {"Name", "Fax no."} and FaxKeywords the answer is 1, since "FAX NO." holds "FAX".
int PreselectedItem(const std::vector<std::string>& items, const std::vector<std::string>& keywords)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = enc::AsciiUpper(items[i]);
        for (const std::string& word : keywords)
            if (item.find(enc::AsciiUpper(word)) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
}

int PeriodRecordCount(xbase::Table& info, const std::string& period)
{
    api::TTablePosition keep(info, api::kMainIndexTag);
    const std::string key = api::PadBbq(period);
    int n = 0;
    // Counts the records whose main-index key equals the padded period, from the first found
    // through each next one with the same key.
    for (bool found = api::SeekKey(info, key); found; found = api::SeekNextKey(info, key)) ++n;
    return n;
}

int ExtractUnits(api::TUserList& list, xbase::Table& info, const std::string& period,
                 const TExtractOptions& options, const std::function<bool()>& step)
{
    api::TTablePosition keep(info, api::kMainIndexTag);
    const std::string key = api::PadBbq(period);
    auto field = [&](const std::string& name) {
        return name.empty() ? std::string() : api::DbfGetFieldText(info, name);
    };
    int written = 0;
    for (bool found = api::SeekKey(info, key); found; found = api::SeekNextKey(info, key)) {
        // Called before the record is read; when it answers false, the units written so far are
        // counted and returned.
        if (step && !step()) break;
        const std::string code = lib::Trim(api::DbfGetFieldText(info, "USERID"));
        const std::string upid = lib::Trim(api::DbfGetFieldText(info, "UPID"));
        const std::string btype = lib::Trim(api::DbfGetFieldText(info, "BTYPE"));
        // Both sides are trimmed before the comparison, so blanks around RegCode do not matter.
        if (options.DirectOnly && upid != lib::Trim(options.RegCode)) continue;
        const bool exists = list.Locate(code, btype);
        // Without Overwrite an existing unit is left as it is and does not count as written.
        if (exists && !options.Overwrite) continue;
        try {
            if (!exists) list.AppendStart();
            list.SetUpid(upid);
            list.SetUserId(code);
            list.SetUserName(api::DbfGetFieldText(info, "USERNAME"));
            list.SetBtype(btype);
            if (!options.TelField.empty()) list.SetTel1(field(options.TelField));
            if (!options.FaxField.empty()) list.SetFax(field(options.FaxField));
            if (!options.EmailField.empty()) list.SetEMail(field(options.EmailField));
            list.Post();
            ++written;
        } catch (const std::exception&) {
            // One unit that cannot be written (a key taken twice, a full disk) does not end the extraction.
            list.CancelWrite();
        }
    }
    return written;
}

int CarryUpidsIntoInfoTable(api::TUserList& list, xbase::Table& info, const std::vector<std::string>& periods,
                            const std::string& rootCode)
{
    struct TUnit {
        std::string Code, Btype, Upid;
    };
    std::vector<TUnit> units;
    // The list is read whole before the information table is touched, so the seeks and writes
    // there do not run during the walk over the list.
    list.SelectUnitTag();
    for (bool ok = list.First(); ok; ok = list.Next()) {
        if (list.GetData4()->Deleted()) continue;
        TUnit u{list.GetUserId(), list.GetBtype(), list.GetUpid()};
        // A code wider than the information table's USERID can have no record there.
        if (u.Code.empty() || (u.Code == rootCode && u.Btype == kSummaryKind) || !api::UseridFits(u.Code))
            continue;
        units.push_back(std::move(u));
    }
    int changed = 0;
    {
        api::TTablePosition keep(info, api::kMainIndexTag);
        for (const std::string& period : periods)
            for (const TUnit& u : units) {
                if (!api::SeekRecordKey(info, period, u.Code, u.Btype)) continue;
                // The comparison trims and uses SameText, but the list's upper code is written as
                // the list holds it. With 2 periods and 3 units of which one differs in both
                // periods, the answer is 2.
                if (enc::SameText(lib::Trim(api::DbfGetFieldText(info, "UPID")), lib::Trim(u.Upid))) continue;
                api::DbfSetFieldText(info, "UPID", u.Upid);
                ++changed;
            }
    }
    // On a failed flush the engine's error code is taken before the exception is raised.
    if (changed > 0 && info.Flush() != 0) {
        info.GetEngine().TakeErrorCode();
        throw Exception(texts::kInfoTableFlushFailed);
    }
    return changed;
}

}  // namespace qs::units
