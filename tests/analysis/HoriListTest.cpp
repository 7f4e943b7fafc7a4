// Horizontal lists over three rows of a variable-length report of the showcase task: one block of columns
// per record, with or without the total block that sums them, and the blocks that cannot be repeated.
#include "analysis/HoriList.h"

#include <filesystem>

#include "analysis/Objects.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "tests/analysis/HoriFixture.h"
#include "tests/analysis/Showcase.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

using HoriListTest = test::HoriListOf<test::Showcase>;

TEST_F(HoriListTest, ThreeRecordsWithAndWithoutTheTotalBlock)
{
    for (const bool total : {true, false}) {
        SCOPED_TRACE(total);
        hori->NeedTotal = total;
        api::TReport* made = Seam<api::IAnalysisSeam>().BuildHorizontalList(*list);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(list->ResultReport, made);
        EXPECT_TRUE(made->Name.starts_with("sub_Hor")) << made->Name;
        EXPECT_EQ(task.FindReport(made->Name), made);
        EXPECT_EQ(list->ColCount, 2);  // the layout stays as it was
        const int first = total ? 2 : 1;
        ASSERT_EQ(made->ColCount, first + 3);
        const char* codes[] = {"A01", "A02", "A03"};
        const double amounts[] = {10, 25, 30};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(lib::Trim(DataAt(*made, 0, first + k)->Value), codes[k]);
            EXPECT_DOUBLE_EQ(Number(*made, 1, first + k), amounts[k]);
            EXPECT_TRUE(DataAt(*made, 1, first + k)->FormulaExp.Zz.empty());
        }
        // The captions stay in front of the blocks; every block keeps the layout's frame.
        EXPECT_EQ(made->GetCell(1, 0)->MainCell()->Text, "金额");
        EXPECT_EQ(made->ColWidths.size(), static_cast<std::size_t>(made->ColCount));
        api::TDataCell* sum = DataAt(*made, 1, 1);
        if (total) {
            EXPECT_EQ(lib::Trim(DataAt(*made, 0, 1)->Value), "合计");
            EXPECT_EQ(sum->FormulaExp.Zz, "C2+D2+E2");
            EXPECT_FALSE(sum->FormulaExp.Hz.empty());
            EXPECT_TRUE(DataAt(*made, 0, 1)->FormulaExp.Zz.empty());  // text cells are not summed
            api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
            Seam<api::IFormulaSeam>().CalcFormulaCells(*made, false);
            Seam<api::IFormulaSeam>().CalcSequenceCells(*made, false, false);
            EXPECT_DOUBLE_EQ(Number(*made, 1, 1), 65);
        } else {
            EXPECT_TRUE(sum->FormulaExp.Zz.empty());
        }
    }
}

TEST_F(HoriListTest, ABlockThatIsNotClosedIsRefused)
{
    const std::size_t reports = task.AnalysisReports.size();
    const auto joinEdges = [&](int row1, int col1, std::uint8_t edge1, int row2, int col2, std::uint8_t edge2) {
        list->GetCell(row1, col1)->Flags &= static_cast<std::uint8_t>(~edge1);
        list->GetCell(row2, col2)->Flags &= static_cast<std::uint8_t>(~edge2);
        list->IndexCells();
    };
    // An area across the block's left edge (A1:B1).
    joinEdges(0, 0, api::cfRightEdge, 0, 1, api::cfLeftEdge);
    EXPECT_EQ(BuildHorizontalList(*list), nullptr);
    // The whole block one area (B1:B2).
    list->GetCell(0, 0)->Flags |= api::cfRightEdge;
    list->GetCell(0, 1)->Flags |= api::cfLeftEdge;
    joinEdges(0, 1, api::cfBottomEdge, 1, 1, api::cfTopEdge);
    EXPECT_EQ(BuildHorizontalList(*list), nullptr);
    EXPECT_EQ(task.AnalysisReports.size(), reports);
    // No table of a sheet that was not built is left behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(task.Folder()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("sub_Hor")) << entry.path();
}

}  // namespace
}  // namespace qs::analysis
