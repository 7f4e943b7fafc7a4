// The report stream (the report files): read, and what was read written again.
#include "lib/AuditItem.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Picture.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

namespace {
using namespace qs::api;

// Makes cell (row, col) a data cell of the given type and gives it the next id, raising the
// report's MaxCellUniqueId, so no two cells made here share an id.
TDataCell& Data(TReport& r, int row, int col, std::uint8_t type)
{
    TMainCell& mc = *r.GetCell(row, col)->MainCell();
    mc.Kind = mkData;
    TDataCell& dc = *mc.GetDataCell();
    dc.DataType = type;
    dc.id = ++r.MaxCellUniqueId;
    return dc;
}

// A 3 x 3 report of the kind with text, data cells of several types, a header cell, a picture and audits.
std::string Written(int kind)
{
    TcalcRpf r(nullptr);
    r.Kind = static_cast<std::uint8_t>(kind);
    r.TaskVersionStamp = "{STAMP}";
    r.DetailName = "详细名称";
    r.Groupname = "组一";
    r.Specialcodelist = {"01", "02"};
    r.PlanarGatherFilter = {"A2>0", "hz"};
    // The grid is sized before the row heights, column widths and cells are set; each of those
    // lists has three entries to match the 3 x 3 grid.
    r.SetGridSize(3, 3);
    r.RowHeights = {20, 21, 22};
    r.ColWidths = {60, 61, 62};
    r.GetCell(0, 0)->Flags = cfTopEdge | cfLeftEdge | cfBottomEdge;
    r.GetCell(0, 1)->Flags = cfTopEdge | cfBottomEdge | cfRightEdge;
    TMainCell& title = *r.GetCell(0, 0)->MainCell();
    title.Kind = mkText;
    title.Text = "标题";
    title.Font.Name = "黑体";
    title.Borders[0] = {0x112233, 2, 0};
    TMainCell& pic = *r.GetCell(0, 2)->MainCell();
    pic.Kind = mkPicture;
    pic.PictureName = "logo";
    TDataCell& n = Data(r, 1, 0, dtN);
    n.Width = 12;
    n.Decimals = 2;
    n.FormulaExp = {"B2*2", "compiled"};
    n.Note = {"第一行", "second"};
    TDataCell& c = Data(r, 1, 1, dtC);
    c.Width = 20;
    c.CodeInput = 1;
    c.CodeName = "行业";
    c.EnumInput = 1;
    c.Enums = {"甲", "乙"};
    Data(r, 1, 2, dtD).DateFormat = 3;
    Data(r, 2, 0, dtL).LogicFormat = 1;
    Data(r, 2, 1, dtX);
    Data(r, 2, 2, dtI).Width = 8;
    // A head cell of lines with a labelled line, so the writer and the reader cover head cells as
    // well as grid cells.
    THeadMainCell& hm = *r.AddHeadCell("HH1").HeadMainCell();
    hm.Kind = mkLines;
    hm.Position = {10, 20, 110, 40};
    hm.Lines = {{0x0102, {0x00FF00, 1, 0}}};
    hm.Labels = {{"项目", 0.25, 0.5}};
    auto picture = std::make_unique<TRPpicture>();
    picture->Name = "logo";
    picture->GraphicKind = TRPpicture::gkIcon;
    // The graphic holds zero bytes, so it is built with an explicit length of 8; a plain literal
    // would stop at its first zero.
    picture->Graphic = std::string("\0\0\1\0icon", 8);
    r.Pictures.emplace_back("logo", std::move(picture));
    auto audit = std::make_unique<lib::TAuditItem>();
    audit->Zz = "A2>=0";
    audit->Note = "金额不能为负";
    r.AuditItems.Add(std::move(audit));
    lib::TMemoryStream m;
    // The bytes of a report that the writer itself produced, so the seeds start from valid
    // streams.
    r.SaveToStream(m);
    return m.Bytes();
}
}  // namespace

// One written report for each of the four kinds, plus a report saved with nothing set.
Seeds MakeSeeds()
{
    // An App exists while the reports are built and saved, as it does in the harness below.
    App app;
    Seeds seeds;
    for (int kind : {rkBasic, rkPlanar, rkFormatCal, rkView})
        seeds.emplace_back("kind" + std::to_string(kind), Written(kind));
    TcalcRpf empty(nullptr);
    lib::TMemoryStream m;
    empty.SaveToStream(m);
    seeds.emplace_back("empty", m.Bytes());
    return seeds;
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so one App serves every input of the run.
    static qs::App app;
    qs::api::TcalcRpf report(nullptr);
    qs::lib::TMemoryStream stream(std::string(qs::fuzz::AsText(data, size)));
    try {
        // An input the reader refuses ends here. Only a report that loaded is written again, so
        // the writer meets every state the reader can leave behind.
        report.LoadFromStream(stream);
    } catch (const qs::Exception&) {
        return 0;
    }
    // The report is written into a new stream; the input stream is not reused.
    qs::lib::TMemoryStream again;
    report.SaveToStream(again);
    return 0;
}
