// The index file (CDX) of a fixed table: opened read-only and walked along every tag both ways with seeks,
// then opened for writing (which rebuilds an index found damaged), appended to and walked with the repair
// taken. No walk goes round (XbaseFuzz.h).
#include "platform/xbase/CdxFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/XbaseFuzz.h"

namespace qs::fuzz {

namespace {
const std::vector<xbase::FieldInfo> kFields = {{"NAME", 'C', 8}, {"N", 'N', 6}, {"DAY", 'D'}};

// The table's records: twelve, two of them deleted, with repeated keys.
void Fill(xbase::Table& t)
{
    for (int i = 0; i < 12; ++i) {
        (void)t.AppendStart();
        t.Blank();
        t.FieldByName("NAME")->Assign(std::string(1, static_cast<char>('a' + i % 5)) + std::to_string(i % 3));
        t.FieldByName("N")->AssignLong((i * 37) % 11 - 5);
        t.FieldByName("DAY")->Assign("202401" + std::to_string(10 + i));
        (void)t.Append();
        if (i % 5 == 4) (void)t.Delete();
    }
    (void)t.Flush();
}

// The same records under the tags given: answers the index file.
std::string MakeTable(const std::filesystem::path& dir, const std::vector<xbase::TagInfo>& tags)
{
    xbase::Engine engine;
    xbase::TableIndex::Install(engine);
    auto t = xbase::Table::Create(engine, (dir / "x.dbf").string(), kFields, tags);
    Fill(*t);
    t->Close();
    return ReadBytes(dir / "x.cdx");
}
// The index of one tag that lists the last record (key "b2") a second time, under a key before every
// other: a walk back along it meets the record there last.
std::string DuplicateEntry(const std::filesystem::path& dir)
{
    MakeTable(dir, {{"BYNAME", "NAME", "", 0, false}});
    {
        auto cdx = xbase::CdxFile::Open((dir / "x.cdx").string(), false);
        xbase::CdxTag& tag = *cdx->FindTag("BYNAME");
        tag.Insert(tag.MakeKey("a"), 12);
        cdx->Flush();
    }
    return ReadBytes(dir / "x.cdx");
}
}  // namespace

Seeds MakeSeeds()
{
    const auto dir = FreshDir("seeds");
    return {
        {"one.cdx", MakeTable(dir, {{"BYNAME", "NAME", "", 0, false}})},
        {"duplicate-entry.cdx", DuplicateEntry(dir)},
        {"three.cdx", MakeTable(dir, {{"BYNAME", "UPPER(NAME)", ".NOT. DELETED()", 0, false},
                                      {"BYN", "N", "", xbase::code::kUnique, true},
                                      {"BYDAY", "DTOS(DAY)+NAME", "N>0", 0, false}})},
    };
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    static const auto dir = fuzz::FreshDir("cdx");
    static const std::string table = [] {
        // Made with a tag, so that its header says it has an index.
        fuzz::MakeTable(dir, {{"BYNAME", "NAME", "", 0, false}});
        return fuzz::ReadBytes(dir / "x.dbf");
    }();
    const std::string path = (dir / "x.dbf").string();
    fuzz::WriteBytes(path, table);
    fuzz::WriteBytes(dir / "x.cdx", fuzz::AsText(data, size));
    xbase::Engine engine;
    xbase::TableIndex::Install(engine);
    engine.lockAttempts = 1;
    engine.onNotice = [](const std::string&) {};
    try {
        auto t = xbase::Table::Open(engine, path, true);
        if (xbase::TableIndex* x = xbase::TableIndex::Of(*t)) {
            for (int i = 0; i < x->TagCount(); ++i) {
                x->Select(&x->TagAt(i));
                try {
                    fuzz::WalkBothWays(*t);
                    for (const char* key : {"", "c1", "zz", "5", "20240115"}) (void)x->Seek(key);
                } catch (const Exception&) {
                }
            }
        }
        t->Close();
    } catch (const Exception&) {
    }
    try {
        // Written to, a walk that finds damage takes the repair it is offered.
        engine.onRepairOffer = [](const std::string&) { return true; };
        auto t = xbase::Table::Open(engine, path);
        if (xbase::TableIndex* x = xbase::TableIndex::Of(*t)) {
            if (x->TagCount() > 0) x->Select(&x->TagAt(0));
            if (t->AppendStart() == 0) {
                t->Blank();
                t->FieldByName("NAME")->Assign("b1");
                (void)t->Append();
            }
            fuzz::WalkBothWays(*t);
        }
        t->Close();
    } catch (const Exception&) {
    }
    return 0;
}
