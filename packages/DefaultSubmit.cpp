/*
 * Provides the default submit driver: it keeps its own task and scope and passes each setting on
 * to an optional wrapped TBrindlenSubmit, whose answers override the defaults it sets first.
 * MakePackage lets the wrapped driver write the package and, when there is none or it returns
 * false, writes a version 3.0 package itself with TRpMakeDataPackage over a bookmark-list
 * iterator. SetTask must come before ProposeFileName and MakePackage, which read m_task without a
 * check.
 */
#include "packages/DefaultSubmit.h"

#include "packages/BrindlenSubmit.h"
#include "packages/Texts.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "share/api/task/Task.h"

namespace qs::packages::uDefaultSubmit {

namespace {

// Runs an operation of the wrapped driver; a failure of the system's own kind reaches the caller as a
// new exception of the base kind with the same text.
template <class F>
auto Forward(F&& operation)
{
    // A derived failure loses its own type here: callers see only qs::Exception with the message
    // kept, while other exception types pass unchanged.
    try {
        return operation();
    } catch (const qs::Exception& e) {
        throw qs::Exception(e.Message());
    }
}

// Object cells read as their raw bytes while the guard lives (the report server takes them so).
class TRawObjectsGuard {
public:
    // With no task the saved value is never used; raw false leaves the flag as it was, and the
    // destructor writes the saved value back either way.
    TRawObjectsGuard(api::TTask* task, bool raw) : m_task(task), m_old(task ? task->RawValuesAsHex : true)
    {
        if (m_task && raw) m_task->RawValuesAsHex = false;
    }
    ~TRawObjectsGuard()
    {
        if (m_task) m_task->RawValuesAsHex = m_old;
    }
    TRawObjectsGuard(const TRawObjectsGuard&) = delete;
    TRawObjectsGuard& operator=(const TRawObjectsGuard&) = delete;

private:
    api::TTask* m_task;
    bool m_old;
};

}  // namespace

TBmlistBbhIterator::TBmlistBbhIterator(TCreateKey key, const lib::TIntList& units,
                                       lib::TIntfPtr<api::IRpReportData> data)
    : TRecNoIterator(key, units, std::move(data), texts::kCannotGoToBookmarkList)
{
}

// withWrapped false gives a driver with only the defaults: every way enabled, every unit accepted
// and the version 3.0 writer.
TDefaultCustomSubmit::TDefaultCustomSubmit(TCreateKey key, bool withWrapped) : TMyInterfacedObject(key)
{
    if (withWrapped) m_wrapped = lib::TMyInterfacedObject::Create<TBrindlenSubmit>();
}

void TDefaultCustomSubmit::SetTask(lib::TIntfPtr<api::ITask> task)
{
    m_task = task;
    if (m_wrapped) Forward([&] { m_wrapped->SetTask(task); });
}

void TDefaultCustomSubmit::AdjustUserScope(int& scope, bool& passPage)
{
    // passPage is reset before delegating, so without a wrapped driver the page is never passed
    // and the scope stays as given.
    passPage = false;
    if (m_wrapped) Forward([&] { m_wrapped->AdjustUserScope(scope, passPage); });
}

void TDefaultCustomSubmit::SetSubmitUsers(const lib::TIntList& units)
{
    if (m_wrapped) Forward([&] { m_wrapped->SetSubmitUsers(units); });
}

void TDefaultCustomSubmit::SetUpLoadOption(int scope)
{
    m_scope = scope;
    if (m_wrapped) Forward([&] { m_wrapped->SetUpLoadOption(scope); });
}

void TDefaultCustomSubmit::ProposeFileName(std::string& name, bool& fixed)
{
    fixed = false;
    // The default name is caption, period and unit code in brackets; the wrapped driver may
    // replace it, and whichever name results goes through SafeFileName.
    name = m_task->GetCaption() + m_task->GetCurrentBbq() + "(" + m_task->GetUserId() + ").qyd";
    if (m_wrapped) Forward([&] { m_wrapped->ProposeFileName(name, fixed); });
    name = fs::SafeFileName(name);  // made of the caption and the unit code: one file of the folder chosen
}

void TDefaultCustomSubmit::GetPackageFormat(int& format, bool& fixed)
{
    fixed = false;
    if (m_wrapped) Forward([&] { m_wrapped->GetPackageFormat(format, fixed); });
}

void TDefaultCustomSubmit::AdjustWay(int way, bool& passPage)
{
    passPage = false;
    if (m_wrapped) Forward([&] { m_wrapped->AdjustWay(way, passPage); });
}

bool TDefaultCustomSubmit::IsWayEnabled(int way)
{
    // Without a wrapped driver every way is enabled.
    return !m_wrapped || Forward([&] { return m_wrapped->IsWayEnabled(way); });
}

bool TDefaultCustomSubmit::AcceptUnit(const std::string& bbq, const std::string& id, const std::string& name,
                                      const std::string& upid, const std::string& btype)
{
    return !m_wrapped || Forward([&] { return m_wrapped->AcceptUnit(bbq, id, name, upid, btype); });
}

void TDefaultCustomSubmit::SetExtraOption(const std::string& text)
{
    // Unlike the other settings this call is not run through Forward, so its failures keep their
    // own type.
    if (m_wrapped) m_wrapped->SetExtraOption(text);
}

bool TDefaultCustomSubmit::MakePackage(const lib::TIntList& units, lib::TIntfPtr<lib::IProgress> progress,
                                       const std::string& fileName)
{
    // Both writers stage their file: a failure leaves no part of it and an older file as it was.
    if (m_wrapped) {
        // The value filter is handed over at each call, so the one set last before MakePackage is
        // used.
        m_wrapped->SetValueFilter(m_valueFilter);
        // Object cells read raw only for the server way and only during the wrapped driver's
        // write; the guard restores the flag even when that write throws.
        const TRawObjectsGuard raw(m_task ? m_task->GetTaskObject() : nullptr, Way == kWayServer);
        // A false return means the wrapped driver wrote nothing, and the version 3.0 writer takes
        // over with the same units and file name.
        if (Forward([&] { return m_wrapped->MakePackage(units, progress, fileName); })) return true;
    }
    WritePackage3(units, progress, fileName);
    return true;
}

void TDefaultCustomSubmit::WritePackage3(const lib::TIntList& units,
                                         const lib::TIntfPtr<lib::IProgress>& progress,
                                         const std::string& fileName)
{
    TRpMakeDataPackage writer;
    writer.Compress = true;
    writer.OnCellValue = m_valueFilter;
    writer.Progress = progress;
    // Progress counts one step per chosen unit.
    if (progress) progress->SetRange(0, units.Count(), 1, 0);
    lib::TIntfPtr<api::IRpReport> xxb = m_task->GetXxbReport();
    // With no information report the iterator gets no data.
    writer.Iterator =
        lib::TMyInterfacedObject::Create<TBmlistBbhIterator>(units, xxb ? xxb->GetData() : nullptr);
    writer.Task = m_task;
    writer.OnUnit = [this](std::string& id, std::string& name, std::string& bbq, std::string& btype,
                           std::string& upid, bool& skip) {
        // A unit the wrapped driver rejects is left out of the package; without a wrapped driver
        // every unit is packed.
        skip = m_wrapped && !m_wrapped->AcceptUnit(bbq, id, name, upid, btype);
    };
    // The head states how many units were chosen.
    writer.UnitCount = units.Count();
    writer.SaveToFile(fileName);
}

}  // namespace qs::packages::uDefaultSubmit
