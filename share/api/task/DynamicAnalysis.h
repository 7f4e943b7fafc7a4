// Dynamic analyses (multidimensional and compare analyses) as the task meets them: objects loaded from the
// files of the task's "_OLAP\" folder by the class that owns each file, each able to build its analysis
// sheet. The classes that load them are reached through the dynamic-analysis seam.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "share/api/report/AnalyseObj.h"
#include "share/api/task/TaskParts.h"

namespace qs::api {

class TdynamicAnalyseObj : public TanalyseObj {
public:
    explicit TdynamicAnalyseObj(TTask* task) : TanalyseObj(task) {}

    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual std::string GetCaption() const = 0;
    // The analysis's file in the task folder's "_olap\" folder, named by the analysis, its kind as extension.
    virtual std::string GetFileName() const = 0;
    // The analysis sheet that the object's class builds for the task.
    virtual TOwned<TReport> CreateRpf(TTask& task) = 0;

    std::string Name;
};

// The dynamic analyses of a task, in loading order.
class TdynamicAnalyseObjs {
public:
    void Add(std::unique_ptr<TdynamicAnalyseObj> object) { m_items.push_back(std::move(object)); }
    int Count() const { return static_cast<int>(m_items.size()); }
    // -1 when none has that name (ignoring case).
    int IndexOfName(std::string_view name) const;
    TdynamicAnalyseObj& GetObj(int index) const { return *m_items.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::unique_ptr<TdynamicAnalyseObj>> m_items;
};

}  // namespace qs::api
