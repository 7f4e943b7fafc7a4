/*
 * Checks the two mark detail names in two cases: the built-in defaults, and a MarkConfig.cfg in
 * the folder that QUILLSTACK_HOME names, where only the keys it sets override the defaults. Both
 * accessors share one config map. With no workbook hub installed, there is no task book, and the
 * printing flag is only what SetPrintingFlag last set.
 */
#include "share/api/seams/WorkbookSeam.h"

#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qs::api {
namespace {

// The program folder of a test: QUILLSTACK_HOME points at a fresh folder for the test's lifetime.
class ProgramFolder {
public:
    // The temp folder member is built before this body runs, so the variable names an existing
    // folder; the final 1 overwrites any earlier value.
    ProgramFolder() { setenv("QUILLSTACK_HOME", m_dir.Path().c_str(), 1); }
    // Unsetting the variable keeps later tests from reading this folder once it is deleted.
    ~ProgramFolder() { unsetenv("QUILLSTACK_HOME"); }
    const test::TempDir& Dir() const { return m_dir; }

private:
    test::TempDir m_dir;
};

TEST(Workbook, MarkNamesFromTheConfigurationBesideTheProgram)
{
    ProgramFolder home;
    {
        // This App is made while the folder holds no config file, so both names are the defaults;
        // the inner scope ends it before the file is written.
        App app;
        EXPECT_EQ(GetQmarkDetailName(), "是否修改过");
        EXPECT_EQ(GetSmarkDetailName(), "是否参与BI分析");
    }
    home.Dir().WriteFile("MarkConfig.cfg", enc::Utf8ToGbk("qmark=改过\r\n"));  // GBK on disk
    // A new App reads the file; it sets only qmark, so the BI mark name keeps its default.
    App app;
    EXPECT_EQ(GetQmarkDetailName(), "改过");
    EXPECT_EQ(GetSmarkDetailName(), "是否参与BI分析");
    EXPECT_EQ(GetMarkConfig().GetModifiedMarkName(), "改过");
    EXPECT_EQ(GetMarkConfig().GetBIMarkName(), "是否参与BI分析");
    EXPECT_EQ(&GetMarkCellDetailConfig(), &GetMarkConfig());  // one map, made once
}

TEST(Workbook, NoHubMeansNoSheetsAndPrintingIsOff)
{
    // Before any App exists there is no seam, no task book and no printing.
    EXPECT_FALSE(SeamInstalled<IWorkbookSeam>());
    EXPECT_EQ(TaskBook(), nullptr);
    EXPECT_FALSE(PrintingFlag());
    App app;
    EXPECT_EQ(TaskBook(), nullptr);
    SetPrintingFlag(true);
    EXPECT_TRUE(PrintingFlag());
    SetPrintingFlag(false);
    EXPECT_FALSE(PrintingFlag());
}

}  // namespace
}  // namespace qs::api
