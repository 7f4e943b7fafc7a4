/*
 * Builds the rows of the cell property sheet and writes edited rows back into a cell's main cell
 * and data cell. Every row comes from the kKeys vocabulary: ListOf gives its choices, ValueOf its
 * shown text, and MakeRow joins them and attaches an editable object (note lines, enum items, font
 * or border definition). BuildCellPropertyRows chooses rows for one cell by data kind.
 * BuildMultiCellRows does the same for a selection, and FindDifferingKeys names the keys whose
 * values differ across it. ApplyCellProperty maps a row's text back to fields through its position
 * in the row's list, and ApplyCellRows and ApplyMultiCellRow then refresh the main cell's layout
 * flags.
 */
#include "workbook/rules/CellProps.h"

#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/Task.h"
#include "workbook/rules/Texts.h"

#include <cstdio>

namespace qs::workbook {

namespace {

// The switches below choose on these ids. A row's Name carries the key text, which FindKey turns
// back into an id.
enum class K {
    FieldName,
    DetailName,
    DefaultValue,
    FDataKind,
    Len,
    Dec,
    dataRange,
    AllowNull,
    autoGetPre,
    Separate,
    NeedAdjust,
    SWOption,
    AutoSum,
    LogicDisplayFmt,
    DateDisplayFmt,
    Prefix,
    Suffix,
    CalcCondition,
    Note,
    CanSetZB,
    IsOrderCell,
    IsMultiSel,
    ItemList,
    Allowkey,
    iscodeinput,
    CodeGroup,
    CodeStrNo,
    CodeDisplayfmt,
    LeafNodeOnly,
    LastSelected,
    OLEdispFormat,
    LinkedPlanar,
    PrintRowcount,
    NeedHj,
    SortByKeyCell,
    DisplayCondition,
    Font,
    HorzAlign,
    VertAlign,
    Ishorz,
    ReturnorFillfont,
    PrintColor,
    Borders,
};

constexpr const char* kYesNo = "否,是";

// List is a comma list of choices, and a choice's position is what gets stored. For example,
// kYesNo puts 否 at 0 and 是 at 1, so a flag is set only when the chosen item is at index 1.
struct TKeyDef {
    K Id;
    const char* Key;
    const char* Caption;
    const char* Type;
    bool ReadOnly;
    const char* List;  // nullptr: built for the cell
};

// The vocabulary of cell attributes, in the order the single-cell sheet builds its rows.
constexpr TKeyDef kKeys[] = {
    {K::FieldName, "FieldName", "字段名", "String", true, ""},
    {K::DetailName, "DetailName", "表元详细名称", "string", false, ""},
    {K::DefaultValue, "DefaultValue", "缺省值", "string", true, ""},
    {K::FDataKind, "FDataKind", "数据类型", "enumlist", true, nullptr},
    {K::Len, "Len", "数据长度", "integer", true, ""},
    {K::Dec, "Dec", "小数位数", "integer", false, ""},
    // The value range is a formula: its row opens the formula editor.
    {K::dataRange, "dataRange", "取数范围", "custom", false, ""},
    {K::AllowNull, "AllowNull", "允许为空", "enumlist", false, kYesNo},
    {K::autoGetPre, "autoGetPre", "自动取前期", "enumlist", false, kYesNo},
    {K::Separate, "Separate", "数值显示带千分位", "enumlist", false, kYesNo},
    {K::NeedAdjust, "NeedAdjust", "是否参与舍位平衡", "enumlist", false, kYesNo},
    {K::SWOption, "NeedAdjust.SWOption", "误差分配", "enumlist", false, "不参加,参加,自动设置"},
    {K::AutoSum, "AutoSum", "自动汇总项", "enumlist", false, kYesNo},
    {K::LogicDisplayFmt, "LogicDisplayFmt", "逻辑值显示格式", "enumlist", false,
     "\"是,否\",\"真,假\",\"正确,错误\",\"√,×\",\"yes,no\""},
    {K::DateDisplayFmt, "DateDisplayFmt", "日期显示格式", "enumlist", false,
     "YYYY年MM月DD日,YYYY年MM月,MM月DD日,YYYY-MM-DD,YYYY.MM.DD,MM-DD-YYYY,MM/DD/YYYY"},
    {K::Prefix, "Prefix", "前缀", "string", false, ""},
    {K::Suffix, "Suffix", "后缀", "string", false, ""},
    {K::CalcCondition, "CalcConditionzzexp", "计算条件", "String", true, ""},
    {K::Note, "Note", "表元脚本", "custom", true, ""},
    {K::CanSetZB, "CanSetZB", "设为分析指标", "enumlist", false, kYesNo},
    {K::IsOrderCell, "IsOrderCell", "设为序号表元", "enumlist", false, kYesNo},
    {K::IsMultiSel, "IsMultiSel", "枚举列表输入", "enumlist", false, kYesNo},
    {K::ItemList, "IsMultiSel.ItemList", "枚举列表", "custom", false, ""},
    {K::Allowkey, "IsMultiSel.Allowkey", "枚举允许键盘输入", "enumlist", false, kYesNo},
    {K::iscodeinput, "iscodeinput", "使用代码", "enumlist", false, kYesNo},
    {K::CodeGroup, "iscodeinput.CodeGroup", "代码组名", "enumlist", false, nullptr},
    {K::CodeStrNo, "iscodeinput.CodeStrNo", "代码文字序号", "enumlist", false, "0,1,2"},
    {K::CodeDisplayfmt, "iscodeinput.CodeDisplayfmt", "代码显示格式", "enumlist", false,
     "代码,文字,代码文字,文字代码,代码(文字),文字(代码)"},
    {K::LeafNodeOnly, "iscodeinput.LeafNodeOnly", "仅选择叶子结点", "enumlist", false, kYesNo},
    {K::LastSelected, "iscodeinput.LastSelected", "总显示最后选择代码", "enumlist", false, kYesNo},
    {K::OLEdispFormat, "OLEdispFormat", "显示方式", "enumlist", false,
     "保持文档原样,中线对齐,按文档比例缩放,按表元大小缩放"},
    {K::LinkedPlanar, "LinkedPlanar", "链接变长表", "enumlist", false, nullptr},
    {K::PrintRowcount, "LinkedPlanar.PrintRowcount", "打印行数", "integer", false, ""},
    {K::NeedHj, "LinkedPlanar._NeedHj", "窗口内带合计行", "enumlist", false, kYesNo},
    {K::SortByKeyCell, "LinkedPlanar._SortByKeyCell", "按副关键字排序", "enumlist", false, kYesNo},
    {K::DisplayCondition, "DisplayCondition", "显示条件", "String", true, ""},
    {K::Font, "Font", "字体", "custom", false, ""},
    {K::HorzAlign, "HorzAlign", "水平对齐", "enumlist", false, "左对齐,右对齐,居中"},
    {K::VertAlign, "VertAlign", "垂直对齐", "enumlist", false, "上对齐,下对齐,居中"},
    {K::Ishorz, "Ishorz", "排版方式", "enumlist", false, "横排,竖排"},
    {K::ReturnorFillfont, "ReturnorFillfont", "换行还是缩放", "enumlist", false, "缩放字体,自动换行"},
    {K::PrintColor, "PrintColor", "打印颜色", "colorenum", false,
     "00FFFF80,0099FF80,00E4FFBF,8000000f,0,80,8000,8080,800000,800080,808000,808080,C0C0C0,FF,FF00,FFFF,"
     "FF0000,FF00FF,FF00FF,FFFF00,C0C0C0,808080,FFFFFF,1FFFFFFF,20000000,..."},
    {K::Borders, "Borders", "边框", "custom", false, ""},
};

// The match ignores case through enc::SameText. An unknown key gives nullptr, and
// ApplyCellProperty then changes nothing.
const TKeyDef* FindKey(std::string_view key)
{
    for (const TKeyDef& def : kKeys)
        if (enc::SameText(def.Key, key)) return &def;
    return nullptr;
}

// Every K value has an entry in kKeys, so the kKeys[0] fallback is not reached by the current ids.
const TKeyDef& KeyOf(K id)
{
    for (const TKeyDef& def : kKeys)
        if (def.Id == id) return def;
    return kKeys[0];
}

// An index outside the list gives an empty string. For example, index 2 of "左对齐,右对齐,居中" gives
// "居中", and index 3 gives "".
std::string ItemAt(std::string_view list, int index)
{
    const std::vector<std::string> items = SplitPropList(list);
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)]
                                                                : std::string();
}

std::string YesNo(bool value) { return value ? "是" : "否"; }

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    // Every line, the last included, gets a trailing CRLF. FindDifferingKeys compares note and
    // enum contents by this joined text.
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string DataKindList()
{
    std::string list;
    // The captions are joined in order, so a data type value is also its position in this list.
    for (const char* caption : DataKindCaptions) list += std::string(list.empty() ? "" : ",") + caption;
    return list;
}

bool IsHeadMain(const api::TMainCell& main)
{
    return dynamic_cast<const api::THeadMainCell*>(&main) != nullptr;
}

std::string ListOf(const TKeyDef& def, api::TMainCell& main)
{
    // A list given in the table wins. The nullptr entries (data kind, code group, linked report)
    // are built here, and the task-based ones are empty when the cell has no report or task.
    if (def.List) return def.List;
    api::TReport* report = main.Cell ? main.Cell->Report : nullptr;
    api::TTask* task = report ? report->Task : nullptr;
    switch (def.Id) {
    case K::FDataKind: return DataKindList();
    case K::CodeGroup: {
        const api::TDataCell* data = main.GetDataCell();
        return task && data ? GetCodeGroupsForLength(*task, data->Width) : std::string();
    }
    case K::LinkedPlanar: return task ? GetPlanarReportChoices(*task) : std::string();
    default: return {};
    }
}

// The shown value of a key; data keys give '' on a fixed cell.
std::string ValueOf(const TKeyDef& def, api::TMainCell& main, const std::string& list)
{
    api::TDataCell* dc = main.IsFixCell() ? nullptr : main.GetDataCell();
    // Layout, link and head-cell keys are answered first because they need no data cell.
    api::TLayout& layout = main.GetLayout();
    api::TlinkInfor* link = main.Link.get();
    const auto item = [&list](int index) { return ItemAt(list, index); };
    switch (def.Id) {
    case K::Font: return FontToText(&main.Font);
    case K::HorzAlign: return item(layout.HorizontalAlign);
    case K::VertAlign: return item(layout.VerticalAlign);
    // Horizontal text maps to position 0 and wrapping to position 1, matching the order of the
    // Ishorz and ReturnorFillfont lists.
    case K::Ishorz: return item(layout.HorizontalText ? 0 : 1);
    case K::ReturnorFillfont: return item(layout.Wrap ? 1 : 0);
    case K::PrintColor: return PrintColorText(layout.PrintColor);
    case K::Borders: return {};
    case K::LinkedPlanar: return link ? link->GetLinkText() : std::string();
    case K::PrintRowcount: return std::to_string(link ? link->PrintRowcount : 0);
    // A cell without link information shows 否 for both link flags.
    case K::NeedHj: return YesNo(link && link->NeedsSumRow());
    case K::SortByKeyCell: return YesNo(link && link->NeedsSortByKey());
    case K::DisplayCondition: {
        const auto* head = dynamic_cast<const api::THeadMainCell*>(&main);
        return head ? head->DisplayCondition.Zz : std::string();
    }
    default: break;
    }
    if (!dc) return {};
    switch (def.Id) {
    case K::FieldName: return dc->GetStoredFieldName();
    case K::DetailName: return dc->DetailName;
    case K::DefaultValue: return dc->DefaultExp.Zz;
    case K::FDataKind: return item(dc->DataType);
    case K::Len: return std::to_string(dc->Width);
    case K::Dec: return std::to_string(dc->Decimals);
    case K::dataRange: return dc->dataRange;
    case K::AllowNull: return YesNo(dc->AllowNull);
    case K::autoGetPre: return YesNo(dc->autoGetPre);
    case K::Separate: return YesNo(dc->Havesprt);
    case K::NeedAdjust: return YesNo(dc->IsUnitAdjust);
    case K::SWOption: return item(dc->swoption);
    case K::AutoSum: return YesNo(dc->IsAutoSum());
    case K::LogicDisplayFmt: return item(dc->LogicFormat);
    case K::DateDisplayFmt: return item(dc->DateFormat);
    case K::Prefix: return dc->Prefix;
    case K::Suffix: return dc->Suffix;
    case K::CalcCondition: return dc->ConditionExp.Zz;
    // Note and ItemList carry their content in the row's Object (see MakeRow), not in the shown
    // value.
    case K::Note: return {};
    case K::CanSetZB: return YesNo(dc->CanSetZB);
    case K::IsOrderCell: return YesNo(dc->IsOrderCell);
    case K::IsMultiSel: return YesNo(dc->EnumInput);
    case K::ItemList: return {};
    case K::Allowkey: return YesNo(dc->AllowKey);
    case K::iscodeinput: return YesNo(dc->IsCodeInput());
    case K::CodeGroup: return dc->CodeName;
    // The code text number is shown as a decimal, which matches the positions of the "0,1,2" list
    // that ApplyCellProperty indexes.
    case K::CodeStrNo: return std::to_string(dc->CodeIndex);
    case K::CodeDisplayfmt: return item(dc->CodeDisplayFormat);
    case K::LeafNodeOnly: return YesNo(dc->OnlyAcceptLeaf);
    case K::LastSelected: return YesNo(dc->LastSelected);
    case K::OLEdispFormat: return item(dc->OLEFormat);
    default: return {};
    }
}

TCellPropRow MakeRow(K id, api::TCell& cell, api::TMainCell& main)
{
    const TKeyDef& def = KeyOf(id);
    TCellPropRow row;
    row.DisplayName = def.Caption;
    row.Name = def.Key;
    row.Type = def.Type;
    row.ReadOnly = def.ReadOnly;
    // The list is filled first because ValueOf turns stored indices into items of this same list.
    row.List = ListOf(def, main);
    row.Value = ValueOf(def, main, row.List);
    // Only four keys get an Object. On a fixed cell, Note and ItemList keep the Object empty.
    api::TDataCell* dc = main.IsFixCell() ? nullptr : main.GetDataCell();
    switch (id) {
    case K::Note:
        if (dc) row.Object = dc->Note;
        break;
    case K::ItemList:
        if (dc) row.Object = dc->Enums;
        break;
    case K::Font: row.Object = main.Font; break;
    // Each Borders row gets its own TBorderDef holding a copy of the current sides.
    // ApplyCellProperty later stores only the sides marked Changed.
    case K::Borders: row.Object = std::make_shared<TBorderDef>(&cell); break;
    default: break;
    }
    return row;
}

bool AtLeastOne(std::initializer_list<int> kinds, int kind)
{
    for (int k : kinds)
        if (k == kind) return true;
    return false;
}

void AddLayoutRows(TCellPropRows& rows, api::TCell& cell, api::TMainCell& main, std::initializer_list<K> ids)
{
    for (K id : ids) rows.push_back(MakeRow(id, cell, main));
}

// Gives null when the row's Object holds some other alternative, and the enum list is then left as
// it was.
const std::vector<std::string>* LinesOf(const TCellPropRow& row)
{
    return std::get_if<std::vector<std::string>>(&row.Object);
}

}  // namespace

std::vector<std::string> SplitPropList(std::string_view list)
{
    std::vector<std::string> items;
    // The quote character lets a quoted item hold commas. The logic display formats such as "是,否"
    // each stay one item.
    lib::TFieldCursor cursor = list;
    while (cursor) items.push_back(lib::FetchCsvField(cursor, ',', '"'));
    return items;
}

int PropListIndex(std::string_view list, std::string_view value)
{
    // An empty value is never found. A value that matches no item gives -1, which leaves the field
    // as it was when the value is applied. The match is exact and case-sensitive, and the first
    // equal item wins.
    if (value.empty()) return -1;
    const std::vector<std::string> items = SplitPropList(list);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == value) return static_cast<int>(i);
    return -1;
}

std::string FontToText(const lib::TFont* font)
{
    // The result is the name, two spaces, then the size. A null font gives an empty string.
    return font ? font->Name + "  " + std::to_string(font->Size) : std::string();
}

std::string GetCodeGroupsForLength(api::TTask& task, int len)
{
    std::string names;
    if (!task.CodeDictionary) return names;
    for (const std::string& name : task.CodeDictionary->GetCodeNames()) {
        const api::TCode* code = nullptr;
        try {
            // A group whose lookup throws is skipped, and so is a group whose total length exceeds
            // len. With len 6, groups of total length 4 and 8 offer only the first.
            code = task.CodeDictionary->FindCode(name);
        } catch (const std::exception&) {
            continue;  // a group that cannot be read is not offered
        }
        if (!code || code->GetTotalLength() > len) continue;
        names += std::string(names.empty() ? "" : ",") + code->GetName();
    }
    return names;
}

std::string GetPlanarReportChoices(const api::TTask& task)
{
    std::string list;
    // Normal reports come first, then analysis reports. Only planar ones are listed, each as "Name
    // Alias". The trailing comma is dropped after the loop.
    for (const auto* reports : {&task.Reports, &task.AnalysisReports})
        for (const api::TReportItem& item : *reports)
            if (item.Object && item.Object->Kind == api::rkPlanar)
                list += item.Object->Name + " " + item.Object->Alias + ",";
    if (!list.empty()) list.pop_back();
    return list;
}

bool DecimalsEditable(const api::TReport& report)
{
    // Decimals are writable only for a task whose DbVersion is 2, or for an analysis report.
    return (report.Task && report.Task->DbVersion == 2) || report.IsAnalysisKind();
}

std::string PrintColorText(std::uint32_t color)
{
    char text[16];
    // The colour is written in uppercase hex without leading zeros, for example 0xFF gives "FF".
    // PrintColorOf reads this form back.
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(color));
    return text;
}

std::uint32_t PrintColorOf(std::string_view text)
{
    // Empty text, text of more than 8 digits, or any non-hex character gives 0xFFFFFF. For
    // example, "80" gives 128.
    if (text.empty() || text.size() > 8) return 0xFFFFFF;
    std::uint32_t value = 0;
    for (char c : text) {
        const int digit = lib::HexDigit(c);
        if (digit < 0) return 0xFFFFFF;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

TCellPropRows BuildCellPropertyRows(api::TCell& cell)
{
    TCellPropRows rows;
    api::TMainCell* mainPtr = cell.LinkedMaincell();
    if (!mainPtr) return rows;
    api::TMainCell& main = *mainPtr;
    // Data rows come only from a non-fixed main cell that has a data cell. A cell with no linked
    // main cell gets no rows at all.
    if (!main.IsFixCell()) {
        if (api::TDataCell* dc = main.GetDataCell()) {
            const int kind = dc->DataType;
            // Integer and number kinds count as numeric, but the decimals row needs the number
            // kind alone.
            const bool numeric = AtLeastOne({api::dtI, api::dtN}, kind);
            for (const TKeyDef& def : kKeys) {
                bool shown = false;
                switch (def.Id) {
                case K::FieldName:
                case K::DetailName:
                case K::DefaultValue:
                case K::FDataKind:
                case K::Len:
                case K::AllowNull:
                case K::autoGetPre:
                case K::Prefix:
                case K::Suffix:
                case K::CalcCondition:
                case K::Note: shown = true; break;
                case K::Dec: shown = kind == api::dtN; break;
                case K::dataRange:
                case K::Separate:
                case K::NeedAdjust:
                case K::SWOption:
                case K::AutoSum: shown = numeric; break;
                case K::LogicDisplayFmt: shown = kind == api::dtL; break;
                case K::DateDisplayFmt: shown = kind == api::dtD; break;
                case K::CanSetZB: shown = dc->IsXxbAttrCell(); break;
                case K::IsMultiSel:
                case K::ItemList:
                case K::Allowkey:
                case K::iscodeinput:
                case K::CodeGroup:
                case K::CodeStrNo:
                case K::CodeDisplayfmt:
                case K::LeafNodeOnly:
                case K::LastSelected: shown = kind == api::dtC; break;
                case K::OLEdispFormat: shown = kind == api::dtX; break;
                // Link, head-cell, layout and border keys fall here. They are added after the loop
                // in a fixed order instead of kKeys order.
                default: break;
                }
                if (!shown) continue;
                TCellPropRow row = MakeRow(def.Id, cell, main);
                // The table marks Dec writable. Here it becomes read-only when the cell has no
                // report or the report does not allow decimals to be edited.
                if (def.Id == K::Dec) row.ReadOnly = !cell.Report || !DecimalsEditable(*cell.Report);
                rows.push_back(std::move(row));
            }
        }
    }
    // Head main cells get the display condition, others get wrapping and print colour. Borders are
    // left out only when the cell itself is a THeadCell.
    if (main.CanHaveLink())
        AddLayoutRows(rows, cell, main, {K::LinkedPlanar, K::PrintRowcount, K::NeedHj, K::SortByKeyCell});
    const bool headMain = IsHeadMain(main);
    if (headMain) rows.push_back(MakeRow(K::DisplayCondition, cell, main));
    AddLayoutRows(rows, cell, main, {K::Font, K::HorzAlign, K::VertAlign, K::Ishorz});
    if (!headMain) AddLayoutRows(rows, cell, main, {K::ReturnorFillfont, K::PrintColor});
    if (!dynamic_cast<api::THeadCell*>(&cell)) rows.push_back(MakeRow(K::Borders, cell, main));
    return rows;
}

TCellPropRows BuildMultiCellRows(api::TCell& reference, bool anyFixCell)
{
    TCellPropRows rows;
    api::TMainCell* mainPtr = reference.LinkedMaincell();
    if (!mainPtr) return rows;
    api::TMainCell& main = *mainPtr;
    // One fixed cell in the selection (see AnyFixCell) drops every data row. Only the six layout
    // rows remain, and there are never link or border rows.
    api::TDataCell* dc = anyFixCell || main.IsFixCell() ? nullptr : main.GetDataCell();
    if (dc) {
        const int kind = dc->DataType;
        const auto add = [&](std::initializer_list<K> ids) { AddLayoutRows(rows, reference, main, ids); };
        add({K::DetailName, K::DefaultValue, K::FDataKind, K::Len});
        // The decimals row appears only when decimals can be edited, and it is then always
        // writable.
        if (reference.Report && DecimalsEditable(*reference.Report)) {
            rows.push_back(MakeRow(K::Dec, reference, main));
            rows.back().ReadOnly = false;
        }
        add({K::AllowNull});
        if (kind == api::dtI || kind == api::dtN) {
            add({K::Separate});
            // The serial-cell row is offered only for numeric cells on a planar report.
            if (reference.Report && reference.Report->IsPlanar()) add({K::IsOrderCell});
            add({K::NeedAdjust, K::SWOption, K::AutoSum});
        }
        if (kind == api::dtL) add({K::LogicDisplayFmt});
        if (kind == api::dtD) add({K::DateDisplayFmt});
        add({K::Prefix, K::Suffix, K::CalcCondition, K::Note});
        if (dc->IsXxbAttrCell()) add({K::CanSetZB});
        if (kind == api::dtC)
            add({K::IsMultiSel, K::ItemList, K::Allowkey, K::iscodeinput, K::CodeGroup, K::CodeStrNo,
                 K::CodeDisplayfmt, K::LeafNodeOnly, K::LastSelected});
    }
    AddLayoutRows(rows, reference, main,
                  {K::HorzAlign, K::VertAlign, K::Ishorz, K::ReturnorFillfont, K::Font, K::PrintColor});
    return rows;
}

bool IsDependencyParent(std::string_view key)
{
    // The value of each of these yes/no keys enables or disables the child rows named
    // "parent.child" in DependentRowStates.
    return enc::SameText(key, "IsMultiSel") || enc::SameText(key, "iscodeinput") ||
           enc::SameText(key, "NeedAdjust");
}

std::vector<TRowState> DependentRowStates(const std::function<int(std::string_view parentKey)>& valueIndex)
{
    // A parent counts as on only when its value sits at index 1 (是). Any other index, including
    // -1, pairs each of its children with true.
    const bool multiSel = valueIndex("IsMultiSel") == 1;
    const bool codeInput = valueIndex("iscodeinput") == 1;
    const bool adjust = valueIndex("NeedAdjust") == 1;
    return {{"IsMultiSel.ItemList", !multiSel},         {"IsMultiSel.Allowkey", !multiSel},
            {"iscodeinput.CodeGroup", !codeInput},      {"iscodeinput.CodeStrNo", !codeInput},
            {"iscodeinput.CodeDisplayfmt", !codeInput}, {"iscodeinput.LeafNodeOnly", !codeInput},
            {"iscodeinput.LastSelected", !codeInput},   {"NeedAdjust.SWOption", !adjust}};
}

std::string CheckDecimals(std::string& value)
{
    constexpr int kMaxDecimals = 5;
    std::int32_t number = 0;
    // The trimmed text must be a whole number from 0 to 5 for the empty result. Otherwise value is
    // rewritten in place and a range message is returned. For example, "8" becomes "5", while "-1"
    // or "x" becomes "0".
    const bool isNumber = lib::TryStrToInt(lib::Trim(value), number);
    if (isNumber && number >= 0 && number <= kMaxDecimals) return {};
    value = isNumber && number > kMaxDecimals ? std::to_string(kMaxDecimals) : "0";
    return std::string(kDecimalsRangeHead) + std::to_string(kMaxDecimals) + kDecimalsRangeTail;
}

void ApplyCellProperty(api::TCell& cell, const TCellPropRow& row, const std::string& value)
{
    // The key comes from the row's Name, and the value is matched against the row's own List. A
    // value missing from the list (index -1) leaves every index or flag field unchanged.
    const TKeyDef* def = FindKey(row.Name);
    api::TMainCell* main = cell.LinkedMaincell();
    if (!def || !main) return;
    const int index = PropListIndex(row.List, value);
    const bool yes = index == 1;
    const auto setIndex = [index](std::uint8_t& field) {
        if (index >= 0) field = static_cast<std::uint8_t>(index);
    };
    const auto setFlag = [index, yes](std::uint8_t& field) {
        if (index >= 0) field = yes ? 1 : 0;
    };
    api::TLayout& layout = main->GetLayout();
    // Link information is created on first write, so link rows also work on a cell that had none.
    const auto link = [main]() -> api::TlinkInfor& {
        if (!main->Link) main->Link = std::make_unique<api::TlinkInfor>(main);
        return *main->Link;
    };
    switch (def->Id) {
    case K::Font:
        // The font comes from the row's Object; the value text is ignored.
        if (const auto* font = std::get_if<lib::TFont>(&row.Object)) main->Font = *font;
        return;
    case K::HorzAlign: setIndex(layout.HorizontalAlign); return;
    case K::VertAlign: setIndex(layout.VerticalAlign); return;
    case K::Ishorz:
        if (index >= 0) layout.HorizontalText = index == 0;
        return;
    case K::ReturnorFillfont:
        if (index >= 0) layout.SetWrapOrAutofit(yes);
        return;
    // Invalid text stores 0xFFFFFF (see PrintColorOf).
    case K::PrintColor: layout.PrintColor = PrintColorOf(value); return;
    case K::Borders:
        // Only the sides in the Changed mask are passed to SetCellBorders.
        if (const auto* borders = std::get_if<std::shared_ptr<TBorderDef>>(&row.Object); borders && *borders)
            api::SetCellBorders(*main, (*borders)->Lines(), (*borders)->ChangedSides());
        return;
    case K::LinkedPlanar: link().SetLinkText(value); return;
    // Text that is not a number stores 0.
    case K::PrintRowcount: link().PrintRowcount = lib::StrToIntDefault(lib::Trim(value), 0); return;
    case K::NeedHj: setFlag(link().NeedHj); return;
    case K::SortByKeyCell: setFlag(link().SortByKeyCell); return;
    default: break;
    }
    // Data keys are stored only on non-fixed cells that have a data cell. Read-only rows are never
    // sent here by ApplyCellRows.
    api::TDataCell* dc = main->IsFixCell() ? nullptr : main->GetDataCell();
    if (!dc) return;
    switch (def->Id) {
    case K::DetailName: dc->DetailName = value; break;
    case K::Dec:
        // Text that is not a number keeps the current decimals.
        dc->Decimals = static_cast<std::uint8_t>(lib::StrToIntDefault(lib::Trim(value), dc->Decimals));
        break;
    case K::dataRange: dc->dataRange = value; break;
    case K::AllowNull: setFlag(dc->AllowNull); break;
    case K::autoGetPre: setFlag(dc->autoGetPre); break;
    case K::Separate: setFlag(dc->Havesprt); break;
    case K::NeedAdjust: setFlag(dc->IsUnitAdjust); break;
    case K::SWOption: setIndex(dc->swoption); break;
    case K::AutoSum:
        if (index >= 0) dc->SetAutoSum(yes);
        break;
    case K::LogicDisplayFmt: setIndex(dc->LogicFormat); break;
    case K::DateDisplayFmt: setIndex(dc->DateFormat); break;
    case K::Prefix: dc->Prefix = value; break;
    case K::Suffix: dc->Suffix = value; break;
    case K::CanSetZB: setFlag(dc->CanSetZB); break;
    case K::IsOrderCell: setFlag(dc->IsOrderCell); break;
    case K::IsMultiSel: setFlag(dc->EnumInput); break;
    case K::ItemList:
        if (const std::vector<std::string>* lines = LinesOf(row)) dc->Enums = *lines;
        break;
    case K::Allowkey: setFlag(dc->AllowKey); break;
    case K::iscodeinput:
        if (index >= 0) dc->SetCodeInput(yes);
        break;
    // The code group is stored as its name, not as a list position, since the list is built from
    // the task.
    case K::CodeGroup: dc->CodeName = value; break;
    case K::CodeStrNo: setIndex(dc->CodeIndex); break;
    case K::CodeDisplayfmt: setIndex(dc->CodeDisplayFormat); break;
    case K::LeafNodeOnly: setFlag(dc->OnlyAcceptLeaf); break;
    case K::LastSelected: setFlag(dc->LastSelected); break;
    case K::OLEdispFormat: setIndex(dc->OLEFormat); break;
    default: break;  // read-only keys are not stored
    }
}

void ApplyCellRows(api::TCell& cell, const TCellPropRows& rows)
{
    // Read-only rows are skipped. Flags are recomputed once after all rows, so every layout change
    // made above reaches them.
    for (const TCellPropRow& row : rows)
        if (!row.ReadOnly) ApplyCellProperty(cell, row, row.Value);
    if (api::TMainCell* main = cell.LinkedMaincell()) main->Flags = main->GetLayout().GetFlags();
}

std::vector<api::TCell*> GetSelectedCells(api::TTask& task, const api::TReport& current)
{
    std::vector<api::TCell*> cells;
    // Every report of the same family as current (analysis or normal) is scanned, not only
    // current. Each area's origin cell whose main cell is Selected is collected, row by row.
    for (const api::TReportItem& item : current.IsAnalysisKind() ? task.AnalysisReports : task.Reports) {
        api::TReport* report = item.Object.get();
        if (!report) continue;
        for (int row = 0; row < report->RowCount; ++row)
            for (int col = 0; col < report->ColCount; ++col) {
                api::TCell* cell = report->GetCell(row, col);
                if (!cell || !cell->IsMaincell()) continue;
                const api::TMainCell* main = cell->LinkedMaincell();
                if (main && main->Selected) cells.push_back(cell);
            }
    }
    return cells;
}

bool AnyFixCell(const std::vector<api::TCell*>& cells)
{
    for (api::TCell* cell : cells)
        if (const api::TMainCell* main = cell->LinkedMaincell(); main && main->IsFixCell()) return true;
    return false;
}

std::vector<std::string> FindDifferingKeys(const std::vector<api::TCell*>& cells, bool anyFixCell)
{
    // The field name and the date-time flag would differ too, but have no row to blank.
    static constexpr K kDataKeys[] = {K::DetailName,
                                      K::DefaultValue,
                                      K::FDataKind,
                                      K::Len,
                                      K::Dec,
                                      K::Separate,
                                      K::AllowNull,
                                      K::AutoSum,
                                      K::LogicDisplayFmt,
                                      K::DateDisplayFmt,
                                      K::Prefix,
                                      K::Suffix,
                                      K::NeedAdjust,
                                      K::SWOption,
                                      K::CalcCondition,
                                      K::IsMultiSel,
                                      K::Allowkey,
                                      K::Note,
                                      K::ItemList,
                                      K::iscodeinput,
                                      K::CodeGroup,
                                      K::CodeStrNo,
                                      K::CodeDisplayfmt,
                                      K::LeafNodeOnly,
                                      K::LastSelected,
                                      K::CanSetZB,
                                      K::IsOrderCell};
    static constexpr K kLayoutKeys[] = {K::HorzAlign, K::VertAlign,        K::Font,
                                        K::Ishorz,    K::ReturnorFillfont, K::PrintColor};
    std::vector<std::string> keys;
    // With fewer than two cells nothing can differ, and the result stays empty.
    if (cells.empty()) return keys;
    api::TMainCell* first = cells.front()->LinkedMaincell();
    if (!first) return keys;
    // Fonts compare by name, size and style only. Notes and enum lists compare by their joined
    // lines, and a cell without a data cell differs from one with. Other keys compare shown
    // values, both mapped through the first cell's list.
    const auto differs = [](K id, api::TMainCell& a, api::TMainCell& b) {
        switch (id) {
        case K::Font:
            return !(a.Font.Name == b.Font.Name && a.Font.Size == b.Font.Size && a.Font.Style == b.Font.Style);
        case K::Note:
        case K::ItemList: {
            api::TDataCell* da = a.GetDataCell();
            api::TDataCell* db = b.GetDataCell();
            if (!da || !db) return da != db;
            return id == K::Note ? Lines(da->Note) != Lines(db->Note) : Lines(da->Enums) != Lines(db->Enums);
        }
        default: {
            const TKeyDef& def = KeyOf(id);
            const std::string list = ListOf(def, a);
            return ValueOf(def, a, list) != ValueOf(def, b, list);
        }
        }
    };
    // A key differing on several cells is recorded once, in the order it is first found.
    const auto record = [&keys](K id) {
        const std::string key = KeyOf(id).Key;
        for (const std::string& known : keys)
            if (enc::SameText(known, key)) return;
        keys.push_back(key);
    };
    // Every other cell is compared with the first, not with each other. Cells without a main cell
    // are skipped.
    for (std::size_t i = 1; i < cells.size(); ++i) {
        api::TMainCell* other = cells[i]->LinkedMaincell();
        if (!other) continue;
        if (!anyFixCell)
            for (K id : kDataKeys)
                if (differs(id, *first, *other)) record(id);
        for (K id : kLayoutKeys)
            if (differs(id, *first, *other)) record(id);
    }
    return keys;
}

void ApplyMultiCellRow(api::TCell& cell, const TCellPropRow& row, const std::string& value)
{
    api::TMainCell* main = cell.LinkedMaincell();
    if (!main) return;
    // The main cell is recorded for undo before it changes.
    api::UndoAddObject(main);
    ApplyCellProperty(cell, row, value);
    // The flags are refreshed, the report is marked modified, and the display text of an origin
    // non-fixed cell is rebuilt so the new property shows at once.
    main->Flags = main->GetLayout().GetFlags();
    if (cell.Report) cell.Report->Modified = 1;
    if (cell.IsMaincell() && !main->IsFixCell())
        if (api::TDataCell* dc = main->GetDataCell()) dc->RefreshDisplayText();
}

}  // namespace qs::workbook
