// The tree of one registry root in memory and its text file. Used by TRegistry only.
//
// The file reads like a .reg export:
//   [Software\Morvane\Quillstack]
//   "ExeName"="/opt/quillstack/quillstack"
//   "Count"=dword:0000002a
// Names and texts are UTF-8; every other byte, and the bytes % " \, are written as %HH. Lines starting
// with ";" are comments. Values written before the first [key] line belong to the root.
#pragma once

#include "platform/registry/Registry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::reg {

// Key and value names match without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b);

struct Value {
    std::string name;
    DataType type = DataType::String;
    std::string text;
    std::int32_t integer = 0;
};

struct Key {
    std::string name;
    std::vector<Value> values;                  // in the order first written
    std::vector<std::unique_ptr<Key>> subkeys;  // ordered by name ignoring case

    Key* FindSubKey(std::string_view subName) const;
    Key& AddSubKey(std::string_view subName);  // the existing one when there is one
    bool RemoveSubKey(std::string_view subName);
    Value* FindValue(std::string_view valueName);
    const Value* FindValue(std::string_view valueName) const;
};

// The file text of a tree, and the tree of a file text (throws qs::Exception naming `fileName` and the
// line when the text is damaged).
std::string FormatTree(const Key& root, std::string_view rootName);
std::unique_ptr<Key> ParseTree(std::string_view text, std::string_view fileName);

// The text of a registry file; empty when the file does not exist.
std::string ReadText(const std::string& fileName);
// Replaces the file by the text: a temporary file beside it, flushed to disk, then renamed over it.
void WriteText(const std::string& fileName, std::string_view text);

// A parsed file text, kept to skip parsing again while the file holds the same text.
struct Snapshot {
    std::string text;
    std::unique_ptr<Key> tree;
};

// Holds the exclusive lock of a registry folder (creating the folder and its lock file when missing).
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

}  // namespace qs::reg
