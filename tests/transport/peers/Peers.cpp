/*
 * Starts and talks to the helper programs the transport tests run against on the loopback
 * interface: a Python report server, FTP server, slow link and SMTP server, tinyproxy and dovecot.
 * Each peer class owns a TPeerProcess and a folder m_dir. Its constructor writes arguments or a
 * config file into that folder, spawns the program with its output sent to a log there, and blocks
 * until the program writes a port file or accepts connections. If the program exits first or 20
 * seconds pass, the constructor throws with the log text. Results are read back from files the
 * peers write, such as the report server's tab-separated request record, or through Python scripts
 * that decode mail, message parts and task packages.
 */
#include "tests/transport/peers/Peers.h"

#include "tests/support/RunProgram.h"
#include "transport/Ftp.h"
#include "transport/RpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// posix_spawnp is handed the test process's current environment, so variables set before Start
// reach every peer.
extern char** environ;

namespace qs::transport::test {

namespace {

using namespace std::chrono_literals;
// Both start-up waits below give up after this long.
constexpr auto kStartLimit = 20s;
constexpr const char* kOpenssl = "/usr/bin/openssl";

// A missing or unreadable file gives an empty string, because nothing is copied into the output
// stream.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Throws with the program's collected output when it exits with a nonzero status; the certificate
// steps use this.
void Run(const std::vector<std::string>& argv)
{
    std::string output;
    if (qs::test::RunProgram(argv, output) != 0) throw std::runtime_error(argv[0] + " failed: " + output);
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Splits at every tab and keeps empty fields: "a\t\tb" gives {"a", "", "b"}, and a line with no
// tab gives one part. Unescaping happens after splitting, so an escaped tab never splits a field.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        // With tab == npos the length is npos, which takes the rest of the line.
        parts.push_back(Unescape(line.substr(start, tab == std::string::npos ? tab : tab - start)));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return parts;
}

// Falls back to the bare name, which posix_spawnp and RunProgram then look up on PATH.
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// The port a starting peer writes into portFile once it listens.
int WaitForPort(TPeerProcess& process, const std::filesystem::path& portFile, const std::filesystem::path& log)
{
    // Polls every 20 ms until the port file appears. The process check makes a crashed peer fail
    // at once instead of waiting out the limit.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!std::filesystem::exists(portFile)) {
        if (std::chrono::steady_clock::now() > deadline || !process.Running())
            throw std::runtime_error("the peer did not start: " + ReadAll(log));
        std::this_thread::sleep_for(20ms);
    }
    // The file's text is parsed as a decimal number; leading whitespace and a trailing newline do
    // not matter.
    return std::stoi(ReadAll(portFile));
}

// Waits until the loopback port accepts a connection; raises failure() when the peer ends or time runs out.
void WaitUntilListening(TPeerProcess& process, int port, const std::function<std::string()>& failure)
{
    // Each attempt uses a fresh socket, because a socket whose connect failed is not reused. A
    // successful connect proves the peer is listening, and the socket is closed at once.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    for (;;) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (up) return;
        if (std::chrono::steady_clock::now() > deadline || !process.Running())
            throw std::runtime_error(failure());
        std::this_thread::sleep_for(20ms);
    }
}

}  // namespace

// A peer process never outlives its owning object.
TPeerProcess::~TPeerProcess() { Stop(); }

void TPeerProcess::Start(const std::vector<std::string>& argv, const std::string& logFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout goes to the log in append mode and stderr is duplicated onto it, so both streams land
    // in one file in the order they were written.
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    // The strings in argv outlive the spawn call, so their buffers can be passed straight through;
    // the const_cast only fits the char* array type.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // posix_spawnp searches PATH when the first argument has no slash, as with "tinyproxy" or
    // "python3".
    const int rc = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // A pid of -1 makes Running report false and Stop do nothing.
        m_pid = -1;
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

// With WNOHANG, waitpid returns 0 while the child still runs. Once the child is reaped, m_pid is
// cleared, so its pid is never waited on again.
bool TPeerProcess::Running()
{
    if (m_pid <= 0) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

// Sends SIGTERM and polls up to 100 times at 20 ms, about two seconds, then sends SIGKILL and
// blocks until the child is reaped. A second call returns at once.
void TPeerProcess::Stop()
{
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

// Binding to port 0 lets the kernel pick an unused loopback port, which getsockname reads back.
// The socket is closed before returning, so the peer can bind that port itself.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

// QS_SOURCE_DIR is the build-time path of the source tree.
std::string StandInScript() { return std::string(QS_SOURCE_DIR) + "/tests/transport/peers/report_server.py"; }

// Builds a minimal openssl authority in folder, with an empty index, serial 01 and a config whose
// certificate extension takes subjectAltName from the SAN environment variable. Each signing can
// therefore set its own names. unique_subject = no allows the same request to be signed three
// times.
TCertificates MakeCertificates(const std::filesystem::path& folder)
{
    namespace fsys = std::filesystem;
    fsys::create_directories(folder / "db");
    const auto p = [&](const char* name) { return (folder / name).string(); };
    // openssl ca needs the index file to exist, even when it is empty.
    std::ofstream(folder / "db/index.txt").close();
    std::ofstream(folder / "db/serial") << "01\n";
    std::ofstream(folder / "ca.cnf")
        << "[ca]\ndefault_ca = test\n[test]\ndir = " << folder.string()
        << "\ndatabase = $dir/db/index.txt\nserial = $dir/db/serial\n"
           "new_certs_dir = $dir/db\ncertificate = $dir/ca.pem\nprivate_key = $dir/ca.key\n"
           "default_md = sha256\npolicy = any\nunique_subject = no\nx509_extensions = ext\n"
           "[any]\ncommonName = supplied\n[ext]\nbasicConstraints = CA:FALSE\n"
           "subjectAltName = $ENV::SAN\n";
    // A self-signed authority key and certificate; -nodes leaves the keys without a passphrase.
    Run({kOpenssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("ca.key"), "-out",
         p("ca.pem"), "-days", "2", "-subj", "/CN=Stand-in Test Authority"});
    // One server key and request serve all three certificates, so they differ only in names and
    // validity.
    Run({kOpenssl, "req", "-newkey", "rsa:2048", "-nodes", "-keyout", p("server.key"), "-out",
         p("server.csr"), "-subj", "/CN=127.0.0.1"});
    // /usr/bin/env sets SAN for this one openssl run only. The dates arguments pick the validity:
    // a length in days, or fixed start and end times.
    const auto sign = [&](const char* out, const char* san, std::vector<std::string> dates) {
        std::vector<std::string> argv = {"/usr/bin/env", std::string("SAN=") + san,
                                         kOpenssl,       "ca",
                                         "-config",      p("ca.cnf"),
                                         "-batch",       "-notext",
                                         "-in",          p("server.csr"),
                                         "-out",         p(out)};
        argv.insert(argv.end(), dates.begin(), dates.end());
        Run(argv);
        // The server sends its certificate followed by the authority.
        std::ofstream(folder / out, std::ios::app) << ReadAll(folder / "ca.pem");
    };
    sign("good.pem", "IP:127.0.0.1,DNS:localhost", {"-days", "2"});
    sign("expired.pem", "IP:127.0.0.1,DNS:localhost",
         {"-startdate", "20200101000000Z", "-enddate", "20200102000000Z"});
    sign("wrong.pem", "DNS:wrong.example", {"-days", "2"});
    return {p("ca.pem"), p("server.key"), p("good.pem"), p("expired.pem"), p("wrong.pem")};
}

// Returns the first field with that name, or an empty string when none exists; HasField tells an
// absent field from an empty one.
std::string TRecordedRequest::Field(const std::string& name) const
{
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return {};
}

bool TRecordedRequest::HasField(const std::string& name) const
{
    for (const auto& field : fields)
        if (field.first == name) return true;
    return false;
}

// Names come in the order they were recorded, and duplicates are kept.
std::vector<std::string> TRecordedRequest::FieldNames() const
{
    std::vector<std::string> names;
    for (const auto& field : fields) names.push_back(field.first);
    return names;
}

TReportServer::TReportServer(const std::string& scenarioJson, Tls tls) : m_secure(tls != Tls::None)
{
    // The scenario is written before the process starts, so the file exists from the script's
    // first moment.
    SetScenario(scenarioJson);
    const std::string portFile = (m_dir / "port").string();
    std::vector<std::string> argv = {Python(),      StandInScript(), "--state", m_dir.Path().string(),
                                     "--port-file", portFile};
    if (tls != Tls::None) {
        m_certificates = MakeCertificates(m_dir / "tls");
        // Tls picks which signed certificate the server presents; every choice uses the same key.
        const std::string& cert = tls == Tls::Good      ? m_certificates.good
                                  : tls == Tls::Expired ? m_certificates.expired
                                                        : m_certificates.wrongHost;
        argv.insert(argv.end(), {"--cert", cert, "--key", m_certificates.key});
    }
    m_process.Start(argv, (m_dir / "server.log").string());
    m_port = WaitForPort(m_process, portFile, m_dir / "server.log");
}

TReportServer::~TReportServer() { m_process.Stop(); }

std::string TReportServer::Url() const
{
    return std::string(m_secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + "/";
}

// rename replaces the target in one step, so a running server reads either the old scenario or the
// new one, never a half-written file.
void TReportServer::SetScenario(const std::string& json)
{
    const auto tmp = m_dir / "scenario.json.tmp";
    std::ofstream(tmp, std::ios::binary) << json;
    std::filesystem::rename(tmp, m_dir / "scenario.json");
}

std::string TReportServer::ReadStateFile(const std::string& name) const { return ReadAll(m_dir / name); }

// A "request" line opens a record with method, path, act and query, and each later line adds to
// the newest record. For example, "field", name, value appends one form field, while a "file" line
// takes size from the fifth field and the remaining values from the second, third, fourth and
// sixth. "authorization" counts only "yes" as true, and unknown kinds are ignored.
std::vector<TRecordedRequest> TReportServer::Requests() const
{
    std::vector<TRecordedRequest> requests;
    std::istringstream in(ReadAll(m_dir / "requests.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines, such as a trailing newline, are skipped.
        if (line.empty()) continue;
        const std::vector<std::string> parts = SplitTabs(line);
        const std::string& kind = parts[0];
        if (kind == "request") {
            requests.emplace_back();
            TRecordedRequest& r = requests.back();
            r.method = parts.at(1);
            r.path = parts.at(2);
            r.act = parts.at(3);
            r.query = parts.at(4);
            continue;
        }
        TRecordedRequest& r = requests.back();
        // Kinds with one value take the second field, or an empty string when the line has none.
        const std::string value = parts.size() > 1 ? parts[1] : std::string();
        if (kind == "content_type") r.contentType = value;
        if (kind == "content_length") r.contentLength = std::stoll(value);
        if (kind == "cookie") r.cookie = value;
        if (kind == "accept_encoding") r.acceptEncoding = value;
        if (kind == "authorization") r.authorization = value == "yes";
        if (kind == "query_field") r.queryFields.emplace_back(parts.at(1), parts.at(2));
        if (kind == "field") r.fields.emplace_back(parts.at(1), parts.at(2));
        if (kind == "file")
            r.files.push_back({parts.at(1), parts.at(2), parts.at(3), parts.at(5), std::stoll(parts.at(4))});
    }
    return requests;
}

// Matches page as a suffix of the path, so "/a/b.php" matches page "b.php", and an empty page
// matches every path. An empty act accepts any act.
std::vector<TRecordedRequest> TReportServer::RequestsTo(const std::string& page, const std::string& act) const
{
    std::vector<TRecordedRequest> found;
    for (TRecordedRequest& r : Requests())
        if (r.path.size() >= page.size() &&
            r.path.compare(r.path.size() - page.size(), page.size(), page) == 0 &&
            (act.empty() || r.act == act))
            found.push_back(std::move(r));
    return found;
}

std::unique_ptr<TRpServer> Connect(const TReportServer& server)
{
    auto rp = std::make_unique<TRpServer>();
    // The URL given to the client is only host and port, with no scheme.
    rp->SetServerUrl("127.0.0.1:" + std::to_string(server.Port()));
    return rp;
}

// Only exceptions derived from std::exception are caught; any other exception propagates. A call
// that returns normally gives "(no error)".
std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TTinyProxy::TTinyProxy(const std::string& user, const std::string& password)
{
    // The port is chosen here and written into the config, because the proxy binds whatever port
    // the config names.
    m_port = FreePort();
    const auto config = m_dir / "tinyproxy.conf";
    std::ofstream(config) << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                          << "LogFile \"" << (m_dir / "proxy.log").string() << "\"\nLogLevel Info\n"
                          << "PidFile \"" << (m_dir / "proxy.pid").string() << "\"\n"
                          << "BasicAuth " << user << " " << password << "\nAllow 127.0.0.1\n";
    // -d keeps tinyproxy in the foreground, so m_process holds the server itself and Stop ends it.
    m_process.Start({"tinyproxy", "-d", "-c", config.string()}, (m_dir / "stdout.log").string());
    // Ready once it accepts a connection.
    WaitUntilListening(m_process, m_port, [this] { return "tinyproxy did not start: " + Log(); });
}

// Joins the proxy's own log file and its captured console output.
std::string TTinyProxy::Log() const { return ReadAll(m_dir / "proxy.log") + ReadAll(m_dir / "stdout.log"); }

}  // namespace qs::transport::test

namespace qs::transport::test {

TFtpServer::TFtpServer(bool tls) : m_secure(tls)
{
    // The root exists before the server starts and is served from this folder.
    std::filesystem::create_directories(Root());
    const auto portFile = m_dir / "port";
    std::vector<std::string> argv = {
        Python(),      std::string(QS_SOURCE_DIR) + "/tests/transport/peers/ftp_server.py",
        "--root",      Root().string(),
        "--password",  kPassword,
        "--port-file", portFile.string()};
    if (tls) {
        m_certificates = MakeCertificates(m_dir / "tls");
        // The FTP server presents the good certificate; Configure gives the client the matching
        // authority.
        argv.insert(argv.end(), {"--cert", m_certificates.good, "--key", m_certificates.key});
    }
    m_process.Start(argv, (m_dir / "server.log").string());
    m_port = WaitForPort(m_process, portFile, m_dir / "server.log");
}

TFtpServer::~TFtpServer() { m_process.Stop(); }

TSlowLink::TSlowLink(int targetPort, long long fastDown, long long fastUp, double rate)
{
    const auto portFile = m_dir / "port";
    // std::to_string on rate writes six decimals, so 0.5 is passed as "0.500000".
    m_process.Start(
        {Python(), std::string(QS_SOURCE_DIR) + "/tests/transport/peers/slow_link.py", "--target-port",
         std::to_string(targetPort), "--fast-down", std::to_string(fastDown), "--fast-up",
         std::to_string(fastUp), "--rate", std::to_string(rate), "--port-file", portFile.string()},
        (m_dir / "link.log").string());
    m_port = WaitForPort(m_process, portFile, m_dir / "link.log");
}

TSlowLink::~TSlowLink() { m_process.Stop(); }

std::filesystem::path TFtpServer::Root() const { return m_dir / "root"; }

std::string TFtpServer::Log() const { return ReadAll(m_dir / "server.log"); }

// Points the client at this server with the shared password kPassword. The authority file is set
// only for TLS, so the client can verify the certificate made by MakeCertificates. pump is
// cleared, and the timeout is 20.
void TFtpServer::Configure(TFTP& ftp, const std::string& user) const
{
    ftp.host = "127.0.0.1";
    ftp.port = m_port;
    ftp.user = user;
    ftp.password = kPassword;
    ftp.SetTimeout(20);
    if (m_secure) ftp.SetCaFile(m_certificates.caPem);
    ftp.pump = nullptr;
}

}  // namespace qs::transport::test

namespace qs::transport::test {

TSmtpServer::TSmtpServer(const std::string& user, const std::string& password, bool tls)
{
    std::filesystem::create_directories(m_dir / "mail");
    const auto portFile = m_dir / "port";
    // A free port is chosen here and passed in, but m_port is still read from the port file the
    // script writes.
    std::vector<std::string> argv = {
        Python(),      std::string(QS_SOURCE_DIR) + "/tests/transport/peers/smtp_server.py",
        "--maildir",   (m_dir / "mail").string(),
        "--port",      std::to_string(FreePort()),
        "--port-file", portFile.string()};
    // Authentication is required only when a user is given.
    if (!user.empty()) argv.insert(argv.end(), {"--user", user, "--password", password});
    if (tls) {
        m_certificates = MakeCertificates(m_dir / "tls");
        argv.insert(argv.end(), {"--cert", m_certificates.good, "--key", m_certificates.key});
    }
    m_process.Start(argv, (m_dir / "server.log").string());
    m_port = WaitForPort(m_process, portFile, m_dir / "server.log");
}

TSmtpServer::~TSmtpServer() { m_process.Stop(); }

// Each address has its own folder under mail, and an empty string means nothing was delivered
// there. Otherwise the script's output is returned, and a script failure throws.
std::string TSmtpServer::ReadMailbox(const std::string& address) const
{
    const auto folder = m_dir / "mail" / address;
    if (!std::filesystem::exists(folder)) return {};
    std::string output;
    if (qs::test::RunProgram(
            {Python(), std::string(QS_SOURCE_DIR) + "/tests/transport/peers/read_mail.py", folder.string()},
            output) != 0)
        throw std::runtime_error("read_mail.py failed: " + output);
    return output;
}

// Decodes the file at path with read_parts.py, passing kind through, and returns the script's
// output; a nonzero exit throws.
std::string ReadParts(const std::string& kind, const std::filesystem::path& path)
{
    std::string output;
    if (qs::test::RunProgram({Python(), std::string(QS_SOURCE_DIR) + "/tests/transport/peers/read_parts.py",
                              kind, path.string()},
                             output) != 0)
        throw std::runtime_error("read_parts.py failed: " + output);
    return output;
}

std::string TSmtpServer::Transactions() const { return ReadAll(m_dir / "mail" / "transactions.log"); }

std::string TSmtpServer::Log() const { return ReadAll(m_dir / "server.log"); }

}  // namespace qs::transport::test

namespace qs::transport::test {

namespace {

// Falls back to the numeric id as text when the passwd database has no entry.
std::string UserName(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

// Falls back to the numeric id as text when the group database has no entry.
std::string GroupName(gid_t gid)
{
    const group* entry = getgrgid(gid);
    return entry ? entry->gr_name : std::to_string(gid);
}

}  // namespace

TPop3Server::TPop3Server(const std::filesystem::path& mailRoot,
                         const std::vector<std::pair<std::string, std::string>>& users, bool tls)
    : m_mailRoot(mailRoot)
{
    namespace fsys = std::filesystem;
    // dovecot runs its login processes as a user other than root: as root the test gives them dovecot's
    // own users (and the mail to its mail user), otherwise everything runs as the test's user.
    const bool root = geteuid() == 0;
    std::string loginUser = UserName(geteuid()), internalUser = loginUser, internalGroup = GroupName(getegid());
    m_mailUid = static_cast<int>(geteuid());
    m_mailGid = static_cast<int>(getegid());
    if (root) {
        const passwd* dovecot = getpwnam("dovecot");
        if (!dovecot || !getpwnam("dovenull")) throw std::runtime_error("dovecot's users are missing");
        loginUser = "dovenull";
        internalUser = "dovecot";
        internalGroup = GroupName(dovecot->pw_gid);
        m_mailUid = static_cast<int>(dovecot->pw_uid);
        m_mailGid = static_cast<int>(dovecot->pw_gid);
        // Lets the unprivileged dovecot users enter and read the test folder, where the config and
        // password file live.
        fsys::permissions(m_dir.Path(), fsys::perms::owner_all | fsys::perms::group_read |
                                            fsys::perms::group_exec | fsys::perms::others_read |
                                            fsys::perms::others_exec);
    }
    const fsys::path run = m_dir / "run";
    fsys::create_directories(run);
    fsys::create_directories(m_dir / "state");
    {
        // One line per user in the form address:{PLAIN}password, for example a@x:{PLAIN}pw. The
        // block closes the file before dovecot reads it.
        std::ofstream passwdFile(m_dir / "passwd");
        for (const auto& [address, password] : users) passwdFile << address << ":{PLAIN}" << password << "\n";
    }
    m_port = FreePort();
    // Every user maps to the same uid and gid, with a maildir named after the user under mailRoot.
    // Empty chroot settings run the login services without a chroot, and first_valid_uid = 0 lets
    // a root-owned mailbox be used.
    std::ofstream conf(m_dir / "dovecot.conf");
    conf << "base_dir = " << run.string() << "\nstate_dir = " << (m_dir / "state").string()
         << "\nlog_path = " << (m_dir / "dovecot.log").string() << "\nprotocols = pop3\nlisten = 127.0.0.1\n"
         << "disable_plaintext_auth = no\nauth_mechanisms = plain login\n"
         << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u "
         << (m_dir / "passwd").string() << "\n}\n"
         << "userdb {\n  driver = static\n  args = uid=" << m_mailUid << " gid=" << m_mailGid
         << " home=" << mailRoot.string() << "/%u\n}\n"
         << "mail_location = maildir:" << mailRoot.string() << "/%u\n"
         << "first_valid_uid = 0\nfirst_valid_gid = 0\n"
         << "default_login_user = " << loginUser << "\ndefault_internal_user = " << internalUser
         << "\ndefault_internal_group = " << internalGroup << "\npop3_uidl_format = %08Xu%08Xv\n"
         << "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = "
         << m_port << "\n  }\n  chroot =\n}\nservice anvil {\n  chroot =\n}\nservice imap-urlauth-login {\n  chroot =\n}\n";
    if (tls) {
        m_certificates = MakeCertificates(m_dir / "tls");
        conf << "ssl = yes\nssl_cert = <" << m_certificates.good << "\nssl_key = <" << m_certificates.key
             << "\n";
        if (root) {
            // Others may pass through the tls folder to files named in the config but cannot list
            // it.
            fsys::permissions(m_dir / "tls",
                              fsys::perms::owner_all | fsys::perms::group_exec | fsys::perms::others_exec);
        }
    } else {
        conf << "ssl = no\n";
    }
    // Closing flushes the config before dovecot reads it.
    conf.close();
    // Ownership of the mail is handed over before the server starts, so its first access already
    // sees the right owner.
    HandOver();
    // -F keeps dovecot in the foreground, so m_process holds the master process that Stop signals.
    m_process.Start({"/usr/sbin/dovecot", "-F", "-c", (m_dir / "dovecot.conf").string()},
                    (m_dir / "server.log").string());
    // Ready when the port takes connections.
    WaitUntilListening(m_process, m_port, [this] { return "dovecot did not start: " + Log(); });
}

TPop3Server::~TPop3Server() { m_process.Stop(); }

// Acts only as root. It gives the mail root and everything under it to the mail uid and gid, and
// adds traverse rights to the parent folder. chown failures are ignored, and a missing mail root
// is left alone.
void TPop3Server::HandOver() const
{
    if (geteuid() != 0) return;
    namespace fsys = std::filesystem;
    if (!fsys::exists(m_mailRoot)) return;
    [[maybe_unused]] int ignored =
        chown(m_mailRoot.c_str(), static_cast<uid_t>(m_mailUid), static_cast<gid_t>(m_mailGid));
    for (const auto& entry : fsys::recursive_directory_iterator(m_mailRoot))
        ignored = chown(entry.path().c_str(), static_cast<uid_t>(m_mailUid), static_cast<gid_t>(m_mailGid));
    fsys::permissions(m_mailRoot.parent_path(),
                      fsys::perms::owner_all | fsys::perms::group_exec | fsys::perms::others_exec,
                      fsys::perm_options::add);
}

std::string TPop3Server::Log() const
{
    return ReadAll(m_dir / "dovecot.log") + ReadAll(m_dir / "server.log");
}

// Names come in listing order, with directories and files mixed as the script printed them.
std::vector<std::string> TPackageListing::Names() const
{
    std::vector<std::string> names;
    for (const TPackageEntry& entry : Entries) names.push_back(entry.Name);
    return names;
}

// The script prints header lines, then the marker, then the comment text. Header lines are
// "kind=", "info=", "D name" for a directory (size 0) and "F size md5 name" for a file.
TPackageListing ReadPackageIndependently(const std::string& file, const std::string& extractName,
                                         const std::string& extractTo)
{
    std::vector<std::string> argv = {
        Python(), std::string(QS_SOURCE_DIR) + "/tests/transport/peers/read_task_package.py", file};
    // Extraction is requested only when a name is given.
    if (!extractName.empty()) argv.insert(argv.end(), {"--extract", extractName, extractTo});
    std::string output;
    if (qs::test::RunProgram(argv, output) != 0)
        throw std::runtime_error("read_task_package.py failed: " + output);
    TPackageListing listing;
    const std::string marker = "\n--comment--\n";
    const std::size_t cut = output.find(marker);
    // Output without the marker is treated as a failure and thrown whole.
    if (cut == std::string::npos) throw std::runtime_error("read_task_package.py: " + output);
    listing.Comment = output.substr(cut + marker.size());
    std::istringstream lines(output.substr(0, cut));
    for (std::string line; std::getline(lines, line);) {
        // rfind with start position 0 tests only for the prefix.
        if (line.rfind("kind=", 0) == 0) {
            listing.Kind = line.substr(5);
        } else if (line.rfind("info=", 0) == 0) {
            listing.Info = line.substr(5);
        } else if (line.rfind("D ", 0) == 0) {
            listing.Entries.push_back({line.substr(2), true, 0, {}});
        } else if (line.rfind("F ", 0) == 0) {
            std::istringstream fields(line.substr(2));
            TPackageEntry entry;
            fields >> entry.Size >> entry.Md5;
            // get() skips the single space after the checksum, and getline takes the rest, so "F
            // 120 <md5> a b.txt" keeps the name "a b.txt" with its space.
            fields.get();
            std::getline(fields, entry.Name);
            listing.Entries.push_back(std::move(entry));
        }
    }
    return listing;
}

}  // namespace qs::transport::test
