/*
 * Runs HTTP and HTTPS requests through libcurl. Execute parses the URL into a Target, turns the
 * request's form into a query or a request body, and applies any pending cookie. It then calls
 * Perform again for as long as the reply is a 401 or 407 and AuthScheme, MaxAuthAttempts and
 * DecideAuth allow another round. Each Perform round resets the easy handle and installs Impl's
 * static callbacks with the Impl as user data; they stream the reply into the caller's stream,
 * inflate deflate bodies, stream the request body, and record an unknown TLS authority so Perform
 * can ask OnUnknownAuthority and retry. Per-request Impl fields are reset at the start of every
 * round, while accepted authorities live per session and program-wide in the App.
 */
#include "transport/HttpSession.h"

#include "lib/ProgressPort.h"
#include "lib/Stream.h"
#include "lib/uProgress.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "transport/CurlRun.h"
#include "transport/NetFunc.h"
#include "transport/ServerResult.h"
#include "transport/Texts.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

namespace qs::transport {

namespace {

constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Pellworth 1.0.2.4)";

// Replaces only the first "%d" with number and then the first "%s" with text, so the pattern must
// hold both. For example, "HTTP %d: %s" with 404 and "Not Found" gives "HTTP 404: Not Found".
std::string Format(const char* pattern, int number, const std::string& text)
{
    std::string out(pattern);
    const std::size_t d = out.find("%d");
    out.replace(d, 2, std::to_string(number));
    const std::size_t s = out.find("%s");
    out.replace(s, 2, text);
    return out;
}

std::string HostSuffix(const std::string& message, const std::string& host, int port, const std::string& url)
{
    return message + "\r\nHOST:" + host + ";PORT:" + std::to_string(port) + ";URL:" + StripUserInfo(url);
}

// Case-insensitive substring test done by upper-casing both sides with enc::AsciiUpper.
bool ContainsNoCase(const std::string& text, std::string_view part)
{
    return enc::AsciiUpper(text).find(enc::AsciiUpper(part)) != std::string::npos;
}

// The value of a header line "Name: value" of raw CR LF headers; empty when absent.
std::string HeaderValue(const std::string& headers, std::string_view name)
{
    // Walks the header text line by line and stops at the first line whose part before the colon
    // equals name under SameText; lines without a colon are skipped. Spaces and tabs around the
    // value are trimmed, so "Content-Length:  42 " gives "42".
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find("\r\n", start);
        if (end == std::string::npos) end = headers.size();
        const std::string_view line(headers.data() + start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && enc::SameText(line.substr(0, colon), name)) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            return std::string(value);
        }
        // Skips the CR LF. On the last line end equals the size, so start runs past it and the
        // loop ends.
        start = end + 2;
    }
    return {};
}

// A length header's number; -1 when absent or not a number.
std::int64_t ParseLength(const std::string& text)
{
    // The whole text must be a base-10 number: "42" gives 42, while "42x", "-5" and "" give -1. A
    // value beyond the range of long long comes back from strtoll as LLONG_MAX and is kept.
    if (text.empty()) return -1;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' && value >= 0 ? value : -1;
}

// Authorities accepted for the rest of the run, by host; owned by the App.
struct TAcceptedAuthorities {
    // Every read or change of byHost takes this lock: SslContextCallback reads it, Perform appends
    // on AcceptAlways, and ForgetAcceptedAuthorities clears it.
    std::mutex lock;
    std::map<std::string, std::vector<std::string>> byHost;
};

// Null when no App exists. AcceptAlways answers are then not kept, and only the session's own
// accepted certificates apply.
TAcceptedAuthorities* ProgramAuthorities()
{
    if (!App::Exists()) return nullptr;
    return &App::Instance().GetOrCreate<TAcceptedAuthorities>();
}

// Only these verify errors (a self-signed leaf, a self-signed root in the chain, or an issuer that
// cannot be found) are offered to the user for acceptance; any other verify error simply fails the
// handshake.
bool IsUnknownAuthority(int error)
{
    return error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT || error == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
           error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
           error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
           error == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE;
}

std::string NameText(const X509_NAME* name)
{
    // The zeroed buffer gives an empty text if nothing is written; a name longer than the buffer
    // is cut to fit.
    char buffer[512] = {};
    X509_NAME_oneline(name, buffer, sizeof buffer);
    return buffer;
}

// Collects subject, issuer, a SHA-256 fingerprint as colon-separated upper-case hex pairs (byte
// 0xAB becomes "AB"; 32 bytes give 95 characters) and the PEM text. The PEM is what is later
// stored and fed back into the certificate store. A field stays empty when its OpenSSL call fails.
TCertificateInfo DescribeCertificate(X509* cert)
{
    TCertificateInfo info;
    info.subject = NameText(X509_get_subject_name(cert));
    info.issuer = NameText(X509_get_issuer_name(cert));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(cert, EVP_sha256(), digest, &length) == 1) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (unsigned int i = 0; i < length; ++i) {
            if (i > 0) info.sha256 += ':';
            info.sha256 += kHex[digest[i] >> 4];
            info.sha256 += kHex[digest[i] & 0xF];
        }
    }
    if (BIO* bio = BIO_new(BIO_s_mem())) {
        if (PEM_write_bio_X509(bio, cert) == 1) {
            char* data = nullptr;
            const long size = BIO_get_mem_data(bio, &data);
            info.pem.assign(data, static_cast<std::size_t>(size));
        }
        BIO_free(bio);
    }
    return info;
}

// A single ex_data index for the whole process, allocated on first use. It lets VerifyCallback
// find the Impl that SslContextCallback attached to the SSL_CTX.
int SslExIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

}  // namespace

// Looks for the challenge header that fits the status, then searches the whole header text, not
// only the challenge line, for a scheme. NTLM therefore wins when both NTLM and Basic appear.
// Returns empty when there is no challenge header or neither scheme is named.
std::string AuthScheme(int status, const std::string& headers)
{
    const char* challenge = status == 407 ? "Proxy-Authenticate" : "WWW-Authenticate";
    if (!ContainsNoCase(headers, challenge)) return {};
    if (ContainsNoCase(headers, "NTLM")) return "NTLM";
    if (ContainsNoCase(headers, "BASIC")) return "BASIC";
    return {};
}

// Cap on counted attempts. A 401 allows 3; a 407 allows 5 for BASIC, 7 for NTLM and 3 for any
// other scheme.
int MaxAuthAttempts(int status, const std::string& scheme)
{
    if (status != 407) return 3;
    if (scheme == "BASIC") return 5;
    if (scheme == "NTLM") return 7;
    return 3;
}

// For a 401, attempts 0 and 1 resend and 2 asks the user. For a BASIC proxy, 0 resends, 1 resends
// with proxy credentials, and 2 to 4 ask, given the cap of 5. For an NTLM proxy, 0 to 3 resend
// with credentials and 4 to 6 ask, given the cap of 7. Any other proxy scheme gives UnknownScheme.
TAuthAction DecideAuth(int status, const std::string& scheme, int attempts)
{
    if (status != 407) return attempts <= 1 ? TAuthAction::Resend : TAuthAction::AskUser;
    if (scheme == "BASIC") {
        if (attempts == 0) return TAuthAction::Resend;
        return attempts == 1 ? TAuthAction::ResendWithProxyCredentials : TAuthAction::AskUser;
    }
    if (scheme == "NTLM")
        return attempts <= 3 ? TAuthAction::ResendWithProxyCredentials : TAuthAction::AskUser;
    return TAuthAction::UnknownScheme;
}

void THttpRequest::Clear()
{
    m_form.Clear();
    m_method.clear();
}

// An explicit method wins over the form's choice. A GET carrying a "pw" or "pwd" field becomes a
// POST so the secret stays out of the URL. The result is upper-cased because Execute and Perform
// compare it with "GET" and "POST".
std::string THttpRequest::GetMethod() const
{
    std::string method = m_method.empty() ? m_form.GetMethod() : m_method;
    if (enc::SameText(method, "get") && m_form.HasSecret()) method = "post";
    return enc::AsciiUpper(method);
}

// What one URL names, cracked.
struct THttpSession::Target {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    std::string path;   // begins with "/"
    std::string query;  // without "?"
    std::string Base() const
    {
        const bool v6 = host.find(':') != std::string::npos && host.front() != '[';
        return scheme + "://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
    }
};

// Holds the libcurl handle and the state that the static callbacks reach through their user
// pointer. Everything from out to errorBuffer is reset by each Perform round; sessionAuthorities
// and sessionHost persist across requests.
struct THttpSession::Impl {
    CURL* easy = nullptr;
    TCurlRun run;

    // State of the request being performed.
    lib::TStream* out = nullptr;
    // Header lines of the latest response only, because each new status line clears them.
    std::string headers;
    std::string statusLine;
    // Callbacks must not throw through libcurl, so they store the exception text here and return
    // an abort value; Perform then throws it.
    std::string callbackError;
    // Set for 401 and 407 replies, so challenge pages never reach the caller's stream.
    bool discardBody = false;
    bool bodyStarted = false;
    std::optional<TInflater> inflater;  // a body sent with Content-Encoding "deflate"
    // Decoded bytes written to out, checked against maxReply; received counts raw network bytes
    // for progress.
    std::uint64_t written = 0;
    std::int64_t received = 0;
    std::int64_t sent = 0;
    std::uint64_t maxReply = 0;
    TRequestBody* body = nullptr;
    std::atomic<bool>* cancelled = nullptr;
    THttpSession* owner = nullptr;
    std::vector<std::string> sessionAuthorities;  // PEM, accepted once, for sessionHost
    std::string sessionHost;
    std::string host;  // host of the running request
    bool haveUnknownAuthority = false;
    TCertificateInfo unknownAuthority;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Impl()
    {
        if (easy) curl_easy_cleanup(easy);
    }

    // Counts before writing, so an oversized chunk is rejected whole. For example, with maxReply
    // 1000 and written 900, a 200-byte chunk makes 1100 and throws without writing anything.
    void Emit(const char* data, std::size_t size)
    {
        written += size;
        if (written > maxReply) throw Exception(texts::kReplyTooLarge);
        out->Write(data, size);
    }

    // Runs on the first body chunk, when the final response's headers are complete. Gzip is
    // refused because only deflate is requested. A deflate body passes through the inflater into
    // Emit, so the size limit applies to decoded bytes. OnBeforeResponse fires before any byte is
    // written.
    void BeginBody()
    {
        bodyStarted = true;
        std::string length = HeaderValue(headers, "Content-Length");
        if (length.empty()) length = HeaderValue(headers, "MORVANE-DATA-LENGTH");
        owner->m_contentLength = ParseLength(length);
        const std::string encoding = enc::AsciiLower(HeaderValue(headers, "Content-Encoding"));
        if (encoding == "gzip") throw Exception(texts::kNoGzip);
        if (encoding == "deflate")
            inflater.emplace(UINT64_MAX, [this](std::string_view bytes) { Emit(bytes.data(), bytes.size()); });
        if (owner->OnBeforeResponse) owner->OnBeforeResponse();
    }

    // Progress reports raw received bytes against the Content-Length, which counts encoded bytes.
    void Receive(const char* data, std::size_t size)
    {
        if (!bodyStarted) BeginBody();
        received += static_cast<std::int64_t>(size);
        if (inflater)
            inflater->Write(std::string_view(data, size));
        else
            Emit(data, size);
        if (owner->OnProgress) owner->OnProgress(received, owner->m_contentLength);
    }

    // Returning less than the given size makes libcurl abort the transfer, which is how a cancel
    // or a stored error stops it. A discarded body still reports its full size, so the transfer
    // finishes normally.
    static size_t WriteCallback(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        const std::size_t bytes = size * count;
        if (self->cancelled->load()) return 0;
        if (self->discardBody) return bytes;
        try {
            self->Receive(data, bytes);
        } catch (const std::exception& e) {
            self->callbackError = e.what();
            return 0;
        }
        return bytes;
    }

    // Called once per header line, including the status line of every response along the way
    // (redirects, interim replies, a proxy's CONNECT answer). Each status line resets the headers
    // and decides discardBody; for example, "HTTP/1.1 407 ..." gives status 407. The blank line
    // ending the headers is skipped.
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        const std::size_t bytes = size * count;
        std::string line(data, bytes);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.rfind("HTTP/", 0) == 0) {
            self->statusLine = line;
            self->headers.clear();
            long status = 0;
            if (const std::size_t space = line.find(' '); space != std::string::npos)
                status = std::strtol(line.c_str() + space + 1, nullptr, 10);
            self->discardBody = status == 401 || status == 407;
        } else if (!line.empty()) {
            self->headers += line + "\r\n";
        }
        return bytes;
    }

    // Feeds the request body and reports sent bytes against the body size; a cancel or a read
    // failure aborts the upload.
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (self->cancelled->load()) return CURL_READFUNC_ABORT;
        try {
            const std::size_t n = self->body->Read(buffer, size * count);
            self->sent += static_cast<std::int64_t>(n);
            if (self->owner->OnProgress)
                self->owner->OnProgress(self->sent, static_cast<std::int64_t>(self->body->Size()));
            return n;
        } catch (const std::exception& e) {
            self->callbackError = e.what();
            return CURL_READFUNC_ABORT;
        }
    }

    // libcurl sends the body again from its start (a 307 or 308 redirect, an authentication round):
    // the body streams from its files, so it goes back to the start rather than being held.
    static int SeekCallback(void* user, curl_off_t offset, int origin)
    {
        auto* self = static_cast<Impl*>(user);
        // Only a seek back to the start is supported; any other seek answers CANTSEEK. The
        // progress counter restarts with the body.
        if (offset != 0 || origin != SEEK_SET || !self->body) return CURL_SEEKFUNC_CANTSEEK;
        try {
            self->body->Rewind();
        } catch (const std::exception& e) {
            self->callbackError = e.what();
            return CURL_SEEKFUNC_FAIL;
        }
        self->sent = 0;
        return CURL_SEEKFUNC_OK;
    }

    // Called for each certificate in the chain, and a passing result is returned unchanged. On a
    // failure it records only the first unknown-authority certificate, with the running host, yet
    // still returns 0 so the handshake fails. Perform then asks the user and retries.
    static int VerifyCallback(int ok, X509_STORE_CTX* store)
    {
        if (ok) return 1;
        const int error = X509_STORE_CTX_get_error(store);
        SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto* self =
            ssl ? static_cast<Impl*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), SslExIndex())) : nullptr;
        if (self && !self->haveUnknownAuthority && IsUnknownAuthority(error)) {
            if (X509* cert = X509_STORE_CTX_get_current_cert(store)) {
                self->unknownAuthority = DescribeCertificate(cert);
                self->unknownAuthority.host = self->host;
                self->haveUnknownAuthority = true;
            }
        }
        return 0;
    }

    // Parses one certificate into the store. The store keeps its own reference, so the local one
    // is freed; a text that does not parse adds nothing.
    static void AddPem(X509_STORE* store, const std::string& pem)
    {
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        if (!bio) return;
        if (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(store, cert);
            X509_free(cert);
        }
        BIO_free(bio);
    }

    // libcurl calls this when it builds the SSL_CTX for a new connection. Session-accepted
    // certificates count only when the running host equals sessionHost; the program-wide ones are
    // looked up by host, not by port.
    static CURLcode SslContextCallback(CURL*, void* context, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        auto* ctx = static_cast<SSL_CTX*>(context);
        X509_STORE* store = SSL_CTX_get_cert_store(ctx);
        std::vector<std::string> accepted;
        if (self->sessionHost == self->host) accepted = self->sessionAuthorities;
        if (TAcceptedAuthorities* program = ProgramAuthorities()) {
            std::lock_guard<std::mutex> guard(program->lock);
            const auto found = program->byHost.find(self->host);
            if (found != program->byHost.end())
                accepted.insert(accepted.end(), found->second.begin(), found->second.end());
        }
        // Adds each accepted certificate to this context's store, then sets the partial-chain flag
        // when there is at least one.
        for (const std::string& pem : accepted) AddPem(store, pem);
        // An accepted certificate is a trust anchor even when it is not self-signed.
        if (!accepted.empty()) X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
        SSL_CTX_set_ex_data(ctx, SslExIndex(), self);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, VerifyCallback);
        return CURLE_OK;
    }
};

namespace {

// A process-wide hook run at the end of every constructor; only sessions constructed after
// SetSessionSetup see it.
std::function<void(THttpSession&)>& SessionSetup()
{
    static std::function<void(THttpSession&)> setup;
    return setup;
}

}  // namespace

// libcurl is initialised once per process. m_pump, which calls lib::ProcessMessages, is handed to
// TCurlRun::Perform for every round.
THttpSession::THttpSession() : m_impl(std::make_unique<Impl>()), m_pump([] { lib::ProcessMessages(); })
{
    static std::once_flag curlInit;
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_impl->easy = curl_easy_init();
    if (!m_impl->easy) throw Exception("libcurl");
    m_impl->owner = this;
    m_impl->cancelled = &m_cancelled;
    // The cookie engine, in memory only: setting a cookie makes it, and it outlives every option reset.
    // (This one has expired, so the engine starts empty.)
    curl_easy_setopt(m_impl->easy, CURLOPT_COOKIELIST, "qs.invalid\tFALSE\t/\tFALSE\t1\tqs\t");
    if (SessionSetup()) SessionSetup()(*this);
}

THttpSession::~THttpSession() { m_cancelled = true; }

void THttpSession::SetSessionSetup(std::function<void(THttpSession&)> setup)
{
    SessionSetup() = std::move(setup);
}

void THttpSession::ForgetAcceptedAuthorities()
{
    if (TAcceptedAuthorities* program = ProgramAuthorities()) {
        std::lock_guard<std::mutex> guard(program->lock);
        program->byHost.clear();
    }
}

// A changed proxy host forces a new connection on the next request; the same value keeps the
// current one. SetProxyPort works the same way.
void THttpSession::SetProxyHost(const std::string& host)
{
    if (host != m_proxyHost) CloseConnection();
    m_proxyHost = host;
}

void THttpSession::SetProxyPort(int port)
{
    if (port != m_proxyPort) CloseConnection();
    m_proxyPort = port;
}

void THttpSession::SetUseSystemProxy(bool use) { m_useSystemProxy = use; }
void THttpSession::SetBypassLocal(bool bypass) { m_bypassLocal = bypass; }

// Sets the flag that the callbacks and Perform check, and wakes the run.
void THttpSession::Cancel()
{
    m_cancelled = true;
    m_impl->run.Wake();
}

void THttpSession::Disconnect() { CloseConnection(); }

// Nothing closes at once: m_freshConnect makes the next round use CURLOPT_FRESH_CONNECT. The
// cookie set by ApplyPendingCookie is rewritten with an empty value for the same host and path.
void THttpSession::CloseConnection()
{
    m_freshConnect = true;
    if (!m_cookieToClear.empty() && !m_cookieUrlHost.empty()) {
        const std::string line =
            m_cookieUrlHost + "\tFALSE\t" + m_cookieUrlPath + "\tFALSE\t0\t" + m_cookieToClear + "\t";
        curl_easy_setopt(m_impl->easy, CURLOPT_COOKIELIST, line.c_str());
    }
    m_cookieToClear.clear();
}

// Only stored here. It is applied by ApplyPendingCookie during the next Execute, once the host and
// path are known.
void THttpSession::SetCookie(const std::string& name, const std::string& value)
{
    m_pendingCookieName = name;
    m_pendingCookieValue = value;
}

// The host and directory path are recorded on every request, even without a pending cookie,
// because GetCookie matches against them. For example, "/a/b/c.cgi" gives "/a/b", and "/x" gives
// "/". An expiry of 0 in the cookie line makes a session cookie. An empty value also sets "js" to
// "aa".
void THttpSession::ApplyPendingCookie(const Target& target)
{
    m_cookieUrlHost = target.host;
    const std::size_t cut = target.path.rfind('/');
    m_cookieUrlPath = cut == std::string::npos || cut == 0 ? "/" : target.path.substr(0, cut);
    if (m_pendingCookieName.empty()) return;
    const auto set = [&](const std::string& name, const std::string& value) {
        const std::string line =
            target.host + "\tFALSE\t" + m_cookieUrlPath + "\tFALSE\t0\t" + name + "\t" + value;
        curl_easy_setopt(m_impl->easy, CURLOPT_COOKIELIST, line.c_str());
    };
    set(m_pendingCookieName, m_pendingCookieValue);
    if (m_pendingCookieValue.empty()) set("js", "aa");
    m_cookieToClear = m_pendingCookieName;
    m_pendingCookieName.clear();
    m_pendingCookieValue.clear();
}

// Reads libcurl's cookie list, whose lines are tab-separated fields, strips "#HttpOnly_" and a
// leading dot from the domain, and matches the last request's host case-insensitively. The cookie
// path must be a prefix of the recorded path, or "/". The last matching line wins; the result is
// empty when none matches.
std::string THttpSession::GetCookie(const std::string& name)
{
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(m_impl->easy, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) return {};
    std::string value;
    for (curl_slist* item = cookies; item; item = item->next) {
        // domain, tail match, path, secure, expires, name, value
        std::vector<std::string> fields;
        std::string_view line(item->data);
        while (true) {
            const std::size_t tab = line.find('\t');
            fields.emplace_back(line.substr(0, tab));
            if (tab == std::string_view::npos) break;
            line.remove_prefix(tab + 1);
        }
        if (fields.size() < 7) continue;
        std::string domain = fields[0];
        if (domain.rfind("#HttpOnly_", 0) == 0) domain.erase(0, 10);
        if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
        const std::string& path = fields[2];
        const bool pathMatches = m_cookieUrlPath.rfind(path, 0) == 0 || path == "/";
        if (enc::SameText(domain, m_cookieUrlHost) && pathMatches && fields[5] == name) value = fields[6];
    }
    curl_slist_free_all(cookies);
    return value;
}

// One request round. It loops only to retry after the user accepts an unknown authority. The
// handle is reset each time so credentials or POST options of an earlier round do not carry over;
// cookies survive the reset.
void THttpSession::Perform(const Target& target, const std::string& method, const Round& round,
                           TRequestBody* body, lib::TStream& stream)
{
    Impl& impl = *m_impl;
    CURL* easy = impl.easy;
    for (;;) {
        curl_easy_reset(easy);
        impl.headers.clear();
        impl.statusLine.clear();
        impl.callbackError.clear();
        impl.discardBody = false;
        impl.bodyStarted = false;
        impl.inflater.reset();
        impl.written = 0;
        impl.received = 0;
        impl.sent = 0;
        impl.maxReply = m_maxReplyBytes;
        impl.body = body;
        impl.host = target.host;
        impl.haveUnknownAuthority = false;
        impl.errorBuffer[0] = '\0';
        impl.out = &stream;
        m_statusCode = 0;
        m_statusText.clear();
        m_responseHeaders.clear();
        m_contentLength = -1;

        // The URL is rebuilt from the Target, so a GET's encoded form is already in the query.
        const std::string url = target.Base() + target.path + (target.query.empty() ? "" : "?" + target.query);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgent);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, impl.errorBuffer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::HeaderCallback);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &impl);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::WriteCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &impl);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeout));
        // Aborts a transfer slower than 1 byte per second for m_timeout/1000 seconds, at least 1.
        // For example, 30000 ms gives 30 s and 500 ms gives 1 s.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(m_timeout / 1000)));
        // Redirects are followed, but never from https to http.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        // While m_secure is set, redirects may only go to https.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, m_secure ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        if (m_freshConnect) curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        m_freshConnect = false;

        // TLS: peer and host name always verified.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // With the CA cache off, each connection builds its store afresh, so certificates added
        // for one host do not carry over to another.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        if (!m_caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, m_caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Impl::SslContextCallback);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &impl);

        // Proxy: the system's settings (the environment), a given proxy, or none.
        if (!m_useSystemProxy) {
            // An empty proxy turns proxying off, environment included; with m_useSystemProxy the
            // option is left unset so libcurl reads the environment.
            std::string proxy;
            if (!m_proxyHost.empty() && m_proxyPort > 0 && !(m_bypassLocal && IsLocalAddress(target.host)))
                proxy = "http://" + m_proxyHost + ":" + std::to_string(m_proxyPort);
            curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
        }
        if (round.proxyCredentials) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, m_proxyUser.c_str());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, m_proxyPassword.c_str());
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, round.scheme == "NTLM" ? CURLAUTH_NTLM : CURLAUTH_BASIC);
        }
        if (round.serverCredentials) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, target.user.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, target.password.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, round.scheme == "NTLM" ? CURLAUTH_NTLM : CURLAUTH_BASIC);
        }

        // Only deflate is requested, which matches BeginBody's refusal of gzip.
        curl_slist* headers = curl_slist_append(nullptr, "accept-encoding: deflate");
        headers = curl_slist_append(headers, "Accept: */*");
        if (method == "POST") {
            headers = curl_slist_append(headers, round.contentType.c_str());
            // An empty "Expect:" stops libcurl waiting for 100-continue. The body is rewound
            // before each round and its exact size is declared.
            headers = curl_slist_append(headers, "Expect:");
            body->Rewind();
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->Size()));
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Impl::ReadCallback);
            curl_easy_setopt(easy, CURLOPT_READDATA, &impl);
            curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &Impl::SeekCallback);
            curl_easy_setopt(easy, CURLOPT_SEEKDATA, &impl);
            curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

        const CURLcode result = impl.run.Perform(easy, m_pump, m_cancelled);
        curl_slist_free_all(headers);
        // The transfer ended cleanly but the deflate stream did not finish, so the body was cut
        // short.
        const bool truncatedDeflate =
            impl.inflater && !impl.inflater->Ended() && result == CURLE_OK && impl.callbackError.empty();
        impl.inflater.reset();

        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        long connectStatus = 0;
        curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
        // When a proxy refuses CONNECT, the response code is 0 and the 407 appears only as the
        // connect code.
        if (status == 0 && connectStatus == 407) status = 407;
        m_statusCode = static_cast<int>(status);
        m_responseHeaders = impl.headers;
        // The text after the second space, up to 200 characters. For example, "HTTP/1.1 404 Not
        // Found" gives "Not Found", and "HTTP/2 200" gives an empty text.
        if (const std::size_t space = impl.statusLine.find(' ', impl.statusLine.find(' ') + 1);
            impl.statusLine.find(' ') != std::string::npos && space != std::string::npos)
            m_statusText = impl.statusLine.substr(space + 1, 200);
        // Recomputed here because BeginBody runs only when a body arrives.
        std::string length = HeaderValue(m_responseHeaders, "Content-Length");
        if (length.empty()) length = HeaderValue(m_responseHeaders, "MORVANE-DATA-LENGTH");
        m_contentLength = ParseLength(length);

        // The checks run in order: cancel, then callback errors, then a truncated deflate body, so
        // a cancel is never reported as a transfer error.
        if (m_cancelled) {
            CloseConnection();
            throw lib::ECancelException();
        }
        if (!impl.callbackError.empty()) throw Exception(impl.callbackError);
        if (truncatedDeflate) throw Exception(texts::kBadDeflate);
        if (m_statusCode == 407 && result != CURLE_OK) return;  // a refused tunnel: answered as a challenge
        // AcceptOnce keeps the certificate for this host only, replacing the list when the host
        // changed; AcceptAlways adds it program-wide. Any answer but Reject retries on a fresh
        // connection, whose new SSL_CTX picks the certificate up.
        if (result == CURLE_PEER_FAILED_VERIFICATION && impl.haveUnknownAuthority && OnUnknownAuthority) {
            const TAuthorityAnswer answer = OnUnknownAuthority(impl.unknownAuthority);
            if (answer == TAuthorityAnswer::AcceptOnce) {
                if (impl.sessionHost != target.host) impl.sessionAuthorities.clear();
                impl.sessionHost = target.host;
                impl.sessionAuthorities.push_back(impl.unknownAuthority.pem);
            } else if (answer == TAuthorityAnswer::AcceptAlways) {
                if (TAcceptedAuthorities* program = ProgramAuthorities()) {
                    std::lock_guard<std::mutex> guard(program->lock);
                    program->byHost[target.host].push_back(impl.unknownAuthority.pem);
                }
            }
            if (answer == TAuthorityAnswer::Reject) throw Exception(texts::kCertFailed);
            m_freshConnect = true;
            continue;
        }
        if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CERTPROBLEM)
            throw Exception(std::string(texts::kCertFailed) + "\r\n" +
                            (impl.errorBuffer[0] ? impl.errorBuffer : curl_easy_strerror(result)));
        if (result != CURLE_OK)
            throw Exception(impl.errorBuffer[0] ? std::string(impl.errorBuffer)
                                                : std::string(curl_easy_strerror(result)));
        // A reply without a body never ran BeginBody, so the hook fires here; a discarded
        // challenge reply does not fire it.
        if (!impl.bodyStarted && !impl.discardBody && OnBeforeResponse) OnBeforeResponse();
        return;
    }
}

// Execute puts the stream back at its starting position, 0 here, so the whole reply is read from
// the beginning.
std::string THttpSession::GetText(const std::string& url)
{
    lib::TMemoryStream stream;
    Execute(url, stream);
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.Seek(0, lib::SeekOrigin::Begin);
    if (!bytes.empty()) stream.Read(bytes.data(), bytes.size());
    return bytes;
}

// Refuses to run while another request is in progress. Done clears the busy flag and the request's
// form and method on every exit, so each form is sent at most once.
void THttpSession::Execute(const std::string& url, lib::TStream& stream)
{
    if (m_busy) throw Exception(texts::kNetBusy);
    m_busy = true;
    struct Done {
        THttpSession& session;
        ~Done()
        {
            session.m_busy = false;
            session.m_request.Clear();
        }
    } done{*this};

    // On any exit, including errors, the stream is seeked back to where the reply began.
    const std::int64_t position = stream.Seek(0, lib::SeekOrigin::Current);
    struct KeepPosition {
        lib::TStream& stream;
        std::int64_t position;
        ~KeepPosition() { stream.Seek(position, lib::SeekOrigin::Begin); }
    } keep{stream, position};

    Target target;
    try {
        // A URL without a scheme takes the scheme of the previous request.
        // CURLU_NON_SUPPORT_SCHEME lets other schemes parse, so they fail with kInvalidProtocol
        // rather than a URL error.
        const std::string full =
            url.find("://") == std::string::npos ? (m_secure ? "https://" : "http://") + url : url;
        CURLU* parsed = curl_url();
        const auto part = [&](CURLUPart which, unsigned flags = 0) {
            char* text = nullptr;
            std::string value;
            if (curl_url_get(parsed, which, &text, flags) == CURLUE_OK && text) value = text;
            curl_free(text);
            return value;
        };
        const CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, full.c_str(), CURLU_NON_SUPPORT_SCHEME);
        if (rc == CURLUE_OK) {
            target.scheme = enc::AsciiLower(part(CURLUPART_SCHEME));
            target.host = part(CURLUPART_HOST);
            // Strips the IPv6 brackets; Target::Base adds them back.
            if (!target.host.empty() && target.host.front() == '[')
                target.host = target.host.substr(1, target.host.size() - 2);
            // CURLU_DEFAULT_PORT fills in 80 for http and 443 for https when the URL gives none.
            target.port = std::atoi(part(CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
            target.user = part(CURLUPART_USER, CURLU_URLDECODE);
            target.password = part(CURLUPART_PASSWORD, CURLU_URLDECODE);
            target.path = part(CURLUPART_PATH);
            target.query = part(CURLUPART_QUERY);
        }
        curl_url_cleanup(parsed);
        if (rc != CURLUE_OK) throw Exception(std::string(curl_url_strerror(rc)));
        if (target.scheme == "https")
            m_secure = true;
        else if (target.scheme == "http")
            m_secure = false;
        else
            throw Exception(texts::kInvalidProtocol);
        if (target.path.empty()) target.path = "/";
        if (target.user.empty() && !m_serverUser.empty()) {
            // What the user typed at an earlier challenge of this session.
            target.user = m_serverUser;
            target.password = m_serverPassword;
        }

        // Changing host, port, security or proxy choice forces a fresh connection. For example, a
        // secure request to a.org on 443 with neither proxy flag gives "a.org|443|s||".
        const std::string key = target.host + "|" + std::to_string(target.port) + "|" + (m_secure ? "s" : "") +
                                "|" + (m_useSystemProxy ? "y" : "") + "|" + (m_bypassLocal ? "b" : "");
        if (key != m_lastKey) CloseConnection();
        m_lastKey = key;

        try {
            const std::string method = m_request.GetMethod();
            std::optional<TRequestBody> body;
            std::string contentType;
            // A GET appends the encoded form to the existing query with "&". Otherwise the body is
            // URL-encoded (GBK) when the form has no content type, or multipart with a fresh
            // boundary.
            if (method == "GET") {
                const std::string encoded = m_request.Form().GetUrlEncoded();
                if (!encoded.empty())
                    target.query = target.query.empty() ? encoded : target.query + "&" + encoded;
            } else if (m_request.Form().ContentType().empty()) {
                body.emplace();
                body->AddBytes(m_request.Form().GetUrlEncoded());
                contentType = "Content-Type: application/x-www-form-urlencoded; charset=GBK";
            } else {
                const std::string boundary = THtmlForm::MakeBoundary();
                body.emplace(m_request.Form().MakeMultipart("--" + boundary));
                contentType = "Content-Type: multipart/form-data; boundary=" + boundary;
            }
            if (OnBeforeRequest) OnBeforeRequest();
            // The flag is cleared only after OnBeforeRequest, so a Cancel made before this point
            // is dropped.
            m_cancelled = false;
            m_authAttempts = 0;
            ApplyPendingCookie(target);
            TRequestBody* bodyPtr = body ? &*body : nullptr;
            bool sendServerCredentials = false;
            bool sendProxyCredentials = false;
            std::string scheme;
            // For example, a 401 with a user in the URL runs attempt 0 (resend with credentials),
            // attempt 1 (resend), attempt 2 (ask the user), and at attempt 3 reaches the cap of 3
            // and throws kServerAuthFailed. For an NTLM proxy without a proxy user,
            // ResendWithProxyCredentials leaves resend false and the request fails at once.
            for (;;) {
                const Round round{contentType, sendServerCredentials, sendProxyCredentials, scheme};
                Perform(target, method, round, bodyPtr, stream);
                if (m_statusCode != 401 && m_statusCode != 407) break;
                scheme = AuthScheme(m_statusCode, m_responseHeaders);
                bool resend = false;
                // Once the cap is reached, resend stays false and the error below is thrown.
                if (m_authAttempts < MaxAuthAttempts(m_statusCode, scheme)) {
                    switch (DecideAuth(m_statusCode, scheme, m_authAttempts)) {
                    case TAuthAction::Resend:
                        resend = true;
                        if (m_statusCode == 401) sendServerCredentials = !target.user.empty();
                        break;
                    case TAuthAction::ResendWithProxyCredentials:
                        resend = !m_proxyUser.empty();
                        sendProxyCredentials = resend;
                        break;
                    case TAuthAction::AskUser:
                        resend = OnAuthDialog && OnAuthDialog(m_statusCode, scheme);
                        if (resend && m_statusCode == 401 && !m_serverUser.empty()) {
                            target.user = m_serverUser;
                            target.password = m_serverPassword;
                        }
                        if (resend) {
                            sendProxyCredentials = m_statusCode == 407 && !m_proxyUser.empty();
                            sendServerCredentials = m_statusCode == 401 && !target.user.empty();
                        }
                        break;
                    case TAuthAction::UnknownScheme: throw Exception(texts::kUnknownProxyScheme + scheme);
                    }
                    ++m_authAttempts;
                }
                if (!resend) {
                    if (m_statusCode == 407) throw Exception(texts::kProxyAuthFailed + scheme);
                    throw Exception(texts::kServerAuthFailed + scheme);
                }
                if (bodyPtr) bodyPtr->Rewind();
            }
        } catch (...) {
            CloseConnection();
            throw;
        }
        // Only 200 counts as success, checked after any redirects and authentication rounds.
        if (m_statusCode != 200) throw Exception(Format(texts::kHttpError, m_statusCode, m_statusText));
        if (m_cancelled) throw lib::ECancelException();
    } catch (const lib::ECancelException&) {
        throw;
    } catch (const std::exception& e) {
        const std::string message = e.what();
        if (message.empty() || message == "cancel") throw;
        throw Exception(HostSuffix(message, target.host, target.port, url));
    }
}

}  // namespace qs::transport
