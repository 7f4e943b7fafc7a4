// The database repair's raw record reader over any table and memo file: the input is a four-byte
// little-endian length, the table file of that length, then the memo file.
#include "platform/xbase/Bytes.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "shell/DatabaseRepair.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

namespace {

std::vector<xbase::FieldInfo> RawFields()
{
    return {{"BBQ", 'C', 8},  {"USERID", 'C', 20}, {"V", 'N', 12, 2}, {"NOTE", 'M', 4, 0, true},
            {"BLOB", 'G', 4}, {"B", 'B', 8, 2},    {"I", 'I', 4},     {"D", 'D', 8, 0, true}};
}

// Prefixes the table bytes with their length as a little-endian 32-bit number, the framing the
// harness splits on. For example, a 1000-byte table is preceded by the bytes E8 03 00 00.
std::string Framed(const std::string& dbf, const std::string& fpt)
{
    std::string out(4, '\0');
    xbase::PutLe32(reinterpret_cast<unsigned char*>(out.data()), static_cast<std::uint32_t>(dbf.size()));
    return out + dbf + fpt;
}

}  // namespace

// Five records with memos of 0, 30, 60, 90 and 120 bytes and blobs of 1 to 5 bytes, with record 2
// then deleted, so the seed holds empty and filled memos and a deletion mark.
Seeds MakeSeeds()
{
    const auto dir = FreshDir("seeds");
    xbase::Engine engine;
    const std::string path = (dir / "s.dbf").string();
    auto t = xbase::Table::Create(engine, path, RawFields());
    for (int i = 0; i < 5; ++i) {
        (void)t->AppendStart();
        t->Blank();
        t->FieldByName("BBQ")->Assign("2024-0" + std::to_string(i));
        t->FieldByName("USERID")->Assign("U" + std::to_string(i));
        t->FieldByName("V")->AssignDouble(i * 1.5);
        t->FieldByName("NOTE")->Assign(std::string(static_cast<std::size_t>(i) * 30, 'n'));
        t->FieldByName("BLOB")->MemoAssignBytes(std::string(static_cast<std::size_t>(i) + 1, '\x01'));
        t->FieldByName("I")->AssignLong(-i);
        (void)t->Append();
    }
    (void)t->Go(2);
    (void)t->Delete();
    // The table is closed before its files are read back into the seed.
    t->Close();
    return {{"five.raw", Framed(ReadBytes(dir / "s.dbf"), ReadBytes(dir / "s.fpt"))}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    static const auto dir = fuzz::FreshDir("raw_records");
    // Fewer than four bytes cannot hold the length prefix.
    if (size < 4) return 0;
    // The declared length is capped by what follows the prefix, so an overlong length only leaves
    // the memo file empty. For example, a 10-byte input declaring 1000 gives a 6-byte table and a
    // 0-byte memo file.
    const std::size_t dbfSize = std::min<std::size_t>(xbase::GetLe32(data), size - 4);
    fuzz::WriteBytes(dir / "old.dbf", fuzz::AsText(data + 4, dbfSize));
    fuzz::WriteBytes(dir / "old.fpt", fuzz::AsText(data + 4 + dbfSize, size - 4 - dbfSize));
    xbase::Engine engine;
    try {
        // A new target table with the seed's layout for each input, so no record of an earlier
        // input remains.
        auto target = xbase::Table::Create(engine, (dir / "new.dbf").string(), fuzz::RawFields());
        // Each copied record is passed through RepairKeyFields before the copy is checked.
        shell::CopyRawRecords((dir / "old.dbf").string(), *target, nullptr,
                              [](xbase::Table& t) { shell::RepairKeyFields(t, true); });
        // What was copied reads back whole.
        for (int rc = target->Top(); rc == 0 && !target->Eof(); rc = target->Skip())
            for (int j = 1; j <= target->NumFields(); ++j) {
                const xbase::Field& f = target->FieldJ(j);
                (void)(f.IsMemo() ? f.MemoBytes() : f.Str());
            }
        target->Close();
    } catch (const Exception&) {
    }
    return 0;
}
