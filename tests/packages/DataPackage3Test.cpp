/*
 * Tests TRpMakeDataPackage, which writes version 3.0 data packages. Prepare gives a writer the
 * task, a bookmark iterator over the chosen sample units with their count, and a value event that
 * passes each value through ErrValues. Each test then sets options or events and calls SaveToFile.
 * The result is checked as bytes against a golden text, after inflating, as fact lines from
 * ReadBack, or through the head reader. Failed writes must leave an existing target file and the
 * folder as they were.
 */
#include "packages/DataPackage3.h"
#include "packages/PackageText.h"
#include "packages/Texts.h"
#include "tests/packages/PackageFixture.h"
#include "tests/support/Golden.h"

#include <filesystem>
#include <map>
#include <utility>

namespace qs::packages::test {
namespace {

using lib::TIntfPtr;
using lib::TMyInterfacedObject;

class DataPackage3 : public PackageFixture {
protected:
    // By default all four sample units are packed.
    void Prepare(TRpMakeDataPackage& writer, std::vector<std::size_t> units = {0, 1, 2, 3})
    {
        writer.Task = m_facade;
        lib::TIntList list;
        Units(list, units);
        writer.Iterator = TMyInterfacedObject::Create<TBookmarkIterator>(list, m_facade);
        writer.UnitCount = list.Count();
        // Only the unit id, the report name and the cell index reach ErrValues.
        writer.OnCellValue = [](const std::string&, const std::string& id, const std::string&,
                                const std::string& report, const std::string&, int index,
                                std::string& value) { ErrValues(id, report, index, value); };
    }
    std::string UserId(std::size_t u) const { return m_sample.Units[u].UserId; }
    std::string PkField(int i) { return m_facade->GetReportByName("PK")->GetCellInfo(i).FieldName; }
};

TEST_F(DataPackage3, PlainAndCompressedCarryTheSameTextReadBackIndependently)
{
    TRpMakeDataPackage plain;
    Prepare(plain);
    plain.Compress = false;
    plain.SaveToFile(File("plain.pkg"));
    // PackedCount counts the units written: all four here.
    EXPECT_EQ(plain.PackedCount(), 4);
    const std::string text = qs::test::ReadFileBytes(File("plain.pkg"));
    qs::test::CompareWithGolden(text, std::string(QS_TEST_DATA_DIR) + "/package3.txt");

    TRpMakeDataPackage zipped;
    Prepare(zipped);
    zipped.SaveToFile(File("zipped.pkg"));
    std::string inflated = Inflated3(qs::test::ReadFileBytes(File("zipped.pkg")));
    // The inflated package differs from the plain one only in the head's format. Replacing those
    // 10 characters, "format=zip" with "format=txt", must give the same text byte for byte.
    inflated.replace(inflated.find("format=zip"), 10, "format=txt");
    EXPECT_EQ(inflated, text);

    // The compressed file is read back on its own, so the facts below come from a compressed file,
    // not from the writer's state.
    const std::string facts = ReadBack(File("zipped.pkg"));
    const std::string pk = "|PK|0|";
    for (const std::string& fact :
         {std::string("head|bbhcount|4"), std::string("head|guid|") + kGuid, std::string("head|bbq|") + kBbq,
          std::string("structure|PK|basic|4"), std::string("structure|P1|planar|5"),
          // a comma, a double quote, a cut lead byte, CR LF; numbers holding "err" are empty
          "value|" + UserId(0) + pk + "0|'a,b'", "value|" + UserId(1) + pk + "0|'q\"x'",
          "value|" + UserId(2) + pk + "0|'中a'", "value|" + UserId(3) + pk + "0|'a\\r\\nb'",
          "value|" + UserId(1) + pk + "1|''", "value|" + UserId(2) + pk + "1|''",
          "value|" + UserId(3) + pk + "1|'-1.25'",
          // long texts travel in their blocks, their length counting GBK bytes; empty ones not at all
          "cell|" + UserId(0) + "|PK|" + PkField(3) + "|14|'第一行\\r\\n第二行'",
          "cell|" + UserId(3) + "|PK|" + PkField(3) + "|8|'tab\\there'",
          // the marked product row with its SHTAG, ISHJ and OPTION
          "row|" + UserId(1) + "|P1|0|2|0|1",
          // a name with blanks stays one attribute
          "unit|" + UserId(3) + "|id=" + UserId(3) + ";name=Gulou Trading Co.;bbq=" + kBbq +
              ";type=0;upid=" + UserId(0) + ";shtag=0;shtag2=0"})
        EXPECT_NE(facts.find(fact + "\n"), std::string::npos) << fact << "\n" << facts;
    // Long texts are empty on the value line; the unit without a memo has no block; P1 has no rows below
    // its data row, so its total rows are left out.
    EXPECT_NE(facts.find("value|" + UserId(0) + pk + "3|''"), std::string::npos);
    // The second unit has no memo, so it gets no cell block for PK.
    EXPECT_EQ(facts.find("cell|" + UserId(1) + "|PK"), std::string::npos);
    EXPECT_EQ(facts.find("|P1|2|"), std::string::npos) << facts;
}

TEST_F(DataPackage3, HeadReaderTakesOnlyPackagesOfThisVersion)
{
    TRpMakeDataPackage writer;
    Prepare(writer, {1});
    // Extra head text from OnHead is added after a CR LF in the head.
    writer.OnHead = [](std::string& extra) { extra = "OverwriteAll=true"; };
    writer.SaveToFile(File("one.pkg"));
    TDataPackageHead3 head;
    ASSERT_TRUE(ReadDataPackageHeadFromFile(File("one.pkg"), head));
    EXPECT_EQ(head.Version, "3.0");
    EXPECT_EQ(head.Format, "zip");
    EXPECT_EQ(head.Guid, kGuid);
    EXPECT_EQ(head.MajorVersion, kMajor);
    EXPECT_EQ(head.UserId, UserId(0));
    EXPECT_EQ(head.UserName, m_sample.Units[0].UserName);
    EXPECT_EQ(head.Caption, "样例任务");
    EXPECT_EQ(head.BbhCount, "1");
    EXPECT_NE(head.HeadText.find("\r\nOverwriteAll=true"), std::string::npos);

    // Two broken heads are refused, each read from memory instead of a file.
    for (const char* bad : {"<package>\r\n", "<head>\r\nID={00000000-0000-0000-0000-000000000000}\r\n"}) {
        lib::TMemoryStream stream{std::string(bad)};
        EXPECT_FALSE(ReadDataPackageHead(stream, head)) << bad;
    }
}

TEST_F(DataPackage3, EventsShapeWhatIsWritten)
{
    TRpMakeDataPackage writer;
    Prepare(writer);
    writer.Compress = false;
    // B3 is filtered out, unit 2 is skipped, unit 1 is renamed, rows with option "1" are dropped
    // and B2's report tag gets an extra attribute. That is why PackedCount reads 3 of the four
    // units.
    writer.OnReportFilter = [](api::IRpReport& report, bool& skip) { skip = report.GetName() == "B3"; };
    writer.OnUnit = [&](std::string& id, std::string& name, std::string&, std::string&, std::string&,
                        bool& skip) {
        skip = id == UserId(2);
        if (id == UserId(1)) name = "改名";
    };
    writer.OnRow = [](api::IRpReport&, api::IRpReportData2& data, bool& skip) {
        skip = data.GetOption() == "1";
    };
    writer.OnReportHead = [](api::IRpReport& report, const std::string& tag, std::string& attr) {
        if (tag == "report" && report.GetName() == "B2") attr += " date=2025-01-01";
    };
    // The value event names the report and the cell's field as the report gives them.
    std::map<std::pair<std::string, int>, std::string> cells;
    const std::string markedField = PkField(2);
    writer.OnCellValue = [&](const std::string&, const std::string&, const std::string&,
                             const std::string& report, const std::string& cell, int index, std::string& value) {
        // Each report and cell index records the field name the event gave, so it can be compared
        // with GetCellInfo below.
        cells[{report, index}] = cell;
        // Only the PK field with index 2 is wrapped: unit 1's value 7 is written as '<7>'.
        if (report == "PK" && cell == markedField) value = "<" + value + ">";
    };
    writer.SaveToFile(File("events.pkg"));
    EXPECT_EQ(writer.PackedCount(), 3);
    bool unitNameSeen = false;
    for (const auto& [at, cell] : cells) {
        EXPECT_EQ(cell, m_facade->GetReportByName(at.first)->GetCellInfo(at.second).FieldName)
            << at.first << " " << at.second;
        // The information report's USERNAME field also goes through the value event.
        unitNameSeen = unitNameSeen || (m_task.IsXxbName(at.first) && cell == "USERNAME");
    }
    EXPECT_TRUE(unitNameSeen);
    EXPECT_TRUE(cells.contains({"PK", 2}));
    EXPECT_TRUE(cells.contains({"P1", 0}));
    const std::string facts = ReadBack(File("events.pkg"));
    EXPECT_EQ(facts.find("|B3|"), std::string::npos) << facts;
    EXPECT_EQ(facts.find("unit|" + UserId(2)), std::string::npos);
    EXPECT_NE(facts.find("unit|" + UserId(1) + "|id=" + UserId(1) + ";name=改名;"), std::string::npos);
    EXPECT_EQ(facts.find("row|" + UserId(1) + "|P1|0|2|0|1"), std::string::npos);
    EXPECT_NE(facts.find("value|" + UserId(1) + "|PK|0|2|'<7>'"), std::string::npos);
    const std::string text = qs::test::ReadFileBytes(File("events.pkg"));
    EXPECT_NE(text.find("<report name=B2 type=basic shtag= date=2025-01-01>\r\n"), std::string::npos);
}

TEST_F(DataPackage3, FailuresLeaveAnOlderFileAsItWas)
{
    const std::string target = File("old.pkg");
    lib::WriteStringToFile(target, "older package");
    struct Case {
        const char* what;
        std::function<void(TRpMakeDataPackage&)> setUp;
        std::string message;
    };
    api::TReport& pk = *m_task.FindReport("PK");
    // Each case makes the write fail in its own way. The exact exception message is compared, with
    // the long texts filled in through FillIn.
    const std::vector<Case> cases = {
        {"no unit packed",
         [](TRpMakeDataPackage& w) { w.OnUnit = [](auto&, auto&, auto&, auto&, auto&, bool& s) { s = true; }; },
         texts::kNothingPacked},
        {"cancelled",
         [](TRpMakeDataPackage& w) { w.Progress = TMyInterfacedObject::Create<TRecordingProgress>(3); },
         "cancel"},
        // The table holds four bytes where the field now says three: the last unit's "a\r\nb".
        {"too wide", [&](TRpMakeDataPackage&) { pk.DataCells[0]->Width = 3; },
         FillIn(texts::kValueTooWide, {UserId(3), "PK", PkField(0), "3"})},
        {"line break in a head value", [&](TRpMakeDataPackage&) { m_task.RegInfo->UserName = "南京\r\n汇总"; },
         FillIn(texts::kLineBreakInValue, {"username", "南京\\r\\n汇总"})},
    };
    for (const Case& c : cases) {
        TRpMakeDataPackage writer;
        Prepare(writer);
        c.setUp(writer);
        try {
            writer.SaveToFile(target);
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const qs::Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
        // After every failure the target keeps its old bytes and the folder still holds only two
        // entries, so no other file is left behind.
        EXPECT_EQ(qs::test::ReadFileBytes(target), "older package") << c.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 2) << c.what;
        // The cases share one task, so the width and user name are put back before the next case.
        pk.DataCells[0]->Width = 4;
        m_task.RegInfo->UserName = m_sample.Units[0].UserName;
    }
}

TEST_F(DataPackage3, TotalRowsStayWhenTheReportHasRowsBelowItsDataRow)
{
    // The grid claims a row below the data row (only the row count matters here).
    api::TReport& p1 = *m_task.FindReport("P1");
    // One more row in P1 puts a row below its data row, so the unit's total row is written. Its
    // fact line has empty fields where the marked row had values.
    ++p1.RowCount;
    TRpMakeDataPackage writer;
    Prepare(writer, {1});
    writer.SaveToFile(File("totals.pkg"));
    EXPECT_NE(ReadBack(File("totals.pkg")).find("row|" + UserId(1) + "|P1|2||1|\n"), std::string::npos);
}

TEST_F(DataPackage3, AUnitWithoutAnInformationRecordIsNotPacked)
{
    // Another period: no unit has records there.
    m_task.CurrentBbq = "2026----";
    TRpMakeDataPackage writer;
    Prepare(writer);
    EXPECT_THROW(writer.SaveToFile(File("none.pkg")), qs::Exception);
    EXPECT_FALSE(std::filesystem::exists(File("none.pkg")));
}

}  // namespace
}  // namespace qs::packages::test
