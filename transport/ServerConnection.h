// Saved report-server connections ("serverconnect.sys" beside the program): each an address with one
// account, one of them the active connection, the passwords kept only through the program's scrambler.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::transport {

class TServerConnection {
public:
    const std::string& Name() const noexcept { return m_name; }
    const std::string& Url() const noexcept { return m_url; }
    const std::string& Id() const noexcept { return m_id; }
    const std::string& Password() const noexcept { return m_password; }
    bool Tested() const noexcept { return m_tested; }
    // The stored password could not be unscrambled: it reads as none (and must be typed again).
    bool UnreadablePassword() const noexcept { return m_unreadablePassword; }
    // Each change clears the tested mark.
    void SetName(const std::string& name);
    void SetUrl(const std::string& url);
    void SetId(const std::string& id);
    void SetPassword(const std::string& password);
    void SetTested(bool tested) noexcept { m_tested = tested; }

    // Address, user and password equal without regard to case.
    bool SameAccount(const TServerConnection& other) const;
    // "name=…;url=…;id=…;pw=<scrambled>"; a value with ";" or "=" or a leading quote is quoted.
    void LoadFromText(const std::string& text);
    std::string SaveToText() const;

private:
    std::string m_url, m_name, m_id, m_password;
    bool m_tested = false;
    bool m_unreadablePassword = false;
};

// A new connection, not in any list; an empty name becomes the address.
std::unique_ptr<TServerConnection> MakeConnection(const std::string& name, const std::string& url,
                                                  const std::string& id, const std::string& password);

// GET "test.jsp" below the connection's address ("http://" put in front when it names no scheme); false
// with the reason in error when that fails. Never raises.
bool TestConnection(const TServerConnection* connection, std::string& error, const std::string& caFile = {});

class TServerConnectionMgr {
public:
    int Count() const noexcept { return static_cast<int>(m_list.size()); }
    TServerConnection* Get(int index) const;  // none outside the list
    int IndexOf(const TServerConnection* connection) const;
    TServerConnection& Add(std::unique_ptr<TServerConnection> connection);
    TServerConnection& NewConnection();
    void Delete(int index);
    void Remove(const TServerConnection* connection);
    void Clear();

    void LoadFromFile(const std::string& fileName);
    // Written whole or not at all, readable by its owner alone.
    void SaveToFile(const std::string& fileName) const;

    bool HasActive() const noexcept { return m_active != nullptr; }
    // The active connection as it is, untested (nullptr for none).
    TServerConnection* Active() const noexcept { return m_active; }
    bool IsActive(const TServerConnection* connection) const noexcept
    {
        return connection && connection == m_active;
    }
    void SetActive(TServerConnection* connection);
    // With no active connection, or an untested one that fails its test now, the manager is shown
    // (ShowManager); then whether an active connection exists.
    bool EnsureActive();
    TServerConnection* GetActive();
    bool Test(TServerConnection& connection);

    std::function<void(TServerConnection*)> OnActiveChanged;
    // The connection manager's window (installed by the user interface; without it nothing is shown).
    std::function<void()> ShowManager;
    // Trusted authorities for the connection test (empty: the system's).
    std::string caFile;

private:
    std::vector<std::unique_ptr<TServerConnection>> m_list;
    TServerConnection* m_active = nullptr;
};

// The program's saved connections, made on first use and read from "serverconnect.sys" beside the
// program when that file exists; written back there when the program ends.
TServerConnectionMgr& GetServerConnectionMgr();
// The file of the program's connections.
std::string ServerConnectionFile();
// Set once the user activates or disconnects a connection in the manager; never cleared while the
// program runs.
bool ConnectionActivated();
void SetConnectionActivated();

// The program's wait window ("请稍等..." with a text, no cancel button) while a server is asked; the user
// interface installs the window (without one nothing is shown). A null text hides it.
using TWaitWindowHook = std::function<void(const std::string* text)>;
void InstallWaitWindowHook(TWaitWindowHook hook);
void ShowWait(const std::string& text);
void HideWait();
// Shows the wait window for its lifetime (hidden also when the work raises).
class TWaitShown {
public:
    explicit TWaitShown(const std::string& text) { ShowWait(text); }
    ~TWaitShown() { HideWait(); }
    TWaitShown(const TWaitShown&) = delete;
    TWaitShown& operator=(const TWaitShown&) = delete;
};

}  // namespace qs::transport
