// The unit-code format as the exchange code reads it, through the unit seam, and the bureau codes.
#include <gtest/gtest.h>

#include "formula/Install.h"
#include "lib/AuditItem.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "units/BureauCode.h"
#include "units/Install.h"
#include "units/UseridFormat.h"

namespace qs::units {
namespace {

TEST(UseridFormat, SegmentsAndTheModelsViewReadTheSameLines)
{
    App app;
    Install(app);
    api::TTask task;
    // Each line holds width, note and optional group, separated by \x02. The widths expected are
    // 6, 18 for "abc", 5 for "4.6" and 0 for "0".
    task.UseridFormat = {"6\x02省级代码\x02SF", "abc\x02顺序号", "4.6\x02x\x02G2", "0\x02z"};
    std::unique_ptr<api::IUseridFormat> made = Seam<api::IUnitSeam>().MakeUseridFormat(task);
    ASSERT_TRUE(made);
    // The seam's IUseridFormat view and the concrete TUseridFormat must give the same widths,
    // groups and notes.
    const auto& format = dynamic_cast<const TUseridFormat&>(*made);
    EXPECT_TRUE(made->IsDefined());
    EXPECT_EQ(format.SegmentCount(), 4);
    EXPECT_EQ(made->SectionCount(), 4);
    const int widths[] = {6, 18, 5, 0};
    const char* groups[] = {"SF", "", "G2", ""};
    const char* notes[] = {"省级代码", "顺序号", "x", "z"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(format.SegmentWidth(i), widths[i]) << i;
        EXPECT_EQ(made->SectionLength(i), widths[i]) << i;
        EXPECT_EQ(made->SectionCode(i), groups[i]) << i;
        EXPECT_EQ(format.SegmentGroup(i), groups[i]) << i;
        EXPECT_EQ(made->SectionNote(i), notes[i]) << i;
        EXPECT_FALSE(made->SectionHasCheckDigit(i));
    }
    EXPECT_EQ(format.FirstSegmentWidth(), 6);
    EXPECT_EQ(format.EmptyText(), "");
    // An empty format is not defined, and its first width falls back to 18.
    EXPECT_FALSE(TUseridFormat({}).IsDefined());
    EXPECT_EQ(TUseridFormat({}).FirstSegmentWidth(), 18);
}

TEST(UseridFormat, CodeKindsAndTheAuditsCompiledWithTheCodesQuoted)
{
    test::TempDir dir;
    App app;
    formula::Install(app);
    test::ScriptedUi& ui = test::InstallScriptedUi();
    sample::MakeShowcaseTask(dir.Str() + "showcase");
    api::TTask task;
    task.LoadFromFolder(dir.Str() + "showcase", true);
    // Only StreamBits 0 and 2 select code kinds 0 and 2. 5 and 7 select neither.
    for (int bits : {0, 2, 5, 7}) {
        task.StreamBits = static_cast<std::uint8_t>(bits);
        const TUseridFormat format(task);
        EXPECT_EQ(format.IsCodeKind0(), bits == 0) << bits;
        EXPECT_EQ(format.IsCodeKind2(), bits == 2) << bits;
    }
    // @ID, matched in any letter case, becomes the quoted text "@Id" and @UPID becomes "UpId".
    // This happens even inside a string literal, which leaves quotes next to each other.
    EXPECT_EQ(QuoteCodeMacros("LEN(@id)=6 .AND. @UPID<>\"@Ida\""),
              "LEN(\"@Id\")=6 .AND. \"UpId\"<>\"\"@Id\"a\"");

    const TUseridFormat none(task);
    // With no audit items and no register info, both compiled audits are empty.
    EXPECT_EQ(none.CompiledUseridAudit(), "");
    EXPECT_EQ(none.CompiledUpidAudit(), "");
    // Compiled, the codes are texts: "@Id" has three characters, "UpId" four.
    task.UserCodeAudit = std::make_unique<lib::TAuditItem>();
    task.UserCodeAudit->Zz = "LEN(@ID)=3";
    task.UpCodeAudit = std::make_unique<lib::TAuditItem>();
    task.UpCodeAudit->Zz = "LEN(@upid)=4";
    if (!task.RegInfo) task.RegInfo = std::make_unique<api::TRegisterInfo>();
    // CompiledBaseCondition returns the second element, "compiled", as it was given.
    task.RegInfo->BaseUserCondition = {"A1>0", "compiled"};
    const TUseridFormat format(task);
    api::TReport& xxb = *task.GetXxbReport();
    for (const std::string& compiled : {format.CompiledUseridAudit(), format.CompiledUpidAudit()}) {
        ASSERT_FALSE(compiled.empty());
        // Once compiled, LEN("@Id")=3 and LEN("UpId")=4 are both true when evaluated on the xxb
        // report.
        EXPECT_EQ(api::EvaluateCompiled(xxb, compiled), "TRUE");
    }
    EXPECT_EQ(format.CompiledBaseCondition(), "compiled");
    // A faulty formula compiles to nothing and is shown under the title of the code caption.
    task.UserCodeAudit->Zz = "LEN(@Id";
    EXPECT_EQ(TUseridFormat(task).CompiledUseridAudit(), "");
    ASSERT_FALSE(ui.History().empty());
    EXPECT_NE((ui.History().back().caption + ui.History().back().text).find("单位代码审核公式"),
              std::string::npos);
}

TEST(BureauCodes, PlanCitiesAndProvinces)
{
    struct Case {
        const char* code;
        bool planCity, province;
    };
    // Only six-digit codes qualify. 370200, 440300 and 210200 count as plan cities and as
    // provinces, 370000 as a province only, and 000000 as neither.
    const Case cases[] = {{"370200", true, true},  {"440300", true, true},   {"370201", false, false},
                          {"370000", false, true}, {"000000", false, false}, {"37000", false, false},
                          {"210200", true, true},  {"3702000", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlanCityBureauCode(c.code), c.planCity) << c.code;
        EXPECT_EQ(IsProvinceBureauCode(c.code), c.province) << c.code;
    }
}

}  // namespace
}  // namespace qs::units
