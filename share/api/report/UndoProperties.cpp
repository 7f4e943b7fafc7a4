// The property operation: copies of the properties of reports and of the task, kept as the bytes of a
// private memory stream and read back on undo.
#include <algorithm>
#include <array>
#include <utility>

#include "lib/AuditItem.h"
#include "lib/Stream.h"
#include "lib/StreamRecords.h"
#include "lib/StreamUtil.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/Texts.h"
#include "share/api/report/Condition.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

namespace qs::api {

namespace {

// A marker byte between the fixed part and the optional part, as the report stream writes it.
constexpr std::uint8_t kReportExtMarker = 192;
constexpr std::uint8_t kTaskExtMarker = 248;
constexpr std::uint8_t kHasTypeExtension = 0x40;
constexpr std::uint8_t kTaskFlagBits = 0xE0;  // bits 7, 6 and 5 always set
constexpr std::uint8_t kStreamBitsMask = 0x07;

using lib::ReadValue;
using lib::WriteValue;

// Each Write below must emit exactly the fields the matching Read consumes, in the same order and
// sizes, since the stream carries no field tags.
std::uint8_t ReadByte(lib::TStream& s) { return ReadValue<std::uint8_t>(s); }
void WriteByte(lib::TStream& s, std::uint8_t b) { WriteValue(s, b); }
void WriteBool(lib::TStream& s, bool b) { WriteValue<std::uint8_t>(s, b ? 1 : 0); }

// The report's flag byte: bit 0 sort by key cell, 1 the second list flag, 2 print zero values, 3 always
// set, 4 summed along the unit tree, 5 subtotal rows, 6 needs submitting, 7 rounded by hand.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t TReport::*>, 7> kReportFlagBits = {{
    {0x01, &TReport::SortByKeyCell},
    {0x02, &TReport::SpareFlag},
    {0x04, &TReport::PrintZero},
    {0x10, &TReport::IsAutoSum},
    {0x20, &TReport::D2SubHJ},
    {0x40, &TReport::NeedSubmit},
    {0x80, &TReport::NeedHandRound},
}};

// One object's state.
class TPropertyItem {
public:
    virtual ~TPropertyItem() = default;
    virtual TUndoObject Object() const = 0;
    // The stream is emptied first, so saving again replaces the earlier copy instead of appending
    // to it.
    void SaveState()
    {
        m_state.Clear();
        Write(m_state);
    }
    // Rewinding to the start lets the same copy be read back any number of times.
    void RestoreState()
    {
        m_state.SetPosition(0);
        Read(m_state);
    }

protected:
    virtual void Write(lib::TStream& s) = 0;
    virtual void Read(lib::TStream& s) = 0;

private:
    lib::TMemoryStream m_state;
};

class TReportPropertyItem final : public TPropertyItem {
public:
    explicit TReportPropertyItem(TReport& report) : m_report(report) {}
    TUndoObject Object() const override { return &m_report; }

protected:
    void Write(lib::TStream& s) override
    {
        TReport& r = m_report;
        // StoreProperties runs before anything is written, and Read ends with LoadProperties, so
        // the fields written here are the current ones.
        r.StoreProperties();
        lib::WriteCStr(r.TaskVersionStamp, s);
        WriteValue<std::int32_t>(s, r.MaxCellUniqueId);
        // The type byte is written with 0x40 added; Read keeps only the low four bits, so that bit
        // never reaches Kind.
        WriteByte(
            s, static_cast<std::uint8_t>(lib::ReportKindToFileType(r.Kind, r.IsXxb()) | kHasTypeExtension));
        lib::WriteIntPair(r.FixRowCol, s);
        WriteValue<std::int32_t>(s, r.viewRate);
        lib::WriteStringsToStream(r.PropsText, s);
        WriteValue<std::int32_t>(s, r.Planar_DataRowHeight);
        lib::WriteCStr(r.DetailName, s);
        lib::WriteCStr(r.Alias, s);
        lib::WriteCStr(r.D2KeyCells, s);
        // Bit 3 is written set but has no entry in the table, so Read ignores it.
        std::uint8_t flags = 0x08;
        for (const auto& [bit, field] : kReportFlagBits)
            if (r.*field) flags |= bit;
        WriteByte(s, flags);
        WriteByte(s, kReportExtMarker);
        WriteByte(s, r.IsVisible);
        WriteExp(r.PlanarGatherFilter, s);
        WriteByte(s, r.NeedAdjust);
        lib::WriteCStr(r.Groupname, s);
        lib::WriteStringsToStream(r.Specialcodelist, s);
        WriteByte(s, r.D2GatherType);
        WriteValue<std::int32_t>(s, r.Color);
        // The colour plan whole, with its switches.
        WriteByte(s, r.DataCellmode);
        WriteByte(s, r.FixCellMode);
        WriteByte(s, r.FixCellDefaultColor);
        for (std::int32_t colour : r.ColorPlan) WriteValue<std::int32_t>(s, colour);
    }

    void Read(lib::TStream& s) override
    {
        TReport& r = m_report;
        lib::ReadCStr(r.TaskVersionStamp, s);
        r.MaxCellUniqueId = ReadValue<std::int32_t>(s);
        // A type byte that does not convert to a kind (a negative result) leaves Kind as it is.
        const int kind = lib::FileTypeToReportKind(ReadByte(s) & 0x0F);
        if (kind >= 0) r.Kind = static_cast<std::uint8_t>(kind);
        lib::ReadIntPair(r.FixRowCol, s);
        r.viewRate = ReadValue<std::int32_t>(s);
        lib::ReadStringsFromStream(r.PropsText, s);
        r.Planar_DataRowHeight = ReadValue<std::int32_t>(s);
        // A stored height of zero is read back as 30.
        if (r.Planar_DataRowHeight == 0) r.Planar_DataRowHeight = 30;
        lib::ReadCStr(r.DetailName, s);
        lib::ReadCStr(r.Alias, s);
        lib::ReadCStr(r.D2KeyCells, s);
        const std::uint8_t flags = ReadByte(s);
        // Each flag field becomes exactly 1 or 0, whatever value it held when saved.
        for (const auto& [bit, field] : kReportFlagBits) r.*field = flags & bit ? 1 : 0;
        ReadByte(s);  // the marker
        r.IsVisible = ReadByte(s);
        ReadExp(r.PlanarGatherFilter, s);
        r.NeedAdjust = ReadByte(s);
        lib::ReadCStr(r.Groupname, s);
        // An empty group name is replaced by the default group text.
        if (r.Groupname.empty()) r.Groupname = texts::kDefaultReportGroup;
        lib::ReadStringsFromStream(r.Specialcodelist, s);
        r.D2GatherType = ReadByte(s);
        r.Color = ReadValue<std::int32_t>(s);
        r.DataCellmode = ReadByte(s);
        r.FixCellMode = ReadByte(s);
        r.FixCellDefaultColor = ReadByte(s);
        // Reads one value per colour-plan entry, matching the loop in Write.
        for (std::int32_t& colour : r.ColorPlan) colour = ReadValue<std::int32_t>(s);
        r.LoadProperties();
    }

private:
    TReport& m_report;
};

class TTaskPropetyItem final : public TPropertyItem {
public:
    explicit TTaskPropetyItem(TTask& task) : m_task(task) {}
    TUndoObject Object() const override { return &m_task; }

protected:
    void Write(lib::TStream& s) override
    {
        TTask& t = m_task;
        // BuildOptions runs before writing, and Read ends with ApplyOptions.
        t.BuildOptions();
        lib::WriteCStr(t.Name, s);
        lib::WriteCStr(t.Caption, s);
        // Written inverted: a zero byte means warn-only, and Read applies the user-code audit's
        // flag to both audits.
        WriteBool(s, !t.UserCodeAudit->WarnOnly);
        lib::WriteCStr(t.UpCodeAudit->Zz, s);
        lib::WriteCStr(t.UserCodeAudit->Zz, s);
        lib::WriteStringsToStream(lib::CalcItemsToList(t.CalcItems), s);
        // Only the low three bits of StreamBits are kept; the top three are always set in the byte
        // and dropped again on read.
        WriteByte(s, static_cast<std::uint8_t>((t.StreamBits & kStreamBitsMask) | kTaskFlagBits));
        lib::WriteStringsToStream(t.UseridFormat, s);
        WriteByte(s, t.TabFmt);
        WriteBool(s, t.UseridIsIdc);
        WriteByte(s, kTaskExtMarker);
        t.RelTasks->SaveToStream(s);
        const TTaskOption& o = *t.Option;
        WriteByte(s, o.DefaultRegMode);
        WriteByte(s, o.UpLoadErrUserMode);
        WriteByte(s, o.RecieveUnExistUserMode);
        WriteBool(s, o.AutoDoD2Table);
        WriteByte(s, o.DeleteNodeOpt);
        lib::WriteCStr(o.UserIdTitle, s);
        lib::WriteCStr(o.UserNameTitle, s);
        WriteValue(s, t.AdjustRate);
        WriteByte(s, t.ReserveredDec);
        lib::WriteCStr(t.Options, s);
    }

    void Read(lib::TStream& s) override
    {
        TTask& t = m_task;
        lib::ReadCStr(t.Name, s);
        lib::ReadCStr(t.Caption, s);
        const bool warnOnly = ReadByte(s) == 0;
        t.UserCodeAudit->WarnOnly = t.UpCodeAudit->WarnOnly = warnOnly;
        lib::ReadCStr(t.UpCodeAudit->Zz, s);
        lib::ReadCStr(t.UserCodeAudit->Zz, s);
        std::vector<std::string> calcLines;
        lib::ReadStringsFromStream(calcLines, s);
        t.CalcItems = lib::ListToCalcItems(calcLines);
        t.StreamBits = ReadByte(s) & kStreamBitsMask;
        lib::ReadStringsFromStream(t.UseridFormat, s);
        t.TabFmt = ReadByte(s);
        t.UseridIsIdc = ReadByte(s) != 0;
        ReadByte(s);  // the marker
        // The related tasks are cleared first so loading replaces the list instead of adding to
        // it.
        t.RelTasks->Clear();
        t.RelTasks->LoadFromStream(s);
        TTaskOption& o = *t.Option;
        o.DefaultRegMode = ReadByte(s);
        o.UpLoadErrUserMode = ReadByte(s);
        o.RecieveUnExistUserMode = ReadByte(s);
        o.AutoDoD2Table = ReadByte(s) != 0;
        o.DeleteNodeOpt = ReadByte(s);
        lib::ReadCStr(o.UserIdTitle, s);
        lib::ReadCStr(o.UserNameTitle, s);
        t.AdjustRate = ReadValue<double>(s);
        // A zero adjust rate is read back as 1.0.
        if (t.AdjustRate == 0) t.AdjustRate = 1.0;
        t.ReserveredDec = ReadByte(s);
        lib::ReadCStr(t.Options, s);
        t.ApplyOptions();
    }

private:
    TTask& m_task;
};

// The property item classes: the report's, then the task's; each takes the objects of its kind.
std::unique_ptr<TPropertyItem> MakePropertyItem(const TUndoObject& object)
{
    // Null report or task pointers and any cell yield no item, which AddObject tells apart with
    // CanAccept.
    if (auto* report = std::get_if<TReport*>(&object); report && *report)
        return std::make_unique<TReportPropertyItem>(**report);
    if (auto* task = std::get_if<TTask*>(&object); task && *task)
        return std::make_unique<TTaskPropetyItem>(**task);
    return nullptr;
}

class TUndoPropertys final : public TUndoItem {
public:
    using TUndoItem::TUndoItem;

    static bool Accepts(const std::string& description)
    {
        return DescriptionMatches(description, {texts::kUndoTaskProperties, texts::kUndoCalcIndicators,
                                                texts::kUndoReportProperties});
    }

    const char* ClassName() const override { return "TUndoPropertys"; }

    // Takes reports and the task, null pointers included; only cells are refused.
    bool CanAccept(const TUndoObject& object) const override
    {
        return !std::holds_alternative<TMainCell*>(object);
    }

    bool RefersTo(const void* object) const override
    {
        for (const auto& item : m_items) {
            const TUndoObject held = item->Object();
            // Compares addresses only, so the held object is never touched.
            if (const auto* report = std::get_if<TReport*>(&held); report && *report == object) return true;
            if (const auto* task = std::get_if<TTask*>(&held); task && *task == object) return true;
        }
        return false;
    }

    void AddObject(const TUndoObject& object) override
    {
        // Variant equality needs the same alternative and the same pointer, so each object is
        // copied at most once per operation.
        for (const auto& item : m_items)
            if (item->Object() == object) return;  // the first copy stays
        std::unique_ptr<TPropertyItem> item = MakePropertyItem(object);
        if (!item) {
            // A null report or task is ignored; only a cell reaches the exception.
            if (CanAccept(object)) return;  // nothing handed in
            throw Exception(texts::kUndoCannotAccept + UndoObjectClassName(object));
        }
        item->SaveState();
        m_items.push_back(std::move(item));
    }

    void Clear() override { m_items.clear(); }

    void GetObjects(std::vector<TUndoObject>& list) const override
    {
        // Unlike cell items, every copied object is listed without a check that it still exists;
        // Forget clears the history before such an object goes.
        for (const auto& item : m_items) list.push_back(item->Object());
    }

    void Restore() override
    {
        // Copies are written back in reverse of the order they were handed in, then the active
        // sheet, the caption and the undo actions are refreshed.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) (*it)->RestoreState();
        if (ITaskBook* book = TaskBook()) book->RepaintActiveSheet();
        Seam<IShellSeam>().RefreshCaption();
        Seam<IShellSeam>().UpdateUndoActions();
    }

protected:
    std::unique_ptr<TUndoItem> MakeEmpty(const std::string& description) const override
    {
        return std::make_unique<TUndoPropertys>(Factory(), description);
    }

private:
    std::vector<std::unique_ptr<TPropertyItem>> m_items;
};

}  // namespace

TUndoItemClass UndoPropertysClass()
{
    return {"TUndoPropertys", &TUndoPropertys::Accepts,
            [](TundoFactory& factory, const std::string& description) {
                return std::unique_ptr<TUndoItem>(std::make_unique<TUndoPropertys>(factory, description));
            }};
}

}  // namespace qs::api
