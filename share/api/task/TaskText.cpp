/*
 * Writes a task as the line-oriented text described in TaskText.h.
 * TAbstractTaskSaver::SaveToStream fixes the order of the sections and fills each one from virtual
 * hooks. TTaskSave implements those hooks from the fields of the Task pointer, which is set at the
 * start of each save. Lines collect in a UTF-8 buffer that is converted to GBK and written to the
 * stream only once every section is built. The option section also carries the unit-code format,
 * whose audit formulas are compiled over the task's information report with the unit macros
 * quoted. SaveToFile builds the whole text in memory before it touches the file, and
 * SaveTaskToStream shows a failure in a message box instead of raising it.
 */
#include "share/api/task/TaskText.h"

#include "lib/AuditItem.h"
#include "lib/Escape.h"
#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/PrintSettings.h"
#include "lib/PropText.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StagedFile.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "lib/StreamRecords.h"
#include "lib/StringMap.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/report/ReportText.h"
#include "share/api/report/RpfGroup.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

#include <cctype>

namespace qs::api {

namespace {

constexpr char kCrLf[] = "\r\n";

// A "name=value" line added to or replaced in a CR LF text, the value unescaped.
void SetLine(std::string& text, std::string_view name, std::string_view value)
{
    lib::SetOptionValue(text, name, value, kCrLf, "=");
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // Compares byte by byte after ASCII upper-casing; the cast to unsigned char keeps bytes above
    // 127, as in GBK or UTF-8 text, valid arguments for std::toupper.
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The unit-code audits compile over the information report with the unit's own values standing as
// quoted texts: "@Id", "@UPID" and "@BTYPE" in any case become "\"@ID\"", "\"@UPID\"", "\"@BTYPE\"".
std::string QuoteUnitMacros(std::string_view source)
{
    static constexpr std::string_view kMacros[] = {"@UPID", "@BTYPE", "@ID"};
    std::string out;
    // Scans left to right. At each position the first macro that matches is copied in upper case
    // between quotes and skipped whole; otherwise one character is copied. For example, @upid+1
    // becomes "@UPID"+1.
    for (std::size_t i = 0; i < source.size();) {
        bool replaced = false;
        for (std::string_view macro : kMacros) {
            if (StartsWithNoCase(source.substr(i), macro)) {
                out += '"';
                out += macro;
                out += '"';
                i += macro.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += source[i++];
    }
    return out;
}

// A compiled text over the information report with formula messages off; "" without the report or for
// a formula that does not compile.
std::string CompileOverXxb(TTask& task, const std::string& source)
{
    // A blank formula gives "" without compiling.
    if (lib::Trim(source).empty()) return {};
    TReport* xxb = task.GetXxbReport();
    if (!xxb) return {};
    return CompileFormulaSilent(*xxb, "", source);
}

// The sections of the unit-code format: one line per section, fields separated by character 2 (width,
// description, code group); a width that is no number counts 18.
std::vector<lib::TIDSectionFormat> UnitCodeSections(const TTask& task)
{
    std::vector<lib::TIDSectionFormat> sections;
    for (const std::string& line : task.UseridFormat) {
        // A line of "6", character 2, "Area" gives Len 6 and Note "Area", with Code left at its
        // default.
        const lib::TStringArray fields = lib::SplitStr(line, "\x02");
        lib::TIDSectionFormat section;
        section.Len = 18;
        long double width = 0;
        if (!fields.empty() && lib::TryStrToFloat(lib::Trim(fields[0]), width))
            section.Len = static_cast<std::int32_t>(width < 0 ? width - 0.5L : width + 0.5L);
        if (fields.size() > 1) section.Note = fields[1];
        if (fields.size() > 2) section.Code = fields[2];
        sections.push_back(std::move(section));
    }
    return sections;
}

lib::TIDFormat BuildIdFormat(TTask& task)
{
    lib::TIDFormat format;
    // Each audit contributes only when its object exists. The upper-code and unit-code formulas
    // are compiled with the unit macros quoted, while the base condition is compiled as written.
    if (task.UpCodeAudit) {
        format.UpidAuditZz = task.UpCodeAudit->Zz;
        format.UpidAuditNote = task.UpCodeAudit->Note;
        format.UpidAuditHz = CompileOverXxb(task, QuoteUnitMacros(task.UpCodeAudit->Zz));
    }
    if (task.UserCodeAudit) {
        format.UseridAuditZz = task.UserCodeAudit->Zz;
        format.UseridAuditNote = task.UserCodeAudit->Note;
        format.UseridAuditHz = CompileOverXxb(task, QuoteUnitMacros(task.UserCodeAudit->Zz));
        format.UseridAuditIsWarning = task.UserCodeAudit->WarnOnly;
    }
    if (task.RegInfo) {
        format.BaseConditionZz = task.RegInfo->BaseUserCondition.Zz;
        format.BaseConditionHz = CompileOverXxb(task, format.BaseConditionZz);
    }
    format.AllowEditUpid = task.AllowUpdateUpid;
    format.Sections = UnitCodeSections(task);
    const bool sdTask = lib::StartsWith(task.TaskTag, "SD") || task.IsSdmfOrYearSd();
    // Only the second section can be marked IsIdc, and only for SD tasks (a tag starting with
    // "SD", or IsSdmfOrYearSd) that have UseridIsIdc and at least two sections.
    if (sdTask && task.UseridIsIdc && format.Sections.size() > 1) format.Sections[1].IsIdc = true;
    format.SectionCount = static_cast<std::int32_t>(format.Sections.size());
    format.BaseSectionCount = 0;
    format.BaseFormatAsUserid = true;
    return format;
}

}  // namespace

// ---- the layout ----

void TAbstractTaskSaver::WriteLine(const std::string& line)
{
    // Every line ends in CR LF, including the empty ones that close each section.
    m_out += line;
    m_out += kCrLf;
}

// The text goes out unchanged with one CR LF after it; lines inside it keep whatever separators
// they were built with.
void TAbstractTaskSaver::WriteText(const std::string& text) { WriteLine(text); }

void TAbstractTaskSaver::GetHeadInfo(TTaskTextHead&, std::string& headText)
{
    // The head always opens with ID and version; TTaskSave clears headText before calling this, so
    // these lines come first.
    SetLine(headText, "ID", kTaskTextId);
    SetLine(headText, "version", "3.0");
}

void TAbstractTaskSaver::WriteCustomSection(const std::string& name, const std::string& value)
{
    // A name given with '<' is used as the opening tag itself; otherwise it is wrapped, so
    // "Groups" gives "<Groups>" and the closing tag "</Groups>".
    const std::string open = lib::StartsWith(name, "<") ? name : "<" + name + ">";
    const std::string openStem = lib::RemoveSuffix(open, ">");
    // The stem without '>' is compared case-insensitively, so a value that already starts with
    // "<groups" is written alone as its own tagged block.
    if (StartsWithNoCase(value, openStem)) {
        WriteLine(lib::Trim(value));
    } else {
        WriteLine(open);
        WriteLine(lib::Trim(value));
        WriteLine("</" + open.substr(1));
    }
    WriteLine("");
}

void TAbstractTaskSaver::SaveToStream(lib::TStream& stream, TTask& task)
{
    // Task is set before any hook runs, because every TTaskSave hook reads it, and m_out is
    // cleared so that a saver can be reused.
    Task = &task;
    m_out.clear();
    BeforeSave();

    TTaskTextHead head;
    std::string headText;
    GetHeadInfo(head, headText);
    // The head fields are set after GetHeadInfo has filled the struct, so they follow the lines
    // that the hook put into headText.
    SetLine(headText, "guid", head.Guid);
    SetLine(headText, "majorVersion", head.MajorVersion);
    SetLine(headText, "minorVersion", head.MinorVersion);
    SetLine(headText, "name", head.Name);
    SetLine(headText, "caption", head.Caption);
    WriteLine("<head>");
    WriteText(headText);
    WriteLine("</head>");
    WriteLine("");

    WriteLine("<calcItem>");
    EnumCalcItems([this](const std::string& name, const std::string& formula, const std::string& compiled,
                         int mode, const std::string& group) {
        std::string line;
        lib::PutOpt(line, "nm", name);
        lib::PutOpt(line, "zz", formula);
        // Only the compiled text is escaped; name, formula and group go to PutOpt as they are.
        lib::PutOpt(line, "hz", lib::EscapeStr(compiled));
        lib::PutOptInt(line, "md", mode);
        lib::PutOpt(line, "grp", group);
        WriteLine(line);
    });
    WriteLine("</calcItem>");
    WriteLine("");

    WriteLine("<relationTask>");
    EnumRelationTasks([this](const std::string& guid, const std::string& majorVersion,
                             const std::string& alias, const std::string& caption, const std::string& bbqType) {
        std::string line;
        lib::PutOpt(line, "guid", guid);
        lib::PutOpt(line, "alias", alias);
        lib::PutOpt(line, "majorVersion", majorVersion);
        lib::PutOpt(line, "caption", caption);
        lib::PutOpt(line, "bbqtype", bbqType);
        WriteLine(line);
    });
    WriteLine("</relationTask>");
    WriteLine("");

    const std::string option = GetOptionText();
    // An empty option text drops the tags but still writes the blank separator line.
    if (!option.empty()) {
        WriteLine("<option>");
        WriteText(option);
        WriteLine("</option>");
    }
    WriteLine("");

    WriteLine("<reports>");
    EnumReports([this](const std::string& name, const std::string& typeName, const std::string& caption,
                       const std::string& alias, const std::string& group, const std::string& fileName) {
        std::string text;
        SetLine(text, "name", name);
        SetLine(text, "type", typeName);
        SetLine(text, "caption", caption);
        SetLine(text, "alias", alias);
        SetLine(text, "grp", group);
        // Only the part after the last backslash is kept, so "A\B.JLX" becomes "_Reports\B.JLX"; a
        // name without a backslash is used whole.
        const std::size_t slash = fileName.find_last_of('\\');
        SetLine(text, "fn",
                "_Reports\\" + (slash == std::string::npos ? fileName : fileName.substr(slash + 1)));
        WriteLine("<report>");
        WriteText(text);
        WriteLine("</report>");
    });
    WriteLine("</reports>");
    WriteLine("");

    WriteCustomSections();

    // GBK conversion runs once over the whole text, and the stream is written only here, so a hook
    // that raises leaves the stream unwritten.
    const std::string gbk = enc::Utf8ToGbk(m_out);
    m_out.clear();
    stream.WriteBuffer(gbk.data(), gbk.size());
}

void TAbstractTaskSaver::SaveToFile(const std::string& fileName, TTask& task)
{
    lib::TMemoryStream memory;
    SaveToStream(memory, task);
    // The backup and the write happen only after SaveToStream has returned; an exception from a
    // hook leaves the old file as it was.
    lib::BackupFile(fileName);
    lib::TStagedFile file(lib::LocalPath(fileName));
    memory.SaveToStream(file.Stream());
    file.Commit();
}

// ---- the values of the task ----

void TTaskSave::GetHeadInfo(TTaskTextHead& head, std::string& headText)
{
    // Guid and MinorVersion come from the registration info when there is one and stay empty
    // otherwise; MajorVersion is the task's calculation-structure hash.
    TTask& task = *Task;
    headText.clear();
    TAbstractTaskSaver::GetHeadInfo(head, headText);
    lib::WritePropBoolText(headText, "valid", true);
    lib::WritePropInt(headText, "bbqType", task.BbqType);
    lib::WritePropFloat(headText, "version", task.Version);
    if (task.RegInfo) {
        head.Guid = task.RegInfo->Guid;
        head.MinorVersion = task.RegInfo->MinorVersion;
    }
    head.MajorVersion = task.CalcStructureHash();
    head.Name = task.Name;
    head.Caption = task.Caption;
}

void TTaskSave::EnumCalcItems(const TCalcItemSink& sink)
{
    for (const lib::TCalcItem& item : Task->CalcItems)
        sink(item.Name, item.Formula, item.Compiled, item.Mode, item.Group);
}

void TTaskSave::EnumRelationTasks(const TRelationSink& sink)
{
    // A task without a related-task list writes an empty section; the bbqType field is always
    // passed empty.
    if (!Task->RelTasks) return;
    for (int i = 0; i < Task->RelTasks->Count(); ++i) {
        const TRelTaskinfo entry = Task->RelTasks->GetEntry(i);
        sink(entry.Guid, entry.MajorVersion, entry.Alias, entry.Caption, "");
    }
}

void TTaskSave::EnumReports(const TReportSink& sink)
{
    // Ordinary reports come first, then analysis reports; items whose report object is not loaded
    // are skipped as well.
    for (const std::vector<TReportItem>* list : {&Task->Reports, &Task->AnalysisReports}) {
        for (const TReportItem& item : *list) {
            const TReport* report = item.Object.get();
            // The shared audit-note report lies in the program's folder, not in the task's package.
            if (!report || report->IsAuditNoteReport) continue;
            // The type name is looked up from the file-type code that the report kind and IsXxb
            // map to; the file name is the report name plus ".JLX", which SaveToStream places
            // under _Reports.
            const std::uint8_t code = lib::ReportKindToFileType(report->Kind, report->IsXxb());
            sink(report->Name, ReportTypeNameOfCode(code), report->DetailName, report->Alias,
                 report->GetGroupName(), report->Name + ".JLX");
        }
    }
}

std::string TTaskSave::GetOptionText()
{
    TTask& task = *Task;
    // BuildOptions refreshes task.Options first. Its ';'-separated name=value pairs become lines,
    // with empty values dropped and customProperty removed, because WriteCustomSections writes
    // that as a section of its own.
    task.BuildOptions();
    lib::TStringMap map(";", "=");
    map.SetText(task.Options);
    map.Remove("customProperty");
    std::string text;
    for (int i = 0; i < map.Count(); ++i)
        if (!map.GetValue(i).empty()) SetLine(text, map.GetName(i), map.GetValue(i));

    TReport* xxb = task.GetXxbReport();
    // The name of the loaded information report takes precedence over the stored XxbName.
    lib::WritePropStr(text, "xxbname", xxb ? xxb->Name : task.XxbName, "");
    lib::WritePropStr(text, "UserNameCell", task.UserNameCell, "");
    lib::WritePropInt(text, "tabfmt", task.TabFmt);
    lib::WritePropStr(text, "TaskTag", task.TaskTag, "");
    lib::WritePropStr(text, "AuditDetailRpt", task.AuditDetailRpt, "");
    const TTaskOption& option = *task.Option;
    lib::WritePropBool(text, "NeedAuditNote", option.NeedAuditNote, false);
    lib::WritePropBool(text, "ignoreAuditNoteExp", option.ignoreAuditNoteExp, false);
    lib::WritePropStr(text, "auditTagPre", task.AuditTagPre, "");
    lib::WritePropBool(text, "UseridisIdc", task.UseridIsIdc, false);
    lib::WritePropBool(text, "uploadCheckInfoAudit", option.uploadCheckInfoAudit, false);
    const std::string addprops = lib::ReadListOption(task.Options, "addprops");
    if (!addprops.empty()) lib::WritePropStr(text, "addprops", addprops, "");
    lib::WritePropFloat(text, "AdjustRate", task.AdjustRate);
    lib::WritePropInt(text, "ReserveredDec", task.ReserveredDec);
    lib::WritePropBool(text, "BalanceRootInitialized", task.BalanceRootInitialized, false);
    lib::WritePropStr(text, "Adjuststr", task.Adjuststr, "");
    lib::WritePropBool(text, "IsInPrintColorState", task.IsInPrintColorState, false);
    lib::WritePropBool(text, "AllowUpdateUpid", task.AllowUpdateUpid, false);

    // The unit-code format, including its compiled audit formulas, is written through
    // WriteIdFormat.
    lib::WriteIdFormat(text, BuildIdFormat(task));
    lib::WritePropStr(text, "closeAuditExp.zz", task.CloseAudit ? task.CloseAudit->Zz : std::string(), "");

    lib::WritePropInt(text, "DefaultRegMode", option.DefaultRegMode);
    lib::WritePropInt(text, "UpLoadErrUserMode", option.UpLoadErrUserMode);
    lib::WritePropInt(text, "RecieveUnExistUserMode", option.RecieveUnExistUserMode);
    lib::WritePropBool(text, "AutoDoD2Table", option.AutoDoD2Table, false);
    lib::WritePropInt(text, "DeleteNodeOpt", option.DeleteNodeOpt);
    lib::WritePropStr(text, "UserIdTitle", option.UserIdTitle, "");
    lib::WritePropStr(text, "UserNameTitle", option.UserNameTitle, "");
    // A zero DefaultType character is written as empty text, and any other as a one-character
    // string.
    lib::WritePropStr(text, "DefaultType",
                      option.DefaultType ? std::string(1, option.DefaultType) : std::string(), "");
    lib::WritePropStr(text, "DefaultLen", std::to_string(option.DefaultLen), "");
    lib::WritePropStr(text, "DefaultDec", std::to_string(option.defaultDec), "");
    lib::WritePropBool(text, "TaskOption.IsShowAuditExpInDetail", option.IsShowAuditExpInDetail, false);
    lib::WritePropBool(text, "TaskOption.IsShowAuditExpInList", option.IsShowAuditExpInList, false);
    return text;
}

void TTaskSave::WriteCustomSections()
{
    TTask& task = *Task;
    std::string groups;
    // The Groups section is written even when there are no groups, then holding only a GroupCount
    // of 0; each group's options go under Group0, Group1 and so on.
    lib::WritePropInt(groups, "GroupCount", static_cast<std::int32_t>(task.ReportGroups.size()));
    for (std::size_t i = 0; i < task.ReportGroups.size(); ++i) {
        std::string groupText;
        task.ReportGroups[i]->SaveOptions(groupText);
        lib::WritePropStr(groups, "Group" + std::to_string(i), groupText, "");
    }
    WriteCustomSection("Groups", groups);

    const std::string custom = lib::ReadListOption(task.Options, "customProperty");
    if (!custom.empty()) WriteCustomSection("customProperty", custom);

    // Each custom property entry names its own section by its name option and fills it with its
    // Value option.
    for (const std::string& entry : task.CustomProps)
        WriteCustomSection(lib::GetOpt(entry, "name"), lib::GetOpt(entry, "Value"));
}

void SaveTaskToStream(TTask& task, lib::TStream& stream)
{
    TTaskSave saver;
    // Only std::exception is caught, and it is shown with an empty caption. Since SaveToStream
    // writes to the stream only at its end, a failure leaves the stream unwritten.
    try {
        saver.SaveToStream(stream, task);
    } catch (const std::exception& e) {
        ui::ShowMessage("", e.what(), ui::Icon::Error);
    }
}

}  // namespace qs::api
