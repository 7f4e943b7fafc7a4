// The rules of the mail transports that need no server: the checks of the mail settings, addresses,
// the Date header, the subjects that mark package mails, the recipients of a task mail and the HZ
// encoding (RFC 1843) of data-mail texts.
#pragma once

#include "lib/DateUtils.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TMailParam;
}

namespace qs::transport {

// Which part of the settings a check covers.
enum class TMailCheck { All = 0, Pop3 = 1, Smtp = 2 };

struct TMailCheckResult {
    bool ok = true;
    bool missing = false;  // a missing entry (warning) rather than a faulty one (error)
    std::string name;      // the entry's caption
    // name + " 必须输入！" or name + " 有问题！"; empty when ok.
    std::string Message() const;
};

// The checks in their fixed order; the last failure is the one reported.
TMailCheckResult CheckMailParam(const api::TMailParam& param, TMailCheck mode);

// The first "@" stands at the second character or later, and before the last one.
bool IsValidEmail(std::string_view text);

// "Tue, 5 Mar 2024 10:20:30 +0800" -> 2024-03-05 10:20:30 (the offset is not applied); 0 for a text of 16
// characters or fewer or one that cannot be read.
lib::TDateTime ParseMailDate(std::string_view text);

// A task mail's subject, trimmed, begins with "QUILLSTACK TASK".
bool IsTaskMailSubject(std::string_view subject, std::string_view prefix = "QUILLSTACK TASK");
// A data mail's subject names the package; empty when the subject marks no data mail.
std::string DataMailPackageName(std::string_view subject);

// The recipients text of a task mail ("a@x,b@x,...,"): the first address is To, the rest BCC.
struct TRecipients {
    std::string to;
    std::vector<std::string> bcc;
};
TRecipients SplitRecipients(std::string_view recipients);

// A server field of the mail settings: "host" or "host:port" ("[v6]:port" for an IPv6 address); the
// port is defaultPort when none (or no valid one) is given.
struct THostPort {
    std::string host;
    int port = 0;
};
THostPort SplitHostPort(std::string_view text, int defaultPort);

// RFC 1843: the GB2312 characters of a UTF-8 text between "~{" and "~}" with their high bits cleared, "~"
// doubled, back in ASCII mode before every line break. A character outside GB2312 becomes "?".
std::string HzEncode(std::string_view utf8);

}  // namespace qs::transport
