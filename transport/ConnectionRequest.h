// The code-group requests of the report model, over the active saved connection: the list of group names
// and the content of one group ("client/listcodes.do"). Quiet: a failure leaves no file (or the list as it
// was), never an exception.
#pragma once

#include "transport/RpServer.h"

#include <string>
#include <vector>

namespace qs::transport {

class TServerConnection;
class TServerConnectionMgr;

class TConnctionRequst {
public:
    explicit TConnctionRequst(TServerConnectionMgr& manager) : m_manager(manager) {}

    // Takes the connection's address (the server object resets itself when it changes) and account;
    // true when it is another connection than the bound one.
    bool Bind(TServerConnection* connection);
    // The active connection (the manager may open its window to get one), bound.
    void EnsureConnected();
    // The group's codes into fileName (deleted first); false, without a file, when that fails.
    bool DownloadCodeGroup(const std::string& code, const std::string& fileName, bool recursive,
                           bool includeself, const std::string& topcode);
    // The group names, one per line of the reply, added to list; the list stays as it was on failure.
    void ListCodeGroups(std::vector<std::string>& list);
    TRpServer& GetServer() noexcept { return m_server; }
    TServerConnection* Bound() const noexcept { return m_connection; }

    static constexpr const char* kPage = "client/listcodes.do";

private:
    TServerConnectionMgr& m_manager;
    TRpServer m_server;
    TServerConnection* m_connection = nullptr;
    std::string m_url, m_id, m_password;
};

// The program's request object over the program's connections, bound anew to the active connection at
// each call; with connect, the active connection is ensured first (the manager may open its window).
TConnctionRequst& GetConnectionRequest(bool connect);
// Whether the program's connections have an active one; activated: whether the user activated one in the
// manager's window during this run.
bool ActiveConnectionState(bool& activated);

}  // namespace qs::transport
