// The engine of the submit-data wizard: which units of the open task go up (the scope), by which way
// (a folder, FTP, mail or the report server) and for which periods; the settings each way keeps in the
// task's usage map and in option.cfg; and the runs that write one package per period through the default
// submit driver and carry it along the chosen way. The wizard's pages only collect input and call this.
#pragma once

#include "lib/IntList.h"
#include "lib/class/uInterface.h"
#include "transport/RpServer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TTask;
}
namespace qs::lib {
class IProgress;
class TStringMap;
}  // namespace qs::lib
namespace qs::packages::uDefaultSubmit {
class TDefaultCustomSubmit;
}

namespace qs::transport {

class TFTP;
class TSMTP;

// ---- settings of the ways ("submit.*") ----

struct TSubmitFtpSettings {
    std::string host, port = "21", user, pass;
    bool savePass = false;
    std::string dir = "/";
};
struct TSubmitMailSettings {
    std::string host, port = "25", user, pass;
    bool savePass = false, needVerify = false;
    std::string sendTo;
};
struct TSubmitServerSettings {
    std::string url;
    bool ssl = false;
    std::string user, pass;
    bool savePass = false;
};

// Each page reads the task map; when its host (URL) is empty there, the whole page comes from option.cfg.
// Passwords are stored scrambled and only while they are to be kept; one that cannot be read is none.
TSubmitFtpSettings LoadSubmitFtpSettings(const lib::TStringMap& task, const lib::TStringMap& option);
void SaveSubmitFtpSettings(const TSubmitFtpSettings& s, lib::TStringMap& task, lib::TStringMap& option);
TSubmitMailSettings LoadSubmitMailSettings(const lib::TStringMap& task, const lib::TStringMap& option);
void SaveSubmitMailSettings(const TSubmitMailSettings& s, lib::TStringMap& task, lib::TStringMap& option);
// The login fields come from the task map only; ownUnit is the login's default.
TSubmitServerSettings LoadSubmitServerSettings(const lib::TStringMap& task, const lib::TStringMap& option,
                                               const std::string& ownUnit);
void SaveSubmitServerUrl(const TSubmitServerSettings& s, lib::TStringMap& task, lib::TStringMap& option);
void SaveSubmitServerLogin(const TSubmitServerSettings& s, lib::TStringMap& task);
// "connection.server.url1" to "10", up to the first empty one, newest first.
std::vector<std::string> LoadServerUrlList(const lib::TStringMap& option);
// The URL first when not yet listed; ten entries at most.
void SaveServerUrlList(const std::string& url, lib::TStringMap& option);
// The sender of a mail account: the account when it holds "@", else account "@" and the host behind its
// first "smtp." (lower case), or the whole host when it has no "smtp.".
std::string SubmitSenderAddress(const std::string& account, const std::string& host);

// ---- the wizard's state ----

class TUpLoadData {
public:
    explicit TUpLoadData(api::TTask& task);
    ~TUpLoadData();
    TUpLoadData(const TUpLoadData&) = delete;
    TUpLoadData& operator=(const TUpLoadData&) = delete;

    // The record numbers of the units the task book offers: all of the current period, or those selected
    // in its unit list. Without it: every unit of the current period, or the current unit.
    std::function<std::vector<int>(bool allOfPeriod)> selectedUnits;
    // Lets window messages run during transfers (the wizard's Cancel, the server timer).
    std::function<void()> pump;
    // Told when an upload to the report server starts (true) and ends (false): the wizard's timer runs
    // in between.
    std::function<void(bool running)> onServerTransfer;

    enum class TPrepared { Cancelled, First, PassFirst };
    // treeSelected: units selected in the unit tree; treeShown: the unit-tree button is down. PassFirst:
    // the first page is passed with Scope (the way page's Back is then disabled).
    TPrepared Prepare(int treeSelected, bool treeShown);

    // The first page's Next with the scope checked (0: none). True when the way page is passed.
    bool FirstNext(int checkedScope);
    // The units of the task's current period for a scope (record numbers of the information table).
    void CollectSubmitUnits(lib::TIntList& list, int scope);
    bool IsWayEnabled(int way);
    // The way page's Next: stores the way (1 when none, -1, is checked).
    void WayNext(int checkedWay);
    // The task's periods: code, caption, and whether it is the current one.
    struct TPeriodRow {
        std::string code, caption;
        bool current = false;
    };
    std::vector<TPeriodRow> PeriodRows() const;
    // The period page's Next: builds the per-period lists and takes the way (raises without one).
    void ChoosePeriods(const std::vector<std::string>& periods, int checkedWay);
    void BuildPeriodUnitLists(const std::vector<std::string>& periods);
    // The driver's name for a period, computed with that period current.
    void ProposeFileName(const std::string& period, std::string& name, bool& fixed);
    void GetPackageFormat(int& format, bool& fixed);
    // The path the disk page shows: the submit folder (and the proposed name for one period).
    std::string InitialDiskPath(const std::string& submitDir, bool& fixed);

    // The overwrite-all box: shown for key tax-source tasks registered as a summary unit.
    bool OverwriteAllOffered() const;
    std::string OverwriteAllCaption() const;
    bool overwriteAll = false;

    // Blanks the values of the BACKUSER and BACKUPDATE cells of the information table.
    void FilterPackageValue(const std::string& reportName, const std::string& cellName, int index,
                            std::string& value) const;

    // ---- the runs; each needs the progress interface of the progress page ----
    void SetProgress(lib::IProgress* progress) { m_progress = progress; }
    // False when the path is missing or not a valid name (told to the user; the run did not start).
    bool SubmitToDisk(const std::string& pathField);
    // The FTP page's Next: connects and stores the settings.
    void ConnectFtp(TSubmitFtpSettings settings);
    // folder and fileName as typed on the FTP path page (fileName only for one period).
    bool SubmitToFtp(const std::string& folder, const std::string& fileName);
    // The e-mail page's Next: connects (and authenticates) and stores host and port.
    void ConnectSmtp(const TSubmitMailSettings& settings);
    bool SubmitByMail(const std::string& recipient);
    // The server page's Next: finds the task on the server and stores URL and SSL.
    void FindServerTask(const TSubmitServerSettings& settings);
    // False when the unit code is missing or the login is refused (told to the user).
    bool SubmitToServer(const std::string& unitCode, const std::string& password, bool savePass,
                        bool saveToServerOnly);
    // Empties the backup-user and backup-date fields of the units (record numbers of the information table).
    void ClearBackupCells(const lib::TIntList& units);
    // Asked to cancel while a run is under way (the Cancel button's Yes).
    void CancelRun();

    // The answer of the overwrite question for an existing file.
    bool AskOverwrite(const std::string& fileName);

    api::TTask& Task() noexcept { return m_task; }
    packages::uDefaultSubmit::TDefaultCustomSubmit& Driver() noexcept { return *m_driver; }
    TRpServer& Server() noexcept { return *m_server; }
    TFTP* Ftp() noexcept { return m_ftp.get(); }
    TSMTP* Smtp() noexcept { return m_smtp.get(); }
    const lib::TIntList& CurrentUnits() const noexcept { return m_currentUnits; }
    const std::vector<std::string>& Periods() const noexcept { return m_periods; }
    const lib::TIntList& PeriodUnits(std::size_t i) const { return *m_periodUnits.at(i); }
    const std::string& PackageExt() const noexcept { return m_packageExt; }
    const TSubmitMailSettings& MailSettings() const noexcept { return m_mail; }
    const TServerTaskInfo& ServerTask() const noexcept { return m_serverTask; }
    bool Busy() const noexcept { return m_busy; }
    // A run stopped with "上报中止": the wizard closes.
    bool CloseRequested() const noexcept { return m_closeRequested; }

    int scope = 0;
    int way = 0;
    // The way page's Back is disabled (the first page was passed).
    bool firstPassed = false;
    // The first page was passed with the task's default scope for a summary unit: the way page shows the
    // units it sends and its Back offers the other scopes.
    bool scopeChoosable = false;
    // "USERID USERNAME" of each unit the first page chose, in order.
    std::vector<std::string> CurrentUnitNames() const;

    // Ask-again pairs: the overwrite question, the not-summarised and the no-data ignore questions.
    bool askOverwrite = true, overwriteAnswer = false;
    bool askNotSummarised = true, notSummarisedAnswer = false;
    bool askNoData = true, noDataAnswer = false;

private:
    lib::TStringMap& UseInf();
    std::string Caption(const std::string& period) const;
    bool AskIgnore(const std::string& text, bool& ask, bool& answer);
    // The common frame of a run: the period restored, busy cleared, the wizard closed on "上报中止";
    // perPeriod(i, units) runs for each period with units (the task standing on it).
    void RunPeriods(const std::function<void(std::size_t, const lib::TIntList&)>& perPeriod);
    void MakePackage(const lib::TIntList& units, const std::string& file);
    void Finish();
    // Lets window messages run; true once the user asked to cancel.
    bool CancelAsked();
    void Hint(const std::string& text);
    void Log(const std::string& text);

    api::TTask& m_task;
    lib::TIntfPtr<packages::uDefaultSubmit::TDefaultCustomSubmit> m_driver;
    std::unique_ptr<TRpServer> m_server;
    std::unique_ptr<TFTP> m_ftp;
    std::unique_ptr<TSMTP> m_smtp;
    lib::TIntList m_currentUnits;
    std::vector<std::string> m_periods;
    std::vector<std::unique_ptr<lib::TIntList>> m_periodUnits;
    std::string m_packageExt;
    TServerTaskInfo m_serverTask;
    // The GUID and structure hash the task was found by: the key an interrupted upload is kept under.
    std::string m_resumeKey;
    TSubmitMailSettings m_mail;
    std::string m_serverPassword;
    lib::IProgress* m_progress = nullptr;
    bool m_busy = false;
    bool m_closeRequested = false;
};

}  // namespace qs::transport
