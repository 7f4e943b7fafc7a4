// Free helpers of the HTTP client: host lookup, the local-address test, URL encoding and URL joining.
#pragma once

#include <string>
#include <string_view>

namespace qs::transport {

// The first IPv4 address of a host name as "a.b.c.d"; empty when the name does not resolve.
std::string HostToIp(const std::string& name);

// True when the host resolves to 127.0.0.1, or to an address whose first three numbers are those of this
// computer's address. False when either does not resolve.
bool IsLocalAddress(const std::string& host);
// The same test against a given address of this computer (the testable core of IsLocalAddress).
bool IsLocalAddressOf(const std::string& hostIp, const std::string& thisIp);

// Form encoding of a UTF-8 text sent as GBK: a blank becomes "+", digits and ASCII letters stay, every
// other GBK byte becomes "%" and two upper-case hexadecimal digits.
std::string UrlEncode(std::string_view text);
// Appends "%" and the byte's two upper-case hexadecimal digits.
void AppendPercentByte(std::string& out, unsigned char byte);

// A path holding "://" unchanged; else the base with one "/" between it and the path (one leading "/" of
// the path dropped); the path alone when the base is empty.
std::string JoinUrl(std::string_view base, std::string_view path);

// The URL without "user:password@" after its scheme, for texts that reach a log or the user.
std::string StripUserInfo(std::string_view url);

}  // namespace qs::transport
