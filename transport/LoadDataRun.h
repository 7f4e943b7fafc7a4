// The load-data wizard's work without its window: the settings it remembers, the packages it finds in a
// folder, on an FTP server or on the report server, and the run that hands each package to the load
// driver, with a summary per package and the log of the run.
#pragma once

#include "lib/uProgress.h"
#include "transport/Ftp.h"
#include "transport/RpServer.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::lib {
class TStringMap;
}

namespace qs::api {
class ITask;
}

namespace qs::packages::uDefaultLoadData {
class TDefaultCustomLoadData;
}

namespace qs::transport {

// The "loaddata.*" settings. Passwords are kept scrambled, and only while they are to be remembered.
struct TLoadDataSettings {
    int way = 0;
    std::string ftpHost, ftpPort = "21", ftpUser, ftpPass;
    bool ftpSavePass = false;
    std::string ftpDir = "/";
    bool ftpSubdir = false, ftpDelete = false;
    std::string serverUrl;
    bool serverSsl = false;
    std::string serverUserId, serverPass;
    bool serverSavePass = false;
    bool downDefault = true, downSelf = false, downChildren = false, downTime = false;
    std::string downDate, downTime2;  // the date and the time of day, numbers as text
    bool downCustom = false;
    std::string selectedBbh;

    // The map first; the FTP keys from option when the map has no FTP host, the server keys when it has no
    // server URL. registeredUserId is the login code's default.
    static TLoadDataSettings Read(const lib::TStringMap& map, const lib::TStringMap& option,
                                  const std::string& registeredUserId);
    void SaveWay(lib::TStringMap& map) const;
    void SaveFtp(lib::TStringMap& map, lib::TStringMap& option) const;
    void SaveFtpPath(lib::TStringMap& map) const;
    void SaveServerUrl(lib::TStringMap& map, lib::TStringMap& option) const;
    void SaveLogin(lib::TStringMap& map) const;
    void SaveBbh(lib::TStringMap& map) const;
};

// A package offered for loading: its path (a file, or a remote path) and its time.
struct TLoadEntry {
    std::string path;
    double time = 0;
    bool checked = true;
};

// A unit the server lets the login download.
struct TDownloadUnit {
    std::string userId, btype;
};

class TLoadDataRun {
public:
    // task: the open task (empty when none); progress: where the driver and the run log (may be empty).
    TLoadDataRun(lib::TIntfPtr<api::ITask> task, lib::TIntfPtr<lib::IProgress> progress);
    ~TLoadDataRun();
    TLoadDataRun(const TLoadDataRun&) = delete;
    TLoadDataRun& operator=(const TLoadDataRun&) = delete;

    packages::uDefaultLoadData::TDefaultCustomLoadData& Driver() { return *m_driver; }
    bool HasTask() const { return static_cast<bool>(m_task); }
    bool IsWayAllowed(int way);
    // A file the driver takes (never a ".TXT" without an open task).
    bool IsLoadable(const std::string& fileName);
    void SetWay(int way);
    int Way() const noexcept { return m_way; }

    // Disk: the loadable files directly in the folder, by name, with their dates; raises when none.
    std::vector<TLoadEntry> ListFolder(const std::string& folder);

    // FTP: connects (port 21 when not a number, "anonymous" for an empty user); any failure raises
    // "FTP参数未设置好或服务器未启动。".
    TFTP& Ftp() { return m_ftp; }
    void ConnectFtp(const std::string& host, const std::string& port, const std::string& user,
                    const std::string& password);
    // The loadable files of the remote folder (and below it), sorted, with their remote times.
    std::vector<TLoadEntry> ListFtp(const std::string& folder, bool subfolders);

    // Report server.
    TRpServer& Server() { return m_server; }
    const TServerTaskInfo& ServerTask() const noexcept { return m_serverTask; }
    // Finds the open task on the server; raises when no task is open or the server lacks it.
    void FindServerTask(const std::string& url, bool ssl);
    // Logs in; raises on refusal and for an administrator. A unit account makes its download unit.
    void Login(const std::string& userId, const std::string& password);
    bool IsUserAccount() const { return m_server.IsUser(); }
    // A user account's units; raises when there are none.
    std::vector<TAccessBbhInfo> ListUnits();
    void SetDownloadUnit(const std::string& userId, const std::string& btype) { m_unit = {userId, btype}; }
    const TDownloadUnit& DownloadUnit() const noexcept { return m_unit; }
    std::vector<std::string> ListPeriods();

    // The runs. Every error passes (a "cancel" one as it is); summaries and counts are kept.
    void LoadDisk(const std::vector<TLoadEntry>& entries);
    void LoadFtp(const std::vector<TLoadEntry>& entries, bool deleteAfter);
    // The download parameters of a summary unit from the settings' bbh options.
    void LoadServer(const std::vector<std::string>& periods, const TLoadDataSettings& options);
    // The fields sent for the download of the current unit (without the period).
    lib::TStringMap* LastDownloadOptions() const { return m_lastOptions.get(); }

    // After a disk or FTP run: the count line, the summaries and the packages not loaded, into the log.
    void WriteRunLog();
    const std::vector<std::string>& Summaries() const noexcept { return m_summaries; }
    const std::vector<std::string>& NotLoaded() const noexcept { return m_notLoaded; }
    int LoadedCount() const noexcept { return m_loaded; }
    // Every line logged in the run (the driver's too), in order.
    const std::vector<std::string>& LogLines() const noexcept;
    void SaveLog(const std::string& fileName) const;
    void Cancel();

private:
    class TTap;
    void Log(const std::string& text);
    void Hint(const std::string& text);
    void AddSummary(const std::string& file);

    lib::TIntfPtr<api::ITask> m_task;
    lib::TIntfPtr<TTap> m_tap;
    lib::TIntfPtr<packages::uDefaultLoadData::TDefaultCustomLoadData> m_driver;
    TFTP m_ftp;
    TRpServer m_server;
    TServerTaskInfo m_serverTask;
    TDownloadUnit m_unit;
    std::string m_password;
    int m_way = 0;
    int m_loaded = 0;
    std::vector<std::string> m_summaries;
    std::vector<std::string> m_notLoaded;
    std::unique_ptr<lib::TStringMap> m_lastOptions;
};

}  // namespace qs::transport
