// What the package-loader harnesses share: the sample task to load into (made once per process), the
// seeds written by the program's own package writers, and one load of an input saved under a file name.
#pragma once

#include "lib/IntList.h"
#include "lib/Stream.h"
#include "packages/BrindlenSubmit.h"
#include "packages/DataPackage3.h"
#include "packages/Install.h"
#include "packages/LoadData.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/fuzz/FuzzSupport.h"

#include <memory>
#include <string>

namespace qs::fuzz {

struct TLoadTarget {
    App app;
    std::filesystem::path dir = FreshDir("loader");
    sample::TSampleTask sample;
    api::TTask task;
    lib::TIntfPtr<api::ITask> facade;

    TLoadTarget()
    {
        packages::Install(app);
        sample = sample::MakeSampleTask((dir / "task").string() + "/");
        task.LoadFromFolder((dir / "task").string() + "/", true);
        task.OpenReportTables(task.Reports);
        task.CurrentBbq = sample.Periods.back();
        task.RegInfo->UserId = sample.Units[0].UserId;
        task.RegInfo->RegisterType = 0;
        facade = task.GetNetTaskIntf();
    }
};

inline TLoadTarget& LoadTarget()
{
    static TLoadTarget target;
    return target;
}

// Version 3.0 packages of the sample's units, compressed and not.
inline std::string Package3(bool compress)
{
    TLoadTarget& target = LoadTarget();
    packages::TRpMakeDataPackage writer;
    writer.Task = target.facade;
    lib::TIntList list;
    lib::TIntfPtr<api::IRpReportData> xxb = target.facade->GetXxbReport()->GetData();
    for (const sample::TSampleUnit& unit : target.sample.Units)
        if (xxb->Locate(target.task.CurrentBbq, unit.UserId, unit.Btype)) list.Add(xxb->GetBookmark());
    writer.Iterator = lib::TMyInterfacedObject::Create<packages::TBookmarkIterator>(list, target.facade);
    writer.UnitCount = list.Count();
    writer.Compress = compress;
    lib::TMemoryStream stream;
    writer.SaveToStream(stream);
    return stream.Bytes();
}

// The sample's units as the submit driver writes them into a file of that name (a banner package, or
// unit text in a statistics task).
inline std::string SubmittedUnits(const std::string& fileName)
{
    TLoadTarget& target = LoadTarget();
    target.task.Option->UpLoadErrUserMode = 2;
    auto driver = lib::TMyInterfacedObject::Create<packages::TBrindlenSubmit>();
    driver->SetTask(target.facade);
    driver->SetUpLoadOption(packages::kUpAll);
    lib::TIntList list;
    lib::TIntfPtr<api::IRpReportData> xxb = target.facade->GetXxbReport()->GetData();
    for (const sample::TSampleUnit& unit : target.sample.Units)
        if (xxb->Locate(target.task.CurrentBbq, unit.UserId, unit.Btype)) list.Add(xxb->GetBookmark());
    driver->SetSubmitUsers(list);
    const std::filesystem::path path = target.dir / fileName;
    driver->MakePackage(list, nullptr, path.string());
    return ReadBytes(path);
}

// Loads the bytes saved under the name; faults of the file are expected, anything else is not.
inline void LoadInput(std::string_view bytes, const std::string& name)
{
    TLoadTarget& target = LoadTarget();
    const std::filesystem::path path = target.dir / name;
    WriteBytes(path, bytes);
    auto loader = lib::TMyInterfacedObject::Create<packages::TBrindlenLoadData>();
    loader->SetTask(target.facade);
    try {
        packages::TPackageInfo info;
        (void)loader->ReadPackageInfo(path.string(), info);
    } catch (const Exception&) {
    }
    try {
        bool accepted = false;
        loader->BeginLoad(path.string(), target.facade, accepted, 0);
        (void)loader->Load(nullptr, path.string());
    } catch (const Exception&) {
    }
}

}  // namespace qs::fuzz
