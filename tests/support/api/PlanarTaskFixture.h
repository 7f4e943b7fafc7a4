// The sample task with one more variable-length report, "PX", whose rows are summed along a code group of
// two levels: a code column A2 (the key cell, code group "PXDM": 01 钢材 with 0101 and 0102, 02 水泥 with
// 0201), a quantity B2 and an amount C2 (both summed, the amount with the default value 7), and a total
// row below. Its template row holds five rows of the grid. Written through the system's own writers; the
// default is compiled only while the formula language is installed.
#pragma once

#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

#include <fstream>
#include <string>

namespace qs::test {

inline constexpr char kPlanarCodeReport[] = "PX";
inline constexpr char kPlanarCodeGroup[] = "PXDM";

// Adds "PX" and its code group to the sample task written into folder (ending with a separator).
inline void AddPlanarCodeReport(const std::string& folder)
{
    {
        const std::string resource = fs::CreateFolders(folder, "_Resource");
        std::ofstream out(resource + kPlanarCodeGroup + ".COD", std::ios::binary | std::ios::trunc);
        for (const char* line :
             {"2\t2", "01\t钢材", "02\t水泥", "0101\t螺纹钢", "0102\t线材", "0201\t普通水泥"})
            out << enc::Utf8ToGbk(line) << "\r\n";
        if (!out.flush()) throw Exception("code group not written");
    }
    api::TTask task;
    task.LoadFromFile(folder + "TASK.PRJ", false);
    auto r = sample::NewReport(task, kPlanarCodeReport, api::rkPlanar, 3, 3);
    r->DetailName = "产品分类明细表";
    sample::Text(*r, 0, 0, "代码");
    sample::Text(*r, 0, 1, "数量");
    sample::Text(*r, 0, 2, "金额");
    api::TDataCell& code = sample::Data(*r, 1, 0, api::dtC, 4);
    code.CodeName = kPlanarCodeGroup;
    code.SetCodeInput(true);
    sample::Data(*r, 1, 1, api::dtN, 12, 0).isAutoSum = 1;
    api::TDataCell& amount = sample::Data(*r, 1, 2, api::dtN, 14, 2);
    amount.isAutoSum = 1;
    amount.DefaultExp.Zz = "7";
    sample::Text(*r, 2, 0, "合计");
    sample::Text(*r, 2, 1, "");
    sample::Text(*r, 2, 2, "");
    // Compiled as the property dialog compiles it (nothing without the formula language installed).
    amount.DefaultExp.Hz = api::CompileFormulaSilent(*r, "", amount.DefaultExp.Zz);
    r->D2HZCodeCellName = "A2";
    r->D2SubHJ = 1;
    r->RowHeights[1] = 5 * r->Planar_DataRowHeight;
    r->IndexCells();
    r->SaveToFile(folder + "_Reports/" + kPlanarCodeReport + ".RPF");
    task.Reports.push_back(api::TReportItem{kPlanarCodeReport});
    task.SaveToFile(task.FileName);
}

}  // namespace qs::test
