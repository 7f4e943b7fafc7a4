// The table file (DBF) on its own: opened, every record of every field read in record order, a record
// changed and one appended.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/XbaseFuzz.h"

namespace qs::fuzz {

// The seeds come from the table writer itself. "types.dbf" holds the fields below and three
// records; "empty.dbf" holds one field and no records.
Seeds MakeSeeds()
{
    const auto dir = FreshDir("seeds");
    const std::string path = (dir / "t.dbf").string();
    xbase::Engine engine;
    Seeds seeds;
    {
        // Only MAYBE is made with the last flag set, and only MAYBE is given a null, in the second
        // record (i == 1).
        auto t = xbase::Table::Create(engine, path,
                                      {{"NAME", 'C', 10},
                                       {"AMOUNT", 'N', 12, 2},
                                       {"RATE", 'F', 8, 3},
                                       {"DAY", 'D'},
                                       {"OK", 'L'},
                                       {"COUNT", 'I'},
                                       {"MONEY", 'Y'},
                                       {"STAMP", 'T'},
                                       {"REAL", 'B'},
                                       {"MAYBE", 'N', 5, 0, true}});
        // A non-ASCII name and an empty one put multibyte text and blank text into the corpus.
        const char* names[] = {"甲公司", "b", ""};
        for (int i = 0; i < 3; ++i) {
            (void)t->AppendStart();
            t->Blank();
            t->FieldByName("NAME")->Assign(names[i]);
            t->FieldByName("AMOUNT")->AssignDouble(1234.5 * i);
            t->FieldByName("RATE")->AssignDouble(0.125);
            t->FieldByName("DAY")->Assign("20240229");
            t->FieldByName("OK")->Assign(i % 2 ? "T" : "F");
            t->FieldByName("COUNT")->AssignLong(-7 * i);
            t->FieldByName("MONEY")->AssignDouble(99.99);
            t->FieldByName("STAMP")->AssignDateTime("2024022912:30:00");
            t->FieldByName("REAL")->AssignDouble(3.5);
            if (i == 1) t->FieldByName("MAYBE")->AssignNull();
            (void)t->Append();
        }
        // The deleted record puts a deletion mark into the seed.
        if (t->Go(2) == 0) (void)t->Delete();
        t->Close();
    }
    // The bytes are read right after Close, because the next Create uses the same path.
    seeds.emplace_back("types.dbf", ReadBytes(path));
    {
        auto t = xbase::Table::Create(engine, path, {{"C", 'C', 1}});
        t->Close();
    }
    seeds.emplace_back("empty.dbf", ReadBytes(path));
    return seeds;
}

}  // namespace qs::fuzz

// Each run writes the input as t.dbf and opens it for writing. It walks the table, writes back the
// first record's fields and appends one blank record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    static const auto dir = fuzz::FreshDir("dbf");
    const std::string path = (dir / "t.dbf").string();
    fuzz::WriteBytes(path, fuzz::AsText(data, size));
    xbase::Engine engine;
    try {
        auto t = xbase::Table::Open(engine, path);
        fuzz::WalkBothWays(*t);
        // Each field gets its own text back, so the field writers run on whatever the reader made
        // of the bytes. The inner try lets the other fields still be tried when one fails.
        if (t->Top() == 0) {
            for (int j = 1; j <= t->NumFields(); ++j) {
                xbase::Field& f = t->FieldJ(j);
                try {
                    if (f.IsMemo()) continue;  // no memo file here
                    f.Assign(f.Str());
                } catch (const Exception&) {
                }
            }
            (void)t->Flush();
        }
        // Appending grows a file whose header came from the input.
        if (t->AppendStart() == 0) {
            t->Blank();
            (void)t->Append();
        }
        t->Close();
    } catch (const Exception&) {
    }
    return 0;
}
