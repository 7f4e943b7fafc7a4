// Task packages over FTP: the transport of the publish-task and load-task wizards (the wizard that made
// it is the only difference), the FTP settings both wizards keep, and the listing rule of their choosers.
#pragma once

#include "transport/Ftp.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {
class TProgress;
}

namespace qs::transport {

// A listing line of a file: not a folder ("d..." or "<DIR>" as its third word).
bool IsFileLine(std::string_view line);

// The FTP settings of a wizard: "ftp.host", "ftp.port", "ftp.user", "ftp.pass", "ftp.savepass".
struct TFtpParams {
    std::string host;
    std::string port = "21";
    std::string user;
    std::string pass;
    bool savePass = false;
    // A stored password that could not be unscrambled: it reads as none.
    bool unreadablePassword = false;

    // Each key from the section "ftp" of submitIni, then from the wizard's file and section with that as
    // its default.
    static TFtpParams Load(const std::string& submitIni, const std::string& wizardFile,
                           const std::string& section);
    // The five keys into the wizard's section and into the section "ftp" of submitIni; the password
    // (scrambled) only when it is to be kept, else empty. A file holding a password is made owner-only.
    void Save(const std::string& submitIni, const std::string& wizardFile, const std::string& section) const;
};
// "submit.ini" beside the program.
std::string SubmitIniFile();

class TSubmitByFtp {
public:
    enum class TKind { Publish, LoadTask };
    explicit TSubmitByFtp(TKind kind, lib::TProgress* progress = nullptr);
    virtual ~TSubmitByFtp();
    TSubmitByFtp(const TSubmitByFtp&) = delete;
    TSubmitByFtp& operator=(const TSubmitByFtp&) = delete;

    TKind Kind() const noexcept { return m_kind; }
    // port: decimal text, 21 when it is no number.
    void SetParams(const std::string& host, const std::string& port, const std::string& password,
                   const std::string& user);
    // Logs in (once) and finds the top folder; logs "成功登陆ftp服务器".
    void Connect();
    void Disconnect();
    bool Connected() const noexcept { return m_ftp.Connected(); }
    std::string CurrentDir() const { return m_ftp.CurrentDir(); }
    void ChangeDir(const std::string& path) { m_ftp.ChangeDir(path); }
    // To the top folder + path ("/" put before a path without one); nothing for an empty path.
    void ChangeDirFromTop(const std::string& path);
    void ChangeToTargetDir() { ChangeDirFromTop(targetDir); }
    void List(std::vector<std::string>& lines) { m_ftp.List(lines); }
    // Whether the folder part of path (below the top folder) holds its last part, ignoring letter case; a
    // "550" refusal is "not there", any other failure raises. The connection stays in that folder.
    bool FileExists(const std::string& path);
    // Transfers report their bytes to the progress object, which can cancel them ("cancel").
    void Upload(const std::string& localFile, const std::string& remoteName);
    void Download(const std::string& remoteName, const std::string& localFile);
    void Delete(const std::string& name) { m_ftp.Delete(name); }
    const std::string& Host() const noexcept { return m_ftp.host; }
    int Port() const noexcept { return m_ftp.port; }
    // Without a trailing "/"; empty for "/".
    const std::string& TopDir() const noexcept { return m_ftp.TopDir(); }
    TFTP& Ftp() noexcept { return m_ftp; }

    // The folder the publish wizard places packages in.
    std::string targetDir;

private:
    void Work(std::int64_t done, std::int64_t expected);
    void Log(const std::string& text);

    TKind m_kind;
    lib::TProgress* m_progress;
    TFTP m_ftp;
    std::int64_t m_expected = -1;
    int m_divisor = 1;
};

class TPublishByFtp : public TSubmitByFtp {
public:
    explicit TPublishByFtp(lib::TProgress* progress = nullptr) : TSubmitByFtp(TKind::Publish, progress) {}
};

class TLoadTaskByFtp : public TSubmitByFtp {
public:
    explicit TLoadTaskByFtp(lib::TProgress* progress = nullptr) : TSubmitByFtp(TKind::LoadTask, progress) {}
};

}  // namespace qs::transport
