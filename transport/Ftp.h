// The FTP transport of data and task packages, over libcurl.
//
// libcurl keeps the control connection (logged in once, reused) but is told never to change folders
// itself: this class keeps the current folder on the client side, as the server's PWD last named it, and
// every command sent names absolute paths or first changes into that folder. So the folder survives a
// reconnect, and what a command does never depends on where libcurl left the server.
//
// TLS: the server is asked for AUTH TLS first and the certificate is always verified; the plain login is
// used only with a server that offers no TLS (or, with RequireTls, refused).
#pragma once

#include "lib/DateUtils.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::transport {

// One line of a LIST reply, Unix ("drwxr-xr-x 2 owner group 4096 Mar  5 10:20 name") or DOS
// ("03-05-24  10:20AM  <DIR>  name") style. Every output starts empty or 0; false for a blank line.
bool ParseListLine(std::string_view line, std::string& attributes, std::string& date, std::int64_t& size,
                   std::string& name);
// The attributes begin with "d" or equal "<DIR>".
bool IsDirectoryAttr(std::string_view attributes);
// The date and time of an MDTM reply ("213 yyyymmddhhnnss"); 0 for any reply that cannot be read.
lib::TDateTime ParseMdtmReply(std::string_view reply);
// The folder named by a PWD reply ('257 "/a ""quoted"" b" is current'); empty when there is none.
std::string ParsePwdReply(std::string_view reply);

// The entries of the last listing, in four parallel lists.
struct TFTPDirectoryList {
    std::vector<std::string> attributes, names, sizes, dates;
    void Clear();
    std::size_t Count() const noexcept { return names.size(); }
};

// An entry handed to a walk's callback.
struct TFtpFile {
    std::string name;
    std::string attributes;
    std::int64_t size = 0;
    std::string date;
    std::string folder;  // the folder being listed, as CurrentDir gives it
    bool isFolder = false;
};

class TFTP {
public:
    TFTP();
    ~TFTP();
    TFTP(const TFTP&) = delete;
    TFTP& operator=(const TFTP&) = delete;

    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    // Called with the percent of the running transfer, only when it changes.
    std::function<void(TFTP& ftp, int percent)> OnProgress;
    // Called during a transfer with the bytes moved so far and the bytes expected (0 while unknown).
    std::function<void(TFTP& ftp, std::int64_t done, std::int64_t expected)> OnWork;
    // Run while a command waits (default: the program's message pump).
    std::function<void()> pump;

    // A PEM file of further trusted authorities; empty: the system's.
    void SetCaFile(const std::string& path) { m_caFile = path; }
    // Refuses a server that offers no TLS.
    void SetRequireTls(bool require) noexcept { m_requireTls = require; }
    // Seconds allowed for connecting and for any stall.
    void SetTimeout(long seconds) noexcept { m_timeout = seconds; }

    // Connects (with the account when login is set, else anonymously), and leaves the connection in the
    // top folder: the highest one the account reaches by CDUP.
    void Connect(bool login = true);
    bool Connected() const noexcept { return m_connected; }
    void Disconnect();
    // Says goodbye to the server when connected, then disconnects.
    void Quit();
    // Whether the control connection is protected by TLS (known after Connect).
    bool Secure() const noexcept { return m_secure; }

    // The top folder without a trailing "/"; empty when it is "/".
    const std::string& TopDir() const noexcept { return m_topDir; }
    // The current folder (as the server's PWD named it; without a trailing "/" unless it is "/").
    std::string CurrentDir() const;
    void ChangeDir(const std::string& path);
    void ChangeDirUp();
    void Delete(const std::string& name);
    // Transfers stream through the file; a download goes to a staged file renamed into place when whole.
    void Upload(const std::string& localFile, const std::string& remoteName, bool append = false);
    void Download(const std::string& remoteName, const std::string& localFile, bool overwrite = true);
    // The LIST lines of the current folder (passive mode).
    void List(std::vector<std::string>& lines);
    // Lists the current folder into DirectoryList, without "." and "..".
    void Refresh();
    const TFTPDirectoryList& DirectoryList() const noexcept { return m_dirList; }
    // Lists the current folder and hands every entry to callback; with recurse, walks into each folder
    // right after reporting it and comes back up. Bounded in depth, entries and folders already seen.
    using TWalkCallback = std::function<void(TFTP& ftp, const TFtpFile& file)>;
    void Walk(bool recurse, const TWalkCallback& callback);
    // Whether folder holds name (ignoring letter case); the current folder is kept.
    bool FileExists(const std::string& folder, const std::string& name);
    // The modification time the server gives (MDTM); 0 when it gives none it can read.
    lib::TDateTime FileTime(const std::string& name);
    // Sends a command, accepting any reply; returns the reply's last line.
    std::string SendCmd(const std::string& command);
    // The last line of the last reply ("213 2024...").
    const std::string& LastReply() const noexcept { return m_lastReply; }

    // Ends the running command (from any thread); it raises "cancel".
    void Cancel() noexcept { m_cancelled = true; }

    static constexpr int kMaxTopSteps = 64;
    static constexpr int kMaxWalkDepth = 64;
    static constexpr std::size_t kMaxWalkEntries = 1000000;

private:
    struct Impl;
    struct TCommand;
    void Run(const TCommand& command);
    std::string BaseUrl() const;
    std::string Absolute(const std::string& name) const;
    void WalkFolder(bool recurse, const TWalkCallback& callback, int depth, std::vector<std::string>& seen,
                    std::size_t& entries);

    std::unique_ptr<Impl> m_impl;
    std::string m_caFile;
    std::string m_topDir;
    std::string m_currentDir = "/";
    std::string m_lastReply;
    TFTPDirectoryList m_dirList;
    long m_timeout = 60;
    bool m_requireTls = false;
    bool m_loginAnonymous = false;
    bool m_connected = false;
    bool m_secure = false;
    std::atomic<bool> m_cancelled{false};
};

}  // namespace qs::transport
