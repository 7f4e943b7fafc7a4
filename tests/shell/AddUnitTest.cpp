/*
 * Checks how a new unit code is entered: segment texts are joined into a code and name, and
 * code-format lines are parsed. `CheckNewUnit` refusals are tested against a small DQ code
 * dictionary, length limits, existing units and the code audit, along with the format description
 * and offering units from the unit list. The `NewUnit` fixture registers the task, writes the
 * dictionary file and sets a two-segment format before each test. `Check` reports the last message
 * the scripted UI received, or "" when none appeared.
 */
#include "shell/AddUnit.h"

#include "formula/Install.h"
#include "lib/AuditItem.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/RegInfo.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qs::shell {
namespace {

// A single text splits at its space into code and name. With several segments, each contributes
// the part before its space and no name is kept. For example, "3701 济南" and "01" give "370101"; an
// empty first segment leaves just "01".
TEST(AddUnitCode, SegmentsJoinAndOnlyASingleSegmentCarriesAName)
{
    struct Case {
        std::vector<std::string> texts;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {{"370101 某某公司"}, "370101", "某某公司"},
        {{"3701 济南", "01"}, "370101", ""},
        {{"", "01"}, "01", ""},
        {{"370101"}, "370101", ""},
    };
    for (const Case& c : cases) {
        std::string code, name;
        JoinSegments(c.texts, code, name);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(name, c.name);
    }
}

// Fields are separated by \x02: width, description, then group. A width that is not a number,
// zero, or missing gives 20 and counts as not given, and the group is empty unless a third field
// is present.
TEST(AddUnitCode, SegmentLinesOfTheCodeFormat)
{
    struct Case {
        const char* line;
        int width;
        bool given;
        const char* group;
    };
    const Case cases[] = {
        {"6\x02地区\x02"
         "DQ",
         6, true, "DQ"},
        {"x\x02顺序号\x02", 20, false, ""},
        {"0\x02校验", 18, false, ""},
        {"", 20, false, ""},
    };
    for (const Case& c : cases) {
        const TCodeSegment s = ParseCodeSegment(c.line);
        EXPECT_EQ(s.Width, c.width) << c.line;
        EXPECT_EQ(s.WidthGiven, c.given) << c.line;
        EXPECT_EQ(s.Group, c.group) << c.line;
    }
}

// The sample task, registered as "370000", with a code group DQ (provinces and their cities) and a code
// format of a four-character DQ segment and a two-character sequence number.
class NewUnit : public ::testing::Test {
protected:
    // Order matters. The DQ.COD file is written in GBK with CRLF line ends into the task's
    // resource folder, and the code dictionary is reloaded from that folder only after the file is
    // closed, so it reads the complete file. The format is set last, so every check in the tests
    // sees both.
    NewUnit()
    {
        scripted = &test::InstallScriptedUi();
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample/");
        task.RegInfo->UserId = "370000";
        std::ofstream cod(task.GetResourcePath() + "/DQ.COD", std::ios::binary);
        for (const char* line : {"2\t2", "37\t山东", "3701\t济南", "3702\t青岛"})
            cod << enc::Utf8ToGbk(line) << "\r\n";
        cod.close();
        task.CodeDictionary->LoadFromFolder(task.GetResourcePath() + "/");
        // The literal is split after \x02 because D is a hex digit and would otherwise be read
        // into the escape.
        task.UseridFormat = {
            "4\x02地区\x02"
            "DQ",
            "2\x02序号\x02"};
        task.CurrentBbq = sample.Periods[0];
    }
    // The refusal shown, or "" when the unit was accepted.
    std::string Check(const std::vector<std::string>& texts, bool ignoreExisting = false,
                      TNewUnit* out = nullptr)
    {
        // `CheckNewUnit` must return true exactly when it showed no message. The count taken
        // before the call separates this call's message from earlier ones.
        TNewUnit unit;
        const std::size_t before = scripted->Messages().size();
        const bool ok = CheckNewUnit(task, texts, false, ignoreExisting, unit);
        if (out) *out = unit;
        const std::vector<std::string> messages = scripted->Messages();
        EXPECT_EQ(ok, messages.size() == before);
        return messages.size() > before ? messages.back() : std::string();
    }

    App app;
    test::TempDir dir;
    api::TTask task;
    sample::TSampleTask sample;
    test::ScriptedUi* scripted = nullptr;
};

// "3799" is missing from the dictionary. "37" is in the group but shorter than the four-character
// segment. The sequence segment has no group, so "1" passes. Without a format, 18 characters pass
// and 19 are refused.
TEST_F(NewUnit, CodeChecks)
{
    EXPECT_EQ(Check({"", ""}), "请输入报表户代码！");
    EXPECT_EQ(Check({"3799", "01"}), "代码\"3799\"不存在！");
    EXPECT_EQ(Check({"37", "01"}), "代码\"37\"长度不够！");  // in the group, not of the segment's width
    EXPECT_EQ(Check({"3701", "1"}), "");                     // a segment without a group is not checked
    task.UseridFormat.clear();
    EXPECT_EQ(Check({"123456789012345678"}), "");
    EXPECT_EQ(Check({"1234567890123456789"}), "报表户代码的长度不能超过18位！");
}

TEST_F(NewUnit, AnExistingUnitOfThePeriodIsRefusedUnlessAsked)
{
    task.UseridFormat.clear();
    const sample::TSampleUnit& unit = sample.Units[1];
    EXPECT_EQ(Check({unit.UserId}), "您输入的用户已经存在！");
    TNewUnit found;
    EXPECT_EQ(Check({unit.UserId}, true, &found), "");
    // The unit list knows it: its upper code comes from there.
    EXPECT_EQ(found.UpId, unit.Upid);
    EXPECT_EQ(found.Kind, "0");
    // A code absent from the unit list takes the registered unit "370000" as its upper code, as
    // the properties string shows. That string holds the code, the empty name, the upper code and
    // the kind, joined by CRLF.
    EXPECT_EQ(Check({"370188"}, false, &found), "");
    EXPECT_EQ(found.UpId, "370000");  // a new unit goes under the registered unit
    EXPECT_EQ(NewUnitProperties(found), "userid=370188\r\nusername=\r\nupid=370000\r\nbtype=0");
}

// The audit expression requires six characters, so "3701" is refused with the audit note in the
// message. Once `WarnOnly` is set, the same note becomes a question, and the scripted Yes answer
// lets the check pass.
TEST_F(NewUnit, TheUnitCodeAuditRefusesOrAsks)
{
    task.UseridFormat.clear();
    task.UserCodeAudit = std::make_unique<lib::TAuditItem>();
    task.UserCodeAudit->Zz = "LEN(@Id)=6";
    task.UserCodeAudit->Note = "代码应为6位";
    EXPECT_NE(Check({"3701"}).find("代码应为6位"), std::string::npos);
    task.UserCodeAudit->WarnOnly = true;
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    TNewUnit unit;
    EXPECT_TRUE(CheckNewUnit(task, {"3701"}, false, false, unit));
    EXPECT_EQ(scripted->Messages().back(), "代码应为6位\r\n是否仍然要新增此户?");
}

TEST_F(NewUnit, TheCodeFormatIsDescribedSegmentBySegment)
{
    EXPECT_EQ(CodeFormatDescription(task),
              "第1段，4位，对应代码组:DQ\r\n说明:地区\r\n\r\n第2段，2位说明:序号\r\n\r\n");
    // A segment with neither description nor group produces an empty description.
    task.UseridFormat = {"4\x02\x02"};
    EXPECT_EQ(CodeFormatDescription(task), "");
}

// Registered as "370000", no units are offered. Registered as unit 0, whose subordinates are in
// the sample's unit list, some are.
TEST_F(NewUnit, UnitsUnderTheRegisteredUnitAreOfferedFromTheUnitList)
{
    EXPECT_FALSE(AddUnitFromUnitList(task));
    task.RegInfo->UserId = sample.Units[0].UserId;
    EXPECT_TRUE(AddUnitFromUnitList(task));
}

}  // namespace
}  // namespace qs::shell
