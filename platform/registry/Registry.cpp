#include "platform/registry/Registry.h"

#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/registry/RegistryFile.h"
#include "platform/registry/Texts.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace qs::reg {

namespace {

const char* RootName(Root root) { return root == Root::LocalMachine ? kLocalMachine : kCurrentUser; }

std::string WithName(const char* pattern, std::string_view name)
{
    std::string text = pattern;
    text.replace(text.find("%s"), 2, name);
    return text;
}

std::vector<std::string> SplitKeyPath(std::string_view key)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = std::min(key.find('\\', start), key.size());
        if (end > start) parts.emplace_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The key at `path` below `root`, or nullptr; `spelled` receives the names as the registry spells them.
Key* Walk(Key& root, const std::vector<std::string>& path, std::vector<std::string>* spelled = nullptr)
{
    Key* key = &root;
    for (const std::string& part : path) {
        key = key->FindSubKey(part);
        if (!key) return nullptr;
        if (spelled) spelled->push_back(key->name);
    }
    return key;
}

std::unique_ptr<Key> Load(Root root) { return LoadTree(Folder() + RootName(root) + ".reg"); }

// A copy of a value of the key at `path`; nullopt when the key or the value is missing.
std::optional<Value> LoadValue(Root root, const std::vector<std::string>& path, std::string_view name)
{
    std::unique_ptr<Key> tree = Load(root);
    const Key* key = Walk(*tree, path);
    const Value* value = key ? key->FindValue(name) : nullptr;
    return value ? std::optional<Value>(*value) : std::nullopt;
}

// Runs `change` on the tree of `root` under the folder lock and writes the tree back when it says it
// changed something.
template <class F>
void Change(Root root, F&& change)
{
    const std::string folder = Folder();
    FolderLock lock(folder);
    const std::string fileName = folder + RootName(root) + ".reg";
    std::unique_ptr<Key> tree = LoadTree(fileName);
    if (change(*tree)) SaveTree(*tree, RootName(root), fileName);
}

}  // namespace

std::string Folder()
{
    const char* dir = std::getenv("QUILLSTACK_REGISTRY_DIR");
    if (dir && *dir) {
        std::string folder = dir;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    return fs::ConfigDir() + "quillstack/registry/";
}

void TRegistry::SetRootKey(Root root)
{
    CloseKey();
    m_root = root;
}

std::vector<std::string> TRegistry::PathOf(std::string_view key) const
{
    std::vector<std::string> path;
    if (!key.starts_with('\\')) path = m_current;
    for (std::string& part : SplitKeyPath(key)) path.push_back(std::move(part));
    return path;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate)
{
    const std::vector<std::string> path = PathOf(key);
    std::vector<std::string> spelled;
    if (canCreate) {
        Change(m_root, [&](Key& tree) {
            Key* k = &tree;
            bool created = false;
            for (const std::string& part : path) {
                Key* sub = k->FindSubKey(part);
                if (!sub) {
                    sub = &k->AddSubKey(part);
                    created = true;
                }
                spelled.push_back(sub->name);
                k = sub;
            }
            return created;
        });
    } else {
        std::unique_ptr<Key> tree = Load(m_root);
        if (!Walk(*tree, path, &spelled)) return false;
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

bool TRegistry::KeyExists(std::string_view key) const
{
    std::unique_ptr<Key> tree = Load(m_root);
    return Walk(*tree, PathOf(key)) != nullptr;
}

bool TRegistry::DeleteKey(std::string_view key, bool withSubKeys)
{
    std::vector<std::string> path = PathOf(key);
    if (path.empty()) return false;
    const std::string last = path.back();
    path.pop_back();
    bool deleted = false;
    Change(m_root, [&](Key& tree) {
        Key* parent = Walk(tree, path);
        Key* victim = parent ? parent->FindSubKey(last) : nullptr;
        if (!victim || (!withSubKeys && !victim->subkeys.empty())) return false;
        deleted = parent->RemoveSubKey(last);
        return deleted;
    });
    return deleted;
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
    std::vector<std::string> names;
    std::unique_ptr<Key> tree = Load(m_root);
    if (const Key* key = Walk(*tree, m_current))
        for (const auto& sub : key->subkeys) names.push_back(sub->name);
    return names;
}

std::vector<std::string> TRegistry::GetValueNames() const
{
    std::vector<std::string> names;
    std::unique_ptr<Key> tree = Load(m_root);
    if (const Key* key = Walk(*tree, m_current))
        for (const Value& v : key->values) names.push_back(v.name);
    return names;
}

bool TRegistry::HasSubKeys() const
{
    std::unique_ptr<Key> tree = Load(m_root);
    const Key* key = Walk(*tree, m_current);
    return key && !key->subkeys.empty();
}

DataType TRegistry::GetDataType(std::string_view name) const
{
    std::optional<Value> value = LoadValue(m_root, m_current, name);
    return value ? value->type : DataType::None;
}

bool TRegistry::ValueExists(std::string_view name) const { return GetDataType(name) != DataType::None; }

bool TRegistry::DeleteValue(std::string_view name)
{
    bool deleted = false;
    Change(m_root, [&](Key& tree) {
        Key* key = Walk(tree, m_current);
        if (!key) return false;
        const Value* value = key->FindValue(name);
        if (!value) return false;
        key->values.erase(key->values.begin() + (value - key->values.data()));
        deleted = true;
        return true;
    });
    return deleted;
}

std::string TRegistry::ReadString(std::string_view name) const
{
    std::optional<Value> value = LoadValue(m_root, m_current, name);
    if (!value) return {};
    if (value->type != DataType::String) throw Exception(WithName(kInvalidDataType, name));
    return value->text;
}

std::int32_t TRegistry::ReadInteger(std::string_view name) const
{
    std::optional<Value> value = LoadValue(m_root, m_current, name);
    if (!value || value->type != DataType::Integer) throw Exception(WithName(kInvalidDataType, name));
    return value->integer;
}

namespace {

// Sets a value of the key at `path`; false when it already held exactly that.
bool PutValue(Key& tree, const std::vector<std::string>& path, const Value& wanted)
{
    Key* key = Walk(tree, path);
    if (!key) throw Exception(WithName(kFailedToSetData, wanted.name));
    Value* value = key->FindValue(wanted.name);
    if (!value) {
        key->values.push_back(wanted);
        return true;
    }
    if (value->type == wanted.type && value->text == wanted.text && value->integer == wanted.integer)
        return false;
    std::string spelling = std::move(value->name);  // the first spelling stays, as on Windows
    *value = wanted;
    value->name = std::move(spelling);
    return true;
}

}  // namespace

void TRegistry::WriteString(std::string_view name, std::string_view value)
{
    Value wanted{std::string(name), DataType::String, std::string(value), 0};
    Change(m_root, [&](Key& tree) { return PutValue(tree, m_current, wanted); });
}

void TRegistry::WriteInteger(std::string_view name, std::int32_t value)
{
    Value wanted{std::string(name), DataType::Integer, {}, value};
    Change(m_root, [&](Key& tree) { return PutValue(tree, m_current, wanted); });
}

}  // namespace qs::reg
