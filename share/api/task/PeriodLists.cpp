/*
 * Collects the distinct BBQ values a table holds between its first and last valid ones, and
 * exports the values of references for the units of the task's Xxb table as a delimited text file.
 * It also saves and reloads the shown values of reports' data cells as one escaped CSV line per
 * report, and holds small text helpers. The collection and the export both restore the table's
 * position when they finish. The collection's progress window closes however the collection ends.
 */
#include "share/api/task/PeriodLists.h"

#include <algorithm>
#include <cmath>

#include "lib/Escape.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "lib/StreamRecords.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

// Bounds the stepping from first to last BBQ, so a last value the offsets never reach still ends
// the loop after 2000 steps.
constexpr int kMaxSteps = 2000;

// Starts the progress window for the collection and finishes it however the collection ends.
class TCollectProgress {
public:
    explicit TCollectProgress(bool show) : m_show(show)
    {
        if (m_show) lib::HZWaitObj().Start(texts::kCollectingBbqs);
    }
    ~TCollectProgress()
    {
        if (m_show) lib::HZWaitObj().Finish();
    }
    TCollectProgress(const TCollectProgress&) = delete;
    TCollectProgress& operator=(const TCollectProgress&) = delete;
    void Step()
    {
        if (m_show) lib::HZWaitObj().Step();
    }

private:
    bool m_show;
};

}  // namespace

void CollectTableBbqs(int bbqType, xbase::Table& data, std::vector<std::string>& list, bool showProgress)
{
    // A table without a BBQ field raises before its position is saved or the progress starts.
    if (!data.FieldByName("BBQ")) throw Exception(texts::kNoBbqField);
    TTablePosition keep(data);
    TCollectProgress progress(showProgress);
    const auto valid = [&] {
        const std::string bbq = RecGetBbq(data);
        return !lib::Trim(bbq).empty() && lib::IsValidBbq(bbq, bbqType);
    };
    data.Top();
    // From the top, rows whose BBQ is blank or not valid for bbqType are skipped; a table with no
    // valid row adds nothing.
    for (; !data.Eof() && !valid(); data.Skip(1)) progress.Step();
    if (data.Eof()) return;
    const std::string first = RecGetBbq(data);
    data.Bottom();
    // From the bottom backwards the same skip finds the last valid BBQ; should it run off either
    // end, last falls back to first.
    for (; !data.Bof() && !data.Eof() && !valid(); data.Skip(-1)) progress.Step();
    const std::string last = data.Eof() || data.Bof() ? first : RecGetBbq(data);
    // The list may already hold values from earlier calls; they are kept and first is added only
    // when missing.
    if (std::find(list.begin(), list.end(), first) == list.end()) list.push_back(first);
    std::string bbq = first;
    // Each step offsets bbq by one and adds it when it is not yet listed and SeekKey finds it:
    // with first A and last D the loop tries B, C and D; an empty offset ends it.
    for (int step = 0; step < kMaxSteps && bbq != last; ++step) {
        progress.Step();
        bbq = lib::OffsetBbq(bbq, bbqType, 1);
        if (bbq.empty()) break;
        if (std::find(list.begin(), list.end(), bbq) == list.end() && SeekKey(data, PadBbq(bbq)))
            list.push_back(bbq);
    }
}

void CollectDatasetBbqs(const TTask& task, xbase::Table& data, std::vector<std::string>& list, bool showProgress)
{
    CollectTableBbqs(task.BbqType, data, list, showProgress);
}

// ---- the indicator text export ----

void ExportUnitsText(const std::string& fileName, TTask& task, const TExportUnitsOptions& options,
                     const std::vector<std::string>& refs)
{
    // Sheet mode is off for the whole export and the guard restores it on return.
    TSwitchGuard tables(CalcSwitches().SheetModeFlag, false);
    const std::string sep(1, options.Separator);
    std::vector<std::string> header;
    if (options.WithBbq) header.emplace_back("BBQ");
    if (options.WithId) header.emplace_back("ID");
    if (options.WithName) header.emplace_back("NAME");
    // Reference columns replace "->" with "_", so "B->A1" heads its column "B_A1".
    for (const std::string& ref : refs) header.push_back(lib::ReplaceAllStr(ref, "->", "_"));
    std::string text = lib::JoinStrings(header, sep) + "\r\n";
    // Each field is quoted as needed and followed by the separator, so every data line ends with
    // one separator before its line break, while the header does not.
    auto field = [&](const std::string& value) {
        text += lib::CsvQuoteStr(value, options.Separator, '"') + sep;
    };

    TReport* xxb = task.GetXxbReport();
    // The Xxb report's table is opened when the task has none open yet; without a table only the
    // header is written.
    if (xxb && !task.XxbTable()) xxb->OpenDataTable();
    xbase::Table* table = task.XxbTable();
    if (table) {
        TTablePosition keep(*table, kMainIndexTag);
        // FirstBbq..LastBbq is clipped to BbqList: 0..99 with 12 entries visits indices 0 to 11,
        // and a negative first starts at 0.
        const int last = std::min(options.LastBbq, static_cast<int>(task.BbqList.size()) - 1);
        for (int i = std::max(options.FirstBbq, 0); i <= last; ++i) {
            const std::string bbq = PadBbq(task.BbqList[static_cast<std::size_t>(i)]);
            // Every record whose key matches the padded BBQ is visited in turn.
            for (bool found = SeekKey(*table, bbq); found; found = SeekNextKey(*table, bbq)) {
                // Without AllUnits only records whose trimmed BTYPE is "0" are written.
                if (!options.AllUnits && lib::Trim(RecGetBtype(*table)) != "0") continue;
                if (options.WithBbq) field(lib::ReplaceAllStr(lib::Trim(RecGetBbq(*table)), "-", ""));
                if (options.WithId) field(RecGetUserid(*table));
                if (options.WithName) field(RecGetUsername(*table));
                // References are evaluated with no report, so a cell reference without its own
                // report falls back to the information report.
                for (const std::string& ref : refs) field(GetRefValueText(task, ref, nullptr));
                text += "\r\n";
            }
        }
    }
    // The whole text is built in memory and written once, converted from UTF-8 to GBK.
    lib::WriteStringToFile(fs::Resolve(fileName), enc::Utf8ToGbk(text));
}

// ---- balance data files ----

std::string BalanceFileName(const TTask& task, const std::string& bbq, const std::string& userid,
                            const std::string& btype)
{
    // The file name is the trimmed BBQ, user id and type run together, with ".bdf", in the task's
    // dataset folder.
    return fs::SafeJoinName(task.GetDatasetPath(),
                            lib::Trim(bbq) + lib::Trim(userid) + lib::Trim(btype) + ".bdf");
}

void SaveBalanceValues(const std::vector<TReport*>& reports, lib::TStream& stream)
{
    for (TReport* report : reports) {
        std::string line;
        for (TDataCell* cell : report->DataCells) {
            // Escaped, so that a value holding a line break or a backslash reads back as it was.
            const std::string value = cell->ShowsAdjustedValue() ? cell->AdjustedText : cell->GetValue();
            line += lib::CsvQuoteStr(lib::EscapeCrLf(value), ',', '"') + ",";
        }
        // One line per report; LoadBalanceValues reads lines by position, so it must get the same
        // reports in the same order.
        lib::WriteCStr(line, stream);
    }
}

void LoadBalanceValues(const std::vector<TReport*>& reports, lib::TStream& stream)
{
    for (TReport* report : reports) {
        const std::string line = lib::ReadCStr(stream);
        // Every loaded report is marked modified, whether or not its values changed.
        report->Modified = 1;
        lib::TFieldCursor cursor = std::string_view(line);
        // Fields go to the data cells by position, first field to the first cell of DataCells.
        for (TDataCell* cell : report->DataCells)
            cell->AdjustedText = lib::UnescapeCrLf(lib::FetchCsvField(cursor, ',', '"'));
    }
}

void ClearBalanceValues(TReport& report)
{
    for (TDataCell* cell : report.DataCells) cell->AdjustedText.clear();
}

// ---- small helpers ----

bool EvalIsTrue(TReport& report, const std::string& compiled)
{
    // Only the exact text "TRUE" counts as true.
    return EvaluateCompiled(report, compiled) == "TRUE";
}

std::string SecondsToMinutesText(const std::string& text)
{
    long double value = 0;
    const std::string trimmed = lib::Trim(text);
    // Blank or non-numeric text gives "NULL".
    if (trimmed.empty() || !lib::TryStrToFloat(trimmed, value)) return "NULL";
    const long long seconds = std::llround(value);  // half away from zero
    // Seconds become minutes plus seconds/100: 125.4 rounds to 125, giving 2 and 5, so "2.05".
    const long long minutes = seconds / 60, rest = seconds % 60;
    return lib::FloatToStrGeneral(static_cast<long double>(minutes) + static_cast<long double>(rest) / 100);
}

void CutAtLastChar(std::string& s, char ch)
{
    const std::size_t at = s.rfind(ch);
    // Without the character the whole text is dropped: "abc" cut at '/' gives ''.
    s = at == std::string::npos ? std::string() : s.substr(0, at);
}

void DropLastCharIf(std::string& s, char ch)
{
    if (s.empty()) return;
    // A blank ch removes the last character whatever it is; otherwise only a last character equal
    // to ch ignoring ASCII case is removed.
    if (ch == ' ' || enc::AsciiUpper(s.substr(s.size() - 1)) == enc::AsciiUpper(std::string(1, ch)))
        s.pop_back();
}

}  // namespace qs::api
