// The two text forms of update scripts, the registry paths of their headers, the completeness rule and
// the script files of task folders.
#include "units/scripts/TaskScripts.h"
#include "units/scripts/Texts.h"
#include "units/scripts/UpdateScript.h"

#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/folder/TaskRegMgr.h"
#include "tests/support/TempDir.h"
#include "tests/units/scripts/ScriptDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qs::units::scripts::test {
namespace {

namespace stdfs = std::filesystem;

// Tests the two text forms of update scripts, where their headers' paths come from, the
// completeness rules, cell type families, cancelled edits and the script files kept in task
// folders. The written form is built through the model by BuildGoldenScript, and its exact bytes
// are compared with a golden file read from QS_TEST_DATA_DIR. The head form is built by HeadForm,
// which encodes it as GBK before loading. Each test gets its own temporary folder and App.
// TaskScriptsTest also registers both tasks of the golden header under old/ and new/ before any
// script is installed.
std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the CRLF line ends byte for byte, which the exact comparison with
    // SaveToStream output needs.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The golden file is read again on every call, so tests can write copies of it or edit them
// without sharing state.
std::string Golden() { return ReadFile(std::string(QS_TEST_DATA_DIR) + "/written.script"); }

// The script of the golden file, built through the model.
void BuildGoldenScript(TUpdateScript& script)
{
    // The fields go source GUID, main version, caption and path, then the same four for the
    // destination; the two paths are written but not read back (see the end of the first test).
    script.Header = {"{S-GUID}", "{S-MAJOR}", "Old tax", "/nowhere/old/",
                     "{D-GUID}", "{D-MAJOR}", "New tax", "/nowhere/new/"};
    script.AddCouple("XXB", "XXB", "xxb", "xxb");
    TReportCouple* b1 = script.AddCouple("B1", "B1", "basic", "basic");
    // A second couple on an existing destination report returns nullptr and becomes that couple's
    // further source, which Dump shows as "[B2 ...]".
    EXPECT_EQ(script.AddCouple("B2", "B1", "basic", "basic"), nullptr);  // a further source of B1
    b1->MapField("B1", "F1", "F1");
    // MapFormula stores the expression with a leading "=", and that is how Dump tells a formula
    // from a plain field.
    b1->MapFormula("B1", "IF(B1>0,\"yes\",\"no\")", "F2");
    b1->MapFormula("B2", "B2->C3>=1", "F3");
    b1->MapField("B2", "F9", "F4");
    script.BbqCopyType = 2;
    // Each pair is a tab-separated old and new period on one CRLF-ended line.
    script.BbqPairs = "2024----\t2025----\r\n2023----\t2024----\r\n";
    script.UserCopyType = 1;
    script.FilterFormula = "B1>100";
    script.UseridFormula = "USERID+\"X\"";
}

class ScriptFormsTest : public ::testing::Test {
protected:
    qs::test::TempDir dir;
    App app;
};

TEST_F(ScriptFormsTest, WrittenFormMatchesTheGoldenFileAndReadsBackTheSame)
{
    TUpdateScript script;
    BuildGoldenScript(script);
    lib::TMemoryStream out;
    script.SaveToStream(out);
    // The comparison is byte for byte: the order of sections and fields, the separators and the
    // line ends all count.
    EXPECT_EQ(out.Bytes(), Golden());

    TUpdateScript back;
    lib::TMemoryStream in(Golden());
    back.LoadFromStream(in);
    EXPECT_EQ(Dump(back), Dump(script));
    // On load the standard cells are added by themselves: six on the information report's source
    // and three on B1's first source, but none on the further source B2.
    EXPECT_EQ(
        Dump(back),
        "XXB(xxb): [XXB BTYPE>BTYPE OPTION>OPTION SHTAG>SHTAG USERID>USERID UPID>UPID USERNAME>USERNAME]\n"
        "B1(basic): [B1 BTYPE>BTYPE OPTION>OPTION SHTAG>SHTAG F1>F1 =IF(B1>0,\"yes\",\"no\")>F2]"
        " [B2 =B2->C3>=1>F3 F9>F4]\n");
    EXPECT_EQ(back.BbqCopyType, 2);
    // The pair text gains the empty line written before the end tag.
    EXPECT_EQ(back.BbqPairs, script.BbqPairs + "\r\n");
    EXPECT_EQ(back.UserCopyType, 1);
    EXPECT_EQ(back.FilterFormula, script.FilterFormula);
    EXPECT_EQ(back.UseridFormula, script.UseridFormula);
    EXPECT_EQ(back.Header.SrcGuid, "{S-GUID}");
    EXPECT_EQ(back.Header.DstMajorVersion, "{D-MAJOR}");
    EXPECT_EQ(back.Header.DstCaption, "New tax");
    // The written paths are never read: neither task is registered here.
    EXPECT_EQ(back.Header.SrcPath, "");
    EXPECT_EQ(back.Header.DstPath, "");
}

TEST_F(ScriptFormsTest, HeaderPathsComeFromTheTaskRegistry)
{
    // Only the destination task is registered, so only DstPath can be resolved; it is the folder
    // of TASK.PRJ with a trailing slash.
    api::GetRpTaskRegMgr().RegisterTask("{D-GUID}", "{D-MAJOR}", "1", "New tax", dir.Str() + "new/TASK.PRJ");
    const std::string file = dir.Str() + "a.script";
    std::ofstream(file, std::ios::binary) << Golden();
    TUpdateScriptHeader header;
    ReadScriptHeader(file, header);
    EXPECT_EQ(header.DstPath, dir.Str() + "new/");
    EXPECT_EQ(header.SrcPath, "");
    EXPECT_EQ(header.SrcCaption, "Old tax");
}

TEST_F(ScriptFormsTest, PeriodAndUnitPairsOfTypeTwoTravelAsWritten)
{
    TUpdateScript script;
    // With copy type 0 no period pairs are written, so BbqPairs reads back empty while the type 2
    // unit pairs travel.
    script.BbqCopyType = 0;
    script.UserCopyType = 2;
    script.UserPairs = "A1,0\tB1,0\r\nA2,9\tB2,9\r\n";
    lib::TMemoryStream out;
    script.SaveToStream(out);
    TUpdateScript back;
    lib::TMemoryStream in(out.Bytes());
    back.LoadFromStream(in);
    EXPECT_EQ(back.BbqCopyType, 0);
    EXPECT_EQ(back.BbqPairs, "");
    EXPECT_EQ(back.UserCopyType, 2);
    // As with the period pairs, an empty line is added before the end tag.
    EXPECT_EQ(back.UserPairs, script.UserPairs + "\r\n");
}

TEST_F(ScriptFormsTest, DamagedWrittenFormsAreRefusedWithTheirTexts)
{
    // The head declares srcRptCount=2 but gives only one source, so each case damages or leaves
    // out the second one.
    const std::string head =
        "<script>\r\n<report>\r\ndestrpt=B1;type=basic;srcRptCount=2\r\nsrcrpt=B1\r\nF1>F1,\r\n";
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"second source missing", head + "</report>\r\n", texts::kBadDefinition},
        {"empty cell line", head + "srcrpt=B2\r\n\r\n", texts::kBadDefinition},
        {"file ends in a source", head + "srcrpt=B2\r\n", texts::kBadDefinition},
        {"no end of script", "<script>\r\n<bbq>\r\ncopytype=0\r\n</bbq>\r\n", "Eof!"},
    };
    for (const Case& c : cases) {
        TUpdateScript script;
        lib::TMemoryStream in(c.text);
        try {
            script.LoadFromStream(in);
            // This is reached only when LoadFromStream returns without throwing.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.name;
        }
    }
}

std::string HeadForm(const std::string& id, const std::string& body)
{
    // Encoding to GBK means the Chinese captions check decoding on load, not just copying bytes.
    return enc::Utf8ToGbk(
        "<head>\r\nID=" + id +
        "\r\nsrc.guid={S}\r\nsrc.majorVersion={SM}\r\nsrc.caption=旧任务\r\ndst.guid={D}\r\n"
        "dst.majorVersion={DM}\r\ndst.caption=新任务\r\n</head>\r\n" +
        body);
}

TEST_F(ScriptFormsTest, HeadFormIsReadWithItsSections)
{
    // The unknown <extra> section is skipped. Each line in <src> is the destination field, a tab,
    // then the source expression, so "F2\tF7" maps F7 to F2.
    const std::string body =
        "<extra a=1>\r\nwhatever\r\n</extra>\r\n"
        "<script>\r\n"
        "<dst name=XXB type=xxb>\r\n<src "
        "name=XXB>\r\nUSERID\tUSERID\r\nUSERNAME\t=LEFT(USERNAME,4)\r\n</src>\r\n</dst>\r\n"
        "<dst name=B1 type=basic>\r\n<src name=B1>\r\nF1\tF1\r\n</src>\r\n<src "
        "name=B2>\r\nF2\tF7\r\n</src>\r\n</dst>\r\n"
        "</script>\r\n"
        "<bbq copytype=2>\r\n2024----\t2025----\r\n</bbq>\r\n"
        "<user copytype=1;filterzh=B1>\\u20100;useridzh=USERID+\"\\\\1\">\r\n</user>\r\n";
    TUpdateScript script;
    lib::TMemoryStream in(HeadForm(texts::kHeadFormId, body));
    script.LoadFromStream(in);
    EXPECT_EQ(Dump(script),
              "XXB(xxb): [XXB USERID>USERID =LEFT(USERNAME,4)>USERNAME]\n"
              "B1(basic): [B1 F1>F1] [B2 F7>F2]\n");
    EXPECT_EQ(script.Header.SrcCaption, "旧任务");
    EXPECT_EQ(script.Header.DstMajorVersion, "{DM}");
    EXPECT_EQ(script.BbqCopyType, 2);
    EXPECT_EQ(script.BbqPairs, "2024----\t2025----\r\n");
    EXPECT_EQ(script.UserCopyType, 1);
    EXPECT_EQ(script.FilterFormula, "B1> 100");
    EXPECT_EQ(script.UseridFormula, "USERID+\"\\1\"");
}

TEST_F(ScriptFormsTest, HeadFormWithAnIdOffByOneCharacterIsRefused)
{
    std::string id = texts::kHeadFormId;
    // Changing the character at index 5 to another letter gives an ID that is off by exactly one
    // character; the empty ID is tried as well.
    id[5] = id[5] == 'A' ? 'B' : 'A';
    for (const std::string& wrong : {id, std::string()}) {
        TUpdateScript script;
        lib::TMemoryStream in(HeadForm(wrong, "<script>\r\n</script>\r\n"));
        try {
            script.LoadFromStream(in);
            ADD_FAILURE() << "accepted " << wrong;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), texts::kNotAScript);
        }
        const std::string file = dir.Str() + "bad.script";
        // A header with no body is enough for TryReadScriptHeader to check the ID, and it reports
        // the refusal as false instead of throwing.
        std::ofstream(file, std::ios::binary) << HeadForm(wrong, "");
        TUpdateScriptHeader header;
        EXPECT_FALSE(TryReadScriptHeader(file, header));
    }
}

TEST_F(ScriptFormsTest, HeadFormWithADamagedSourceLoadsTheRest)
{
    // B1's source has no </src>, and B3's source is cut off by a nested <src>. Both couples are
    // dropped, while B2, XXB and the <bbq> section after them still load in file order.
    const std::string body =
        "<script>\r\n"
        "<dst name=B1 type=basic>\r\n<src name=B1>\r\nF1\tF1\r\n</dst>\r\n"
        "<dst name=B2 type=basic>\r\n<src name=B2>\r\nF2\tF2\r\n</src>\r\n</dst>\r\n"
        "<dst name=B3 type=basic>\r\n<src name=B3>\r\nF3\tF3\r\n<src name=B4>\r\n</src>\r\n</dst>\r\n"
        "<dst name=XXB type=xxb>\r\n<src name=XXB>\r\nUSERID\tUSERID\r\n</src>\r\n</dst>\r\n"
        "</script>\r\n<bbq copytype=1>\r\n</bbq>\r\n";
    TUpdateScript script;
    lib::TMemoryStream in(HeadForm(texts::kHeadFormId, body));
    script.LoadFromStream(in);
    EXPECT_EQ(Dump(script), "B2(basic): [B2 F2>F2]\nXXB(xxb): [XXB USERID>USERID]\n");
    EXPECT_EQ(script.BbqCopyType, 1);
}

TEST_F(ScriptFormsTest, CompletenessAndEnoughCellsFollowTheCoupleTypes)
{
    TUpdateScript script;
    TReportCouple* basic = script.AddCouple("B1", "B1", "basic", "basic");
    // A script counts as complete only once it has an information report (xxb) couple.
    EXPECT_FALSE(script.IsComplete()) << "no information report couple";
    TReportCouple* xxb = script.AddCouple("XXB", "XXB", "xxb", "xxb");
    EXPECT_TRUE(script.IsComplete());
    // The first source's standard cells are not enough for a basic report, but completeness does not test
    // the first source.
    EXPECT_FALSE(basic->Sources[0]->HasEnoughCells());
    basic->MapField("B1", "F1", "F1");
    EXPECT_TRUE(basic->Sources[0]->HasEnoughCells());
    EXPECT_TRUE(xxb->Sources[0]->HasEnoughCells());
    // A further source needs one cell of its own.
    script.AddCouple("B2", "B1", "basic", "basic");
    // The new source B2 has no cell of its own yet, which makes the whole script incomplete.
    EXPECT_FALSE(script.IsComplete());
    basic->MapField("B2", "F5", "F2");
    EXPECT_TRUE(script.IsComplete());
    // Without USERID the information report's couple is incomplete.
    xxb->UnmapDest("USERID");
    EXPECT_FALSE(script.IsComplete());
    // Types must match, and a source is added only once.
    EXPECT_THROW(script.AddCouple("P1", "B3", "basic", "planar"), Exception);
    try {
        // Adding B2 to B1 a second time is refused with its own message and is not treated as a
        // further source.
        script.AddCouple("B2", "B1", "basic", "basic");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), texts::kSameCoupleExists);
    }
}

TEST_F(ScriptFormsTest, CellTypesAreCompatibleWithinTheirFamilies)
{
    struct Case {
        char a, b;
        bool compatible;
    } cases[] = {{'N', 'N', true},  {'I', 'N', true},  {'N', 'I', true},  {'C', 'M', true},
                 {'M', 'C', true},  {'C', 'N', false}, {'D', 'C', false}, {'L', 'L', true},
                 {'I', 'C', false}, {'D', 'T', false}};
    for (const Case& c : cases) EXPECT_EQ(IsCompatibleCellType(c.a, c.b), c.compatible) << c.a << c.b;
}

TEST_F(ScriptFormsTest, CancelledEditRestoresTheCouple)
{
    TUpdateScript script;
    TReportCouple* couple = script.AddCouple("B1", "B1", "basic", "basic");
    couple->MapField("B1", "F1", "F1");
    const std::string before = Dump(script);
    // The clone has to be a separate copy, because the edits below go through the live couple and
    // must not reach it.
    auto copy = script.CloneCouple("B1");
    couple->MapField("B1", "F2", "F3");
    couple->UnmapDest("F1");
    script.FindCouple("B1")->AddSource("B9");
    ASSERT_NE(Dump(script), before);
    // Restoring also removes the source B9 that was added after the clone, not just the changed
    // cells.
    script.RestoreCouple("B1", *copy);
    EXPECT_EQ(Dump(script), before);
}

class TaskScriptsTest : public ScriptFormsTest {
protected:
    TaskScriptsTest()
    {
        // Both tasks of the golden header are registered, so the headers of installed scripts
        // resolve to old/ and new/.
        api::GetRpTaskRegMgr().RegisterTask("{S-GUID}", "{S-MAJOR}", "1", "Old tax",
                                            dir.Str() + "old/TASK.PRJ");
        api::GetRpTaskRegMgr().RegisterTask("{D-GUID}", "{D-MAJOR}", "1", "New tax",
                                            dir.Str() + "new/TASK.PRJ");
        stdfs::create_directories(dir.Str() + "old");
        stdfs::create_directories(dir.Str() + "new");
    }

    std::string WriteScript(const std::string& name, const std::string& text)
    {
        const std::string file = dir.Str() + name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        // ListScriptFiles gives full paths; only the file names are kept so the tests do not
        // depend on the temporary folder.
        for (const std::string& f : ListScriptFiles(folder))
            names.push_back(stdfs::path(f).filename().string());
        return names;
    }
};

TEST_F(TaskScriptsTest, InstallingTwiceLeavesOneFilePerFolderAndDeletingRemovesBoth)
{
    const std::string file = WriteScript("in.script", Golden());
    // Installing the same script twice still leaves a single file in each folder.
    TTaskScripts::InstallScript(file);
    TTaskScripts::InstallScript(file);
    // The source-side copy goes in the new task's "source" folder under the source main version,
    // and the dest-side copy goes in the old task's "dest" folder under the destination main
    // version.
    const std::string src = ScriptFolder(dir.Str() + "new", "source");
    const std::string dst = ScriptFolder(dir.Str() + "old", "dest");
    EXPECT_EQ(Names(src), std::vector<std::string>{"{S-MAJOR}.script"});
    EXPECT_EQ(Names(dst), std::vector<std::string>{"{D-MAJOR}.script"});
    EXPECT_EQ(ReadFile(src + "{S-MAJOR}.script"), Golden());

    TTaskScripts scripts;
    scripts.Load(dir.Str() + "new");
    ASSERT_EQ(scripts.SourceCount(), 1);
    EXPECT_EQ(scripts.DestCount(), 0);
    EXPECT_TRUE(scripts.HasSourceScript("{S-GUID}", "{S-MAJOR}"));
    // The main version is matched with its case, so "{s-major}" finds nothing.
    EXPECT_FALSE(scripts.HasSourceScript("{S-GUID}", "{s-major}"));
    // SrcPath is not stored in the file; it is filled in from the registry when the folder is
    // loaded.
    EXPECT_EQ(scripts.GetSourceHeader(0).SrcPath, dir.Str() + "old/");

    // Deleting by index removes the copy in each of the two task folders, not just the listed one.
    scripts.DeleteSourceScript(0);
    EXPECT_EQ(scripts.SourceCount(), 0);
    EXPECT_TRUE(Names(src).empty());
    EXPECT_TRUE(Names(dst).empty());
}

TEST_F(TaskScriptsTest, ATakenNameGetsTheNextNumberAndUnreadableFilesAreLeftOut)
{
    const std::string src = ScriptFolder(dir.Str() + "new", "source");
    stdfs::create_directories(src);
    // A file of that name that is no script of this pair stays.
    WriteScript("new/_Resource/source/{S-MAJOR}.script", "rubbish");
    TTaskScripts::InstallScript(WriteScript("in.script", Golden()));
    // The taken name makes the install append a number, starting at 0.
    EXPECT_EQ(Names(src), (std::vector<std::string>{"{S-MAJOR}.script", "{S-MAJOR}0.script"}));
    TTaskScripts scripts;
    scripts.Load(dir.Str() + "new");
    ASSERT_EQ(scripts.SourceCount(), 1);
    EXPECT_EQ(stdfs::path(scripts.SourceFiles[0]).filename().string(), "{S-MAJOR}0.script");
}

TEST_F(TaskScriptsTest, AMainVersionThatIsNoFileNameIsRefusedBeforeAnythingIsWritten)
{
    // Each value either holds a path separator or is "..", so as a file name it would point
    // outside the script folder.
    for (const std::string& major : {std::string("../../evil"), std::string("a/b"), std::string("..")}) {
        api::GetRpTaskRegMgr().RegisterTask("{S-GUID}", major, "1", "Old tax", dir.Str() + "old/TASK.PRJ");
        std::string text = Golden();
        // 9 is the length of "{S-MAJOR}", so only the first occurrence, the source main version in
        // the header, is replaced.
        text.replace(text.find("{S-MAJOR}"), 9, major);
        EXPECT_THROW(TTaskScripts::InstallScript(WriteScript("in.script", text)), Exception) << major;
        // The refusal has to come before any folder is created, so neither task's _Resource folder
        // exists afterwards.
        EXPECT_FALSE(stdfs::exists(dir.Str() + "new/_Resource")) << major;
        EXPECT_FALSE(stdfs::exists(dir.Str() + "old/_Resource")) << major;
        EXPECT_FALSE(stdfs::exists(dir.Str() + "evil.script"));
    }
}

}  // namespace
}  // namespace qs::units::scripts::test
