/*
 * Writes and reads report packages: zip archives whose comment holds a key=value header and whose
 * entries are report files under _Reports. PublishApk checks the named reports, fills the header
 * from the task's registration info and writes one .rpf entry per report. ApkHeaderToText and
 * ParseApkHeader move the header into and out of the comment text, and ReadApkReportInfos decodes
 * the per-report lines kept in Fields. TLoadApk reads a package back: Open parses and checks the
 * header, then LoadReports extracts entries and hands each listed report to LoadReport, which
 * settles name clashes, validates, adds the report, copies the file into the task and saves the
 * task. ApkInfoText and ApkKindSummary turn a header and report list into readable text.
 */
#include "transport/Apk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/DateUtils.h"
#include "lib/Escape.h"
#include "lib/FileUnZip.h"
#include "lib/FileZip.h"
#include "lib/FolderOps.h"
#include "lib/OptionText.h"
#include "lib/StreamRecords.h"
#include "lib/StringMap.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/AnalyseObj.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "transport/PackageReportFile.h"
#include "transport/Texts.h"

namespace qs::transport {

namespace {

// Column order for the per-report value lines that PublishApk writes; ReadApkReportInfos reads the
// columns back by name, not by position.
constexpr std::string_view kFieldsValue = "rptype,group,alias,detailname";
// The nine keys written at the top of the header; ParseApkHeader strips exactly these, so any
// other line ends up in Fields.
constexpr const char* kHeaderKeys[] = {"APKID",     "GUID",  "Mainversion", "SecondVersion", "TaskCaption",
                                       "TimeStamp", "RegId", "Note",        "rpfs"};
// A type's code is its index here, so entries must not be reordered without changing every package
// already written.
constexpr const char* kTypeNames[] = {
    "basic",      "planar",           "RPType_FormatCal", "RPType_Cal",
    "xxb",        "RpType_QueryList", "RpType_HoriList",  "RpType_FloatFormatCal",
    "RpType_View"};

// Splits on commas and keeps empty pieces: "a,,b" gives three names and "a," gives "a" and "".
// Only an empty text gives an empty list.
std::vector<std::string> SplitNames(std::string_view text)
{
    std::vector<std::string> names;
    if (text.empty()) return names;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        names.emplace_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return names;
}

bool HasName(const std::vector<std::string>& names, std::string_view name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return enc::SameText(n, name); });
}

}  // namespace

// Exact, case-sensitive match; an unknown name falls back to code 0, the first entry.
int ApkTypeCodeOfName(std::string_view typeName)
{
    for (int i = 0; i < static_cast<int>(std::size(kTypeNames)); ++i)
        if (typeName == kTypeNames[i]) return i;
    return 0;
}

// Caption and note are escaped because they are free text; the other values go in as they are.
std::string ApkHeaderToText(const TApkHeader& header)
{
    std::string text;
    const std::string values[] = {header.APKID,
                                  header.GUID,
                                  header.Mainversion,
                                  header.SecondVersion,
                                  lib::EscapeStr(header.TaskCaption),
                                  header.TimeStamp,
                                  header.RegId,
                                  lib::EscapeStr(header.Note),
                                  header.rpfs};
    for (std::size_t i = 0; i < std::size(kHeaderKeys); ++i)
        lib::WriteOption(text, kHeaderKeys[i], values[i]);
    // The sorted map reorders the nine header lines and then merges in the lines of Fields, so the
    // output order follows the map's sorting rather than kHeaderKeys.
    lib::TStringMap map("\r\n", "=");
    map.SetSorted(true);
    map.SetText(text);
    lib::TStringMap fields("\r\n", "=");
    fields.SetText(header.Fields);
    map.AddFrom(fields);
    return map.GetText();
}

// Reverses ApkHeaderToText: the nine known keys fill their members, caption and note are
// unescaped, and every remaining line is kept as Fields text.
TApkHeader ParseApkHeader(std::string_view text)
{
    TApkHeader header;
    header.APKID = lib::ReadOption(text, "APKID");
    header.GUID = lib::ReadOption(text, "GUID");
    header.Mainversion = lib::ReadOption(text, "Mainversion");
    header.SecondVersion = lib::ReadOption(text, "SecondVersion");
    header.TaskCaption = lib::UnescapeStr(lib::ReadOption(text, "TaskCaption"));
    header.TimeStamp = lib::ReadOption(text, "TimeStamp");
    header.RegId = lib::ReadOption(text, "RegId");
    header.Note = lib::UnescapeStr(lib::ReadOption(text, "Note"));
    header.rpfs = lib::ReadOption(text, "rpfs");
    lib::TStringMap rest("\r\n", "=");
    rest.SetText(text);
    for (const char* key : kHeaderKeys) rest.Remove(key);
    header.Fields = rest.GetText();
    return header;
}

// For each name in rpfs, reads the option with that name and matches its comma-separated values to
// the column list under "Fields". Example: Fields=rptype,group,alias,detailname and
// Sales=planar,G,A,D give Sales the kind for code 1, group G, alias A and detail name D.
std::vector<TApkReportInfo> ReadApkReportInfos(const TApkHeader& header)
{
    const std::vector<std::string> columns = SplitNames(lib::ReadOption(header.Fields, "Fields"));
    std::vector<TApkReportInfo> infos;
    for (const std::string& name : SplitNames(header.rpfs)) {
        TApkReportInfo info;
        info.Name = name;
        const std::vector<std::string> values = SplitNames(lib::ReadOption(header.Fields, name));
        // Extra values are ignored and missing ones leave the member at its default.
        for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) {
            if (enc::SameText(columns[i], "rpType"))
                info.Kind = lib::FileTypeToReportKind(static_cast<std::uint8_t>(ApkTypeCodeOfName(values[i])));
            else if (enc::SameText(columns[i], "group"))
                info.Group = lib::UnescapeStr(values[i]);
            else if (enc::SameText(columns[i], "alias"))
                info.Alias = lib::UnescapeStr(values[i]);
            else if (enc::SameText(columns[i], "deTailName"))
                info.DetailName = lib::UnescapeStr(values[i]);
        }
        infos.push_back(std::move(info));
    }
    return infos;
}

// Every report is resolved and checked before the zip file is created, so a bad name, a
// non-analysis report or one using a substitute throws without writing anything.
void PublishApk(api::TTask& task, TApkHeader& header, const std::string& fileName,
                lib::IProgress* reportProgress, lib::IProgress* fileProgress)
{
    const std::vector<std::string> names = SplitNames(header.rpfs);
    if (names.empty()) throw Exception(texts::kNoApkReports);
    std::vector<api::TReport*> reports;
    for (const std::string& name : names) {
        // A name in the report catalogue is opened from there; otherwise it must already be loaded
        // in the task.
        api::TReport* report =
            task.ReportCatalogue->Find(name) ? task.ReportCatalogue->OpenReport(name) : task.FindReport(name);
        if (!report) throw Exception(name + texts::kApkBadName);
        if (!report->IsAnalysisKind()) throw Exception(name + texts::kApkNotAnalysis);
        if (report->UseSubstitute) throw Exception(name + texts::kApkCannotPublish);
        reports.push_back(report);
    }

    const api::TRegisterInfo& reg = *task.RegInfo;
    header.APKID = kApkId;
    header.GUID = reg.Guid;
    header.Mainversion = reg.MajorVersion;
    header.SecondVersion = reg.MinorVersion;
    header.TaskCaption = task.Caption;
    header.TimeStamp = lib::DateTimeToText(lib::NowLocal());
    header.RegId = reg.UserId;
    header.RegName = reg.UserName;
    // Fields is rebuilt from scratch: the column list, then one line per report in rpfs order.
    header.Fields.clear();
    lib::WriteOption(header.Fields, "Fields", kFieldsValue);
    for (const api::TReport* report : reports)
        lib::WriteOption(header.Fields, report->Name,
                         report->GetTypeName() + "," + report->GetGroupName() + "," +
                             lib::EscapeStr(report->Alias) + "," + lib::EscapeStr(report->DetailName));

    // The header travels as the zip comment, which is what TLoadApk::Open reads first.
    auto zip = lib::FileZip_old::TFileZip::CreateFile(fileName);
    zip->SetComment(ApkHeaderToText(header));
    if (reportProgress) reportProgress->SetRange(1, static_cast<int>(reports.size()), 1, 0);
    TPackageTemporaries temporaries;
    for (api::TReport* report : reports) {
        std::string file = GetPackageReportFile(*report);
        // A package file that is neither the report's own file nor its substitute was made just
        // for packing, so it is registered in temporaries, which lives until after Save.
        if (file != report->GetFileName() && file != report->GetSubstituteFileName()) temporaries.Add(file);
        if (reportProgress) {
            reportProgress->AddMessage(report->Name);
            reportProgress->StepIt(0);
            reportProgress->CheckCancel();
        }
        if (fileProgress) {
            // The file progress range is the file's size in bytes.
            fileProgress->SetRange(0, static_cast<int>(std::filesystem::file_size(file)), 1, 0);
            fileProgress->CheckCancel();
        }
        // Entries are named by report name, which LoadReports later recovers from the file name up
        // to the first dot.
        zip->AddFile(file, "_Reports\\" + report->Name + ".rpf");
    }
    zip->Save();
}

// ---- loading ----

TLoadApk::TLoadApk(api::TTask& task, std::string fileName, IApkBook* book)
    : m_task(task), m_fileName(std::move(fileName)), m_book(book)
{
}

// Must run before LoadReports, which relies on Header, Names and Reports set here.
void TLoadApk::Open()
{
    if (!fs::FileExists(m_fileName)) throw Exception(texts::kApkMissing);
    Header = ParseApkHeader(lib::TFileUnZip::CreateFile(m_fileName)->GetComment());
    // A readable zip whose comment lacks the expected APKID is rejected as not a package.
    if (Header.APKID != kApkId) throw Exception(texts::kApkInvalid);
    Names = SplitNames(Header.rpfs);
    Reports = ReadApkReportInfos(Header);
}

// Messages go to the bar progress if set, else to the message progress, else nowhere.
void TLoadApk::Log(const std::string& text)
{
    if (BarProgress)
        BarProgress->AddMessage(text);
    else if (MessageProgress)
        MessageProgress->AddMessage(text);
}

// The book may be null; a default IApkBook then receives the calls.
void TLoadApk::LoadReports()
{
    IApkBook none;
    IApkBook& book = m_book ? *m_book : none;
    book.ShowInfoReport();
    // The guard shows the active sheet on every exit, including when Stop makes LoadReport throw
    // EAbort.
    struct TShowActive {
        IApkBook& b;
        ~TShowActive() { b.ShowActiveSheet(); }
    } showActive{book};

    // Matched against a fresh split of rpfs rather than Names, because LoadReport rewrites renamed
    // entries in Names.
    const std::vector<std::string> chosen = SplitNames(Header.rpfs);
    const auto unzip = lib::TFileUnZip::CreateFile(m_fileName);
    // Limits on entry count and total size are set before any entry is extracted into the staging
    // folder.
    unzip->SetLimits(MaxEntries, MaxBytes);
    if (BarProgress) BarProgress->SetRange(1, static_cast<int>(Reports.size()), 1, 0);
    const lib::TPrivateTempFolder staging;
    for (std::string path; unzip->ExtractNextNamed(staging.Path(), path);) {
        // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is
        // kept.
        const std::string fileName = path.substr(path.find_last_of("/\\") + 1);
        if (enc::AsciiUpper(fileName).ends_with(".RPF")) {
            // The name ends at the first dot, so "a.b.rpf" is looked up as "a".
            const std::string name = fileName.substr(0, fileName.find('.'));
            if (HasName(chosen, name) && LoadReport(path, name)) Log(texts::kApkLoaded + path);
        } else {
            Log(fileName + texts::kApkIgnored);
        }
        if (BarProgress) {
            BarProgress->StepIt(0);
            BarProgress->CheckCancel();
        }
    }
    // The bar counts entries, not reports, so it is set to the end explicitly once extraction
    // finishes.
    if (BarProgress) BarProgress->SetPosition(static_cast<int>(Reports.size()), 0);
}

// analysis is true when the clashing report is an analysis table; only then is Overwrite offered.
// A remembered answer skips the dialog.
TApkAnswer TLoadApk::Ask(bool analysis, const std::string& name)
{
    if (analysis ? !m_askOverwrite : !m_askRename) return analysis ? m_overwriteAnswer : m_renameAnswer;
    const std::vector<TApkAnswer> order =
        analysis ? std::vector<TApkAnswer>{TApkAnswer::Overwrite, TApkAnswer::Rename, TApkAnswer::Ignore,
                                           TApkAnswer::Stop}
                 : std::vector<TApkAnswer>{TApkAnswer::Rename, TApkAnswer::Ignore, TApkAnswer::Stop};
    ui::ChoiceRequest request;
    request.caption = texts::kApkAskCaption;
    request.text = analysis ? name + texts::kApkAskOverwrite
                            : std::string(texts::kApkAskRenameBefore) + name + texts::kApkAskRenameAfter;
    request.checkTexts = {texts::kDoNotAskAgain};
    request.buttonTexts =
        analysis ? std::vector<std::string>{texts::kApkOverwrite, texts::kApkRename, texts::kApkIgnore,
                                            texts::kApkStop}
                 : std::vector<std::string>{texts::kApkRename, texts::kApkIgnore, texts::kApkStop};
    const int answer = ui::Port().ShowChoice(request);
    TApkAnswer result = TApkAnswer::Stop;  // closing the box stops
    // Button i is reported as bit 1 << i in the low four bits: on the analysis prompt, 2 means the
    // second button, Rename. No matching bit leaves Stop.
    for (std::size_t i = 0; i < order.size(); ++i)
        if ((answer & 0x0F) == (1 << i)) result = order[i];
    // With "do not ask again" ticked, the answer is stored for this kind of clash only, even if it
    // is Stop.
    if (answer & ui::kChoiceCheck1) {
        (analysis ? m_askOverwrite : m_askRename) = false;
        (analysis ? m_overwriteAnswer : m_renameAnswer) = result;
    }
    return result;
}

// Builds on the task's unique name for name + "_", then appends 1, 2, ... to that base until it
// clashes neither with a package name nor with a loaded report: if the base X is taken, X1, then
// X2 are tried.
std::string TLoadApk::RenamedName(const std::string& name) const
{
    std::string free;
    m_task.MakeUniqueReportName(name + "_", free);
    std::string candidate = free;
    for (int i = 1; HasName(Names, candidate) || m_task.FindReport(candidate); ++i)
        candidate = free + std::to_string(i);
    return candidate;
}

// Loads the file into a scratch report that is dropped on return, so an invalid package never
// touches the task's own reports.
bool TLoadApk::CheckReportFile(const std::string& file, const std::string& name)
{
    // Formula error boxes are turned off only while the guard lives, so a broken file reports
    // through exceptions instead of dialogs.
    const api::TSwitchGuard raising(api::CalcSwitches().FormulaErrorBoxFlag, false);
    std::unique_ptr<api::TReport> check = Seam<api::IFormulaSeam>().MakeReport(&m_task);
    check->Name = name;
    try {
        check->LoadFromFile(file);
    } catch (const std::exception& e) {
        throw Exception(std::string(texts::kApkBadFormat) + e.what());
    }
    if (!check->IsAnalysisKind()) throw Exception(texts::kApkNotAnalysisTable);
    api::TanalyseObj* analysis = check->GetAnalyseObj();
    if (!analysis) throw Exception(texts::kApkNotAnalysisTable);
    return analysis->CheckValid();
}

// Returns true only when the report was added or replaced; false means skipped. Stop escapes as
// EAbort.
bool TLoadApk::LoadReport(const std::string& file, const std::string& name)
{
    std::string newName = name;
    api::TReport* existing = m_task.FindReport(name);
    bool overwrite = false;
    if (existing) {
        switch (Ask(existing->IsAnalysisKind(), name)) {
        case TApkAnswer::Overwrite: overwrite = true; break;
        case TApkAnswer::Rename: newName = RenamedName(name); break;
        case TApkAnswer::Ignore: return false;
        case TApkAnswer::Stop: throw EAbort();
        }
    }
    try {
        // A file that loads but fails CheckValid is skipped silently; a thrown check error is
        // shown under the package's original name.
        if (!CheckReportFile(file, newName)) return false;
    } catch (const Exception& e) {
        const std::string text = texts::kApkCheckFailedBefore + name + texts::kApkCheckFailedAfter + e.what();
        if (BarProgress)
            BarProgress->AddMessage(text);
        else
            ui::ShowInfo(text);
        return false;
    }

    api::TReport* report = nullptr;
    // Overwrite keeps the existing report object: its sheet is closed and its owned data freed
    // before it is reinitialised and reloaded from the file.
    if (overwrite) {
        if (m_book) m_book->CloseSheet(name);
        existing->FreeOwned();
        existing->InitFields(&m_task);
        report = existing;
        report->LoadFromFile(file);
        report->Name = newName;
        m_task.ReportCatalogue->AddReport(*report);
    } else {
        std::unique_ptr<api::TReport> made = Seam<api::IFormulaSeam>().MakeReport(&m_task);
        made->LoadFromFile(file);
        made->Name = newName;
        report = made.get();
        m_task.AddReport(api::AdoptOwned<api::TReport>(std::move(made)));
    }
    if (m_book) m_book->OpenSheet(*report);
    // Later renames check Names, so the new name takes the place of the old one there.
    std::replace_if(
        Names.begin(), Names.end(), [&](const std::string& n) { return enc::SameText(n, name); }, newName);
    report->Modified = 0;
    // The staged file is copied to the task's _Reports folder under the final name, replacing any
    // file already there; a failed copy throws after the report has already been added.
    std::error_code ec;
    std::filesystem::copy_file(file, fs::Resolve(m_task.GetTaskPath(), "_Reports/" + newName + ".rpf"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) throw Exception(std::string(texts::kApkCannotCopy) + newName);
    // The task is saved after each report, so reports loaded before a later Stop are kept.
    m_task.SaveToFile(m_task.FileName);
    m_task.Modified = false;
    return true;
}

namespace {

// The width a text takes in a fixed-pitch font: two for each character outside ASCII.
std::size_t TextWidth(std::string_view text)
{
    // Counts bytes as in UTF-8: an ASCII byte adds one, a lead byte adds two and continuation
    // bytes (10xxxxxx) add nothing.
    std::size_t width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            ++width;
        else if ((byte & 0xC0) != 0x80)
            width += 2;
    }
    return width;
}

}  // namespace

// Groups report names by kind in order of first appearance; a kind without a name is grouped under
// an empty string.
std::string ApkKindSummary(const std::vector<TApkReportInfo>& reports)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> kinds;
    for (const TApkReportInfo& r : reports) {
        const char* kindName = api::ReportKindName(r.Kind);
        const std::string kind = kindName ? kindName : std::string();
        auto found = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == kind; });
        if (found == kinds.end()) found = kinds.insert(kinds.end(), {kind, {}});
        found->second.push_back(r.Name);
    }
    std::string text;
    for (const auto& [kind, names] : kinds) {
        const std::string label = kind + "(" + std::to_string(names.size()) + "):";
        std::string line = label;
        for (std::size_t i = 0; i < names.size(); ++i) {
            line += names[i] + ",";
            // After every fifth name the line breaks and indents by the label's width. With five
            // names, "K(5):a,b,c,d,e,\r\n     " loses the trailing blanks and then the final
            // comma, leaving "K(5):a,b,c,d,e".
            if ((i + 1) % 5 == 0) line += "\r\n" + std::string(TextWidth(label), ' ');
        }
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
        if (!line.empty() && line.back() == ',') line.pop_back();
        text += line + "\r\n";
    }
    return text;
}

// Publisher, time and report count come first, the kind summary only when there are reports, and
// the note last.
std::string ApkInfoText(const TApkHeader& header, const std::vector<TApkReportInfo>& reports)
{
    std::string text = "由" + header.RegName + "(" + header.RegId + ")" + header.TimeStamp + "发布\r\n";
    text += "包含" + std::to_string(reports.size()) + "张分析表\r\n";
    if (!reports.empty()) text += std::string("其中：") + "\r\n" + ApkKindSummary(reports) + "\r\n";
    return text + "说明：" + "\r\n" + header.Note;
}

}  // namespace qs::transport
