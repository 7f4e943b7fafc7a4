// Banner packages loaded into the sample task.
#include "lib/ZStream.h"
#include "packages/BrindlenSubmit.h"
#include "share/api/task/TaskOption.h"
#include "tests/fuzz/LoaderFuzz.h"

namespace qs::fuzz {

namespace {
// The sample's banner package as the submit driver writes it.
std::string BannerSeed()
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
    const std::filesystem::path path = target.dir / "seed.QYD";
    driver->MakePackage(list, nullptr, path.string());
    return ReadBytes(path);
}
}  // namespace

Seeds MakeSeeds()
{
    const std::string zipped = BannerSeed();
    // The same package uncompressed ("format=txt"), which mutations reach more easily.
    const std::size_t headEnd = zipped.find("\r\n", zipped.find("\r\n") + 2) + 2;
    lib::TMemoryStream source(zipped.substr(headEnd));
    lib::TDecompressionStream inflate(source);
    std::string text = zipped.substr(0, headEnd);
    text.replace(text.find("format=bin"), 10, "format=txt");
    char buffer[4096];
    for (std::size_t n; (n = inflate.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return {{"zip.QYD", zipped}, {"txt.QYD", text}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qs::fuzz::LoadInput(qs::fuzz::AsText(data, size), "input.QYD");
    return 0;
}
