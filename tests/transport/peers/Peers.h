// Real peers of the transport tests, each started on a free loopback port with its configuration in the
// test's temporary folder: the report server's stand-in (peers/report_server.py) over HTTP or HTTPS, and
// tinyproxy with Basic authentication. Every start and every wait has a time limit.
#pragma once

#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qs::transport {
class TRpServer;
class TFTP;
}  // namespace qs::transport

namespace qs::transport::test {

// A child process, ended (SIGTERM, then SIGKILL) when the object goes.
class TPeerProcess {
public:
    TPeerProcess() = default;
    ~TPeerProcess();
    TPeerProcess(const TPeerProcess&) = delete;
    TPeerProcess& operator=(const TPeerProcess&) = delete;
    // Starts argv with its output in logFile; raises when it cannot be started.
    void Start(const std::vector<std::string>& argv, const std::string& logFile);
    void Stop();
    bool Running();
    pid_t Pid() const noexcept { return m_pid; }

private:
    pid_t m_pid = -1;
};

// Certificates made by openssl for this test: a test authority and server certificates for 127.0.0.1
// (good, expired, and one naming another host).
struct TCertificates {
    std::string caPem;
    std::string key;
    std::string good;     // leaf and the authority, as a chain
    std::string expired;  // leaf and the authority
    std::string wrongHost;
};
TCertificates MakeCertificates(const std::filesystem::path& folder);

struct TRecordedRequest {
    std::string method, path, act, query, contentType, cookie, acceptEncoding;
    long long contentLength = 0;
    bool authorization = false;
    std::vector<std::pair<std::string, std::string>> queryFields;
    std::vector<std::pair<std::string, std::string>> fields;  // query and body, in order
    struct File {
        std::string name, fileName, type, md5;
        long long size = 0;
    };
    std::vector<File> files;
    std::string Field(const std::string& name) const;  // the first value, empty when absent
    bool HasField(const std::string& name) const;
    std::vector<std::string> FieldNames() const;
};

class TReportServer {
public:
    enum class Tls { None, Good, Expired, WrongHost };
    // scenarioJson: the switches (a JSON object) the server starts with.
    explicit TReportServer(const std::string& scenarioJson = "{}", Tls tls = Tls::None);
    ~TReportServer();
    TReportServer(const TReportServer&) = delete;
    TReportServer& operator=(const TReportServer&) = delete;

    int Port() const noexcept { return m_port; }
    // "http://127.0.0.1:port/" or "https://...".
    std::string Url() const;
    const std::string& CaFile() const noexcept { return m_certificates.caPem; }
    const std::filesystem::path& State() const { return m_dir.Path(); }
    const qs::test::TempDir& Dir() const { return m_dir; }
    void SetScenario(const std::string& json);
    std::vector<TRecordedRequest> Requests() const;
    // The requests whose path ends with the page (and whose act matches, when given).
    std::vector<TRecordedRequest> RequestsTo(const std::string& page, const std::string& act = "") const;
    std::string ReadStateFile(const std::string& name) const;

private:
    qs::test::TempDir m_dir;
    TCertificates m_certificates;
    TPeerProcess m_process;
    int m_port = 0;
    bool m_secure = false;
};

class TTinyProxy {
public:
    TTinyProxy(const std::string& user, const std::string& password);
    int Port() const noexcept { return m_port; }
    std::string Log() const;

private:
    qs::test::TempDir m_dir;
    TPeerProcess m_process;
    int m_port = 0;
};

// pyftpdlib (peers/ftp_server.py) over a root folder of the test, with the accounts "chroot" (the root
// folder shown as "/"), "boxed" (real paths, kept inside the root folder) and "slash" (home "/", read only);
// with tls, explicit TLS with a certificate of the test authority.
class TFtpServer {
public:
    explicit TFtpServer(bool tls = false);
    ~TFtpServer();
    TFtpServer(const TFtpServer&) = delete;
    TFtpServer& operator=(const TFtpServer&) = delete;
    int Port() const noexcept { return m_port; }
    std::filesystem::path Root() const;
    std::string Log() const;
    // Host, port, account, password and the test authority for a client.
    void Configure(TFTP& ftp, const std::string& user) const;
    static constexpr const char* kPassword = "s3cret pass";

private:
    qs::test::TempDir m_dir;
    TCertificates m_certificates;
    TPeerProcess m_process;
    int m_port = 0;
    bool m_secure = false;
};

// aiosmtpd (peers/smtp_server.py) delivering into a Maildir per recipient; with a user, AUTH is required
// (and, with tls, taken only after STARTTLS with a certificate of the test authority).
class TSmtpServer {
public:
    TSmtpServer(const std::string& user, const std::string& password, bool tls);
    ~TSmtpServer();
    TSmtpServer(const TSmtpServer&) = delete;
    TSmtpServer& operator=(const TSmtpServer&) = delete;
    int Port() const noexcept { return m_port; }
    const std::string& CaFile() const noexcept { return m_certificates.caPem; }
    // The messages delivered to address, as Python's email package reads them ("key\tvalue" lines).
    std::string ReadMailbox(const std::string& address) const;
    // One line per transaction: the sender, a tab, the recipients joined by ",".
    std::string Transactions() const;
    std::string Log() const;
    std::filesystem::path MailRoot() const { return m_dir / "mail"; }

private:
    qs::test::TempDir m_dir;
    TCertificates m_certificates;
    TPeerProcess m_process;
    int m_port = 0;
};

// dovecot's POP3 server over a folder of Maildirs, one per user (the folder a TSmtpServer delivers into),
// started by the test with its own configuration; the users are given as address and password. With tls
// it offers STLS with a certificate of the test authority.
class TPop3Server {
public:
    TPop3Server(const std::filesystem::path& mailRoot,
                const std::vector<std::pair<std::string, std::string>>& users, bool tls);
    ~TPop3Server();
    TPop3Server(const TPop3Server&) = delete;
    TPop3Server& operator=(const TPop3Server&) = delete;
    int Port() const noexcept { return m_port; }
    const std::string& CaFile() const noexcept { return m_certificates.caPem; }
    // Hands mail delivered since to the server's mail user (needed when the tests run as root).
    void HandOver() const;
    std::string Log() const;

private:
    qs::test::TempDir m_dir;
    std::filesystem::path m_mailRoot;
    TCertificates m_certificates;
    TPeerProcess m_process;
    int m_port = 0;
    int m_mailUid = -1, m_mailGid = -1;
};

// A slow link in front of a server (peers/slow_link.py): past the first fastDown bytes from the server
// (fastUp from the client; -1: all) the bytes go at `rate` a second.
class TSlowLink {
public:
    TSlowLink(int targetPort, long long fastDown, long long fastUp, double rate);
    ~TSlowLink();
    TSlowLink(const TSlowLink&) = delete;
    TSlowLink& operator=(const TSlowLink&) = delete;
    int Port() const noexcept { return m_port; }

private:
    qs::test::TempDir m_dir;
    TPeerProcess m_process;
    int m_port = 0;
};

// A report-server client of the stand-in (plain HTTP).
std::unique_ptr<TRpServer> Connect(const TReportServer& server);
// The text of what the call raised; "(no error)" when it returned.
std::string ErrorOf(const std::function<void()>& call);

// What Python's email package reads from the parts of a MIME entity (peers/read_parts.py): kind "form" for a
// form body kept by the stand-in, "mail" for the messages of a Maildir folder.
std::string ReadParts(const std::string& kind, const std::filesystem::path& path);

// A loopback port that was free a moment ago.
int FreePort();
// The stand-in's script.
std::string StandInScript();

// What an independent reader finds in a task package or server task package (read_task_package.py): the
// archive comment, the info text and the entries in order. With extractName, that entry's bytes are also
// written to extractTo.
struct TPackageEntry {
    std::string Name;
    bool Dir = false;
    std::int64_t Size = 0;
    std::string Md5;
};
struct TPackageListing {
    std::string Kind;  // "zipfile" or "guid"
    std::string Info;
    std::string Comment;
    std::vector<TPackageEntry> Entries;
    std::vector<std::string> Names() const;
};
TPackageListing ReadPackageIndependently(const std::string& file, const std::string& extractName = {},
                                         const std::string& extractTo = {});

}  // namespace qs::transport::test
