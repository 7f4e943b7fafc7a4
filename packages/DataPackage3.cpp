/*
 * Writes version-3 data packages and reads their heads back. A package has a plain "<head>"
 * section, then the structure and data sections, both compressed when Compress is set.
 * SaveToStream writes the head, then the structure, which fills m_reports and m_fields indexed by
 * task report number, then one "<user>" block per unit that Iterator yields. WriteUnit and its
 * report writers depend on those arrays, so the structure must be written first. The iterators
 * turn information-table record numbers into unit descriptions, and the hooks OnHead,
 * OnReportFilter, OnUnit, OnReportHead, OnCellValue and OnRow may edit or skip parts as they are
 * written.
 */
#include "packages/DataPackage3.h"

#include "lib/IntList.h"
#include "lib/OptionText.h"
#include "lib/StagedFile.h"
#include "lib/StreamUtil.h"
#include "lib/ZStream.h"
#include "packages/PackageText.h"
#include "packages/Texts.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"

namespace qs::packages {

namespace {

// The separator characters passed to AppendOption for each unit attribute.
constexpr char kBlankSeps[] = " |=";

// Finds the unit's record; a cursor that already stands on its live record (where the iterator put it)
// is not moved, which spares a second seek and read per unit.
bool LocateUnit(api::IRpReportData& data, const std::string& bbq, const std::string& id,
                const std::string& btype)
{
    const api::TRpDataset* dataset = data.GetDataset();
    const xbase::Table* table = dataset ? dataset->Table() : nullptr;
    if (table && !table->Eof() && !table->Deleted() && data.GetBbq() == bbq &&
        data.GetValue("USERID") == id && data.GetValue("BTYPE") == btype)
        return true;
    return data.Locate(bbq, id, btype);
}

std::string OptionChar(const std::string& option, std::size_t index)
{
    // Shorter options read "0" in the missing places. For example, option "1" gives "1" at index 0
    // and "0" at index 1.
    return index < option.size() ? std::string(1, option[index]) : std::string("0");
}

}  // namespace

// ---- iterator ----

namespace {

lib::TIntfPtr<api::IRpReportData> XxbData(const lib::TIntfPtr<api::ITask>& task)
{
    // A null task or a task without an information report yields null data. Every Next then throws
    // the missing-record text.
    lib::TIntfPtr<api::IRpReport> xxb = task ? task->GetXxbReport() : nullptr;
    return xxb ? xxb->GetData() : nullptr;
}

}  // namespace

TRecNoIterator::TRecNoIterator(TCreateKey key, const lib::TIntList& units,
                               lib::TIntfPtr<api::IRpReportData> data, const char* missingText)
    : TMyInterfacedObject(key),
      m_units(units.GetList(), units.GetList() + units.Count()),
      m_data(std::move(data)),
      m_missingText(missingText)
{
}

bool TRecNoIterator::HasNext() { return m_index < m_units.size(); }

api::TBbh TRecNoIterator::Next()
{
    // The index advances before the seek, so a record that cannot be reached is not retried. at()
    // throws when Next is called past the end.
    const std::int32_t recNo = m_units.at(m_index++);
    if (!m_data || !m_data->GoToBookmark(recNo)) throw Exception(m_missingText);
    api::TBbh unit;
    unit.UserId = m_data->GetValue("USERID");
    unit.UserName = m_data->GetUserName();
    unit.Btype = m_data->GetValue("BTYPE");
    unit.Upid = m_data->GetValue("UPID");
    // The record number is kept with the unit so that callers can return to this record.
    unit.RecNo = recNo;
    return unit;
}

TBookmarkIterator::TBookmarkIterator(TCreateKey key, const lib::TIntList& units,
                                     const lib::TIntfPtr<api::ITask>& task)
    : TRecNoIterator(key, units, XxbData(task), texts::kCannotGoToBookmark)
{
}

// ---- head reader ----

bool ReadDataPackageHead(lib::TStream& stream, TDataPackageHead3& head)
{
    // The head is reset first, so a false return leaves every field at its default.
    head = TDataPackageHead3();
    if (lib::ReadStreamLine(stream) != "<head>") return false;
    // The first two lines must match exactly. Anything else is treated as some other kind of file.
    if (lib::ReadStreamLine(stream) != std::string("ID=") + kPackageId3) return false;
    std::string text;
    // The lines up to "</head>" are joined with CRLF, and the options are read from that text. The
    // full text is also kept in HeadText.
    for (std::string line = lib::ReadStreamLine(stream); line != "</head>"; line = lib::ReadStreamLine(stream)) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    head.Version = lib::ReadOption(text, "version");
    head.Format = lib::ReadOption(text, "format");
    head.Guid = lib::ReadOption(text, "guid");
    head.MajorVersion = lib::ReadOption(text, "majorVersion");
    head.UserId = lib::ReadOption(text, "userid");
    head.UserName = lib::ReadOption(text, "username");
    head.Caption = lib::ReadOption(text, "caption");
    head.Bbq = lib::ReadOption(text, "bbq");
    head.BbhCount = lib::ReadOption(text, "bbhcount");
    head.HeadText = std::move(text);
    return true;
}

bool ReadDataPackageHeadFromFile(const std::string& fileName, TDataPackageHead3& head)
{
    lib::TFileStream stream(fileName, lib::TFileStream::Mode::OpenRead);
    return ReadDataPackageHead(stream, head);
}

// ---- writer ----

void TRpMakeDataPackage::SaveToFile(const std::string& fileName)
{
    // The file is committed only when SaveToStream returns. An empty package throws before that,
    // so it is never committed.
    lib::TStagedFile file(fileName);
    SaveToStream(file.Stream());
    file.Commit();
}

std::string TRpMakeDataPackage::GetHeadValues()
{
    const std::pair<const char*, std::string> values[] = {
        {"guid", Task->GetGuid()},       {"majorVersion", Task->GetMajorVersion()},
        {"userid", Task->GetUserId()},   {"username", Task->GetUserName()},
        {"caption", Task->GetCaption()}, {"bbq", Task->GetCurrentBbq()},
    };
    std::string text;
    for (const auto& [name, value] : values) {
        // Each value must fit on one line, because WriteOption stores each value as its own line
        // of the head.
        CheckOneLine(name, value);
        lib::WriteOption(text, name, value);
    }
    return text;
}

void TRpMakeDataPackage::SaveToStream(lib::TStream& stream)
{
    m_packed = 0;
    m_bbq = Task->GetCurrentBbq();
    m_xxbData = nullptr;
    if (lib::TIntfPtr<api::IRpReport> xxb = Task->GetXxbReport()) m_xxbData = xxb->GetData();
    TLineWriter out(stream);
    WriteHead(out);
    std::unique_ptr<lib::TCompressionStream> zip;
    if (Compress) {
        // The plain head is flushed before the compression stream wraps the output.
        out.Flush();
        zip = std::make_unique<lib::TCompressionStream>(stream);
        out.SwitchTo(*zip);
    }
    WriteStructure(out);
    out.Line("<data>");
    // A null Iterator writes an empty data section, after which the nothing-packed exception
    // follows.
    while (Iterator && Iterator->HasNext()) {
        const api::TBbh unit = Iterator->Next();
        WriteUnit(out, unit);
        if (Progress) {
            Progress->StepIt(0);
            Progress->CheckCancel();
        }
    }
    out.Line("</data>");
    out.Flush();
    // Finish comes after the writer's last flush, so the closing "</data>" line is included in the
    // compressed part.
    if (zip) zip->Finish();
    if (m_packed == 0) throw Exception(texts::kNothingPacked);
}

void TRpMakeDataPackage::WriteHead(TLineWriter& out)
{
    out.Line("<head>");
    out.Line(std::string("ID=") + kPackageId3);
    out.Line("version=3.0");
    out.Line(Compress ? "format=zip" : "format=txt");
    out.Line(GetHeadValues());
    // The count comes from UnitCount as set by the caller, not from the number of units packed.
    out.Line("bbhcount=" + std::to_string(UnitCount));
    std::string extra;
    if (OnHead) OnHead(extra);
    if (!extra.empty()) out.Line(extra);
    out.Line("</head>");
}

void TRpMakeDataPackage::WriteStructure(TLineWriter& out)
{
    const int count = Task->GetReportCount();
    // Both arrays cover every task report. Filtered or missing reports keep a null entry and empty
    // fields, so indices always match the task's report numbers.
    m_reports.assign(static_cast<std::size_t>(count), nullptr);
    m_fields.assign(static_cast<std::size_t>(count), TReportFields());
    out.Line("<structure>");
    for (int i = 0; i < count; ++i) {
        lib::TIntfPtr<api::IRpReport> report = Task->GetReport(i);
        if (!report || Skipped(*report)) continue;
        out.Line("<report name=" + report->GetName() + " type=" + report->GetTypeName() + ">");
        out.Line("hash=" + report->CalcStructureHash());
        out.Line(CellsLine(*report));
        out.Line("</report>");
        TReportFields& fields = m_fields[static_cast<std::size_t>(i)];
        fields.reportName = report->GetName();
        // Displayed text is used only when UseDisplayValues is set, and never for planar reports.
        fields.shown = UseDisplayValues && !report->IsPlanar();
        const int cells = report->GetCellCount();
        for (int c = 0; c < cells; ++c) {
            api::TRpDataCellInfo info = report->GetCellInfo(c);
            fields.types.push_back(FieldTypeLetter(info));
            fields.widths.push_back(info.Width);
            fields.names.push_back(std::move(info.FieldName));
        }
        m_reports[static_cast<std::size_t>(i)] = report;
    }
    out.Line("</structure>");
}

bool TRpMakeDataPackage::Skipped(api::IRpReport& report)
{
    bool skip = false;
    // The filter is asked again for every unit in WriteUnit. A report can therefore be skipped for
    // a single unit, even though it is listed in the structure.
    if (OnReportFilter) OnReportFilter(report, skip);
    return skip;
}

void TRpMakeDataPackage::Message(const std::string& text)
{
    if (Progress) Progress->AddMessage(text);
}

void TRpMakeDataPackage::CheckCancel()
{
    if (Progress) Progress->CheckCancel();
}

void TRpMakeDataPackage::WriteUnit(TLineWriter& out, const api::TBbh& unit)
{
    // A unit without an information record in the current period is skipped silently and not
    // counted.
    if (!m_xxbData || !LocateUnit(*m_xxbData, m_bbq, unit.UserId, unit.Btype)) return;
    const std::string option = m_xxbData->GetOption();
    std::string id = unit.UserId, name = m_xxbData->GetUserName(), bbq = m_bbq, btype = unit.Btype,
                upid = unit.Upid;
    bool skip = false;
    // OnUnit may rewrite any of the attributes that are about to be written, or drop the unit.
    if (OnUnit) OnUnit(id, name, bbq, btype, upid, skip);
    if (skip) return;

    const std::pair<const char*, const std::string*> attrs[] = {
        {"id", &id}, {"name", &name}, {"bbq", &bbq}, {"type", &btype}, {"upid", &upid}};
    // Each name once: the pairs are appended without reading back what was written.
    std::string attrText;
    for (const auto& [key, value] : attrs) {
        CheckOneLine(key, *value);
        lib::AppendOption(attrText, key, *value, kBlankSeps);
    }
    // The unit's option characters 0 and 1 become shtag and shtag2.
    lib::AppendOption(attrText, "shtag", OptionChar(option, 0), kBlankSeps);
    lib::AppendOption(attrText, "shtag2", OptionChar(option, 1), kBlankSeps);

    // Unit names are built only when there is a progress object to show them.
    const std::string who = Progress ? name + "(" + id + ")" : std::string();
    Message(texts::kPacking + who + texts::kPackingDots);
    ++m_packed;
    out.Line("<user " + attrText + ">");
    for (std::size_t i = 0; i < m_reports.size(); ++i) {
        if (!m_reports[i]) continue;
        api::IRpReport& report = *m_reports[i];
        if (Progress)
            Message(texts::kPacking + who + texts::kPackingReportOf + report.GetName() + texts::kPackingDots);
        if (Skipped(report)) continue;
        // Planar reports are written row by row, and all others as one value line.
        if (report.IsPlanar())
            WriteListReport(out, report, i, unit);
        else
            WriteFixedReport(out, report, i, unit);
    }
    out.Line("</user>");
    Message(texts::kUnitPrefix + who + texts::kUnitPacked);
}

std::string TRpMakeDataPackage::ReportLine(api::IRpReport& report, std::string attrText)
{
    // The hook may edit the attribute text before the tag is closed.
    if (OnReportHead) OnReportHead(report, "report", attrText);
    return "<report " + attrText + ">";
}

std::string TRpMakeDataPackage::FieldValue(api::IRpReportData& data, std::size_t reportIndex, int field,
                                           const api::TBbh& unit)
{
    const TReportFields& fields = m_fields[reportIndex];
    const auto at = static_cast<std::size_t>(field);
    const char type = fields.types[at];
    std::string value = fields.shown ? data.GetCellText(field) : data.GetCellValue(field);
    if (type == 'X') value = ObjectText(value);
    if (type == 'C') {
        // A lone lead byte is cut first. Then a value is checked against the field width only when
        // its UTF-8 size exceeds the width. For example, a two-character Chinese text takes 6
        // UTF-8 bytes but 4 GBK bytes, so width 4 passes.
        value = CutLoneLeadByte(value);
        // UTF-8 never takes fewer bytes than GBK: a short text needs no count.
        const auto width = static_cast<std::size_t>(fields.widths[at]);
        if (value.size() > width && enc::GbkWidth(value) > width)
            throw Exception(FillIn(texts::kValueTooWide, {m_xxbData->GetUserId(), fields.reportName,
                                                          fields.names[at], std::to_string(fields.widths[at])}));
    }
    if (OnCellValue)
        OnCellValue(m_bbq, unit.UserId, unit.Btype, fields.reportName, fields.names[at], field, value);
    // A value that IsErrNumber rejects for its type leaves an empty slot. This is decided after
    // the filter has had its say.
    if (IsErrNumber(type, value)) return {};
    return EncodeValue3(value);
}

void TRpMakeDataPackage::WriteFixedReport(TLineWriter& out, api::IRpReport& report, std::size_t reportIndex,
                                          const api::TBbh& unit)
{
    CheckCancel();
    lib::TIntfPtr<api::IRpReportData> data = report.GetData();
    if (!data || !data->Locate(m_bbq, unit.UserId, unit.Btype)) return;
    out.Line(ReportLine(
        report, "name=" + report.GetName() + " type=" + report.GetTypeName() + " shtag=" + data->GetShTag()));
    const TReportFields& fields = m_fields[reportIndex];
    std::string line;
    std::vector<int> longTexts;
    for (std::size_t f = 0; f < fields.types.size(); ++f) {
        const int field = static_cast<int>(f);
        // Long-text fields leave an empty slot, marked only by its comma, in the value line and
        // follow as separate cell blocks. Their values bypass FieldValue, so they get neither the
        // width check nor the value hook.
        if (IsLongTextType(fields.types[f]))
            longTexts.push_back(field);
        else
            line += FieldValue(*data, reportIndex, field, unit);
        line += ',';
    }
    out.Line(line);
    for (int field : longTexts) {
        const std::string value = data->GetCellValue(field);
        // Empty long texts get no cell block at all.
        if (value.empty()) continue;
        // Object cells carry their bytes (or their hexadecimal text) as they are.
        const bool object = fields.types[static_cast<std::size_t>(field)] == 'X';
        const std::string bytes = object ? value : enc::Utf8ToGbk(value);
        // The length counts the bytes actually written, GBK or raw, so a reader can take that many
        // bytes and then the CRLF.
        out.Line("<cell name=" + fields.names[static_cast<std::size_t>(field)] +
                 " length=" + std::to_string(bytes.size()) + ">");
        out.Raw(bytes);
        out.Raw("\r\n");
        out.Line("</cell>");
    }
    out.Line("</report>");
}

void TRpMakeDataPackage::WriteListReport(TLineWriter& out, api::IRpReport& report, std::size_t reportIndex,
                                         const api::TBbh& unit)
{
    CheckCancel();
    lib::TIntfPtr<api::IRpReportData2> data = report.GetData2();
    if (!data || !data->LocateUnitRows(m_bbq, unit.UserId, unit.Btype, true)) return;
    out.Line(ReportLine(report, "name=" + report.GetName() + " type=" + report.GetTypeName()));
    // Total rows (ishj "1") are written only when the report has rows after its data row.
    // Otherwise they are dropped here.
    const bool keepTotals = report.HasRowsAfterDataRow();
    const std::size_t count = m_fields[reportIndex].types.size();
    for (bool more = data->FirstRow(); more; more = data->NextRow()) {
        CheckCancel();
        bool skip = false;
        if (OnRow) OnRow(report, *data, skip);
        if (skip) continue;
        const std::string ishj = data->GetIshj();
        if (!keepTotals && ishj == "1") continue;
        std::string line;
        for (std::size_t f = 0; f < count; ++f) {
            line += FieldValue(*data, reportIndex, static_cast<int>(f), unit);
            line += ',';
        }
        // Each row line ends with the row's tag, total flag and option, with no comma after the
        // option.
        line += data->GetShTag() + ',' + ishj + ',' + data->GetOption();
        out.Line(line);
    }
    out.Line("</report>");
}

}  // namespace qs::packages
