/*
 * Implements TRegistry over two parsed trees, one per root, each read from and written to a text
 * file in Folder(). Reads go through Tree(), which returns the active transaction's tree or a
 * cached parse that is reused while the file text is unchanged. Changes go through Change(), which
 * runs a callback on a freshly parsed tree under the folder lock and writes the file only when the
 * callback reports a change. A thread-local pointer links every TRegistry of a thread to the
 * Transaction that opened it, so inside a transaction all of them share one lazily loaded tree per
 * root. Key paths are kept as vectors of parts, spelled as stored.
 */
#include "platform/registry/Registry.h"

#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/registry/RegistryFile.h"
#include "platform/registry/Texts.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace qs::reg {

namespace {

// Gives both the file stem and the name in the file header; any root other than LocalMachine maps
// to the current user.
const char* RootName(Root root) { return root == Root::LocalMachine ? kLocalMachine : kCurrentUser; }

// Slot in the per-root arrays of Transaction::State: 0 for LocalMachine, 1 for CurrentUser.
std::size_t IndexOf(Root root) { return root == Root::LocalMachine ? 0 : 1; }

std::string WithName(const char* pattern, std::string_view name)
{
    std::string text = pattern;
    // Replaces the first "%s" only; each pattern used here holds exactly one. Pattern "Failed to
    // set data for '%s'" with name "Count" gives "Failed to set data for 'Count'".
    text.replace(text.find("%s"), 2, name);
    return text;
}

std::vector<std::string> SplitKeyPath(std::string_view key)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Empty parts are dropped, so leading, trailing and doubled backslashes vanish and "" gives no
    // parts. The loop runs while start <= size so the part after the last backslash is taken; end
    // is clamped to size when find returns npos.
    while (start <= key.size()) {
        std::size_t end = std::min(key.find('\\', start), key.size());
        if (end > start) parts.emplace_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The key at `path` below `root`, or nullptr; `spelled` receives the names as the registry spells them.
template <class K>
K* Walk(K& root, const std::vector<std::string>& path, std::vector<std::string>* spelled = nullptr)
{
    // An empty path returns the root itself.
    K* key = &root;
    for (const std::string& part : path) {
        key = key->FindSubKey(part);
        if (!key) return nullptr;
        if (spelled) spelled->push_back(key->name);
    }
    return key;
}

// Sets a value of the key at `path`; false when it already held exactly that.
bool PutValue(Key& tree, const std::vector<std::string>& path, const Value& wanted)
{
    Key* key = Walk(tree, path);
    // The path no longer exists in the tree just read, so the write is reported instead of
    // recreating the key.
    if (!key) throw Exception(WithName(kFailedToSetData, wanted.name));
    Value* value = key->FindValue(wanted.name);
    if (!value) {
        key->values.push_back(wanted);
        return true;
    }
    // Comparing all three fields lets an identical write return false, so Change skips the file
    // write and its flush.
    if (value->type == wanted.type && value->text == wanted.text && value->integer == wanted.integer)
        return false;
    std::string spelling = std::move(value->name);  // the first spelling stays, as on Windows
    *value = wanted;
    value->name = std::move(spelling);
    return true;
}

// Per thread, the State of the outermost active Transaction; constinit makes it start out null
// with no dynamic initialization.
constinit thread_local Transaction::State* g_transaction = nullptr;

}  // namespace

std::string Folder()
{
    const char* dir = std::getenv("QUILLSTACK_REGISTRY_DIR");
    // A set but empty variable falls back to the default. The trailing slash lets callers append
    // file names directly: "/tmp/reg" becomes "/tmp/reg/".
    if (dir && *dir) {
        std::string folder = dir;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    return fs::ConfigDir() + "quillstack/registry/";
}

// ---- transactions

struct Transaction::State {
    // lock is declared after folder, so it is built from the already moved-in path; the folder
    // stays locked for the State's whole life.
    explicit State(std::string folderName) : folder(std::move(folderName)), lock(folder) {}

    std::string FileOf(Root root) const { return folder + RootName(root) + ".reg"; }
    Key& TreeOf(Root root)
    {
        std::unique_ptr<Key>& tree = trees[IndexOf(root)];
        // Each root's file is read and parsed at most once per transaction, on first use; later
        // reads and changes see the in-memory tree with its uncommitted edits.
        if (!tree) tree = ParseTree(ReadText(FileOf(root)), FileOf(root));
        return *tree;
    }

    std::string folder;
    FolderLock lock;
    std::unique_ptr<Key> trees[2];
    // Set when a change callback reported a change; Commit writes only those roots.
    bool changed[2] = {false, false};
};

Transaction::Transaction()
{
    // A joined transaction keeps m_state null, so its Commit and destructor do nothing.
    if (g_transaction) return;  // joins the active one
    m_state = std::make_unique<State>(Folder());
    g_transaction = m_state.get();
}

Transaction::~Transaction()
{
    // Destroying an uncommitted State with m_state drops its trees and releases the folder lock.
    if (m_state && g_transaction == m_state.get()) g_transaction = nullptr;
}

void Transaction::Commit()
{
    if (!m_state) return;
    for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
        const std::size_t i = IndexOf(root);
        // A root that was loaded but never changed is not written.
        if (m_state->changed[i])
            WriteText(m_state->FileOf(root), FormatTree(*m_state->trees[i], RootName(root)));
    }
    // Clearing the pointer and releasing the State ends the transaction and its lock; the
    // destructor then finds m_state null.
    g_transaction = nullptr;
    m_state.reset();
}

// ---- reading and changing the tree of a TRegistry

const Key& TRegistry::Tree() const
{
    // Inside a transaction the cache is bypassed so reads see uncommitted changes.
    if (g_transaction) return g_transaction->TreeOf(m_root);
    const std::string fileName = Folder() + RootName(m_root) + ".reg";
    std::string text = ReadText(fileName);
    // The file is read every time but parsed again only when its text differs from the cached
    // text.
    if (!m_cache || m_cache->text != text) {
        auto snapshot = std::make_shared<Snapshot>();
        snapshot->tree = ParseTree(text, fileName);
        snapshot->text = std::move(text);
        m_cache = std::move(snapshot);
    }
    return *m_cache->tree;
}

// Runs `change` on the tree under the folder lock and writes the tree back when it says it changed
// something; inside a transaction the transaction writes it.
template <class F>
void TRegistry::Change(F&& change)
{
    if (g_transaction) {
        if (change(g_transaction->TreeOf(m_root))) g_transaction->changed[IndexOf(m_root)] = true;
        return;
    }
    const std::string folder = Folder();
    // The lock is held from before the read until after the write, so no other change can land
    // between them.
    FolderLock lock(folder);
    const std::string fileName = folder + RootName(m_root) + ".reg";
    std::unique_ptr<Key> tree = ParseTree(ReadText(fileName), fileName);
    // Nothing is written when the callback reports no change, and m_cache stays as it was.
    if (!change(*tree)) return;
    auto snapshot = std::make_shared<Snapshot>();
    // The cache is built from the text just written, so the next Tree() call finds identical text
    // and skips parsing.
    snapshot->text = FormatTree(*tree, RootName(m_root));
    WriteText(fileName, snapshot->text);
    snapshot->tree = std::move(tree);
    m_cache = std::move(snapshot);
}

// ---- keys

void TRegistry::SetRootKey(Root root)
{
    CloseKey();
    m_root = root;
}

std::vector<std::string> TRegistry::PathOf(std::string_view key) const
{
    std::vector<std::string> path;
    // A relative path extends m_current, which is empty when no key is open, so it then starts at
    // the root.
    if (!key.starts_with('\\')) path = m_current;
    for (std::string& part : SplitKeyPath(key)) path.push_back(std::move(part));
    return path;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate)
{
    const std::vector<std::string> path = PathOf(key);
    std::vector<std::string> spelled;
    if (canCreate) {
        Change([&](Key& tree) {
            Key* k = &tree;
            bool created = false;
            // Missing parts are created in case-insensitive order; spelled takes each key's stored
            // spelling, so opening "software" records "Software" when that key exists.
            for (const std::string& part : path) {
                Key* sub = k->FindSubKey(part);
                if (!sub) {
                    sub = &k->AddSubKey(part);
                    created = true;
                }
                spelled.push_back(sub->name);
                k = sub;
            }
            // False when every part already existed, so the file is not rewritten.
            return created;
        });
    } else if (!Walk(Tree(), path, &spelled)) {
        // On failure m_current and m_open stay unchanged, because spelled is moved in only after
        // success.
        return false;
    }
    m_current = std::move(spelled);
    m_open = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_open = false;
    m_current.clear();
}

std::string TRegistry::CurrentPath() const
{
    std::string path;
    for (const std::string& part : m_current) path += (path.empty() ? "" : "\\") + part;
    return path;
}

bool TRegistry::KeyExists(std::string_view key) const { return Walk(Tree(), PathOf(key)) != nullptr; }

bool TRegistry::DeleteKey(std::string_view key, bool withSubKeys)
{
    std::vector<std::string> path = PathOf(key);
    // An empty path denotes the root, which cannot be deleted.
    if (path.empty()) return false;
    const std::string last = path.back();
    path.pop_back();
    bool deleted = false;
    Change([&](Key& tree) {
        Key* parent = Walk(tree, path);
        Key* victim = parent ? parent->FindSubKey(last) : nullptr;
        // Without withSubKeys a key that has subkeys is left in place and the callback reports no
        // change.
        if (!victim || (!withSubKeys && !victim->subkeys.empty())) return false;
        deleted = parent->RemoveSubKey(last);
        return deleted;
    });
    return deleted;
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
    std::vector<std::string> names;
    // A current key that no longer exists in the file yields an empty list rather than an error.
    if (const Key* key = Walk(Tree(), m_current))
        for (const auto& sub : key->subkeys) names.push_back(sub->name);
    return names;
}

bool TRegistry::HasSubKeys() const
{
    const Key* key = Walk(Tree(), m_current);
    return key && !key->subkeys.empty();
}

// ---- values

std::vector<std::string> TRegistry::GetValueNames() const
{
    std::vector<std::string> names;
    if (const Key* key = Walk(Tree(), m_current))
        for (const Value& v : key->values) names.push_back(v.name);
    return names;
}

DataType TRegistry::GetDataType(std::string_view name) const
{
    const Key* key = Walk(Tree(), m_current);
    const Value* value = key ? key->FindValue(name) : nullptr;
    return value ? value->type : DataType::None;
}

bool TRegistry::ValueExists(std::string_view name) const { return GetDataType(name) != DataType::None; }

bool TRegistry::DeleteValue(std::string_view name)
{
    bool deleted = false;
    Change([&](Key& tree) {
        Key* key = Walk(tree, m_current);
        const Value* value = key ? key->FindValue(name) : nullptr;
        if (!value) return false;
        // Turns the const pointer back into an index; vector storage is contiguous, so the pointer
        // difference is the position.
        key->values.erase(key->values.begin() + (value - key->values.data()));
        deleted = true;
        return true;
    });
    return deleted;
}

std::string TRegistry::ReadString(std::string_view name) const
{
    const Key* key = Walk(Tree(), m_current);
    const Value* value = key ? key->FindValue(name) : nullptr;
    // A missing value reads as an empty string, while a value of the wrong type throws.
    if (!value) return {};
    if (value->type != DataType::String) throw Exception(WithName(kInvalidDataType, name));
    return value->text;
}

std::int32_t TRegistry::ReadInteger(std::string_view name) const
{
    const Key* key = Walk(Tree(), m_current);
    const Value* value = key ? key->FindValue(name) : nullptr;
    if (!value || value->type != DataType::Integer) throw Exception(WithName(kInvalidDataType, name));
    return value->integer;
}

void TRegistry::WriteString(std::string_view name, std::string_view value)
{
    // integer is 0 for strings and text is empty for integers, so PutValue sees a change of type
    // as a change.
    Value wanted{std::string(name), DataType::String, std::string(value), 0};
    Change([&](Key& tree) { return PutValue(tree, m_current, wanted); });
}

void TRegistry::WriteInteger(std::string_view name, std::int32_t value)
{
    Value wanted{std::string(name), DataType::Integer, {}, value};
    Change([&](Key& tree) { return PutValue(tree, m_current, wanted); });
}

}  // namespace qs::reg
