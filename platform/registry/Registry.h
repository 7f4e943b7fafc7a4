// A file-backed stand-in for the Windows registry, shaped after the TRegistry object callers know.
//
// Two trees, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, each kept in one text file in Folder(). Keys hold
// subkeys and string or integer values. Key paths use "\" between their parts; keys and values are found
// without regard to ASCII case and keep the spelling they were created with.
//
// Every operation reads the file afresh and every change is written back at once: under an exclusive
// lock on the folder, read, change, write to a temporary file, flush it to disk, rename it over the old
// one. So two running programs never lose each other's writes and a crash leaves either the old or the
// new file. A file that cannot be read (damaged) is reported as qs::Exception and never overwritten.
// A change costs a flush to disk (milliseconds): group many changes in a Transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::reg {

struct Key;
struct Snapshot;

enum class Root { LocalMachine, CurrentUser };
enum class DataType { None, String, Integer };

// The folder of the registry files, ending with "/": $QUILLSTACK_REGISTRY_DIR when set and not empty,
// else "quillstack/registry/" in the user's configuration folder. Read at every operation.
std::string Folder();

class TRegistry {
public:
    explicit TRegistry(Root root = Root::CurrentUser) : m_root(root) {}

    Root RootKey() const { return m_root; }
    void SetRootKey(Root root);  // closes the current key

    // Makes `key` the current key. A path that starts with "\" is taken from the root, any other from the
    // current key (from the root when none is open). A missing key is created when canCreate, otherwise
    // the result is false and the current key stays as it was.
    bool OpenKey(std::string_view key, bool canCreate);
    void CloseKey();
    // The path of the current key from the root, "\" between parts, without leading "\" ("" for none).
    std::string CurrentPath() const;

    // Key operations; paths as for OpenKey.
    bool KeyExists(std::string_view key) const;
    // Deletes the key with its values; with its subkeys too unless !withSubKeys, in which case a key that
    // has subkeys is left alone. True when the key was there and is gone. The root cannot be deleted.
    bool DeleteKey(std::string_view key, bool withSubKeys = true);

    // Operations on the current key (on the root when none is open). The names of the subkeys in the
    // registry's order (ignoring case); the names of the values in the order they were first written.
    std::vector<std::string> GetKeyNames() const;
    std::vector<std::string> GetValueNames() const;
    bool HasSubKeys() const;

    // Values of the current key. The empty name is the key's default value.
    bool ValueExists(std::string_view name) const;
    DataType GetDataType(std::string_view name) const;  // None when missing
    bool DeleteValue(std::string_view name);
    // "" when the value is missing; throws qs::Exception when it is an integer.
    std::string ReadString(std::string_view name) const;
    // Throws qs::Exception when the value is missing or a string.
    std::int32_t ReadInteger(std::string_view name) const;
    // Writing to a current key that another program has deleted meanwhile throws qs::Exception.
    void WriteString(std::string_view name, std::string_view value);
    void WriteInteger(std::string_view name, std::int32_t value);

private:
    std::vector<std::string> PathOf(std::string_view key) const;
    const Key& Tree() const;
    template <class F>
    void Change(F&& change);

    Root m_root;
    bool m_open = false;
    std::vector<std::string> m_current;         // parts of the current key, as spelt in the registry
    mutable std::shared_ptr<Snapshot> m_cache;  // the tree last read, with the text it came from
};

// Makes the changes of this thread, through any TRegistry, one change of the registry: from its start it
// holds the folder lock (other programs wait), reads see the changes made so far, and Commit() writes
// every changed tree once. Changes not committed when it ends are dropped. A transaction started while
// another is active in the thread joins that one: its Commit() does nothing.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

    struct State;

private:
    std::unique_ptr<State> m_state;  // null when joined to an outer transaction or committed
};

}  // namespace qs::reg
