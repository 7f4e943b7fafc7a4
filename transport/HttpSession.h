// The HTTP client of the report server, over libcurl.
//
// One THttpSession holds one connection (kept alive between requests to the same host, port, scheme and
// proxy settings), its cookies, the proxy and authentication settings and the request being prepared.
// Execute runs on the calling (GUI) thread: libcurl's multi interface does the work while the caller's
// pump runs every 20 ms, so windows stay alive and a cancel button can call Cancel (from any thread).
//
// TLS is always verified (peer and host name). A certificate authority that this machine does not trust
// is offered to OnUnknownAuthority; an accepted authority is trusted for that host only, for the session
// or, when the user says so, for the rest of the program's run.
#pragma once

#include "transport/HtmlForm.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::lib {
class TStream;
}

namespace qs::transport {

// Authentication challenges (401 from the server, 407 from a proxy).
// The scheme: "NTLM", "BASIC" or empty, from the challenge's response headers.
std::string AuthScheme(int status, const std::string& headers);
// How many challenges of one request are answered: 3 for 401; 5 (BASIC), 7 (NTLM) or 3 for 407.
int MaxAuthAttempts(int status, const std::string& scheme);
enum class TAuthAction {
    Resend,                      // send again as it is (the server's credentials go along for 401)
    ResendWithProxyCredentials,  // send again with the proxy user and password, when a proxy user is set
    AskUser,                     // OnAuthDialog decides
    UnknownScheme,               // a proxy scheme that cannot be answered
};
// The answer to a challenge after `attempts` earlier answers (counted from 0).
TAuthAction DecideAuth(int status, const std::string& scheme, int attempts);

struct TCertificateInfo {
    std::string host;
    std::string subject;
    std::string issuer;
    std::string sha256;  // fingerprint, upper-case hexadecimal pairs joined by ":"
    std::string pem;
};
enum class TAuthorityAnswer { Reject, AcceptOnce, AcceptAlways };

class THttpRequest {
public:
    THtmlForm& Form() noexcept { return m_form; }
    const THtmlForm& Form() const noexcept { return m_form; }
    void AddField(const std::string& name, const std::string& value) { m_form.AddField(name, value); }
    void AddFile(const std::string& name, const std::string& fileName) { m_form.AddFile(name, fileName); }
    void Clear();
    void SetMethod(std::string method) { m_method = std::move(method); }
    // Upper case: the explicit method, else the form's choice; a form with "pw" or "pwd" is always POSTed
    // so that no password reaches a URL.
    std::string GetMethod() const;

private:
    THtmlForm m_form;
    std::string m_method;
};

class THttpSession {
public:
    THttpSession();
    ~THttpSession();
    THttpSession(const THttpSession&) = delete;
    THttpSession& operator=(const THttpSession&) = delete;

    THttpRequest& Request() noexcept { return m_request; }

    // Sends the request's fields to url and writes the response body into stream, leaving the stream's
    // position where it was. Raises on every failure; the request's fields are cleared in any case.
    void Execute(const std::string& url, lib::TStream& stream);
    // Execute into memory: the body's bytes as received.
    std::string GetText(const std::string& url);
    // Ends the running request (callable from any thread); Execute then raises "cancel".
    void Cancel();
    // Closes the connection; the next request opens a new one.
    void Disconnect();

    // A cookie set before the next request (an empty value also sets "js"="aa").
    void SetCookie(const std::string& name, const std::string& value);
    // The value of a cookie held for the last URL; empty when absent.
    std::string GetCookie(const std::string& name);

    void SetProxyHost(const std::string& host);
    void SetProxyPort(int port);
    void SetProxyUser(const std::string& user) { m_proxyUser = user; }
    void SetProxyPassword(const std::string& password) { m_proxyPassword = password; }
    // The server's user and password that the user typed when asked after a 401; they answer the server's
    // challenges of this session in place of the URL's.
    void SetServerUser(const std::string& user) { m_serverUser = user; }
    void SetServerPassword(const std::string& password) { m_serverPassword = password; }
    const std::string& ServerUser() const noexcept { return m_serverUser; }
    void SetUseSystemProxy(bool use);
    void SetBypassLocal(bool bypass);
    const std::string& ProxyHost() const noexcept { return m_proxyHost; }
    int ProxyPort() const noexcept { return m_proxyPort; }
    const std::string& ProxyUser() const noexcept { return m_proxyUser; }
    bool UseSystemProxy() const noexcept { return m_useSystemProxy; }
    bool BypassLocal() const noexcept { return m_bypassLocal; }

    void SetSecure(bool secure) noexcept { m_secure = secure; }
    bool Secure() const noexcept { return m_secure; }
    // Milliseconds allowed for connecting and for any stall while sending or receiving.
    void SetTimeout(std::int32_t ms) noexcept { m_timeout = ms; }
    std::int32_t Timeout() const noexcept { return m_timeout; }
    // A PEM file of further trusted authorities (an installation's own authority); empty: the system's.
    void SetCaFile(const std::string& path) { m_caFile = path; }
    // The most bytes a response body (inflated) may have.
    void SetMaxReplyBytes(std::uint64_t bytes) noexcept { m_maxReplyBytes = bytes; }
    // Run every 20 ms while a request waits (default: the program's message pump).
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }

    int StatusCode() const noexcept { return m_statusCode; }
    const std::string& StatusText() const noexcept { return m_statusText; }
    const std::string& ResponseHeaders() const noexcept { return m_responseHeaders; }
    std::int64_t ContentLength() const noexcept { return m_contentLength; }
    bool Busy() const noexcept { return m_busy; }
    int AuthAttempts() const noexcept { return m_authAttempts; }

    std::function<void()> OnBeforeRequest;
    std::function<void()> OnBeforeResponse;
    std::function<void(std::int64_t done, std::int64_t total)> OnProgress;
    // The error dialog of an authentication challenge that the rules do not answer: true re-sends (the
    // handler may change the proxy user and password first).
    std::function<bool(int status, const std::string& scheme)> OnAuthDialog;
    std::function<TAuthorityAnswer(const TCertificateInfo&)> OnUnknownAuthority;

    // Authorities the user accepted for the rest of the program's run, by host.
    static void ForgetAcceptedAuthorities();
    // Run on every session made from now on (the program sets the windows of the two hooks); empty: none.
    static void SetSessionSetup(std::function<void(THttpSession&)> setup);

    static constexpr std::int32_t kDefaultTimeout = 5000000;
    static constexpr std::uint64_t kDefaultMaxReply = std::uint64_t{1} << 31;

private:
    struct Impl;
    struct Target;
    struct Round {
        std::string contentType;  // header line of a POST
        bool serverCredentials;   // the URL's user and password answer a 401
        bool proxyCredentials;    // the proxy user and password answer a 407
        std::string scheme;       // of the challenge answered: "BASIC" or "NTLM"
    };
    // One exchange with the server (the response read, whatever its status).
    void Perform(const Target& target, const std::string& method, const Round& round, TRequestBody* body,
                 lib::TStream& stream);
    void CloseConnection();
    void ApplyPendingCookie(const Target& target);

    std::unique_ptr<Impl> m_impl;
    THttpRequest m_request;
    std::string m_proxyHost;
    std::string m_proxyPassword;
    std::string m_serverUser;
    std::string m_serverPassword;
    int m_proxyPort = 0;
    std::string m_proxyUser;
    std::string m_pendingCookieValue;
    std::string m_pendingCookieName;
    std::string m_cookieToClear;
    std::string m_cookieUrlHost;
    std::string m_cookieUrlPath;
    std::int32_t m_timeout = kDefaultTimeout;
    std::string m_lastKey;
    int m_authAttempts = 0;
    std::int64_t m_contentLength = -1;
    std::string m_responseHeaders;
    int m_statusCode = 0;
    std::string m_statusText;
    std::atomic<bool> m_cancelled{false};
    bool m_useSystemProxy = true;
    bool m_bypassLocal = true;
    bool m_secure = false;
    bool m_busy = false;
    bool m_freshConnect = false;
    std::string m_caFile;
    std::uint64_t m_maxReplyBytes = kDefaultMaxReply;
    std::function<void()> m_pump;
};

}  // namespace qs::transport
