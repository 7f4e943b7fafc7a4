/*
 * Keeps the saved server connections. Each TServerConnection reads and writes one
 * "name=…;url=…;id=…;pw=…" line. TServerConnectionMgr owns them in a list, loads and saves the
 * whole file, and tracks one active entry by pointer. The file's first line holds the active index
 * and each later non-empty line holds one connection. One manager per program lives in the App; it
 * is loaded when first asked for and saved when the App destroys it.
 */
#include "transport/ServerConnection.h"

#include "lib/BlockCipher.h"
#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "transport/HttpSession.h"

#include <algorithm>
#include <filesystem>

namespace qs::transport {

namespace {

constexpr const char* kActiveKey = "activeconnectionindex=";

// A value is quoted when it holds ";" or "=", or starts with a quote that ReadPairs would
// otherwise take as an opening quote; "a;b" is quoted and "abc" is written as it is.
std::string QuotedIfNeeded(const std::string& value)
{
    if (value.find_first_of(";=") == std::string::npos && (value.empty() || value.front() != '"'))
        return value;
    return lib::QuoteStrWith(value, '"');
}

// The name=value pairs of a line, separated by ";" (quoted values may hold anything).
std::vector<std::pair<std::string, std::string>> ReadPairs(std::string_view line)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // A trailing piece with no "=" is dropped and ends the loop; a name may be empty.
        const std::size_t equals = line.find('=', pos);
        if (equals == std::string_view::npos) break;
        std::string name(line.substr(pos, equals - pos));
        std::string value;
        pos = equals + 1;
        // For name="a;b";id=x this branch takes a;b as the value, steps past the quoted part by
        // the end ExtractQuoted reports, then moves past the next ";", so the id pair is read
        // next.
        if (pos < line.size() && line[pos] == '"') {
            std::size_t end = 0;
            value = lib::ExtractQuoted(line.substr(pos), '"', end);
            pos += end;
            const std::size_t semicolon = line.find(';', pos);
            pos = semicolon == std::string_view::npos ? line.size() : semicolon + 1;
        } else {
            const std::size_t semicolon = line.find(';', pos);
            value = line.substr(
                pos, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - pos);
            pos = semicolon == std::string_view::npos ? line.size() : semicolon + 1;
        }
        pairs.emplace_back(std::move(name), std::move(value));
    }
    return pairs;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           enc::SameText(std::string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

void TServerConnection::SetName(const std::string& name)
{
    // The tested mark is cleared only when the value really changes, here and in each setter
    // below; setting an equal value keeps it.
    if (name != m_name) m_tested = false;
    m_name = name;
}

void TServerConnection::SetUrl(const std::string& url)
{
    if (url != m_url) m_tested = false;
    m_url = url;
}

void TServerConnection::SetId(const std::string& id)
{
    if (id != m_id) m_tested = false;
    m_id = id;
}

void TServerConnection::SetPassword(const std::string& password)
{
    if (password != m_password) m_tested = false;
    m_password = password;
    // Any set password, even an equal one, replaces an unreadable stored one, so this mark is
    // cleared without comparing.
    m_unreadablePassword = false;
}

bool TServerConnection::SameAccount(const TServerConnection& other) const
{
    // The password, too, is compared without regard to case.
    return enc::SameText(m_url, other.m_url) && enc::SameText(m_id, other.m_id) &&
           enc::SameText(m_password, other.m_password);
}

void TServerConnection::LoadFromText(const std::string& text)
{
    *this = TServerConnection();
    for (const auto& [name, value] : ReadPairs(text)) {
        if (name == "name") m_name = value;
        if (name == "url") m_url = value;
        if (name == "id") m_id = value;
        // An empty "pw=", as SaveToText writes for no password, leaves the password empty and
        // readable.
        if (name == "pw" && !value.empty()) {
            try {
                m_password = lib::DesDecryptHex(value);
            } catch (const std::exception&) {
                // Never taken as the password itself: it must be typed again.
                m_password.clear();
                m_unreadablePassword = true;
            }
        }
    }
    if (m_name.empty()) m_name = m_url;
}

std::string TServerConnection::SaveToText() const
{
    // The scrambled password is written unquoted; an empty password gives a bare "pw=" that
    // LoadFromText reads back as none.
    return "name=" + QuotedIfNeeded(m_name) + ";url=" + QuotedIfNeeded(m_url) + ";id=" + QuotedIfNeeded(m_id) +
           ";pw=" + (m_password.empty() ? std::string() : lib::DesEncryptHex(m_password));
}

std::unique_ptr<TServerConnection> MakeConnection(const std::string& name, const std::string& url,
                                                  const std::string& id, const std::string& password)
{
    auto connection = std::make_unique<TServerConnection>();
    connection->SetName(name.empty() ? url : name);
    connection->SetUrl(url);
    connection->SetId(id);
    connection->SetPassword(password);
    return connection;
}

bool TestConnection(const TServerConnection* connection, std::string& error, const std::string& caFile)
{
    error.clear();
    if (!connection) return false;
    // The wait window is hidden on every way out, a caught error included, when this object is
    // destroyed.
    const TWaitShown wait("正在连接服务器......");
    std::string url = connection->Url();
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) url = "http://" + url;
    if (url.empty() || url.back() != '/') url += '/';
    url += "test.jsp";
    try {
        THttpSession session;
        session.SetCaFile(caFile);
        session.SetPump(nullptr);
        // Only whether the GET raises matters; the page's text is not looked at.
        session.GetText(url);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

TServerConnection* TServerConnectionMgr::Get(int index) const
{
    return index >= 0 && index < Count() ? m_list[static_cast<std::size_t>(index)].get() : nullptr;
}

int TServerConnectionMgr::IndexOf(const TServerConnection* connection) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_list[static_cast<std::size_t>(i)].get() == connection) return i;
    return -1;
}

TServerConnection& TServerConnectionMgr::Add(std::unique_ptr<TServerConnection> connection)
{
    m_list.push_back(std::move(connection));
    return *m_list.back();
}

TServerConnection& TServerConnectionMgr::NewConnection()
{
    return Add(std::make_unique<TServerConnection>());
}

void TServerConnectionMgr::Delete(int index)
{
    TServerConnection* connection = Get(index);
    // An out-of-range index, including the -1 that Remove passes for an unlisted connection, does
    // nothing.
    if (!connection) return;
    // The active pointer is dropped before erase destroys the object, so it never points at a
    // freed connection; OnActiveChanged is not called here.
    if (connection == m_active) m_active = nullptr;
    m_list.erase(m_list.begin() + index);
}

void TServerConnectionMgr::Remove(const TServerConnection* connection) { Delete(IndexOf(connection)); }

void TServerConnectionMgr::Clear()
{
    m_active = nullptr;
    m_list.clear();
}

void TServerConnectionMgr::LoadFromFile(const std::string& fileName)
{
    // The file is read and decoded before Clear, so if reading raises the current list is kept.
    // Lines are GBK on disk and UTF-8 in memory.
    const std::vector<std::string> lines = lib::SplitTextLines(enc::GbkToUtf8(lib::LoadFileToStr(fileName)));
    Clear();
    if (lines.empty()) return;
    int active = -1;
    // The first line is always skipped as the header. When it lacks the key or its number does not
    // parse, none is active. Example: "activeconnectionindex=1" then lines A, an empty line, B
    // gives connections A and B with B active.
    if (lines.front().rfind(kActiveKey, 0) == 0) {
        try {
            active = std::stoi(lines.front().substr(std::string_view(kActiveKey).size()));
        } catch (const std::exception&) {
            active = -1;
        }
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        NewConnection().LoadFromText(lines[i]);
    }
    m_active = Get(active);
}

void TServerConnectionMgr::SaveToFile(const std::string& fileName) const
{
    // With no active connection IndexOf gives -1, which LoadFromFile turns back into none.
    std::string text = kActiveKey + std::to_string(IndexOf(m_active)) + "\r\n";
    for (const auto& connection : m_list) text += connection->SaveToText() + "\r\n";
    lib::WriteFileAtomic(fileName, enc::Utf8ToGbk(text), lib::FileAccess::OwnerOnly);
}

void TServerConnectionMgr::SetActive(TServerConnection* connection)
{
    // A connection outside this list leaves none active; the callback runs even when the active
    // connection did not change.
    m_active = IndexOf(connection) >= 0 ? connection : nullptr;
    if (OnActiveChanged) OnActiveChanged(m_active);
}

bool TServerConnectionMgr::Test(TServerConnection& connection)
{
    std::string error;
    connection.SetTested(TestConnection(&connection, error, caFile));
    return connection.Tested();
}

bool TServerConnectionMgr::EnsureActive()
{
    // The test runs only for an untested connection. The result is taken after ShowManager
    // returns, so whatever its window set counts; an active connection that failed its test and
    // was kept still gives true.
    if (!m_active || (!m_active->Tested() && !Test(*m_active))) {
        if (ShowManager) ShowManager();
    }
    return m_active != nullptr;
}

TServerConnection* TServerConnectionMgr::GetActive()
{
    EnsureActive();
    return m_active;
}

}  // namespace qs::transport

namespace qs::transport {

namespace {

// The App's holder of the program's connections: read when made, written back when the App goes.
struct TProgramConnections {
    TProgramConnections()
    {
        try {
            file = ServerConnectionFile();
            if (std::filesystem::exists(file)) {
                manager.LoadFromFile(file);
                loaded = true;
            }
        } catch (const std::exception&) {
            // No program folder (tools, tests): the list starts empty and is not written back.
            file.clear();
        }
    }
    ~TProgramConnections()
    {
        // Nothing is written when the file name is unknown, or when no file was read and the list
        // is still empty, so no file is created for nothing. A loaded list the user emptied is
        // written back empty.
        if (file.empty() || (!loaded && manager.Count() == 0)) return;
        try {
            manager.SaveToFile(file);
        } catch (const std::exception&) {
            // Ending the program goes on; the manager's window saved on closing already.
        }
    }
    TServerConnectionMgr manager;
    std::string file;
    bool loaded = false;
    bool activated = false;
};

struct TWaitWindow {
    TWaitWindowHook hook;
};

TProgramConnections& ProgramConnections() { return App::Instance().GetOrCreate<TProgramConnections>(); }

}  // namespace

std::string ServerConnectionFile() { return fs::ProgramDir() + "serverconnect.sys"; }

TServerConnectionMgr& GetServerConnectionMgr() { return ProgramConnections().manager; }

bool ConnectionActivated() { return ProgramConnections().activated; }

void SetConnectionActivated() { ProgramConnections().activated = true; }

void InstallWaitWindowHook(TWaitWindowHook hook)
{
    App::Instance().GetOrCreate<TWaitWindow>().hook = std::move(hook);
}

void ShowWait(const std::string& text)
{
    // Without an App the wait calls do nothing; Find, unlike GetOrCreate, makes no holder when no
    // hook was installed.
    if (!App::Exists()) return;
    if (const TWaitWindow* wait = App::Instance().Find<TWaitWindow>(); wait && wait->hook) wait->hook(&text);
}

void HideWait()
{
    if (!App::Exists()) return;
    if (const TWaitWindow* wait = App::Instance().Find<TWaitWindow>(); wait && wait->hook)
        wait->hook(nullptr);
}

}  // namespace qs::transport
