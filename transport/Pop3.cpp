/*
 * Drives POP3 sessions through one reused libcurl easy handle and parses the fetched bytes with
 * GMime. Every command goes through Run, which resets the handle, sets the URL, TLS and timeout
 * options, collects the body and reply lines in a TFetch, and waits in Perform while the pump
 * runs. Connect counts the LIST lines; Fetch, GetMailInfo, SaveAttachment and DeleteMail take
 * zero-based indexes and send i + 1. Disconnect cleans up the handle, which ends the session.
 * TLoadMailPackage walks the indexes down from Count and keeps the last hit for DeleteCurrent.
 */
#include "transport/Pop3.h"

#include "lib/Progress.h"
#include "lib/ProgressPort.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "transport/Gmime.h"
#include "transport/MailRules.h"

#include <curl/curl.h>
#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace qs::transport {

namespace {

using gmime::AsObject;
template <class T>
using TGPtr = gmime::TPtr<T>;

// The most bytes one mail may have: a fetch beyond it is refused.
constexpr std::size_t kMaxMailBytes = std::size_t{1} << 30;

// GMime is initialised before each parse; the returned message is null when no message can be
// built, which ReadMail and SaveFirstAttachment treat as no mail.
TGPtr<GMimeMessage> Parse(std::string_view bytes)
{
    gmime::Init();
    TGPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    TGPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return TGPtr<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// The first part that is an attachment (or names a file), depth first.
GMimePart* FirstAttachment(GMimeMessage* message)
{
    GMimePartIter* iter = g_mime_part_iter_new(AsObject(message));
    GMimePart* found = nullptr;
    if (g_mime_part_iter_is_valid(iter)) {
        do {
            GMimeObject* current = g_mime_part_iter_get_current(iter);
            // A continue in a do-while jumps to the condition, so skipped container parts still
            // advance the iterator.
            if (!gmime::IsA(current, g_mime_part_get_type())) continue;
            auto* part = static_cast<GMimePart*>(static_cast<void*>(current));
            // A part counts when its disposition marks it an attachment or when it names a file,
            // so an inline part with a file name is taken as well.
            if (g_mime_part_is_attachment(part) || g_mime_part_get_filename(part)) {
                found = part;
                break;
            }
        } while (g_mime_part_iter_next(iter));
    }
    g_mime_part_iter_free(iter);
    return found;
}

// Per-command state that the three libcurl callbacks share through their user pointer; it lives on
// Run's stack for one transfer.
struct TFetch {
    std::string body;
    std::vector<std::string> replies;
    // Header bytes after the last newline, held until the rest of their line arrives.
    std::string partial;
    const std::atomic<bool>* cancelled = nullptr;
    // Lets Run tell a mail refused for its size apart from other write failures.
    bool tooLarge = false;
};

size_t WriteCallback(char* data, size_t size, size_t count, void* user)
{
    auto* fetch = static_cast<TFetch*>(user);
    // Returning less than size * count makes libcurl abort with a write error. Example: with 1 GiB
    // minus 10 bytes held, a 16-byte chunk is refused.
    if (fetch->body.size() + size * count > kMaxMailBytes) {
        fetch->tooLarge = true;
        return 0;
    }
    fetch->body.append(data, size * count);
    return size * count;
}

size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    auto* fetch = static_cast<TFetch*>(user);
    fetch->partial.append(data, size * count);
    std::size_t end;
    // Reply lines can be split across calls, so only complete lines are pushed, each without its
    // trailing CR; replies.back() is then the last full server line.
    while ((end = fetch->partial.find('\n')) != std::string::npos) {
        std::string line = fetch->partial.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        fetch->replies.push_back(std::move(line));
        fetch->partial.erase(0, end + 1);
    }
    return size * count;
}

int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which Run turns into a
    // cancel exception.
    return *static_cast<TFetch*>(user)->cancelled ? 1 : 0;
}

}  // namespace

std::function<void()> CancelPump(TPop3& pop3, lib::TProgress& progress)
{
    // Both are captured by reference, so the pump must not outlive pop3 or progress.
    return [&pop3, &progress] {
        progress.ProcessMessages();
        if (progress.Cancelled()) pop3.Cancel();
    };
}

bool ReadMail(std::string_view bytes, TMailInfo& info)
{
    // Reset first, so that a false return leaves info empty.
    info = TMailInfo();
    TGPtr<GMimeMessage> message = Parse(bytes);
    if (!message) return false;
    info.subject = Text(g_mime_message_get_subject(message.get()));
    info.date = Text(g_mime_object_get_header(AsObject(message.get()), "Date"));
    if (InternetAddressList* from = g_mime_message_get_from(message.get())) {
        char* text = internet_address_list_to_string(from, nullptr, FALSE);
        info.from = Text(text);
        g_free(text);
    }
    GMimeObject* body = g_mime_message_get_body(message.get());
    // Only a single text part is read as the body; a multipart body leaves info.body empty.
    if (gmime::IsA(body, g_mime_text_part_get_type())) {
        char* text = g_mime_text_part_get_text(static_cast<GMimeTextPart*>(static_cast<void*>(body)));
        info.body = Text(text);
        g_free(text);
    }
    return true;
}

bool SaveFirstAttachment(std::string_view bytes, const std::string& fileName)
{
    TGPtr<GMimeMessage> message = Parse(bytes);
    if (!message) return false;
    GMimePart* part = FirstAttachment(message.get());
    if (!part) return false;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return false;
    // The attachment is written beside the target and renamed only after the write and flush
    // succeed, so fileName never holds part of an attachment.
    const std::string staged = fileName + ".mail-part";
    GError* error = nullptr;
    TGPtr<GMimeStream> out(g_mime_stream_fs_open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600, &error));
    if (!out) {
        if (error) g_error_free(error);
        return false;
    }
    const bool ok =
        g_mime_data_wrapper_write_to_stream(content, out.get()) >= 0 && g_mime_stream_flush(out.get()) == 0;
    // The stream is closed before the rename so that every byte is written and the file is
    // released.
    out.reset();
    std::error_code failed;
    if (ok) std::filesystem::rename(staged, fileName, failed);
    // A failed rename sets failed as well, so the staged file is removed in that case too.
    if (!ok || failed) {
        std::filesystem::remove(staged, failed);
        return false;
    }
    return true;
}

struct TPop3::Impl {
    CURL* easy = nullptr;
    TCurlRun run;
};

// The default pump only handles messages; SetPump or CancelPump replaces it. curl_global_init runs
// once per process through call_once.
TPop3::TPop3() : m_impl(std::make_unique<Impl>()), m_pump([] { lib::ProcessMessages(); })
{
    static std::once_flag curlInit;
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TPop3::~TPop3() { Disconnect(); }

void TPop3::Cancel()
{
    m_cancelled = true;
    // ProgressCallback reads the flag during the transfer; Wake is signalled on the run in
    // progress.
    m_impl->run.Wake();
}

std::string TPop3::Run(const std::string& path, const std::string& command, bool nobody)
{
    // The host goes into a URL: anything that would end its host part is refused.
    if (host.empty() || host.find_first_of("/\\@?# \r\n", 0) != std::string::npos ||
        host.find('\0') != std::string::npos)
        throw Exception("invalid host: " + host);
    if (!m_impl->easy) m_impl->easy = curl_easy_init();
    CURL* c = m_impl->easy;
    if (!c) throw Exception("libcurl");
    // Resetting clears options from an earlier command, such as NOBODY or CUSTOMREQUEST, while
    // libcurl keeps its open connection.
    curl_easy_reset(c);
    TFetch fetch;
    fetch.cancelled = &m_cancelled;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    const std::string url = "pop3://" + host + ":" + std::to_string(port) + "/" + path;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "pop3");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    // Without RequireTls, TLS is only tried; peer and host name are verified in both cases.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(m_requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, m_caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, m_timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeout);
    ApplyLowSpeed(c, m_lowSpeed);
    if (!command.empty()) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, command.c_str());
    if (nobody) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &fetch);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &fetch);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &fetch);
    const CURLcode result = m_impl->run.Perform(c, m_pump, m_cancelled);
    // The last reply line is kept whatever the outcome, so a failure can add the server's -ERR
    // line to its message.
    m_lastReply = fetch.replies.empty() ? std::string() : fetch.replies.back();
    m_loginRefused = result == CURLE_LOGIN_DENIED;
    if (result == CURLE_OK) return fetch.body;
    if (result == CURLE_ABORTED_BY_CALLBACK && m_cancelled) {
        m_cancelled = false;  // said once; the next command runs
        throw lib::ECancelException();
    }
    // Checked before the error text, so a mail that is too large gets its own message rather than
    // libcurl's write error.
    if (fetch.tooLarge) throw Exception("POP3: the mail is too large");
    std::string reason = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
    if (m_lastReply.rfind("-ERR", 0) == 0) reason += "\r\n" + m_lastReply;
    throw Exception(reason);
}

void TPop3::Connect()
{
    if (m_connected) return;
    // Each LIST line ends with a newline, so newlines count the messages: three lines give Count 3
    // and the valid indexes 0 to 2.
    const std::string list = Run("", "", false);  // LIST: one line per message
    m_count = 0;
    for (char ch : list)
        if (ch == '\n') ++m_count;
    m_connected = true;
}

std::string TPop3::Fetch(int i, bool headersOnly)
{
    if (!IsValidIndex(i)) throw Exception("POP3: no message " + std::to_string(i + 1));
    const std::string number = std::to_string(i + 1);
    // Headers are fetched with TOP n 0 as a custom command; a whole mail puts its number in the
    // path. Example: i = 4 sends TOP 5 0 or retrieves path 5.
    return headersOnly ? Run("", "TOP " + number + " 0", false) : Run(number, "", false);
}

bool TPop3::GetMailInfo(int i, bool headersOnly, TMailInfo& info)
{
    info = TMailInfo();
    if (!IsValidIndex(i)) return false;
    // Cancel is rethrown so that a scan stops; any other failure only reports the message as
    // unreadable.
    try {
        return ReadMail(Fetch(i, headersOnly), info);
    } catch (const lib::ECancelException&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool TPop3::SaveAttachment(int i, const std::string& fileName)
{
    if (!IsValidIndex(i)) return false;
    std::error_code ignored;
    // The old file goes first, so the exists test below only reports a file written by this fetch.
    std::filesystem::remove(fileName, ignored);
    try {
        SaveFirstAttachment(Fetch(i, false), fileName);
    } catch (const lib::ECancelException&) {
        throw;
    } catch (const std::exception&) {
    }
    return std::filesystem::exists(fileName);
}

void TPop3::DeleteMail(int i)
{
    // NOBODY keeps DELE from waiting for a body; the server removes the message only at QUIT,
    // which Disconnect brings about.
    if (IsValidIndex(i)) Run(std::to_string(i + 1), "DELE", true);
}

void TPop3::Disconnect()
{
    // Closing libcurl's connection says QUIT, which commits the deletions.
    if (m_impl->easy) curl_easy_cleanup(m_impl->easy);
    m_impl->easy = nullptr;
    m_connected = false;
    m_count = 0;
}

bool TLoadMailPackage::FindNextPackage(std::string_view subjectPrefix, const std::string& fileName,
                                       TMailInfo* info)
{
    // The pump is replaced on the TPop3 itself, and it stays after the scan ends.
    if (progress) m_pop3.SetPump(CancelPump(m_pop3, *progress));
    // m_left is decremented before use, so the scan starts at Count - 1, the newest message, and
    // the next call resumes below the last hit.
    while (m_left > 0) {
        --m_left;
        if (progress) progress->SetTexts(0, "正在接收数据包邮件，还剩余:" + std::to_string(m_left));
        TMailInfo headers;
        // Only headers are fetched to test the subject, so mails that are not task mails are never
        // downloaded whole.
        if (!m_pop3.GetMailInfo(m_left, true, headers) || !IsTaskMailSubject(headers.subject, subjectPrefix))
            continue;
        if (progress) {
            progress->CheckCancel();
            progress->AddLogLine("接收数据包：" + headers.subject);
            progress->SetRange(1, 100, 1);
        }
        // A task mail without an attachment, or one that cannot be fetched whole, is passed over.
        if (!m_pop3.SaveAttachment(m_left, fileName)) continue;
        m_current = m_left;
        if (info) *info = headers;
        return true;
    }
    return false;
}

void TLoadMailPackage::DeleteCurrent()
{
    // m_current is -1 until a package has been found, so a call before any hit does nothing.
    if (m_current >= 0) m_pop3.DeleteMail(m_current);
}

}  // namespace qs::transport
