/*
 * Loads data packages into the report tables of a task. It handles banner packages (.QYD, inflated
 * unless their format is "txt"), tax text files named by an import prefix, and, through
 * TBrindlenLoadData, version 3.0 server data files (.JMZ). Load opens a bulk write over every data
 * table, and ReadFile picks the reader by extension. Each reader first fills m_structure, which
 * maps upper-cased report names to TReportInf entries that turn package field positions into cell
 * indexes. It then reads one unit at a time into a TPendingUnit, which WriteUnit checks and writes
 * before the next unit is read. SetTask or BeginLoad must run first, because they set m_task and
 * the switches that WriteUnit relies on.
 */
#include "packages/LoadData.h"

#include "lib/Escape.h"
#include "lib/NumFormat.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "lib/TextLoader.h"
#include "lib/ZStream.h"
#include "packages/BufStream.h"
#include "packages/DataPackage3.h"
#include "packages/PackageText.h"
#include "packages/StructureHash.h"
#include "packages/Texts.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "units/BureauCode.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace qs::packages {

namespace {

// Whether the report's table has records marked deleted. The tags are kept up to date as units are
// written, so a pack of a table without any only rewrites the same records and rebuilds the same index.
bool HoldsDeletedRecords(api::IRpReportData& data)
{
    api::TRpDataset* dataset = data.GetDataset();
    xbase::Table* table = dataset ? dataset->Table() : nullptr;
    if (!table) return true;  // the facade's pack reports what is wrong
    api::TTablePosition keep(*table);
    // The table's index is deselected before the walk, so the scan does not follow an index order.
    if (xbase::TableIndex* index = xbase::TableIndex::Of(*table)) index->Select(nullptr);
    // The scan stops at the first deleted record. A Top or Skip that fails ends the walk as if no
    // deleted record were found.
    for (int rc = table->Top(); rc == xbase::code::kSuccess && !table->Eof(); rc = table->Skip(1))
        if (table->Deleted()) return true;
    return false;
}

// More fields than any report can have: a larger count is a damaged or hostile structure line.
constexpr long kMaxFieldCount = 65535;

std::string BaseName(const std::string& fileName)
{
    return std::filesystem::path(fileName).filename().string();
}

// The name is upper-cased so that the extension tests (".TXT", ".QYD", ".JMZ") hold whatever case
// the file's name has.
std::string UpperBaseName(const std::string& fileName) { return enc::AsciiUpper(BaseName(fileName)); }

// The next line; a stream that ends before the section does is a cut file.
std::string NeedLine(TLineReader& lines, std::string_view section)
{
    std::string line;
    // The section name, such as "<data>", goes into the message, so the user sees where the file
    // was cut.
    if (!lines.Next(line)) throw EPackageFault(FillIn(texts::kPackageEndsEarly, {section}));
    return line;
}

// The next line's GBK bytes (a value line, cut and unescaped before it is converted).
std::string_view NeedBytes(TLineReader& lines, std::string_view section)
{
    std::string_view bytes;
    if (!lines.NextBytes(bytes)) throw EPackageFault(FillIn(texts::kPackageEndsEarly, {section}));
    return bytes;
}

void SkipTo(TLineReader& lines, std::string_view endLine, std::string_view section)
{
    // Lines are read and dropped up to and including endLine. If the stream ends first,
    // kPackageEndsEarly is raised with the given section.
    while (NeedLine(lines, section) != endLine) {
    }
}

// The identity of a package as either head gives it.
template <class Head>
void TakeHead(TPackageInfo& info, const Head& head, const std::string& headText)
{
    // This serves both TDataPackageHeader and TDataPackageHead3, which share these field names.
    // The head text comes in as its own argument because the two types name it differently.
    info.Guid = head.Guid;
    info.MajorVersion = head.MajorVersion;
    info.Caption = head.Caption;
    info.UserId = head.UserId;
    info.UserName = head.UserName;
    info.Bbq = head.Bbq;
    info.HeadText = headText;
}

bool IsReportLine(std::string_view line) { return line.starts_with("reportName="); }

// Fixed kinds hold one record per unit, and WriteUnit writes only their first row. Planar reports
// hold any number of rows per unit.
bool IsFixedKind(std::string_view kind) { return kind == "xxb" || kind == "basic"; }

// A unit code from another installation becomes a key of the tables and, later, part of file names (the
// unit's submission, a data split): it must be one safe file name with no ".." in it, and come back from
// the code field as it went in (GBK characters only, within the field's width).
bool IsLoadableUnitCode(std::string_view code)
{
    return fs::IsSafeFileName(code) && code.find("..") == std::string_view::npos && api::UseridFits(code) &&
           enc::GbkToUtf8(enc::Utf8ToGbk(code)) == code;
}

// The head line after the line "<package>" (empty lines before it are skipped); false when the file
// does not begin so.
bool ReadHeadLine(TLineReader& lines, std::string& head)
{
    std::string line;
    do {
        if (!lines.Next(line)) return false;
    } while (line.empty());
    if (line != "<package>") return false;
    return lines.Next(head);
}

}  // namespace

// Both the banner and the version 3.0 readers pass m_lineLimit to their line readers, so every
// line of a loaded body is bounded by kMaxPackageLine unless it is changed.
TDefaultCustomLoadData::TDefaultCustomLoadData(TCreateKey key)
    : TMyInterfacedObject(key), m_lineLimit(kMaxPackageLine)
{
}
TDefaultCustomLoadData::~TDefaultCustomLoadData() = default;

// Gives the file pattern for a prefix code: "?" stands for one character and brackets list the
// characters allowed. The WB and XB letter sets match the ranges that PeriodFromFileName accepts.
// Code 0 gives the banner pattern, and an unknown prefix gives its letters followed by "*.TXT".
std::string TaxTextPattern(std::int32_t prefixCode, const std::string& prefix)
{
    switch (prefixCode) {
    case 0: return "*.qyd";
    case kPrefixDB: return "DB???????????.TXT";
    case kPrefixFP: return "FP???????????.TXT";
    case kPrefixHG: return "HG???????????.TXT";
    case kPrefixJS: return "JS???????????.TXT";
    case kPrefixKT: return "KT[0123456789][0123456789][01][0123456789]*.TXT";
    case kPrefixPG: return "PG?????????.TXT";
    case kPrefixWB: return "WB????[ABCDEF]???????.TXT";
    case kPrefixXB: return "XB????[ABC]???????.TXT";
    default: return prefix + "*.TXT";
    }
}

void TDefaultCustomLoadData::SetTask(lib::TIntfPtr<api::ITask> task)
{
    m_task = task;
    // m_currentTask is kept apart from m_task because BeginLoad later replaces m_task with the
    // loading task, while ReadPackageInfo takes a tax text file's identity from m_currentTask.
    m_currentTask = std::move(task);
    if (m_task) RefreshTaskSwitches();
}

void TDefaultCustomLoadData::RefreshTaskSwitches()
{
    // The set of written records is cleared whenever switches are refreshed, and BeginLoad
    // refreshes them too, so AddMissingSummaryUnits only sees records from the current load.
    m_written.Clear();
    m_ignoreInvisible = m_task->GetBoolOption("Taskoption.IgnoreInvisibleRptData");
    // The TaskTag option takes precedence over the prefix derived from the caption. It is
    // upper-cased so that its code matches the kPrefix constants.
    m_prefix = enc::AsciiUpper(m_task->GetOption("TaskTag"));
    if (m_prefix.empty()) m_prefix = TaskCaptionToFilePrefix(m_task->GetCaption());
    m_prefixCode = m_prefix.empty() ? 0 : FilePrefixCode(m_prefix);
    m_sdms = m_task->GetBoolOption("IsSDMSReport");
    m_sddq = m_task->GetBoolOption("IsSDDQReport");
    // A mask field of -1 means no source mask is kept. The field is found only for an SDMS task
    // whose TaxAuthorityCell is among the information report's cells, and a later match overwrites
    // an earlier one.
    m_maskField = -1;
    m_maskWidth = 0;
    const api::TTask* task = m_task->GetTaskObject();
    lib::TIntfPtr<api::IRpReport> xxb =
        m_sdms && task && task->TaxAuthorityCell ? m_task->GetXxbReport() : nullptr;
    for (int i = 0; xxb && i < xxb->GetCellCount(); ++i)
        if (xxb->GetCellInfo(i).Cell == task->TaxAuthorityCell) {
            m_maskField = i;
            // The width is capped at 8, the number of bits in the std::uint8_t mask that
            // MaskToBits and BitsToMask exchange.
            m_maskWidth = std::min<int>(task->TaxAuthorityCell->Width, 8);
        }
}

bool TDefaultCustomLoadData::IsWayAllowed(int way)
{
    switch (way) {
    case 0:
    case 1: return true;
    // Way 3 is offered only when a task is set; every value other than 0, 1 and 3 is refused.
    case 3: return static_cast<bool>(m_task);
    default: return false;
    }
}

bool TDefaultCustomLoadData::IsPackageFile(const std::string& fileName)
{
    const std::string name = UpperBaseName(fileName);
    // A .TXT file counts only when a task is set and the name matches the task's pattern. Any
    // other file counts by the .QYD extension alone.
    if (name.ends_with(".TXT"))
        return m_task && lib::MatchWildcard(TaxTextPattern(m_prefixCode, m_prefix), name);
    return name.ends_with(".QYD");
}

bool TDefaultCustomLoadData::ReadPackageInfo(const std::string& fileName, TPackageInfo& info)
{
    // Tax text files have no head, so their identity comes from the current task and their unit
    // and period come from the file's name. PeriodFromFileName may raise kBadPeriodLetter here.
    if (UpperBaseName(fileName).ends_with(".TXT")) {
        if (!m_currentTask) return false;
        info.Guid = m_currentTask->GetGuid();
        info.MajorVersion = m_currentTask->GetMajorVersion();
        info.Caption = m_currentTask->GetCaption();
        info.UserName = m_currentTask->GetUserName();
        info.UserId = UnitFromFileName(BaseName(fileName));
        info.Bbq = PeriodFromFileName(BaseName(fileName));
        return true;
    }
    TDataPackageHeader header;
    // This raises "not a valid package" for a file without a banner head before the file is opened
    // a second time for its structure.
    ReadDataPackageHeader(fileName, header);
    TakeHead(info, header, header.HeadLine);

    std::vector<TBannerStructureEntry> entries;
    try {
        lib::TFileStream file(fileName, lib::TFileStream::Mode::OpenRead);
        TBufStream buf(file);
        TLineReader head(buf);
        std::string headLine;
        if (!ReadHeadLine(head, headLine)) throw EPackageFault(texts::kNotAValidPackage);
        // The head reader may have buffered bytes past the head. Seeking buf to the bytes actually
        // consumed puts it on the body's first byte, where decompression must start.
        buf.Seek(head.Consumed(), lib::SeekOrigin::Begin);
        std::unique_ptr<lib::TDecompressionStream> zip;
        if (header.Format != "txt") zip = std::make_unique<lib::TDecompressionStream>(buf);
        TLineReader lines(zip ? static_cast<lib::TStream&>(*zip) : buf);
        // Lines are skipped up to "<structure>". A body that ends first raises kPackageEndsEarly,
        // which becomes a kBadPackageFile message below.
        for (std::string line = NeedLine(lines, "<structure>"); line != "<structure>";
             line = NeedLine(lines, "<structure>")) {
        }
        // Each entry's name, type and field count go into the digest exactly as written; nothing
        // is checked against the task here.
        for (std::string line = NeedLine(lines, "<structure>"); line != "</structure>";
             line = NeedLine(lines, "<structure>"))
            entries.push_back({lib::ReadListOption(line, "reportName"),
                               lib::ReadListOption(line, "reportType"),
                               lib::ReadListOption(line, "fieldCount")});
    } catch (const lib::EDamagedData&) {
        // Damaged compressed data and package faults both become one message that names the file
        // and gives the reason.
        throw Exception(FillIn(texts::kBadPackageFile, {BaseName(fileName), texts::kDamagedZip}));
    } catch (const EPackageFault& e) {
        throw Exception(FillIn(texts::kBadPackageFile, {BaseName(fileName), e.what()}));
    }
    // The digest is computed only once the whole structure section has been read without error.
    info.StructureHash = BannerStructureDigest(entries);
    return true;
}

void TDefaultCustomLoadData::BeginLoad(const std::string& fileName, lib::TIntfPtr<api::ITask> task,
                                       bool& accepted, double submitTime)
{
    // accepted is never set to false here, so every file passed in is taken.
    accepted = true;
    m_task = std::move(task);
    m_submitTime = submitTime;
    if (m_task) RefreshTaskSwitches();
    m_source = PackageSourceOf(BaseName(fileName));
    // The package's source comes from its file name, and its bits are what WriteUnit compares with
    // a unit's stored mask at the national top unit.
    m_packageMask = MaskToBits(PackageMaskText(m_source));
}

bool TDefaultCustomLoadData::CheckUnit(std::string& bbq, const std::string& userId, std::string& userName,
                                       std::string& upid, const std::string& btype)
{
    // The checker is optional. Its three checks run in order, and the first one that returns false
    // refuses the unit. They may change bbq, userName and upid through the references.
    if (m_checker &&
        (!m_checker->CheckPeriod(bbq, userId) || !m_checker->CheckExisting(bbq, userId, userName, btype) ||
         !m_checker->CheckUnitList(userId, userName, upid, btype)))
        return false;
    // A base unit's own task takes only its own data.
    if (m_task->GetRegisterType() == 1) return btype == "0" && userId == m_task->GetUserId();
    return true;
}

bool TDefaultCustomLoadData::Load(lib::TIntfPtr<lib::IProgress> progress, const std::string& fileName)
{
    m_progress = std::move(progress);
    // The tables are written in one run under their file locks: records, counts and index pages go to
    // disk in large pieces, and other programs see the load once it ends.
    api::TBulkWrite bulk;
    // Every table that ForEachDataTable visits joins the bulk write before any line of the file is
    // read.
    ForEachDataTable([&](api::IRpReport&, api::TRpDataset& dataset) { bulk.Add(dataset); });
    bool result = false;
    try {
        ReadFile(fileName);
        result = true;
    } catch (const lib::EDamagedData&) {
        // On any failure the tables are flushed without raising, so a flush error cannot hide the
        // original error. The units already written stay, and no summary units are added.
        FlushTables(false, bulk);
        throw Exception(FillIn(texts::kBadPackageFile, {BaseName(fileName), texts::kDamagedZip}));
    } catch (const EPackageFault& e) {
        FlushTables(false, bulk);
        throw Exception(FillIn(texts::kBadPackageFile, {BaseName(fileName), e.what()}));
    } catch (...) {
        FlushTables(false, bulk);
        throw;
    }
    // Summary units are added only after a complete read. The strict flush that follows raises
    // kCannotWriteTables when a table or the bulk write cannot be finished.
    AddMissingSummaryUnits();
    FlushTables(true, bulk);
    return result;
}

void TDefaultCustomLoadData::AddMissingSummaryUnits()
{
    // Missing summary units are added only for an SDMS task, only when this load wrote at least
    // one unit, and only when the sender is a summary unit (btype "9").
    if (!m_sdms || m_written.Count() == 0 || m_header.Btype != "9") return;
    lib::TIntfPtr<api::IRpReportData> xxb = m_task->GetXxbReport()->GetData();
    lib::TIntfPtr<api::IUserList> list = m_task->GetUserList();
    const std::string& bbq = m_header.Bbq;
    // Nothing is added when no unit list exists or when the sender's own record is already in the
    // information report.
    if (!list || xxb->Locate(bbq, m_header.UserId, "9")) return;
    std::vector<std::string> seen;
    // The walk climbs from the sender through the unit list's upper units and appends every
    // summary unit the information report lacks, using the list's name and upper unit. For
    // example, if sender A's upper unit is B and B's is "--", both A and B are added if they are
    // absent. The walk also ends at a unit that is not in the list.
    for (std::string id = m_header.UserId; list->Locate(id, "9");) {
        // A unit list whose upper units run in a circle ends the walk where it comes round.
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) break;
        seen.push_back(id);
        const std::string name = list->GetUserName(), upid = list->GetUpid();
        if (!xxb->Locate(bbq, id, "9")) {
            Log(texts::kSummaryUnitAdded + id + "(" + name + ")");
            xxb->AppendRecord(bbq, id, "9", name);
            xxb->SetUpid(upid);
        }
        if (upid == "--" || upid.empty()) break;
        id = upid;
    }
}

void TDefaultCustomLoadData::Log(const std::string& text)
{
    if (m_progress) m_progress->AddMessage(text);
}

void TDefaultCustomLoadData::Hint(const std::string& text)
{
    if (m_progress) m_progress->SetHint(text);
}

void TDefaultCustomLoadData::CheckCancel()
{
    if (m_progress) {
        m_progress->ProcessMessages();
        m_progress->CheckCancel();
    }
}

bool TDefaultCustomLoadData::TakesData(api::IRpReport& report)
{
    // Every report takes data unless IgnoreInvisibleRptData is set; when it is, only reports with
    // Isvisible or canDisplay do.
    return !m_ignoreInvisible || report.GetBoolOption("Isvisible") || report.GetBoolOption("canDisplay");
}

void TDefaultCustomLoadData::ReadFile(const std::string& fileName)
{
    if (UpperBaseName(fileName).ends_with(".TXT"))
        LoadTaxText(fileName);
    else
        LoadBanner(fileName);
}

void TDefaultCustomLoadData::LoadBanner(const std::string& fileName)
{
    // The state of each file is reset, so a previous package's structure, accepted units and
    // period cannot leak into this one.
    m_structure.clear();
    m_structureRead = false;
    m_acceptedUnits.clear();
    m_lastBbq.clear();
    lib::TFileStream file(fileName, lib::TFileStream::Mode::OpenRead);
    TBufStream buf(file);
    TLineReader head(buf, m_lineLimit);
    std::string headLine;
    // A file that does not begin with "<package>" and a head line raises kBadBanner, and so does a
    // head whose id is not the banner.
    if (!ReadHeadLine(head, headLine)) throw EPackageFault(texts::kBadBanner);
    m_header = {};
    ParseDataPackageHead(headLine, m_header);
    // btype, upid and UpLoadOption are read only here, beyond the keys that ParseDataPackageHead
    // fills.
    m_header.Btype = lib::ReadListOption(headLine, "btype");
    m_header.Upid = lib::ReadListOption(headLine, "upid");
    m_header.UpLoadOption = lib::ReadListOption(headLine, "UpLoadOption");
    if (m_header.Id != kBannerId) throw EPackageFault(texts::kBadBanner);
    buf.Seek(head.Consumed(), lib::SeekOrigin::Begin);

    std::unique_ptr<lib::TDecompressionStream> zip;
    if (m_header.Format != "txt") zip = std::make_unique<lib::TDecompressionStream>(buf);
    TLineReader lines(zip ? static_cast<lib::TStream&>(*zip) : buf, m_lineLimit);
    // Sections may come in any order until "</package>", and lines outside any known section are
    // ignored.
    for (std::string line = NeedLine(lines, "<package>"); line != "</package>";
         line = NeedLine(lines, "<package>")) {
        if (line == "<structure>") {
            ReadStructure(lines, file);
        } else if (line == "<message>") {
            std::string text;
            // The message lines are joined with CRLF and shown as plain text in an information box
            // in the middle of the load.
            for (std::string m = NeedLine(lines, "<message>"); m != "</message>";
                 m = NeedLine(lines, "<message>"))
                text += m + "\r\n";
            ui::MessageBoxRequest box;
            box.caption = texts::kInfoCaption;
            box.text = text;
            box.icon = ui::Icon::Information;
            box.plainText = true;
            ui::Port().ShowMessage(box);
        } else if (line == "<param>") {
            SkipTo(lines, "</param>", "<param>");
        } else if (line == "<data>") {
            // A data section before the structure section is a fault, because the field mapping
            // comes from the structure.
            if (!m_structureRead) throw EPackageFault(texts::kStructureMissing);
            Hint(texts::kReadingData);
            int units = 0;
            for (std::string unitLine = NeedLine(lines, "<data>"); unitLine != "</data>";
                 unitLine = NeedLine(lines, "<data>")) {
                TPendingUnit unit;
                ReadUnit(lines, unitLine, unit);
                WriteUnit(unit);
                // The position is in KiB, to match the range that ReadStructure sets.
                if (m_progress) m_progress->SetPosition(static_cast<int>(file.Position() >> 10), 0);
                CheckCancel();
                // Every m_packEvery-th unit packs the tables; the modulo needs m_packEvery to be
                // nonzero.
                if (++units % m_packEvery == 0) PackTables();
            }
        } else if (line == "<datalog>") {
            ReadDataLog(lines);
        }
    }
    Hint(texts::kReadDone);
}

void TDefaultCustomLoadData::ReadStructure(TLineReader& lines, lib::TStream& file)
{
    Hint(texts::kReadingStructure);
    if (m_progress)
        m_progress->SetRange(1, static_cast<int>(std::max<std::int64_t>(file.Size() >> 10, 1)), 1, 0);
    for (std::string line = NeedLine(lines, "<structure>"); line != "</structure>";
         line = NeedLine(lines, "<structure>")) {
        CheckCancel();
        auto inf = std::make_unique<TReportInf>();
        inf->Name = lib::ReadListOption(line, "reportName");
        // The report must exist in the task and be basic, xxb or planar. Otherwise it is logged,
        // and its entry is kept without a Report, so ReadUnit skips its lines.
        lib::TIntfPtr<api::IRpReport> report = m_task->GetReportByName(inf->Name);
        if (report) {
            inf->Type = report->GetTypeName();
            if (inf->Type != "basic" && inf->Type != "xxb" && inf->Type != "planar") {
                Log(FillIn(texts::kNotADataReport, {inf->Name}));
                report = nullptr;
            }
        } else {
            Log(FillIn(texts::kMissingReport, {inf->Name}));
        }
        if (report) {
            Log(texts::kReadingReportStructure + inf->Name);
            const std::string count = lib::ReadListOption(line, "fieldCount");
            long fieldCount = -1;
            // The field count must be whole digits from 0 to kMaxFieldCount. An empty text, "12a"
            // and "-1" all raise kBadFieldCount.
            const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), fieldCount);
            if (ec != std::errc() || end != count.data() + count.size() || fieldCount < 0 ||
                fieldCount > kMaxFieldCount)
                throw EPackageFault(FillIn(texts::kBadFieldCount, {inf->Name, count}));
            const std::string ids = lib::ReadListOption(line, "uniqueIDs");
            // Unique ids are preferred over field names. Keys keep the order of the values in each
            // row, and a key whose index is below 0 is skipped by PrepareWrites, CheckDates and
            // WriteRow.
            const bool byId = !ids.empty();
            std::vector<std::string> keys =
                SplitCommaFields(byId ? ids : lib::ReadListOption(line, "fieldNames"));
            // Lists are written with a comma after every entry.
            if (!keys.empty() && keys.back().empty()) keys.pop_back();
            // The count is checked after the trailing empty entry has been dropped.
            if (static_cast<long>(keys.size()) > kMaxFieldCount)
                throw EPackageFault(FillIn(texts::kBadFieldCount, {inf->Name, std::to_string(keys.size())}));
            for (const std::string& key : keys)
                inf->Fields.push_back(byId ? report->IndexOfCellId(key) : report->IndexOfCellName(key));
            inf->Report = report;
        }
        // Entries are keyed by upper-cased name, as ReadUnit looks them up; a second entry of the
        // same name replaces the first.
        m_structure[enc::AsciiUpper(inf->Name)] = std::move(inf);
        if (m_progress) m_progress->SetPosition(static_cast<int>(file.Position() >> 10), 0);
    }
    m_structureRead = true;
}

void TDefaultCustomLoadData::ReadUnit(TLineReader& lines, const std::string& unitLine, TPendingUnit& unit)
{
    const lib::TOptionPairs values(unitLine, ";|=");
    const std::string rawId = values.Read("userid");
    // A unit line without a userid is a fault, and only its first 200 characters go into the
    // message.
    if (rawId.empty()) throw EPackageFault(FillIn(texts::kBadUnitLine, {unitLine.substr(0, 200)}));
    // The stored code is upper-cased, but the end line keeps the code as written: "end of " +
    // rawId.
    unit.UserId = enc::AsciiUpper(rawId);
    unit.Bbq = values.Read("bbq");
    // An empty period falls back to the head's, and an empty btype becomes "0".
    if (unit.Bbq.empty()) unit.Bbq = m_header.Bbq;
    unit.UserName = values.Read("username");
    unit.Btype = values.Read("btype");
    if (unit.Btype.empty()) unit.Btype = "0";
    unit.Upid = values.Read("upid");

    const std::string endLine = "end of " + rawId;
    // Value lines are read as the file's bytes; the lines that end them are met in that form too.
    const std::string endBytes = enc::Utf8ToGbk(endLine);
    std::string line = NeedLine(lines, "<data>");
    // On each pass, line is the next line not yet handled: a report line, the unit's end, or any
    // other line.
    while (line != endLine) {
        const std::string name = IsReportLine(line) ? lib::ReadListOption(line, "reportName") : std::string();
        const auto found = m_structure.find(enc::AsciiUpper(name));
        TReportInf* inf = found != m_structure.end() ? found->second.get() : nullptr;
        // An unknown report, or a line that is no report line, is skipped up to the next report
        // line or the unit's end. For a named report, an "end of <name>" line in any case also
        // stops the skip, and the line after it is taken next.
        if (!inf || !inf->Report) {
            const std::string reportEnd = enc::AsciiLower("end of " + name);
            for (line = NeedLine(lines, "<data>"); !IsReportLine(line) && line != endLine;
                 line = NeedLine(lines, "<data>")) {
                if (!name.empty() && enc::AsciiLower(line) == reportEnd) {
                    line = NeedLine(lines, "<data>");
                    break;
                }
            }
            continue;
        }
        TPendingUnit::TReport& report = unit.Reports.emplace_back();
        report.Inf = inf;
        const std::size_t keys = inf->Fields.size();
        if (IsFixedKind(inf->Type)) {
            // The values' lines, joined by an escaped line break. One line is cut into fields as the
            // file's bytes; several are joined as text, so that a line's last byte does not pair with
            // the joining backslash into one GBK character.
            std::string joined;
            int count = 0;
            std::string_view bytes;
            // A report line begins with ASCII, which no GBK character ends in: its bytes begin the same.
            for (bytes = NeedBytes(lines, "<data>"); !IsReportLine(bytes) && bytes != endBytes;
                 bytes = NeedBytes(lines, "<data>")) {
                // At the second value line, the first line, held as bytes until then, is converted
                // to text before the join. Two lines "a" and "b" give "a\r\nb" as text with Gbk
                // false. A single line stays bytes with Gbk true and is converted field by field
                // in CellText.
                if (++count == 2) DecodeGbkLine(std::string(joined), joined);
                if (count >= 2) {
                    joined += "\\r\\n";
                    joined += enc::GbkToUtf8(bytes);
                } else {
                    joined = bytes;
                }
            }
            // The line that ended the values (the next report line or the unit's end) is decoded
            // into line, so the outer loop examines it next.
            DecodeGbkLine(bytes, line);
            TPendingUnit::TRow& row = report.Rows.emplace_back();
            row.Fields = SplitCommaFields(joined);
            // The fields are resized to the key count: missing fields become empty and extra
            // fields are dropped.
            row.Fields.resize(keys);
            row.Gbk = count < 2;
        } else {
            // Planar rows run up to "end of <name>" in the file's bytes, and that line must match
            // exactly.
            const std::string reportEnd = enc::Utf8ToGbk("end of " + inf->Name);
            for (std::string_view bytes = NeedBytes(lines, "<data>"); bytes != reportEnd;
                 bytes = NeedBytes(lines, "<data>"))
                report.Rows.push_back(ListRow(bytes, keys, rawId, *inf));
            // The line after the report's end is read for the outer loop.
            line = NeedLine(lines, "<data>");
        }
    }
    // ReadDataLog uses m_lastBbq as the log's period; after a data section it holds the last
    // unit's period.
    m_lastBbq = unit.Bbq;
}

void TDefaultCustomLoadData::CheckUnitCodes(const TPendingUnit& unit)
{
    // kUnitCodeRule is appended to the message, so the user sees the rule as well as the rejected
    // code.
    if (!IsLoadableUnitCode(unit.UserId))
        throw EPackageFault(FillIn(texts::kBadUnitCode, {lib::EscapeStr(unit.UserId)}) + texts::kUnitCodeRule);
    if (!unit.Upid.empty() && !IsLoadableUnitCode(unit.Upid))
        throw EPackageFault(FillIn(texts::kBadUpperCode, {unit.UserId, lib::EscapeStr(unit.Upid)}) +
                            texts::kUnitCodeRule);
}

void TDefaultCustomLoadData::CheckDates(const TPendingUnit& unit)
{
    // CheckDates runs before the unit's record is appended and before its rows are deleted, so a
    // bad date raises while the unit's tables are still untouched.
    for (const TPendingUnit::TReport& pending : unit.Reports) {
        TReportInf& inf = *pending.Inf;
        if (!TakesData(*inf.Report)) continue;
        // PrepareWrites supplies the cell information whose DataType picks out date cells.
        PrepareWrites(inf);
        std::string value;
        for (const TPendingUnit::TRow& row : pending.Rows)
            for (std::size_t k = 0; k < std::min(inf.Fields.size(), row.Fields.size()); ++k) {
                if (inf.Fields[k] < 0 || inf.Writes[k].Info.DataType != 'D') continue;
                CellText(inf, k, row, value);
                // Blank is no date: the field is left empty.
                if (!lib::Trim(value).empty() && !lib::IsValidDateText(value))
                    throw EPackageFault(FillIn(texts::kNotADate,
                                               {unit.UserId, inf.Name, inf.Writes[k].Info.FieldName, value}));
            }
    }
}

void TDefaultCustomLoadData::WriteUnit(TPendingUnit& unit)
{
    // A bad unit code raises EPackageFault and so stops the whole load, not just this unit.
    CheckUnitCodes(unit);
    lib::TIntfPtr<api::IRpReport> xxbReport = m_task->GetXxbReport();
    lib::TIntfPtr<api::IRpReportData> xxb = xxbReport->GetData();
    const bool existed = xxb->Locate(unit.Bbq, unit.UserId, unit.Btype);
    // The bookmark of an existing record is remembered, so that a cursor moved by the checks can
    // be detected below.
    const int existing = existed ? xxb->GetBookmark() : -1;
    // At the national top unit of a key tax-source task the sources have an order: a unit that holds
    // foreign data is not overwritten by national or local packages, one with national data not by local.
    std::string mask;
    m_writeUserName = true;
    const bool nationalTop = m_sdms && m_task->GetUserId() == "000000";
    if (nationalTop && m_maskField >= 0) {
        // A stored mask is read only from an existing record. The new mask is the stored bits OR
        // the package's bits, written at the mask width.
        const std::uint8_t stored = existed ? MaskToBits(xxb->GetCellValue(m_maskField), true) : 0;
        mask = BitsToMask(static_cast<std::uint8_t>(stored | m_packageMask), m_maskWidth);
        // When the package's bits are lower than the stored ones, a non-SDDQ task skips the unit
        // entirely: nothing is written and it is not counted. An SDDQ task writes the unit but
        // keeps its stored name.
        if (m_packageMask < stored) {
            if (!m_sddq) return;
            m_writeUserName = false;
        }
    }
    // upid is a copy because CheckUnit may change it, while unit.Upid keeps the package's value.
    std::string upid = unit.Upid;
    if (!CheckUnit(unit.Bbq, unit.UserId, unit.UserName, upid, unit.Btype)) return;
    CheckDates(unit);

    // A unit without an upper unit goes under the unit list's, else under the task's own unit.
    const std::string ownBtype = m_task->GetRegisterType() == 1 ? "0" : "9";
    // The own unit is the task's user id with btype "0" for a base unit's task (register type 1)
    // and "9" otherwise.
    const bool own = unit.UserId == m_task->GetUserId() && unit.Btype == ownBtype;
    // Example: unit A with an empty upper unit, listed with upper unit B, goes under B. If the
    // list gives "--" or nothing, A goes under the task's own unit. "--" stays only for the own
    // unit.
    if (upid.empty() || (upid == "--" && !own)) {
        upid = m_task->GetUserId();
        lib::TIntfPtr<api::IUserList> list = m_task->GetUserList();
        if (list && list->Locate(unit.UserId, unit.Btype)) {
            const std::string listed = list->GetUpid();
            if (!listed.empty() && listed != "--") upid = listed;
        }
    }
    // A unit is never its own upper unit: the installation's own unit sent as a base unit (its summary
    // figures, "作为基层单位上报") stands where the installation does, under the unit it is registered under.
    if (upid == unit.UserId) upid = m_task->GetUpId();
    // The checks may have moved the cursor; only then is the unit sought again.
    if (!existed || (xxb->GetBookmark() != existing && !xxb->Locate(unit.Bbq, unit.UserId, unit.Btype))) {
        // The upper unit goes in with the new record, so that the tree tag takes its key once instead of
        // moving it right after the append.
        api::TRpDataset* dataset = xxb->GetDataset();
        if (dataset && dataset->Table()) {
            api::AppendKeyRecord(dataset->Table(), unit.Bbq, unit.UserId, unit.Btype, unit.UserName, upid);
        } else {
            xxb->AppendRecord(unit.Bbq, unit.UserId, unit.Btype, unit.UserName);
            xxb->SetUpid(upid);
        }
    }
    const int xxbRecord = xxb->GetBookmark();

    // The package's rows replace every stored row of the unit; at the national top unit of a local tax
    // task a unit's rows come from several packages, and each adds its own.
    const bool rowsAdded = m_sddq && m_task->GetUserId() == "000000";
    // In every planar report that takes data, the unit's stored rows are deleted, including
    // reports the package does not carry.
    const int reports = rowsAdded ? 0 : m_task->GetReportCount();
    for (int i = 0; i < reports; ++i) {
        lib::TIntfPtr<api::IRpReport> report = m_task->GetReport(i);
        if (!report || report->GetTypeName() != "planar" || !TakesData(*report)) continue;
        lib::TIntfPtr<api::IRpReportData2> rows = report->GetData2();
        if (rows && rows->LocateUnitRows(unit.Bbq, unit.UserId, unit.Btype, true)) rows->DeleteRows();
    }
    if (m_progress) Log(unit.UserId + " " + unit.UserName);  // the text is made only for a reader

    for (TPendingUnit::TReport& pending : unit.Reports) {
        TReportInf& inf = *pending.Inf;
        if (!TakesData(*inf.Report)) continue;
        if (IsFixedKind(inf.Type)) {
            lib::TIntfPtr<api::IRpReportData> data = inf.Report->GetData();
            // The information report's record is the one found or appended above: no second seek.
            const bool onUnit = inf.Type == "xxb"
                                    ? data->GetBookmark() == xxbRecord || data->GoToBookmark(xxbRecord)
                                    : data->Locate(unit.Bbq, unit.UserId, unit.Btype);
            if (!onUnit) data->AppendRecord(unit.Bbq, unit.UserId, unit.Btype, unit.UserName);
            // Both readers push exactly one row for a fixed report, so front always exists.
            const TPendingUnit::TRow& row = pending.Rows.front();
            WriteRow(inf, unit, row);
            // Long texts are written after the row, so a cell present in both ends up with the
            // long text.
            for (const auto& [index, text] : pending.LongTexts) data->SetCellValue(index, text);
            // Only version 3.0 fixed reports set HasMarks, and their option is written only when
            // non-empty.
            if (pending.HasMarks) {
                data->SetShTag(row.ShTag);
                if (!row.Option.empty()) data->SetOption(row.Option);
            }
        } else {
            lib::TIntfPtr<api::IRpReportData2> data = inf.Report->GetData2();
            for (const TPendingUnit::TRow& row : pending.Rows) {
                data->AppendRow(unit.Bbq, unit.UserId, unit.Btype);
                WriteRow(inf, unit, row);
                data->SetShTag(row.ShTag);
                data->SetIshj(row.Ishj);
                data->SetOption(row.Option);
            }
        }
    }

    // The report writes may have moved the information report's cursor, so it returns to the
    // unit's record before the last fields are set.
    if (xxb->GetBookmark() != xxbRecord) xxb->GoToBookmark(xxbRecord);
    std::string name = unit.UserName;
    if (m_sdms) {
        // The mask is written only when one was computed and the package's source has any bit set.
        if (!mask.empty() && m_source.Any()) xxb->SetCellValue(m_maskField, mask);
        // Bureaus directly under the national top unit are listed by their area's name.
        if (nationalTop && unit.Btype == "9" && (upid == m_task->GetUserId() || upid == "--") &&
            (units::IsProvinceBureauCode(unit.UserId) || units::IsPlanCityBureauCode(unit.UserId)))
            name = ShortBureauName(name);
    }
    // A unit that comes without a name (a tax text file without its header) keeps the stored one.
    if (m_writeUserName && !name.empty()) xxb->SetUserName(name);
    const std::string option = xxb->GetOption();
    char audit = option.empty() ? ' ' : option[0];
    // Every version 3.0 unit sets AuditState, which gives '1' for "1" and '0' for anything else. A
    // banner unit keeps the first character of its stored option, or a space. For example, a
    // stored "0x" without a state becomes "01".
    if (unit.AuditState) audit = *unit.AuditState == "1" ? '1' : '0';
    xxb->SetOption(std::string(1, audit) + "1");
    xxb->SetShTag("1");
    // m_written feeds AddMissingSummaryUnits. The accepted key is padded the same way as
    // ReadDataLog's unitKey, so the two compare.
    m_written.Add(xxbRecord);
    m_acceptedUnits.push_back(api::PadUserid(unit.UserId) + api::PadBtype(unit.Btype));
}

TDefaultCustomLoadData::TPendingUnit::TRow TDefaultCustomLoadData::ListRow(std::string_view bytes,
                                                                           std::size_t keys,
                                                                           std::string_view userId,
                                                                           const TReportInf& inf)
{
    std::vector<std::string> fields = SplitCommaFields(bytes);
    // Example: with 5 keys a row needs at least 8 fields. Fields 5, 6 and 7 are ShTag, Ishj and
    // Option, converted from GBK now, while the values stay bytes with Gbk true.
    if (fields.size() < keys + 3)
        throw EPackageFault(FillIn(texts::kBadRowFields, {userId, inf.Name, std::to_string(fields.size()),
                                                          std::to_string(keys + 3)}));
    TPendingUnit::TRow row{{},
                           enc::GbkToUtf8(fields[keys]),
                           enc::GbkToUtf8(fields[keys + 1]),
                           enc::GbkToUtf8(fields[keys + 2]),
                           true};
    // Any fields past keys+3 are dropped along with the three marks.
    fields.resize(keys);
    row.Fields = std::move(fields);
    return row;
}

void TDefaultCustomLoadData::PrepareWrites(TReportInf& inf)
{
    // The writes are already prepared when their count matches the fields. The cache lives in the
    // TReportInf, which m_structure rebuilds for each file.
    if (inf.Writes.size() == inf.Fields.size()) return;
    api::IRpReport& report = *inf.Report;
    const bool xxb = inf.Type == "xxb";
    inf.Writes.assign(inf.Fields.size(), TReportInf::TCellWrite{});
    for (std::size_t k = 0; k < inf.Fields.size(); ++k) {
        if (inf.Fields[k] < 0) continue;
        TReportInf::TCellWrite& w = inf.Writes[k];
        w.Info = report.GetCellInfo(inf.Fields[k]);
        if (xxb) {
            lib::TIntfPtr<api::ICell> cell = report.GetDataCellIntf(inf.Fields[k]);
            const std::string code = cell ? cell->GetProperty("Code") : std::string();
            // Cells of the information report with a non-blank Code property are upper-cased in
            // CellText.
            w.Upper = !code.empty() && code != " ";
        }
        w.Object = FieldTypeLetter(w.Info) == 'X';
    }
}

void TDefaultCustomLoadData::CellText(const TReportInf& inf, std::size_t k, const TPendingUnit::TRow& row,
                                      std::string& value)
{
    const std::string& field = row.Fields[k];
    const TReportInf::TCellWrite& w = inf.Writes[k];
    const api::TRpDataCellInfo& info = w.Info;
    // Object cells are unescaped too (their writer escapes them), then are bytes again.
    const bool unescape =
        !inf.Unescaped && (inf.UnescapeAll || w.Object || info.DataType == 'C' || info.DataType == 'M');
    // A joined row is already text, so it is unescaped as text. A GBK row is unescaped on its
    // bytes only when it contains a backslash, and is otherwise just converted.
    if (!row.Gbk)
        value = unescape ? lib::UnescapeStr(field) : field;
    else if (unescape && field.find('\\') != std::string::npos)
        // The escapes stand for GBK bytes: undone on the bytes as read, which are converted once.
        value = enc::GbkToUtf8(lib::UnescapeGbk(field));
    else
        DecodeGbkLine(field, value);
    // A code is upper-cased once its escapes are undone: "\u20" upper-cased would be no escape at all.
    if (w.Upper) value = enc::AsciiUpper(value);
    if (w.Object) value = ObjectBytes(value);
}

void TDefaultCustomLoadData::WriteRow(TReportInf& inf, const TPendingUnit& unit, const TPendingUnit::TRow& row)
{
    const std::vector<std::string>& fields = row.Fields;
    lib::TIntfPtr<api::IRpReportData> data = inf.Report->GetData();
    const bool xxb = inf.Type == "xxb";
    PrepareWrites(inf);
    const std::size_t count = std::min(inf.Fields.size(), fields.size());
    std::string value;
    for (std::size_t k = 0; k < count; ++k) {
        const int index = inf.Fields[k];
        if (index < 0) continue;
        // With KeepStored set, an empty incoming field does not clear a stored value that is not
        // blank.
        if (inf.KeepStored && fields[k].empty() && !lib::Trim(data->GetCellValue(index)).empty()) continue;
        const api::TRpDataCellInfo& info = inf.Writes[k].Info;
        // When the source mask keeps the stored name, the USERNAME cell of the information report
        // is left alone.
        if (xxb && !m_writeUserName && info.FieldName == "USERNAME") continue;
        CellText(inf, k, row, value);
        bool handled = false;
        // The handler gets the converted value and can set handled to stop the default write.
        if (m_cellHandler)
            m_cellHandler(*this, unit.Bbq, unit.UserId, unit.Btype, inf.Name, info.FieldName, index, value,
                          handled);
        if (!handled) data->SetCellValue(index, value);
    }
}

void TDefaultCustomLoadData::ReadDataLog(TLineReader& lines)
{
    // The question is asked the first time, and again on every later log unless "don't ask" was
    // checked. The answer is kept by this object across loads.
    if (m_changeLogAnswer < 0 || !m_changeLogSticky) {
        ui::ChoiceRequest request;
        request.caption = texts::kConfirmCaption;
        request.text = texts::kAskChangeLog;
        request.checkTexts = {texts::kDontAsk};
        request.buttonTexts = {texts::kYesButton, texts::kNoButton};
        const int answer = ui::Port().ShowChoice(request);
        // A set low bit in the answer means the log is loaded, and a clear one means it is
        // skipped.
        m_changeLogAnswer = (answer & 1) != 0 ? 1 : 0;
        m_changeLogSticky = (answer & ui::kChoiceCheck1) != 0;
    }
    SkipTo(lines, "<field>", "<datalog>");
    std::string names;
    for (std::string line = NeedLine(lines, "<datalog>"); line != "</field>";
         line = NeedLine(lines, "<datalog>"))
        names += line;
    // A declined log is still read through to "</datalog>", so the section is consumed either way.
    if (m_changeLogAnswer == 0) {
        SkipTo(lines, "</datalog>", "<datalog>");
        return;
    }
    Hint(texts::kReadingChangeLog);
    Log(texts::kChangeLogLogged);
    std::vector<std::string> fieldNames = SplitCommaFields(names);
    if (!fieldNames.empty() && fieldNames.back().empty()) fieldNames.pop_back();
    const auto indexOf = [&](std::string_view wanted) {
        for (std::size_t i = 0; i < fieldNames.size(); ++i)
            if (enc::AsciiUpper(fieldNames[i]) == wanted) return static_cast<int>(i);
        return -1;
    };
    // Columns are found by case-insensitive name, and a missing column gives -1, so at returns its
    // fallback.
    const int userIdAt = indexOf("USERID"), btypeAt = indexOf("BTYPE"), regIdAt = indexOf("REGID");
    lib::TIntfPtr<api::ITable> log = m_task->GetUpdateLog();
    if (log) log->SetTag("MAININDEX");
    lib::TIntfPtr<api::IFields> tableFields = log ? log->GetFields() : nullptr;
    const std::string period = api::PadBbq(m_lastBbq);
    const std::string sender = api::PadUpid(m_header.UserId);
    std::vector<std::string> cleared;
    SkipTo(lines, "<value>", "<datalog>");
    for (std::string line = NeedLine(lines, "<datalog>"); line != "</datalog>";
         line = NeedLine(lines, "<datalog>")) {
        if (line == "</value>") continue;
        CheckCancel();
        std::vector<std::string> values = SplitCommaFields(line);
        values.resize(fieldNames.size());
        for (std::string& v : values) v = lib::UnescapeCrLf(v);
        const auto at = [&](int i, std::string_view fallback) {
            return i >= 0 && !values[static_cast<std::size_t>(i)].empty() ? values[static_cast<std::size_t>(i)]
                                                                          : std::string(fallback);
        };
        // btype falls back to "0" when its column is missing or empty, just as unit lines default
        // it.
        const std::string userId = at(userIdAt, ""), btype = at(btypeAt, "0"), regId = at(regIdAt, "");
        // Only the sender's own log entries, and only for units this load took in.
        if (!log || api::PadUpid(regId) != sender) continue;
        const std::string unitKey = api::PadUserid(userId) + api::PadBtype(btype);
        if (std::find(m_acceptedUnits.begin(), m_acceptedUnits.end(), unitKey) == m_acceptedUnits.end())
            continue;
        const std::string key = period + unitKey + api::PadUpid(regId);
        // The first entry for each key clears that key's stored records and later entries only
        // append, so a sender's log for a unit and period is replaced, not merged. The record
        // numbers are collected before any is deleted, so the deletes do not disturb the
        // Seek/SeekNext walk.
        if (std::find(cleared.begin(), cleared.end(), key) == cleared.end()) {
            cleared.push_back(key);
            std::vector<int> old;
            for (bool found = log->Seek(key); found; found = log->SeekNext(key)) old.push_back(log->RecNo());
            for (int rec : old)
                if (log->GotoRecNo(rec)) log->LockAndDelete();
        }
        log->AppendStart();
        // Only columns that the log table has are set; the rest of the package's columns are
        // dropped.
        for (std::size_t i = 0; i < fieldNames.size(); ++i)
            if (tableFields && tableFields->FieldByName(fieldNames[i]))
                log->SetFieldText(fieldNames[i], values[i]);
        log->PostAppend();
        Log(FillIn(texts::kChangeLogRecord, {period, lib::Trim(regId), userId}));
    }
    CheckCancel();
}

void TDefaultCustomLoadData::PackTables()
{
    Log(texts::kPackingTables);
    // The tables are flushed strictly first, so packing works on what has been written.
    FlushTables(true);
    const int reports = m_task->GetReportCount();
    // The first report is always included, and other reports only when they are data reports. Only
    // tables that hold deleted records are packed.
    for (int i = 0; i < reports; ++i)
        if (lib::TIntfPtr<api::IRpReport> report = m_task->GetReport(i);
            report && (i == 0 || report->IsDataReport()))
            if (lib::TIntfPtr<api::IRpReportData> data = report->GetData(); data && HoldsDeletedRecords(*data))
                data->Pack();
}

void TDefaultCustomLoadData::ForEachDataTable(
    const std::function<void(api::IRpReport& report, api::TRpDataset& dataset)>& visit)
{
    if (!m_task) return;
    const int reports = m_task->GetReportCount();
    for (int i = 0; i < reports; ++i) {
        lib::TIntfPtr<api::IRpReport> report = m_task->GetReport(i);
        // The first report's table is visited even when the report is not a data report, matching
        // PackTables and PrepareStructure3.
        if (!report || (i > 0 && !report->IsDataReport())) continue;
        lib::TIntfPtr<api::IRpReportData> data = report->GetData();
        api::TRpDataset* dataset = data ? data->GetDataset() : nullptr;
        if (dataset && dataset->Table()) visit(*report, *dataset);
    }
}

void TDefaultCustomLoadData::FlushTables(bool strict)
{
    ForEachDataTable([&](api::IRpReport& report, api::TRpDataset& dataset) {
        // A non-strict flush ignores failures; a strict one raises at the first table that fails,
        // naming its report.
        if (dataset.Table()->Flush() != 0 && strict)
            throw Exception(texts::kCannotWriteTables + report.GetName());
    });
}

void TDefaultCustomLoadData::FlushTables(bool strict, api::TBulkWrite& bulk)
{
    FlushTables(strict);
    try {
        // The bulk write ends after the tables are flushed, and its error is raised only when
        // strict.
        bulk.End();
    } catch (const std::exception& e) {
        if (strict) throw Exception(texts::kCannotWriteTables + std::string(e.what()));
    }
}

// ---- server data files (version 3.0 packages) ----

namespace {

bool IsServerDataFile(const std::string& fileName) { return UpperBaseName(fileName).ends_with(".JMZ"); }

std::string Attr(std::string_view line, std::string_view name)
{
    // The attribute text is cut out again on each call; TAttrs cuts it once when several
    // attributes are read.
    return lib::TTextLoader::GetAttr(lib::TTextLoader::GetAttrText(line), name, "");
}

// The attributes of one tag line, cut out once for the several that are read from it.
class TAttrs {
public:
    // m_pairs is built from m_text, which is declared first and so initialised first. Copying is
    // deleted because a copy's pairs would still view the other object's text.
    explicit TAttrs(std::string_view line)
        : m_text(lib::TTextLoader::GetAttrText(line)), m_pairs(m_text, " |=")
    {
    }
    TAttrs(const TAttrs&) = delete;
    TAttrs& operator=(const TAttrs&) = delete;
    // What TTextLoader::GetAttr gives with an empty default.
    std::string operator()(std::string_view name) const { return m_pairs.Read(name); }

private:
    std::string m_text;
    lib::TOptionPairs m_pairs;  // views into m_text
};

// Example: "a,,b" gives {"a", "", "b"}, "" gives {""}, and a trailing separator leaves an empty
// last part.
std::vector<std::string> SplitAt(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t stop = text.find(separator, start);
        parts.emplace_back(
            text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start));
        if (stop == std::string_view::npos) return parts;
        start = stop + 1;
    }
}

}  // namespace

namespace load3 {

// A field of a version 3.0 structure entry: "name/type/width/id".
struct TCell3 {
    std::string Name;
    std::string Id;
};

// The cells of a "cells=" text; empty when any entry cannot be read (the values are then positional).
std::vector<TCell3> ParseCells(std::string_view text)
{
    std::vector<TCell3> cells;
    if (text.empty()) return cells;
    for (const std::string& entry : SplitAt(text, ',')) {
        const std::vector<std::string> parts = SplitAt(entry, '/');
        long number = 0;
        // Each entry needs four parts, a non-empty name and type, and an id that from_chars reads
        // as a number at its start. "A1/N/10/7" gives {A1, 7}, while "A1/N/10" empties the whole
        // list.
        if (parts.size() != 4 || parts[0].empty() || parts[1].empty() ||
            std::from_chars(parts[3].data(), parts[3].data() + parts[3].size(), number).ec != std::errc())
            return {};
        // Type and width are dropped; only name and id are used for the mapping.
        cells.push_back({parts[0], parts[3]});
    }
    return cells;
}

}  // namespace load3

struct TBrindlenLoadData::TEntry3 {
    std::string Name, Type, Hash;
    std::vector<load3::TCell3> Cells;
    // CellsRead false means the values are positional: value k goes to cell k.
    bool CellsRead = false;
};

bool TBrindlenLoadData::IsPackageFile(const std::string& fileName)
{
    return TDefaultCustomLoadData::IsPackageFile(fileName) || IsServerDataFile(fileName);
}

bool TBrindlenLoadData::ReadPackageInfo(const std::string& fileName, TPackageInfo& info)
{
    if (!IsServerDataFile(fileName)) return TDefaultCustomLoadData::ReadPackageInfo(fileName, info);
    return ReadPackageInfo3(fileName, info);
}

bool ReadPackageInfo3(const std::string& fileName, TPackageInfo& info)
{
    TDataPackageHead3 head;
    // An unreadable head gives false here instead of an exception.
    if (!ReadDataPackageHeadFromFile(fileName, head)) return false;
    TakeHead(info, head, head.HeadText);
    return true;
}

void TBrindlenLoadData::ReadFile(const std::string& fileName)
{
    if (IsServerDataFile(fileName))
        LoadPackage3(fileName);
    else
        TDefaultCustomLoadData::ReadFile(fileName);
}

void TBrindlenLoadData::LoadPackage3(const std::string& fileName)
{
    m_structure.clear();
    m_acceptedUnits.clear();
    m_lastBbq.clear();
    lib::TFileStream file(fileName, lib::TFileStream::Mode::OpenRead);
    TBufStream buf(file);
    TDataPackageHead3 head;
    // The head must be readable and its version exactly "3.0".
    if (!ReadDataPackageHead(buf, head)) throw EPackageFault(texts::kBadPackageFormat);
    if (head.Version != "3.0") throw EPackageFault(texts::kBadVersion);
    // Only guid, user id, period and head text are carried over. Btype stays empty, so
    // AddMissingSummaryUnits adds nothing after a version 3.0 load.
    m_header = {};
    m_header.Guid = head.Guid;
    m_header.UserId = head.UserId;
    m_header.Bbq = head.Bbq;
    m_header.HeadLine = head.HeadText;
    if (m_progress)
        m_progress->SetRange(0, static_cast<int>(std::max<std::int64_t>(file.Size() >> 10, 1)), 1, 0);

    // The body is inflated as it is read: nothing of an unchecked file is held whole.
    std::unique_ptr<lib::TDecompressionStream> zip;
    // Only a format of exactly "zip" is inflated, whereas a banner body is inflated unless its
    // format is "txt".
    if (head.Format == "zip") zip = std::make_unique<lib::TDecompressionStream>(buf);
    TLineReader lines(zip ? static_cast<lib::TStream&>(*zip) : buf, m_lineLimit);
    std::vector<TEntry3> entries;
    // Before "<data>", structure sections are parsed, any other start tag is skipped to its end
    // tag (with the tag named in errors), and other lines are ignored.
    for (std::string line = NeedLine(lines, "<data>"); line != "<data>"; line = NeedLine(lines, "<data>")) {
        if (line == "<structure>")
            ReadStructure3(lines, entries);
        else if (lib::TTextLoader::IsStartTag(line))
            SkipTo(lines, lib::TTextLoader::GetEndTag(line), line);
    }
    // The structure is prepared even when the file had no structure section.
    PrepareStructure3(entries);
    Hint(texts::kReadingData);
    int units = 0;
    for (std::string line = NeedLine(lines, "<data>"); line != "</data>"; line = NeedLine(lines, "<data>")) {
        // Inside the data section only user tags are allowed; any other line raises
        // kUnexpectedLine.
        if (!lib::TTextLoader::IsTag(line, "<user>"))
            throw EPackageFault(FillIn(texts::kUnexpectedLine, {line.substr(0, 200)}));
        TPendingUnit unit;
        ReadUnit3(lines, line, head.Bbq, unit);
        WriteUnit(unit);
        if (m_progress) m_progress->SetPosition(static_cast<int>(file.Position() >> 10), 0);
        CheckCancel();
        if (++units % m_packEvery == 0) PackTables();
    }
    Hint(texts::kReadDone);
}

void TBrindlenLoadData::ReadStructure3(TLineReader& lines, std::vector<TEntry3>& entries)
{
    Hint(texts::kReadingStructure);
    for (std::string line = NeedLine(lines, "<structure>"); line != "</structure>";
         line = NeedLine(lines, "<structure>")) {
        // Lines other than report tags inside the structure are ignored.
        if (!lib::TTextLoader::IsTag(line, "<report>")) continue;
        TEntry3& entry = entries.emplace_back();
        entry.Name = Attr(line, "name");
        entry.Type = Attr(line, "type");
        std::string text;
        for (std::string inner = NeedLine(lines, "<structure>"); inner != "</report>";
             inner = NeedLine(lines, "<structure>"))
            text += inner + "\r\n";
        entry.Hash = lib::ReadOption(text, "hash");
        entry.Cells = load3::ParseCells(lib::ReadOption(text, "cells"));
        entry.CellsRead = !entry.Cells.empty();
    }
}

void TBrindlenLoadData::PrepareStructure3(std::vector<TEntry3>& entries)
{
    if (entries.empty()) {
        // Without a structure section the values are positional in every data report.
        const int count = m_task->GetReportCount();
        for (int i = 0; i < count; ++i)
            if (lib::TIntfPtr<api::IRpReport> report = m_task->GetReport(i);
                report && (i == 0 || report->IsDataReport()))
                entries.push_back(
                    {report->GetName(), report->GetTypeName(), report->CalcStructureHash(), {}, false});
    }
    for (const TEntry3& entry : entries) {
        auto inf = std::make_unique<TReportInf>();
        inf->Name = entry.Name;
        inf->Type = entry.Type;
        inf->UnescapeAll = true;
        lib::TIntfPtr<api::IRpReport> report = m_task->GetReportByName(entry.Name);
        // A report missing here, or of another kind, is dropped; the information report cannot be.
        if (!report || report->GetTypeName() != entry.Type) {
            if (entry.Type == "xxb") throw EPackageFault(texts::kXxbRequired);
            Log(FillIn(texts::kMissingReport, {entry.Name}));
            m_structure[enc::AsciiUpper(entry.Name)] = std::move(inf);
            continue;
        }
        // Matching hashes map cells by name; different hashes map them by unique id, and ids the
        // report lacks give indexes that are skipped if below 0.
        const bool same = report->CalcStructureHash() == entry.Hash;
        if (!entry.CellsRead) {
            for (int i = 0; i < report->GetCellCount(); ++i) inf->Fields.push_back(i);
        } else {
            // Same structure: by field name; another structure: by unique id, fields unknown here dropped.
            for (const load3::TCell3& cell : entry.Cells)
                inf->Fields.push_back(same ? report->IndexOfCellName(cell.Name)
                                           : report->IndexOfCellId(cell.Id));
        }
        inf->Report = report;
        m_structure[enc::AsciiUpper(entry.Name)] = std::move(inf);
    }
    m_structureRead = true;
}

void TBrindlenLoadData::ReadUnit3(TLineReader& lines, const std::string& userLine, const std::string& headBbq,
                                  TPendingUnit& unit)
{
    const TAttrs attr(userLine);
    unit.UserId = attr("id");
    unit.UserName = attr("name");
    unit.Bbq = attr("bbq");
    unit.Btype = attr("type");
    unit.Upid = attr("upid");
    // AuditState is set for every unit here, even from an empty shtag, which WriteUnit writes as
    // '0'.
    unit.AuditState = attr("shtag");
    // A summary unit that names itself as its upper unit is cleared, so that WriteUnit resolves
    // its place.
    if (unit.Upid == unit.UserId && unit.Btype == "9") unit.Upid.clear();
    // An empty or all-dash period takes the head's.
    if (unit.Bbq.empty() || unit.Bbq == "--------") unit.Bbq = headBbq;
    if (unit.Btype.empty()) unit.Btype = "0";
    // The unit code and period are checked only after these defaults are applied.
    if (unit.UserId.empty() || unit.Bbq.empty()) throw EPackageFault(texts::kEmptyUnitOrPeriod);
    if (m_progress) Log(FillIn(texts::kReadingUnit, {unit.UserId, unit.UserName}));
    for (std::string line = NeedLine(lines, "<user>"); line != "</user>"; line = NeedLine(lines, "<user>")) {
        if (!lib::TTextLoader::IsTag(line, "<report>"))
            throw EPackageFault(FillIn(texts::kUnexpectedLine, {line.substr(0, 200)}));
        ReadReport3(lines, line, unit);
    }
    m_lastBbq = unit.Bbq;
}

void TBrindlenLoadData::ReadReport3(TLineReader& lines, const std::string& reportLine, TPendingUnit& unit)
{
    const TAttrs attr(reportLine);
    const std::string name = attr("name");
    const std::string type = attr("type");
    const auto found = m_structure.find(enc::AsciiUpper(name));
    TReportInf* inf = found != m_structure.end() ? found->second.get() : nullptr;
    // A report whose type differs from its structure entry raises kReportTypeMismatch, even when
    // the report is not taken.
    if (inf && inf->Type != type) throw EPackageFault(texts::kReportTypeMismatch);
    const bool take = inf && inf->Report;
    if (!take && type == "xxb") throw EPackageFault(texts::kXxbRequired);
    const bool fixed = IsFixedKind(type);
    // Any type other than basic, xxb and planar raises kUnknownReportType.
    if (!fixed && type != "planar") throw EPackageFault(texts::kUnknownReportType + type);

    TPendingUnit::TReport report;
    report.Inf = inf;
    const std::size_t keys = inf ? inf->Fields.size() : 0;
    if (fixed) {
        // The line right after the report tag holds the values as GBK bytes, while ShTag and
        // Option come from the tag's attributes.
        TPendingUnit::TRow row{
            SplitCommaFields(NeedBytes(lines, "<report>")), attr("shtag"), {}, attr("option"), true};
        row.Fields.resize(keys);
        report.HasMarks = true;
        report.Rows.push_back(std::move(row));
        for (std::string line = NeedLine(lines, "<report>"); line != "</report>";
             line = NeedLine(lines, "<report>")) {
            if (!lib::TTextLoader::IsTag(line, "<cell>"))
                throw EPackageFault(FillIn(texts::kUnexpectedLine, {line.substr(0, 200)}));
            const std::string lengthText = Attr(line, "length");
            long long length = -1;
            const auto [end, ec] =
                std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
            // A length must be whole digits to count; anything else, including a missing length,
            // falls back to line mode.
            if (ec != std::errc() || end != lengthText.data() + lengthText.size()) length = -1;
            std::string text;
            if (length < 0) {
                bool first = true;
                // In line mode the lines are joined with CRLF, with none after the last line.
                for (std::string inner = NeedLine(lines, "<cell>"); inner != "</cell>";
                     inner = NeedLine(lines, "<cell>")) {
                    if (!first) text += "\r\n";
                    text += inner;
                    first = false;
                }
            } else {
                // length bytes are read raw and may contain line breaks; the rest of the cell up
                // to "</cell>" is dropped.
                text = lines.Bytes(length);
                SkipTo(lines, "</cell>", "<cell>");
            }
            // Cells are found by their own name, not through the structure, and an unknown name is
            // skipped after it has been read.
            const int index = take ? inf->Report->IndexOfCellName(Attr(line, "name")) : -1;
            if (index < 0) continue;
            // Object cells take the bytes as they came; long texts are GBK text.
            const bool object = FieldTypeLetter(inf->Report->GetCellInfo(index)) == 'X';
            // Line text of an object cell becomes bytes, and raw bytes of any other cell become
            // text. Raw object bytes and line text of other cells are kept as they are.
            if (length < 0 && object) text = ObjectBytes(text);
            if (length >= 0 && !object) text = enc::GbkToUtf8(text);
            report.LongTexts.emplace_back(index, std::move(text));
        }
    } else {
        for (std::string_view bytes = NeedBytes(lines, "<report>"); bytes != "</report>";
             bytes = NeedBytes(lines, "<report>")) {
            // Rows of a report that is not taken are read and dropped, so the stream stays in
            // step.
            if (!take) continue;
            TPendingUnit::TRow& row = report.Rows.emplace_back(ListRow(bytes, keys, unit.UserId, *inf));
            // An empty Ishj becomes "0".
            if (row.Ishj.empty()) row.Ishj = "0";
        }
    }
    // Only taken reports reach the unit, so WriteUnit sees only reports that have a Report.
    if (take) unit.Reports.push_back(std::move(report));
}

}  // namespace qs::packages
