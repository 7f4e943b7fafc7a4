/*
 * Code-group requests over the active saved connection. Each request first binds the active
 * connection, copying its address, id and password, then asks ListCodes on kPage to write either
 * into the caller's file or into a temporary file that is read back line by line. Failures are
 * swallowed, so a missing file means nothing was downloaded. The App keeps one request object for
 * the program, and GetConnectionRequest rebinds it on every call.
 */
#include "transport/ConnectionRequest.h"

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "transport/ServerConnection.h"

#include <filesystem>

namespace qs::transport {

bool TConnctionRequst::Bind(TServerConnection* connection)
{
    // Compared before m_connection is overwritten, so binding the same connection twice returns
    // false the second time; a null connection clears the binding but keeps the old URL, id and
    // password.
    const bool other = connection != m_connection;
    m_connection = connection;
    if (!connection) return other;
    // The server URL is set only when it differs, so rebinding to the same address does not reset
    // the server object.
    if (connection->Url() != m_url) m_server.SetServerUrl(connection->Url());
    m_url = connection->Url();
    m_id = connection->Id();
    m_password = connection->Password();
    return other;
}

void TConnctionRequst::EnsureConnected() { Bind(m_manager.GetActive()); }

bool TConnctionRequst::DownloadCodeGroup(const std::string& code, const std::string& fileName, bool recursive,
                                         bool includeself, const std::string& topcode)
{
    std::error_code ignored;
    try {
        EnsureConnected();
        const TWaitShown wait("正在下载代码组:" + code + "......");
        std::filesystem::remove(fileName, ignored);
        if (!m_connection) return false;
        m_server.ListCodes(kPage, fileName, recursive, includeself, topcode, true, true, code, "list",
                           m_password, m_id);
    } catch (const std::exception&) {
        // Quiet by design: the caller reads a missing file as nothing downloaded.
        std::filesystem::remove(fileName, ignored);
        return false;
    }
    return std::filesystem::exists(fileName);
}

void TConnctionRequst::ListCodeGroups(std::vector<std::string>& list)
{
    const std::string file = lib::NewTempFileName(".tmp");
    std::error_code ignored;
    try {
        EnsureConnected();
        const TWaitShown wait("正在下载代码组名字列表......");
        if (m_connection)
            m_server.ListCodes(kPage, file, false, false, "", false, false, "", "listall", m_password, m_id);
    } catch (const std::exception&) {
        // Only a throw removes the file here; TryLoadFile then finds nothing and the list stays as
        // it was.
        std::filesystem::remove(file, ignored);
    }
    if (const auto text = lib::TryLoadFile(file)) {
        // The reply is GBK and is converted to UTF-8 before splitting; empty lines are dropped.
        for (std::string& line : lib::SplitTextLines(enc::GbkToUtf8(*text)))
            if (!line.empty()) list.push_back(std::move(line));
    }
    std::filesystem::remove(file, ignored);
}

namespace {

struct TProgramRequest {
    TConnctionRequst request{GetServerConnectionMgr()};
};

}  // namespace

TConnctionRequst& GetConnectionRequest(bool connect)
{
    TConnctionRequst& request = App::Instance().GetOrCreate<TProgramRequest>().request;
    // Made over the active connection, or following it since.
    request.Bind(GetServerConnectionMgr().Active());
    if (connect) request.EnsureConnected();
    return request;
}

bool ActiveConnectionState(bool& activated)
{
    activated = ConnectionActivated();
    return GetServerConnectionMgr().HasActive();
}

}  // namespace qs::transport
