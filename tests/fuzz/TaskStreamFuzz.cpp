// The task stream (the task file): read, and what was read written again.
#include "lib/AuditItem.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "share/api/report/RpfGroup.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

namespace {
// Writes the task into a memory stream and returns the bytes, the form the harness reads back.
std::string Written(api::TTask& task)
{
    lib::TMemoryStream stream;
    task.WriteStream(stream);
    return stream.Bytes();
}
}  // namespace

// Two seeds: a task as constructed, and one with most of its settings, lists and nested objects
// filled.
Seeds MakeSeeds()
{
    App app;
    Seeds seeds;
    api::TTask plain;
    seeds.emplace_back("plain", Written(plain));

    api::TTask full;
    full.Version = 2.1;
    full.Name = "增值税";
    full.Caption = "增值税月报";
    full.UserCodeAudit->Zz = "len(@Id)=18";
    full.UserCodeAudit->WarnOnly = true;
    full.XxbName = "XXB";
    full.UserNameCell = "B2";
    full.BbqType = 3;
    for (int i = 0; i < 3; ++i) full.Reports.push_back(api::TReportItem{"R" + std::to_string(i)});
    full.CalcItems.push_back({"合计", 0, "A1+B1", "Nc1\x01+", "g"});
    full.StreamBits = 5;
    // The literal is split after the second \x02 so that the 1 after it is not taken into the hex
    // escape.
    full.UseridFormat = {
        "6\x02code\x02"
        "1",
        "12"};
    full.TabFmt = 2;
    full.UseridIsIdc = true;
    full.RelTasks->Add("{G1}", "prev", "上年", "{M1}");
    full.Option->UserIdTitle = "纳税人识别号";
    full.CodeDefs.push_back({"HY", "code<>''", "", true});
    full.CodeDefs.push_back({"DQ", "", "", false});
    full.AdjustRate = 1000;
    full.ReserveredDec = 2;
    // A report group whose option 3 has a start period and a filter, so the group and its options
    // are written.
    auto group = std::make_unique<api::TRpfGroup>();
    group->Name = "分析";
    group->Option(3)->FromBBQ = "20240101";
    group->Option(3)->Filter = {"A1>0", "Nc1\x01>"};
    full.ReportGroups.push_back(std::move(group));
    // The option text has a quoted value that holds semicolons, so its parser meets separators
    // inside quotes.
    full.Options = "TaskTag=SD01;addprops=\"a=1;b=2\"";
    full.AutoAudit = true;
    seeds.emplace_back("full", Written(full));
    return seeds;
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so one App serves every input of the run.
    static qs::App app;
    qs::api::TTask task;
    qs::lib::TMemoryStream stream(std::string(qs::fuzz::AsText(data, size)));
    try {
        // An input the reader refuses ends here. Only a task that was read is written again, so
        // the writer meets what the reader leaves behind.
        task.ReadStream(stream);
    } catch (const qs::Exception&) {
        return 0;
    }
    qs::lib::TMemoryStream again;
    task.WriteStream(again);
    return 0;
}
