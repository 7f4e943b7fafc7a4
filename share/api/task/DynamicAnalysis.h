// Dynamic analyses (multidimensional and compare analyses) as the task meets them: objects loaded from the
// files of the task's "_OLAP\" folder by the class that owns each file, each able to build its analysis
// sheet. The dynamic-analysis subsystem registers its classes in the App's class collection; with none
// registered, a task loads no dynamic analyses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "share/api/report/ModelBase.h"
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

// A registered class: whether it owns a file, and how it makes an object for a task.
struct TdynamicAnalyseClass {
    std::function<bool(const std::string& fileName)> OwnsFile;
    std::function<std::unique_ptr<TdynamicAnalyseObj>(TTask& task)> Make;
};

// The program-wide collection of classes (an App singleton).
class TdynamicAnalyseClassCollection {
public:
    void Register(TdynamicAnalyseClass cls) { m_classes.push_back(std::move(cls)); }
    // The first registered class that owns the file, or nullptr.
    const TdynamicAnalyseClass* FindByFile(const std::string& fileName) const;

private:
    std::vector<TdynamicAnalyseClass> m_classes;
};

// The App's collection, or nullptr when none was made.
const TdynamicAnalyseClassCollection* DynamicAnalyseClasses();

}  // namespace qs::api
