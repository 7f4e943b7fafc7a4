// The unit-list facade over the task's report-unit table, and the dataset facades over the folders of the
// task's "data" folder.
#include <algorithm>
#include <filesystem>

#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/StringMap.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/Texts.h"
#include "share/api/facade/RpNetTask.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

// The three reserved dataset folder names. "main" is also the linked dataset a same-unit dataset
// falls back to, and the first entry in the manager's list.
constexpr char kMainDataset[] = "main";
constexpr char kSelectiveSummaryDataset[] = "main_ss";
constexpr char kRoundingBalanceDataset[] = "main_ph";
constexpr char kUserInfoFile[] = "Userinfo.ini";

// Folder names match in any case: a task copied from Windows may hold "MAIN_PH" or "Main".
bool IsReservedDataset(std::string_view name)
{
    return enc::SameText(name, kMainDataset) || enc::SameText(name, kSelectiveSummaryDataset) ||
           enc::SameText(name, kRoundingBalanceDataset);
}

// "Userinfo.ini" of a dataset folder: exactly these lines, CR LF between them and none after the last.
void WriteDatasetUserInfo(const std::string& folder,
                          const std::vector<std::pair<const char*, std::string>>& lines)
{
    // For example, {{"UpId","A"},{"UserId","B"}} gives "UpId=A\r\nUserId=B". Each "name=value"
    // adds at least its name and "=", so only the first line goes without a leading CR LF.
    std::string text;
    for (const auto& [name, value] : lines)
        text += (text.empty() ? "" : "\r\n") + std::string(name) + "=" + value;
    // The text is converted from UTF-8 to GBK before saving, and SafeJoin puts the file inside the
    // given folder.
    lib::SaveStrToFile(enc::Utf8ToGbk(text), fs::SafeJoin(folder, kUserInfoFile));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The unit list

TRpUserList::TRpUserList(TCreateKey key, TUserList& list) : TFacadeObject(key), m_list(list) {}

// Every list call below goes through here, so the facade's CheckOpen runs before the shared
// TUserList is reached.
TUserList& TRpUserList::List()
{
    CheckOpen();
    return m_list;
}

// Gives true whenever the list's Open returns; this method adds no false result of its own.
bool TRpUserList::Open(std::string_view fileName, bool createIfMissing)
{
    List().Open(fileName, createIfMissing);
    return true;
}

void TRpUserList::Close() { List().Close(); }
void TRpUserList::ReplaceUpid(std::string_view oldUpid, std::string_view newUpid)
{
    List().ReplaceUpid(oldUpid, newUpid);
}
void TRpUserList::AppendStart() { List().AppendStart(); }
void TRpUserList::Post() { List().Post(); }
void TRpUserList::Delete() { List().DeleteCurrent(); }
bool TRpUserList::First() { return List().First(); }
bool TRpUserList::Last() { return List().Last(); }
int TRpUserList::Skip(int count) { return List().SkipBy(count); }
bool TRpUserList::Next() { return List().Next(); }
bool TRpUserList::Prior() { return List().Prior(); }
bool TRpUserList::Eof() { return List().IsEof(); }
bool TRpUserList::Bof() { return List().IsBof(); }
int TRpUserList::GetRecNo() { return List().RecNo(); }
bool TRpUserList::GoTo(int recNo) { return List().GotoRecNo(recNo); }
bool TRpUserList::Locate(std::string_view userId, std::string_view btype)
{
    return List().Locate(userId, btype);
}
std::string TRpUserList::GetBtype() { return List().GetBtype(); }
std::string TRpUserList::GetEMail() { return List().GetEMail(); }
std::string TRpUserList::GetFax() { return List().GetFax(); }
std::string TRpUserList::GetTel1() { return List().GetTel1(); }
std::string TRpUserList::GetTel2() { return List().GetTel2(); }
std::string TRpUserList::GetUpid() { return List().GetUpid(); }
std::string TRpUserList::GetUserId() { return List().GetUserId(); }
std::string TRpUserList::GetUserName() { return List().GetUserName(); }
int TRpUserList::GetYsbhs() { return List().GetYsbhs(); }
void TRpUserList::SetBtype(std::string_view text) { List().SetBtype(text); }
void TRpUserList::SetEMail(std::string_view text) { List().SetEMail(text); }
void TRpUserList::SetFax(std::string_view text) { List().SetFax(text); }
void TRpUserList::SetTel1(std::string_view text) { List().SetTel1(text); }
void TRpUserList::SetTel2(std::string_view text) { List().SetTel2(text); }
void TRpUserList::SetUpid(std::string_view text) { List().SetUpid(text); }
void TRpUserList::SetUserId(std::string_view text) { List().SetUserId(text); }
void TRpUserList::SetUserName(std::string_view text) { List().SetUserName(text); }
void TRpUserList::SetYsbhs(int value) { List().SetYsbhs(value); }

// List() checks the facade before the callback is looked at, so a closed facade is reported even
// for an empty callback. An empty callback then does nothing. The path starts empty at the given
// upid.
void TRpUserList::ForEachChild(std::string_view upid, const TChildCallback& callback, bool recursive, void* data)
{
    TUserList& list = List();
    if (!callback) return;
    list.CheckOpen();
    std::vector<std::string> path;
    WalkChildren(std::string(upid), callback, recursive, data, path);
}

// Walks depth-first over the records whose upid key matches. For each one it calls the callback
// and then, when recursive and the record's Btype is "9", descends with that record's UserId as
// the new upid. The cursor and the upid tag are put back after each call and descent, so the next
// SeekNext continues from the same record.
void TRpUserList::WalkChildren(const std::string& upid, const TChildCallback& callback, bool recursive,
                               void* data, std::vector<std::string>& path)
{
    // A summary unit that is its own upper unit (directly or further up) would make the walk endless.
    if (std::find(path.begin(), path.end(), upid) != path.end())
        throw Exception(std::string(texts::kUserlistDeadLock) + upid);
    // path holds only the current chain of upper units and is popped on the way out, so two
    // branches reaching the same unit are not a cycle. Only a unit inside its own chain is: A → B
    // → A throws with "A".
    path.push_back(upid);
    TUserList& list = m_list;
    const std::string key = TUserList::MakeUpidKey(upid);
    list.SelectUpidTag();
    for (bool found = list.Seek(key); found; found = list.SeekNext(key)) {
        const int recNo = list.RecNo();
        callback(*this, data);
        // The callback may move the cursor; going back to recNo lets SeekNext find the next child
        // after this one.
        list.GotoRecNo(recNo);
        if (recursive && list.GetBtype() == "9") {
            WalkChildren(list.GetUserId(), callback, recursive, data, path);
            list.GotoRecNo(recNo);
        }
        // The callback or the descent may have selected another tag, and Seek/SeekNext work over
        // the upid tag.
        list.SelectUpidTag();
    }
    path.pop_back();
}

// ---------------------------------------------------------------------------------------------------
// Datasets

TRpTaskDataSet::TRpTaskDataSet(TCreateKey key, const std::string& folder) : TFacadeObject(key), m_path(folder)
{
    while (!m_path.empty() && (m_path.back() == '/' || m_path.back() == '\\')) m_path.pop_back();
    // The name is the last path part after trailing separators are stripped: "/t/data/Main_PH/"
    // gives "Main_PH".
    const std::size_t slash = m_path.find_last_of("/\\");
    m_name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    // Reserved datasets read no Userinfo.ini, so their ids stay empty and they are never
    // same-unit.
    if (IsReservedDataset(m_name)) return;
    const std::string file = fs::Resolve(m_path + "/" + kUserInfoFile);  // every part in any case
    // Without the file, every id stays empty and the dataset counts as ordinary.
    if (!fs::FileExists(file)) return;
    lib::TStringMap map("\r\n", "=");
    map.LoadFromFile(file);
    m_upId = map.ReadString("UpId", "");
    m_userId = map.ReadString("UserId", "");
    m_userName = map.ReadString("UserName", "");
    // Only the exact text "true" marks a same-unit dataset; "True" or "1" do not.
    m_sameUnit = map.ReadString("SameBBH", "") == "true";
    if (m_sameUnit) {
        // LinkedDataset is read only for same-unit datasets, with an empty or missing value
        // meaning "main". Other datasets keep it empty.
        m_linkedDataset = map.ReadString("LinkedDataset", "");
        if (m_linkedDataset.empty()) m_linkedDataset = kMainDataset;
    }
}

std::string TRpTaskDataSet::GetName()
{
    CheckOpen();
    return m_name;
}

bool TRpTaskDataSet::IsMain()
{
    CheckOpen();
    return enc::SameText(m_name, kMainDataset);
}

bool TRpTaskDataSet::IsRoundingBalance()
{
    CheckOpen();
    return enc::SameText(m_name, kRoundingBalanceDataset);
}

bool TRpTaskDataSet::IsSelectiveSummary()
{
    CheckOpen();
    return enc::SameText(m_name, kSelectiveSummaryDataset);
}

bool TRpTaskDataSet::IsOrdinary()
{
    CheckOpen();
    // Ordinary means neither reserved nor same-unit.
    return !IsReservedDataset(m_name) && !m_sameUnit;
}

bool TRpTaskDataSet::IsSameUnit()
{
    CheckOpen();
    return m_sameUnit;
}

std::string TRpTaskDataSet::GetLinkedDataset()
{
    CheckOpen();
    return m_linkedDataset;
}

std::string TRpTaskDataSet::GetUserId()
{
    CheckOpen();
    return m_userId;
}

std::string TRpTaskDataSet::GetUserName()
{
    CheckOpen();
    return m_userName;
}

std::string TRpTaskDataSet::GetUpId()
{
    CheckOpen();
    return m_upId;
}

TRpTaskDataSetMgr::TRpTaskDataSetMgr(TCreateKey key, TRpNetTask& task)
    : TFacadeObject(key), m_task(task), m_dataPath(task.Task().GetDataPath())
{
    // An unreadable data folder leaves ec set and lists no datasets, with no error raised.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_dataPath, ec))
        if (entry.is_directory(ec)) names.push_back(enc::AsciiLower(entry.path().filename().string()));
    // Sorted, then each reserved name found is rotated to the front. The loop order ss, ph, main
    // leaves "main", "main_ph", "main_ss" first. For example, [a, main, main_ph, main_ss, z] ends
    // as [main, main_ph, main_ss, a, z].
    std::sort(names.begin(), names.end());
    for (const char* reserved : {kSelectiveSummaryDataset, kRoundingBalanceDataset, kMainDataset}) {
        const auto it = std::find(names.begin(), names.end(), reserved);
        if (it != names.end()) std::rotate(names.begin(), it, it + 1);
    }
    // Over the listed (lower-case) name: the facade is named as listed, its files are found in any case.
    for (const std::string& name : names)
        m_datasets.emplace_back(name, MakeFacade<TRpTaskDataSet>(m_dataPath + name));
}

// The qualified call runs this class's CloseFacade from the destructor.
TRpTaskDataSetMgr::~TRpTaskDataSetMgr() { TRpTaskDataSetMgr::CloseFacade(); }

// The base facade closes first, then the dataset facades are released.
void TRpTaskDataSetMgr::CloseFacade() noexcept
{
    TFacadeObject::CloseFacade();
    m_datasets.clear();
}

// Linear search that ignores case; -1 when absent, which GetDataset turns into a null pointer.
int TRpTaskDataSetMgr::IndexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < m_datasets.size(); ++i)
        if (enc::SameText(m_datasets[i].first, name)) return static_cast<int>(i);
    return -1;
}

// An empty result means the name was refused or the folder could not be made; both Add methods
// then return false. The data path is joined without a separator, so it must end in one.
std::string TRpTaskDataSetMgr::MakeFolder(std::string_view name) const
{
    // A dataset is one folder right below the data folder: a name from a package may not lead elsewhere.
    if (!fs::IsSafeFileName(name)) return {};
    const std::string folder = m_dataPath + std::string(name);
    return lib::ForceDirs(folder) ? folder : std::string();
}

// Returns false for a name already listed in any case, an unsafe name, or a folder that cannot be
// made. The entry keeps the name as given and goes at the end of the list.
bool TRpTaskDataSetMgr::AddDataset(std::string_view name, std::string_view userId, std::string_view userName,
                                   std::string_view upid)
{
    CheckOpen();
    if (IndexOf(name) >= 0) return false;
    const std::string folder = MakeFolder(name);
    if (folder.empty()) return false;
    // Reserved datasets get no Userinfo.ini, matching the constructor, which never reads one for
    // them.
    if (!IsReservedDataset(name))
        WriteDatasetUserInfo(folder, {{"UpId", std::string(upid)},
                                      {"UserId", std::string(userId)},
                                      {"UserName", std::string(userName)}});
    m_datasets.emplace_back(std::string(name), MakeFacade<TRpTaskDataSet>(folder));
    return true;
}

bool TRpTaskDataSetMgr::AddSameUnitDataset(std::string_view name, std::string_view linkedDataset,
                                           std::string_view userId, std::string_view userName,
                                           std::string_view upid)
{
    CheckOpen();
    if (IndexOf(name) >= 0) return false;
    const std::string folder = MakeFolder(name);
    if (folder.empty()) return false;
    // The dataset constructor reads back these keys. SameBBH=true makes it same-unit, and an empty
    // linkedDataset is read back as "main".
    WriteDatasetUserInfo(folder, {{"UpId", std::string(upid)},
                                  {"UserId", std::string(userId)},
                                  {"UserName", std::string(userName)},
                                  {"SameBBH", "true"},
                                  {"LinkedDataset", std::string(linkedDataset)}});
    m_datasets.emplace_back(enc::AsciiLower(name), MakeFacade<TRpTaskDataSet>(folder));
    return true;
}

int TRpTaskDataSetMgr::GetCount()
{
    CheckOpen();
    return static_cast<int>(m_datasets.size());
}

lib::TIntfPtr<ITaskDataset> TRpTaskDataSetMgr::GetDataset(int index)
{
    CheckOpen();
    // Out-of-range indexes, including IndexOf's -1, give a null pointer rather than an error.
    if (index < 0 || index >= static_cast<int>(m_datasets.size())) return nullptr;
    return lib::TIntfPtr<ITaskDataset>(m_datasets[static_cast<std::size_t>(index)].second.get());
}

lib::TIntfPtr<ITaskDataset> TRpTaskDataSetMgr::GetDatasetByName(std::string_view name)
{
    CheckOpen();
    return GetDataset(IndexOf(enc::AsciiLower(name)));
}

bool TRpTaskDataSetMgr::SelectDatasetAt(int index)
{
    CheckOpen();
    // Choosing the dataset already current returns false, as does an out-of-range index.
    if (index == m_current || index < 0 || index >= static_cast<int>(m_datasets.size())) return false;
    const bool switched =
        m_task.SwitchDataset(enc::AsciiLower(m_datasets[static_cast<std::size_t>(index)].first));
    // m_current moves only when the task accepts the switch, so a failed switch keeps the previous
    // dataset current.
    if (switched) m_current = index;
    return switched;
}

bool TRpTaskDataSetMgr::SelectDataset(std::string_view name)
{
    CheckOpen();
    const std::string lower = enc::AsciiLower(name);
    if (const int index = IndexOf(lower); index >= 0) return SelectDatasetAt(index);
    // An unknown name is created as an ordinary dataset with empty ids and then selected as the
    // last entry. If the switch fails, the new folder and entry remain.
    return AddDataset(lower, "", "", "") && SelectDatasetAt(static_cast<int>(m_datasets.size()) - 1);
}

// Gives a null pointer while m_current is out of range; the check for an open facade happens in
// GetDataset.
lib::TIntfPtr<ITaskDataset> TRpTaskDataSetMgr::GetCurrentDataset() { return GetDataset(m_current); }

}  // namespace qs::api
