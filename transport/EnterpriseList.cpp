/*
 * Reads enterprise workbooks into information-table records, then sorts those records back out
 * into packages for each region. TExcelUserGrid loads every sheet of an .xls file through FreeXL
 * into memory as text and maps the first sheet's header to field names. TUserImportor::Import
 * walks that grid, collects and checks every row, and only then writes new records of the current
 * period or merges the tax mark of existing ones. TUserDispatchor::Classify groups the table's
 * records by code prefix and tax-mark digits, and Pack, which needs Classify to have run, writes
 * one package per region and kind; DispatchEnterpriseList drives both.
 */
#include "transport/EnterpriseList.h"

#include "lib/FolderOps.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "lib/uProgress.h"
#include "packages/CustomSubmit.h"
#include "packages/DefaultSubmit.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/FolderTransaction.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "transport/Texts.h"

#include <freexl.h>

#include <cstdio>
#include <set>

namespace qs::transport {

// ---------------------------------------------------------------------------------------------------
// The workbook

struct TExcelUserGrid::TSheet {
    std::vector<std::vector<std::string>> Rows;
    // A position past the stored rows or columns gives an empty string, so short rows and rows
    // past the sheet's end read as blank cells.
    std::string Cell(std::size_t row, std::size_t column) const
    {
        if (row >= Rows.size() || column >= Rows[row].size()) return {};
        return Rows[row][column];
    }
    // Only the first two columns decide emptiness: a row with data from the third column on still
    // ends the sheet.
    bool RowEmpty(std::size_t row) const { return Cell(row, 0).empty() && Cell(row, 1).empty(); }
};

namespace {

// A cell's value as text: whole numbers without a decimal point (codes typed as numbers), dates as the
// workbook stores them.
std::string CellText(const FreeXL_CellValue& cell)
{
    char buffer[64];
    switch (cell.type) {
    case FREEXL_CELL_INT: return std::to_string(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        // %.15g drops a zero fraction, so a code stored as the number 123456.0 comes back as
        // "123456", while 0.25 stays "0.25".
        std::snprintf(buffer, sizeof buffer, "%.15g", cell.value.double_value);
        return buffer;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    // Text-like cells, dates included, are taken as FreeXL's text and trimmed; a null text pointer
    // gives an empty string.
    case FREEXL_CELL_TIME: return cell.value.text_value ? lib::Trim(cell.value.text_value) : std::string();
    // Blanks, errors and any other cell type read as empty.
    default: return {};
    }
}

// Closes the FreeXL handle when Open leaves by any path, so each throw after freexl_open still
// releases the file.
class TFreexlHandle {
public:
    ~TFreexlHandle()
    {
        if (handle) freexl_close(handle);
    }
    const void* handle = nullptr;
};

}  // namespace

TExcelUserGrid::TExcelUserGrid() = default;
TExcelUserGrid::~TExcelUserGrid() = default;

bool TExcelUserGrid::Open(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    // The extension check ignores letter case, so "list.XLS" and "list.xls" both pass; no dot or
    // another extension gives false without opening the file.
    if (dot == std::string::npos || enc::AsciiUpper(fileName.substr(dot)) != ".XLS") return false;
    if (!fs::FileExists(fileName)) return false;
    const auto damaged = [&] { return Exception(texts::kEnterpriseListUnreadable + fileName); };
    TFreexlHandle xls;
    if (freexl_open(fileName.c_str(), &xls.handle) != FREEXL_OK) throw damaged();
    unsigned int info = 0;
    // A workbook that is not plain BIFF, such as a password-protected one, is refused as damaged.
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info != FREEXL_BIFF_PLAIN)
        throw damaged();
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) throw damaged();
    m_sheets.clear();
    // Every sheet is read whole into text here, so navigation afterwards never goes back to the
    // file.
    for (unsigned int s = 0; s < sheets; ++s) {
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(s)) != FREEXL_OK ||
            freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK)
            throw damaged();
        auto sheet = std::make_unique<TSheet>();
        sheet->Rows.resize(rows);
        for (unsigned int r = 0; r < rows; ++r) {
            // Each row gets the sheet's full column count, so all rows of one sheet have the same
            // width.
            sheet->Rows[r].resize(columns);
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(xls.handle, r, c, &cell) != FREEXL_OK) throw damaged();
                sheet->Rows[r][c] = CellText(cell);
            }
        }
        m_sheets.push_back(std::move(sheet));
    }
    m_captions.clear();
    m_fields.clear();
    m_sheet = 0;
    // Row 0 holds the header, so reading starts on row 1 of the first sheet.
    m_row = 1;
    if (m_sheets.empty()) return true;
    // Only the first sheet's header is read, and the scan stops at the first empty header cell, so
    // columns after a gap are never mapped.
    for (std::size_t c = 0;; ++c) {
        const std::string header = m_sheets[0]->Cell(0, c);
        if (header.empty()) break;
        const std::size_t open = header.rfind('(');
        const std::size_t close = header.rfind(')');
        // A header such as "Tax code (ID)" yields caption "TAX CODE" and field "ID"; the last pair
        // of parentheses is used, and both parts are trimmed and uppercased.
        if (open != std::string::npos && close != std::string::npos && close > open) {
            m_captions.push_back(enc::AsciiUpper(lib::Trim(header.substr(0, open))));
            m_fields.push_back(enc::AsciiUpper(lib::Trim(header.substr(open + 1, close - open - 1))));
        } else {
            // Without a parenthesised name the column keeps an empty field, which Import skips.
            m_captions.push_back(enc::AsciiUpper(header));
            m_fields.push_back({});
        }
    }
    return true;
}

std::string TExcelUserGrid::GetCell(int column) const
{
    // A negative column, or a position past the last sheet, gives an empty string.
    if (column < 0 || m_sheet >= m_sheets.size()) return {};
    return m_sheets[m_sheet]->Cell(m_row, static_cast<std::size_t>(column));
}

bool TExcelUserGrid::RowPresent() const
{
    return m_sheet < m_sheets.size() && !m_sheets[m_sheet]->RowEmpty(m_row);
}

bool TExcelUserGrid::Next()
{
    if (m_sheet >= m_sheets.size()) return false;
    // Example: rows 1 to 3 of sheet 0 hold enterprises and row 4 is empty; from row 3 the step
    // lands on row 4, moves to sheet 1 row 1, and returns whether that row is present.
    ++m_row;
    if (!m_sheets[m_sheet]->RowEmpty(m_row)) return true;
    // Each following sheet is read from row 1, treating its own row 0 as a header, while column
    // indexes still come from the first sheet's header.
    ++m_sheet;
    m_row = 1;
    return RowPresent();
}

int TExcelUserGrid::IndexOfField(const std::string& field) const
{
    // Matching is on uppercased text, and the first column carrying that field wins.
    const std::string wanted = enc::AsciiUpper(field);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i] == wanted) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------------
// The import

std::string TaxMarkFromFileName(const std::string& fileName)
{
    // Uppercasing touches only ASCII letters; any of the first three texts gives "10" before the
    // fourth is looked for, so a name holding both kinds is marked "10".
    const std::string name = enc::AsciiUpper(fileName);
    for (const char* national : {"海关", "先征后退", "国税"})
        if (name.find(national) != std::string::npos) return "10";
    return name.find("地税") != std::string::npos ? "01" : "";
}

std::string SurveyClassFromFileName(const std::string& fileName)
{
    const std::string name = enc::AsciiUpper(fileName);
    const std::pair<const char*, const char*> classes[] = {
        {"海关A类", "11"},  {"海关AA类", "12"}, {"特殊", "13"},
        {"先征后退", "21"}, {"国税", "31"},     {"地税", "31"},
    };
    // The first entry found in table order decides; uppercasing lets lowercase letters in the name
    // match the table's capitals.
    for (const auto& [text, code] : classes)
        if (name.find(text) != std::string::npos) return code;
    return {};
}

std::string MergeTaxMark(const std::string& record, const std::string& file)
{
    // Examples: record "" with file "01" gives "01"; record "10" with file "" gives "10"; record
    // "10" with file "01" gives "11".
    if (record.empty()) return file;
    if (file.empty() || file == record) return record;
    return "11";
}

namespace {

bool Confirm(const std::string& text)
{
    // True only when the user answers Yes to the Yes/No question.
    return ui::Port().ShowMessage({texts::kConfirmCaption, text, ui::Icon::Question, ui::Buttons::YesNo, 0,
                                   false}) == ui::Answer::Yes;
}

// The fields of the information report's first code-input cell whose code group name holds the text,
// and of its last one.
std::string CodeInputField(const api::TReport& xxb, const std::string& groupText, bool last)
{
    std::string field;
    // Cells are visited in DataCells order; with last set the scan runs to the end so the final
    // match wins, otherwise it stops at the first.
    for (const api::TDataCell* cell : xxb.DataCells) {
        if (!cell->IsCodeInput() || cell->CodeName.find(groupText) == std::string::npos) continue;
        field = cell->GetDbFieldName();
        if (!last) break;
    }
    return field;
}

// The key and name fields an enterprise row may never set through a column of its own.
bool IsKeyField(const std::string& field)
{
    // These values come from the key arguments Import passes to AppendKeyRecord, so a workbook
    // column carrying one of these names is never copied.
    for (const char* key : {"BBQ", "USERID", "BTYPE", "UPID", "USERNAME"})
        if (field == key) return true;
    return false;
}

// One workbook row, collected in full before anything is written: code, parent code, name, and the
// other field and value pairs to set on a new record.
struct TEnterprise {
    std::string Id, Upid, Name;
    std::vector<std::pair<std::string, std::string>> Fields;
};

}  // namespace

int TUserImportor::Import(std::string fileName)
{
    // A missing or empty name opens a file dialog; cancelling it, or an empty choice, ends the
    // import with 0.
    if (fileName.empty() || !fs::FileExists(fileName)) {
        const auto chosen = ui::Port().OpenFileName(texts::kEnterpriseListOpen, "",
                                                    {{texts::kEnterpriseListFilter, "*.xls;*.XLS"}});
        if (!chosen || chosen->empty()) return 0;
        fileName = *chosen;
    }
    // The base name is everything after the last slash or backslash; with neither, npos + 1 wraps
    // to 0 and the whole name is used.
    const std::string base = fileName.substr(fileName.find_last_of("/\\") + 1);
    const std::string mark = TaxMarkFromFileName(base);
    // A name telling no tax mark or survey class goes on only after the user confirms; the empty
    // mark or class is then written as it is.
    if (mark.empty() && !Confirm(texts::kNoTaxMarkInName)) return 0;
    const std::string survey = SurveyClassFromFileName(base);
    if (survey.empty() && !Confirm(texts::kNoSurveyClassInName)) return 0;

    lib::THZWaitObj& progress = lib::HZWaitObj();
    lib::THZWaitRun wait(texts::kEnterpriseListImport);
    // Step is called once per record written, against a range of 200.
    progress.SetRange(0, 200, 1, 0);
    progress.SetHint(texts::kEnterpriseListImporting);

    TExcelUserGrid grid;
    // A wrong extension or a missing file ends quietly with 0; a damaged file throws.
    if (!grid.Open(fileName)) return 0;
    api::TReport* xxb = m_task.GetXxbReport();
    if (!xxb) return 0;
    // Opens the main table when it has not been opened yet, so the reference below points to a
    // table.
    if (!xxb->MainTable || !xxb->MainTable->Table()) xxb->OpenDataTable();
    xbase::Table& table = *xxb->MainTable->Table();

    const int idColumn = grid.IndexOfField("ID");
    const int nameColumn = grid.IndexOfField("NAME");
    const int upidColumn = grid.IndexOfField("UPID");
    if (idColumn < 0) throw Exception(texts::kNoIdColumn);
    if (nameColumn < 0) throw Exception(texts::kNoNameColumn);
    if (upidColumn < 0) throw Exception(texts::kNoUpidColumn);
    // Without a tax-mark cell the marks would go into a field without a name: refused as the dispatch does.
    const std::string markField = CodeInputField(*xxb, "国", false);
    if (markField.empty() || !table.FieldByName(markField)) throw Exception(texts::kNoTaxMarkCell);
    std::string surveyField = CodeInputField(*xxb, "调查", true);
    // A survey cell without a matching table field is dropped rather than refused, and no survey
    // class is written then.
    if (!surveyField.empty() && !table.FieldByName(surveyField)) surveyField.clear();

    // Everything is read and checked before the first record changes.
    const std::string bbq = m_task.CurrentBbq;
    const std::string registered = m_task.RegInfo->UserId;
    std::vector<TEnterprise> rows;
    std::set<std::string> madeUp;
    int counter = 0;
    // Checks such as CheckUseridFits throw during this pass, before the write loop below starts.
    for (bool more = grid.RowPresent(); more; more = grid.Next()) {
        TEnterprise row;
        row.Id = lib::Trim(grid.GetCell(idColumn));
        if (row.Id.empty()) {
            // A unit without a code gets one of its own, unique within this import and the period.
            do {
                char number[16];
                // Example: registered code "110000" and counter 0 try "888888110000000"; the
                // counter is never reset, and a code already made here or already stored for the
                // period with type "0" moves on to the next number.
                std::snprintf(number, sizeof number, "%03d", counter++);
                row.Id = "888888" + registered + number;
            } while (madeUp.count(row.Id) || api::SeekRecordKey(table, bbq, row.Id, "0"));
            madeUp.insert(row.Id);
        }
        api::CheckUseridFits(row.Id);
        row.Upid = lib::Trim(grid.GetCell(upidColumn));
        // An empty parent becomes "888888", which Classify treats, like generated codes, as common
        // to every region.
        if (row.Upid.empty()) row.Upid = "888888";
        row.Name = grid.GetCell(nameColumn);
        for (std::size_t c = 0; c < grid.Fields().size(); ++c) {
            const std::string& field = grid.Fields()[c];
            const int column = static_cast<int>(c);
            // Skipped are the three key columns, columns without a field name, key-field names,
            // fields the table lacks, and the mark and survey fields, which come from the file
            // name instead.
            if (column == idColumn || column == nameColumn || column == upidColumn || field.empty() ||
                IsKeyField(field) || !table.FieldByName(field) || field == markField || field == surveyField)
                continue;
            row.Fields.emplace_back(field, grid.GetCell(column));
        }
        rows.push_back(std::move(row));
    }

    for (const TEnterprise& row : rows) {
        // An enterprise already stored for the period keeps all its fields; only its tax mark is
        // merged with the file's, so a stored "10" with file "01" becomes "11".
        if (api::SeekRecordKey(table, bbq, row.Id, "0")) {
            api::RecSetField(table, markField,
                             MergeTaxMark(lib::Trim(api::RecGetField(table, markField)), mark));
        } else {
            // A new enterprise gets a fresh record, which is made current before its fields are
            // set.
            api::DbfGoRecord(table, api::AppendKeyRecord(&table, bbq, row.Id, "0", row.Name, row.Upid));
            api::RecSetField(table, markField, mark);
            if (!surveyField.empty()) api::RecSetField(table, surveyField, survey);
            for (const auto& [field, value] : row.Fields) api::RecSetField(table, field, value);
        }
        // Each record is flushed on its own; a failing flush stops the import with the records
        // before it already written.
        if (table.Flush() != 0) throw Exception(texts::kEnterpriseListWriteFailed);
        progress.Step();
    }
    xxb->MainTable->GoTop();
    // The count includes existing enterprises that only had their tax mark merged.
    return static_cast<int>(rows.size());
}

// ---------------------------------------------------------------------------------------------------
// The dispatch

int TUserDispatchor::OfficeLevel(const std::string& code)
{
    // Examples: "000000" is 0; "110000" has "0000" first at position 2 and is 1; "110100" has "00"
    // first at position 4 and is 2; "110101" is 3.
    if (code == "000000") return 0;
    if (code.find("0000") == 2) return 1;
    if (code.find("00") == 4) return 2;
    return 3;
}

void TUserDispatchor::Classify()
{
    Regions.clear();
    Common.Clear();
    Level = OfficeLevel(m_task.RegInfo->UserId);
    // County level classifies nothing and leaves Regions and Common empty, so Pack writes no
    // package.
    if (Level == 3) return;
    api::TReport* xxb = m_task.GetXxbReport();
    if (!xxb) throw Exception(texts::kNoTaxMarkCell);
    if (!xxb->MainTable || !xxb->MainTable->Table()) xxb->OpenDataTable();
    xbase::Table& table = *xxb->MainTable->Table();
    const std::string markField = CodeInputField(*xxb, "国", false);
    if (markField.empty() || !table.FieldByName(markField)) throw Exception(texts::kNoTaxMarkCell);

    lib::THZWaitObj& progress = lib::HZWaitObj();
    progress.SetHint(texts::kEnterpriseListClassifying);
    progress.SetProgress(0);
    // The current record is remembered and restored after the scan, which moves through every
    // record.
    const std::int64_t home = table.RecNo();
    std::map<std::string, std::size_t> index;
    for (std::int64_t rec = 1; rec <= table.RecCount(); ++rec) {
        api::DbfGoRecord(table, rec);
        progress.Step();
        // Deleted records and records of type "9" go into no list.
        if (table.Deleted() || api::RecGetBtype(table) == "9") continue;
        const std::string id = api::RecGetUserid(table);
        const std::string upid = lib::Trim(api::RecGetUpid(table));
        // Units with a generated code or the "888888" parent go to Common, whatever their mark.
        if (id.rfind("888888", 0) == 0 || upid == "888888") {
            Common.Add(static_cast<std::int32_t>(rec));
            continue;
        }
        // The region is the code's first 2, 4 or 6 characters for a national, province or city
        // office; at national level the listed parent codes widen it to 4.
        std::size_t width = Level == 0 ? 2 : Level == 1 ? 4 : 6;
        if (Level == 0 && !upid.empty() &&
            std::string("440300,210200,370200,330200,350200").find(upid) != std::string::npos)
            width = 4;
        const std::string mark = lib::Trim(api::RecGetField(table, markField));
        // A unit without code or mark is left out.
        if (id.empty() || mark.empty()) continue;
        const std::string region = id.substr(0, width);
        // The map keeps each region's position in Regions, so each region is created once and
        // Regions stays in order of first appearance.
        auto [at, made] = index.emplace(region, Regions.size());
        if (made) Regions.emplace_back(region, std::make_unique<TItem>());
        TItem& item = *Regions[at->second].second;
        // A first mark digit "1" puts the unit in the national list and a second one in the local
        // list; "11" puts it in both.
        if (mark[0] == '1') item.National.Add(static_cast<std::int32_t>(rec));
        if (mark.size() > 1 && mark[1] == '1') item.Local.Add(static_cast<std::int32_t>(rec));
    }
    if (home >= 1 && home <= table.RecCount()) api::DbfGoRecord(table, home);
    for (auto& [region, item] : Regions) {
        // Common units are added to both lists of every region, so when Common is not empty each
        // region gets both a national and a local package.
        item->National.AddList(Common);
        item->Local.AddList(Common);
    }
}

int TUserDispatchor::Pack(const std::string& folder)
{
    // The submit driver is set for the disk way and for selected units only; each list is handed
    // to it before its package is made.
    auto driver = lib::TMyInterfacedObject::Create<packages::uDefaultSubmit::TDefaultCustomSubmit>();
    bool passPage = false;
    driver->AdjustWay(packages::kWayDisk, passPage);
    driver->SetTask(m_task.GetNetTaskIntf());
    driver->SetUpLoadOption(packages::kUpSelected);
    lib::THZWaitObj& progress = lib::HZWaitObj();
    progress.SetHint(texts::kEnterpriseListPacking);
    progress.SetProgress(0);

    // Every package is written privately first; the folder gets all of them or none.
    lib::TPrivateTempFolder staging;
    api::TFolderTransaction output;
    int count = 0;
    for (const auto& [region, item] : Regions) {
        std::string name = region;
        // The region becomes a six-character name: "44" pads to "440000", giving "440000G.QYD" for
        // national and "440000D.QYD" for local units.
        lib::PadRightTo(name, 6, '0');
        name = name.substr(0, 6);
        for (const auto& [units, kind] : {std::pair{&item->National, "G"}, std::pair{&item->Local, "D"}}) {
            // An empty list writes no file.
            if (units->Count() == 0) continue;
            const std::string file = name + kind + ".QYD";
            driver->SetSubmitUsers(*units);
            const std::string staged = fs::SafeJoinName(staging.Path(), file);
            // Each package is made in the staging folder, then handed to the transaction under its
            // target name in the chosen folder.
            driver->MakePackage(*units, nullptr, staged);
            output.Copy(staged, fs::SafeJoinName(folder, file));
            ++count;
            progress.Step();
        }
    }
    output.Commit();
    // The number of package files, at most two per region.
    return count;
}

int DispatchEnterpriseList(api::TTask& task)
{
    // Units that fail their audit are packed without a question while the lists are written.
    const std::uint8_t mode = task.Option->UpLoadErrUserMode;
    // Mode 2 holds for the whole dispatch; the guard below puts the old mode back on every exit,
    // exceptions included.
    task.Option->UpLoadErrUserMode = 2;
    struct TRestore {
        api::TTask& task;
        std::uint8_t mode;
        ~TRestore() { task.Option->UpLoadErrUserMode = mode; }
    } restore{task, mode};

    lib::TStringMap& config = lib::OptionConfig();
    // The folder used last time is offered first.
    const auto folder = ui::Port().ChooseFolder(texts::kDispatchFolder, config.ReadString("dispatch.dir", ""));
    if (!folder || folder->empty()) return 0;
    try {
        // A folder that cannot be created ends the dispatch with 0 instead of an error.
        fs::CreateFolders(*folder);
    } catch (const std::exception&) {
        return 0;
    }
    if (!fs::FolderExists(*folder)) return 0;

    lib::THZWaitRun wait(texts::kEnterpriseListDispatch);
    lib::HZWaitObj().SetRange(0, 200, 1, 0);
    TUserDispatchor dispatch(task);
    // Classify must run before Pack, which reads Regions and Common.
    dispatch.Classify();
    const int count = dispatch.Pack(*folder);
    // The folder is remembered only after packing succeeded.
    config.WriteString("dispatch.dir", *folder);
    config.SaveToFile(lib::OptionConfigFileName());
    return count;
}

}  // namespace qs::transport
