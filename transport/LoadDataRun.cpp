/*
 * Reads and writes the load-data settings and runs a load of data packages from one of three
 * sources: a local folder (way 0), an FTP server (way 1) or the report server (way 3).
 * TLoadDataSettings::Read takes the FTP group and the server-URL group from the per-map values
 * when that map names a host or URL, else from the option map; each Save method writes back one
 * group of keys. TLoadDataRun owns an FTP client, a server connection and a load driver, and every
 * package passes through the driver's LoadPackage with the TTap progress, which keeps each message
 * for WriteRunLog and SaveLog. For the server source, FindServerTask fills the task that Login,
 * ListUnits, ListPeriods and LoadServer use, and Login sets the unit that ListPeriods and
 * LoadServer read.
 */
#include "transport/LoadDataRun.h"

#include "lib/BlockCipher.h"
#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "packages/LoadDriver.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/facade/RpAbstractTask.h"
#include "transport/NewUploadData.h"
#include "transport/Texts.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace qs::transport {

namespace {

// A stored password: scrambled text, read back as none when it cannot be unscrambled.
std::string UnscrambleSetting(const std::string& stored)
{
    // An empty value stays empty without calling the decrypter, and any exception from
    // DesDecryptHex gives an empty password, so a damaged setting reads as no saved password
    // instead of making Read fail.
    if (stored.empty()) return stored;
    try {
        return lib::DesDecryptHex(stored);
    } catch (const std::exception&) {
        return {};
    }
}

// Gives the scrambled hex only when keep is set and there is a password, otherwise an empty
// string, so clearing the save flag also blanks the stored password once the caller writes it.
std::string ScrambleSetting(const std::string& password, bool keep)
{
    return keep && !password.empty() ? lib::DesEncryptHex(password) : std::string();
}

// The option map gets the same value because Read falls back to it for the FTP and server-URL
// groups when the per-map host or URL is empty.
void WriteBoth(lib::TStringMap& map, lib::TStringMap& option, const char* key, const std::string& value)
{
    map.WriteString(key, value);
    option.WriteString(key, value);
}

// format must hold exactly one integer conversion for count, and snprintf cuts the result at 255
// characters.
std::string FormatCount(const char* format, int count)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, count);
    return buffer;
}

// For example "/in/a.zip" gives "a.zip", "a.zip" is returned unchanged, and "/in/" gives an empty
// name.
std::string NameAfterSlash(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TLoadDataSettings TLoadDataSettings::Read(const lib::TStringMap& map, const lib::TStringMap& option,
                                          const std::string& registeredUserId)
{
    TLoadDataSettings s;
    s.way = map.ReadInteger("loaddata.way", 0);
    // The whole FTP group (host, port, user, save flag and password) comes from one map, so a host
    // from one map is never paired with a user from the other; the folder and its two flags are
    // always read from map.
    const lib::TStringMap& ftp = map.ReadString("loaddata.ftphost", "").empty() ? option : map;
    s.ftpHost = ftp.ReadString("loaddata.ftphost", "");
    s.ftpPort = ftp.ReadString("loaddata.ftpport", "21");
    s.ftpUser = ftp.ReadString("loaddata.ftpuser", "");
    s.ftpSavePass = ftp.ReadBool("loaddata.ftpsavepass", false);
    // The stored password is read only when the save flag is set; otherwise it is left empty even
    // if a value is stored.
    s.ftpPass = s.ftpSavePass ? UnscrambleSetting(ftp.ReadString("loaddata.ftppass", "")) : std::string();
    s.ftpDir = map.ReadString("loaddata.ftpdir", "/");
    s.ftpSubdir = map.ReadBool("loaddata.ftpsubdir", false);
    s.ftpDelete = map.ReadBool("loaddata.ftpdelete", false);
    // The same choice is made for the URL and the SSL flag, while the user id falls back to
    // registeredUserId when map has none.
    const lib::TStringMap& server = map.ReadString("loaddata.serverurl", "").empty() ? option : map;
    s.serverUrl = server.ReadString("loaddata.serverurl", "");
    s.serverSsl = server.ReadBool("loaddata.serverssl", false);
    s.serverUserId = map.ReadString("loaddata.serveruserid", registeredUserId);
    s.serverSavePass = map.ReadBool("loaddata.serversavepass", false);
    s.serverPass =
        s.serverSavePass ? UnscrambleSetting(map.ReadString("loaddata.serverpass", "")) : std::string();
    s.downDefault = map.ReadBool("loaddata.serverdowndefault", true);
    s.downSelf = map.ReadBool("loaddata.serverdownself", false);
    s.downChildren = map.ReadBool("loaddata.serverdownchildren", false);
    s.downTime = map.ReadBool("loaddata.serverdowntime", false);
    s.downDate = map.ReadString("loaddata.serverdowntimedate", "");
    s.downTime2 = map.ReadString("loaddata.serverdowntimetime", "");
    s.downCustom = map.ReadBool("loaddata.serverdowncustom", false);
    s.selectedBbh = map.ReadString("loaddata.serverselectedbbh", "");
    return s;
}

void TLoadDataSettings::SaveWay(lib::TStringMap& map) const { map.WriteInteger("loaddata.way", way); }

void TLoadDataSettings::SaveFtp(lib::TStringMap& map, lib::TStringMap& option) const
{
    WriteBoth(map, option, "loaddata.ftphost", ftpHost);
    WriteBoth(map, option, "loaddata.ftpport", ftpPort);
    WriteBoth(map, option, "loaddata.ftpuser", ftpUser);
    // The flag goes to both maps as the text "true" or "false", through the same helper as the
    // strings.
    WriteBoth(map, option, "loaddata.ftpsavepass", ftpSavePass ? "true" : "false");
    WriteBoth(map, option, "loaddata.ftppass", ScrambleSetting(ftpPass, ftpSavePass));
}

void TLoadDataSettings::SaveFtpPath(lib::TStringMap& map) const
{
    map.WriteString("loaddata.ftpdir", ftpDir);
    map.WriteBool("loaddata.ftpsubdir", ftpSubdir);
    map.WriteBool("loaddata.ftpdelete", ftpDelete);
}

void TLoadDataSettings::SaveServerUrl(lib::TStringMap& map, lib::TStringMap& option) const
{
    WriteBoth(map, option, "loaddata.serverurl", serverUrl);
    WriteBoth(map, option, "loaddata.serverssl", serverSsl ? "true" : "false");
}

void TLoadDataSettings::SaveLogin(lib::TStringMap& map) const
{
    map.WriteString("loaddata.serveruserid", serverUserId);
    map.WriteBool("loaddata.serversavepass", serverSavePass);
    map.WriteString("loaddata.serverpass", ScrambleSetting(serverPass, serverSavePass));
}

void TLoadDataSettings::SaveBbh(lib::TStringMap& map) const
{
    map.WriteBool("loaddata.serverdowndefault", downDefault);
    map.WriteBool("loaddata.serverdownself", downSelf);
    map.WriteBool("loaddata.serverdownchildren", downChildren);
    map.WriteBool("loaddata.serverdowntime", downTime);
    map.WriteString("loaddata.serverdowntimedate", downDate);
    map.WriteString("loaddata.serverdowntimetime", downTime2);
    map.WriteBool("loaddata.serverdowncustom", downCustom);
    map.WriteString("loaddata.serverselectedbbh", selectedBbh);
}

// Hands everything to the caller's progress (when there is one) and keeps the log lines.
class TLoadDataRun::TTap : public lib::TMyInterfacedObject, public lib::IProgress {
public:
    TTap(TCreateKey key, lib::TIntfPtr<lib::IProgress> inner)
        : TMyInterfacedObject(key), m_inner(std::move(inner))
    {
    }
    void SetCaption(const std::string& text) override
    {
        if (m_inner) m_inner->SetCaption(text);
    }
    void SetHint(const std::string& text) override
    {
        if (m_inner) m_inner->SetHint(text);
    }
    void AddMessage(const std::string& text) override
    {
        // The line is kept before forwarding, so the log is complete even when there is no inner
        // progress.
        lines.push_back(text);
        if (m_inner) m_inner->AddMessage(text);
    }
    void SetRange(int min, int max, int step, int bar) override
    {
        if (m_inner) m_inner->SetRange(min, max, step, bar);
    }
    void StepBy(int n, int bar) override
    {
        if (m_inner) m_inner->StepBy(n, bar);
    }
    void StepIt(int bar) override
    {
        if (m_inner) m_inner->StepIt(bar);
    }
    void SetPosition(int value, int bar) override
    {
        if (m_inner) m_inner->SetPosition(value, bar);
    }
    // Without an inner progress, the queries answer 0, false or a null handle, and CheckCancel
    // does nothing, so such a run can only be stopped through Cancel.
    int GetMax(int bar) override { return m_inner ? m_inner->GetMax(bar) : 0; }
    int GetPosition(int bar) override { return m_inner ? m_inner->GetPosition(bar) : 0; }
    bool Cancelled() override { return m_inner && m_inner->Cancelled(); }
    void CheckCancel() override
    {
        if (m_inner) m_inner->CheckCancel();
    }
    void ProcessMessages() override
    {
        if (m_inner) m_inner->ProcessMessages();
    }
    lib::TWindowHandle GetHandle() override { return m_inner ? m_inner->GetHandle() : 0; }

    std::vector<std::string> lines;

private:
    lib::TIntfPtr<lib::IProgress> m_inner;
};

TLoadDataRun::TLoadDataRun(lib::TIntfPtr<api::ITask> task, lib::TIntfPtr<lib::IProgress> progress)
    : m_task(std::move(task)),
      m_tap(lib::TMyInterfacedObject::Create<TTap>(std::move(progress))),
      m_driver(lib::TMyInterfacedObject::Create<packages::uDefaultLoadData::TDefaultCustomLoadData>())
{
    bool skip = false;
    // The driver may change the starting way; the skip flag it returns is not used.
    m_driver->AdjustWay(m_way, skip);
    m_driver->SetTask(m_task);
}

TLoadDataRun::~TLoadDataRun()
{
    try {
        // Quit can throw on a dead connection and a destructor must not throw, so the failure is
        // dropped.
        if (m_ftp.Connected()) m_ftp.Quit();
    } catch (const std::exception&) {
        // the wizard is going; a server that does not answer the goodbye changes nothing
    }
}

bool TLoadDataRun::IsWayAllowed(int way)
{
    if (way == 2) return false;  // the mailbox way is offered but not built
    // The report-server way needs an open task, because FindServerTask and LoadServer read it.
    if (way == 3 && !m_task) return false;
    return m_driver->IsWayAllowed(way);
}

bool TLoadDataRun::IsLoadable(const std::string& fileName)
{
    // Without a task, files ending in .TXT are refused, with the case ignored; every other file is
    // judged by the driver's package check.
    if (!m_task && enc::SameText(std::filesystem::path(fileName).extension().string(), ".TXT")) return false;
    return m_driver->IsPackageFile(fileName);
}

void TLoadDataRun::SetWay(int way)
{
    m_way = way;
    m_driver->SetMode(way);
}

std::vector<TLoadEntry> TLoadDataRun::ListFolder(const std::string& folder)
{
    std::vector<TLoadEntry> entries;
    std::error_code ec;
    // An unreadable folder sets ec and ends the loop at once, which then raises
    // kNoPackagesInFolder; sub-folders are not entered.
    for (const auto& item : std::filesystem::directory_iterator(fs::Resolve(folder), ec)) {
        if (!item.is_regular_file(ec)) continue;
        const std::string path = item.path().string();
        if (!IsLoadable(path)) continue;
        // Each entry starts checked and carries the file's modification time.
        entries.push_back({path, lib::GetFileModifiedTime(path), true});
    }
    if (entries.empty()) throw Exception(texts::kNoPackagesInFolder);
    // Sorted by full path, compared byte by byte.
    std::sort(entries.begin(), entries.end(),
              [](const TLoadEntry& a, const TLoadEntry& b) { return a.path < b.path; });
    return entries;
}

void TLoadDataRun::ConnectFtp(const std::string& host, const std::string& port, const std::string& user,
                              const std::string& password)
{
    try {
        m_ftp.host = host;
        const std::string p = lib::Trim(port);
        // Only a trimmed run of digits shorter than six characters is used; for example " 2121 "
        // gives 2121, while "21a", "" and "123456" all give 21.
        m_ftp.port = !p.empty() &&
                             std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                             p.size() < 6
                         ? std::stoi(p)
                         : 21;
        // An empty user logs in as "anonymous".
        m_ftp.user = user.empty() ? "anonymous" : user;
        m_ftp.password = password;
        // A call on an open connection closes it first, so each call starts a new session with the
        // given settings.
        if (m_ftp.Connected()) m_ftp.Disconnect();
        m_ftp.Connect();
    } catch (const std::exception&) {
        throw Exception(texts::kFtpNotReady);
    }
}

std::vector<TLoadEntry> TLoadDataRun::ListFtp(const std::string& folder, bool subfolders)
{
    m_ftp.ChangeDir(folder);
    std::vector<TLoadEntry> entries;
    m_ftp.Walk(subfolders, [&](TFTP& /*ftp*/, const TFtpFile& file) {
        // Folders and non-package files are skipped; IsLoadable sees only the file name, so its
        // .TXT test still works on a remote path.
        if (file.isFolder || !IsLoadable(NameAfterSlash(file.name))) return;
        std::string path = file.folder;
        // The folder gets a separator unless it is the root: "/" with "a.zip" gives "/a.zip",
        // "/in" gives "/in/a.zip".
        if (path != "/") path += "/";
        entries.push_back({path + NameAfterSlash(file.name), 0, true});
    });
    if (entries.empty()) throw Exception(texts::kNoPackagesInFolder);
    std::sort(entries.begin(), entries.end(),
              [](const TLoadEntry& a, const TLoadEntry& b) { return a.path < b.path; });
    // Remote times are fetched after the listing is sorted, with one FileTime call for each
    // package found.
    for (TLoadEntry& entry : entries) entry.time = m_ftp.FileTime(entry.path);
    return entries;
}

void TLoadDataRun::FindServerTask(const std::string& url, bool ssl)
{
    if (!m_task) throw Exception(texts::kTaskNotOpen);
    m_server.SetServerUrl(url);
    m_server.SetUseSsl(ssl);
    // The task must match both by GUID and by structure hash; on success m_serverTask is filled,
    // and the later server calls rely on it.
    if (!m_server.FindTask(m_task->GetGuid(), m_task->CalcStructureHash(), false, m_serverTask))
        throw Exception(texts::kLoadTaskNotOnServer);
}

void TLoadDataRun::Login(const std::string& userId, const std::string& password)
{
    bool ok = false;
    try {
        ok = m_server.LoginTask(m_serverTask.id, userId, password, "");
    } catch (const lib::ECancelException&) {
        throw;
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) throw Exception(texts::kTaskLoginFailed);
    // An administrator is refused even after the login succeeds.
    if (m_server.IsAdmin()) throw Exception(texts::kAdminCannotDownload);
    m_password = password;
    // When the account is not a plain user, its own id becomes the unit, with btype "9" only when
    // UserType is "9" and "0" otherwise; for a plain user m_unit is left as it was.
    if (!m_server.IsUser()) m_unit = {userId, m_server.UserType() == "9" ? "9" : "0"};
}

std::vector<TAccessBbhInfo> TLoadDataRun::ListUnits()
{
    std::vector<TAccessBbhInfo> units;
    m_server.ListBbhOfUser("", m_serverTask.id, units);
    if (units.empty()) {
        char buffer[512];
        // The message receives the user id through its %s and is cut at 511 characters.
        std::snprintf(buffer, sizeof buffer, texts::kNoUnitsOfAccount, m_server.UserId().c_str());
        throw Exception(buffer);
    }
    return units;
}

std::vector<std::string> TLoadDataRun::ListPeriods()
{
    std::vector<std::string> periods;
    m_server.ListBbq(m_serverTask.id, m_unit.userId, m_unit.btype, periods);
    for (std::string& p : periods) p = lib::Trim(p);
    // Values are trimmed and blanks dropped; for example {" A1 ", "", "  "} becomes {"A1"}.
    periods.erase(std::remove(periods.begin(), periods.end(), std::string()), periods.end());
    return periods;
}

void TLoadDataRun::Log(const std::string& text) { m_tap->AddMessage(text); }
void TLoadDataRun::Hint(const std::string& text) { m_tap->SetHint(text); }

// Holds every message that went through the tap, including those from the driver and the
// downloads, not only the ones from Log.
const std::vector<std::string>& TLoadDataRun::LogLines() const noexcept { return m_tap->lines; }

void TLoadDataRun::AddSummary(const std::string& file)
{
    const packages::uDefaultLoadData::TLoadTarget* target = m_driver->CurrentTarget();
    // Each summary starts with a rule of 51 dashes; AcceptedCount and the target describe the
    // package just loaded.
    m_summaries.push_back(std::string(51, '-'));
    m_summaries.push_back(texts::kFromPackage + file);
    m_summaries.push_back(texts::kLoadedUnits + std::to_string(m_driver->AcceptedCount) + texts::kUnitsData);
    if (!target || !target->Task) return;
    m_summaries.push_back(texts::kToTargetTask + target->Task->GetCaption());
    if (!target->IsSummaryTask) return;
    // Only a summary task adds more, and units taken from outside the list win over refused ones,
    // so refused units are listed only when UnknownCount is 0.
    if (m_driver->UnknownCount > 0) {
        m_summaries.push_back(texts::kOutsideListTaken + std::to_string(m_driver->UnknownCount) +
                              texts::kOutsideListTakenEnd);
    } else if (!m_driver->RefusedUnits.empty()) {
        m_summaries.push_back(texts::kRefusedUnits);
        for (const std::string& line : lib::SplitTextLines(m_driver->RefusedUnits))
            if (!line.empty()) m_summaries.push_back(line);
    }
}

void TLoadDataRun::LoadDisk(const std::vector<TLoadEntry>& entries)
{
    std::vector<const TLoadEntry*> chosen;
    for (const TLoadEntry& e : entries)
        if (e.checked) chosen.push_back(&e);
    // Raises before the driver is touched when no entry is checked; the targets are cleared once,
    // so they build up over all packages of this run.
    if (chosen.empty()) throw Exception(texts::kNoPackageToLoad);
    m_driver->ClearTargets();
    m_tap->SetRange(0, static_cast<int>(chosen.size()), 1, 1);
    for (const TLoadEntry* e : chosen) {
        Log(texts::kReadingLoadPackage + e->path + "...");
        // The package time is the local file's creation time; a false result records the path as
        // not loaded, while an exception from the driver stops the loop.
        if (m_driver->LoadPackage(m_tap, e->path, lib::GetFileCreationTime(e->path))) {
            AddSummary(e->path);
            ++m_loaded;
        } else {
            m_notLoaded.push_back(e->path);
        }
        m_tap->StepIt(1);
    }
    Hint(texts::kLoadDone);
}

void TLoadDataRun::LoadFtp(const std::vector<TLoadEntry>& entries, bool deleteAfter)
{
    std::vector<const TLoadEntry*> chosen;
    for (const TLoadEntry& e : entries)
        if (e.checked) chosen.push_back(&e);
    if (chosen.empty()) throw Exception(texts::kNoPackageToLoad);
    m_driver->ClearTargets();
    Hint(texts::kDownloadingFromFtp);
    m_tap->SetRange(0, static_cast<int>(chosen.size()), 1, 1);
    // The remote name comes from the server: it is joined below a folder of this run, never used as a path.
    const std::string folder = fs::CreateFolders(lib::NewTempFileName(".DIR"));
    struct TFolderGuard {
        std::string path;
        ~TFolderGuard()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } guard{folder};
    for (const TLoadEntry* e : chosen) {
        const std::string local = fs::SafeJoin(folder, NameAfterSlash(e->path));
        std::error_code ec;
        // Removes any earlier copy, because two remote files with the same name in different
        // folders map to the same local path.
        std::filesystem::remove(local, ec);
        Log(texts::kReadingLoadPackage + e->path + "...");
        try {
            // A cancel is checked before each download, so a stop takes effect between packages.
            m_tap->CheckCancel();
            m_ftp.Download(e->path, local, true);
            if (m_driver->LoadPackage(m_tap, local, e->time)) {
                AddSummary(e->path);
                ++m_loaded;
                // The remote file is deleted only after its package loaded; a package that fails
                // to load stays on the server.
                if (deleteAfter) m_ftp.Delete(e->path);
            } else {
                m_notLoaded.push_back(e->path);
            }
        } catch (...) {
            // The local copy is removed before the exception goes on; the remaining entries are
            // not processed.
            std::filesystem::remove(local, ec);
            throw;
        }
        std::filesystem::remove(local, ec);
        m_tap->StepIt(1);
    }
    Hint(texts::kLoadDone);
}

void TLoadDataRun::LoadServer(const std::vector<std::string>& periods, const TLoadDataSettings& options)
{
    m_driver->ClearTargets();
    auto o = std::make_unique<lib::TStringMap>();
    o->WriteString("downloadtype", "selected users");
    o->WriteString("taskid", m_serverTask.id);
    o->WriteString("userid", m_unit.userId);
    o->WriteString("btype", m_unit.btype);
    // For btype "9" the default choice replaces the download type with "hzh"; when neither the
    // default nor the custom choice is set, no "users" key is written. Other btypes download only
    // the unit's own data, as "<userId>,0".
    if (m_unit.btype == "9") {
        if (options.downDefault) {
            o->WriteString("downloadtype", "hzh");
            o->WriteBool("includeself", options.downSelf);
            o->WriteBool("recursive", !options.downChildren);
            if (options.downTime) o->WriteString("date", options.downDate + " " + options.downTime2);
        } else if (options.downCustom) {
            o->WriteString("users", options.selectedBbh);
        }
    } else {
        o->WriteString("users", m_unit.userId + ",0");
    }
    // The options are kept after the run, and only "bbq" changes from one period to the next.
    m_lastOptions = std::move(o);
    const std::string output = lib::NewTempFileName(".JMZ");
    struct TFileGuard {
        std::string path;
        ~TFileGuard()
        {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } guard{output};
    for (const std::string& bbq : periods) {
        // Needs m_task, which FindServerTask also demands.
        const std::string caption = m_task->BbqToCaption(bbq);
        m_lastOptions->WriteString("bbq", bbq);
        CheckTaskDownload(m_server, m_serverTask.id, *m_lastOptions);
        Hint(texts::kDownloadingFromServer + caption + texts::kDataDots);
        m_tap->SetPosition(0, 0);
        std::error_code ec;
        // The output is removed before each download, so FileExists afterwards proves that this
        // period's download wrote it.
        std::filesystem::remove(output, ec);
        TNewDownloadData download(m_server, *m_lastOptions, "", lib::GetTempDir(), output, m_serverTask.id);
        download.Download(m_tap.Get());
        if (!fs::FileExists(output)) throw Exception(texts::kDownloadFailed);
        Hint(texts::kLoadingPrefix + caption + texts::kDataDots);
        // A package that fails to load is neither logged nor added to m_notLoaded, unlike the disk
        // and FTP loads.
        if (m_driver->LoadPackage(m_tap, output, 0)) {
            Log(texts::kLoadedPrefix + caption + texts::kDataSuffix);
            ++m_loaded;
        }
        std::filesystem::remove(output, ec);
    }
    Hint(texts::kServerLoadDone);
}

// The summary is written through Log into the tap's lines, so it must run before SaveLog for the
// saved file to contain it.
void TLoadDataRun::WriteRunLog()
{
    Log(std::string(51, '-'));
    Log(texts::kPackagesHandled + std::to_string(m_loaded) + texts::kPackagesHandledEnd);
    for (const std::string& line : m_summaries) Log(line);
    if (m_notLoaded.empty()) return;
    Log(std::string(51, '-'));
    // The count fills the integer conversion of kPackagesNotLoadedLog.
    Log(FormatCount(texts::kPackagesNotLoadedLog, static_cast<int>(m_notLoaded.size())));
    for (const std::string& path : m_notLoaded) Log(path);
}

void TLoadDataRun::SaveLog(const std::string& fileName) const
{
    std::string text;
    // Lines end in CR LF and the text goes from UTF-8 to GBK before the file is written
    // atomically.
    for (const std::string& line : m_tap->lines) text += line + "\r\n";
    lib::WriteFileAtomic(fileName, enc::Utf8ToGbk(text));
}

void TLoadDataRun::Cancel()
{
    m_tap->Cancelled();
    // The current way decides which client is stopped; a disk load has no client to stop here.
    if (m_way == 1) m_ftp.Cancel();
    if (m_way == 3) {
        try {
            // Only std::exception is caught; any other exception from the server's cancel reaches
            // the caller.
            m_server.Cancel();
        } catch (const std::exception&) {
            // a request that already ended has nothing to cancel
        }
    }
}

}  // namespace qs::transport
