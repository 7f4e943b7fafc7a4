/*
 * Implements floating indicators: their item lists, formula compilation, stream records, property
 * text and the factory that builds their items. TFloatZb::Refresh clears the items, compiles the
 * formulas against the cell's report, then lets a TFloatzbItemFactory compile its own copies
 * against the task's information report and build the items by kind. Kind 2 walks the unit records
 * of a widened clone of the sheet's filter, kind 3 walks the sub-units of a parent unit, and kind
 * 4 walks a code group's subtree. Both unit kinds pass each record through TakeRecord. Items are
 * deduplicated by code, so the first record or code seen gives the caption.
 */
#include "analysis/FloatZb.h"

#include <cmath>

#include "analysis/FilterCalc.h"
#include "analysis/Objects.h"
#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/PropText.h"
#include "lib/RtlText.h"
#include "lib/StreamRecords.h"
#include "lib/StreamUtil.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"

namespace qs::analysis {

namespace {

// Captions handed to the compiler along with each formula's text.
constexpr char kBasisCaption[] = "浮动依据";
constexpr char kDisplayCaption[] = "显示指标";
constexpr char kFilterCaption[] = "过滤条件";
constexpr char kParentCaption[] = "父节点";
constexpr char kLeftId[] = "LEFTID(";
// A code filter's "%code%" becomes the quoted word CODE before compiling; BuildCodeItems later
// swaps that quoted word in the compiled text for each quoted code.
constexpr char kCodeMark[] = "%code%";
constexpr char kCodeWord[] = "\"CODE\"";

// Source text first, then compiled text, each NUL-terminated; ReadExp reads them back in the same
// order, so the two functions must stay paired.
void WriteExp(const lib::TExp& exp, lib::TStream& stream)
{
    lib::WriteCStr(exp.Zz, stream);
    lib::WriteCStr(exp.Hz, stream);
}

void ReadExp(lib::TExp& exp, lib::TStream& stream)
{
    exp.Zz = lib::ReadCStr(stream);
    exp.Hz = lib::ReadCStr(stream);
}

// Whitespace-only text counts as blank, so such a formula is treated as absent.
bool IsBlank(const std::string& text) { return lib::Trim(text).empty(); }

// Trimmed and compared case-insensitively: "true" and " t " pass, while any other result,
// including an empty one, counts as false.
bool IsTrue(const std::string& result)
{
    const std::string v = enc::AsciiUpper(lib::Trim(result));
    return v == "TRUE" || v == "T";
}

// Compiles a formula that must compile; one that does not has been shown to the user and ends the run.
std::string CompileOrAbort(api::TReport& report, const std::string& caption, const std::string& text)
{
    // An empty compiled text means the compile failed.
    std::string compiled = api::CompileFormula(report, caption, text);
    if (compiled.empty()) Abort();
    return compiled;
}

}  // namespace

// ---- items ----

bool TFloatzbItems::Add(const std::string& code, const std::string& caption)
{
    // The set insert comes first; when the code is already there the vector is left untouched, so
    // the first caption stays.
    if (!m_codes.insert(code).second) return false;
    m_items.push_back({code, caption});
    return true;
}

void TFloatzbItems::Clear()
{
    m_items.clear();
    m_codes.clear();
}

// ---- TFloatZb ----

void TFloatZb::Compile(api::TReport& report)
{
    // Only kinds 2 and 3 compile here; kind 4 has its own override.
    if (Kind() != api::lkFloatZb && Kind() != api::lkSubNodeFloatZb) return;
    // A LEFTID basis is kept verbatim as its compiled form, and the display formula is then not
    // compiled at all, so DisplayZb.Hz keeps whatever it held before.
    if (IsLeftIdBasis()) {
        FloatBasis.Hz = FloatBasis.Zz;
    } else {
        FloatBasis.Hz = api::CompileFormula(report, kBasisCaption, FloatBasis.Zz);
        DisplayZb.Hz = api::CompileFormula(report, kDisplayCaption, DisplayZb.Zz);
    }
    // A blank filter leaves FilterCond.Hz unchanged.
    if (!IsBlank(FilterCond.Zz)) FilterCond.Hz = api::CompileFormula(report, kFilterCaption, FilterCond.Zz);
}

void TFloatZb::Refresh(api::TReport& report)
{
    // The factory compiles its own copies against the information report; the Compile call here
    // refreshes the Hz texts kept with the cell.
    Items.Clear();
    Compile(report);
    TFloatzbItemFactory factory(report, *this);
    factory.Prepare();
    factory.BuildItems();
    Items = std::move(factory.Items);
}

bool TFloatZb::GetItem(int index, TFloatzbItem& item) const
{
    // On an out-of-range index, item is left as it was.
    if (index < 0 || index >= ItemCount()) return false;
    item = Items[static_cast<std::size_t>(index)];
    return true;
}

void TFloatZb::WriteRecord(lib::TStream& stream) const
{
    // The field order must match ReadRecord; subclasses append their fields after Reserved.
    WriteExp(FloatBasis, stream);
    WriteExp(DisplayZb, stream);
    WriteExp(FilterCond, stream);
    lib::WriteCStr(Reserved, stream);
}

void TFloatZb::ReadRecord(lib::TStream& stream)
{
    ReadExp(FloatBasis, stream);
    ReadExp(DisplayZb, stream);
    ReadExp(FilterCond, stream);
    Reserved = lib::ReadCStr(stream);
}

bool TFloatZb::SaveOptions(std::string& text) const
{
    lib::WritePropBool(text, "needSort", needSort, false);
    lib::WritePropInt(text, "sort.key", SortKey);
    lib::WritePropBool(text, "sort.descending", SortDescending, false);
    return true;
}

void TFloatZb::LoadOptions(const std::string& text)
{
    needSort = lib::ReadPropBool(text, "needSort", false);
    SortKey = lib::ReadPropInt(text, "sort.key");
    SortDescending = lib::ReadPropBool(text, "sort.descending", false);
}

bool TFloatZb::IsLeftIdBasis()
{
    // Trimmed, then a case-insensitive prefix test. IsLeftId is overwritten on every call, while
    // LeftIdLen changes only when the prefix matches.
    const std::string source = lib::Trim(FloatBasis.Zz);
    IsLeftId = enc::AsciiUpper(source).starts_with(kLeftId);
    if (!IsLeftId) return false;
    // open is the length of "LEFTID(", which is 7. For "leftid( 4 )", close is 10 and substr(7, 3)
    // gives " 4 ", trimmed to "4", so LeftIdLen is 4. Without a ')', the rest of the text is
    // parsed. "3.6" rounds to 4.
    const std::size_t open = sizeof(kLeftId) - 1;
    const std::size_t close = source.find(')', open);
    const std::string number =
        lib::Trim(source.substr(open, close == std::string::npos ? close : close - open));
    long double value = 0;
    LeftIdLen = lib::TryStrToFloat(number, value) ? static_cast<std::int32_t>(std::llround(value)) : 0;
    return true;
}

// ---- TSubNodeFloatZb ----

void TSubNodeFloatZb::Compile(api::TReport& report)
{
    TFloatZb::Compile(report);
    // The parent node formula is compiled after the base version, even when it is blank.
    ParentNode.Hz = api::CompileFormula(report, kParentCaption, ParentNode.Zz);
}

void TSubNodeFloatZb::WriteRecord(lib::TStream& stream) const
{
    TFloatZb::WriteRecord(stream);
    // ParentNode follows the base record; ReadRecord reads it in the same place.
    WriteExp(ParentNode, stream);
}

void TSubNodeFloatZb::ReadRecord(lib::TStream& stream)
{
    TFloatZb::ReadRecord(stream);
    ReadExp(ParentNode, stream);
}

bool TSubNodeFloatZb::SaveOptions(std::string& text) const
{
    TFloatZb::SaveOptions(text);
    lib::WritePropExp(text, "ParentNode", ParentNode);
    return true;
}

void TSubNodeFloatZb::LoadOptions(const std::string& text)
{
    TFloatZb::LoadOptions(text);
    ParentNode = lib::ReadPropExp(text, "ParentNode");
}

// ---- TSubCodeFloatZb ----

void TSubCodeFloatZb::Compile(api::TReport& report)
{
    // For this kind FloatBasis holds the parent code formula, so it is compiled under the parent
    // caption; DisplayZb is never compiled.
    if (Kind() != api::lkSubCodeFloatZb) return;
    FloatBasis.Hz = api::CompileFormula(report, kParentCaption, FloatBasis.Zz);
    if (!IsBlank(FilterCond.Zz))
        FilterCond.Hz =
            api::CompileFormula(report, kFilterCaption, ReplaceNoCase(FilterCond.Zz, kCodeMark, kCodeWord));
}

void TSubCodeFloatZb::WriteRecord(lib::TStream& stream) const
{
    TFloatZb::WriteRecord(stream);
    lib::WriteCStr(CodeGroup, stream);
    // CodeFormat is written as a single byte after the code group text.
    lib::WriteValue<std::uint8_t>(stream, CodeFormat);
}

void TSubCodeFloatZb::ReadRecord(lib::TStream& stream)
{
    TFloatZb::ReadRecord(stream);
    CodeGroup = lib::ReadCStr(stream);
    CodeFormat = lib::ReadValue<std::uint8_t>(stream);
}

bool TSubCodeFloatZb::SaveOptions(std::string& text) const
{
    TFloatZb::SaveOptions(text);
    lib::WritePropStr(text, "CodeGroup", CodeGroup, "");
    lib::WritePropInt(text, "CodeFormat", CodeFormat);
    return true;
}

void TSubCodeFloatZb::LoadOptions(const std::string& text)
{
    TFloatZb::LoadOptions(text);
    CodeGroup = lib::ReadPropStr(text, "CodeGroup", "");
    CodeFormat = lib::ReadPropByte(text, "CodeFormat");
}

// Callers must check for nullptr when the kind byte is not 2, 3 or 4.
std::unique_ptr<TFloatZb> MakeFloatZb(std::uint8_t kind)
{
    switch (kind) {
    case api::lkFloatZb: return std::make_unique<TFloatZb>();
    case api::lkSubNodeFloatZb: return std::make_unique<TSubNodeFloatZb>();
    case api::lkSubCodeFloatZb: return std::make_unique<TSubCodeFloatZb>();
    default: return nullptr;
    }
}

// The dynamic_cast yields nullptr both for a null link and for a link that is not a floating
// indicator.
TFloatZb* FloatZbOf(const api::TLinkObj* link)
{
    return const_cast<TFloatZb*>(dynamic_cast<const TFloatZb*>(link));
}

// Example: code "01" and name "East" give "01(East)" for style 4, and "East(01)" for style 5 or
// any higher value.
std::string CodeItemCaption(const std::string& code, const std::string& name, int style)
{
    switch (style) {
    case 0: return code;
    case 1: return name;
    case 2: return code + " " + name;
    case 3: return name + " " + code;
    case 4: return code + "(" + name + ")";
    default: return name + "(" + code + ")";
    }
}

// ---- the item factory ----

TFloatzbItemFactory::TFloatzbItemFactory(api::TReport& sheet, TFloatZb& indicator)
    : m_sheet(sheet), m_zb(indicator)
{
}

void TFloatzbItemFactory::Prepare()
{
    // Without a task or an information report nothing is compiled, and m_basis, m_display and
    // m_filter stay empty.
    api::TTask* task = m_sheet.Task;
    api::TReport* info = task ? task->GetXxbReport() : nullptr;
    if (!info) return;
    const auto compile = [&](const lib::TExp& exp, std::string& compiled) {
        if (IsBlank(exp.Zz)) return;
        // The formula text also serves as its own caption.
        compiled = CompileOrAbort(*info, exp.Zz, exp.Zz);
    };
    // Kind 4 has no display formula and no LEFTID form; its filter gets the same quoted CODE
    // substitution as in TSubCodeFloatZb::Compile.
    if (m_zb.Kind() == api::lkSubCodeFloatZb) {
        compile(m_zb.FloatBasis, m_basis);
        if (!IsBlank(m_zb.FilterCond.Zz)) {
            const std::string text = ReplaceNoCase(m_zb.FilterCond.Zz, kCodeMark, kCodeWord);
            m_filter = CompileOrAbort(*info, text, text);
        }
        return;
    }
    // IsLeftIdBasis also sets IsLeftId and LeftIdLen, which TakeRecord reads, so Prepare must run
    // before BuildItems.
    if (!m_zb.IsLeftIdBasis()) {
        compile(m_zb.FloatBasis, m_basis);
        compile(m_zb.DisplayZb, m_display);
    }
    compile(m_zb.FilterCond, m_filter);
}

void TFloatzbItemFactory::BuildItems()
{
    Items.Clear();
    switch (m_zb.Kind()) {
    case api::lkFloatZb: BuildUnitItems(); break;
    case api::lkSubNodeFloatZb: BuildSubUnitItems(); break;
    case api::lkSubCodeFloatZb: BuildCodeItems(); break;
    default: break;
    }
}

// Walks the units found under the key made from the prefix. Only a unit whose trimmed id equals
// the prefix and whose parent id equals the registered unit id counts. Without registration info,
// only a blank parent id matches.
bool TFloatzbItemFactory::FindLeftIdUnit(const std::string& prefix, std::string& name)
{
    api::TTask& task = *m_sheet.Task;
    api::TUserList& units = task.GetUserList();
    const std::string top = task.RegInfo ? lib::Trim(task.RegInfo->UserId) : std::string();
    const std::string key = api::TUserList::MakeUpidKey(prefix);
    for (bool found = units.SeekUnitKey(key); found; found = units.SeekNext(key)) {
        if (lib::Trim(units.GetUserId()) != prefix) continue;
        if (lib::Trim(units.GetUpid()) == top) {
            name = lib::Trim(units.GetUserName());
            return true;
        }
    }
    return false;
}

// The LEFTID unit is checked before the filter, so a record whose prefix has no such unit is
// dropped without the filter ever being evaluated.
void TFloatzbItemFactory::TakeRecord(api::TReport& info)
{
    xbase::Table* xxb = m_sheet.Task->XxbTable();
    std::string prefix, unitName;
    if (m_zb.IsLeftId) {
        if (!xxb) return;
        const std::string userid = api::RecGetUserid(*xxb);
        // A negative LeftIdLen is clamped to 0, which gives an empty prefix. With an id of
        // "3301020" and a LeftIdLen of 4, the prefix is "3301".
        prefix = userid.substr(0, static_cast<std::size_t>(std::max(0, m_zb.LeftIdLen)));
        if (!FindLeftIdUnit(prefix, unitName)) return;
    }
    if (!m_filter.empty() && !IsTrue(api::EvaluateCompiled(info, m_filter))) return;
    const std::string code = m_zb.IsLeftId ? prefix : lib::Trim(api::EvalCompiledText(info, m_basis));
    // The early Has test skips evaluating the display formula for a code that is already known.
    if (Items.Has(code)) return;
    Items.Add(code, m_zb.IsLeftId ? unitName : lib::Trim(api::EvalCompiledText(info, m_display)));
}

void TFloatzbItemFactory::BuildUnitItems()
{
    // Only the cloned filter is widened to every report range and every unit type, so the sheet's
    // own filter settings stay as they were.
    api::TanalyseObj* object = m_sheet.GetAnalyseObj();
    TFilterCalcFactory* sheetFilter = object ? FilterCalcOf(*object) : nullptr;
    if (!sheetFilter) return;
    std::unique_ptr<TFilterCalcFactory> filter = sheetFilter->CloneFilter(*sheetFilter);
    filter->BBhRange = brAllBBH;
    filter->BtypeOption = BoAllUser;
    filter->ForEachMatch([&](api::TReport& info) { TakeRecord(info); });
}

void TFloatzbItemFactory::BuildSubUnitItems()
{
    api::TTask& task = *m_sheet.Task;
    api::TReport* info = task.GetXxbReport();
    xbase::Table* xxb = task.XxbTable();
    if (!info || !xxb) return;
    if (api::TanalyseObj* object = m_sheet.GetAnalyseObj())
        if (TFilterCalcFactory* filter = FilterCalcOf(*object)) filter->Compile();
    const auto& node = static_cast<const TSubNodeFloatZb&>(m_zb).ParentNode;
    // The parent defaults to the registered unit. A non-blank ParentNode formula is evaluated from
    // ParentNode.Hz, which TSubNodeFloatZb::Compile filled, not from anything Prepare compiled.
    std::string parent = task.RegInfo ? lib::Trim(task.RegInfo->UserId) : std::string();
    if (!IsBlank(node.Zz)) parent = lib::Trim(api::EvalCompiledText(*info, node.Hz));
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
    api::TTablePosition keep(*xxb);
    lib::TIntList records;
    api::CollectSubUnitRecords(records, task, task.CurrentBbq, false, parent);
    for (int i = 0; i < records.Count(); ++i) {
        // Records that cannot be reached are skipped, and so is the parent's own record, so a unit
        // never becomes an item of itself.
        if (api::DbfGoRecord(*xxb, records.Get(i)) < 0) continue;
        if (api::RecGetUserid(*xxb) == parent) continue;
        TakeRecord(*info);
    }
}

void TFloatzbItemFactory::BuildCodeItems()
{
    // The cast holds because BuildItems calls this only for kind 4, which MakeFloatZb makes as a
    // TSubCodeFloatZb.
    const auto& zb = static_cast<const TSubCodeFloatZb&>(m_zb);
    api::TTask& task = *m_sheet.Task;
    api::TCode* codes = task.CodeDictionary ? task.CodeDictionary->FindCode(zb.CodeGroup) : nullptr;
    api::TReport* info = task.GetXxbReport();
    if (!codes || !info) return;
    const std::string base = m_basis.empty() ? std::string() : lib::Trim(api::EvalCompiledText(*info, m_basis));
    std::vector<std::string> list;
    codes->ListSubtree(base, list, false);
    for (const std::string& code : list) {
        if (!m_filter.empty()) {
            // Each code is quoted into the compiled filter: for code 0101, the quoted CODE becomes
            // "0101" in double quotes before the filter is evaluated against the information
            // report.
            const std::string condition = ReplaceNoCase(m_filter, kCodeWord, "\"" + code + "\"");
            if (!IsTrue(api::EvaluateCompiled(*info, condition))) continue;
        }
        // The caption is field 0 of the code, styled by CodeFormat; a repeated code is ignored by
        // Add.
        Items.Add(code, CodeItemCaption(code, codes->GetCodeField(code, 0), zb.CodeFormat));
    }
}

}  // namespace qs::analysis
