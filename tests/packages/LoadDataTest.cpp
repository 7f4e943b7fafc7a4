#include "lib/Escape.h"
#include "lib/RtlText.h"
#include "packages/BrindlenSubmit.h"
#include "packages/BufStream.h"
#include "packages/DataPackage3.h"
#include "packages/LoadData.h"
#include "packages/LoadDriver.h"
#include "packages/PackageText.h"
#include "packages/StructureHash.h"
#include "packages/Texts.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/ChangeLog.h"
#include "share/api/task/TaskOption.h"
#include "tests/packages/PackageFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/RunProgram.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace qs::packages::test {
namespace {

using lib::TIntfPtr;
using lib::TMyInterfacedObject;

// A wrapped stream that records the size of every read it gives.
class TCountingStream : public lib::TMemoryStream {
public:
    using lib::TMemoryStream::TMemoryStream;
    std::size_t Read(void* buffer, std::size_t count) override
    {
        const std::size_t got = lib::TMemoryStream::Read(buffer, count);
        reads.push_back(got);
        return got;
    }
    std::vector<std::size_t> reads;
};

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

TEST(BufStream, ReadsTheFileInBufferSizedBlocks)
{
    const std::string bytes = Pattern(9000000);
    TCountingStream file(bytes);
    TBufStream buf(file);
    std::string got;
    char chunk[1000];
    for (std::size_t n; (n = buf.Read(chunk, sizeof chunk)) > 0;) {
        got.append(chunk, n);
        // Asking for the position must not cost a read of the file.
        ASSERT_EQ(buf.Position(), static_cast<std::int64_t>(got.size()));
    }
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(file.reads, (std::vector<std::size_t>{4194304, 4194304, 611392, 0}));
}

TEST(BufStream, ShortReadsSeeksAndWrites)
{
    TCountingStream file(Pattern(14));
    TBufStream buf(file);
    buf.SetBufferSize(10);
    char out[10];
    ASSERT_EQ(buf.Read(out, 6), 6u);
    // 4 left in the buffer, 6 more asked for: the rest of the file (4) comes from a refill.
    EXPECT_EQ(buf.Read(out, 10), 8u);
    EXPECT_EQ(std::string(out, 8), Pattern(14).substr(6, 8));
    EXPECT_EQ(buf.Read(out, 10), 0u);
    EXPECT_EQ(buf.Seek(0, lib::SeekOrigin::End), 14);

    // A real move empties the buffer and goes on from the new place.
    EXPECT_EQ(buf.Seek(3, lib::SeekOrigin::Begin), 3);
    ASSERT_EQ(buf.Read(out, 2), 2u);
    EXPECT_EQ(std::string(out, 2), Pattern(14).substr(3, 2));
    EXPECT_EQ(buf.Seek(-1, lib::SeekOrigin::Current), 4);
    ASSERT_EQ(buf.Read(out, 1), 1u);
    EXPECT_EQ(out[0], Pattern(14)[4]);

    // Writes go to the wrapped stream as they are.
    const std::size_t before = file.reads.size();
    EXPECT_EQ(buf.Write("zz", 2), 2u);
    EXPECT_EQ(file.reads.size(), before);
}

TEST(LineReader, LinesLimitsAndConsumedBytes)
{
    lib::TMemoryStream stream(std::string("a\r\n\r\nb\xD6\xD0\nlast"));
    TLineReader lines(stream);
    std::string line;
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line, "a");
    EXPECT_EQ(lines.Consumed(), 3);
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line, "b中");
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(lines.Next(line));

    lib::TMemoryStream longLine(std::string(100, 'x') + "\n");
    TLineReader limited(longLine, 50);
    EXPECT_THROW(limited.Next(line), qs::Exception);
}

// Value lines are taken as the file's bytes: GBK as it is, CRs dropped, mixed freely with text lines.
TEST(LineReader, NextBytesGivesTheLinesGbkBytes)
{
    lib::TMemoryStream stream(std::string("a\xD6\xD0\r\nb\rc\xB0\r\n\xD6\xD0\nend"));
    TLineReader lines(stream);
    std::string_view bytes;
    std::string line;
    ASSERT_TRUE(lines.NextBytes(bytes));
    EXPECT_EQ(bytes, "a\xD6\xD0");
    ASSERT_TRUE(lines.NextBytes(bytes));
    EXPECT_EQ(bytes, "bc\xB0");
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line, "中");
    ASSERT_TRUE(lines.NextBytes(bytes));
    EXPECT_EQ(bytes, "end");
    EXPECT_FALSE(lines.NextBytes(bytes));
    EXPECT_EQ(lines.Consumed(), 17);
}

// Lines are read a block (64 KiB) at a time: a line may lie whole in a block, end right at its end, or
// run over into the next one, with a GBK character or a CR cut by the edge. Each way reads as the plain
// split of the bytes (CRs dropped, GBK as UTF-8), and Consumed counts the bytes through each LF.
TEST(LineReader, LinesAcrossBlockEdgesReadAsThePlainSplit)
{
    constexpr std::size_t kBlock = 65536;
    struct Case {
        const char* what;
        std::size_t lead;  // bytes of 'x' before the LF of the line before the one that meets the edge
        std::string line;  // that line's bytes, LF excluded
    };
    const Case cases[] = {
        {"ends at the edge", kBlock - 1, ""},
        {"LF first in the next block", kBlock - 4, "abc"},
        {"CR at the edge", kBlock - 2, "\r"},
        {"CR inside, cut", kBlock - 3, "a\rb\r"},
        {"GBK character cut", kBlock - 3,
         "a\xD6\xD0"
         "b"},
        {"spans two edges", 10, std::string(2 * kBlock, 'y') + "\xD6\xD0"},
        {"last line without LF", kBlock - 2, "tail"},
    };
    for (const Case& c : cases) {
        std::string bytes = std::string(c.lead, 'x') + "\n" + c.line;
        const bool lastWithoutLf = std::string_view(c.what) == "last line without LF";
        if (!lastWithoutLf) bytes += "\nnext\xD6\xD0\r\n";
        // The expected lines and the bytes consumed after each.
        std::vector<std::pair<std::string, std::int64_t>> expected;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t lf = bytes.find('\n', start);
            const std::size_t stop = lf == std::string::npos ? bytes.size() : lf;
            std::string raw = bytes.substr(start, stop - start);
            std::erase(raw, '\r');
            start = lf == std::string::npos ? bytes.size() : lf + 1;
            expected.emplace_back(enc::GbkToUtf8(raw), static_cast<std::int64_t>(start));
        }
        lib::TMemoryStream stream(bytes);
        TLineReader lines(stream);
        std::string line = "stale";
        for (const auto& [text, consumed] : expected) {
            ASSERT_TRUE(lines.Next(line)) << c.what;
            EXPECT_EQ(line, text) << c.what;
            EXPECT_EQ(lines.Consumed(), consumed) << c.what;
        }
        EXPECT_FALSE(lines.Next(line)) << c.what;
    }

    // The limit holds for a line gathered over blocks as for one inside a block: at the limit it is
    // read, one byte over it is refused. Short lines bring the long one up to the block's edge.
    std::string lead;
    while (lead.size() < kBlock - 40) lead += std::string(49, 'x') + "\n";
    for (const std::size_t limit : {std::size_t{100}, kBlock + 100}) {
        lib::TMemoryStream atLimit(lead + std::string(limit, 'y') + "\n");
        TLineReader fits(atLimit, limit);
        std::string line, last;
        while (fits.Next(line)) last = line;
        EXPECT_EQ(last, std::string(limit, 'y'));
        lib::TMemoryStream over(lead + std::string(limit + 1, 'y') + "\n");
        TLineReader refuses(over, limit);
        EXPECT_THROW(
            {
                while (refuses.Next(line)) {
                }
            },
            EPackageFault)
            << limit;
    }
}

TEST(TaxTextPattern, NamesPerPrefix)
{
    struct Case {
        std::int32_t code;
        const char* prefix;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {0, "", "DB32010000001.TXT", false},           {0, "", "X.qyd", true},
        {kPrefixDB, "DB", "DB32010000001.TXT", true},  {kPrefixDB, "DB", "DB3201000001.TXT", false},
        {kPrefixKT, "KT", "KT2519ABC.TXT", true},      {kPrefixKT, "KT", "KT2529ABC.TXT", false},
        {kPrefixWB, "WB", "WB2025F1234567.TXT", true}, {kPrefixWB, "WB", "WB2025G1234567.TXT", false},
        {kPrefixXB, "XB", "XB2025C1234567.TXT", true}, {kPrefixXB, "XB", "XB2025D1234567.TXT", false},
        {kPrefixPG, "PG", "PG123456789.TXT", true},    {kPrefixZS, "ZS", "ZSANY.TXT", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lib::MatchWildcard(TaxTextPattern(c.code, c.prefix), c.name), c.match) << c.name;
}

// A second copy of the fixture task, its data of the package's period removed, to load into.
class Loader : public PackageFixture {
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        const std::string folder = m_dir.Str() + "target/";
        sample::MakeSampleTask(folder);
        AddReports(folder);
        m_target.LoadFromFolder(folder, true);
        m_target.OpenReportTables(m_target.Reports);
        Register(m_target, m_sample);
        for (const char* name : {"XXB", "B1", "B2", "B3", "P1", "PK"}) {
            xbase::Table& table = *m_target.FindReport(name)->MainTable->Table();
            for (const sample::TSampleUnit& unit : m_sample.Units)
                api::DeleteRecordsOfKey(table, kBbq, unit.UserId, unit.Btype, {});
            ASSERT_EQ(table.Flush(), 0);
        }
        m_targetFacade = m_target.GetNetTaskIntf();
        m_loader = TMyInterfacedObject::Create<TBrindlenLoadData>();
        m_loader->SetTask(m_targetFacade);
    }

    // Writes the fixture's package of the given units through the submit driver: a banner package, or
    // a server data file when the name ends with ".JMZ".
    std::string MakeBanner(const std::vector<std::size_t>& units = {0, 1, 2, 3},
                           const std::string& fileName = "out/data.QYD")
    {
        m_task.Option->UpLoadErrUserMode = 2;
        auto driver = TMyInterfacedObject::Create<TBrindlenSubmit>();
        driver->SetTask(m_facade);
        driver->SetUpLoadOption(kUpAll);
        lib::TIntList list;
        Units(list, units);
        driver->SetSubmitUsers(list);
        const std::string name = File(fileName);
        EXPECT_TRUE(driver->MakePackage(list, TMyInterfacedObject::Create<TRecordingProgress>(), name));
        return name;
    }

    // Writes the fixture's version 3.0 package of the given units.
    std::string MakePackage3(const std::string& name, bool compress = true,
                             const std::vector<std::size_t>& units = {0, 1, 2, 3})
    {
        TRpMakeDataPackage writer;
        writer.Task = m_facade;
        lib::TIntList list;
        Units(list, units);
        writer.Iterator = TMyInterfacedObject::Create<TBookmarkIterator>(list, m_facade);
        writer.UnitCount = list.Count();
        writer.Compress = compress;
        writer.SaveToFile(File(name));
        return File(name);
    }

    // Every unit's records in every report are the fixture's, but for the cut lead byte of the third
    // unit's PK text, which version 3.0 packages drop.
    void ExpectSameData()
    {
        for (std::size_t u = 0; u < m_sample.Units.size(); ++u)
            for (const char* report : {"XXB", "B1", "B2", "B3", "P1", "PK"}) {
                std::vector<std::string> want = Records(*m_facade, report, m_sample.Units[u]);
                if (u == 2 && std::string(report) == "PK") want[0].replace(0, want[0].find('|'), "中a");
                // Total rows are not carried when nothing stands below the data row: the writer leaves them out.
                std::erase_if(want, [](const std::string& row) { return row.ends_with("|1|"); });
                EXPECT_EQ(Records(*m_targetFacade, report, m_sample.Units[u]), want)
                    << m_sample.Units[u].UserId << " " << report;
            }
    }

    // Writes a package without compression ("format=txt") with the given body lines.
    std::string WriteTextPackage(const std::string& name, const std::vector<std::string>& body,
                                 const std::string& head = {})
    {
        std::string text = "\r\n<package>\r\n";
        text += head.empty() ? std::string("id=") + kBannerId + ";userid=" + m_sample.Units[0].UserId +
                                   ";bbq=" + kBbq + ";format=txt"
                             : head;
        text += "\r\n";
        for (const std::string& line : body) text += enc::Utf8ToGbk(line) + "\r\n";
        const std::string path = File(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Loads a file; the message of the error it raised, empty when none.
    std::string LoadFile(const std::string& path, TIntfPtr<TRecordingProgress> progress = nullptr)
    {
        bool accepted = false;
        m_loader->BeginLoad(path, m_targetFacade, accepted, 0);
        EXPECT_TRUE(accepted);
        try {
            EXPECT_TRUE(m_loader->Load(
                progress ? progress : TMyInterfacedObject::Create<TRecordingProgress>(), path));
        } catch (const qs::Exception& e) {
            return e.Message();
        }
        return {};
    }

    // Every value, SHTAG, ISHJ and OPTION of a unit's records and rows in a report, one text per record.
    static std::vector<std::string> Records(api::ITask& task, const std::string& report,
                                            const sample::TSampleUnit& unit)
    {
        std::vector<std::string> out;
        lib::TIntfPtr<api::IRpReport> r = task.GetReportByName(report);
        const auto record = [&](api::IRpReportData& data) {
            std::string text;
            for (int i = 0; i < r->GetCellCount(); ++i) text += data.GetCellValue(i) + "|";
            return text;
        };
        if (r->GetTypeName() == "planar") {
            lib::TIntfPtr<api::IRpReportData2> rows = r->GetData2();
            if (!rows->LocateUnitRows(kBbq, unit.UserId, unit.Btype, true)) return out;
            for (bool more = rows->FirstRow(); more; more = rows->NextRow())
                out.push_back(record(*rows) + rows->GetShTag() + "|" + rows->GetIshj() + "|" +
                              rows->GetOption());
        } else {
            lib::TIntfPtr<api::IRpReportData> data = r->GetData();
            if (data->Locate(kBbq, unit.UserId, unit.Btype)) out.push_back(record(*data));
        }
        return out;
    }

    // Reopens the target's tables and checks that every live record is found along the main tag.
    void ExpectTablesConsistent()
    {
        m_target.CloseReportTables(m_target.Reports);
        m_target.OpenReportTables(m_target.Reports);
        for (const char* name : {"XXB", "B1", "PK", "P1"}) {
            xbase::Table& table = *m_target.FindReport(name)->MainTable->Table();
            for (std::int64_t rec = 1; rec <= table.RecCount(); ++rec) {
                api::DbfGoRecord(table, rec);
                if (table.Deleted()) continue;
                const std::string key = api::MakeRecordKey(api::RecGetBbq(table), api::RecGetUserid(table),
                                                           api::RecGetBtype(table));
                lib::TIntList found;
                api::CollectKeyRecNos(table, key, found);
                EXPECT_GE(found.IndexOf(static_cast<int>(rec)), 0) << name << " record " << rec;
            }
        }
        // The information table's tree tag holds every live record under the upper unit it has.
        xbase::Table& xxb = *m_target.FindReport("XXB")->MainTable->Table();
        xbase::TableIndex& index = *xbase::TableIndex::Of(xxb);
        xbase::IndexTag* selected = index.Selected();
        for (std::int64_t rec = 1; rec <= xxb.RecCount(); ++rec) {
            api::DbfGoRecord(xxb, rec);
            if (xxb.Deleted()) continue;
            const std::string key = api::PadBbq(api::RecGetBbq(xxb)) + api::PadUpid(api::RecGetUpid(xxb)) +
                                    api::PadUserid(api::RecGetUserid(xxb));
            index.Select(index.FindTag(api::kTreeIndexTag));
            bool found = false;
            index.ForEachRecNo(key, [&](std::int64_t recNo) {
                found = found || recNo == rec;
                return true;
            });
            index.Select(selected);
            EXPECT_TRUE(found) << "XXB record " << rec << " along the tree tag";
        }
    }

    api::TTask m_target;
    TIntfPtr<api::ITask> m_targetFacade;
    TIntfPtr<TBrindlenLoadData> m_loader;
};

TEST_F(Loader, BannerRoundTripCarriesEveryValue)
{
    const std::string path = MakeBanner();
    ASSERT_TRUE(m_loader->IsPackageFile(path));
    TPackageInfo info;
    ASSERT_TRUE(m_loader->ReadPackageInfo(path, info));
    EXPECT_EQ(info.Guid, kGuid);
    EXPECT_EQ(info.Bbq, kBbq);
    EXPECT_EQ(info.UserId, m_sample.Units[0].UserId);
    // The package's structure digest is the one the target task gives for the same reports.
    EXPECT_EQ(info.StructureHash, BannerStructureDigest(BannerStructureEntries(*m_targetFacade)));

    // A stored row of the second unit that the package's rows must replace.
    xbase::Table& rows = *m_target.FindReport("P1")->MainTable->Table();
    api::AppendKeyRecord(&rows, kBbq, m_sample.Units[1].UserId, "0", "", "");
    ASSERT_EQ(rows.Flush(), 0);

    auto progress = TMyInterfacedObject::Create<TRecordingProgress>();
    ASSERT_EQ(LoadFile(path, progress), "");
    EXPECT_EQ(progress->hints.back(), texts::kReadDone);
    EXPECT_EQ(m_loader->WrittenRecords().Count(), 4);
    m_target.CloseReportTables(m_target.Reports);
    m_target.OpenReportTables(m_target.Reports);
    for (const sample::TSampleUnit& unit : m_sample.Units)
        for (const char* report : {"XXB", "B1", "B2", "B3", "P1", "PK"})
            EXPECT_EQ(Records(*m_targetFacade, report, unit), Records(*m_facade, report, unit))
                << unit.UserId << " " << report;

    // The awkward values themselves, and what the loader sets on the unit's information record.
    lib::TIntfPtr<api::IRpReportData> pk = m_targetFacade->GetReportByName("PK")->GetData();
    ASSERT_TRUE(pk->Locate(kBbq, m_sample.Units[0].UserId, "0") ||
                pk->Locate(kBbq, m_sample.Units[0].UserId, "9"));
    EXPECT_EQ(pk->GetCellValue(0), "a,b");
    EXPECT_EQ(pk->GetCellValue(3), "第一行\r\n第二行");
    lib::TIntfPtr<api::IRpReportData> xxb = m_targetFacade->GetXxbReport()->GetData();
    for (const sample::TSampleUnit& unit : m_sample.Units) {
        ASSERT_TRUE(xxb->Locate(kBbq, unit.UserId, unit.Btype));
        EXPECT_EQ(xxb->GetShTag(), "1");
        EXPECT_EQ(xxb->GetOption().substr(1, 1), "1");
        EXPECT_EQ(xxb->GetUserName(), unit.UserName);
    }
    ExpectTablesConsistent();
}

// The periodic pack takes out what the load deleted (the stored rows its rows replace) and a record marked
// deleted before; tags and data stay whole.
TEST_F(Loader, PeriodicPacksRemoveDeletedRecords)
{
    const std::string path = MakeBanner();
    xbase::Table& rows = *m_target.FindReport("P1")->MainTable->Table();
    api::AppendKeyRecord(&rows, kBbq, m_sample.Units[1].UserId, "0", "", "");
    ASSERT_EQ(rows.Flush(), 0);
    xbase::Table& b1 = *m_target.FindReport("B1")->MainTable->Table();
    api::AppendKeyRecord(&b1, "1999----", m_sample.Units[1].UserId, "0", "", "");
    ASSERT_EQ(b1.Delete(), xbase::code::kSuccess);
    ASSERT_EQ(b1.Flush(), 0);
    m_loader->SetPackInterval(1);
    ASSERT_EQ(LoadFile(path), "");
    m_target.CloseReportTables(m_target.Reports);
    m_target.OpenReportTables(m_target.Reports);
    for (const char* name : {"XXB", "B1", "P1", "PK"}) {
        xbase::Table& table = *m_target.FindReport(name)->MainTable->Table();
        for (std::int64_t rec = 1; rec <= table.RecCount(); ++rec) {
            api::DbfGoRecord(table, rec);
            EXPECT_FALSE(table.Deleted()) << name << " record " << rec;
        }
    }
    for (const sample::TSampleUnit& unit : m_sample.Units)
        for (const char* report : {"XXB", "B1", "B2", "B3", "P1", "PK"})
            EXPECT_EQ(Records(*m_targetFacade, report, unit), Records(*m_facade, report, unit))
                << unit.UserId << " " << report;
    ExpectTablesConsistent();
}

TEST_F(Loader, EveryCutOfACompressedPackageIsRefusedAndLeavesWholeUnits)
{
    const std::string whole = qs::test::ReadFileBytes(MakeBanner({2}));
    const std::size_t body = whole.find("\r\n", whole.find("\r\n") + 2) + 2;
    const std::string path = File("cut.QYD");
    for (std::size_t size = body; size < whole.size(); ++size) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
        const std::string message = LoadFile(path);
        ASSERT_NE(message.find("cut.QYD"), std::string::npos) << size << ": " << message;
        // A unit is there whole (its PK values as sent) or not at all.
        for (std::size_t u : {2u}) {
            const std::vector<std::string> got = Records(*m_targetFacade, "PK", m_sample.Units[u]);
            if (got.empty()) continue;
            EXPECT_EQ(got, Records(*m_facade, "PK", m_sample.Units[u])) << size;
            EXPECT_EQ(Records(*m_targetFacade, "XXB", m_sample.Units[u]).size(), 1u) << size;
        }
    }
    ExpectTablesConsistent();
}

TEST_F(Loader, DamagedAndHostileFilesAreRefusedByName)
{
    const std::string structure = "reportName=PK;reportType=basic;fieldCount=4;uniqueIDs=;fieldNames=";
    const std::string unit =
        "userid=" + m_sample.Units[1].UserId + ";username=x;bbq=" + kBbq + ";btype=0;upid=";
    const std::string end = "end of " + m_sample.Units[1].UserId;
    struct Case {
        std::string name;
        std::vector<std::string> body;
        std::string head;
        std::string fault;
    };
    const std::vector<Case> cases = {
        {"banner.QYD", {"</package>"}, "id=another package;format=txt", texts::kBadBanner},
        {"late.QYD", {"<data>", unit, end, "</data>", "</package>"}, "", texts::kStructureMissing},
        {"count.QYD",
         {"<structure>", "reportName=PK;reportType=basic;fieldCount=x;uniqueIDs=1,", "</structure>"},
         "",
         FillIn(texts::kBadFieldCount, {"PK", "x"})},
        {"huge.QYD",
         {"<structure>", "reportName=PK;reportType=basic;fieldCount=99999999;uniqueIDs=1,", "</structure>"},
         "",
         FillIn(texts::kBadFieldCount, {"PK", "99999999"})},
        {"nouser.QYD",
         {"<structure>", structure, "</structure>", "<data>", "username=x", "</data>"},
         "",
         FillIn(texts::kBadUnitLine, {"username=x"})},
        {"open.QYD",
         {"<structure>", structure, "</structure>", "<data>", unit, "reportName=PK", "a,1,2,x,"},
         "",
         FillIn(texts::kPackageEndsEarly, {"<data>"})},
        {"rows.QYD",
         {"<structure>", "reportName=P1;reportType=planar;fieldCount=2;uniqueIDs=;fieldNames=A,B,",
          "</structure>", "<data>", unit, "reportName=P1", "1,2,", "end of P1", end, "</data>", "</package>"},
         "",
         FillIn(texts::kBadRowFields, {m_sample.Units[1].UserId, "P1", "3", "5"})},
        {"nostructend.QYD", {"<structure>", structure}, "", FillIn(texts::kPackageEndsEarly, {"<structure>"})},
    };
    for (const Case& c : cases) {
        const std::string message = LoadFile(WriteTextPackage(c.name, c.body, c.head));
        EXPECT_EQ(message, FillIn(texts::kBadPackageFile, {c.name, c.fault})) << c.name;
        // Nothing of the refused unit was written.
        EXPECT_TRUE(Records(*m_targetFacade, "XXB", m_sample.Units[1]).empty()) << c.name;
    }

    // Damaged compressed data.
    std::string bytes = qs::test::ReadFileBytes(MakeBanner({1}));
    const std::size_t body = bytes.find("\r\n", bytes.find("\r\n") + 2) + 2;
    for (std::size_t i = body + 20; i < body + 40; ++i) bytes[i] = static_cast<char>(~bytes[i]);
    std::ofstream(File("zip.QYD"), std::ios::binary) << bytes;
    EXPECT_EQ(LoadFile(File("zip.QYD")), FillIn(texts::kBadPackageFile, {"zip.QYD", texts::kDamagedZip}));

    // A line longer than the limit.
    m_loader->SetLineLimit(1000);
    const std::string message =
        LoadFile(WriteTextPackage("long.QYD", {"<structure>", std::string(5000, 'x'), "</structure>"}));
    EXPECT_EQ(message, FillIn(texts::kBadPackageFile, {"long.QYD", FillIn(texts::kLineTooLong, {"1000"})}));
    ExpectTablesConsistent();
}

TEST_F(Loader, MessageParamsMissingReportsAndUpperUnits)
{
    const std::string& id = m_sample.Units[2].UserId;
    const std::string path =
        WriteTextPackage("m.QYD", {"<message>",
                                   "<b>hello</b>",
                                   "</message>",
                                   "<param>",
                                   "x=1",
                                   "</param>",
                                   "<structure>",
                                   "reportName=NOPE;reportType=basic;fieldCount=1;uniqueIDs=;fieldNames=A,",
                                   "reportName=PK;reportType=basic;fieldCount=4;uniqueIDs=;fieldNames=" +
                                       m_facade->GetReportByName("PK")->GetCellInfo(0).FieldName + ",GONE,",
                                   "</structure>",
                                   "<data>",
                                   "userid=" + id + ";username=n;upid=--",
                                   "reportName=NOPE",
                                   "1,",
                                   "end of NOPE",
                                   "reportName=PK",
                                   "\"q,r\",lost,",
                                   "end of " + id,
                                   "</data>",
                                   "</package>"});
    auto progress = TMyInterfacedObject::Create<TRecordingProgress>();
    ASSERT_EQ(LoadFile(path, progress), "");
    // The sender's text is shown as it is, never as markup.
    EXPECT_EQ(m_ui->Messages(), std::vector<std::string>{"<b>hello</b>\r\n"});
    EXPECT_NE(std::find(progress->messages.begin(), progress->messages.end(),
                        FillIn(texts::kMissingReport, {"NOPE"})),
              progress->messages.end());
    // No btype: a base unit; no bbq: the head's; "--": the unit list's upper unit.
    const sample::TSampleUnit unit{id, "n", "0", ""};
    ASSERT_EQ(Records(*m_targetFacade, "PK", unit).size(), 1u);
    lib::TIntfPtr<api::IRpReportData> pk = m_targetFacade->GetReportByName("PK")->GetData();
    ASSERT_TRUE(pk->Locate(kBbq, id, "0"));
    EXPECT_EQ(pk->GetCellValue(0), "q,r");
    lib::TIntfPtr<api::IRpReportData> xxb = m_targetFacade->GetXxbReport()->GetData();
    ASSERT_TRUE(xxb->Locate(kBbq, id, "0"));
    EXPECT_EQ(xxb->GetUpid(), m_sample.Units[2].Upid);
}

// The summary unit sends its own figures as a base unit (the scope "本级单位（作为基层单位上报）") and its
// installation reads them in beside its summary record: the base record goes where the unit stands,
// under the installation's own upper unit, never under itself.
TEST_F(Loader, AUnitSentAsABaseUnitIsNeverItsOwnUpperUnit)
{
    const sample::TSampleUnit& own = m_sample.Units[0];
    ASSERT_EQ(own.Btype, "9");
    ASSERT_EQ(own.UserId, m_targetFacade->GetUserId());
    m_task.Option->UpLoadErrUserMode = 2;
    auto driver = TMyInterfacedObject::Create<TBrindlenSubmit>();
    driver->SetTask(m_facade);
    driver->SetUpLoadOption(kUpLocalNode);
    lib::TIntList list;
    Units(list, {0});
    driver->SetSubmitUsers(list);
    const std::string path = File("out/own.QYD");
    ASSERT_TRUE(driver->MakePackage(list, TMyInterfacedObject::Create<TRecordingProgress>(), path));
    ASSERT_NE(ReadBack(path).find("unit|" + own.UserId + "|"), std::string::npos);
    ASSERT_NE(ReadBack(path).find(";btype=0;"), std::string::npos) << ReadBack(path);

    for (const char* upper : {"", "990000000000000"}) {
        m_target.RegInfo->UpId = upper;
        for (const char* name : {"XXB", "B1", "B2", "B3", "P1", "PK"}) {  // read in anew
            xbase::Table& table = *m_target.FindReport(name)->MainTable->Table();
            api::DeleteRecordsOfKey(table, kBbq, own.UserId, "0", {});
            ASSERT_EQ(table.Flush(), 0);
        }
        ASSERT_EQ(LoadFile(path), "") << upper;
        lib::TIntfPtr<api::IRpReportData> xxb = m_targetFacade->GetXxbReport()->GetData();
        ASSERT_TRUE(xxb->Locate(kBbq, own.UserId, "0")) << upper;
        EXPECT_EQ(xxb->GetUpid(), upper);
    }
}

TEST_F(Loader, ChangeLogTakesOnlyTheSendersEntriesOfAcceptedUnits)
{
    lib::TIntfPtr<api::ITable> log = m_targetFacade->GetUpdateLog();
    ASSERT_TRUE(log);
    const std::string sender = m_sample.Units[0].UserId;
    const std::string& id = m_sample.Units[1].UserId;
    lib::TIntfPtr<api::IFields> fields = log->GetFields();
    std::string names;
    for (int f = 0; f < fields->Count(); ++f) names += fields->GetField(f)->GetName() + ",";
    const auto entry = [&](const std::string& user, const std::string& regId) {
        std::string line;
        for (int f = 0; f < fields->Count(); ++f) {
            const std::string name = enc::AsciiUpper(fields->GetField(f)->GetName());
            line += (name == "USERID"  ? user
                     : name == "REGID" ? regId
                     : name == "BTYPE" ? "0"
                     : name == "BBQ"   ? kBbq
                                       : "") +
                    std::string(",");
        }
        return line;
    };
    const std::string path = WriteTextPackage(
        "log.QYD",
        {"<structure>", "reportName=PK;reportType=basic;fieldCount=0;uniqueIDs=;fieldNames=", "</structure>",
         "<data>", "userid=" + id + ";username=n", "end of " + id, "</data>", "<datalog>", "<field>", names,
         "</field>", "<value>", entry(id, sender), entry(id, "999999999999999"),
         entry(m_sample.Units[2].UserId, sender), "</value>", "</datalog>", "</package>"});
    const int before = log->RecordCount();
    m_ui->AnswerChoice(1 | ui::kChoiceCheck1);
    ASSERT_EQ(LoadFile(path), "");
    EXPECT_EQ(log->RecordCount(), before + 1);
    // Asked once: the ticked box keeps the answer for the next package.
    ASSERT_EQ(LoadFile(path), "");
    EXPECT_TRUE(m_ui->AllAnswered());
    // The second load replaced the entry the first one wrote.
    xbase::Table& table = *m_target.GetUpdateLogTable().Table();
    ASSERT_EQ(table.Flush(), 0);
    int live = 0;
    for (std::int64_t rec = 1; rec <= table.RecCount(); ++rec) {
        api::DbfGoRecord(table, rec);
        if (!table.Deleted() && api::RecGetUserid(table) == id) ++live;
    }
    EXPECT_EQ(live, 1);
}

TEST_F(Loader, ServerDataFileRoundTripAndStructureDifferences)
{
    const std::string path = MakePackage3("data.JMZ");
    ASSERT_TRUE(m_loader->IsPackageFile(path));
    TPackageInfo info;
    ASSERT_TRUE(m_loader->ReadPackageInfo(path, info));
    EXPECT_EQ(info.Guid, kGuid);
    EXPECT_EQ(info.Bbq, kBbq);
    ASSERT_EQ(LoadFile(path), "");
    m_target.CloseReportTables(m_target.Reports);
    m_target.OpenReportTables(m_target.Reports);
    ExpectSameData();
    // Each unit's audit state as the sender had it, and the mark of a loaded unit.
    lib::TIntfPtr<api::IRpReportData> xxb = m_targetFacade->GetXxbReport()->GetData();
    for (std::size_t u = 0; u < m_sample.Units.size(); ++u) {
        ASSERT_TRUE(xxb->Locate(kBbq, m_sample.Units[u].UserId, m_sample.Units[u].Btype));
        EXPECT_EQ(xxb->GetOption(), u == 3 ? "01" : "11") << m_sample.Units[u].UserId;
    }
    lib::TIntfPtr<api::IRpReportData> pk = m_targetFacade->GetReportByName("PK")->GetData();
    ASSERT_TRUE(pk->Locate(kBbq, m_sample.Units[0].UserId, m_sample.Units[0].Btype));
    EXPECT_EQ(pk->GetCellValue(3), "第一行\r\n第二行");

    // Another structure: values follow the unique ids, whatever the names say.
    std::string text = qs::test::ReadFileBytes(MakePackage3("plain.JMZ", false));
    const std::string pkHash = "hash=" + m_facade->GetReportByName("PK")->CalcStructureHash();
    ASSERT_NE(text.find(pkHash), std::string::npos);
    text.replace(text.find(pkHash), pkHash.size(), "hash=0");
    for (int i = 0; i < 4; ++i) {
        const std::string name = m_facade->GetReportByName("PK")->GetCellInfo(i).FieldName + "/";
        const std::size_t at = text.find(name, text.find("hash=0"));
        text.replace(at, name.size(), "OTHER" + std::to_string(i) + "/");
    }
    std::ofstream(File("other.JMZ"), std::ios::binary) << text;
    ASSERT_TRUE(pk->Locate(kBbq, m_sample.Units[1].UserId, "0"));
    pk->SetCellValue(0, "zz");
    ASSERT_EQ(LoadFile(File("other.JMZ")), "");
    ASSERT_TRUE(pk->Locate(kBbq, m_sample.Units[1].UserId, "0"));
    EXPECT_EQ(pk->GetCellValue(0), "q\"x");
    ExpectTablesConsistent();
}

// Value lines are cut into fields and unescaped as the file's GBK bytes, then converted: every value
// must come out as the same line read as text would give it, where a GBK character ends in 0x5C (the
// escape byte), a lead byte stands alone at a field's end or before an escape, or a separator is quoted
// or escaped. Banner texts (PK's memo, P1's text cell) and version 3.0 values (P1) alike.
TEST_F(Loader, EscapesAndGbkBytesOfValueLinesReadAsTheirText)
{
    struct Case {
        std::string bytes;  // the value as the file holds it
        std::string want;   // the text it stands for
    };
    const std::vector<Case> cases = {
        {"\"q,\"\"r\"\"\"", "q,\"r\""},
        {"a\\u2Cb\\u20c", "a,b c"},
        {"\x81\x5C\x5C", "乗"},
        {"\x81\x5C\x5Cn\xD5\x5C\x5C\\\\", "乗n誠\\"},
        {"\\uB3\\uA1\xD6\xD0", "场中"},
        {"ab\xB0", enc::GbkToUtf8("ab\xB0")},
        {"\xB0\\nz", enc::GbkToUtf8("\xB0\nz")},
        {"end\\", "end\\"},
        {"a\\qb", "a\\qb"},
    };
    const std::string& id = m_sample.Units[1].UserId;
    lib::TIntfPtr<api::IRpReport> pkReport = m_facade->GetReportByName("PK");
    lib::TIntfPtr<api::IRpReport> p1Report = m_facade->GetReportByName("P1");
    std::string pkNames, p1Names;
    for (int i = 0; i < 4; ++i) pkNames += pkReport->GetCellInfo(i).FieldName + ",";
    for (int i = 0; i < 5; ++i) p1Names += p1Report->GetCellInfo(i).FieldName + ",";
    // The first text cell of each P1 row as the target holds it.
    const auto p1Texts = [&](const std::string& btype) {
        std::vector<std::string> texts;
        lib::TIntfPtr<api::IRpReportData2> rows = m_targetFacade->GetReportByName("P1")->GetData2();
        if (!rows->LocateUnitRows(kBbq, id, btype, true)) return texts;
        for (bool more = rows->FirstRow(); more; more = rows->NextRow())
            texts.push_back(rows->GetCellValue(0) + "|" + rows->GetShTag() + "|" + rows->GetOption());
        std::sort(texts.begin(), texts.end());  // rows come in the order of their key
        return texts;
    };
    std::vector<std::string> wantRows;
    std::string rows3;
    std::vector<std::string> banner = {
        "<structure>", "reportName=PK;reportType=basic;fieldCount=4;uniqueIDs=;fieldNames=" + pkNames,
        "reportName=P1;reportType=planar;fieldCount=5;uniqueIDs=;fieldNames=" + p1Names, "</structure>",
        "<data>"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string option = enc::GbkToUtf8("o\xD6\xD0");
        // PK's memo holds the value; one package per case, each replacing the unit's record.
        const std::string path = WriteTextPackage(
            "v" + std::to_string(i) + ".QYD",
            {"<structure>", "reportName=PK;reportType=basic;fieldCount=4;uniqueIDs=;fieldNames=" + pkNames,
             "</structure>", "<data>", "userid=" + id + ";username=n;upid=--", "reportName=PK",
             enc::GbkToUtf8("c,1.5,7," + c.bytes), "end of " + id, "</data>", "</package>"});
        ASSERT_EQ(LoadFile(path), "") << i;
        lib::TIntfPtr<api::IRpReportData> pk = m_targetFacade->GetReportByName("PK")->GetData();
        ASSERT_TRUE(pk->Locate(kBbq, id, "0")) << i;
        EXPECT_EQ(pk->GetCellValue(3), c.want) << i;
        EXPECT_EQ(pk->GetCellValue(1), "1.5") << i;
        // P1 takes one row per case, in both formats.
        const std::string row = c.bytes + ",2,x,,,1,0,o\xD6\xD0";
        if (i == 0) banner.push_back("userid=" + id + ";username=n;upid=--");
        if (i == 0) banner.push_back("reportName=P1");
        banner.push_back(enc::GbkToUtf8(row));
        rows3 += row + "\r\n";
        wantRows.push_back(c.want + "|1|" + option);
    }
    std::sort(wantRows.begin(), wantRows.end());
    banner.insert(banner.end(), {"end of P1", "end of " + id, "</data>", "</package>"});
    ASSERT_EQ(LoadFile(WriteTextPackage("rows.QYD", banner)), "");
    EXPECT_EQ(p1Texts("0"), wantRows);

    std::string text = qs::test::ReadFileBytes(MakePackage3("p.JMZ", false, {1}));
    // The unit's own P1 rows, if it has any, give way to the hand-written ones.
    const std::string p1Head = "<report name=P1 type=planar>\r\n";
    if (const std::size_t at = text.find(p1Head, text.find("<data>")); at != std::string::npos)
        text.erase(at, text.find("</report>\r\n", at) + 11 - at);
    text.insert(text.find("</user>"), p1Head + rows3 + "</report>\r\n");
    std::ofstream(File("rows.JMZ"), std::ios::binary) << text;
    ASSERT_EQ(LoadFile(File("rows.JMZ")), "");
    EXPECT_EQ(p1Texts(m_sample.Units[1].Btype), wantRows);

    // A fixed report's values on several lines are joined by a line break; a lead byte that ends a line
    // stays that byte and does not pair with the break's backslash.
    const std::string split = WriteTextPackage(
        "split.QYD",
        {"<structure>", "reportName=PK;reportType=basic;fieldCount=4;uniqueIDs=;fieldNames=" + pkNames,
         "</structure>", "<data>", "userid=" + id + ";username=n;upid=--", "reportName=PK",
         enc::GbkToUtf8("c,1.5,7,x\xB0"), "y", "end of " + id, "</data>", "</package>"});
    ASSERT_EQ(LoadFile(split), "");
    lib::TIntfPtr<api::IRpReportData> pk = m_targetFacade->GetReportByName("PK")->GetData();
    ASSERT_TRUE(pk->Locate(kBbq, id, "0"));
    EXPECT_EQ(pk->GetCellValue(3), enc::GbkToUtf8("x\xB0") + "\r\ny");
    ExpectTablesConsistent();
}

TEST_F(Loader, DamagedServerDataFilesAreRefusedByName)
{
    const std::string plain = qs::test::ReadFileBytes(MakePackage3("p.JMZ", false, {1}));
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = plain;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string memo = "<cell name=" + m_facade->GetReportByName("PK")->GetCellInfo(3).FieldName;
    struct Case {
        std::string name, text, fault;
    };
    const std::vector<Case> cases = {
        {"version.JMZ", edited("version=3.0", "version=2.0"), texts::kBadVersion},
        {"nohead.JMZ", edited("<head>", "<hed>"), texts::kBadPackageFormat},
        {"noxxb.JMZ", edited("<report name=XXB type=xxb>", "<report name=NOXXB type=xxb>"), texts::kXxbRequired},
        {"noid.JMZ", edited("<user id=" + m_sample.Units[1].UserId, "<user id="), texts::kEmptyUnitOrPeriod},
        {"type.JMZ", edited("<report name=PK type=basic shtag", "<report name=PK type=planar shtag"),
         texts::kReportTypeMismatch},
        {"cut.JMZ", plain.substr(0, plain.find("</user>")), FillIn(texts::kPackageEndsEarly, {"<user>"})},
    };
    for (const Case& c : cases) {
        std::ofstream(File(c.name), std::ios::binary) << c.text;
        EXPECT_EQ(LoadFile(File(c.name)), FillIn(texts::kBadPackageFile, {c.name, c.fault})) << c.name;
        EXPECT_TRUE(Records(*m_targetFacade, "XXB", m_sample.Units[1]).empty()) << c.name;
    }

    // A long text longer than what is left of the file.
    std::string text = qs::test::ReadFileBytes(MakePackage3("m.JMZ", false, {0}));
    const std::size_t at = text.find("length=", text.find(memo));
    text.replace(at, text.find('>', at) - at, "length=900000");
    std::ofstream(File("long.JMZ"), std::ios::binary) << text;
    EXPECT_EQ(LoadFile(File("long.JMZ")),
              FillIn(texts::kBadPackageFile, {"long.JMZ", FillIn(texts::kLongTextCut, {"900000"})}));
    EXPECT_TRUE(Records(*m_targetFacade, "XXB", m_sample.Units[0]).empty());

    // Cuts of the compressed file: refused, and the unit is there whole or not at all.
    const std::string whole = qs::test::ReadFileBytes(MakePackage3("z.JMZ", true, {1}));
    const std::size_t body = whole.find("</head>\r\n") + 9;
    for (std::size_t size = body; size < whole.size(); size += 5) {
        std::ofstream(File("zcut.JMZ"), std::ios::binary | std::ios::trunc) << whole.substr(0, size);
        ASSERT_NE(LoadFile(File("zcut.JMZ")).find("zcut.JMZ"), std::string::npos) << size;
        const std::vector<std::string> got = Records(*m_targetFacade, "PK", m_sample.Units[1]);
        if (!got.empty()) {
            EXPECT_EQ(got, Records(*m_facade, "PK", m_sample.Units[1])) << size;
        }
    }
    ExpectTablesConsistent();
}

TEST_F(Loader, SourceMasksOfKeyTaxSourcePackagesAtTheNationalTopUnit)
{
    // The target collects key tax sources as the national top unit; the phone field holds the masks.
    api::TDataCell& maskCell = *m_target.FindReport("XXB")->DataCells[1];
    maskCell.Width = 3;
    m_target.TaxAuthorityCell = &maskCell;
    m_target.RegInfo->UserId = "000000";
    const sample::TSampleUnit& unit = m_sample.Units[1];
    const std::string banner = qs::test::ReadFileBytes(MakeBanner({1}));
    lib::TIntfPtr<api::IRpReportData> xxb = m_targetFacade->GetXxbReport()->GetData();
    struct Case {
        const char* tag;
        const char* file;
        const char* stored;  // the unit's stored mask; empty: the unit is new
        bool loaded;
        const char* mask;
    };
    const Case cases[] = {
        {"SDMS", "SD1G.QYD", "100", false, "100"},  // national data never overwrite foreign data
        {"SDDQ", "SD1G.QYD", "100", true, "110"},   // ... but join them, under the stored name
        {"SDMS", "SD1W.QYD", "010", true, "110"},   // foreign data overwrite national data
        {"SDMS", "SD1D.QYD", "010", false, "010"},  // local data never overwrite national data
        {"SDMS", "SD1.QYD", "100", true, ""},       // a package without source: never refused, no mask
        {"SDMS", "SD1D.QYD", "", true, "001"},
    };
    for (const Case& c : cases) {
        m_target.TaskTag = c.tag;
        for (const char* name : {"XXB", "PK"}) {
            xbase::Table& table = *m_target.FindReport(name)->MainTable->Table();
            api::DeleteRecordsOfKey(table, kBbq, unit.UserId, unit.Btype, {});
            ASSERT_EQ(table.Flush(), 0);
        }
        if (*c.stored) {
            ASSERT_TRUE(xxb->AppendRecord(kBbq, unit.UserId, unit.Btype, "旧名"));
            xxb->SetCellValue(1, c.stored);
        }
        std::ofstream(File(c.file), std::ios::binary | std::ios::trunc) << banner;
        ASSERT_EQ(LoadFile(File(c.file)), "") << c.tag << " " << c.file;
        const std::string what = std::string(c.tag) + " " + c.file + " over " + c.stored;
        EXPECT_EQ(Records(*m_targetFacade, "PK", unit).size(), c.loaded ? 1u : 0u) << what;
        ASSERT_TRUE(xxb->Locate(kBbq, unit.UserId, unit.Btype)) << what;
        // Without a mask written the field keeps what the package carried.
        std::string sentValue;
        if (lib::TIntfPtr<api::IRpReportData> sent = m_facade->GetXxbReport()->GetData();
            sent->Locate(kBbq, unit.UserId, unit.Btype))
            sentValue = sent->GetCellValue(1);
        EXPECT_EQ(lib::Trim(xxb->GetCellValue(1)), *c.mask ? c.mask : lib::Trim(sentValue)) << what;
        EXPECT_EQ(xxb->GetUserName(), c.loaded && *c.stored && std::string(c.tag) == "SDMS" ? unit.UserName
                                      : *c.stored                                           ? "旧名"
                                                                                            : unit.UserName)
            << what;
    }
}

TEST_F(Loader, KeyTaxSourceTasksAddTheSendersMissingSummaryUnit)
{
    // The banner package of a base unit, sent by the summary unit the task is registered as.
    const std::string path = MakeBanner({1});
    const sample::TSampleUnit& sender = m_sample.Units[0];
    ASSERT_EQ(sender.Btype, "9");
    lib::TIntfPtr<api::IRpReportData> xxb = m_targetFacade->GetXxbReport()->GetData();
    for (const char* tag : {"", "SDMS"}) {
        m_target.TaskTag = tag;
        auto progress = TMyInterfacedObject::Create<TRecordingProgress>();
        ASSERT_EQ(LoadFile(path, progress), "") << tag;
        const bool added = *tag != '\0';
        ASSERT_EQ(xxb->Locate(kBbq, sender.UserId, "9"), added) << tag;
        EXPECT_EQ(std::count(progress->messages.begin(), progress->messages.end(),
                             texts::kSummaryUnitAdded + sender.UserId + "(" + sender.UserName + ")"),
                  added ? 1 : 0);
        if (!added) continue;
        EXPECT_EQ(xxb->GetUserName(), sender.UserName);
        EXPECT_EQ(xxb->GetUpid(), sender.Upid);
    }
}

TEST_F(Loader, BureausUnderTheNationalTopUnitGetShortNames)
{
    m_target.TaskTag = "SDMS";
    m_target.RegInfo->UserId = "000000";
    struct Case {
        const char* id;
        const char* btype;
        const char* upid;
        const char* sent;
        const char* stored;
    };
    const Case cases[] = {
        {"370000", "9", "000000", "山东省地方税务局", "山东省"},
        {"370200", "9", "--", "山东省青岛市地方税务局", "山东省青岛市"},
        {"450000", "9", "000000", "广西壮族自治区国家税务局", "广西壮族自治区"},
        {"370100", "9", "000000", "山东省济南市地方税务局", "山东省济南市地方税务局"},  // not a bureau code
        {"370000", "0", "000000", "山东省地方税务局", "山东省地方税务局"},              // not a summary unit
    };
    std::vector<std::string> body = {"<structure>", "</structure>", "<data>"};
    for (const Case& c : cases)
        body.insert(body.end(), {std::string("userid=") + c.id + ";username=" + c.sent + ";btype=" + c.btype +
                                     ";upid=" + c.upid,
                                 std::string("end of ") + c.id});
    body.insert(body.end(), {"</data>", "</package>"});
    ASSERT_EQ(LoadFile(WriteTextPackage("bureaus.QYD", body)), "");
    lib::TIntfPtr<api::IRpReportData> xxb = m_targetFacade->GetXxbReport()->GetData();
    for (const Case& c : cases) {
        ASSERT_TRUE(xxb->Locate(kBbq, c.id, c.btype)) << c.id;
        EXPECT_EQ(xxb->GetUserName(), c.stored) << c.id << " " << c.btype;
    }
}

// A value of a coded information cell is upper-cased once its escapes are undone, on every way in: an
// escaped blank, CR, LF or backslash comes out as that character, never as an upper-cased escape ("\U20").
TEST_F(Loader, CodedInformationValuesAreUpperCasedAfterTheirEscapesAreUndone)
{
    // The target's phone cell is bound to a code table.
    api::TDataCell& coded = *m_target.FindReport("XXB")->DataCells[1];
    coded.CodeInput = 1;
    coded.CodeName = "HY";
    const sample::TSampleUnit& unit = m_sample.Units[1];
    lib::TIntfPtr<api::IRpReportData> sent = m_facade->GetXxbReport()->GetData();
    lib::TIntfPtr<api::IRpReportData> xxb = m_targetFacade->GetXxbReport()->GetData();
    struct Case {
        const char* value;
        const char* want;
    };
    const Case cases[] = {{"c d", "C D"}, {"l1\r\n", "L1\r\n"}, {"a\\b\tc", "A\\B\tC"}};
    int n = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(sent->Locate(kBbq, unit.UserId, unit.Btype));
        sent->SetCellValue(1, c.value);
        const std::string tag = std::to_string(++n);
        // The writers' two formats, and a tax text file, whose values escape only CR, LF and backslash.
        const std::string tax = File("DB2501ABCDE" + tag + "0.TXT");
        std::ofstream(tax, std::ios::binary) << enc::Utf8ToGbk(
            "ID=" + unit.UserId + "\r\nBBQ=" + kBbq + "\r\nXXB:," + lib::EscapeCrLf(c.value) + ",\r\n");
        for (const std::string& path :
             {MakeBanner({1}, "out/c" + tag + ".QYD"), MakePackage3("c" + tag + ".JMZ", true, {1}), tax}) {
            ASSERT_EQ(LoadFile(path), "") << path;
            ASSERT_TRUE(xxb->Locate(kBbq, unit.UserId, unit.Btype)) << path;
            EXPECT_EQ(xxb->GetCellValue(1), c.want) << path;
        }
    }
}

// At the national top unit of a task whose tag begins "SDDQ" or "SDJT" a unit's list rows come from
// several packages: a package's rows join those another one brought. Elsewhere they replace them.
TEST_F(Loader, ListRowsJoinTheStoredOnesOnlyInSdDqTasksAtTheNationalTopUnit)
{
    const sample::TSampleUnit& unit = m_sample.Units[1];
    const std::string path = MakeBanner({1});
    const std::vector<std::string> sent = Records(*m_facade, "P1", unit);
    ASSERT_FALSE(sent.empty());
    struct Case {
        const char* tag;
        const char* registered;
        bool joined;
    };
    const Case cases[] = {
        {"SDDQ", "000000", true},           {"SDJT", "000000", true}, {"SDMS", "000000", false},
        {"SDDQ", "320000000000000", false}, {"", "000000", false},
    };
    lib::TIntfPtr<api::IRpReportData2> rows = m_targetFacade->GetReportByName("P1")->GetData2();
    for (const Case& c : cases) {
        m_target.TaskTag = c.tag;
        m_target.RegInfo->UserId = c.registered;
        xbase::Table& table = *m_target.FindReport("P1")->MainTable->Table();
        api::DeleteRecordsOfKey(table, kBbq, unit.UserId, unit.Btype, {});
        ASSERT_EQ(table.Flush(), 0);
        // The row another package brought for the unit.
        ASSERT_TRUE(rows->AppendRow(kBbq, unit.UserId, unit.Btype));
        rows->SetCellValue(0, "另一数据包");
        const std::vector<std::string> stored = Records(*m_targetFacade, "P1", unit);
        ASSERT_EQ(stored.size(), 1u);
        ASSERT_EQ(LoadFile(path), "") << c.tag << " " << c.registered;
        std::vector<std::string> want = sent;
        if (c.joined) want.push_back(stored.front());
        std::vector<std::string> got = Records(*m_targetFacade, "P1", unit);
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << c.tag << " " << c.registered;
    }
}

// A unit code names files later (a submission of the unit, a data split): a code that could name a path,
// holds a control character or cannot be kept in the code field as it is refuses the package by name,
// before anything of the unit is written. Quotes are ordinary characters of a code.
TEST_F(Loader, UnitCodesThatCouldNameAPathAreRefusedOnEveryWayIn)
{
    using namespace std::string_literals;
    xbase::Table& xxbTable = *m_target.FindReport("XXB")->MainTable->Table();
    lib::TIntfPtr<api::IRpReportData> xxb = m_targetFacade->GetXxbReport()->GetData();
    const std::string plain3 = qs::test::ReadFileBytes(MakePackage3("p.JMZ", false, {1}));
    const std::string userTag = "<user id=" + m_sample.Units[1].UserId + " ";
    ASSERT_NE(plain3.find(userTag), std::string::npos);
    const auto refusal = [](const std::string& file, const std::string& fault) {
        return FillIn(texts::kBadPackageFile, {file, fault + texts::kUnitCodeRule});
    };
    struct Case {
        std::string id;
        bool loaded;
    };
    const std::vector<Case> cases = {
        {"12\"34", true},
        {"'1234'", true},
        {"/../../../idpath-x", false},
        {"12..34", false},
        {"12/34", false},
        {"12\\34", false},
        {"12\0"s + "34", false},
        {"12\x01"
         "34",
         false},
        {"12\x7F", false},
        {"1234567890123456789", false},  // wider than the code field
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(++n);
        // A banner package's unit line (its code upper-cased), a version 3.0 user line (the writer's
        // package with the code put in), and a tax text header line.
        const std::string banner =
            WriteTextPackage("u" + tag + ".QYD", {"<structure>", "</structure>", "<data>",
                                                  "userid=" + c.id + ";username=n;upid=--", "end of " + c.id,
                                                  "</data>", "</package>"});
        std::string text3 = plain3;
        text3.replace(text3.find(userTag), userTag.size(), "<user id=" + enc::Utf8ToGbk(c.id) + " ");
        const std::string server = File("u" + tag + ".JMZ");
        std::ofstream(server, std::ios::binary) << text3;
        const std::string tax = File("DB2501ABCDE" + tag + "0.TXT");
        std::ofstream(tax, std::ios::binary)
            << enc::Utf8ToGbk("ID=" + c.id + "\r\nBBQ=" + kBbq + "\r\nPK:zz,1,1,\r\n");
        for (const auto& [path, id] :
             {std::pair{banner, enc::AsciiUpper(c.id)}, std::pair{server, c.id}, std::pair{tax, c.id}}) {
            const std::int64_t records = xxbTable.RecCount();
            const std::string file = std::filesystem::path(path).filename().string();
            const std::string message = LoadFile(path);
            if (c.loaded) {
                EXPECT_EQ(message, "") << file;
                EXPECT_TRUE(xxb->Locate(kBbq, id, "0")) << file;
            } else {
                EXPECT_EQ(message, refusal(file, FillIn(texts::kBadUnitCode, {lib::EscapeStr(id)}))) << file;
                EXPECT_EQ(xxbTable.RecCount(), records) << file;
            }
        }
    }

    // Codes that come from a tax text file's name: CR, LF or ".." in it. A backslash is a separator in
    // such a name, so the unit's code is missing from what remains.
    struct NameCase {
        std::string name;
        std::string message;
    };
    const std::vector<NameCase> names = {
        {"DB2501AB\rCDEF.TXT", refusal("DB2501AB\rCDEF.TXT", FillIn(texts::kBadUnitCode, {"AB\\rCDEF"}))},
        {"DB2501AB\nCDEF.TXT", refusal("DB2501AB\nCDEF.TXT", FillIn(texts::kBadUnitCode, {"AB\\nCDEF"}))},
        {"DB2501AB..DEF.TXT", refusal("DB2501AB..DEF.TXT", FillIn(texts::kBadUnitCode, {"AB..DEF"}))},
        {"DB2501AB\\CDEF.TXT",
         FillIn(texts::kBadPackageFile, {"DB2501AB\\CDEF.TXT", texts::kEmptyUnitOrPeriod})},
    };
    for (const NameCase& c : names) {
        const std::string path = File(c.name);
        std::ofstream(path, std::ios::binary) << "PK:zz,1,1,\r\n";
        const std::int64_t records = xxbTable.RecCount();
        EXPECT_EQ(LoadFile(path), c.message) << c.name;
        EXPECT_EQ(xxbTable.RecCount(), records) << c.name;
    }

    // An upper unit's code is held to the same rule.
    const std::string& id = m_sample.Units[2].UserId;
    const std::string upper = WriteTextPackage(
        "upper.QYD", {"<structure>", "</structure>", "<data>", "userid=" + id + ";username=n;upid=../../x",
                      "end of " + id, "</data>", "</package>"});
    EXPECT_EQ(LoadFile(upper), refusal("upper.QYD", FillIn(texts::kBadUpperCode, {id, "../../x"})));
    EXPECT_FALSE(xxb->Locate(kBbq, id, "0"));
    ExpectTablesConsistent();
}

// A text as dbfread's reader shows it: "S:" and the hexadecimal bytes of its UTF-8 form.
std::string Shown(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string shown = "S:";
    for (const char c : text) {
        shown += kDigits[static_cast<unsigned char>(c) >> 4];
        shown += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return shown;
}

// Record number -> field -> value, as dbfread shows a table (tests/platform/xbase/tools/dbf_read.py).
using TDbfRows = std::map<int, std::map<std::string, std::string>>;

TDbfRows ReadDbf(const std::string& path)
{
    std::string out;
    EXPECT_EQ(
        qs::test::RunProgram(
            {"/usr/bin/python3", std::string(QS_SOURCE_DIR) + "/tests/platform/xbase/tools/dbf_read.py", path},
            out),
        0)
        << out;
    TDbfRows rows;
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);  // the record count
    while (std::getline(in, line)) {
        const std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        if (t2 == std::string::npos) continue;
        rows[std::stoi(line.substr(0, t1))][line.substr(t1 + 1, t2 - t1 - 1)] = line.substr(t2 + 1);
    }
    return rows;
}

// The live records of the period by unit, each as the values of the fields given.
std::map<std::string, std::vector<std::string>> FiguresOf(const std::string& path,
                                                          const std::vector<std::string>& fields,
                                                          const std::string& bbqShown)
{
    std::map<std::string, std::vector<std::string>> figures;
    for (auto& [rec, row] : ReadDbf(path)) {
        if (row["_DELETED"] == "*" || row["BBQ"] != bbqShown) continue;
        std::string values;
        // An empty text and a null one read the same in the program.
        for (const std::string& field : fields) values += (row[field] == "S:" ? "null" : row[field]) + "|";
        figures[row["USERID"] + "/" + row["BTYPE"]].push_back(values);
    }
    // List rows may lie in another order in the file than along the index that wrote them.
    for (auto& [key, rows] : figures) std::sort(rows.begin(), rows.end());
    return figures;
}

TEST_F(Loader, AnUpperUnitsTaskLoadsALowerUnitsPackage)
{
    // The upper unit's task: registered a level above the sender; the last base unit is not in its list,
    // and units outside the list are refused.
    m_target.RegInfo->UserId = "320000000000000";
    m_target.RegInfo->UserName = "江苏省汇总";
    m_target.Option->RecieveUnExistUserMode = 0;
    const sample::TSampleUnit& missing = m_sample.Units[3];
    lib::TIntfPtr<api::IUserList> list = m_targetFacade->GetUserList();
    ASSERT_TRUE(list->Locate(missing.UserId, missing.Btype));
    list->Delete();

    const std::string path = MakeBanner();
    auto driver = TMyInterfacedObject::Create<uDefaultLoadData::TDefaultCustomLoadData>();
    driver->SetTask(m_targetFacade);
    ASSERT_TRUE(driver->LoadPackage(TMyInterfacedObject::Create<TRecordingProgress>(), path, 0));
    EXPECT_EQ(driver->AcceptedCount, 3);
    EXPECT_EQ(driver->UnknownCount, 0);
    EXPECT_EQ(driver->RefusedUnits, missing.UserId + "\t" + missing.UserName + "\n");
    EXPECT_TRUE(m_ui->AllAnswered());
    // The sender's own summary unit now stands under the upper unit.
    lib::TIntfPtr<api::IRpReportData> xxb = m_targetFacade->GetXxbReport()->GetData();
    ASSERT_TRUE(xxb->Locate(kBbq, m_sample.Units[0].UserId, "9"));
    EXPECT_EQ(xxb->GetUpid(), "320000000000000");

    // Every figure of the accepted units, as an independent reader finds it in the files of both tasks.
    for (const char* name : {"B1", "B2", "PK", "P1"}) {
        lib::TIntfPtr<api::IRpReport> report = m_facade->GetReportByName(name);
        std::vector<std::string> fields;
        for (int i = 0; i < report->GetCellCount(); ++i)
            fields.push_back(enc::AsciiUpper(report->GetCellInfo(i).FieldName));
        auto sent = FiguresOf(m_task.FindReport(name)->MainTable->Table()->Path(), fields, Shown(kBbq));
        const auto loaded =
            FiguresOf(m_target.FindReport(name)->MainTable->Table()->Path(), fields, Shown(kBbq));
        sent.erase(Shown(missing.UserId) + "/" + Shown(missing.Btype));
        EXPECT_GE(sent.size(), 2u) << name;
        EXPECT_EQ(loaded, sent) << name;
    }
}

// The fixture with two reports of object cells: "OB" (basic: a code, an object) and "OP" (a list: a
// product, an object).
class ObjectCells : public Loader {
protected:
    void AddReports(const std::string& folder) override
    {
        Loader::AddReports(folder);
        api::TTask task;
        task.LoadFromFile(folder + "TASK.PRJ", false);
        auto basic = sample::NewReport(task, "OB", api::rkBasic, 2, 2);
        sample::Text(*basic, 0, 0, "代码");
        sample::Data(*basic, 0, 1, api::dtC, 8);
        sample::Text(*basic, 1, 0, "对象");
        sample::Data(*basic, 1, 1, api::dtX, 10);
        basic->IndexCells();
        basic->SaveToFile(folder + "_Reports/OB.RPF");
        auto list = sample::NewReport(task, "OP", api::rkPlanar, 2, 2);
        sample::Text(*list, 0, 0, "产品");
        sample::Text(*list, 0, 1, "对象");
        sample::Data(*list, 1, 0, api::dtC, 10);
        sample::Data(*list, 1, 1, api::dtX, 10);
        list->D2KeyCells = "A2";
        list->SetPropsText("D2mainindexdef=A2");
        list->LoadProperties();
        list->IndexCells();
        list->SaveToFile(folder + "_Reports/OP.RPF");
        task.Reports.push_back(api::TReportItem{"OB"});
        task.Reports.push_back(api::TReportItem{"OP"});
        task.SaveToFile(task.FileName);
    }

    // The unit's object bytes: the basic report's, then each list row's key and bytes.
    static std::vector<std::string> ObjectValues(api::TTask& task, api::ITask& facade,
                                                 const sample::TSampleUnit& unit)
    {
        const bool hex = task.RawValuesAsHex;
        task.RawValuesAsHex = false;
        std::vector<std::string> out;
        lib::TIntfPtr<api::IRpReportData> basic = facade.GetReportByName("OB")->GetData();
        if (basic->Locate(kBbq, unit.UserId, unit.Btype)) out.push_back(basic->GetCellValue(1));
        lib::TIntfPtr<api::IRpReportData2> rows = facade.GetReportByName("OP")->GetData2();
        if (rows->LocateUnitRows(kBbq, unit.UserId, unit.Btype, true))
            for (bool more = rows->FirstRow(); more; more = rows->NextRow())
                out.push_back(rows->GetCellValue(0) + ":" + rows->GetCellValue(1));
        task.RawValuesAsHex = hex;
        return out;
    }
};

TEST_F(ObjectCells, EveryByteOfObjectCellsTravelsInBothPackageFormats)
{
    using namespace std::string_literals;
    std::string ascending, descending;
    for (int b = 0; b < 256; ++b) {
        ascending += static_cast<char>(b);
        descending += static_cast<char>(255 - b);
    }
    const std::string awkward = "\x81\r\x81\n\x81\\\xFF\x81\"\x81,\xB0\xA1 \t"s + '\0' + "\x81";
    const sample::TSampleUnit& unit = m_sample.Units[1];
    m_task.RawValuesAsHex = false;
    lib::TIntfPtr<api::IRpReportData> basic = m_facade->GetReportByName("OB")->GetData();
    ASSERT_TRUE(basic->AppendRecord(kBbq, unit.UserId, unit.Btype, unit.UserName));
    basic->SetCellValue(0, "code");
    basic->SetCellValue(1, ascending);
    lib::TIntfPtr<api::IRpReportData2> rows = m_facade->GetReportByName("OP")->GetData2();
    for (const auto& [key, bytes] : {std::pair{"甲", awkward}, std::pair{"乙", descending}}) {
        ASSERT_TRUE(rows->AppendRow(kBbq, unit.UserId, unit.Btype));
        rows->SetCellValue(0, key);
        rows->SetCellValue(1, bytes);
    }
    const std::vector<std::string> sent = {ascending, "甲:" + awkward, "乙:" + descending};
    ASSERT_EQ(ObjectValues(m_task, *m_facade, unit), sent);

    struct Case {
        const char* file;
        bool hex;  // the tasks read object cells as hexadecimal text (else as raw bytes)
    };
    for (const Case c : {Case{"out/o1.QYD", true}, Case{"out/o2.QYD", false}, Case{"out/o3.JMZ", true},
                         Case{"out/o4.JMZ", false}}) {
        for (const char* name : {"OB", "OP"}) {
            xbase::Table& table = *m_target.FindReport(name)->MainTable->Table();
            api::DeleteRecordsOfKey(table, kBbq, unit.UserId, unit.Btype, {});
            ASSERT_EQ(table.Flush(), 0);
        }
        m_task.RawValuesAsHex = m_target.RawValuesAsHex = c.hex;
        const std::string path = MakeBanner({1}, c.file);
        ASSERT_EQ(LoadFile(path), "") << c.file;
        EXPECT_EQ(ObjectValues(m_target, *m_targetFacade, unit), sent) << c.file;
    }
}

// The fixture with a basic report "DT" of one date cell.
class DateCells : public Loader {
protected:
    void AddReports(const std::string& folder) override
    {
        Loader::AddReports(folder);
        api::TTask task;
        task.LoadFromFile(folder + "TASK.PRJ", false);
        auto report = sample::NewReport(task, "DT", api::rkBasic, 1, 2);
        sample::Text(*report, 0, 0, "开业日期");
        sample::Data(*report, 0, 1, api::dtD, 8);
        report->IndexCells();
        report->SaveToFile(folder + "_Reports/DT.RPF");
        task.Reports.push_back(api::TReportItem{"DT"});
        task.SaveToFile(task.FileName);
    }
};

// A date cell takes a date or nothing: a value that is no date ("40481421") refuses the package, naming
// the unit, the cell and the value, before anything of the unit is written.
TEST_F(DateCells, AValueThatIsNoDateRefusesTheUnitByName)
{
    const sample::TSampleUnit& unit = m_sample.Units[1];
    lib::TIntfPtr<api::IRpReport> report = m_facade->GetReportByName("DT");
    const std::string cell = report->GetCellInfo(0).FieldName;
    lib::TIntfPtr<api::IRpReportData> sent = report->GetData();
    ASSERT_TRUE(sent->AppendRecord(kBbq, unit.UserId, unit.Btype, unit.UserName));
    lib::TIntfPtr<api::IRpReportData> loaded = m_targetFacade->GetReportByName("DT")->GetData();
    struct Case {
        const char* value;
        bool date;
    };
    const Case cases[] = {{"20250131", true}, {"", true}, {"40481421", false}, {"20250229", false}};
    int n = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(sent->Locate(kBbq, unit.UserId, unit.Btype));
        sent->SetCellValue(0, c.value);
        ASSERT_EQ(sent->GetCellValue(0), c.value);
        const std::string tag = std::to_string(++n);
        for (const std::string& path :
             {MakePackage3("d" + tag + ".JMZ", true, {1}), MakeBanner({1}, "out/d" + tag + ".QYD")}) {
            for (const char* name : {"XXB", "B1", "B2", "B3", "P1", "PK", "DT"}) {
                xbase::Table& table = *m_target.FindReport(name)->MainTable->Table();
                api::DeleteRecordsOfKey(table, kBbq, unit.UserId, unit.Btype, {});
                ASSERT_EQ(table.Flush(), 0);
            }
            const std::string file = std::filesystem::path(path).filename().string();
            const std::string message = LoadFile(path);
            if (c.date) {
                EXPECT_EQ(message, "") << file;
                ASSERT_TRUE(loaded->Locate(kBbq, unit.UserId, unit.Btype)) << file;
                EXPECT_EQ(loaded->GetCellValue(0), c.value) << file;
            } else {
                EXPECT_EQ(message,
                          FillIn(texts::kBadPackageFile,
                                 {file, FillIn(texts::kNotADate, {unit.UserId, "DT", cell, c.value})}));
                EXPECT_TRUE(Records(*m_targetFacade, "XXB", unit).empty()) << file;
                EXPECT_TRUE(Records(*m_targetFacade, "DT", unit).empty()) << file;
            }
        }
    }
}

}  // namespace
}  // namespace qs::packages::test
