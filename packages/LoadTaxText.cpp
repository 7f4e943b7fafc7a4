// The package loader's reading of tax text files: units of header lines and report lines, each unit
// read whole and then written by the rules of every other package.
#include "lib/Escape.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "packages/BufStream.h"
#include "packages/LoadData.h"
#include "packages/PackageText.h"
#include "packages/TaxText.h"
#include "packages/Texts.h"
#include "platform/encoding/Gbk.h"
#include "share/api/facade/RpAbstractTask.h"

#include <filesystem>

namespace qs::packages {

// Looks the name up upper-cased in m_structure, so names that differ only in ASCII case share one
// entry. On a miss it asks the task. A name the task lacks gives null and is not cached, so a
// later call asks again. Any other name is cached, whatever its type. Only xxb, basic and planar
// get Report and a field for every cell index, 0 to count-1. Other types are logged once and
// cached with Report null, so later lookups return that entry silently.
TDefaultCustomLoadData::TReportInf* TDefaultCustomLoadData::TaxTextReport(const std::string& name)
{
    const std::string key = enc::AsciiUpper(name);
    if (const auto found = m_structure.find(key); found != m_structure.end()) return found->second.get();
    lib::TIntfPtr<api::IRpReport> report = m_task->GetReportByName(name);
    if (!report) return nullptr;
    auto inf = std::make_unique<TReportInf>();
    inf->Name = report->GetName();
    inf->Type = report->GetTypeName();
    inf->Unescaped = true;
    inf->KeepStored = inf->Type == "xxb";
    if (inf->Type == "xxb" || inf->Type == "basic" || inf->Type == "planar") {
        for (int i = 0; i < report->GetCellCount(); ++i) inf->Fields.push_back(i);
        inf->Report = report;
    } else {
        Log(FillIn(texts::kNotADataReport, {inf->Name}));
    }
    return (m_structure[key] = std::move(inf)).get();
}

// Turns one report line into entries of unit.Reports. Each entry has one row of at most
// Fields.size() values, taken in order from the line's values.
void TDefaultCustomLoadData::AddTaxReportLine(TPendingUnit& unit, const std::string& line, bool ktFile)
{
    std::string name, text;
    SplitTaxReportLine(line, name, text);
    TReportInf* inf = TaxTextReport(name);
    // A report the task holds only in parts: "_1" first, then "_2", "_3" ... with the values left.
    bool split = false;
    // With no report under the exact name, "name_1" marks a split report whose later parts are
    // "name_2", "name_3" and so on.
    if (!inf) {
        inf = TaxTextReport(name + "_1");
        split = inf != nullptr;
    }
    if (!inf) {
        Log(texts::kReportNotFound + name + texts::kReportIgnored);
        return;
    }
    // A report of another type was already logged by TaxTextReport, so it is dropped here without
    // a message.
    if (!inf->Report) return;
    if (ktFile && inf->Type == "xxb")
        text = CorrectKtValues(text, static_cast<int>(inf->Fields.size()),
                               inf->Report->IndexOfCellName("HH100") >= 0);
    std::vector<std::string> values = TaxTextValues(text);
    std::size_t next = 0;
    // The first pass fills the exact or "_1" report, so the next part looked up is "_2". Example:
    // 25 values over three parts of 10 cells give rows of 10, 10 and 5.
    for (int part = 2;; ++part) {
        TPendingUnit::TReport& report = unit.Reports.emplace_back();
        report.Inf = inf;
        TPendingUnit::TRow& row = report.Rows.emplace_back();
        // take never passes what is left, so next stays at most values.size() and the subtraction
        // cannot wrap.
        const std::size_t take = std::min(inf->Fields.size(), values.size() - next);
        row.Fields.assign(values.begin() + static_cast<std::ptrdiff_t>(next),
                          values.begin() + static_cast<std::ptrdiff_t>(next + take));
        next += take;
        if (inf->Type == "planar") {
            // After a planar row's fields, up to three more values become its marks. Any that are
            // missing take the defaults "1", "0" and "".
            const auto mark = [&](const char* fallback) {
                return next < values.size() ? lib::Trim(values[next++]) : std::string(fallback);
            };
            row.ShTag = mark("1");
            row.Ishj = mark("0");
            row.Option = mark("");
            // Planar returns after its first row, so a planar report never continues into "_2".
            return;
        }
        // An unsplit report stops after one row, and values beyond its field count are dropped. A
        // split one stops when the values run out or the next part is missing or not a data
        // report.
        if (!split || next >= values.size()) return;
        inf = TaxTextReport(name + "_" + std::to_string(part));
        if (!inf || !inf->Report) return;
    }
}

// Reads the file as a run of units. Each unit is header lines, then report lines up to the next
// header line. Every unit starts from the head taken from the file name and is written as soon as
// its reports end.
void TDefaultCustomLoadData::LoadTaxText(const std::string& fileName)
{
    m_structure.clear();
    m_acceptedUnits.clear();
    const std::string name = std::filesystem::path(fileName).filename().string();
    // A file whose name starts with "KT" (any case) has its xxb values passed through
    // CorrectKtValues.
    const bool ktFile = enc::AsciiUpper(name).starts_with("KT");
    const std::string registered = m_task->GetUserId();
    const TTaxTextHead fromName = TaxTextHeadFromName(name, registered);
    m_header = {};
    SetHeaderUserId(m_header, fromName.UserId);
    SetHeaderBbq(m_header, fromName.Bbq);
    SetHeaderBtype(m_header, fromName.Btype);
    SetHeaderUpid(m_header, fromName.Upid);

    lib::TFileStream file(fileName, lib::TFileStream::Mode::OpenRead);
    TBufStream buf(file);
    TLineReader lines(buf, m_lineLimit);
    std::string line;
    const auto next = [&] {
        if (!lines.Next(line)) return false;
        line = lib::Trim(line);
        return true;
    };
    std::string reportName, values;
    bool more = next();
    while (more) {
        TTaxTextHead head = fromName;
        // Header lines before the unit's reports; a line of neither kind is passed over.
        for (; more; more = next()) {
            // Blank lines and header lines stay in this loop. The first report line breaks out
            // with line still holding it, so the report loop below starts on that line instead of
            // reading past it.
            if (line.empty() || ApplyTaxTextHeader(line, head)) continue;
            if (SplitTaxReportLine(line, reportName, values)) break;
            Log(FillIn(texts::kTaxLineSkipped, {line.substr(0, 200)}));
        }
        // Headers at the end of the file with no report line after them make no unit.
        if (!more) break;
        TPendingUnit unit;
        unit.Bbq = head.Bbq;
        unit.UserId = head.UserId;
        unit.UserName = head.UserName;
        // A unit without a kind is written as kind "0".
        unit.Btype = head.Btype.empty() ? "0" : head.Btype;
        unit.Upid = head.Upid;
        if (unit.UserId.empty() || unit.Bbq.empty()) throw EPackageFault(texts::kEmptyUnitOrPeriod);
        // The unit's reports run to the next header line.
        for (; more; more = next()) {
            if (line.empty()) continue;
            TTaxTextHead probe;
            // probe is a throwaway head, so telling a header line apart does not change this
            // unit's head. The header line stays in line, and the next unit's header loop starts
            // on it.
            if (ApplyTaxTextHeader(line, probe)) break;
            if (SplitTaxReportLine(line, reportName, values))
                AddTaxReportLine(unit, line, ktFile);
            else
                Log(FillIn(texts::kTaxLineSkipped, {line.substr(0, 200)}));
            CheckCancel();
        }
        WriteUnit(unit);
        // m_lastBbq keeps the period of the last unit written.
        m_lastBbq = unit.Bbq;
        CheckCancel();
    }
    Hint(texts::kReadDone);
}

}  // namespace qs::packages
