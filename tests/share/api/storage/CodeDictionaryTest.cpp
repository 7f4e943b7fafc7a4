/*
 * Loads code groups from a folder of .COD, .JXW and .DCD files and checks what can be done with
 * them. The checks cover the names it lists, sorted without regard to case; lookups by group name
 * that ignore case and return the same table when asked again; a .JXW table chosen over a .COD
 * table of the same name; and errors for missing groups. A group named only in a .DCD list loads
 * empty but takes its options from a .CO$ file, and leaves no .BUFFDCD file behind. Names that
 * climb out of the folder are refused. An evaluator set on the dictionary reaches tables loaded
 * before and after it was set.
 */
#include "share/api/storage/CodeDictionary.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs::api {
namespace {

class CodeDictionaryTest : public ::testing::Test {
protected:
    // Files are written as GBK, so the loader reads them in the encoding it finds on disk.
    void Write(const std::string& name, const std::string& text) const
    {
        m_dir.WriteFile(name, enc::Utf8ToGbk(text));
    }

    App m_app;
    test::TempDir m_dir;
    TCodeDictionary m_dict;
};

TEST_F(CodeDictionaryTest, ListsGroupsOfAllFileKindsSorted)
{
    Write("行业.COD", "2\t2\r\n01\t农业\r\n0101\t水稻\r\n");
    Write("A.COD", "2\r\n01\tcod\r\n");
    Write("a.jxw", "01\tjxw\r\n\t0101\tchild\r\n");
    // Only lines with a name= entry add a group, so this list gives the groups "税种" and "Banks";
    // the empty line and "noname=1" add nothing.
    Write("server.dcd", "other=1;name=税种;x=y\r\n\r\nname=Banks\r\nnoname=1\r\n");
    // A .txt file is not a group file, so "Nope" is not listed.
    Write("notes.txt", "name=Nope\r\n");
    m_dict.LoadFromFolder(m_dir.Path().string());
    const auto names = m_dict.GetCodeNames();
    // Five names in all: "行业", "A" from the .COD, "a" from the .jxw, and the two groups from the
    // .dcd list.
    ASSERT_EQ(names.size(), 5u);
    // A appears for its .COD and its .JXW.
    EXPECT_EQ(
        std::count_if(names.begin(), names.end(), [](const std::string& n) { return enc::SameText(n, "A"); }),
        2);
    for (const char* n : {"行业", "税种", "Banks"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
        return enc::CompareText(x, y) < 0;
    }));

    // .JXW wins over .COD.
    TCode* a = m_dict.GetCode("a", true);
    ASSERT_NE(a, nullptr);
    // The table comes from a.jxw, whose child line is indented, and not from A.COD.
    EXPECT_TRUE(a->IsIndented());
    EXPECT_EQ(a->GetCodeField("01", 0), "jxw");
    EXPECT_TRUE(m_dict.IsHierarchicalGroup("A"));

    // Different case finds the group; the same table comes back.
    TCode* trade = m_dict.GetCode("行业", true);
    ASSERT_NE(trade, nullptr);
    // Two codes, 01 and 0101, so only 01 is a top code in the checks below.
    EXPECT_EQ(trade->GetCount(), 2);
    EXPECT_EQ(m_dict.GetCode("行业", true), trade);
    EXPECT_TRUE(m_dict.IsTopCode("行业", "01"));
    EXPECT_FALSE(m_dict.IsTopCode("行业", "0101"));
}

TEST_F(CodeDictionaryTest, TheQuickRepeatIsByTheNameAsked)
{
    // A table names itself after its file up to the first ".": both of these tables are called "v1".
    Write("v1.2.COD", "2\r\n01\tdotted\r\n");
    Write("v1.3.COD", "2\r\n01\tother\r\n");
    m_dict.LoadFromFolder(m_dir.Path().string());
    TCode* dotted = m_dict.GetCode("v1.2", true);
    ASSERT_NE(dotted, nullptr);
    EXPECT_EQ(m_dict.GetCode("v1.2", true), dotted);
    // The table names itself "v1", but nothing is found under "v1": repeat lookups are keyed by
    // the name that was asked for.
    EXPECT_EQ(m_dict.FindCode("v1"), nullptr);
    // Asking for "v1.3" loads that file's table rather than returning the "v1" table already
    // loaded.
    EXPECT_EQ(m_dict.GetCode("v1.3", true)->GetCodeField("01", 0), "other");
    EXPECT_EQ(m_dict.GetCode("V1.2", true), dotted);
    m_dict.Clear();
    // Clear empties the cache, so even a name found before is gone.
    EXPECT_EQ(m_dict.FindCode("V1.2"), nullptr);
}

TEST_F(CodeDictionaryTest, MissingGroups)
{
    m_dict.LoadFromFolder(m_dir.Path().string());
    EXPECT_EQ(m_dict.Count(), 0);
    EXPECT_EQ(m_dict.FindCode("X"), nullptr);
    // GetCode with true raises for an unknown group, with a message that includes the name asked
    // for.
    try {
        m_dict.GetCode("X", true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "没有找到代码组:X");
    }
    // An unknown group counts as hierarchical and not as flat.
    EXPECT_TRUE(m_dict.IsHierarchicalGroup("X"));
    EXPECT_FALSE(m_dict.IsFlatGroup("X"));
    EXPECT_FALSE(m_dict.IsTopCode("X", "01"));
}

TEST_F(CodeDictionaryTest, ServerGroupLoadsEmptyWithItsOptionsAndLeavesNoScratchFile)
{
    Write("list.DCD", "name=税种\r\n");
    Write("税种.CO$", "code.notshowtopcode=true\r\ncode.conditionhzexp=x\r\n");
    m_dict.LoadFromFolder(m_dir.Path().string());
    TCode* code = m_dict.GetCode("税种", true);
    ASSERT_NE(code, nullptr);
    // A group listed in the .DCD loads with no codes, but its options still come from its .CO$
    // file.
    EXPECT_EQ(code->GetCount(), 0);
    EXPECT_FALSE(code->ShowTopCode());
    EXPECT_EQ(code->GetOptions().conditionhzexp, "x");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "税种.BUFFDCD"));
}

TEST_F(CodeDictionaryTest, ServerGroupNamesCannotReachOutsideTheFolder)
{
    m_dir.WriteFile("outside.BUFFDCD", "keep");
    Write("res/list.DCD", "name=../outside\r\n");
    m_dict.LoadFromFolder((m_dir / "res").string());
    // A name containing ../ raises, and the file outside the folder keeps its contents.
    EXPECT_THROW(m_dict.GetCode("../outside", true), Exception);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "outside.BUFFDCD"));
}

TEST_F(CodeDictionaryTest, TablesGetTheTasksEvaluator)
{
    Write("G.COD", "2\r\n01\ta\r\n02\tb\r\n");
    Write("g.co$", "code.conditionhzexp=@code=\"01\"\r\n");  // found whatever its case
    m_dict.LoadFromFolder(m_dir.Path().string());
    TCode* early = m_dict.GetCode("G", true);  // loaded before the evaluator is set: gets it too
    // The evaluator answers "T" only for the expression "01=\"01\"", which is what the condition
    // @code="01" becomes for code 01.
    m_dict.SetOnEvaluate([](const std::string&, const std::string& exp) {
        return std::string(exp == "01=\"01\"" ? "T" : "F");
    });
    EXPECT_TRUE(early->CodeMeetsCondition("01", "R"));
    EXPECT_FALSE(early->CodeMeetsCondition("02", "R"));
    // Reloading the folder keeps the evaluator for the newly loaded tables.
    m_dict.LoadFromFolder(m_dir.Path().string());
    EXPECT_TRUE(m_dict.GetCode("G", true)->CodeMeetsCondition("01", "R"));
}

}  // namespace
}  // namespace qs::api
