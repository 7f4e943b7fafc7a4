// The binary task stream of "TASK.PRJ": read into a staging record and committed to the task only when
// the whole stream was read, so that a damaged file changes nothing.
#include <cmath>

#include "lib/AuditItem.h"
#include "lib/StreamRecords.h"
#include "lib/StreamUtil.h"
#include "lib/StringMap.h"
#include "platform/encoding/Gbk.h"
#include "share/api/Texts.h"
#include "share/api/report/RpfGroup.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

namespace qs::api {

namespace {

// Flags of the first flag byte: the optional parts that follow.
constexpr std::uint8_t kHasTabFmt = 0x80;
constexpr std::uint8_t kHasUseridIsIdc = 0x40;
constexpr std::uint8_t kHasFlagsB = 0x20;
// The low three bits of the first flag byte carry StreamBits itself rather than a flag; ReadStream
// masks them out and WriteStream masks them back in beside the flags.
constexpr std::uint8_t kStreamBitsMask = 0x07;
// Flags of the second flag byte.
constexpr std::uint8_t kHasTitles = 0x80;
constexpr std::uint8_t kHasCodeDefs = 0x40;
constexpr std::uint8_t kHasAdjust = 0x20;
constexpr std::uint8_t kHasGroups = 0x10;
constexpr std::uint8_t kHasOptions = 0x08;

// ReadStream accepts a version up to 0.001 above this, so 2.1005 reads while 2.102 is refused with
// kTaskVersionTooNew.
constexpr double kMaxVersion = 2.1;

std::uint8_t ReadByte(lib::TStream& stream) { return lib::ReadValue<std::uint8_t>(stream); }

// A count that the rest of the stream can hold, each entry taking at least minEntrySize bytes.
std::int32_t ReadCount(lib::TStream& stream, std::int64_t minEntrySize)
{
    const auto count = lib::ReadValue<std::int32_t>(stream);
    // Dividing the bytes left by the minimum entry size bounds the count before any entry is read:
    // with 10 bytes left and minEntrySize 2, a count of 5 passes while 6 raises EReadError, as
    // does any negative count.
    if (count < 0 || count > (stream.Size() - stream.Position()) / minEntrySize) throw lib::EReadError();
    return count;
}

}  // namespace

// Everything the stream holds, read before the task is touched.
struct TTask::TStreamData {
    double Version = 0;
    std::string Name, Caption;
    bool WarnOnly = false;
    std::string UpCodeFormula, UserCodeFormula, XxbName, UserNameCell;
    std::uint8_t BbqType = 0;
    std::vector<std::string> ReportNames;
    std::vector<lib::TCalcItem> CalcItems;
    std::uint8_t StreamBits = 0;
    std::vector<std::string> UseridFormat;
    std::uint8_t TabFmt = 0;
    bool UseridIsIdc = false;
    TRelTaskList RelTasks;
    TTaskOption Option;
    std::vector<TCodeDef> CodeDefs;
    // HasCodeDefs and HasGroups tell Commit whether the stream carried these lists; an empty
    // vector alone could not tell an absent part from an empty one, and an absent part keeps the
    // task's present list.
    bool HasCodeDefs = false;
    double AdjustRate = 0;
    std::uint8_t ReserveredDec = 0;
    std::vector<std::unique_ptr<TRpfGroup>> Groups;
    bool HasGroups = false;
    std::string Options;
    bool AutoAudit = false;
};

void TTask::ReadStream(lib::TStream& stream)
{
    TStreamData data;
    // Parts that an older stream lacks keep the task's present values.
    data.TabFmt = TabFmt;
    data.UseridIsIdc = UseridIsIdc;
    data.Option.Assign(*Option);
    data.AdjustRate = AdjustRate;
    data.ReserveredDec = ReserveredDec;
    try {
        if (lib::ReadStreamPChar(stream) != texts::kTaskMagic) throw qs::Exception(texts::kBadTaskFormat);
        data.Version = lib::ReadValue<double>(stream);
        // Written as a negation so that a NaN version, for which every comparison is false, is
        // refused as well.
        if (!(data.Version - kMaxVersion <= 0.001)) throw qs::Exception(texts::kTaskVersionTooNew);
        // A zero validity byte rejects the task with ETASKERROR rather than with the format
        // message.
        if (ReadByte(stream) == 0) throw ETASKERROR(texts::kTaskInvalid);
        lib::ReadCStr(data.Name, stream);
        lib::ReadCStr(data.Caption, stream);
        // The byte is stored inverted: 0 means warn only, matching WriteStream, which writes 0
        // when WarnOnly is set.
        data.WarnOnly = ReadByte(stream) == 0;
        lib::ReadCStr(data.UpCodeFormula, stream);
        lib::ReadCStr(data.UserCodeFormula, stream);
        lib::ReadCStr(data.XxbName, stream);
        lib::ReadCStr(data.UserNameCell, stream);
        data.BbqType = ReadByte(stream);
        lib::ReadStringsFromStream(data.ReportNames, stream);
        std::vector<std::string> calcLines;
        lib::ReadStringsFromStream(calcLines, stream);
        data.CalcItems = lib::ListToCalcItems(calcLines);

        const std::uint8_t flagsA = ReadByte(stream);
        data.StreamBits = flagsA & kStreamBitsMask;
        // UseridFormat follows the flag byte in every stream; only the parts after it depend on
        // the flags.
        lib::ReadStringsFromStream(data.UseridFormat, stream);
        if (flagsA & kHasTabFmt) data.TabFmt = ReadByte(stream);
        if (flagsA & kHasUseridIsIdc) data.UseridIsIdc = ReadByte(stream) != 0;
        std::uint8_t flagsB = 0;
        // The second flag byte and the related-task list come together: a stream without
        // kHasFlagsB leaves flagsB at 0, so none of the later optional parts are read.
        if (flagsA & kHasFlagsB) {
            flagsB = ReadByte(stream);
            data.RelTasks.LoadFromStream(stream);
        }
        // These four option values are read from every stream, whatever the flags say.
        data.Option.DefaultRegMode = ReadByte(stream);
        data.Option.UpLoadErrUserMode = ReadByte(stream);
        data.Option.RecieveUnExistUserMode = ReadByte(stream);
        data.Option.AutoDoD2Table = ReadByte(stream) != 0;
        if (flagsB & kHasTitles) {
            data.Option.DeleteNodeOpt = ReadByte(stream);
            lib::ReadCStr(data.Option.UserIdTitle, stream);
            lib::ReadCStr(data.Option.UserNameTitle, stream);
        }
        if (flagsB & kHasCodeDefs) {
            data.HasCodeDefs = true;
            // The count check assumes at least 2 bytes per definition, for its name and its
            // condition byte.
            const std::int32_t count = ReadCount(stream, 2);
            for (std::int32_t i = 0; i < count; ++i) {
                TCodeDef def;
                lib::ReadCStr(def.Name, stream);
                // Only a byte of exactly 1 marks a condition; any other value means no Condition
                // or Third follows.
                def.HasCondition = ReadByte(stream) == 1;
                if (def.HasCondition) {
                    lib::ReadCStr(def.Condition, stream);
                    lib::ReadCStr(def.Third, stream);
                }
                // A later definition whose name matches an earlier one case-insensitively is still
                // read, so the stream position stays right, but it is dropped; the first one wins.
                const bool repeated =
                    std::any_of(data.CodeDefs.begin(), data.CodeDefs.end(),
                                [&](const TCodeDef& d) { return enc::SameText(d.Name, def.Name); });
                if (!repeated) data.CodeDefs.push_back(std::move(def));
            }
        }
        if (flagsB & kHasAdjust) {
            // Rate and decimals come as a pair; a stored rate of 0 becomes 1.0, while the decimal
            // byte is taken as stored.
            data.AdjustRate = lib::ReadValue<double>(stream);
            if (data.AdjustRate == 0) data.AdjustRate = 1.0;
            data.ReserveredDec = ReadByte(stream);
        }
        if (flagsB & kHasGroups) {
            data.HasGroups = true;
            // A group holds at least its name and four options of five terminators and a flag each.
            const std::int32_t count = ReadCount(stream, 1 + 4 * 6);
            for (std::int32_t i = 0; i < count; ++i) {
                auto group = std::make_unique<TRpfGroup>();
                // Each group reads its own record, so the count check above bounds only the count,
                // not the bytes a group really takes.
                group->LoadFromStream(stream);
                data.Groups.push_back(std::move(group));
            }
        }
        if (flagsB & kHasOptions) lib::ReadCStr(data.Options, stream);
    } catch (const lib::EStreamError&) {
        throw qs::Exception(texts::kTaskFileDamaged);
    }
    // The last field may be missing: a stream that ends here reads it as false.
    data.AutoAudit = enc::AsciiUpper(lib::ReadStreamPChar(stream)) == "TRUE";
    // Commit runs only after every read above has succeeded.
    Commit(data);
}

// Moves the staged values into the task; strings and lists are moved out, so data is left emptied
// and must not be reused afterwards.
void TTask::Commit(TStreamData& data)
{
    Version = data.Version;
    // Valid is set to true because ReadStream refused a zero validity byte.
    Valid = true;
    Name = std::move(data.Name);
    Caption = std::move(data.Caption);
    // One WarnOnly value serves both the unit-code audit and the upper-code audit.
    UserCodeAudit->WarnOnly = data.WarnOnly;
    UpCodeAudit->WarnOnly = data.WarnOnly;
    UpCodeAudit->Zz = std::move(data.UpCodeFormula);
    UserCodeAudit->Zz = std::move(data.UserCodeFormula);
    XxbName = std::move(data.XxbName);
    UserNameCell = std::move(data.UserNameCell);
    BbqType = data.BbqType;
    Reports.clear();
    // Reports are rebuilt from their names alone and AnalysisReports is emptied; no report objects
    // are loaded here.
    for (std::string& name : data.ReportNames) Reports.push_back(TReportItem{std::move(name)});
    AnalysisReports.clear();
    CalcItems = std::move(data.CalcItems);
    StreamBits = data.StreamBits;
    UseridFormat = std::move(data.UseridFormat);
    TabFmt = data.TabFmt;
    UseridIsIdc = data.UseridIsIdc;
    RelTasks->Assign(data.RelTasks);
    Option->Assign(data.Option);
    // CodeDefs and ReportGroups are replaced only when the stream carried them; the new groups are
    // then pointed back at this task.
    if (data.HasCodeDefs) CodeDefs = std::move(data.CodeDefs);
    AdjustRate = data.AdjustRate;
    ReserveredDec = data.ReserveredDec;
    if (data.HasGroups) {
        ReportGroups = std::move(data.Groups);
        for (const auto& group : ReportGroups) group->SetTask(this);
    }
    Options = std::move(data.Options);
    AutoAudit = data.AutoAudit;
    // ApplyOptions runs last, so it sees every field set above, Options among them.
    ApplyOptions();
}

// Writes the fields in the order ReadStream reads them and sets every optional flag, so a stream
// written here always carries all of the optional parts.
void TTask::WriteStream(lib::TStream& stream)
{
    lib::WriteCStr(texts::kTaskMagic, stream);
    lib::WriteValue(stream, Version);
    lib::WriteValue<std::uint8_t>(stream, Valid ? 1 : 0);
    lib::WriteCStr(Name, stream);
    lib::WriteCStr(Caption, stream);
    lib::WriteValue<std::uint8_t>(stream, UserCodeAudit->WarnOnly ? 0 : 1);
    lib::WriteCStr(UpCodeAudit->Zz, stream);
    lib::WriteCStr(UserCodeAudit->Zz, stream);
    lib::WriteCStr(XxbName, stream);
    lib::WriteCStr(UserNameCell, stream);
    lib::WriteValue(stream, BbqType);

    std::vector<std::string> names;
    for (const TReportItem& item : Reports)
        if (!lib::IsAuditNoteSysName(item.Name)) names.push_back(item.Name);
    for (const TReportItem& item : AnalysisReports)
        if (StoresAnalysisName(item)) names.push_back(item.Name);
    // Analysis reports not opened in this session keep their place in the task.
    ReportCatalogue->AddAnalysisNames(names);
    lib::WriteStringsToStream(names, stream);
    lib::WriteStringsToStream(lib::CalcItemsToList(CalcItems), stream);

    lib::WriteValue<std::uint8_t>(stream,
                                  (StreamBits & kStreamBitsMask) | kHasTabFmt | kHasUseridIsIdc | kHasFlagsB);
    lib::WriteStringsToStream(UseridFormat, stream);
    lib::WriteValue(stream, TabFmt);
    lib::WriteValue<std::uint8_t>(stream, UseridIsIdc ? 1 : 0);
    lib::WriteValue<std::uint8_t>(stream, kHasTitles | kHasCodeDefs | kHasAdjust | kHasGroups | kHasOptions);
    // RelTasks goes right after the second flag byte, where ReadStream expects it under
    // kHasFlagsB.
    RelTasks->SaveToStream(stream);
    lib::WriteValue(stream, Option->DefaultRegMode);
    lib::WriteValue(stream, Option->UpLoadErrUserMode);
    lib::WriteValue(stream, Option->RecieveUnExistUserMode);
    lib::WriteValue<std::uint8_t>(stream, Option->AutoDoD2Table ? 1 : 0);
    lib::WriteValue(stream, Option->DeleteNodeOpt);
    lib::WriteCStr(Option->UserIdTitle, stream);
    lib::WriteCStr(Option->UserNameTitle, stream);
    // The count is written as a 32-bit value; ReadStream checks it against the bytes that follow.
    lib::WriteValue<std::int32_t>(stream, static_cast<std::int32_t>(CodeDefs.size()));
    for (const TCodeDef& def : CodeDefs) {
        lib::WriteCStr(def.Name, stream);
        lib::WriteValue<std::uint8_t>(stream, def.HasCondition ? 1 : 0);
        if (def.HasCondition) {
            lib::WriteCStr(def.Condition, stream);
            lib::WriteCStr(def.Third, stream);
        }
    }
    lib::WriteValue(stream, AdjustRate);
    lib::WriteValue(stream, ReserveredDec);
    lib::WriteValue<std::int32_t>(stream, static_cast<std::int32_t>(ReportGroups.size()));
    for (const auto& group : ReportGroups) group->SaveToStream(stream);
    // BuildOptions refreshes Options from the task before it is written.
    BuildOptions();
    lib::WriteCStr(Options, stream);
    // AutoAudit is stored as the text TRUE or FALSE; ReadStream upper-cases the text and compares
    // it with TRUE.
    lib::WriteCStr(AutoAudit ? "TRUE" : "FALSE", stream);
}

}  // namespace qs::api
