// The enterprise list: the workbooks of enterprises an upper office receives, read into the information
// table as base units of the current period, and handed down as one banner package per region and tax
// kind.
#pragma once

#include "lib/IntList.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::transport::texts {
inline constexpr char kEnterpriseListOpen[] = "请装入企业名录文件";
inline constexpr char kEnterpriseListFilter[] = "Excel文件(*.xls)";
inline constexpr char kNoTaxMarkInName[] = "无法从文件名获得国、地税属性，要继续装入吗？";
inline constexpr char kNoSurveyClassInName[] = "无法从文件名获得调查类别，要继续装入吗？";
inline constexpr char kEnterpriseListImport[] = "企业名录导入";
inline constexpr char kEnterpriseListImporting[] = "正在装入企业名录...";
inline constexpr char kNoIdColumn[] = "没有字段与纳税人识别号(ID)相对应，企业名录文件装入失败。";
inline constexpr char kNoNameColumn[] = "没有字段与纳税人名称(NAME)相对应，企业名录文件装入失败。";
inline constexpr char kNoUpidColumn[] = "没有字段与所在地代码(UPID)相对应，企业名录文件装入失败。";
inline constexpr char kNoTaxMarkCell[] = "信息表中不存在国、地标记表元，企业名录分发失败。";
// Followed by the file name.
inline constexpr char kEnterpriseListUnreadable[] = "企业名录文件无法读取：";
inline constexpr char kEnterpriseListWriteFailed[] = "企业名录写入信息表失败。";
inline constexpr char kEnterpriseListDispatch[] = "企业名录分发";
inline constexpr char kDispatchFolder[] = "请选择数据包的存放目录";
inline constexpr char kEnterpriseListClassifying[] = "正在对企业名录进行分类...";
inline constexpr char kEnterpriseListPacking[] = "正在打包企业名录数据包...";
}  // namespace qs::transport::texts

namespace qs::transport {

// A workbook of enterprises: the first row of the first sheet names the columns as caption + "(" + field
// name + ")"; the rows below are enterprises; a row whose first two cells are empty ends a sheet.
class TExcelUserGrid {
public:
    TExcelUserGrid();
    ~TExcelUserGrid();
    TExcelUserGrid(const TExcelUserGrid&) = delete;
    TExcelUserGrid& operator=(const TExcelUserGrid&) = delete;

    // Loads an existing ".xls" file and reads its header, standing on the first enterprise row; false
    // for a missing file or another extension. Raises "企业名录文件无法读取：" + the name for a damaged one.
    bool Open(const std::string& fileName);
    // The text of a column of the current row ("" outside the sheet).
    std::string GetCell(int column) const;
    // The current row is an enterprise (not the empty row that ends a sheet).
    bool RowPresent() const;
    // The next row; at the end of a sheet the first row below the header of the next one, which must not
    // be empty. False when there is no more.
    bool Next();
    // The column of a field name (any letter case), -1 when none.
    int IndexOfField(const std::string& field) const;

    const std::vector<std::string>& Captions() const { return m_captions; }
    const std::vector<std::string>& Fields() const { return m_fields; }

private:
    struct TSheet;
    std::vector<std::unique_ptr<TSheet>> m_sheets;  // the cells' texts, read whole when opened
    std::size_t m_sheet = 0;
    std::size_t m_row = 1;
    std::vector<std::string> m_captions;
    std::vector<std::string> m_fields;
};

// The tax mark ("10" national, "01" local, "" unknown) and the survey class ("11", "12", "13", "21", "31",
// "" unknown) a list's file name tells.
std::string TaxMarkFromFileName(const std::string& fileName);
std::string SurveyClassFromFileName(const std::string& fileName);
// The tax mark of a unit met in two lists: one when the other is empty or the same, else "11".
std::string MergeTaxMark(const std::string& record, const std::string& file);

class TUserImportor {
public:
    explicit TUserImportor(api::TTask& task) : m_task(task) {}
    // "企业名录导入": an empty or missing name asks for the file. The number of enterprises read; 0 when
    // the user stopped or nothing was there. Raises the refusals (missing columns, no tax-mark cell, a
    // damaged file, a code that does not fit) before anything is written.
    int Import(std::string fileName);

private:
    api::TTask& m_task;
};

class TUserDispatchor {
public:
    struct TItem {
        lib::TIntList National;
        lib::TIntList Local;
    };

    explicit TUserDispatchor(api::TTask& task) : m_task(task) {}
    // The office level of a registered unit code: 0 national, 1 province, 2 city, 3 county.
    static int OfficeLevel(const std::string& code);
    // Sorts the information table's units by region and tax kind (nothing at county level). Raises
    // "信息表中不存在国、地标记表元，企业名录分发失败。" without a tax-mark cell.
    void Classify();
    // Writes the region packages into the folder (all of them, or none when one fails); their count.
    int Pack(const std::string& folder);

    int Level = 3;
    std::vector<std::pair<std::string, std::unique_ptr<TItem>>> Regions;  // in order of first appearance
    lib::TIntList Common;

private:
    api::TTask& m_task;
};

// "企业名录分发": asks the folder, classifies and packs; the number of packages written.
int DispatchEnterpriseList(api::TTask& task);

}  // namespace qs::transport
