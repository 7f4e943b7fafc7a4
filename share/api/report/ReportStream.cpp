// TReport.LoadFromStream / SaveToStream and the records of its cells.
#include "share/api/report/ReportStream.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "lib/StreamRecords.h"
#include "lib/StreamUtil.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/Texts.h"
#include "share/api/report/AnalyseObj.h"
#include "share/api/report/Cell.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/Condition.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/OleContainer.h"
#include "share/api/report/Picture.h"
#include "share/api/report/Report.h"
#include "share/api/report/RpfGroup.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/task/Task.h"

namespace qs::api {

// ---------------------------------------------------------------------------------------------------
// Helpers

std::int64_t StreamBytesLeft(lib::TStream& stream) { return stream.Size() - stream.Position(); }

// A negative count always fails. A positive minimum record size bounds the count by the bytes
// left. For example, 100 bytes left with a minimum of 4 allows at most 25 records, so a count of
// 30 throws before anything is allocated.
void CheckStreamCount(lib::TStream& stream, std::int64_t count, std::int64_t minRecordBytes, const char* what)
{
    if (count < 0 || (minRecordBytes > 0 && count > StreamBytesLeft(stream) / minRecordBytes))
        throw EReportStreamError(std::string(texts::kReportStreamCount) + what + " (" +
                                 std::to_string(count) + ")");
}

std::string ReadStreamBytes(lib::TStream& stream, std::int64_t n, const char* what)
{
    // Each byte counts as one record, so a length larger than the rest of the stream throws before
    // the buffer is allocated.
    CheckStreamCount(stream, n, 1, what);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

namespace {

using lib::ReadCStr;
using lib::ReadValue;
using lib::TStream;
using lib::WriteCStr;
using lib::WriteValue;

// Lower bounds of records, for checking counts against the bytes left.
constexpr std::int64_t kMinCellRecord = 1;
// These fields add up to 22 bytes.
constexpr std::int64_t kMinHeadCellRecord = 1 + 1 + 1 + 16 + 3;  // flags, visible, name, rectangle, main cell
constexpr std::int64_t kMinAreaRecord = 1;

// The kind of a stored type code: the codes of the type table, and 10, which the multidimensional
// analysis kind is written as. The codes 9 and 11 to 15 name no kind: no writer produces them, and a
// reader cannot know what follows them.
int StreamCodeToKind(std::uint8_t code)
{
    // The code that ReportKindToFileType gives for rkOlap is mapped back first. Every other code
    // goes to FileTypeToReportKind, whose negative result LoadFromStream rejects.
    if (code == lib::ReportKindToFileType(rkOlap, false)) return rkOlap;
    return lib::FileTypeToReportKind(code);
}

bool HasAnalysisRecords(int kind)
{
    // Only these kinds carry indicator records in their data cells and the analysis object record
    // in the report.
    return kind == rkQueryList || kind == rkHoriList || kind == rkFloatFormatCal;
}

// The report's flag byte: each bit and the field it carries, for the reader and the writer alike. Bit 0x08
// is set on every write and means nothing on read.
struct ReportFlagBit {
    std::uint8_t bit;
    std::uint8_t TReport::*field;
};
// One table serves both directions: LoadFromStream sets each field to 1 or 0 from its bit, and
// SaveToStream sets the bit for each field that is non-zero.
constexpr ReportFlagBit kReportFlagBits[] = {
    {0x01, &TReport::SortByKeyCell}, {0x02, &TReport::SpareFlag}, {0x04, &TReport::PrintZero},
    {0x10, &TReport::IsAutoSum},     {0x20, &TReport::D2SubHJ},   {0x40, &TReport::NeedSubmit},
    {0x80, &TReport::NeedHandRound},
};
constexpr std::uint8_t kReportFlagAlwaysSet = 0x08;

struct Reader {
    TReport& report;
    TStream& s;

    // Reader reads fields in exactly the order Writer writes them. Any change to one side must be
    // made to the other, or later fields shift.
    std::uint8_t Byte() { return ReadValue<std::uint8_t>(s); }
    std::int32_t Int() { return ReadValue<std::int32_t>(s); }
    std::string Str() { return ReadCStr(s); }
    lib::TExp Exp()
    {
        lib::TExp e;
        ReadExp(e, s);
        return e;
    }

    void DataCell(TDataCell& dc)
    {
        const int kind = report.Kind;
        dc.id = Int();
        dc.DataType = Byte();
        // Type codes above dtX are rejected. A dtX cell gets its embedded-object container before
        // anything else is read.
        if (dc.DataType > dtX) throw EReportStreamError(texts::kReportStreamBadType);
        if (dc.DataType == dtX) dc.OleObject = std::make_unique<TRpOleContainer>(&dc);
        const std::uint8_t f1 = Byte();
        dc.Havesprt = f1 & 0x01 ? 1 : 0;
        dc.AllowNull = f1 & 0x02 ? 1 : 0;
        dc.isAutoSum = f1 & 0x04 ? 1 : 0;
        dc.IsUnitAdjust = f1 & 0x08 ? 1 : 0;
        dc.AllowKey = f1 & 0x10 ? 1 : 0;
        dc.OnlyAcceptLeaf = f1 & 0x20 ? 1 : 0;
        // Bit 0x40 of the first flag byte means that formula and condition expressions follow.
        if (f1 & 0x40) {
            dc.FormulaExp = Exp();
            dc.ConditionExp = Exp();
        }
        const std::uint8_t f2 = Byte();
        // The low two bits of the second flag byte say which of prefix and suffix follow. With
        // both set, one text holds both split at its first tab: "ab\tcd" gives Prefix "ab" and
        // Suffix "cd". Without a tab the suffix stays empty.
        if (f2 & 0x03) {
            const std::string text = Str();
            if ((f2 & 0x03) == 0x03) {
                const std::size_t tab = text.find('\t');
                dc.Prefix = text.substr(0, tab);
                dc.Suffix = tab == std::string::npos ? std::string() : text.substr(tab + 1);
            } else if (f2 & 0x01) {
                dc.Prefix = text;
            } else {
                dc.Suffix = text;
            }
        }
        if (f2 & 0x04) dc.DefaultExp = Exp();
        // Each type reads its own format bytes, and other types read none. The byte order here
        // must match Writer's switch.
        switch (dc.DataType) {
        case dtI:
            dc.Width = Byte();
            // The width byte is read even when DbVersion 2 replaces it with 10, so the stream
            // stays in step.
            if (report.Task && report.Task->DbVersion == 2) dc.Width = 10;
            break;
        case dtN:
            dc.Width = Byte();
            dc.Decimals = Byte();
            break;
        case dtC: dc.Width = Byte(); break;
        case dtL: dc.LogicFormat = Byte(); break;
        case dtD: dc.DateFormat = Byte(); break;
        default: break;
        }
        dc.CodeInput = f2 & 0x08 ? 1 : 0;
        // Code fields are read for any type, keeping the stream in step, and then dropped for
        // non-character cells.
        if (f2 & 0x08) {
            dc.CodeName = Str();
            dc.CodeDisplayFormat = Byte();
            const std::uint8_t b = Byte();
            // The low nibble of this byte is the code index; bit 0x10 says a sub-tree code
            // follows.
            dc.CodeIndex = b & 0x0F;
            if (b & 0x10) dc.SubTreeCode = Str();
            // Only character cells take codes.
            if (dc.DataType != dtC) {
                dc.CodeInput = 0;
                dc.CodeName.clear();
            }
        }
        dc.EnumInput = f2 & 0x10 ? 1 : 0;
        if (f2 & 0x10) lib::ReadStringsFromStream(dc.Enums, s);
        if (f2 & 0x20) dc.Note = lib::SplitTextLines(Str());
        if (f2 & 0x40) dc.DetailName = Str();
        if (f2 & 0x80) dc.DBFieldName = Str();
        // Indicators are read only for kinds with analysis records. Writer uses the same test, so
        // other kinds store no indicator record even when bit 0x80 is set.
        if ((f1 & 0x80) && HasAnalysisRecords(kind)) {
            dc.Indicator = ReadLinkObj(s);
        }
        // Calculation sheet kinds load their value from the properties before the other properties
        // are loaded.
        if (report.IsCalcSheetKind()) dc.LoadValueFromProps();
        dc.LoadProps();
    }

    void MainCell(TMainCell& mc, std::uint8_t cellFlags, bool head)
    {
        // The low three bits hold the main cell kind, and bit 0x80 says a properties text follows.
        const std::uint8_t k = Byte();
        mc.Kind = k & 0x07;
        if (mc.Kind > mkLines) throw EReportStreamError(texts::kReportStreamBadType);
        if (k & 0x80) mc.Props = Str();
        mc.Flags = Byte();
        // Header cells always lose flag bit 0x40 on reading.
        if (head) mc.Flags &= static_cast<std::uint8_t>(~0x40);
        mc.Layout.reset();
        if (mc.Kind == mkText) mc.Text = Str();
        // A font name index found in FontNames takes that name. An index past the list takes the
        // fixed fallback name. A negative index keeps whatever ReadFontRecord left.
        const int nameIndex = lib::ReadFontRecord(mc.Font, s);
        if (nameIndex >= 0)
            mc.Font.Name =
                nameIndex < static_cast<int>(report.FontNames.size()) ? report.FontNames[nameIndex] : "宋体";
        // Borders[0] and Borders[1] are always stored. Borders[2] is stored only with cfLastCol
        // and Borders[3] only with cfLastRow. The others keep InitBorderLine's value.
        for (auto& line : mc.Borders) lib::InitBorderLine(line);
        lib::ReadBorderLine(mc.Borders[0], s);
        if (cellFlags & cfLastCol) lib::ReadBorderLine(mc.Borders[2], s);
        lib::ReadBorderLine(mc.Borders[1], s);
        if (cellFlags & cfLastRow) lib::ReadBorderLine(mc.Borders[3], s);
        if (mc.Kind == mkLines) {
            // The counts are single bytes, checked against at least 2 bytes per line and 17 per
            // label.
            const int lines = Byte();
            CheckStreamCount(s, lines, 2, "cell lines");
            mc.Lines.resize(lines);
            for (auto& line : mc.Lines) lib::ReadCellLine(line, s);
            const int labels = Byte();
            CheckStreamCount(s, labels, 17, "labels");
            mc.Labels.resize(labels);
            for (auto& label : mc.Labels) lib::ReadBiasLabel(label, s);
        }
        if (mc.Kind == mkData) {
            mc.DataCell = std::make_unique<TDataCell>(&mc);
            DataCell(*mc.DataCell);
        }
        if (mc.Kind == mkPicture) {
            mc.PictureName = Str();
            // The picture is looked up by name. This works because LoadFromStream reads the
            // picture list before any cells; an unknown name leaves Picture null.
            mc.Picture = report.FindPicture(mc.PictureName);
        }
        mc.LoadProps();
    }

    void HeadCells()
    {
        // Header cells come before the grid, each with flags, visibility, name and rectangle, then
        // the same main cell record as grid cells.
        const std::int32_t count = Int();
        CheckStreamCount(s, count, kMinHeadCellRecord, "header cells");
        for (std::int32_t i = 0; i < count; ++i) {
            auto cell = std::make_unique<THeadCell>(&report);
            cell->Flags = Byte();
            THeadMainCell& mc = *cell->HeadMainCell();
            mc.Visible = Byte();
            mc.Name = Str();
            lib::ReadRect(mc.Position, s);
            // The design position starts equal to the stored one; SaveToStream writes one of the
            // two.
            mc.DesignPosition = mc.Position;
            MainCell(mc, cell->Flags, true);
            std::string name = mc.Name;
            report.HeadCells.emplace_back(std::move(name), std::move(cell));
        }
    }

    void Grid()
    {
        // Row and column counts are 16-bit. Each height and width that follows is a 4-byte
        // integer, which the next check uses.
        const int rows = ReadValue<std::uint16_t>(s);
        const int cols = ReadValue<std::uint16_t>(s);
        CheckStreamCount(s, static_cast<std::int64_t>(rows) + cols, 4, "grid sizes");
        report.RowHeights.resize(rows);
        for (auto& h : report.RowHeights) h = Int();
        report.ColWidths.resize(cols);
        for (auto& w : report.ColWidths) w = Int();
        lib::ReadIntPair(report.Origin, s);
        CheckStreamCount(s, static_cast<std::int64_t>(rows) * cols, kMinCellRecord, "cells");
        // The heights and widths just read are moved out around SetGridSize and back afterwards,
        // so they are what the report keeps whatever SetGridSize does to those lists.
        auto heights = std::move(report.RowHeights);
        auto widths = std::move(report.ColWidths);
        report.SetGridSize(rows, cols);
        report.RowHeights = std::move(heights);
        report.ColWidths = std::move(widths);
        // Cells follow in row-major order. Every cell has a flag byte, and only main cells add a
        // main cell record.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                TCell& cell = *report.Cells[r][c];
                cell.Flags = Byte();
                if (cell.IsMaincell()) MainCell(*cell.MainCell(), cell.Flags, false);
            }
    }

    void Areas()
    {
        const std::int32_t count = Int();
        // A zero or negative count means there are no area records to read.
        if (count <= 0) return;  // nothing more belongs to the areas
        CheckStreamCount(s, count, kMinAreaRecord, "analysis areas");
        // Area names are stored only when the task's version is above 1.0. Writer applies the same
        // test, and unnamed areas get an empty name.
        const bool named = report.Task && report.Task->Version > 1.0;
        for (std::int32_t i = 0; i < count; ++i) {
            std::string name = named ? Str() : std::string();
            std::unique_ptr<TFXQ> area = Seam<IAnalysisSeam>().MakeFxq(&report);
            area->Report = &report;
            area->LoadFromStream(s);
            area->SetExprpf(name);
            report.Fxqs.emplace_back(std::move(name), std::move(area));
        }
    }
};

struct Writer {
    TReport& report;
    TStream& s;

    void Byte(std::uint8_t v) { WriteValue<std::uint8_t>(s, v); }
    void Int(std::int32_t v) { WriteValue<std::int32_t>(s, v); }
    void Str(std::string_view v) { WriteCStr(v, s); }

    void DataCell(TDataCell& dc)
    {
        Int(dc.id);
        Byte(dc.DataType);
        // Formula texts are written trimmed. The formula flag is set when either part is
        // non-blank, and then both condition texts follow as well.
        const std::string zz = lib::Trim(dc.FormulaExp.Zz);
        const std::string hz = lib::Trim(dc.FormulaExp.Hz);
        const bool formula = !zz.empty() || !hz.empty();
        std::uint8_t f1 = 0;
        if (dc.Havesprt) f1 |= 0x01;
        if (dc.AllowNull) f1 |= 0x02;
        // The auto-sum flag is kept only for numeric cells.
        if (dc.IsNumeric() && dc.isAutoSum) f1 |= 0x04;
        if (dc.IsUnitAdjust) f1 |= 0x08;
        if (dc.AllowKey) f1 |= 0x10;
        if (dc.OnlyAcceptLeaf) f1 |= 0x20;
        if (formula) f1 |= 0x40;
        if (dc.Indicator) f1 |= 0x80;
        Byte(f1);
        if (formula) {
            Str(zz);
            Str(hz);
            Str(dc.ConditionExp.Zz);
            Str(dc.ConditionExp.Hz);
        }
        std::uint8_t f2 = 0;
        if (!dc.Prefix.empty()) f2 |= 0x01;
        if (!dc.Suffix.empty()) f2 |= 0x02;
        if (!dc.DefaultExp.Zz.empty() || !dc.DefaultExp.Hz.empty()) f2 |= 0x04;
        if (dc.IsCodeInput()) f2 |= 0x08;
        if (dc.EnumInput) f2 |= 0x10;
        if (!dc.Note.empty()) f2 |= 0x20;
        if (!dc.DetailName.empty()) f2 |= 0x40;
        if (!dc.DBFieldName.empty()) f2 |= 0x80;
        Byte(f2);
        // Prefix and suffix mirror Reader. Both present are joined by a tab into one text.
        if ((f2 & 0x03) == 0x03)
            Str(dc.Prefix + "\t" + dc.Suffix);
        else if (f2 & 0x01)
            Str(dc.Prefix);
        else if (f2 & 0x02)
            Str(dc.Suffix);
        if (f2 & 0x04) {
            Str(dc.DefaultExp.Zz);
            Str(dc.DefaultExp.Hz);
        }
        switch (dc.DataType) {
        case dtI:
        // Integer and character cells both store one width byte.
        case dtC: Byte(dc.Width); break;
        case dtN:
            Byte(dc.Width);
            Byte(dc.Decimals);
            break;
        case dtL: Byte(dc.LogicFormat); break;
        case dtD: Byte(dc.DateFormat); break;
        default: break;
        }
        if (f2 & 0x08) {
            Str(dc.CodeName);
            Byte(dc.CodeDisplayFormat);
            // The task's current sub-tree code of the group goes out; a report outside any task keeps its own.
            const std::string subTree = report.Task ? dc.GetSubTreeCode() : dc.SubTreeCode;
            // The code index goes in the low nibble. Bit 0x10 is set only when a sub-tree code
            // follows.
            Byte(static_cast<std::uint8_t>((dc.CodeIndex & 0x0F) | (subTree.empty() ? 0 : 0x10)));
            if (!subTree.empty()) Str(subTree);
        }
        if (f2 & 0x10) lib::WriteStringsToStream(dc.Enums, s);
        if (f2 & 0x20) {
            std::string note;
            // Each note line ends with CR LF, the last one too; Reader splits the joined text back
            // into lines.
            for (const std::string& line : dc.Note) note += line + "\r\n";
            Str(note);
        }
        if (f2 & 0x40) Str(dc.DetailName);
        if (f2 & 0x80) Str(dc.DBFieldName);
        if (dc.Indicator && HasAnalysisRecords(report.Kind)) WriteLinkObj(dc.Indicator.get(), s);
    }

    void MainCell(TMainCell& mc, std::uint8_t cellFlags)
    {
        // Properties are saved into Props before it is written. The before-save hook runs after
        // that and may still change the cell.
        mc.SaveProps();
        if (report.OnBeforeSaveCell) report.OnBeforeSaveCell(report, mc);
        // Bit 0x80 is always set, so a properties text always follows, even an empty one.
        Byte(static_cast<std::uint8_t>((mc.Kind & 0x07) | 0x80));
        Str(mc.Props);
        // The layout's flags win over the stored Flags when a layout object exists.
        Byte(mc.Layout ? mc.Layout->GetFlags() : mc.Flags);
        if (mc.Kind == mkText) Str(mc.Text);
        lib::WriteFontRecord(report.FontNames, mc.Font, s);
        lib::WriteBorderLine(mc.Borders[0], s);
        if (cellFlags & cfLastCol) lib::WriteBorderLine(mc.Borders[2], s);
        lib::WriteBorderLine(mc.Borders[1], s);
        if (cellFlags & cfLastRow) lib::WriteBorderLine(mc.Borders[3], s);
        if (mc.Kind == mkLines) {
            // Counts are stored in one byte each, so more than 255 lines or labels throws before
            // anything of the list is written.
            if (mc.Lines.size() > 255 || mc.Labels.size() > 255) throw Exception("too many lines in a cell");
            Byte(static_cast<std::uint8_t>(mc.Lines.size()));
            for (const auto& line : mc.Lines) lib::WriteCellLine(line, s);
            Byte(static_cast<std::uint8_t>(mc.Labels.size()));
            for (const auto& label : mc.Labels) lib::WriteBiasLabel(label, s);
        }
        if (mc.Kind == mkData) {
            TDataCell* dc = mc.GetDataCell();
            DataCell(*dc);
        }
        if (mc.Kind == mkPicture) Str(mc.PictureName);
        if (report.OnAfterSaveCell) report.OnAfterSaveCell(report, mc);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------

TRPpicture* TReport::FindPicture(const std::string& name) const
{
    // The first picture whose name matches, ignoring case, is returned; no match gives nullptr.
    for (const auto& entry : Pictures)
        if (enc::SameText(entry.first, name)) return entry.second.get();
    return nullptr;
}

void TReport::LoadFromStream(lib::TStream& stream)
{
    // The name is the file's, not the stream's: it survives the reset.
    TTask* task = Task;
    const std::string name = Name;
    // reset frees everything the report owns and starts it afresh, keeping the task and the name.
    // It runs before reading and again after any failure, so a failed load leaves an empty report,
    // not half of one.
    const auto reset = [&] {
        FreeOwned();
        InitFields(task);
        Name = name;
    };
    reset();
    Reader r{*this, stream};
    bool namedGroup = false;  // the stream names the group, the default one included
    try {
        TaskVersionStamp = r.Str();
        MaxCellUniqueId = r.Int();
        const std::uint8_t kindByte = r.Byte();
        // The low nibble holds the kind code, and bit 0x40 says an extension block follows the
        // flag byte.
        const int kind = StreamCodeToKind(kindByte & 0x0F);
        if (kind < 0) throw EReportStreamError(texts::kReportStreamBadKind + std::to_string(kindByte & 0x0F));
        Kind = static_cast<std::uint8_t>(kind);
        lib::ReadIntPair(FixRowCol, stream);
        viewRate = r.Int();
        lib::ReadStringsFromStream(PropsText, stream);
        Planar_DataRowHeight = r.Int();
        // A stored height of 0 becomes 30.
        if (Planar_DataRowHeight == 0) Planar_DataRowHeight = 30;
        DetailName = r.Str();
        Alias = r.Str();
        D2KeyCells = r.Str();
        const std::uint8_t flags = r.Byte();
        for (const ReportFlagBit& f : kReportFlagBits) this->*f.field = flags & f.bit ? 1 : 0;
        // The extension's bit 0x80 says NeedAdjust follows, and bit 0x40 says the group name and
        // special code list follow.
        if (kindByte & 0x40) {
            const std::uint8_t ext = r.Byte();
            IsVisible = r.Byte();
            PlanarGatherFilter = r.Exp();
            if (ext & 0x80) NeedAdjust = r.Byte();
            if (ext & 0x40) {
                Groupname = r.Str();
                namedGroup = !Groupname.empty();
                // An empty stored group name becomes the default group, but namedGroup stays
                // false, so no group is registered for it below.
                if (!namedGroup) Groupname = texts::kDefaultReportGroup;
                lib::ReadStringsFromStream(Specialcodelist, stream);
            }
        }
        D2GatherType = r.Byte();
        D2HZCodeCellName = r.Str();
        // A task that reads empty cells as zero compiles its audits that way; the stored line keeps NULL.
        lib::ReadReportAudits(AuditItems, stream, Task && Task->UsesNullAsZero());
        lib::ReadPrintOption(Kind, PrintOption, stream);
        lib::ReadStringsFromStream(FontNames, stream);
        Color = r.Int();
        DataCellmode = r.Byte();
        FixCellMode = r.Byte();
        // Five colours are stored in this order. FixCellMode 0 turns on the default fixed-cell
        // colour and replaces ColorPlan[8]. Entry 0 copies entry 1, and entries 5 to 7 copy entry
        // 3.
        ColorPlan[8] = r.Int();
        ColorPlan[3] = r.Int();
        ColorPlan[1] = r.Int();
        ColorPlan[4] = r.Int();
        ColorPlan[2] = r.Int();
        FixCellDefaultColor = FixCellMode ? 0 : 1;
        if (FixCellDefaultColor) ColorPlan[8] = kDefaultColorPlan[8];
        ColorPlan[0] = ColorPlan[1];
        ColorPlan[5] = ColorPlan[6] = ColorPlan[7] = ColorPlan[3];
        // The sections follow in a fixed order: analysis object, pictures, header cells, grid,
        // areas, then the calculation sequence and the tail.
        ReadAnalyseObj(*this, stream);
        ReadPictureList(Pictures, stream);
        r.HeadCells();
        r.Grid();
        r.Areas();
        ExpCalcSequence = r.Str();
        // The tail holds RelationshipRps and TailText split at the first tab. Without a tab,
        // TailText is empty.
        const std::string tail = r.Str();
        const std::size_t tab = tail.find('\t');
        RelationshipRps = tail.substr(0, tab);
        TailText = tab == std::string::npos ? std::string() : tail.substr(tab + 1);
    } catch (const lib::EReadError&) {
        reset();
        throw EReportStreamError(texts::kReportStreamTruncated);
    } catch (...) {
        reset();
        throw;
    }
    // An analysis report naming a group its task does not know adds a new group with that name to
    // the task.
    if (IsAnalysisKind() && namedGroup && Task) {
        const bool known = std::any_of(Task->ReportGroups.begin(), Task->ReportGroups.end(),
                                       [this](const auto& g) { return g->Name == Groupname; });
        if (!known) {
            auto group = std::make_unique<TRpfGroup>();
            group->Name = Groupname;
            group->SetTask(Task);
            Task->ReportGroups.push_back(std::move(group));
        }
    }
    // The cell lists are rebuilt last, from the loaded grid, after properties are loaded and the
    // report is marked unmodified.
    LoadProperties();
    Modified = 0;
    IndexCells();
}

void TReport::SaveToStream(lib::TStream& stream)
{
    // Properties are stored first so PropsText is current when it is written.
    StoreProperties();
    Writer w{*this, stream};
    w.Str(TaskVersionStamp);
    w.Int(MaxCellUniqueId);
    // Bit 0x40 is always added, so every written stream has the extension block.
    w.Byte(static_cast<std::uint8_t>(lib::ReportKindToFileType(Kind, IsXxb()) + 0x40));
    lib::WriteIntPair(FixRowCol, stream);
    w.Int(viewRate);
    lib::WriteStringsToStream(PropsText, stream);
    w.Int(Planar_DataRowHeight);
    w.Str(DetailName);
    w.Str(Alias);
    w.Str(D2KeyCells);
    // Bit 0x08 is always set, whatever the fields hold.
    std::uint8_t flags = kReportFlagAlwaysSet;
    for (const ReportFlagBit& f : kReportFlagBits)
        if (this->*f.field) flags |= f.bit;
    w.Byte(flags);
    // Both extension bits are always set, so NeedAdjust, the group name and the special code list
    // always follow.
    w.Byte(0xC0);
    w.Byte(IsVisible);
    WriteExp(PlanarGatherFilter, stream);
    w.Byte(NeedAdjust);
    w.Str(Groupname);
    lib::WriteStringsToStream(Specialcodelist, stream);
    w.Byte(D2GatherType);
    w.Str(D2HZCodeCellName);
    lib::WriteReportAudits(AuditItems, stream);
    lib::WritePrintOption(Kind, PrintOption, stream);
    lib::WriteStringsToStream(FontNames, stream);
    w.Int(Color);
    w.Byte(DataCellmode);
    w.Byte(FixCellMode);
    w.Int(ColorPlan[8]);
    w.Int(ColorPlan[3]);
    w.Int(ColorPlan[1]);
    w.Int(ColorPlan[4]);
    w.Int(ColorPlan[2]);
    if (HasAnalysisRecords(Kind)) {
        const TanalyseObj* object = GetAnalyseObj();
        // Without its object the stream would lack the record that readers expect.
        if (!object) throw Exception(texts::kAnalyseObjUnavailable);
        WriteAnalyseObj(*this, stream);
    }
    WritePictureList(Pictures, stream);
    // In list kinds the rows below the template grow while a sheet shows records: a header cell placed
    // below the grid keeps its design position, and the template row its saved height.
    w.Int(static_cast<std::int32_t>(HeadCells.size()));
    for (auto& entry : HeadCells) {
        THeadCell& cell = *entry.second;
        THeadMainCell& mc = *cell.HeadMainCell();
        w.Byte(cell.Flags);
        w.Byte(mc.Visible);
        w.Str(mc.Name);
        lib::WriteRect(mc.IsAboveGridBottom() ? mc.Position : mc.DesignPosition, stream);
        w.MainCell(mc, cell.Flags);
    }
    WriteValue<std::uint16_t>(stream, RowCount);
    WriteValue<std::uint16_t>(stream, ColCount);
    // For a planar report with a saved data row height, that height is written for the template
    // row in place of its current one.
    const int templateRow = IsPlanar() && SavedDataRowHeight > 0 ? FirstDataRow() : -1;
    for (int r = 0; r < RowCount; ++r)
        w.Int(r == templateRow                          ? SavedDataRowHeight
              : r < static_cast<int>(RowHeights.size()) ? RowHeights[r]
                                                        : 0);
    for (int c = 0; c < ColCount; ++c) w.Int(c < static_cast<int>(ColWidths.size()) ? ColWidths[c] : 0);
    lib::WriteIntPair(Origin, stream);
    for (int r = 0; r < RowCount; ++r)
        for (int c = 0; c < ColCount; ++c) {
            TCell& cell = *Cells[r][c];
            w.Byte(cell.Flags);
            if (cell.IsMaincell()) w.MainCell(*cell.MainCell(), cell.Flags);
        }
    w.Int(static_cast<std::int32_t>(Fxqs.size()));
    // Area names are written only when the task's version is above 1.0, matching Reader.
    const bool named = Task && Task->Version > 1.0;
    for (const auto& entry : Fxqs) {
        if (named) w.Str(entry.first);
        entry.second->SaveToStream(stream);
    }
    w.Str(ExpCalcSequence);
    // The tab is written also before an empty tail, as every installation writes it.
    w.Str(RelationshipRps + "\t" + TailText);
}

void TReport::LoadFromFile(const std::string& fileName)
{
    lib::TMemoryStream memory;
    memory.LoadFromFile(fileName);
    // The report is named after its file: the bare name without its extension, upper-cased.
    const std::string bare = std::filesystem::path(fileName).filename().string();
    // The last four characters are taken as the extension: "xb1.rep" gives "XB1". A file name of
    // four characters or fewer leaves an empty name.
    Name = enc::AsciiUpper(bare.size() > 4 ? bare.substr(0, bare.size() - 4) : std::string());
    LoadFromStream(memory);
}

void TReport::SaveToFile(const std::string& fileName)
{
    lib::TMemoryStream memory;
    SaveToStream(memory);
    // The whole stream is built in memory first, so an exception while saving stops before the
    // file is written.
    lib::WriteFileAtomic(fileName, memory.Bytes());
}

int ReadReportFileKind(const std::string& fileName)
{
    // The result is -1 for a file that cannot be opened or is too short; an unknown kind code
    // gives whatever StreamCodeToKind returns.
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return -1;
    // The task version stamp (a NUL-terminated text), the highest cell id, then the kind byte.
    std::string stamp;
    if (!std::getline(file, stamp, '\0')) return -1;
    char header[5];
    // These five bytes are the 4-byte highest cell id followed by the kind byte, of which only the
    // low nibble is used.
    if (!file.read(header, sizeof header)) return -1;
    return StreamCodeToKind(static_cast<std::uint8_t>(header[4] & 0x0F));
}

}  // namespace qs::api
