// Where sheets saved as Excel workbooks go: a folder on disk, or a group of the documents tree of the
// resource store (the files then lie in the task's "_Resource/Excel文档" folder), and how workbooks and
// worksheets are named. These are the dialog's rules; the dialog is winkit/ui/ExcelSaveDialog.h and
// writing the workbooks is the export's.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qs::winkit {

// A group of the documents tree: sub-groups and document entries (a name and a file path). The shell's
// resource store hands its tree in through this; TStoreGroup is a plain one.
class IStoreGroup {
public:
    virtual ~IStoreGroup() = default;
    virtual std::string Name() const = 0;
    virtual IStoreGroup* Parent() const = 0;  // nullptr for a root
    virtual int GroupCount() const = 0;
    virtual IStoreGroup* Group(int index) const = 0;
    virtual int NodeCount() const = 0;
    virtual std::string NodeName(int index) const = 0;
    virtual std::string NodePath(int index) const = 0;
    virtual void AddNode(const std::string& name, const std::string& path) = 0;
};

class TStoreGroup final : public IStoreGroup {
public:
    explicit TStoreGroup(std::string name, TStoreGroup* parent = nullptr)
        : m_name(std::move(name)), m_parent(parent)
    {
    }
    TStoreGroup& AddGroup(const std::string& name);

    std::string Name() const override { return m_name; }
    IStoreGroup* Parent() const override { return m_parent; }
    int GroupCount() const override { return static_cast<int>(m_groups.size()); }
    IStoreGroup* Group(int index) const override { return m_groups[static_cast<std::size_t>(index)].get(); }
    int NodeCount() const override { return static_cast<int>(m_nodes.size()); }
    std::string NodeName(int index) const override { return m_nodes[static_cast<std::size_t>(index)].first; }
    std::string NodePath(int index) const override { return m_nodes[static_cast<std::size_t>(index)].second; }
    void AddNode(const std::string& name, const std::string& path) override
    {
        m_nodes.emplace_back(name, path);
    }

private:
    std::string m_name;
    TStoreGroup* m_parent;
    std::vector<std::unique_ptr<TStoreGroup>> m_groups;
    std::vector<std::pair<std::string, std::string>> m_nodes;
};

struct TSaveExcelRec {
    bool ToResourceStore = false;
    bool UnitNameAsFileName = true;  // one file per unit, a worksheet per report
    int UnitNaming = 2;              // 1 code, 2 name, 3 code and name, 4 name and code
    IStoreGroup* Group = nullptr;
    std::string Path;
    bool FileNameWithBbq = false;
};

// A back history that keeps at most 21 entries and never the same entry twice in a row.
template <class T>
class TBackHistory {
public:
    void Push(const T& entry)
    {
        if (m_entries.size() > 20) m_entries.erase(m_entries.begin());
        if (m_entries.empty() || !(m_entries.back() == entry)) m_entries.push_back(entry);
    }
    bool Empty() const { return m_entries.empty(); }
    const T& Last() const { return m_entries.back(); }
    T Pop()
    {
        T last = m_entries.back();
        m_entries.pop_back();
        return last;
    }
    std::size_t Size() const { return m_entries.size(); }

private:
    std::vector<T> m_entries;
};

// The entries of the group combo box: the root, its groups, and the chain down to current after the
// top-level group that holds it; indent counts the blanks before the name.
struct TGroupEntry {
    IStoreGroup* Group = nullptr;
    int Indent = 0;
};
std::vector<TGroupEntry> GroupComboEntries(IStoreGroup& root, IStoreGroup* current);

// The name with its extension (the part from the last dot of the last path part) replaced by ext.
std::string ReplaceFileExt(const std::string& name, const std::string& ext);

// What "保存(S)" does on the resource-store page.
enum class TStoreSaveCheck { Close, WarnRoot, AskOverwrite };
TStoreSaveCheck CheckStoreSave(const IStoreGroup* current, const std::string& nameText);

// The folder of a task's stored Excel documents ("_Resource/Excel文档" in the task folder).
std::string ExcelStoreFolder(const std::string& taskPath);
// After saving into the store: the folder is made, and, when no entry of current has that name and a
// name was given, an entry with the extension ".XlS" is added. Returns the folder.
std::string FinishStoreSave(IStoreGroup& current, const std::string& taskPath, const std::string& nameText);

}  // namespace qs::winkit
