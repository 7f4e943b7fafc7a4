/*
 * Resolves host names to IPv4 text, tests whether a host shares this computer's subnet, and
 * encodes, joins and cleans URLs for the HTTP client. The functions keep no state. IsLocalAddress
 * resolves both names through HostToIp, and UrlEncode writes its escapes through
 * AppendPercentByte.
 */
#include "transport/NetFunc.h"

#include "lib/SysInfo.h"
#include "platform/encoding/Gbk.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qs::transport {

std::string HostToIp(const std::string& name)
{
    if (name.empty()) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first entry of the lookup list is read; a failed lookup or an empty list gives an
    // empty text.
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text) != nullptr;
    // The list is freed before returning, whether or not the conversion succeeded.
    freeaddrinfo(found);
    return ok ? std::string(text) : std::string();
}

bool IsLocalAddressOf(const std::string& hostIp, const std::string& thisIp)
{
    if (thisIp.empty() || hostIp.empty()) return false;
    // A host at loopback counts as local without the subnet test.
    if (hostIp == "127.0.0.1") return true;
    const auto net = [](const std::string& ip) { return ip.substr(0, ip.rfind('.')); };
    return net(hostIp) == net(thisIp);
}

bool IsLocalAddress(const std::string& host)
{
    // This computer's address comes from its own name; when that does not resolve, the answer is
    // false before the host is looked up at all.
    const std::string thisIp = HostToIp(lib::GetComputerNameStr());
    if (thisIp.empty()) return false;
    return IsLocalAddressOf(HostToIp(host), thisIp);
}

void AppendPercentByte(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    // High nibble first, then low: byte 0xD6 gives "%D6", byte 0x2D gives "%2D".
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

std::string UrlEncode(std::string_view text)
{
    std::string out;
    // The bytes tested are those of the GBK form, so a Chinese character yields two %XX groups; "a
    // b-" gives "a+b%2D".
    for (const char ch : enc::Utf8ToGbk(text)) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == ' ') {
            out += '+';
        } else if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                   (byte >= 'a' && byte <= 'z')) {
            out += ch;
        } else {
            AppendPercentByte(out, byte);
        }
    }
    return out;
}

std::string JoinUrl(std::string_view base, std::string_view path)
{
    // A full URL in the path wins over the base and is returned as given.
    if (path.find("://") != std::string_view::npos) return std::string(path);
    if (base.empty()) return std::string(path);
    std::string out(base);
    if (out.back() != '/') out += '/';
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return out.append(path);
}

std::string StripUserInfo(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    // The authority ends at the first '/', '?' or '#' after the scheme, so an '@' in the path or
    // query is never touched.
    const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    const std::string_view authority =
        url.substr(hostStart, hostEnd == std::string_view::npos ? hostEnd : hostEnd - hostStart);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, hostStart)).append(url.substr(hostStart + at + 1));
}

}  // namespace qs::transport
