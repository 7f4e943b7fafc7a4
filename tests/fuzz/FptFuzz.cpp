// The memo file (FPT) of a fixed table: every memo read, one memo rewritten and a record with a memo
// appended.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/XbaseFuzz.h"

namespace qs::fuzz {

namespace {
// A table of four records with text and binary memos, made in dir; answers its memo file.
std::string MakeTable(const std::filesystem::path& dir)
{
    xbase::Engine engine;
    const std::string path = (dir / "m.dbf").string();
    auto t = xbase::Table::Create(engine, path, {{"ID", 'N', 4}, {"NOTE", 'M'}, {"BLOB", 'G'}});
    const char* notes[] = {
        "短", "", "a longer note that takes more than one block of the memo file .........", "\x01\x02"};
    for (int i = 0; i < 4; ++i) {
        (void)t->AppendStart();
        t->Blank();
        t->FieldByName("ID")->AssignLong(i);
        t->FieldByName("NOTE")->Assign(notes[i]);
        t->FieldByName("BLOB")->Assign(
            std::string(static_cast<std::size_t>(i) * 40, static_cast<char>('a' + i)));
        (void)t->Append();
    }
    t->Close();
    return ReadBytes(dir / "m.fpt");
}
}  // namespace

Seeds MakeSeeds() { return {{"four.fpt", MakeTable(FreshDir("seeds"))}}; }

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    static const auto dir = fuzz::FreshDir("fpt");
    static const std::string table = [] {
        fuzz::MakeTable(dir);
        return fuzz::ReadBytes(dir / "m.dbf");
    }();
    fuzz::WriteBytes(dir / "m.dbf", table);
    fuzz::WriteBytes(dir / "m.fpt", fuzz::AsText(data, size));
    xbase::Engine engine;
    try {
        auto t = xbase::Table::Open(engine, (dir / "m.dbf").string());
        fuzz::WalkBothWays(*t);
        if (t->Go(3) == 0) {
            t->FieldByName("NOTE")->Assign("changed");
            (void)t->Flush();
        }
        if (t->AppendStart() == 0) {
            t->Blank();
            t->FieldByName("BLOB")->Assign("new memo");
            (void)t->Append();
        }
        t->Close();
    } catch (const Exception&) {
    }
    return 0;
}
