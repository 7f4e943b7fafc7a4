// Units from elsewhere over the real table engine: another task's unit list hung under our root with the
// overwrite question; the registered tasks offered; the cells preselected by their keywords; the units of
// a period taken from an information table (overwrite, direct lower units only, cancel); and the list's
// upper codes carried back into the information table over chosen periods.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

#include "platform/base/App.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"
#include "units/Texts.h"
#include "units/UnitListEditor.h"
#include "units/UnitSources.h"
#include "units/UnitTextFile.h"

namespace qs::units {
namespace {

// One unit as Units reads it back. Every field takes part in the defaulted ==, so a single
// EXPECT_EQ checks the upper code, the name, the three contacts and Ysbhs together.
struct TUnitRow {
    std::string Upid, Name, Tel, Fax, Mail;
    int Ysbhs = 0;
    bool operator==(const TUnitRow&) const = default;
};
// Lets gtest print a mismatching row as upper code, quoted name, tel/fax/mail and Ysbhs, rather
// than as raw bytes.
std::ostream& operator<<(std::ostream& out, const TUnitRow& r)
{
    return out << "under " << r.Upid << " \"" << r.Name << "\" " << r.Tel << "/" << r.Fax << "/" << r.Mail
               << " " << r.Ysbhs;
}
using TUnits = std::map<std::string, TUnitRow>;  // "code/kind"

class UnitSourcesTest : public ::testing::Test {
protected:
    // The index is installed on the engine before any list or table is opened. The lists later
    // select their unit tag and InfoUpid seeks through the main tag, and both rely on it.
    UnitSourcesTest() { xbase::TableIndex::Install(engine); }

    // A unit list at file with the root and the units (code, kind, upid, name).
    std::unique_ptr<api::TUserList> MakeList(const std::string& file, const std::string& root,
                                             const std::vector<std::array<std::string, 4>>& units)
    {
        auto list = std::make_unique<api::TUserList>(engine);
        list->Open(file, true);
        // The root comes first so the appended units can hang under it. Its record gets the name
        // "根" plus its code and, as the first test expects, no phone and Ysbhs 0.
        TUnitListEditor(*list).EnsureRoot(root, "根" + root);
        for (const auto& u : units) {
            list->AppendStart();
            list->SetUserId(u[0]);
            list->SetBtype(u[1]);
            list->SetUpid(u[2]);
            list->SetUserName(u[3]);
            // Every appended unit gets tel "t" plus its code and Ysbhs 7. A unit copied from
            // another list (t110100, 7) can then be told apart from a root that EnsureRoot created
            // (empty, 0).
            list->SetTel1("t" + u[0]);
            list->SetYsbhs(7);
            list->Post();
        }
        return list;
    }
    static TUnits Units(api::TUserList& list)
    {
        TUnits units;
        // The rows are read through the unit tag and deleted records are skipped. Keying them by
        // "code/kind" in a map makes comparisons ignore record order and overwritten copies.
        list.SelectUnitTag();
        for (bool ok = list.First(); ok; ok = list.Next())
            if (!list.GetData4()->Deleted())
                units[list.GetUserId() + "/" + list.GetBtype()] = {list.GetUpid(),  list.GetUserName(),
                                                                   list.GetTel1(),  list.GetFax(),
                                                                   list.GetEMail(), list.GetYsbhs()};
        return units;
    }
    // An information table with contact fields; records (period, code, kind, upid, name, tel).
    std::unique_ptr<xbase::Table> MakeInfo(const std::vector<std::array<std::string, 6>>& records)
    {
        std::vector<xbase::FieldInfo> fields;
        api::AddStandardFields(fields, {true});
        fields.push_back({"USERNAME", 'C', 60, 0, true});
        fields.push_back({"TEL", 'C', 20, 0, true});
        fields.push_back({"FAX", 'C', 20, 0, true});
        fields.push_back({"MAIL", 'C', 30, 0, true});
        // One table per test, created in the temp folder with the ordinary report tags so records
        // can be sought by period, code and kind.
        auto info = xbase::Table::Create(engine, dir.Str() + "xxb.dbf", fields, api::OrdinaryReportTags(true));
        for (const auto& r : records) {
            // AppendKeyRecord takes the name before the upper code, so r[4] goes in before r[3].
            api::AppendKeyRecord(info.get(), r[0], r[1], r[2], r[4], r[3]);
            api::DbfSetFieldText(*info, "TEL", r[5]);
            // Fax and mail are derived from the code, for example "f320100" and "320100@x". The
            // extraction test can then see which cells were copied.
            api::DbfSetFieldText(*info, "FAX", "f" + r[1]);
            api::DbfSetFieldText(*info, "MAIL", r[1] + "@x");
        }
        // Flushing writes the records out before the code under test reads the table.
        EXPECT_EQ(info->Flush(), 0);
        return info;
    }
    std::string InfoUpid(xbase::Table& info, const std::string& period, const std::string& code,
                         const std::string& kind)
    {
        // The main tag is selected before seeking, because the seek by period, code and kind goes
        // through it.
        xbase::TableIndex::Of(info)->Select(xbase::TableIndex::Of(info)->FindTag(api::kMainIndexTag));
        EXPECT_TRUE(api::SeekRecordKey(info, period, code, kind)) << code;
        return api::DbfGetFieldText(info, "UPID");
    }

    App app;
    xbase::Engine engine;
    test::TempDir dir;
};

TEST_F(UnitSourcesTest, AnotherTasksListHangsUnderOurRoot)
{
    auto ours = MakeList(dir.Str() + "ours/userlist/userlist.Dbf", "320000",
                         {{"320500", "9", "320000", "苏州旧"}, {"320501", "0", "320500", "姑苏"}});
    // The other task's root (110000) and what hangs below it; a unit that we have; our root's record.
    MakeList(dir.Str() + "other/userlist/userlist.Dbf", "110000",
             {{"110100", "9", "110000", "朝阳"},
              {"110101", "0", "110100", "望京"},
              {"320500", "9", "320000", "苏州新"},
              {"320000", "9", "--", "别的根"}});
    std::vector<std::string> asked;
    TOverwriteQuestion question;
    // Every question text is recorded, and every answer is 1, which the calls below treat as
    // overwrite.
    question.Dialog = [&](const std::string& text) {
        asked.push_back(text);
        return 1;  // "覆盖"
    };
    const int copied =
        ImportOtherUnitList(*ours, "320000", UnitListOfTaskFile(dir.Str() + "other/TASK.PRJ"), question);
    // Only 320500 already existed in our list, so it is the only unit asked about. The other
    // task's root 110000 is hung under 320000 with its own name and no contacts. The source's
    // record for 320000 is skipped without a question.
    EXPECT_EQ(copied, 4);  // 110000, 110100, 110101 and the overwritten 320500
    EXPECT_EQ(asked, std::vector<std::string>{TOverwriteQuestion::Text("苏州新(320500)")});
    const TUnits units = Units(*ours);
    EXPECT_EQ(units.at("110000/9"), (TUnitRow{"320000", "根110000", "", "", "", 0}));
    EXPECT_EQ(units.at("110100/9"), (TUnitRow{"110000", "朝阳", "t110100", "", "", 7}));
    EXPECT_EQ(units.at("110101/0").Upid, "110100");
    EXPECT_EQ(units.at("320500/9").Name, "苏州新");
    // Our root was skipped: its name and upper code stay.
    EXPECT_EQ(units.at("320000/9"), (TUnitRow{"--", "根320000", "", "", "", 0}));
    // Six units: our root, 320500, 320501 and the three from the other tree.
    EXPECT_EQ(units.size(), 6u);

    // Skipping keeps the unit as it is.
    TOverwriteQuestion skip;
    // Answer 2 skips the unit.
    skip.Dialog = [](const std::string&) { return 2; };
    auto again = MakeList(dir.Str() + "again/userlist.Dbf", "320000", {{"110101", "0", "110100", "旧望京"}});
    // Against this list, 110101 already exists and is skipped. 110000, 110100 and 320500 are new,
    // which makes three copied.
    EXPECT_EQ(ImportOtherUnitList(*again, "320000", dir.Str() + "other/userlist/userlist.Dbf", skip), 3);
    EXPECT_EQ(Units(*again).at("110101/0").Name, "旧望京");
}

TEST_F(UnitSourcesTest, AnotherTaskWithoutAListOrARootIsRefused)
{
    auto ours = MakeList(dir.Str() + "ours/userlist.Dbf", "320000", {});
    TOverwriteQuestion question;
    // A missing source file is refused with kNoSourceList before anything is written.
    EXPECT_EQ(test::MessageOf(
                  [&] { ImportOtherUnitList(*ours, "320000", dir.Str() + "none/userlist.Dbf", question); }),
              texts::kNoSourceList);
    // A source whose unit under "--" is a base unit has no root.
    auto rootless = MakeList(dir.Str() + "rootless/userlist.Dbf", "110000", {});
    // Turning the source's only unit under "--" from kind 9 to 0 leaves the source with no summary
    // unit at the top.
    rootless->Locate("110000", "9");
    rootless->SetBtype("0");
    rootless->Post();
    EXPECT_EQ(test::MessageOf([&] {
                  ImportOtherUnitList(*ours, "320000", dir.Str() + "rootless/userlist.Dbf", question);
              }),
              texts::kNoSourceRoot);
    // Neither refused import left anything behind: only our root is there.
    EXPECT_EQ(Units(*ours).size(), 1u);
}

TEST_F(UnitSourcesTest, OtherRegisteredTasksLeaveOutTheOpenOne)
{
    api::TRpTaskRegMgr registry;
    registry.RegisterTask("{A}", "1", "", "甲", dir.Str() + "a/TASK.PRJ");
    registry.RegisterTask("{A}", "2", "", "甲二", dir.Str() + "a2/TASK.PRJ");
    registry.RegisterTask("{B}", "1", "", "乙", dir.Str() + "b/TASK.PRJ");
    std::vector<std::string> captions;
    // Only the entry with the same id and version, {A} 1, is left out. {A} 2 under another version
    // stays in, and the expected order is 乙 then 甲二.
    for (const auto& entry : OtherRegisteredTasks(registry, "{A}", "1")) captions.push_back(entry.Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"乙", "甲二"}));
    EXPECT_EQ(UnitListOfTaskFile("C:\\tasks\\a\\TASK.PRJ"), "C:\\tasks\\a\\userlist\\userlist.Dbf");
}

TEST(UnitSourceCells, KeywordsPreselectTheFirstMatchingItem)
{
    struct Case {
        std::vector<std::string> items;
        int tel, fax, mail;
    };
    // Each box takes the index of the first item that matches any of its keywords, or -1 when none
    // does. An empty list gives -1 for every box.
    const Case cases[] = {
        {{"单位名称", "联系电话", "传真号码", "电子邮件地址"}, 1, 2, 3},
        {{"Phone", "FAX no", "E-Mail"}, 0, 1, 2},  // letters compared upper-cased
        {{"电邮", "电话传真"}, 1, 1, 0},           // items in order; an item may serve two boxes
        {{"单位名称", "地址"}, -1, -1, -1},
        {{}, -1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreselectedItem(c.items, TelKeywords()), c.tel) << c.items.size();
        EXPECT_EQ(PreselectedItem(c.items, FaxKeywords()), c.fax) << c.items.size();
        EXPECT_EQ(PreselectedItem(c.items, EmailKeywords()), c.mail) << c.items.size();
    }
}

TEST_F(UnitSourcesTest, ExtractionTakesTheUnitsOfThePeriod)
{
    auto info = MakeInfo({{"20241200", "320100", "9", "320000", "南京", "111"},
                          {"20241200", "320101", "0", "320100", "玄武", "333"},
                          {"20241200", "320102", "0", "320000", "直属", "444"},
                          {"20241200", "320100", "0", "320000", "南京本级", "555"},
                          {"20241100", "329999", "0", "320000", "上月", "666"}});
    // Only records of the given period are counted: four of the five. A period with no records
    // gives 0.
    EXPECT_EQ(PeriodRecordCount(*info, "20241200"), 4);
    EXPECT_EQ(PeriodRecordCount(*info, "20241000"), 0);
    struct Case {
        const char* name;
        bool overwrite, directOnly;
        int written;
        std::vector<std::string> units;  // besides the root
        const char* oldUnitName;         // 320101/0 was in the list before
    };
    // 320101/0 already exists. Plain extraction keeps it and writes three. Overwrite replaces it
    // and writes four. DirectOnly keeps it even with overwrite, because its record's upper code
    // 320100 is not RegCode 320000.
    const Case cases[] = {
        {"plain", false, false, 3, {"320100/0", "320100/9", "320101/0", "320102/0"}, "旧玄武"},
        {"overwrite", true, false, 4, {"320100/0", "320100/9", "320101/0", "320102/0"}, "玄武"},
        {"direct", true, true, 3, {"320100/0", "320100/9", "320101/0", "320102/0"}, "旧玄武"},
    };
    for (const Case& c : cases) {
        auto list =
            MakeList(dir.Str() + c.name + "/userlist.Dbf", "320000", {{"320101", "0", "320100", "旧玄武"}});
        TExtractOptions options;
        options.TelField = "TEL";
        options.EmailField = "MAIL";
        options.Overwrite = c.overwrite;
        options.DirectOnly = c.directOnly;
        options.RegCode = "320000";
        int steps = 0;
        // The callback runs once for each record of the period, so steps is 4 whether a record was
        // written or skipped.
        EXPECT_EQ(ExtractUnits(*list, *info, "20241200", options, [&] { return ++steps > 0; }), c.written)
            << c.name;
        EXPECT_EQ(steps, 4) << c.name;
        TUnits units = Units(*list);
        units.erase("320000/9");
        std::vector<std::string> keys;
        for (const auto& [key, row] : units) keys.push_back(key);
        EXPECT_EQ(keys, c.units) << c.name;
        EXPECT_EQ(units.at("320101/0").Name, c.oldUnitName) << c.name;
        // The chosen cells fill the contacts, the fax was not chosen.
        EXPECT_EQ(units.at("320100/9"), (TUnitRow{"320000", "南京", "111", "", "320100@x", 0})) << c.name;
        EXPECT_EQ(units.at("320100/0").Tel, "555") << c.name;
    }
    // Stopped after two records, two units were written.
    auto list = MakeList(dir.Str() + "stopped/userlist.Dbf", "320000", {});
    int steps = 0;
    // With default options the callback allows two records and stops on the third call. Two units
    // are written, which makes three with the root.
    EXPECT_EQ(ExtractUnits(*list, *info, "20241200", {}, [&] { return ++steps <= 2; }), 2);
    EXPECT_EQ(Units(*list).size(), 3u);
}

TEST_F(UnitSourcesTest, UpperCodesAreCarriedIntoTheChosenPeriods)
{
    auto list = MakeList(dir.Str() + "l/userlist.Dbf", "320000",
                         {{"320100", "9", "320000", "南京"},
                          {"320101", "0", "320100", "玄武"},
                          {"32A100", "9", "320000", "字母"},
                          {"320201", "0", "32A100", "字母下"},
                          {"329900", "0", "320100", "没有数据"}});
    // 320201's UPID differs only in case: it stays.
    auto info = MakeInfo({{"20241100", "320101", "0", "320000", "玄武", ""},
                          {"20241200", "320101", "0", "320000", "玄武", ""},
                          {"20241000", "320101", "0", "320000", "玄武", ""},
                          {"20241200", "320100", "9", "320000", "南京", ""},
                          {"20241200", "320201", "0", "32a100", "字母下", ""},
                          {"20241200", "320000", "9", "xx", "根", ""}});
    // Two records change: 320101 in 20241100 and in 20241200, each from 320000 to 320100. 320100/9
    // already matches, 320201 counts as equal despite the case, 329900 has no record, and the root
    // is skipped.
    EXPECT_EQ(CarryUpidsIntoInfoTable(*list, *info, {"20241100", "20241200"}, "320000"), 2);
    EXPECT_EQ(InfoUpid(*info, "20241100", "320101", "0"), "320100");
    EXPECT_EQ(InfoUpid(*info, "20241200", "320101", "0"), "320100");
    EXPECT_EQ(InfoUpid(*info, "20241000", "320101", "0"), "320000");  // a period not chosen
    EXPECT_EQ(InfoUpid(*info, "20241200", "320000", "9"), "xx");      // the root is left alone
    EXPECT_EQ(InfoUpid(*info, "20241200", "320201", "0"), "32a100");
    // Once carried, nothing more changes.
    EXPECT_EQ(CarryUpidsIntoInfoTable(*list, *info, {"20241100", "20241200"}, "320000"), 0);
}

}  // namespace
}  // namespace qs::units
