/*
 * Turns a report's balance values into bytes and back, and stores them. Each report's stream is
 * made of sized GBK strings and little-endian 4-byte ints. Streams are saved either one file per
 * report under the task's balance folder or framed by report name inside a per-unit file.
 * MakeBalanceStream writes an identifier, the structure digest and id/text pairs.
 * CheckBalanceStream classifies the header before LoadBalanceStream puts texts into cells by id.
 * TBalanceAnalyseIO gathers unit-adjusted reports, saves the non-planar ones, and on load hands
 * every report it could not load to a balance callback.
 */
#include "audit/balance/BalanceData.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>

#include "audit/balance/Balance.h"
#include "audit/balance/PlanarBalance.h"
#include "audit/balance/Texts.h"
#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

namespace qs::audit::balance {

namespace {

// Upper bound on a sized string's GBK byte count; writing and reading both refuse anything longer,
// so a corrupt length field is caught before any substring is taken.
constexpr std::size_t kMaxSized = 65535;

// Little-endian: byte i holds bits 8i to 8i+7, so 0x00000102 is written as 02 01 00 00.
void WriteInt(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads the bytes in the order WriteInt wrote them and reinterprets them as signed, so a stored
// 0xFFFFFFFF reads as -1, which callers reject through their n < 0 checks; pos moves only on
// success.
bool ReadInt(std::string_view data, std::size_t& pos, std::int32_t& v)
{
    if (data.size() - pos < 4 || pos > data.size()) return false;
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[pos + static_cast<std::size_t>(i)]))
             << (8 * i);
    pos += 4;
    v = static_cast<std::int32_t>(u);
    return true;
}

// A block of bytes behind a 4-byte length (the per-unit file's frame of one report's stream).
void WriteBlock(std::string& out, std::string_view bytes)
{
    WriteInt(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes);
}

// Returns false instead of throwing on a negative or overrunning length; block is a view into
// data, so data must outlive it.
bool ReadBlock(std::string_view data, std::size_t& pos, std::string_view& block)
{
    std::int32_t n = 0;
    if (!ReadInt(data, pos, n) || n < 0 || static_cast<std::size_t>(n) > data.size() - pos) return false;
    block = data.substr(pos, static_cast<std::size_t>(n));
    pos += static_cast<std::size_t>(n);
    return true;
}

// The pending adjusted text is saved only when the cell takes part in the unit change and the
// report currently shows adjusted values; otherwise the plain value is saved.
std::string CellText(api::TReport& report, api::TDataCell& cell)
{
    return cell.IsUnitAdjust && report.IsUnitAdjusted() ? cell.AdjustedText : cell.GetValue();
}

}  // namespace

// The limit counts GBK bytes after conversion, not UTF-8 bytes or characters.
void WriteSizedString(std::string& out, std::string_view utf8)
{
    const std::string gbk = enc::Utf8ToGbk(utf8);
    if (gbk.size() > kMaxSized) throw Exception(texts::kStringTooLong);
    WriteInt(out, static_cast<std::uint32_t>(gbk.size()));
    out += gbk;
}

std::string ReadSizedString(std::string_view data, std::size_t& pos)
{
    std::int32_t n = 0;
    // Running out of length bytes counts as the end of data: pos jumps to the end so callers'
    // record loops stop, and an empty string comes back.
    if (!ReadInt(data, pos, n)) {
        pos = data.size();
        return {};
    }
    if (n < 0 || static_cast<std::size_t>(n) > kMaxSized || static_cast<std::size_t>(n) > data.size() - pos)
        throw Exception(texts::kStringTooLong);
    std::string text = enc::GbkToUtf8(data.substr(pos, static_cast<std::size_t>(n)));
    pos += static_cast<std::size_t>(n);
    return text;
}

// Layout read back by CheckBalanceStream and LoadBalanceStream: two sized strings, then repeated
// id and sized-text pairs in DataCells order.
std::string MakeBalanceStream(api::TReport& report, const std::string& digest)
{
    std::string out;
    WriteSizedString(out, texts::kBalanceDataId);
    WriteSizedString(out, digest);
    for (api::TDataCell* cell : report.DataCells) {
        WriteInt(out, static_cast<std::uint32_t>(cell->id));
        WriteSizedString(out, CellText(report, *cell));
    }
    return out;
}

TStreamHeader CheckBalanceStream(std::string_view data, const std::string& digest)
{
    std::size_t pos = 0;
    try {
        // Fewer than 4 bytes or an unreadable first string both count as a wrong identifier; only
        // once the identifier matches does a differing or damaged digest count as another
        // structure.
        if (data.size() < 4 || ReadSizedString(data, pos) != texts::kBalanceDataId)
            return TStreamHeader::WrongIdentifier;
    } catch (const Exception&) {
        return TStreamHeader::WrongIdentifier;
    }
    try {
        return ReadSizedString(data, pos) == digest ? TStreamHeader::Valid : TStreamHeader::OtherStructure;
    } catch (const Exception&) {
        return TStreamHeader::OtherStructure;
    }
}

bool LoadBalanceStream(api::TReport& report, std::string_view data)
{
    // Cells are indexed by id so each record finds its cell in one lookup; with duplicate ids,
    // emplace keeps the first cell.
    std::map<std::int32_t, api::TDataCell*> byId;
    for (api::TDataCell* cell : report.DataCells) byId.emplace(cell->id, cell);
    std::size_t pos = 0;
    try {
        // Identifier and digest are only skipped here; callers check them first with
        // CheckBalanceStream.
        ReadSizedString(data, pos);
        ReadSizedString(data, pos);
        while (pos < data.size()) {
            std::int32_t id = 0;
            // One to three trailing bytes that cannot form an id make the stream damaged; cells
            // filled before then keep their new texts.
            if (!ReadInt(data, pos, id)) return false;
            std::string text = ReadSizedString(data, pos);
            if (const auto at = byId.find(id); at != byId.end()) at->second->AdjustedText = std::move(text);
        }
    } catch (const Exception&) {
        return false;
    }
    return true;
}

namespace {

// The folder of the period's saved balance data under the task folder.
std::string BalanceDataFolder(api::TTask& task)
{
    // The trimmed period becomes a folder name, so it is refused unless IsSafeFileName accepts it.
    const std::string period = lib::Trim(task.CurrentBbq);
    if (!fs::IsSafeFileName(period)) throw Exception(texts::kBadFileNamePre + period);
    return fs::SafeJoin(task.GetTaskPath(), std::string(texts::kBalanceFolder) + "/" + period);
}

std::string BalanceDataName(api::TReport& report)
{
    // Planar (list) reports keep a table copy (.dbf), the others a stream file (.bdf).
    return report.Name + (report.IsPlanar() ? ".dbf" : ".bdf");
}

}  // namespace

std::string GetBalanceDataFileName(api::TTask& task, api::TReport& report)
{
    // Unlike RemoveBalanceData, this creates the folder on every call.
    return fs::SafeJoin(fs::CreateFolders(BalanceDataFolder(task)), BalanceDataName(report));
}

void RemoveBalanceData(api::TTask& task, api::TReport& report)
{
    std::error_code ignored;
    // Any removal error, including a missing file, stays in the ignored error code.
    std::filesystem::remove(fs::SafeJoin(BalanceDataFolder(task), BalanceDataName(report)), ignored);
}

std::string UnitBalanceFileName(api::TTask& task, const std::string& bbq, const std::string& userid,
                                const std::string& btype)
{
    // Example: "P1 ", "U7" and "0" give "P1U70.bdf"; the joined code is additionally refused if it
    // holds a separator, a colon or "..".
    const std::string code = lib::Trim(bbq) + lib::Trim(userid) + lib::Trim(btype);
    const std::string name = code + ".bdf";
    if (!fs::IsSafeName(name) || code.find_first_of("/\\:") != std::string::npos ||
        code.find("..") != std::string::npos)
        throw Exception(texts::kBadFileNamePre + name);
    return fs::SafeJoin(task.GetDatasetPath(), name);
}

void SaveUnitBalanceFile(const std::string& fileName, const std::vector<api::TReport*>& reports)
{
    std::string out;
    // Each report is written as its name followed by a length-framed stream, so a reader can skip
    // streams it does not need.
    for (api::TReport* report : reports) {
        WriteSizedString(out, report->Name);
        WriteBlock(out, MakeBalanceStream(*report, report->GetStructureHash()));
    }
    lib::WriteFileAtomic(fileName, out);
}

std::vector<api::TReport*> LoadUnitBalanceFile(const std::string& fileName,
                                               const std::vector<api::TReport*>& reports)
{
    // Blocks are views into data, which lives until the function returns; names are compared with
    // enc::TextLess, and a repeated name keeps its first block.
    std::map<std::string, std::string_view, enc::TextLess> blocks;
    std::string data;
    if (fs::FileExists(fileName)) {
        data = lib::ReadFileToString(fs::Resolve(fileName));
        std::size_t pos = 0;
        try {
            while (pos < data.size()) {
                const std::string name = ReadSizedString(data, pos);
                std::string_view block;
                // A block whose length overruns the file ends reading; blocks read before it stay
                // usable.
                if (!ReadBlock(data, pos, block)) break;
                blocks.emplace(name, block);
            }
        } catch (const Exception&) {
            // A damaged tail: the reports read until there are loaded, the others balanced anew.
        }
    }
    std::vector<api::TReport*> missing;
    for (api::TReport* report : reports) {
        const auto at = blocks.find(report->Name);
        // Loaded only if the block exists, its digest matches the report's current structure hash
        // and every record reads; unlike TBalanceAnalyseIO::Load, a mismatch is never asked about.
        const bool loaded = at != blocks.end() &&
                            CheckBalanceStream(at->second, report->GetStructureHash()) == TStreamHeader::Valid &&
                            LoadBalanceStream(*report, at->second);
        if (!loaded) missing.push_back(report);
    }
    return missing;
}

std::vector<api::TReport*> TBalanceAnalyseIO::Fill(bool includeLists)
{
    // Each Fill starts a new round of the structure-mismatch question.
    m_askAgain = true;
    std::vector<api::TReport*> list;
    // With includeLists, planar reports from the task's reports list that show adjusted values
    // come first; analysis reports follow whether planar or not.
    if (includeLists)
        for (const api::TReportItem& item : m_task.Reports)
            if (api::TReport* r = item.Object.get(); r && r->IsPlanar() && r->IsUnitAdjusted())
                list.push_back(r);
    for (const api::TReportItem& item : m_task.AnalysisReports)
        if (api::TReport* r = item.Object.get(); r && r->IsUnitAdjusted()) list.push_back(r);
    return list;
}

void TBalanceAnalyseIO::Save()
{
    for (api::TReport* report : Fill(false)) {
        if (report->IsPlanar()) continue;  // its balance copy is the saved data already
        lib::WriteFileAtomic(GetBalanceDataFileName(m_task, *report),
                             MakeBalanceStream(*report, report->GetStructureHash()));
    }
}

bool TBalanceAnalyseIO::AskLoad(const std::string& text)
{
    // After "don't ask again" is ticked, the remembered answer is reused for every later mismatch
    // in this round.
    if (!m_askAgain) return m_load;
    const int answer = ui::Port().ShowChoice(ui::ChoiceRequest{
        texts::kConfirmCaption, text, {texts::kDontAskAgain}, {texts::kLoadButton, texts::kBalanceAnewButton}});
    m_load = (answer & 2) == 0;  // "装入" or closed from the title bar
    // The ticked box stops further asking; m_load keeps this answer for those later calls.
    if (answer & ui::kChoiceCheck1) m_askAgain = false;
    return m_load;
}

std::vector<api::TReport*> TBalanceAnalyseIO::Load(const TBalance& balance)
{
    std::vector<api::TReport*> anew, lists;
    for (api::TReport* report : Fill(true)) {
        bool loaded = false;
        // A planar report goes through its saved table copy, any other report through its stream
        // file; a missing stream file just leaves the report unloaded.
        if (report->IsPlanar()) {
            // The list's balance copy: a table of the report's fields.
            const TSavedCopy copy = CheckSavedPlanarCopy(m_task, *report);
            if (copy == TSavedCopy::Fits ||
                (copy == TSavedCopy::OtherStructure && AskLoad(report->Name + texts::kStructureMismatch)))
                loaded = OpenSavedPlanarCopy(m_task, *report);
            // Only loaded planar reports are returned, since they stay open on their copy.
            if (loaded) lists.push_back(report);
        } else if (const std::string file = GetBalanceDataFileName(m_task, *report); fs::FileExists(file)) {
            const std::string data = lib::ReadFileToString(fs::Resolve(file));
            const TStreamHeader header = CheckBalanceStream(data, report->GetStructureHash());
            if (header == TStreamHeader::Valid ||
                (header == TStreamHeader::OtherStructure && AskLoad(report->Name + texts::kStructureMismatch)))
                loaded = LoadBalanceStream(*report, data);
        }
        if (!loaded) anew.push_back(report);
    }
    // The callback gets every unloaded report in Fill order; an empty function is skipped.
    if (!anew.empty() && balance) balance(anew);
    return lists;
}

void BalanceAnalysisReports(api::TTask& task)
{
    // Fill(false) leaves the list reports out; a temporary IO object is enough because only the
    // list is used.
    const std::vector<api::TReport*> reports = TBalanceAnalyseIO(task).Fill(false);
    // Nothing is balanced when no analysis report shows adjusted values.
    if (!reports.empty()) BalanceReports(task, reports, task.NeedBalanceInBalance);
}

}  // namespace qs::audit::balance
