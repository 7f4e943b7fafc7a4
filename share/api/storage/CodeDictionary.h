// The code dictionary of a task: its code groups, each a code table loaded from the task's resource
// folder on first use, and the program-wide manager of code groups kept on the report server (switched
// off in this system: such groups load as empty tables with their options).
#pragma once

#include "lib/StringMap.h"
#include "share/api/storage/Code.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qs::api {

class TCodeDictionary {
public:
    TCodeDictionary() = default;
    TCodeDictionary(const TCodeDictionary&) = delete;
    TCodeDictionary& operator=(const TCodeDictionary&) = delete;

    // The callback handed to every code table; the task sets it to its expression evaluator. Tables
    // loaded already get it too.
    void SetOnEvaluate(CodeEvaluator onEvaluate);

    // Forgets everything, then lists the groups of dir (a folder on this machine): every "*.COD" and
    // "*.JXW" file directly in it, and the "name" values of the lines of every "*.DCD" file.
    void LoadFromFolder(const std::string& dir);
    void Clear();
    std::vector<std::string> GetCodeNames() const;  // sorted ignoring case
    int Count() const { return static_cast<int>(m_names.size()); }
    const std::string& Folder() const { return m_folder; }

    // The group of that name (ignoring case), loaded on first use. A missing group raises
    // "没有找到代码组:" + name when raiseIfMissing, else gives nullptr.
    TCode* GetCode(const std::string& name, bool raiseIfMissing);
    TCode* FindCode(const std::string& name) { return GetCode(name, false); }
    TCode* LoadCodeAt(int index);

    bool IsTopCode(const std::string& group, const std::string& code);
    bool IsFlatGroup(const std::string& group);
    bool IsHierarchicalGroup(const std::string& group) { return !IsFlatGroup(group); }

private:
    struct Group {
        std::string name;
        std::unique_ptr<TCode> code;  // null while not loaded
    };

    void LoadServerGroup(TCode& code, const std::string& name);

    CodeEvaluator m_onEvaluate;
    TCode* m_lastCode = nullptr;
    std::string m_lastName;  // the name m_lastCode was asked by (a table's own name stops at its first ".")
    std::vector<Group> m_names;  // sorted ignoring case; the same name may come twice (.COD and .JXW)
    std::string m_folder;        // ends with the separator
};

// What the report server says of a code group.
class TServerCodeInfo {
public:
    lib::TStringMap Props{"\r\n", "="};  // the group's description
    std::vector<std::string> Lines;      // its code-table lines
    bool IsNewStyle() const;             // Props "style" is "new"
};

// The program-wide manager of server code groups (an App singleton).
class TServerCodeMgr {
public:
    static constexpr bool IsDisabled() { return true; }
    bool CanUseServer() const { return !IsDisabled(); }
    // Writes the group's lines to fileName (an empty file while server groups are switched off).
    void SaveGroupLines(const std::string& name, const std::string& fileName, const lib::TStringMap& options);
    TServerCodeInfo* GetInfo(const std::string& name);
    // Fetches the group list once per run (nothing while switched off).
    void EnsureLoaded();

private:
    std::recursive_mutex m_lock;
    bool m_loaded = false;
    bool m_loading = false;
    std::map<std::string, std::unique_ptr<TServerCodeInfo>> m_groups;
};

// The program-wide manager, its group list fetched once.
TServerCodeMgr& GetServerCodeMgr();

}  // namespace qs::api
