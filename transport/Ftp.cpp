/*
 * Wraps a libcurl easy handle as an FTP client that keeps its own record of the current folder.
 * Each operation builds a TCommand of quote commands, most of them starting with a CWD to the
 * remembered folder, plus an optional listing, upload or download. Run performs it as one libcurl
 * transfer, gathers the server's reply lines through Impl's callbacks and turns failures into
 * exceptions. Connect must come first: it logs in, reads the entry folder with PWD and climbs with
 * CDUP to the top folder. The free functions parse listing lines and the PWD and MDTM replies that
 * the methods read from m_lastReply.
 */
#include "transport/Ftp.h"

#include "lib/ProgressPort.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace qs::transport {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks are space, tab, CR and LF at either end; an all-blank text becomes empty.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Skips the blanks before the next word and returns it; the cursor stops at the blank after it.
std::string_view NextWord(std::string_view line, std::size_t& pos)
{
    while (pos < line.size() && line[pos] == ' ') ++pos;
    // At the end of the line the word is empty and pos stays at the line's size, so extra calls do
    // no harm.
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    return line.substr(start, pos - start);
}

std::string_view Rest(std::string_view line, std::size_t pos)
{
    while (pos < line.size() && line[pos] == ' ') ++pos;
    // The rest is kept whole so names with inner spaces survive; empty when only spaces remain.
    return pos < line.size() ? line.substr(pos) : std::string_view();
}

std::int64_t SizeOf(std::string_view word)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Anything but a whole non-negative decimal number, such as "12k" or "-1", counts as size 0.
    return error == std::errc() && end == word.data() + word.size() && value >= 0 ? value : 0;
}

int DigitsOr(std::string_view digits, int fallback)
{
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Example: "07" gives 7, while "7a" or an empty view gives the fallback.
    return error == std::errc() && end == digits.data() + digits.size() ? value : fallback;
}

// A name the server gave that cannot be one entry of the folder listed.
bool IsForeignName(const std::string& name)
{
    // Rejects empty, "." and "..", and names holding a slash, line break or NUL.
    return name.empty() || name == "." || name == ".." ||
           name.find_first_of("/\r\n", 0) != std::string::npos || name.find('\0') != std::string::npos;
}

// Names and paths go into command lines: a line break would start a command of its own.
void CheckArgument(const std::string& text)
{
    // Throws rather than trims, so text with CR, LF or NUL is never placed in a command.
    if (text.find_first_of("\r\n", 0) != std::string::npos || text.find('\0') != std::string::npos)
        throw Exception("FTP: invalid name");
}

std::string Parent(const std::string& absolute)
{
    const std::size_t slash = absolute.find_last_of('/');
    // Examples: "/a/b" gives "/a"; "/a" and a text without a slash give "/".
    return slash == 0 || slash == std::string::npos ? "/" : absolute.substr(0, slash);
}

// Everything after the last slash, so "/a/b" gives "b"; without a slash npos + 1 is 0 and the
// whole text comes back.
std::string BaseName(const std::string& absolute) { return absolute.substr(absolute.find_last_of('/') + 1); }

std::string StripTrailingSlash(std::string path)
{
    // The root "/" keeps its only slash; "/a/" becomes "/a".
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

bool ParseListLine(std::string_view line, std::string& attributes, std::string& date, std::int64_t& size,
                   std::string& name)
{
    // All outputs are cleared first; only a blank line returns false. A line starting with d or -
    // is read as ls -l: attributes, three skipped words, size, three date words, name; any other
    // line as date, time, then "<DIR>" or a size, then name.
    attributes.clear();
    date.clear();
    size = 0;
    name.clear();
    line = Trim(line);
    if (line.empty()) return false;
    std::size_t pos = 0;
    if (line.front() == 'd' || line.front() == '-') {
        attributes = NextWord(line, pos);
        for (int skipped = 0; skipped < 3; ++skipped) NextWord(line, pos);
        size = SizeOf(NextWord(line, pos));
        for (int part = 0; part < 3; ++part) {
            if (part > 0) date += ' ';
            date += NextWord(line, pos);
        }
    } else {
        date += NextWord(line, pos);
        date += ' ';
        date += NextWord(line, pos);
        date += ' ';
        const std::string_view third = NextWord(line, pos);
        // "<DIR>" marks a folder and leaves the size 0; otherwise the third word is the size.
        if (!third.empty() && third.front() == '<')
            attributes = third;
        else
            size = SizeOf(third);
    }
    // The name is the whole rest of the line, inner spaces included.
    name = Rest(line, pos);
    return true;
}

bool IsDirectoryAttr(std::string_view attributes)
{
    // A folder is an ls attribute word starting with d, or the "<DIR>" word.
    return (!attributes.empty() && attributes.front() == 'd') || attributes == "<DIR>";
}

lib::TDateTime ParseMdtmReply(std::string_view reply)
{
    reply = Trim(reply);
    // A leading "213 " is dropped; the rest must be exactly 14 characters, year down to second, or
    // the result is 0.
    if (reply.substr(0, 4) == "213 ") reply.remove_prefix(4);
    if (reply.size() != 14) return 0;
    const int year = DigitsOr(reply.substr(0, 4), 1900), month = DigitsOr(reply.substr(4, 2), 1),
              day = DigitsOr(reply.substr(6, 2), 1), hour = DigitsOr(reply.substr(8, 2), 0),
              minute = DigitsOr(reply.substr(10, 2), 0), second = DigitsOr(reply.substr(12, 2), 0);
    lib::TDateTime date = 0;
    // Bad digit groups fall back to defaults; TryMakeDate and the range checks then reject
    // impossible values with 0.
    if (!lib::TryMakeDate(year, month, day, date) || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
        minute < 0 || second < 0)
        return 0;
    // The time of day is added as a fraction of a day, so 12:00:00 adds 0.5.
    return date + (hour * 3600 + minute * 60 + second) / 86400.0;
}

std::string ParsePwdReply(std::string_view reply)
{
    // The path is the first double-quoted text, a doubled quote standing for one: 257 "/a""b"
    // gives /a"b. No quote, or no closing quote, gives an empty string.
    std::size_t pos = reply.find('"');
    if (pos == std::string_view::npos) return {};
    std::string path;
    for (++pos; pos < reply.size(); ++pos) {
        if (reply[pos] != '"') {
            path += reply[pos];
        } else if (pos + 1 < reply.size() && reply[pos + 1] == '"') {
            path += '"';
            ++pos;
        } else {
            return path;
        }
    }
    return {};
}

void TFTPDirectoryList::Clear()
{
    // The four lists are parallel, one entry per name, and are cleared together.
    attributes.clear();
    names.clear();
    sizes.clear();
    dates.clear();
}

// One exchange: commands sent before the transfer, then the transfer itself (none, list, upload, download).
struct TFTP::TCommand {
    enum class Kind { None, List, Upload, Download };
    Kind kind = Kind::None;
    std::vector<std::string> quotes;
    std::string fileName;  // the transfer's name in the folder the last quote changed into
    std::FILE* file = nullptr;
    // When set, received bytes go into this string instead of the file.
    std::string* listing = nullptr;
    // For an upload, adds to the remote file instead of replacing it.
    bool append = false;
    std::int64_t expected = 0;  // bytes of an upload
};

struct TFTP::Impl {
    // Owned here; the destructor and Disconnect clean it up.
    CURL* easy = nullptr;
    TFTP* owner = nullptr;
    // The exchange Run is performing, read by every callback; null between exchanges.
    const TCommand* command = nullptr;
    std::vector<std::string> replies;  // the server's reply lines of the running exchange
    // Bytes of a reply line not yet ended by LF, kept for the next HeaderCallback call.
    std::string partial;
    // The last percent reported, so OnProgress fires only on a change; -1 lets the first report
    // through.
    int lastPercent = -1;
    // True forces the next exchange onto a new connection; set on connecting and after
    // connection-class failures, cleared after a success.
    bool freshConnect = true;

    static size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
    {
        // Splits the incoming header bytes into reply lines and drops a CR before each LF;
        // returning the full byte count tells libcurl all were taken.
        auto* impl = static_cast<Impl*>(user);
        impl->partial.append(data, size * count);
        std::size_t end;
        while ((end = impl->partial.find('\n')) != std::string::npos) {
            std::string line = impl->partial.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            impl->replies.push_back(std::move(line));
            impl->partial.erase(0, end + 1);
        }
        return size * count;
    }

    static size_t WriteCallback(char* data, size_t size, size_t count, void* user)
    {
        auto* impl = static_cast<Impl*>(user);
        const TCommand& command = *impl->command;
        // A listing goes into the string, otherwise bytes go to the file; with neither, returning
        // 0 makes libcurl stop with a write error.
        if (command.listing) {
            command.listing->append(data, size * count);
            return size * count;
        }
        return command.file ? std::fwrite(data, size, count, command.file) * size : 0;
    }

    static size_t ReadCallback(char* data, size_t size, size_t count, void* user)
    {
        auto* impl = static_cast<Impl*>(user);
        // 0 at end of file finishes the upload, while a read error aborts it.
        const std::size_t read = std::fread(data, size, count, impl->command->file) * size;
        if (read == 0 && std::ferror(impl->command->file)) return CURL_READFUNC_ABORT;
        return read;
    }

    static int ProgressCallback(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t ulNow)
    {
        // pump runs first so the UI keeps working during transfers, and a set m_cancelled returns
        // 1, which aborts the transfer. For uploads the total is the local file size from the
        // command, not libcurl's figure.
        auto* impl = static_cast<Impl*>(user);
        TFTP& ftp = *impl->owner;
        if (ftp.pump) ftp.pump();
        if (ftp.m_cancelled) return 1;
        const TCommand& command = *impl->command;
        const bool transfer =
            command.kind == TCommand::Kind::Upload || command.kind == TCommand::Kind::Download;
        const bool upload = command.kind == TCommand::Kind::Upload;
        if (transfer && ftp.OnWork)
            ftp.OnWork(ftp, static_cast<std::int64_t>(upload ? ulNow : dlNow),
                       static_cast<std::int64_t>(upload ? command.expected : dlTotal));
        if (ftp.OnProgress && transfer) {
            const double expected = static_cast<double>(upload ? command.expected : dlTotal);
            const double done = static_cast<double>(upload ? ulNow : dlNow);
            // Example: 256 KiB done of 1 MiB gives 25; a total of 0 reports 0.
            const int percent = expected != 0 ? static_cast<int>(std::lround(done / expected * 100.0)) : 0;
            if (percent != impl->lastPercent) {
                impl->lastPercent = percent;
                ftp.OnProgress(ftp, percent);
            }
        }
        return 0;
    }

    // The last line of the last reply; "" when the server said nothing.
    std::string LastReply() const
    {
        // A line with a digit and a space at position 3 ends a reply, as "226 Transfer complete"
        // does, so continuation lines of multi-line replies are passed over; with no such line the
        // very last line is used.
        for (auto line = replies.rbegin(); line != replies.rend(); ++line)
            if (line->size() >= 4 && std::isdigit(static_cast<unsigned char>((*line)[0])) && (*line)[3] == ' ')
                return *line;
        return replies.empty() ? std::string() : replies.back();
    }
};

TFTP::TFTP() : pump([] { lib::ProcessMessages(); }), m_impl(std::make_unique<Impl>())
{
    static std::once_flag curlInit;
    // curl_global_init runs once per process however many TFTP objects exist; pump defaults to
    // lib::ProcessMessages so the progress callback keeps the UI responding.
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_impl->easy = curl_easy_init();
    if (!m_impl->easy) throw Exception("libcurl");
    m_impl->owner = this;
}

TFTP::~TFTP()
{
    if (m_impl->easy) curl_easy_cleanup(m_impl->easy);
}

std::string TFTP::BaseUrl() const
{
    return "ftp://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
           std::to_string(port) + "/";
}

void TFTP::Run(const TCommand& command)
{
    CURL* easy = m_impl->easy;
    // Resetting clears every option of the previous exchange, while libcurl keeps its connection.
    curl_easy_reset(easy);
    m_impl->command = &command;
    m_impl->replies.clear();
    m_impl->partial.clear();
    m_impl->lastPercent = -1;
    m_cancelled = false;
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    std::string url = BaseUrl();
    if (!command.fileName.empty()) {
        // The file name is percent-escaped so spaces and other characters reach the server as
        // typed.
        char* escaped =
            curl_easy_escape(easy, command.fileName.c_str(), static_cast<int>(command.fileName.size()));
        url += escaped;
        curl_free(escaped);
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_USERNAME, m_loginAnonymous ? "anonymous" : user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, m_loginAnonymous ? "" : password.c_str());
    // Folders are this class's business: libcurl sends names as given, in the folder the quotes chose.
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // With m_requireTls the session must use TLS, otherwise TLS is used when the server offers it;
    // peer and host are verified either way.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(m_requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, m_caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, m_timeout);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeout);
    // A transfer slower than 1 byte per second for m_timeout seconds is aborted.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, m_timeout);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, m_impl.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, m_impl.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::ProgressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, m_impl.get());
    if (m_impl->freshConnect) curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);

    curl_slist* quotes = nullptr;
    for (const std::string& quote : command.quotes) quotes = curl_slist_append(quotes, quote.c_str());
    // The quotes run in order before the transfer; a failing one ends the exchange unless it
    // starts with *.
    curl_easy_setopt(easy, CURLOPT_QUOTE, quotes);
    switch (command.kind) {
    // Kind None sends only the quotes, with no transfer.
    case TCommand::Kind::None: curl_easy_setopt(easy, CURLOPT_NOBODY, 1L); break;
    case TCommand::Kind::List: break;
    case TCommand::Kind::Upload:
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_APPEND, command.append ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(command.expected));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Impl::ReadCallback);
        curl_easy_setopt(easy, CURLOPT_READDATA, m_impl.get());
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
        break;
    case TCommand::Kind::Download: break;
    }
    const CURLcode result = curl_easy_perform(easy);
    // The quote list is freed after perform, whatever the result.
    curl_slist_free_all(quotes);
    m_impl->command = nullptr;
    m_lastReply = m_impl->LastReply();
    if (result == CURLE_OK) {
        m_impl->freshConnect = false;
        return;
    }
    // A user cancel surfaces as ECancelException, apart from other failures.
    if (result == CURLE_ABORTED_BY_CALLBACK && m_cancelled) throw lib::ECancelException();
    // A refusal by the server carries the server's words; anything else libcurl's.
    if (m_lastReply.size() >= 4 && m_lastReply[0] >= '4' && m_lastReply[0] <= '5')
        throw Exception(std::string(Trim(std::string_view(m_lastReply).substr(4))));
    // Connection, timeout, login, TLS and send or receive failures mark the connection unusable,
    // so the next exchange connects anew.
    if (result == CURLE_COULDNT_CONNECT || result == CURLE_OPERATION_TIMEDOUT || result == CURLE_LOGIN_DENIED ||
        result == CURLE_SSL_CONNECT_ERROR || result == CURLE_PEER_FAILED_VERIFICATION ||
        result == CURLE_USE_SSL_FAILED || result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR)
        m_impl->freshConnect = true;
    // libcurl's detailed text is used when it wrote one, else its short description of the code.
    throw Exception(errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(result)));
}

std::string TFTP::Absolute(const std::string& name) const
{
    CheckArgument(name);
    // Examples: with current folder "/in", "a.qyd" gives "/in/a.qyd"; with "/" it gives "/a.qyd";
    // a name starting with / only loses a trailing slash.
    if (!name.empty() && name.front() == '/') return StripTrailingSlash(name);
    return StripTrailingSlash((m_currentDir == "/" ? std::string("/") : m_currentDir + "/") + name);
}

void TFTP::Connect(bool login)
{
    // A second Connect while connected does nothing and keeps the earlier login choice.
    if (m_connected) return;
    CheckArgument(host);
    CheckArgument(user);
    CheckArgument(password);
    // login false logs in as anonymous with an empty password.
    m_loginAnonymous = !login;
    m_impl->freshConnect = true;
    TCommand first;
    first.quotes = {"PWD"};
    Run(first);
    // A 234 reply in this first exchange means the server accepted TLS.
    m_secure = std::any_of(m_impl->replies.begin(), m_impl->replies.end(),
                           [](const std::string& line) { return line.rfind("234", 0) == 0; });
    // The folder the login landed in; "/" when PWD gave none.
    const std::string entry = ParsePwdReply(m_lastReply);
    m_currentDir = entry.empty() ? "/" : StripTrailingSlash(entry);
    m_connected = true;

    // The top folder: up by CDUP until PWD stops changing (or the server refuses), a bounded number of steps.
    std::string top;
    // Example: entry "/home/u" climbs to "/home", then "/"; once CDUP leaves "/" unchanged, the
    // repeat ends the loop with top "/". A refusal keeps the last folder reached, while a cancel
    // still propagates.
    for (int step = 0; step < kMaxTopSteps; ++step) {
        const std::string current = CurrentDir();
        if (current == top) break;
        top = current;
        try {
            ChangeDirUp();
        } catch (const lib::ECancelException&) {
            throw;
        } catch (const std::exception&) {
            break;
        }
    }
    m_currentDir = top.empty() ? "/" : top;
    // m_topDir is empty when the top is the root.
    m_topDir = top == "/" ? std::string() : StripTrailingSlash(top);
}

void TFTP::Disconnect()
{
    // No QUIT is sent here; Quit sends it first.
    m_connected = false;
    m_secure = false;
    m_impl->freshConnect = true;
    // A fresh handle drops libcurl's connection cache with the old one.
    curl_easy_cleanup(m_impl->easy);
    m_impl->easy = curl_easy_init();
}

void TFTP::Quit()
{
    if (!m_connected) return;
    try {
        SendCmd("QUIT");
    } catch (const std::exception&) {
        // the connection goes anyway
    }
    Disconnect();
}

std::string TFTP::CurrentDir() const { return m_currentDir; }

void TFTP::ChangeDir(const std::string& path)
{
    CheckArgument(path);
    TCommand command;
    // Each exchange first returns to the remembered folder, so a reconnect between calls loses
    // nothing; a relative path then resolves from there.
    command.quotes = {"CWD " + m_currentDir, "CWD " + path, "PWD"};
    Run(command);
    const std::string now = ParsePwdReply(m_lastReply);
    // The server's PWD answer wins; without one the path is resolved locally.
    m_currentDir = now.empty() ? Absolute(path) : StripTrailingSlash(now);
}

void TFTP::ChangeDirUp()
{
    TCommand command;
    command.quotes = {"CWD " + m_currentDir, "CDUP", "PWD"};
    Run(command);
    const std::string now = ParsePwdReply(m_lastReply);
    // Without a PWD answer the parent is worked out locally, so "/a/b" becomes "/a".
    m_currentDir = now.empty() ? Parent(m_currentDir) : StripTrailingSlash(now);
}

void TFTP::Delete(const std::string& name)
{
    const std::string path = Absolute(name);
    TCommand command;
    // Example: "/in/x.qyd" is deleted by CWD /in, then DELE x.qyd.
    command.quotes = {"CWD " + Parent(path), "DELE " + BaseName(path)};
    Run(command);
}

void TFTP::Upload(const std::string& localFile, const std::string& remoteName, bool append)
{
    const std::string path = Absolute(remoteName);
    TCommand command;
    command.kind = TCommand::Kind::Upload;
    // The CWD quote picks the folder and the bare name goes in the URL, which the NOCWD setting in
    // Run relies on.
    command.quotes = {"CWD " + Parent(path)};
    command.fileName = BaseName(path);
    command.append = append;
    std::error_code error;
    // The size feeds both libcurl's upload size and the progress percentage.
    command.expected = static_cast<std::int64_t>(std::filesystem::file_size(localFile, error));
    if (error) throw Exception("FTP: cannot read " + localFile);
    command.file = std::fopen(localFile.c_str(), "rb");
    if (!command.file) throw Exception("FTP: cannot read " + localFile);
    try {
        Run(command);
    } catch (...) {
        std::fclose(command.file);
        throw;
    }
    std::fclose(command.file);
}

void TFTP::Download(const std::string& remoteName, const std::string& localFile, bool overwrite)
{
    namespace fsys = std::filesystem;
    // Without overwrite an existing local file is refused before any network work.
    if (!overwrite && fsys::exists(localFile)) throw Exception("FTP: " + localFile + " exists");
    const std::string path = Absolute(remoteName);
    // The file appears under its name only when whole; a failed or cancelled download leaves it as it was.
    const std::string staged = localFile + ".ftp-part";
    TCommand command;
    command.kind = TCommand::Kind::Download;
    command.quotes = {"CWD " + Parent(path)};
    command.fileName = BaseName(path);
    command.file = std::fopen(staged.c_str(), "wb");
    if (!command.file) throw Exception("FTP: cannot write " + localFile);
    std::error_code ignored;
    try {
        Run(command);
        // Buffered data may fail to write only at close, so its result is checked; the pointer is
        // then nulled so the catch does not close it twice.
        if (std::fclose(command.file) != 0) throw Exception("FTP: cannot write " + localFile);
        command.file = nullptr;
        // rename replaces an existing target, which the overwrite check above allowed.
        fsys::rename(staged, localFile);
    } catch (...) {
        if (command.file) std::fclose(command.file);
        fsys::remove(staged, ignored);
        throw;
    }
}

void TFTP::List(std::vector<std::string>& lines)
{
    std::string listing;
    TCommand command;
    command.kind = TCommand::Kind::List;
    // The listing is of the remembered folder; WriteCallback gathers its text into listing.
    command.quotes = {"CWD " + m_currentDir};
    command.listing = &listing;
    Run(command);
    lines.clear();
    for (std::string& line : lib::SplitTextLines(listing))
        if (!line.empty()) lines.push_back(std::move(line));
}

void TFTP::Refresh()
{
    m_dirList.Clear();
    std::vector<std::string> lines;
    List(lines);
    std::string attributes, date, name;
    std::int64_t size = 0;
    for (const std::string& line : lines) {
        // Lines that do not parse or name no listable entry are skipped, so the four lists stay
        // aligned.
        if (!ParseListLine(line, attributes, date, size, name) || IsForeignName(name)) continue;
        m_dirList.attributes.push_back(attributes);
        m_dirList.names.push_back(name);
        m_dirList.sizes.push_back(std::to_string(size));
        m_dirList.dates.push_back(date);
    }
}

void TFTP::Walk(bool recurse, const TWalkCallback& callback)
{
    // seen and entries are shared by the whole walk, across all depths.
    std::vector<std::string> seen;
    std::size_t entries = 0;
    WalkFolder(recurse, callback, 0, seen, entries);
}

void TFTP::WalkFolder(bool recurse, const TWalkCallback& callback, int depth, std::vector<std::string>& seen,
                      std::size_t& entries)
{
    const std::string folder = CurrentDir();
    // A folder already walked, such as one reached again through a link, is not listed twice.
    if (std::find(seen.begin(), seen.end(), folder) != seen.end()) return;
    seen.push_back(folder);
    std::vector<std::string> lines;
    List(lines);
    TFtpFile file;
    for (const std::string& line : lines) {
        if (!ParseListLine(line, file.attributes, file.date, file.size, file.name) || IsForeignName(file.name))
            continue;
        // The count covers the whole walk, so kMaxWalkEntries caps the total, not one folder.
        if (++entries > kMaxWalkEntries) throw Exception("FTP: too many entries below " + seen.front());
        file.folder = folder;
        file.isFolder = IsDirectoryAttr(file.attributes);
        if (callback) callback(*this, file);
        // Folders are entered only when recursing and while depth + 1 stays below kMaxWalkDepth;
        // the callback still sees the folder entry itself.
        if (!recurse || !file.isFolder || depth + 1 >= kMaxWalkDepth) continue;
        ChangeDir(file.name);
        try {
            WalkFolder(recurse, callback, depth + 1, seen, entries);
        } catch (...) {
            // m_currentDir is put back before rethrowing, so a failure deeper down leaves the
            // object in this level's folder.
            m_currentDir = folder;
            throw;
        }
        // Back to the folder listed, whatever the server's parent of a linked folder is.
        m_currentDir = folder;
    }
}

bool TFTP::FileExists(const std::string& folder, const std::string& name)
{
    // One leading slash is ignored on both the wanted name and each listed name.
    const std::string wanted = !name.empty() && name.front() == '/' ? name.substr(1) : name;
    const std::string remembered = m_currentDir;
    try {
        ChangeDir(folder);
        std::vector<std::string> lines;
        List(lines);
        // The current folder is restored right after listing, and in the catch on failure, so the
        // check never moves it.
        m_currentDir = remembered;
        std::string attributes, date, entry;
        std::int64_t size = 0;
        for (const std::string& line : lines) {
            if (!ParseListLine(line, attributes, date, size, entry)) continue;
            if (!entry.empty() && entry.front() == '/') entry.erase(0, 1);
            if (enc::SameText(entry, wanted)) return true;
        }
        return false;
    } catch (...) {
        m_currentDir = remembered;
        throw;
    }
}

lib::TDateTime TFTP::FileTime(const std::string& name)
{
    if (name.empty()) return 0;
    // The name goes out as given, so the server resolves a relative name in the remembered folder;
    // a refused MDTM does not throw, because SendCmd marks it with *, and its reply then parses to
    // 0.
    SendCmd("MDTM " + name);
    return ParseMdtmReply(m_lastReply);
}

std::string TFTP::SendCmd(const std::string& command)
{
    CheckArgument(command);
    TCommand exchange;
    // "*": libcurl goes on whatever the reply.
    exchange.quotes = {"CWD " + m_currentDir, "*" + command};
    Run(exchange);
    // The last reply line, which may be a 4xx or 5xx refusal that did not throw.
    return m_lastReply;
}

}  // namespace qs::transport
