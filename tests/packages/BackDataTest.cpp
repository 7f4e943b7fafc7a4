/*
 * Tests return notes and loading return lists. IsBackNoteValue and BackNoteCellHandler decide,
 * cell by cell, whether a value is a return note. A note is any field of the BACKNOTE report, or
 * the BACKUSER field (when the user flag is on) or the BACKUPDATE field (when the date flag is on)
 * of the information report named XXB. Report and field names match whatever their letter case.
 * BackDataLoad writes a return list in GBK and loads it with LoadBackDataFile, to check when
 * values change and how bad file choices fail.
 */
#include "packages/BackData.h"
#include "packages/LoadDriver.h"
#include "packages/PackageText.h"
#include "packages/Texts.h"
#include "tests/packages/PackageFixture.h"

#include <fstream>

namespace qs::packages::test {
namespace {

using lib::TIntfPtr;
using lib::TMyInterfacedObject;

TEST(BackNotes, OnlyTheNotesAndTheReturnFieldsAreReturnNotes)
{
    App app;
    auto driver = TMyInterfacedObject::Create<uDefaultLoadData::TBackDataCustomLoadData>();
    struct Case {
        const char* report;
        const char* field;
        bool user, date, note;
    };
    for (const Case& c :
         {Case{"BACKNOTE", "F1", false, false, true}, Case{"backnote", "X", false, false, true},
          Case{"XXB", "BACKUSER", true, true, true}, Case{"xxb", "backupdate", true, true, true},
          Case{"XXB", "BACKUSER", false, true, false}, Case{"XXB", "BACKUPDATE", true, false, false},
          Case{"XXB", "USERNAME", true, true, false}, Case{"B1", "BACKUSER", true, true, false}}) {
        // Cases five and six show each field needs its own flag: BACKUSER without the user flag,
        // or BACKUPDATE without the date flag, is not a note. Cases seven and eight show that
        // another field, or BACKUSER in another report, never is.
        EXPECT_EQ(IsBackNoteValue(c.report, c.field, "XXB", c.user, c.date), c.note)
            << c.report << "." << c.field;
        bool whole = false;
        // The lambda reads whole on every call, so flipping whole between calls changes the
        // handler's answer without building it again.
        TCellHandler handler = BackNoteCellHandler([&] { return whole; }, "XXB", c.user, c.date);
        for (bool w : {false, true}) {
            whole = w;
            bool handled = false;
            std::string value = "v";
            handler(*driver, "", "", "", c.report, c.field, 0, value, handled);
            // The handler marks the cell handled only for a value that is not a note while the
            // whole list is not being loaded. For example, XXB.USERNAME is handled when whole is
            // false and not handled when it is true.
            EXPECT_EQ(handled, !w && !c.note) << c.report << "." << c.field << " whole " << w;
        }
    }
}

// A return list of the fixture's second unit with a new first value of B1.
class BackDataLoad : public PackageFixture {
protected:
    // Builds a list with isBackData=TRUE, the structure of B1 with its first field, and one data
    // block for the second sample unit whose first B1 value is value. It is written as GBK bytes
    // and its path is returned.
    std::string ReturnList(const std::string& name, const std::string& value)
    {
        const sample::TSampleUnit& unit = m_sample.Units[1];
        const std::string field = m_facade->GetReportByName("B1")->GetCellInfo(0).FieldName;
        const std::string text =
            "<package>\r\nid=" + std::string(kBannerId) + ";guid=" + kGuid + ";majorVersion=" + kMajor +
            ";bbq=" + kBbq +
            ";format=txt;isBackData=TRUE\r\n<structure>\r\nreportName=B1;reportType=basic;"
            "fieldCount=1;uniqueIDs=;fieldNames=" +
            field + ",\r\n</structure>\r\n<data>\r\nuserid=" + unit.UserId + ";username=" + unit.UserName +
            ";btype=0;upid=" + unit.Upid + "\r\nreportName=B1\r\n" + value + ",\r\nend of " + unit.UserId +
            "\r\n</data>\r\n</package>\r\n";
        std::ofstream(File(name), std::ios::binary) << enc::Utf8ToGbk(text);
        return File(name);
    }
    std::string B1Value()
    {
        // Finds the second unit's B1 record for period kBbq and type "0" and returns its first
        // cell.
        lib::TIntfPtr<api::IRpReportData> b1 = m_facade->GetReportByName("B1")->GetData();
        EXPECT_TRUE(b1->Locate(kBbq, m_sample.Units[1].UserId, "0"));
        return b1->GetCellValue(0);
    }
};

TEST_F(BackDataLoad, ValuesChangeOnlyWhenTheWholeListIsLoaded)
{
    m_ui->AnswerChoice(1 | ui::kChoiceCheck1);  // the unit exists: load it, for the run
    auto driver = TMyInterfacedObject::Create<uDefaultLoadData::TBackDataCustomLoadData>();
    bool whole = false;
    driver->SetCellHandler(BackNoteCellHandler([&] { return whole; }, *m_facade));
    driver->SetTask(m_facade);
    const std::string before = B1Value();
    auto progress = TMyInterfacedObject::Create<TRecordingProgress>();
    const std::string path = ReturnList("back.QYM", "4321");
    ASSERT_TRUE(LoadBackDataFile(*driver, progress, path));
    // When whole is false the load still succeeds, but B1 keeps its earlier value.
    EXPECT_EQ(B1Value(), before);
    // The hint and the success line name the file.
    EXPECT_EQ(progress->hints.front(), "正在装入 back.QYM 的数据...");
    EXPECT_EQ(progress->messages.back(), "成功装入 back.QYM 的数据");

    whole = true;
    ASSERT_TRUE(LoadBackDataFile(*driver, progress, path));
    EXPECT_EQ(B1Value(), "4321");

    struct Case {
        std::string name, error;
    };
    std::ofstream(File("data.QYD")) << "x";
    // A blank name, a file that does not exist and a file that is not a package each throw, and
    // the exact message text is compared.
    for (const Case& c :
         {Case{"  ", texts::kChooseBackList},
          Case{File("gone.QYM"), std::string(texts::kChosenFileHead) + File("gone.QYM") + "不存在!"},
          Case{File("data.QYD"), texts::kNotAPackage}}) {
        std::string error = "(none)";
        try {
            LoadBackDataFile(*driver, progress, c.name);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.name;
    }
}

}  // namespace
}  // namespace qs::packages::test
