// The HTTP proxy of the report server as option.cfg keeps it ("proxy.*"), and the rules of its dialog.
#pragma once

#include <string>

namespace qs::lib {
class TStringMap;
}

namespace qs::transport {

struct TProxySettings {
    bool useProxy = false;  // "proxy.isuseproxy"
    bool sameIe = false;    // "proxy.issameIE": the system's proxy settings
    std::string server;     // "proxy.proxyserver"
    std::string port;       // "proxy.proxyport", as typed
    std::string user;       // "proxy.proxyuser"
    std::string password;   // "proxy.proxypassword", kept scrambled in the file
    bool noLocal = false;   // "proxy.proxynolocal"

    // A password that is no scrambled value (written by hand) is taken as it is.
    static TProxySettings Load(const lib::TStringMap& config);
    void Save(lib::TStringMap& config) const;
    // The port as a number: 80 when empty; raises a message naming the key when it is not one.
    int PortNumber() const;
};

// Which controls of the proxy dialog are enabled.
struct TProxyEnabling {
    bool group = false;    // the group box, "使用IE代理设置", the hint, user, password, "测试连接"
    bool address = false;  // address, port and "本地地址不使用代理"
};
TProxyEnabling ProxyEnabling(bool useProxy, bool sameIe);

// The port box takes digits (and backspace) only.
bool IsPortKeyAccepted(char32_t key);

}  // namespace qs::transport
