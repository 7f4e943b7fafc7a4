/*
 * Reads and writes the proxy.* keys of a string map, with the password stored DES-encrypted as
 * hex, and holds the enabling and key rules of the proxy dialog.
 */
#include "transport/ProxySettings.h"

#include "lib/BlockCipher.h"
#include "lib/StringMap.h"
#include "platform/base/Error.h"
#include "transport/Texts.h"

#include <cstdlib>

namespace qs::transport {

TProxySettings TProxySettings::Load(const lib::TStringMap& config)
{
    TProxySettings s;
    s.useProxy = config.ReadBool("proxy.isuseproxy", false);
    s.sameIe = config.ReadBool("proxy.issameIE", false);
    s.server = config.ReadString("proxy.proxyserver", "");
    s.port = config.ReadString("proxy.proxyport", "");
    s.user = config.ReadString("proxy.proxyuser", "");
    s.password = config.ReadString("proxy.proxypassword", "");
    s.noLocal = config.ReadBool("proxy.proxynolocal", false);
    if (!s.password.empty()) {
        try {
            s.password = lib::DesDecryptHex(s.password);
        } catch (const std::exception&) {  // kept in the clear by hand: used as it is
        }
    }
    return s;
}

void TProxySettings::Save(lib::TStringMap& config) const
{
    config.WriteBool("proxy.isuseproxy", useProxy);
    config.WriteBool("proxy.issameIE", sameIe);
    config.WriteString("proxy.proxyserver", server);
    config.WriteString("proxy.proxyport", port);
    config.WriteString("proxy.proxyuser", user);
    // An empty password is written empty, not encrypted, which matches Load decrypting only a
    // non-empty value.
    config.WriteString("proxy.proxypassword", password.empty() ? std::string() : lib::DesEncryptHex(password));
    config.WriteBool("proxy.proxynolocal", noLocal);
}

int TProxySettings::PortNumber() const
{
    if (port.empty()) return 80;
    char* end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    // The whole text must be a number from 1 to 65535: "8080" gives 8080, while "80a" stops at 'a'
    // and raises, and so does "0".
    if (*end != '\0' || number <= 0 || number > 65535) throw Exception(texts::kBadProxyPort + port);
    return static_cast<int>(number);
}

// The address controls are on only when a proxy is used without the system settings: (true, false)
// gives {true, true}, (true, true) gives {true, false}.
TProxyEnabling ProxyEnabling(bool useProxy, bool sameIe) { return {useProxy, useProxy && !sameIe}; }

bool IsPortKeyAccepted(char32_t key) { return (key >= U'0' && key <= U'9') || key == U'\b'; }

}  // namespace qs::transport
