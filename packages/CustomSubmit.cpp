/*
 * Turns the chosen units of the open task's information table, for its current period, into one
 * submit file: either a banner package or a unit text data file. SetTask reads the task's options
 * into fields and resets the per-period state. SetSubmitUsers checks the summary rules, keeps the
 * valid record numbers and picks text mode. MakePackage runs the unit-list check and then one of
 * the two writers. Both writers share CollectReports, TakeUnit (the audit gate plus the scope
 * rules) and RecordLine, and they move the information table's cursor, so the order of cursor
 * moves matters throughout.
 */
#include "packages/CustomSubmit.h"

#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/RpBbq.h"
#include "lib/StagedFile.h"
#include "lib/StrUtil.h"
#include "lib/ZStream.h"
#include "packages/FilePrefix.h"
#include "packages/PackageText.h"
#include "packages/Texts.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/storage/RpRecord.h"
#include "units/BureauCode.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace qs::packages {

namespace {

// Characters from..to (1-based, inclusive) of a text; shorter when the text is.
std::string Chars(std::string_view text, std::size_t from, std::size_t to)
{
    // A start past the end gives an empty text. std::string_view::substr clamps the count, so
    // Chars("abcd", 3, 6) gives "cd" and Chars("abcdef", 3, 6) gives "cdef".
    if (from > text.size()) return {};
    return std::string(text.substr(from - 1, to - from + 1));
}

// Reports of these two type names are written as one value line per unit. Every other type is
// written row by row through its row data.
bool IsFixedLayout(const std::string& typeName) { return typeName == "xxb" || typeName == "basic"; }

}  // namespace

const char* ScopeName(int scope)
{
    static constexpr const char* kNames[] = {"upCustom", "upLocalNode", "upLocalAndDirectSubNode", "upAll",
                                             "upSelected"};
    // Any scope outside 0..4 gets an empty name, and that name is what goes into a banner head.
    return scope >= 0 && scope < 5 ? kNames[scope] : "";
}

// ---- settings and checks ----

void TDefaultCustomSubmit::SetTask(lib::TIntfPtr<api::ITask> task)
{
    m_task = std::move(task);
    // A missing or non-numeric "UpLoadOption" reads as 0. SetUpLoadOption may later replace this
    // scope.
    m_scope = lib::StrToIntDefault(m_task->GetOption("UpLoadOption"), 0);
    m_failedUnitMode = m_task->GetIntOption("UpLoadErrUserMode");
    m_xxb = nullptr;
    // With no information report, m_xxb stays null. Later code tests for this before seeking,
    // locating or reading the record count.
    if (lib::TIntfPtr<api::IRpReport> xxb = m_task->GetXxbReport()) m_xxb = xxb->GetData();
    m_sdms = m_task->GetBoolOption("IsSDMSReport");
    m_tj = m_task->GetBoolOption("IsTJReport");
    m_deleteHz = m_task->GetBoolOption("Taskoption.DeleteHzWhenSubmit");
    m_summaryReg = m_task->GetRegisterType() == 0;
    m_checkSummaryAudit = m_task->GetBoolOption("isSubmitCheckHzUserAudit");
    m_checkInfoAudit = m_task->GetBoolOption("uploadCheckInfoAudit");
    // The failed-unit answer is reset on the first call, and again on later calls only while
    // asking is still on. Once the user ticks "don't ask again", the last answer carries over into
    // every later period.
    if (++m_setTaskCalls == 1 || m_askFailed) {
        m_submitFailed = true;
        m_askFailed = m_failedUnitMode == 1;
    }
    m_prefix = enc::AsciiUpper(m_task->GetOption("TaskTag"));
    // An empty "TaskTag" falls back to a prefix derived from the caption. The prefix code is
    // always derived from whichever prefix was chosen.
    if (m_prefix.empty()) m_prefix = TaskCaptionToFilePrefix(m_task->GetCaption());
    m_prefixCode = FilePrefixCode(m_prefix);
    m_regId = m_task->GetUserId();
    m_bbq = m_task->GetCurrentBbq();
    // Change-log record numbers belong to one period's package, so they are dropped whenever the
    // task is set again.
    m_changeLog.Clear();
}

void TDefaultCustomSubmit::AdjustUserScope(int& scope, bool& passPage)
{
    const int taskScope = lib::StrToIntDefault(m_task->GetOption("UpLoadOption"), 0);
    // Example: with an option of 0 and a register type other than 1, passPage is false and the
    // scope is forced to 1 (kUpLocalNode). Otherwise the task's option is passed through
    // unchanged.
    passPage = taskScope != 0 || m_task->GetRegisterType() == 1;
    scope = passPage ? taskScope : 1;
}

std::string TDefaultCustomSubmit::TaxKind()
{
    // The "000000" test comes first, so that id yields "0" even if it also matched one of the
    // bureau-code tests.
    if (m_regId == "000000") return "0";
    if (units::IsProvinceBureauCode(m_regId) || (m_sdms && units::IsPlanCityBureauCode(m_regId)))
        return m_task->GetOption("GD_TYPE");
    return {};
}

void TDefaultCustomSubmit::SetSubmitUsers(const lib::TIntList& units)
{
    // True only for kUpAll with an information table that has no kind-"9" record for the
    // registered unit in the current period. Without an information table it is false, so no
    // summary check is made.
    const bool ownSummaryMissing = m_scope == kUpAll && m_xxb && !m_xxb->Locate(m_bbq, m_regId, "9");
    if (m_sdms && m_summaryReg) {
        if (ownSummaryMissing) throw Exception(texts::kSummariseFirst);
        if (units::IsProvinceBureauCode(m_regId) && TaxKind().empty()) throw Exception(texts::kChooseTaxKind);
    }
    if (m_tj && m_summaryReg && ownSummaryMissing) throw Exception(texts::kSummariseFirst);
    // These checks run before the list is rebuilt, so a thrown refusal leaves the previous submit
    // list in place.
    if (m_task->IsAdjustMode() && units.Count() > 1) throw Exception(texts::kRoundingOneUnit);
    // The record numbers the cursor can go to: those within the table.
    m_submitList.Clear();
    const int records = m_xxb ? m_xxb->GetRecordCount() : 0;
    for (std::int32_t i = 0; i < units.Count(); ++i)
        if (units.Get(i) >= 1 && units.Get(i) <= records) m_submitList.Add(units.Get(i));
    // Text mode applies to a single unit of a task with a non-zero prefix code other than
    // kPrefixSDZD, outside SD-MS. It also applies to any "KT" prefix, whatever the count, and is
    // always forced for TJ tasks.
    m_textMode = units.Count() == 1 && m_prefixCode != 0 && m_prefixCode != kPrefixSDZD && !m_sdms;
    if (!m_textMode) m_textMode = m_prefix.starts_with("KT");
    if (m_tj) m_textMode = true;
}

void TDefaultCustomSubmit::ProposeFileName(std::string& name, bool& fixed)
{
    name.clear();
    fixed = true;
    const std::string& p = m_prefix;
    const std::string& b = m_bbq;
    std::string unitId = m_regId;
    if (m_submitList.Count() == 1) {
        // Moves the cursor to the sole unit. The unit's own id then replaces the registered id in
        // the prefix-based names and in the TJ name.
        if (!m_xxb || !m_xxb->GoToBookmark(m_submitList.Get(0))) throw Exception(texts::kCannotLocateUser);
        const std::string u = m_xxb->GetValue("USERID");
        unitId = u;
        // Characters 7..8 of the period give the letter used by WB and XB. For example, "03" gives
        // n = 3 and the letter 'C'. WB caps n at 6, so "09" gives 'F' there, while XB has no cap.
        const int n = lib::StrToIntDefault(Chars(b, 7, 8), 0);
        switch (m_prefixCode) {
        case kPrefixDB:
        case kPrefixFP:
        case kPrefixHG:
        case kPrefixJS:
        case kPrefixKT: name = p + Chars(b, 3, 6) + u + ".txt"; break;
        case kPrefixPG: name = p + Chars(b, 3, 4) + u + ".txt"; break;
        case kPrefixWB:
            name = p + Chars(b, 3, 6) + static_cast<char>('A' + std::min(n, 6) - 1) + u + ".txt";
            break;
        case kPrefixXB: name = p + Chars(b, 3, 6) + static_cast<char>('A' + n - 1) + u + ".txt"; break;
        default:
            if (!p.empty()) name = p + b + u + ".txt";
        }
    } else if (p.starts_with("KT")) {
        name = "KT" + Chars(b, 3, 6) + m_regId + ".txt";
        fixed = false;
    }
    // SD-MS and then TJ override every name built above, whatever the unit count. The TJ name
    // alone puts the unit's id in place of the registered id.
    if (m_sdms) name = p + b + "(" + m_regId + ")" + TaxKind() + ".QYD";
    if (m_tj) {
        name = p + b + "(" + unitId + ").txt";
        fixed = true;
    }
    if (name.empty()) {
        // The fallback is used when nothing above produced a name, such as several units with a
        // non-"KT" prefix. The user may then change the name.
        name = m_task->GetName() + b + "(" + m_regId + ").QYD";
        fixed = false;
    }
    // The name is made of unit codes and the task's name: it must stay one file of the folder chosen.
    name = fs::SafeFileName(lib::ReplaceAllStr(name, "--", ""));
}

void TDefaultCustomSubmit::GetPackageFormat(int& format, bool& fixed)
{
    format = m_textMode ? 0 : 1;
    fixed = true;
}

// Never skips the way page, whichever way is chosen.
void TDefaultCustomSubmit::AdjustWay(int /*way*/, bool& passPage) { passPage = false; }

bool TDefaultCustomSubmit::IsWayEnabled(int way)
{
    // Mail is the only way in TSubmitWay that is refused here.
    return way == kWayDisk || way == kWayFtp || way == kWayServer;
}

bool TDefaultCustomSubmit::AcceptUnit(const std::string&, const std::string&, const std::string&,
                                      const std::string&, const std::string&)
{
    return true;
}

void TDefaultCustomSubmit::Message(const std::string& text)
{
    if (m_progress) m_progress->AddMessage(text);
}

bool TDefaultCustomSubmit::ListMatchesPreviousPeriod()
{
    if (m_progress) m_progress->SetHint(texts::kCheckingUnits);
    // A copy of the chosen record numbers. Each one that matches a previous-period unit is erased,
    // so anything left over is a unit the previous period did not have.
    std::vector<std::int32_t> left(m_submitList.GetList(), m_submitList.GetList() + m_submitList.Count());
    // The key is the current period moved back one step of the task's period type, then padded to
    // the index's key form for seeking.
    const std::string previous = api::PadBbq(lib::OffsetBbq(m_bbq, m_task->GetBbqType(), -1));
    // The previous period's units first, then the lookups, so that no lookup moves the walk.
    std::vector<std::pair<std::string, std::string>> earlier;
    m_xxb->SelectMainIndex();
    const int position = m_xxb->GetBookmark();
    // Each hit for the previous period's key is visited once, and its id and kind are kept for the
    // lookups below.
    for (bool found = m_xxb->Seek(previous); found; found = m_xxb->SeekNext(previous)) {
        Message(texts::kChecking + m_xxb->GetValue("USERNAME"));
        earlier.emplace_back(m_xxb->GetValue("USERID"), m_xxb->GetValue("BTYPE"));
    }
    bool same = true;
    for (const auto& [id, btype] : earlier) {
        // Locate moves the cursor onto the current-period record of the same id and kind, and its
        // bookmark is then struck from the leftover list. For example, with previous units A and B
        // and chosen records for A, B and C, C is left over and the result is false.
        if (!m_xxb->Locate(m_bbq, id, btype)) {
            same = false;
            break;
        }
        std::erase(left, m_xxb->GetBookmark());
    }
    // Restores the cursor that was there before the walk. A bookmark of 0 or less is left
    // unrestored.
    if (position > 0) m_xxb->GoToBookmark(position);
    if (!same || !left.empty()) return false;
    Message(texts::kCheckUnitsOk);
    Message("");
    return true;
}

void TDefaultCustomSubmit::CheckUnitList()
{
    // The check runs only for SD-MS summary registrations submitting everything, in a period whose
    // characters 5..6 are not "01", of period type 1, and without the submit-all option.
    if (!m_sdms || !m_summaryReg || m_scope != kUpAll || m_regId == "000000" || Chars(m_bbq, 5, 6) == "01" ||
        m_task->GetBoolOption("TaskOption.IsSubmitAllInBbhList") || m_task->GetBbqType() != 1 || !m_xxb)
        return;
    if (ListMatchesPreviousPeriod() || !m_askUnitList) return;
    const std::string path = Seam<api::IShellSeam>().GetActionMenuPath("aUserVariation", texts::kMenuSeparator);
    ui::ChoiceRequest request;
    request.caption = texts::kConfirmCaption;
    request.text = path.empty()
                       ? std::string(texts::kUnitsDifferPlain)
                       : FillIn(texts::kUnitsDifferMenu, {"[" + path + "]"}) + "\r\n" + texts::kUnitsDifferAsk;
    request.checkTexts = {texts::kDontAskAgain};
    request.buttonTexts = {texts::kSubmitButton, texts::kCancelButton};
    const int answer = ui::Port().ShowChoice(request);
    // Ticking the box stops this question for the rest of this object's life, because SetTask does
    // not reset m_askUnitList.
    if (answer & ui::kChoiceCheck1) m_askUnitList = false;
    // The check-box bits are masked out, and a button value of 2 (Cancel, the second button)
    // aborts the submission.
    if ((answer & ~(ui::kChoiceCheck1 | ui::kChoiceCheck2)) == 2) Abort();
}

bool TDefaultCustomSubmit::DropsSummaryUnits() const
{
    return m_sdms && m_summaryReg && m_deleteHz && (m_scope == kUpAll || m_scope == kUpSelected);
}

bool TDefaultCustomSubmit::PassesGate(const std::string& id, const std::string& name,
                                      const std::string& btype, const std::string& auditState)
{
    // Summary units other than the registered one are left out with a message when summary units
    // are being dropped. The registered unit's own summary record is still packed.
    if (DropsSummaryUnits() && btype == "9" && id != m_regId) {
        Message(id + " " + name + texts::kIgnored);
        return false;
    }
    // Outside kUpLocalNode, summary units skip the audit test unless "isSubmitCheckHzUserAudit" is
    // set.
    if (m_scope != kUpLocalNode && btype == "9" && !m_checkSummaryAudit) return true;
    // A missing first flag reads as '0' (not passed) and a missing second flag as '1'. So the
    // state "1" passes only while the info-audit option is off, and "10" always passes.
    const char c1 = auditState.size() >= 1 ? auditState[0] : '0';
    const char c2 = auditState.size() >= 2 ? auditState[1] : '1';
    if (c1 == '1' && (!m_checkInfoAudit || c2 == '0')) return true;
    // Mode 0 refuses the whole submission at the first unit that fails the audit.
    if (m_failedUnitMode == 0) throw Exception(texts::kAuditRefusedHead + name + texts::kAuditRefusedTail);
    if (m_failedUnitMode == 1 && m_askFailed) {
        ui::ChoiceRequest request;
        request.caption = texts::kConfirmCaption;
        request.text = texts::kAuditRefusedHead + name + texts::kAuditAskTail;
        request.checkTexts = {texts::kDontAskAgain};
        request.buttonTexts = {texts::kSubmitButton, texts::kSkipUnitButton, texts::kAbortButton};
        const int answer = ui::Port().ShowChoice(request);
        const int button = answer & ~(ui::kChoiceCheck1 | ui::kChoiceCheck2);
        // Button values 1, 2 and 4 are Submit, Skip and Abort, after the check-box bits are masked
        // out. Any other value leaves the stored answer as it was.
        if (button == 4) Abort();
        if (button == 1) m_submitFailed = true;
        if (button == 2) m_submitFailed = false;
        if (answer & ui::kChoiceCheck1) m_askFailed = false;
    }
    // Outside the asking case, the stored answer decides. It stays true unless an earlier question
    // set it to skip.
    return m_submitFailed;
}

void TDefaultCustomSubmit::AdjustScope(std::string& btype, std::string& upid) const
{
    // Under kUpLocalNode every packed unit is declared as kind "0". Under kUpLocalAndDirectSubNode
    // this applies only to units whose upper unit is the registered one.
    if (m_scope == kUpLocalNode) btype = "0";
    if (m_scope == kUpLocalAndDirectSubNode && upid == m_regId) btype = "0";
    // When summary units are dropped, every plain unit is re-parented to the registered unit, so
    // the upper level sees a flat list.
    if (DropsSummaryUnits() && btype == "0") upid = m_regId;
}

// ---- writing ----

bool TDefaultCustomSubmit::MakePackage(const lib::TIntList& /*units*/, lib::TIntfPtr<lib::IProgress> progress,
                                       const std::string& fileName)
{
    m_progress = std::move(progress);
    // The units argument is not read. The writers take m_submitList, which SetSubmitUsers filled.
    CheckUnitList();
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    m_packed = 0;
    // The output is staged. Commit is reached only when a writer returned and at least one unit
    // was packed.
    lib::TStagedFile file(fileName);
    try {
        if (m_textMode)
            WriteTextFile(file.Stream());
        else
            WriteBanner(file.Stream());
    } catch (...) {
        // On failure, the count of units already written is still reported before the exception is
        // passed on.
        if (m_packed > 0)
            Message(texts::kPackedCountHead + std::to_string(m_packed) + texts::kPackedCountTail);
        throw;
    }
    // A run in which the gate dropped every unit ends as an abort, before the commit.
    if (m_packed == 0) Abort();
    file.Commit();
    Message(texts::kPackedCountHead + std::to_string(m_packed) + texts::kPackedCountTail);
    return true;
}

void TDefaultCustomSubmit::CollectReports()
{
    m_reports.clear();
    const int count = m_task->GetReportCount();
    for (int i = 0; i < count; ++i) {
        lib::TIntfPtr<api::IRpReport> report = m_task->GetReport(i);
        // Index 0, the information report, is always taken. Every other report must be a visible
        // data report.
        if (!report || (i > 0 && (!report->IsDataReport() || !report->GetBoolOption("Isvisible")))) continue;
        const std::string typeName = report->GetTypeName();
        // Under rounding balance the values shown are packed, except in list reports.
        std::vector<bool> objects;
        for (int f = 0; f < report->GetCellCount(); ++f)
            objects.push_back(FieldTypeLetter(report->GetCellInfo(f)) == 'X');
        // The field order matches TReportEntry: report, name, fixed, shown, xxb, objects. In
        // adjust mode, "shown" is set for every type except "planar".
        m_reports.push_back({report, report->GetName(), IsFixedLayout(typeName),
                             m_task->IsAdjustMode() && typeName != "planar", i == 0, std::move(objects)});
    }
}

std::string TDefaultCustomSubmit::RecordLine(const TReportEntry& entry, api::IRpReportData& data,
                                             const std::string& userId, const std::string& btype)
{
    std::string line;
    const int count = entry.report->GetCellCount();
    for (int f = 0; f < count; ++f) {
        // Reads the displayed text when the entry is marked shown, and the stored value otherwise.
        // Object cells are converted after that.
        std::string value = entry.shown ? data.GetCellText(f) : data.GetCellValue(f);
        if (entry.objects[static_cast<std::size_t>(f)]) value = ObjectText(value);
        // The filter may rewrite the value in place. It receives the kind as read, not the
        // declared kind.
        if (m_valueFilter) m_valueFilter(m_bbq, userId, btype, entry.name, "", f, value);
        line += EncodeValue1(value);
        // Every value, the last included, is followed by a comma. For example, two fields give
        // "v1,v2,".
        line += ',';
    }
    return line;
}

void TDefaultCustomSubmit::WriteBanner(lib::TStream& stream)
{
    if (m_submitList.Count() == 0) throw Exception(texts::kNoUnitToSubmit);
    if (m_progress) m_progress->SetHint(texts::kPackingData);
    TLineWriter out(stream);
    out.Line("<package>");
    const std::pair<const char*, std::string> values[] = {
        {"id", kBannerId},
        {"guid", m_task->GetGuid()},
        {"majorVersion", m_task->GetMajorVersion()},
        {"userid", m_regId},
        {"username", m_task->GetUserName()},
        {"btype", m_task->GetRegisterType() == 1 ? "0" : "9"},
        {"upid", m_task->GetUpId()},
        {"caption", m_task->GetCaption()},
        {"bbq", m_bbq},
        {"format", "bin"},
        {"cellOrder", "id"},
        {"UpLoadOption", ScopeName(m_scope)},
    };
    std::string head;
    for (const auto& [key, value] : values) {
        CheckOneLine(key, value);
        lib::WriteListOption(head, key, value);
    }
    // "OverwriteAll" is written into the head only when the extra option text contains it.
    const std::string overwrite = lib::ReadListOption(m_extraOption, "OverwriteAll");
    if (!overwrite.empty()) {
        CheckOneLine("OverwriteAll", overwrite);
        lib::WriteListOption(head, "OverwriteAll", overwrite);
    }
    if (OnHead) OnHead(head);
    out.Line(head);
    // The head line must reach the stream uncompressed before the compression stream wraps it.
    // Without this flush, buffered head text would end up inside the compressed part.
    out.Flush();
    lib::TCompressionStream zip(stream);
    out.SwitchTo(zip);

    out.Line("<structure>");
    const int reports = m_task->GetReportCount();
    for (int i = 0; i < reports; ++i) {
        lib::TIntfPtr<api::IRpReport> report = m_task->GetReport(i);
        // The structure section lists report 0 and every data report, without the visibility
        // filter that CollectReports applies. So it can name reports whose data is never written.
        if (report && (i == 0 || report->IsDataReport())) out.Line(BannerStructureLine(*report));
    }
    out.Line("</structure>");

    out.Line("<data>");
    CollectReports();
    if (m_progress) m_progress->SetRange(0, m_submitList.Count(), 1, 0);
    for (std::int32_t i = 0; i < m_submitList.Count(); ++i) {
        // Unlike the text writer, a record that cannot be reached stops the whole package.
        if (!m_xxb->GoToBookmark(m_submitList.Get(i))) throw Exception(texts::kCannotLocateUserBang);
        WriteBannerUnit(out);
        if (m_progress) m_progress->StepIt(0);
    }
    out.Line("</data>");
    // The change log is collected unit by unit in WriteBannerUnit and written once, inside the
    // compressed part, after all units.
    if (WritesDataLog()) WriteDataLog(out);
    out.Line("</package>");
    out.Flush();
    // The writer is flushed first so that its last lines pass through the compression stream
    // before it is finished.
    zip.Finish();
    if (m_progress) m_progress->SetHint(texts::kPackingDone);
}

bool TDefaultCustomSubmit::TakeUnit(TUnitRecord& unit)
{
    unit.id = m_xxb->GetValue("USERID");
    unit.btypeRead = m_xxb->GetValue("BTYPE");
    unit.name = m_xxb->GetUserName();
    // The position is kept so that the writers can return the cursor to this unit's information
    // record when it is needed.
    unit.position = m_xxb->GetBookmark();
    // The gate sees the kind as read. The scope rules adjust only the copy that is declared in the
    // package.
    if (!PassesGate(unit.id, unit.name, unit.btypeRead, m_xxb->GetUnitFlags())) return false;
    unit.btype = unit.btypeRead;
    unit.upid = m_xxb->GetUpid();
    AdjustScope(unit.btype, unit.upid);
    return true;
}

void TDefaultCustomSubmit::WriteBannerUnit(TLineWriter& out)
{
    TUnitRecord unit;
    if (!TakeUnit(unit)) return;
    const auto& [id, btypeRead, name, btype, upid, position] = unit;
    const std::pair<const char*, const std::string*> values[] = {
        {"userid", &id}, {"username", &name}, {"bbq", &m_bbq}, {"btype", &btype}, {"upid", &upid}};
    std::string unitLine;
    for (const auto& [key, value] : values) {
        CheckOneLine(key, *value);
        lib::WriteListOption(unitLine, key, *value);
    }
    out.Line(unitLine);
    ++m_packed;
    Message(id + " " + name);

    for (const TReportEntry& entry : m_reports) {
        api::IRpReport& report = *entry.report;
        if (entry.xxb) {
            // Returns the cursor to this unit's record if anything moved it since TakeUnit.
            if (m_xxb->GetBookmark() != position) m_xxb->GoToBookmark(position);
            out.Line("reportName=" + entry.name);
            out.Line(RecordLine(entry, *m_xxb, id, btypeRead));
            continue;
        }
        // Reports that cannot be displayed are left out of banner packages. The text writer does
        // not apply this test.
        if (!report.GetBoolOption("canDisplay")) continue;
        if (entry.fixed) {
            lib::TIntfPtr<api::IRpReportData> data = report.GetData();
            // Data is looked up by the kind as read, because that is the kind under which the
            // unit's records are stored.
            if (!data || !data->Locate(m_bbq, id, btypeRead)) continue;
            out.Line("reportName=" + entry.name);
            out.Line(RecordLine(entry, *data, id, btypeRead));
            continue;
        }
        lib::TIntfPtr<api::IRpReportData2> rows = report.GetData2();
        if (!rows || !rows->LocateUnitRows(m_bbq, id, btypeRead, true)) continue;
        out.Line("reportName=" + entry.name);
        // Each row line is the field values followed by the row's tag, total flag and option. A
        // missing unit writes no section at all, not even its closing "end of" line.
        for (bool more = rows->FirstRow(); more; more = rows->NextRow()) {
            if (m_progress) {
                m_progress->ProcessMessages();
                m_progress->CheckCancel();
            }
            out.Line(RecordLine(entry, *rows, id, btypeRead) + rows->GetShTag() + ',' + rows->GetIshj() +
                     ',' + rows->GetOption());
        }
        out.Line("end of " + entry.name);
    }
    out.Line("end of " + id);
    // The log is searched with the declared kind, which AdjustScope may have changed to "0".
    if (WritesDataLog()) CollectChangeLog(id, btype);
}

bool TDefaultCustomSubmit::WritesDataLog() const
{
    // For example, "123400" qualifies and "000000" does not. The registration must also be a
    // summary registration (register type 0).
    return m_regId.ends_with("00") && m_regId != "000000" && m_summaryReg;
}

void TDefaultCustomSubmit::CollectChangeLog(const std::string& userId, const std::string& btype)
{
    lib::TIntfPtr<api::ITable> log = m_task->GetUpdateLog();
    if (!log) return;
    // Tag and scope are set once, on the first unit of a package, while the record list is still
    // empty.
    if (m_changeLog.Count() == 0) {
        log->SetTag("MAININDEX");
        log->SetScope(m_bbq, m_bbq);
    }
    const std::string key = m_bbq + api::PadUserid(userId) + api::PadBtype(btype) + api::PadUpid(m_regId);
    // Every log record whose key begins with this period, padded unit id, padded kind and padded
    // registered id is added. A unit with no changes adds nothing.
    for (bool found = log->Seek(key); found; found = log->SeekNext(key)) m_changeLog.Add(log->RecNo());
}

void TDefaultCustomSubmit::WriteDataLog(TLineWriter& out)
{
    Message(texts::kChangeLogWork);
    lib::TIntfPtr<api::ITable> log = m_task->GetUpdateLog();
    out.Line("<datalog>");
    out.Line("<field>");
    // Without a log, no field names are written. CollectChangeLog also added nothing in that case,
    // so the value section stays empty.
    lib::TIntfPtr<api::IFields> fields = log ? log->GetFields() : nullptr;
    const int count = fields ? fields->Count() : 0;
    std::string names;
    for (int f = 0; f < count; ++f) names += EncodeValue1(fields->GetField(f)->GetName()) + ',';
    out.Line(names);
    out.Line("</field>");
    out.Line("<value>");
    for (std::int32_t i = 0; i < m_changeLog.Count(); ++i) {
        // A record number that can no longer be reached is skipped without notice.
        if (!log->GotoRecNo(m_changeLog.Get(i))) continue;
        Message(log->GetFieldText("USERID"));
        std::string line;
        // The table's field positions count from 1.
        for (int f = 0; f < count; ++f) line += EncodeValue1(log->GetFieldTextByIndex(f + 1)) + ',';
        out.Line(line);
    }
    out.Line("</value>");
    out.Line("</datalog>");
}

void TDefaultCustomSubmit::WriteTextFile(lib::TStream& stream)
{
    if (m_submitList.Count() == 0) throw Exception(texts::kNoUnitToSubmit);
    if (m_progress) {
        m_progress->SetHint(texts::kPackingData);
        m_progress->SetRange(0, m_submitList.Count(), 1, 0);
    }
    TLineWriter out(stream);
    CollectReports();
    for (std::int32_t i = 0; i < m_submitList.Count(); ++i) {
        // Unlike the banner writer, a record that cannot be reached is skipped and the file goes
        // on.
        if (!m_xxb->GoToBookmark(m_submitList.Get(i))) continue;
        WriteTextUnit(out);
        if (m_progress) m_progress->StepIt(0);
        out.Line("");
    }
    out.Flush();
}

void TDefaultCustomSubmit::WriteTextUnit(TLineWriter& out)
{
    TUnitRecord unit;
    if (!TakeUnit(unit)) return;
    const auto& [id, btypeRead, name, btype, upid, position] = unit;
    const std::pair<const char*, const std::string*> head[] = {
        {"ID", &id}, {"NAME", &name}, {"BBQ", &m_bbq}, {"UPID", &upid}, {"Btype", &btype}};
    for (const auto& [key, value] : head) {
        CheckOneLine(key, *value);
        // Each head value goes on its own "KEY=value" line. CheckOneLine is called first because
        // each value must stay within one line.
        out.Line(std::string(key) + "=" + *value);
    }
    out.Line("");
    ++m_packed;
    for (const TReportEntry& entry : m_reports) {
        api::IRpReport& report = *entry.report;
        // Each report line starts with the report's name and a colon. No closing marker follows,
        // unlike in the banner format.
        const std::string prefix = entry.name + ":";
        if (entry.xxb) {
            if (m_xxb->GetBookmark() != position) m_xxb->GoToBookmark(position);
            out.Line(prefix + RecordLine(entry, *m_xxb, id, btypeRead));
        } else if (entry.fixed) {
            lib::TIntfPtr<api::IRpReportData> data = report.GetData();
            if (data && data->Locate(m_bbq, id, btypeRead))
                out.Line(prefix + RecordLine(entry, *data, id, btypeRead));
        } else if (lib::TIntfPtr<api::IRpReportData2> rows = report.GetData2();
                   rows && rows->LocateUnitRows(m_bbq, id, btypeRead, true)) {
            for (bool more = rows->FirstRow(); more; more = rows->NextRow())
                out.Line(prefix + RecordLine(entry, *rows, id, btypeRead) + rows->GetShTag() + ',' +
                         rows->GetIshj() + ',' + rows->GetOption());
        }
        // Cancellation is checked after each report, not after each row.
        if (m_progress) m_progress->CheckCancel();
    }
    out.Line("");
}

}  // namespace qs::packages
