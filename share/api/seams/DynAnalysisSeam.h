// What the task uses of the dynamic analysis tables (subsystem 12): the classes that own the files of
// the task's "_OLAP\" folder, each able to load an analysis from its file. The subsystem installs a class
// collection and registers its classes there; without it a task loads no dynamic analyses.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qs::api {

class TTask;
class TdynamicAnalyseObj;

// A kind of dynamic analysis: whether it owns a file, and how it makes an object for a task.
class IDynamicAnalyseClass {
public:
    virtual ~IDynamicAnalyseClass() = default;
    virtual bool OwnsFile(const std::string& fileName) const = 0;
    virtual std::unique_ptr<TdynamicAnalyseObj> Make(TTask& task) const = 0;
};

// The registry of dynamic-analysis classes.
class IDynAnalysisSeam {
public:
    virtual ~IDynAnalysisSeam() = default;
    static IDynAnalysisSeam& Absent();

    virtual void Register(std::unique_ptr<IDynamicAnalyseClass> cls) = 0;
    // The first registered class that owns the file, or nullptr.
    virtual const IDynamicAnalyseClass* FindByFile(const std::string& fileName) const = 0;
};

class TAbsentDynAnalysisSeam : public IDynAnalysisSeam {
public:
    void Register(std::unique_ptr<IDynamicAnalyseClass> cls) override;  // raises: nowhere to keep it
    const IDynamicAnalyseClass* FindByFile(const std::string&) const override { return nullptr; }  // nullptr
};

// The collection the subsystem installs, in registration order.
class TdynamicAnalyseClassCollection final : public IDynAnalysisSeam {
public:
    void Register(std::unique_ptr<IDynamicAnalyseClass> cls) override;
    const IDynamicAnalyseClass* FindByFile(const std::string& fileName) const override;

private:
    std::vector<std::unique_ptr<IDynamicAnalyseClass>> m_classes;
};

}  // namespace qs::api
