/*
 * Keeps FTP connection settings in two INI files and wraps a TFTP session for submitting and
 * fetching files. TFtpParams reads each key from the wizard file's section, falling back to the
 * program file's "ftp" section and then to a default. It writes the same keys to both files and
 * stores the password, converted by lib::DesEncryptHex, only when saving was chosen. TSubmitByFtp
 * passes host, port and account to the session and logs connecting and disconnecting. It checks
 * for a remote file by listing its folder, and turns the session's transfer callbacks into
 * progress steps and cancel requests.
 */
#include "transport/SubmitByFtp.h"

#include "lib/BlockCipher.h"
#include "lib/IniFile.h"
#include "lib/Progress.h"
#include "lib/uProgress.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"

#include <sys/stat.h>

#include <charconv>
#include <climits>

namespace qs::transport {

namespace {

constexpr const char* kFtpSection = "ftp";

// The words of a line separated by blanks.
std::vector<std::string_view> WordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] != ' ') ++pos;
        if (pos > start) words.push_back(line.substr(start, pos - start));
    }
    return words;
}

void WriteParams(lib::TIniFile& ini, const std::string& section, const TFtpParams& p)
{
    ini.WriteString(section, "ftp.host", p.host);
    ini.WriteString(section, "ftp.port", p.port);
    ini.WriteString(section, "ftp.user", p.user);
    // Unless saving was chosen and a password exists, the stored password is written blank,
    // replacing any earlier one.
    ini.WriteString(section, "ftp.pass", p.savePass && !p.pass.empty() ? lib::DesEncryptHex(p.pass) : "");
    ini.WriteString(section, "ftp.savepass", p.savePass ? "true" : "false");
}

}  // namespace

bool IsFileLine(std::string_view line)
{
    // A line starting with 'd' is a folder in a Unix-style listing; DOS-style listings mark
    // folders with "<DIR>" as the third word. Lines with fewer than three words count as files.
    if (!line.empty() && line.front() == 'd') return false;
    const std::vector<std::string_view> words = WordsOf(line);
    return words.size() < 3 || words[2] != "<DIR>";
}

TFtpParams TFtpParams::Load(const std::string& submitIni, const std::string& wizardFile,
                            const std::string& section)
{
    const lib::TIniFile program(submitIni);
    const lib::TIniFile wizard(wizardFile);
    const auto read = [&](const char* key, const char* def) {
        // The wizard section wins, then the program file's "ftp" section, then the default.
        return wizard.ReadString(section, key, program.ReadString(kFtpSection, key, def));
    };
    TFtpParams p;
    p.host = read("ftp.host", "");
    p.port = read("ftp.port", "21");
    p.user = read("ftp.user", "");
    const std::string stored = read("ftp.pass", "");
    // Only the exact text "true" turns saving on.
    p.savePass = read("ftp.savepass", "") == "true";
    if (!stored.empty()) {
        try {
            // A stored value that cannot be decrypted leaves pass empty and sets
            // unreadablePassword.
            p.pass = lib::DesDecryptHex(stored);
        } catch (const std::exception&) {
            // Never taken as the password itself: it must be typed again.
            p.unreadablePassword = true;
        }
    }
    return p;
}

void TFtpParams::Save(const std::string& submitIni, const std::string& wizardFile,
                      const std::string& section) const
{
    // Permissions are narrowed only when a password is actually stored.
    const bool secret = savePass && !pass.empty();
    const auto write = [&](const std::string& file, const std::string& name) {
        lib::TIniFile ini(file);
        WriteParams(ini, name, *this);
        ini.UpdateFile();
        // Owner read and write only.
        if (secret) ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
    };
    write(wizardFile, section);
    write(submitIni, kFtpSection);
}

std::string SubmitIniFile() { return fs::ProgramDir() + "submit.ini"; }

TSubmitByFtp::TSubmitByFtp(TKind kind, lib::TProgress* progress) : m_kind(kind), m_progress(progress)
{
    m_ftp.OnWork = [this](TFTP&, std::int64_t done, std::int64_t expected) { Work(done, expected); };
}

TSubmitByFtp::~TSubmitByFtp() = default;

void TSubmitByFtp::Log(const std::string& text)
{
    if (m_progress) m_progress->AddLogLine(text);
}

void TSubmitByFtp::SetParams(const std::string& host, const std::string& port, const std::string& password,
                             const std::string& user)
{
    int number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    m_ftp.host = host;
    m_ftp.port =
        error == std::errc() && end == port.data() + port.size() && number > 0 && number < 65536 ? number : 21;
    m_ftp.password = password;
    m_ftp.user = user;
}

void TSubmitByFtp::Connect()
{
    // Connects only when not yet connected; the log line is written in either case.
    if (!m_ftp.Connected()) m_ftp.Connect(true);
    Log("成功登陆ftp服务器");
}

void TSubmitByFtp::Disconnect()
{
    m_ftp.Quit();
    Log("断开与ftp服务器的连接");
}

void TSubmitByFtp::ChangeDirFromTop(const std::string& path)
{
    if (path.empty()) return;
    // The path is joined under TopDir with one slash: "in" and "/in" both give TopDir() + "/in".
    // An empty path changes nothing.
    m_ftp.ChangeDir(TopDir() + (path.front() == '/' ? path : "/" + path));
}

bool TSubmitByFtp::FileExists(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // "a/b/c.zip" gives folder "a/b" and name "c.zip". Without a slash the folder is empty, so the
    // directory is not changed.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    ChangeDirFromTop(folder);
    // The whole folder is listed and compared here: a server that matches names by letter case would
    // otherwise miss a package whose name differs only in case.
    std::vector<std::string> lines;
    try {
        m_ftp.List(lines);
    } catch (const lib::ECancelException&) {
        throw;
    } catch (const std::exception&) {
        // A 550 reply to the listing means the folder is not there, so the file is not there
        // either. Other failures raise.
        if (m_ftp.LastReply().rfind("550", 0) == 0) return false;
        throw;
    }
    std::string attributes, date, entry;
    std::int64_t size = 0;
    for (const std::string& line : lines)
        if (ParseListLine(line, attributes, date, size, entry) && enc::SameText(entry, name)) return true;
    return false;
}

void TSubmitByFtp::Work(std::int64_t done, std::int64_t expected)
{
    if (!m_progress) return;
    // The range is rebuilt when the expected size changes. Upload and Download reset m_expected to
    // -1, so their first callback always sets it.
    if (expected != m_expected) {
        // The bar counts in ints: a large transfer counts in larger units.
        m_expected = expected;
        m_divisor = 1;
        while (expected / m_divisor > INT_MAX) m_divisor *= 1024;
        m_progress->SetRange(0, static_cast<int>(expected / m_divisor), 1);
    }
    m_progress->ProcessMessages();
    // A cancel in the progress object is forwarded to the session, which ends the transfer.
    if (m_progress->Cancelled()) m_ftp.Cancel();
    m_progress->SetPosition(static_cast<int>(done / m_divisor));
}

void TSubmitByFtp::Upload(const std::string& localFile, const std::string& remoteName)
{
    m_expected = -1;
    m_ftp.Upload(localFile, remoteName, false);
}

void TSubmitByFtp::Download(const std::string& remoteName, const std::string& localFile)
{
    m_expected = -1;
    m_ftp.Download(remoteName, localFile, true);
}

}  // namespace qs::transport
