/*
 * Turns a mail message into a MIME file with GMime and sends it over SMTP with libcurl. Send
 * checks every address, stages the message in a private temporary file and runs one transaction
 * per non-empty list of to, cc and bcc, each on its own curl handle. Prepare builds a handle whose
 * callbacks share one TSmtpSendState: the read callback streams the staged file, the header
 * callback collects server reply lines, and the progress callback reports percentages and watches
 * the cancel flag. Perform runs the handle through m_run while pumping messages, and turns failure
 * into a cancel or an exception carrying the last error reply. Cancel sets the flag and wakes the
 * runner.
 */
#include "transport/Smtp.h"

#include "lib/ProgressPort.h"
#include "lib/StrUtil.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "transport/Gmime.h"
#include "transport/MailRules.h"
#include "transport/Texts.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace qs::transport {

namespace {

using gmime::AsObject;
template <class T>
using TGPtr = gmime::TPtr<T>;

// The text part: the body in the mail's character set, 8-bit or base64.
TGPtr<GMimePart> TextPart(const TMailMessage& message)
{
    // HZ text goes through HzEncode; every other charset sends the body converted to GBK.
    const bool hz = message.charset == "hz-gb-2312";
    std::string bytes = hz ? HzEncode(message.body) : enc::Utf8ToGbk(message.body);
    TGPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    TGPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    TGPtr<GMimePart> part(g_mime_part_new_with_type("text", "plain"));
    g_mime_object_set_content_type_parameter(AsObject(part.get()), "charset", hz ? "HZ-GB-2312" : "gb2312");
    g_mime_part_set_content(part.get(), content.get());
    // Base64 when asked. Otherwise HZ, being 7-bit text, is marked 7bit, and GBK is marked 8bit.
    g_mime_part_set_content_encoding(part.get(), message.base64Text ? GMIME_CONTENT_ENCODING_BASE64
                                                 : hz               ? GMIME_CONTENT_ENCODING_7BIT
                                                                    : GMIME_CONTENT_ENCODING_8BIT);
    return part;
}

}  // namespace

// What the callbacks of one SMTP session share (named: a member of TSMTP::TSession holds it).
struct TSmtpSendState {
    std::FILE* file = nullptr;
    curl_off_t size = 0;
    // Starting at -1 makes the first computed percentage, 0 included, always reported.
    int lastPercent = -1;
    TSMTP* owner = nullptr;
    const std::function<void(int)>* progress = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    std::vector<std::string> replies;
    // Holds the end of a chunk that has no line break yet, until the next chunk completes it.
    std::string partial;
};

namespace {

using TSendState = TSmtpSendState;

size_t ReadCallback(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TSendState*>(user);
    // fread counts items, so the count is multiplied by size to get bytes. A zero result at end of
    // file ends the upload.
    const size_t read = std::fread(data, size, count, state->file) * size;
    // Only a read error, not end of file, aborts the transfer.
    if (read == 0 && std::ferror(state->file)) return CURL_READFUNC_ABORT;
    return read;
}

size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    // Example: chunks "250 OK\r\n25" and "0 Bye\n" give the replies "250 OK" and "250 Bye".
    auto* state = static_cast<TSendState*>(user);
    state->partial.append(data, size * count);
    std::size_t end;
    while ((end = state->partial.find('\n')) != std::string::npos) {
        std::string line = state->partial.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        state->replies.push_back(std::move(line));
        state->partial.erase(0, end + 1);
    }
    // Returning the full size tells libcurl the data was taken; any other count would fail the
    // transfer.
    return size * count;
}

size_t DiscardCallback(char*, size_t size, size_t count, void*) { return size * count; }

int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulNow)
{
    auto* state = static_cast<TSendState*>(user);
    // A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which Perform maps to
    // a cancel.
    if (*state->cancelled) return 1;
    // Without a known size no percentage is made. Example: 512 of 2048 bytes uploaded gives 25.
    if (*state->progress && state->size > 0) {
        const int percent = static_cast<int>(
            std::lround(static_cast<double>(ulNow) / static_cast<double>(state->size) * 100.0));
        if (percent != state->lastPercent) {
            state->lastPercent = percent;
            (*state->progress)(percent);
        }
    }
    return 0;
}

// Addresses go into SMTP command lines: a line break would start a command of its own.
void CheckAddress(const std::string& address)
{
    // Angle brackets are refused too, since Transaction wraps each address in "<" and ">". A NUL
    // would cut the C string that libcurl gets.
    if (address.find_first_of("\r\n<>", 0) != std::string::npos || address.find('\0') != std::string::npos)
        throw Exception(std::string(texts::kSmtpSendFailed) + "invalid address: " + address);
}

}  // namespace

// The pump keeps the application's messages processed while a transfer waits.
TSMTP::TSMTP() : m_pump([] { lib::ProcessMessages(); }) {}

void TSMTP::Cancel()
{
    m_cancelled = true;
    m_run.Wake();
}

void WriteMail(const TMailMessage& message, const std::string& fileName)
{
    gmime::Init();
    // For HZ mail the subject is encoded as gb2312, as only the body is HZ-encoded.
    const char* charset = message.charset == "hz-gb-2312" ? "gb2312" : message.charset.c_str();
    TGPtr<GMimeMessage> mail(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(mail.get(), GMIME_ADDRESS_TYPE_FROM, message.fromName.c_str(),
                               message.fromAddress.c_str());
    for (const std::string& to : message.to)
        g_mime_message_add_mailbox(mail.get(), GMIME_ADDRESS_TYPE_TO, nullptr, to.c_str());
    for (const std::string& cc : message.cc)
        g_mime_message_add_mailbox(mail.get(), GMIME_ADDRESS_TYPE_CC, nullptr, cc.c_str());
    g_mime_message_set_subject(mail.get(), message.subject.c_str(), charset);
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(mail.get(), now);
    g_date_time_unref(now);

    TGPtr<GMimePart> text = TextPart(message);
    TGPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_add(mixed.get(), AsObject(text.get()));
    for (const TMailAttachment& attachment : message.attachments) {
        GError* error = nullptr;
        TGPtr<GMimeStream> stream(g_mime_stream_fs_open(attachment.path.c_str(), O_RDONLY, 0, &error));
        if (!stream) {
            if (error) g_error_free(error);
            throw Exception("cannot read " + attachment.path);
        }
        TGPtr<GMimeDataWrapper> content(
            g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
        TGPtr<GMimePart> part(g_mime_part_new_with_type("application", "octet-stream"));
        g_mime_part_set_content(part.get(), content.get());
        // Attachments are always base64, whatever their content.
        g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
        // GMime quotes the name or encodes it (RFC 2231); a line break would still end the header line.
        g_mime_part_set_filename(part.get(), lib::RemoveControlChars(attachment.storedName).c_str());
        g_mime_multipart_add(mixed.get(), AsObject(part.get()));
    }
    g_mime_message_set_mime_part(mail.get(), AsObject(mixed.get()));

    GError* error = nullptr;
    // O_TRUNC writes over the empty file mkstemp created, keeping its owner-only mode.
    TGPtr<GMimeStream> out(g_mime_stream_fs_open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600, &error));
    if (!out) {
        if (error) g_error_free(error);
        throw Exception("cannot write " + fileName);
    }
    // SMTP wants CRLF line ends.
    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    const ssize_t written = g_mime_object_write_to_stream(AsObject(mail.get()), options, out.get());
    g_mime_format_options_free(options);
    // A failed write or a failed flush both raise, so a half-written mail is never sent.
    if (written < 0 || g_mime_stream_flush(out.get()) != 0) throw Exception("cannot write " + fileName);
}

void TSMTP::Send(const TMailMessage& message)
{
    CheckAddress(message.fromAddress);
    // Every address is checked before anything is staged or sent.
    for (const auto* list : {&message.to, &message.cc, &message.bcc})
        for (const std::string& address : *list) CheckAddress(address);
    m_cancelled = false;
    // The message is staged beside the system's temporary files, readable by this user alone.
    std::string staged = (std::filesystem::temp_directory_path() / "qs-mail-XXXXXX").string();
    // mkstemp fills in the XXXXXX in place and creates the file for this user alone. The
    // descriptor is closed because WriteMail reopens the file by name.
    const int fd = ::mkstemp(staged.data());
    if (fd < 0) throw Exception(std::string(texts::kSmtpSendFailed) + "cannot stage the message");
    ::close(fd);
    try {
        WriteMail(message, staged);
        // Each list is a transaction of its own over the same file, which names only from, to and
        // cc. If a later list fails, the earlier ones have already been sent.
        for (const auto* list : {&message.to, &message.cc, &message.bcc})
            if (!list->empty()) Transaction(message, staged, *list);
    } catch (...) {
        // The staged file is removed on failure before rethrowing, and below on success.
        std::remove(staged.c_str());
        throw;
    }
    std::remove(staged.c_str());
}

struct TSMTP::TSession {
    std::unique_ptr<CURL, void (*)(CURL*)> easy{nullptr, curl_easy_cleanup};
    TSendState state;
    // Zeroed so Perform can tell whether libcurl wrote a message into it.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
};

void TSMTP::Prepare(TSession& session, const char* prefix)
{
    // The host goes into a URL: anything that would end its host part is refused.
    if (host.empty() || host.find_first_of("/\\@?# \r\n", 0) != std::string::npos ||
        host.find('\0') != std::string::npos)
        throw Exception(prefix + ("invalid host: " + host));
    static std::once_flag curlInit;
    // libcurl's global set-up runs once per process, before the first handle.
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    session.easy.reset(curl_easy_init());
    if (!session.easy) throw Exception("libcurl");
    session.state.owner = this;
    session.state.progress = &OnProgress;
    // The state points into this object, so a session must not outlive its TSMTP.
    session.state.cancelled = &m_cancelled;
    CURL* c = session.easy.get();
    const std::string url = "smtp://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) +
                            ":" + std::to_string(port);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, session.errorBuffer);
    // With m_requireTls the send fails when the server cannot switch to TLS; otherwise it goes on
    // in plain text.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(m_requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, m_caFile.c_str());
    if (needAuth) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &session.state);
    // Progress must be on, or the transfer-info callback, and with it cancelling, would never run.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &session.state);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, m_timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeout);
    ApplyLowSpeed(c, m_lowSpeed);
}

void TSMTP::Perform(TSession& session, const char* prefix)
{
    const CURLcode result = m_run.Perform(session.easy.get(), m_pump, m_cancelled);
    const std::vector<std::string>& replies = session.state.replies;
    // The last reply is kept even on success.
    m_lastReply = replies.empty() ? std::string() : replies.back();
    if (result == CURLE_OK) return;
    // An abort counts as a cancel only when the flag is set; any other abort is reported as an
    // error.
    if (result == CURLE_ABORTED_BY_CALLBACK && m_cancelled) throw lib::ECancelException();
    std::string reason = session.errorBuffer[0] ? session.errorBuffer : curl_easy_strerror(result);
    // Only a 4xx or 5xx reply is added, e.g. "550 mailbox unavailable", after the libcurl reason.
    if (!m_lastReply.empty() && (m_lastReply[0] == '4' || m_lastReply[0] == '5'))
        reason += "\r\n" + m_lastReply;
    throw Exception(prefix + reason);
}

void TSMTP::Connect()
{
    m_cancelled = false;
    TSession session;
    Prepare(session, "");
    // Without a recipient or an upload libcurl sends the command given (its reply comes as data).
    curl_easy_setopt(session.easy.get(), CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(session.easy.get(), CURLOPT_WRITEFUNCTION, &DiscardCallback);
    // The empty prefix lets a failed connect report the bare reason.
    Perform(session, "");
}

void TSMTP::Transaction(const TMailMessage& message, const std::string& file,
                        const std::vector<std::string>& rcpt)
{
    TSession session;
    Prepare(session, texts::kSmtpSendFailed);
    TSendState& state = session.state;
    state.file = std::fopen(file.c_str(), "rb");
    if (!state.file) throw Exception(std::string(texts::kSmtpSendFailed) + "cannot read the message");
    // The file is closed on every exit, after the transfer.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(state.file, std::fclose);
    std::error_code ignored;
    // On failure file_size returns the all-ones value, which becomes -1 here: libcurl then takes
    // the size as unknown and no percentages are reported.
    state.size = static_cast<curl_off_t>(std::filesystem::file_size(file, ignored));

    CURL* c = session.easy.get();
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + message.fromAddress + ">").c_str());
    curl_slist* recipients = nullptr;
    for (const std::string& address : rcpt)
        recipients = curl_slist_append(recipients, ("<" + address + ">").c_str());
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> recipientsOwner(recipients, curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    // Upload mode makes libcurl send the mail through the read callback after the recipients are
    // accepted.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, state.size);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadCallback);
    curl_easy_setopt(c, CURLOPT_READDATA, &state);
    Perform(session, texts::kSmtpSendFailed);
}

}  // namespace qs::transport
