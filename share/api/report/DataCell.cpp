/*
 * Implements the data part of a report cell: it validates typed input, normalises it into a stored
 * value, formats that value for display, binds it to a table field and saves its options into the
 * owning main cell's property text. Input runs ParseInput, then SetText, which checks it with
 * CheckValue, then SetValue, which updates Value and DisplayText and flags the report.
 * GetDisplayValue and FormatValue run the other way. Calc-sheet cells keep their value in
 * MainCell->Props, under the task's CurrentBbq key or "Value", instead of a table. Report and task
 * are reached only through MainCell, so a cell without one gets null and the defaults.
 */
#include "share/api/report/DataCell.h"

#include <cmath>

#include "lib/NumFormat.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StrUtil.h"
#include "lib/StringMap.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/OleContainer.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WinkitSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

// Each row holds a true word, then a false word. LogicFormat picks the row used for display, while
// ParseInput accepts a word from any row.
constexpr const char* kLogicPairs[5][2] = {
    {"是", "否"}, {"真", "假"}, {"正确", "错误"}, {"√", "×"}, {"yes", "no"}};

// Splits at every comma and keeps empty pieces: "a,,b" gives "a", "", "b", and "" gives one empty
// string.
std::vector<std::string> SplitCodes(std::string_view text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        parts.emplace_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

// Strips thousands separators so numeric checks see a plain number.
std::string WithoutCommas(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != ',') out += c;
    return out;
}

// A piece of a typed date: its number rounded to a whole number, or the default when it is none.
int DatePiece(const std::string& digits, std::size_t pos, std::size_t len, int def)
{
    // A missing piece takes the default, so digits "2023" give year 2023, month 1 and day 1.
    if (pos >= digits.size()) return def;
    long double v = 0;
    if (!lib::TryStrToFloat(digits.substr(pos, len), v)) return def;
    // The piece is rounded rather than truncated because it may contain a '.' kept by ParseInput.
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

const char* DataTypeName(int type)
{
    static constexpr const char* names[] = {"整型",   "浮点型", "布尔型", "字符型",
                                            "日期型", "备注型", "图形型", ""};
    // Index 7 and any type outside 0..7 give the empty name.
    return type >= 0 && type < 8 ? names[type] : "";
}

bool IsPlainTypeLetter(char letter)
{
    // True only for the seven letters C, D, E, I, L, M and N.
    return std::string_view("CDEILMN").find(letter) != std::string_view::npos;
}

const char* LogicWord(int format, bool isTrue)
{
    // A format outside 0..4 uses the first pair.
    if (format < 0 || format > 4) format = 0;
    return kLogicPairs[format][isTrue ? 0 : 1];
}

bool IsNumberFit(std::string_view text, int width, int decimals)
{
    if (!lib::IsPlainFloatStr(text)) return false;
    const std::size_t point = text.find('.');
    // The decimal point takes one place of the width. For example, width 8 with 2 decimals leaves
    // 5 integer places: "12345.67" fits, but "123456.7" does not.
    if (point != std::string_view::npos)
        return static_cast<int>(point) <= width - decimals - 1 &&
               static_cast<int>(text.size() - point - 1) <= decimals;
    // Without a point, the same integer limit applies when decimals > 0, so "12345" fits width 8
    // with 2 decimals; with 0 decimals the whole width is available.
    return static_cast<int>(text.size()) <= (decimals > 0 ? width - decimals - 1 : width);
}

// ---------------------------------------------------------------------------------------------------

TDataCell::TDataCell(TMainCell* mainCell) : MainCell(mainCell) {}

TDataCell::~TDataCell()
{
    // The box is bound to this cell: it goes while the cell is still whole.
    Box.reset();
    // The report lists the indicator objects of its cells; a cell that goes takes its object off the list.
    if (Indicator)
        if (TReport* r = GetReport()) std::erase(r->IndicatorObjects, Indicator.get());
}

std::unique_ptr<TDataCell> TDataCell::Clone(TMainCell* owner) const
{
    // The copy is created under the new owner first and then given only the option fields; Value,
    // display text, box, indicator, OLE object, dataRange and swoption are not copied.
    auto copy = std::make_unique<TDataCell>(owner);
    copy->Assign(*this);
    return copy;
}

void TDataCell::Assign(const TDataCell& s)
{
    Prefix = s.Prefix;
    Suffix = s.Suffix;
    DataType = s.DataType;
    Width = s.Width;
    Decimals = s.Decimals;
    Havesprt = s.Havesprt;
    AllowNull = s.AllowNull;
    autoGetPre = s.autoGetPre;
    LogicFormat = s.LogicFormat;
    DateFormat = s.DateFormat;
    IsUnitAdjust = s.IsUnitAdjust;
    AllowKey = s.AllowKey;
    // The code-input flag is kept only when a code group name exists, so a flag without a group is
    // dropped in the copy.
    CodeInput = s.IsCodeInput() && !s.CodeName.empty() ? 1 : 0;
    CodeName = s.CodeName;
    CodeIndex = s.CodeIndex;
    CodeDisplayFormat = s.CodeDisplayFormat;
    OnlyAcceptLeaf = s.OnlyAcceptLeaf;
    EnumInput = s.EnumInput;
    Enums = s.Enums;
    DetailName = s.DetailName;
    Note = s.Note;
    SubTreeCode = s.SubTreeCode;
    LastSelected = s.LastSelected;
    SetAutoSum(s.IsAutoSum());
    // Deep copy, so the two cells never share one edit record.
    CellEdit = s.CellEdit ? std::make_unique<TCellEditInfo>(*s.CellEdit) : nullptr;
}

// Types past the letter table show as a space.
char TDataCell::GetTypeChar() const { return DataType < 8 ? kDataTypeLetters[DataType] : ' '; }

char TDataCell::GetFieldTypeChar() const
{
    const TTask* task = GetTask();
    // With DbVersion 2, a dtN field is declared as 'B' instead of its usual letter.
    if (DataType == dtN && task && task->DbVersion == 2) return 'B';
    return GetTypeChar();
}

TReport* TDataCell::GetReport() const
{
    // Any missing link gives null, and GetTask, IsCalcSheet and the other queries then answer
    // false or empty.
    return MainCell && MainCell->Cell ? MainCell->Cell->Report : nullptr;
}

TTask* TDataCell::GetTask() const
{
    const TReport* r = GetReport();
    return r ? r->Task : nullptr;
}

std::string TDataCell::GetSubTreeCode() const
{
    const TTask* task = GetTask();
    if (!task || CodeName.empty()) return {};
    // Definitions are matched with SameText; the first match wins and its condition is returned
    // trimmed.
    for (const TCodeDef& def : task->CodeDefs)
        if (enc::SameText(def.Name, CodeName)) return lib::Trim(def.Condition);
    return {};
}

bool TDataCell::IsCalcSheet() const
{
    const TReport* r = GetReport();
    return r && r->IsCalcSheetKind();
}

bool TDataCell::HasDataRange() const
{
    const TReport* r = GetReport();
    // A data range counts only for numeric cells with a non-empty dataRange on a basic-kind
    // report.
    return IsNumeric() && !dataRange.empty() && r && r->IsBasicKind();
}

bool TDataCell::ShowsAdjustedValue() const
{
    const TReport* r = GetReport();
    return IsUnitAdjust && r && r->IsUnitAdjusted();
}

bool TDataCell::InQueryMode() const
{
    const TTask* task = GetTask();
    return task && task->IsQueryMode();
}

bool TDataCell::IsXxbAttrCell() const
{
    const TReport* r = GetReport();
    // Only C, D and L cells that do not belong to a header main cell count, and only on an Xxb
    // report.
    return r && r->IsXxb() && !dynamic_cast<THeadMainCell*>(MainCell) &&
           (DataType == dtC || DataType == dtD || DataType == dtL);
}

// Without an edit record the mode is 0, which is the single-code case.
int TDataCell::EditMode() const { return CellEdit ? CellEdit->Mode : 0; }

// ---------------------------------------------------------------------------------------------------
// Values

std::string TDataCell::GetValue()
{
    // A calc-sheet cell reads its value from Props under CurrentBbq, or "Value" when that is
    // empty; the error marker reads as empty text.
    if (IsCalcSheet()) {
        std::string v = lib::GetOpt(
            MainCell->Props, GetTask() && !GetTask()->CurrentBbq.empty() ? GetTask()->CurrentBbq : "Value");
        return v == kErrMarker ? std::string() : v;
    }
    // A pending record is loaded first so that Value reflects the current row.
    if (TReport* r = GetReport(); r && r->RecordPending) r->LoadCurrentRecord(0);
    return Value;
}

void TDataCell::SetValue(const std::string& text)
{
    // changed is taken before Value is overwritten; below it decides whether the report is flagged
    // as modified.
    const bool changed = text != Value;
    DisplayPending = 0;
    if (Value.empty()) DisplayText.clear();
    // The two markers are never stored: they only set the display text and clear Value.
    if (text != kErrMarker && text != kRangeMarker) {
        Value = text;
        DisplayText = FormatValue(text);
        if (IsCalcSheet()) SaveValueToProps();
    } else {
        DisplayText = text == kErrMarker ? kErrDisplay : kRangeDisplay;
        if (IsCalcSheet()) SaveValueToProps();
        // If Value was already empty nothing changed, so the method returns before flagging the
        // report or touching the box.
        if (Value.empty()) return;
        Value.clear();
    }
    // A cell with an OLE object flags the report even when the text is unchanged.
    if (changed || OleObject) {
        if (TReport* r = GetReport()) {
            r->Modified = 1;
            r->ValuesChanged = 1;
        }
    }
    // Keeps an open edit box in step with the stored value; after a marker the box gets empty
    // text.
    if (Box) Box->SetText(Value);
}

void TDataCell::ClearValue()
{
    Value.clear();
    DisplayText.clear();
    DisplayPending = 0;
    if (OleObject) OleObject->Clear();
    if (IsCalcSheet()) {
        const TTask* task = GetTask();
        lib::PutOpt(MainCell->Props, task && !task->CurrentBbq.empty() ? task->CurrentBbq : "Value", "");
    }
}

void TDataCell::SetText(const std::string& text)
{
    // Query mode skips validation, storage and recalculation.
    if (InQueryMode()) {
        SetQueryText(text);
        return;
    }
    std::string reason;
    // Invalid text throws, with CheckValue's reason appended when it gave one.
    if (!CheckValue(text, reason))
        throw Exception(reason.empty() ? std::string(texts::kInvalidCellValue)
                                       : texts::kInvalidCellValueWith + reason);
    TReport* r = GetReport();
    const bool adjustedView = r && r->IsUnitAdjusted();
    // In a unit-adjusted view, an adjusted cell keeps its stored Value; only AdjustedText changes,
    // and no recalculation follows.
    if (adjustedView && IsUnitAdjust) {
        // The stored value stays; rounding balance works from the adjusted text.
        AdjustedText = text;
    } else {
        std::string value = text;
        // Numeric text passes through RoundNumStr with the cell's Decimals before it is stored;
        // integer text is stored as typed.
        if (DataType == dtN && !value.empty()) value = lib::RoundNumStr(value, Decimals);
        SetValue(value);
    }
    Seam<IWorkbookSeam>().DoModifiedChanged(this, true);
    // Recalculation runs only outside the adjusted view.
    if (r && !adjustedView) r->RecalcAfterChange(*this);
}

bool TDataCell::CheckValue(const std::string& text, std::string& reason)
{
    reason.clear();
    // Empty text is always accepted, whatever the type or code setting.
    if (text.empty()) return true;
    if (IsCodeInput()) {
        // Modes 1 and 3 hold several comma-separated codes, each checked on its own; every other
        // mode holds one code.
        const bool several = EditMode() == 1 || EditMode() == 3;
        if (!(several ? IsValidCodes(text) : IsValidCode(text))) {
            reason = texts::kInvalidCode;
            return false;
        }
    }
    const TReport* r = GetReport();
    const bool adjustedView = r && r->IsUnitAdjusted();
    switch (DataType) {
    case dtI: return adjustedView ? lib::IsPlainFloatStr(text) : lib::IsIntegerText(text);
    case dtN: return adjustedView ? lib::IsPlainFloatStr(text) : IsNumberFit(text, Width, Decimals);
    case dtL: return text == "T" || text == "F";
    case dtC:
        // The width limit is compared with the GbkWidth of the text, not with its char count.
        if (enc::GbkWidth(text) <= Width) return true;
        reason = texts::kValueTooLong;
        return false;
    case dtD: return lib::IsValidDateText(text);
    default: return true;
    }
}

bool TDataCell::IsValidValue(const std::string& text)
{
    std::string reason;
    return CheckValue(text, reason);
}

bool TDataCell::IsValidCode(std::string_view code)
{
    // Codes pass unchecked when the cell is not a code cell or when there is no task or
    // dictionary.
    if (code.empty() || !IsCodeInput()) return true;
    TTask* task = GetTask();
    if (!task || !task->CodeDictionary) return true;
    TCode* group = task->CodeDictionary->GetCode(CodeName, true);
    // An unknown group or a code not in the group is rejected.
    if (!group || group->FindCodeIndex(code) < 0) return false;
    // A hierarchical group with OnlyAcceptLeaf set rejects non-leaf codes.
    if (group->IsHierarchical() && OnlyAcceptLeaf && !group->IsLeafCode(code)) return false;
    const TReport* r = GetReport();
    // When the report has D2SubHJ set and its HzCodeCell uses this same group, a non-leaf code is
    // also refused if CodeSumApplies for this report and cell.
    if (r && r->D2SubHJ && r->HzCodeCell && r->HzCodeCell->DataCell &&
        enc::SameText(r->HzCodeCell->DataCell->CodeName, CodeName) && !group->IsLeafCode(code) &&
        group->CodeSumApplies(code, r->Name, MainCell ? MainCell->GetName() : std::string()))
        return false;
    return true;
}

bool TDataCell::IsValidCodes(std::string_view text)
{
    for (const std::string& code : SplitCodes(text))
        if (!IsValidCode(code)) return false;
    return true;
}

bool TDataCell::ParseInput(const std::string& text, std::string& normalized)
{
    normalized.clear();
    // Empty text and the two display markers all normalise to an empty value.
    if (text.empty() || text == kErrDisplay || text == kRangeDisplay) return true;
    switch (DataType) {
    case dtI:
    case dtN: {
        const std::string plain = WithoutCommas(text);
        if (!lib::IsPlainFloatStr(plain)) return false;
        normalized = lib::RoundNumStr(plain, DataType == dtI ? 0 : Decimals);
        // Integers round to 0 places. One extra character is allowed for the point: width 5 with 2
        // decimals accepts up to 6 characters, such as "123.45".
        return static_cast<int>(normalized.size()) <= Width + (Decimals > 0 ? 1 : 0);
    }
    case dtL:
        for (const auto& pair : kLogicPairs)
            if (text == pair[0] || text == pair[1]) {
                normalized.assign(1, text == pair[0] ? 'T' : 'F');
                return true;
            }
        // IsValidValue("") is always true, so an unrecognised word is accepted and leaves
        // normalized empty.
        return IsValidValue("");
    case dtD: {
        std::string digits;
        // Only digits and points are kept, so "2023-05-07" becomes "20230507" and splits into
        // 2023, 05 and 07.
        for (char c : text)
            if ((c >= '0' && c <= '9') || c == '.') digits += c;
        normalized = lib::EncodeDateText(DatePiece(digits, 0, 4, 1900), DatePiece(digits, 4, 2, 1),
                                         DatePiece(digits, 6, 2, 1), "");
        return IsValidValue(normalized);
    }
    case dtM: normalized = text; return IsValidValue(normalized);
    default: {
        normalized = text;
        if (IsCodeInput() && !CodeName.empty()) {
            TTask* task = GetTask();
            TCode* group =
                task && task->CodeDictionary ? task->CodeDictionary->GetCode(CodeName, false) : nullptr;
            std::vector<std::string> codes =
                (EditMode() == 1 || EditMode() == 3) ? SplitCodes(text) : std::vector<std::string>{text};
            for (std::string& code : codes) {
                if (group)
                    code = group->ResolveCodeInput(code, CodeIndex, CodeDisplayFormat);
                else
                    code = code.substr(0, code.find(' '));
            }
            normalized = lib::JoinStrings(codes, ",");
        }
        // The joined result is cut to Width before it is validated.
        normalized = enc::GbkCut(normalized, Width);
        return IsValidValue(normalized);
    }
    }
}

// ---------------------------------------------------------------------------------------------------
// Display

std::string TDataCell::FormatForDisplay(const std::string& value, bool adjusted)
{
    if (value.empty()) return {};
    // The data-sheet cell shows a fixed page text whatever its value.
    if (IsDataSheetCell()) return texts::kDataSheetPage;
    switch (DataType) {
    case dtI:
    case dtN: {
        if (!lib::IsFloatText(value)) return value;
        int decimals = DataType == dtI ? 0 : Decimals;
        // Adjusted numeric cells use the task's ReserveredDec instead of the cell's Decimals.
        if (DataType == dtN && adjusted && ShowsAdjustedValue()) decimals = GetTask()->ReserveredDec;
        std::string text = lib::RoundNumStr(value, decimals);
        return Havesprt ? lib::InsertThousandSeps(text) : text;
    }
    case dtL: return GetLogicWord(value == "T");
    case dtD: {
        static constexpr const char* patterns[] = {"YYYY年MM月DD日", "YYYY年MM月", "MM月DD日",  "YYYY-MM-DD",
                                                   "YYYY.MM.DD",     "MM-DD-YYYY", "MM/DD/YYYY"};
        // A DateFormat past 6 uses pattern 5. The stored value is sliced by position, so
        // "20230507" with format 3 gives "2023-05-07", and a short value leaves blanks.
        std::string out = patterns[DateFormat <= 6 ? DateFormat : 5];
        const auto put = [&](const char* key, std::size_t pos, std::size_t len) {
            const std::size_t at = out.find(key);
            if (at != std::string::npos)
                out.replace(at, std::string_view(key).size(), pos < value.size() ? value.substr(pos, len) : "");
        };
        put("YYYY", 0, 4);
        put("MM", 4, 2);
        put("DD", 6, 2);
        return out;
    }
    default: return IsCodeInput() ? DecodeCodes(CodeName, value) : value;
    }
}

bool TDataCell::IsDataSheetCell() const
{
    const TReport* r = GetReport();
    const TTask* task = GetTask();
    // Only an Xxb report whose task has AddProps can have a data-sheet cell; its name is read from
    // those props and compared with SameText.
    if (!r || !task || !task->AddProps || !MainCell || !r->IsXxb()) return false;
    const std::string name = task->AddProps->ReadString(kDataSheetCellKey, "");
    return !name.empty() && enc::SameText(name, MainCell->GetName());
}

std::string TDataCell::DecodeCodes(const std::string& groupName, const std::string& text)
{
    TTask* task = GetTask();
    TCode* group = task && task->CodeDictionary ? task->CodeDictionary->GetCode(groupName, false) : nullptr;
    std::vector<std::string> parts;
    for (const std::string& code : SplitCodes(text)) {
        std::string name = group ? group->GetCodeField(code, CodeIndex) : std::string();
        bool tilde = false;
        // A leading '~' is taken off the name and put back in front of the whole shown text.
        if (name.starts_with('~')) {
            tilde = true;
            name.erase(0, 1);
        }
        std::string shown;
        switch (CodeDisplayFormat) {
        case 0: shown = code; break;
        case 1: shown = name; break;
        case 2: shown = code + " " + name; break;
        case 3: shown = name + " " + code; break;
        case 4: shown = code + "(" + name + ")"; break;
        // For code "01" with name "A": format 2 gives "01 A", format 4 gives "01(A)", and any
        // format past 4 gives "A(01)".
        default: shown = name + "(" + code + ")"; break;
        }
        // A blank result, such as the name-only format when no name was found, falls back to the
        // code.
        if (lib::Trim(shown).empty()) shown = code;
        parts.push_back(tilde ? "~" + shown : shown);
    }
    return lib::JoinStrings(parts, ",");
}

std::string TDataCell::FormatValue(const std::string& value)
{
    // Most stored values hold no separators: no copy for them (every cell of a record read comes here).
    std::string text = FormatForDisplay(
        IsNumeric() && value.find(',') != std::string::npos ? WithoutCommas(value) : value, true);
    const TReport* r = GetReport();
    // In query lists, group-definition cells show each '@' as four spaces.
    if (r && r->Kind == rkQueryList && Indicator && Indicator->Kind() == lkGroupDefCell) {
        std::string spaced;
        for (char c : text) spaced += c == '@' ? std::string("    ") : std::string(1, c);
        text = std::move(spaced);
    }
    // Prefix and suffix wrap only non-empty text.
    if (text.empty() || (Prefix.empty() && Suffix.empty())) return text;
    return Prefix + text + Suffix;
}

std::string TDataCell::GetDisplayValue()
{
    const TReport* r = GetReport();
    const TTask* task = GetTask();
    if (task && IsNumeric()) {
        // r is not null here because the task was reached through it.
        const bool adjustedView = r->IsUnitAdjusted();
        // The rounding-balance dataset holds the balanced values themselves.
        const bool balanceDataset = r->IsBasicKind() && enc::AsciiUpper(task->CurrentDataset) == "MAIN_PH";
        // These two views are built fresh each time and bypass the cached DisplayText.
        if (adjustedView || balanceDataset) {
            if (!IsUnitAdjust) return FormatValue(FormatForDisplay(GetValue(), false));
            // The adjusted view shows the text entered in that view; the balance dataset shows the
            // stored value. Either one is rounded to ReserveredDec when it is numeric.
            const std::string shown = adjustedView ? AdjustedText : GetValue();
            return FormatValue(lib::IsFloatText(shown) ? lib::RoundNumStr(shown, task->ReserveredDec) : shown);
        }
    }
    // The cached text is rebuilt for calc sheets and whenever DisplayPending is set.
    if (IsCalcSheet() || DisplayPending) DisplayText = FormatValue(GetValue());
    DisplayPending = 0;
    return DisplayText;
}

void TDataCell::RefreshDisplayText()
{
    DisplayText = FormatValue(GetValue());
    DisplayPending = 0;
    if (OleObject) OleObject->SetIconic(OLEFormat != 0);
}

// ---------------------------------------------------------------------------------------------------
// Table binding

std::string TDataCell::GetDbFieldName() const
{
    const TReport* r = GetReport();
    const TTask* task = GetTask();
    const std::string name = MainCell ? MainCell->GetName() : std::string();
    // On an Xxb report, the task's user-name cell maps to the USERNAME field.
    if (r && task && r->IsXxb() && !task->UserNameCell.empty() && enc::SameText(name, task->UserNameCell))
        return "USERNAME";
    // The same-unit tool's report keeps its mark column in a field of the mark's own name.
    if (r && r->IsSameUnitReport && !DBFieldName.empty()) return DBFieldName;
    return name;
}

std::string TDataCell::GetFieldText(xbase::Table& table)
{
    std::string text;
    GetFieldText(table, text);
    return text;
}

void TDataCell::GetFieldText(xbase::Table& table, std::string& out)
{
    if (DataType == dtX) {
        // OLE cells load their object from the table and give empty text; the object is created
        // the first time it is needed.
        if (!OleObject) OleObject = std::make_unique<TRpOleContainer>(this);
        OleObject->LoadFromTable(table);
        out.clear();
        return;
    }
    DbfFieldToText(BoundField(table), out);
}

xbase::Field* TDataCell::BoundField(xbase::Table& table)
{
    // The field lookup is cached per table Serial; a different serial forces a new lookup by name,
    // and a missing field is cached as null.
    if (m_boundSerial != table.Serial()) {
        m_boundField = table.FieldByName(GetDbFieldName());
        m_boundSerial = table.Serial();
    }
    return m_boundField;
}

void TDataCell::WriteValueToDataset(xbase::Table& table, const std::string& value)
{
    if (DataType == dtX) {
        // An OLE cell without an object writes nothing.
        if (OleObject) OleObject->SaveToTable(table);
        return;
    }
    xbase::Field* field = BoundField(table);
    // A missing field throws rather than being skipped.
    if (!field) throw Exception(texts::kInvalidFieldName);
    DbfFieldSetText(table, *field, value);
}

std::string TDataCell::GetValueText()
{
    const TReport* r = GetReport();
    return r && r->MainTable && r->MainTable->Table() ? GetFieldText(*r->MainTable->Table()) : std::string();
}

void TDataCell::WriteValueToTable(const std::string& value)
{
    const TReport* r = GetReport();
    if (r && r->MainTable && r->MainTable->Table()) WriteValueToDataset(*r->MainTable->Table(), value);
}

namespace {
bool RawAsHex(const TDataCell& cell)
{
    const TTask* task = cell.GetTask();
    // With no task the raw bytes are shown as hex.
    return !task || task->RawValuesAsHex;
}
}  // namespace

std::string TDataCell::GetRawText(xbase::Table& table)
{
    if (DataType != dtX) return GetFieldText(table);
    const xbase::Field* field = table.FieldByName(GetDbFieldName());
    if (!field) throw Exception(texts::kInvalidOleField + GetDbFieldName());
    const std::string bytes = field->MemoBytes();
    // Non-OLE cells return their ordinary field text. OLE bytes are hex-encoded under the same
    // rule that WriteRawValue uses to decode them, so the two round-trip.
    return RawAsHex(*this) ? lib::StrToHex(bytes) : bytes;
}

void TDataCell::WriteRawValue(xbase::Table& table, const std::string& value)
{
    if (DataType != dtX) {
        WriteValueToDataset(table, value);
        return;
    }
    xbase::Field* field = table.FieldByName(GetDbFieldName());
    if (!field) throw Exception(texts::kInvalidOleField + GetDbFieldName());
    // A non-zero return code from MemoAssignBytes is thrown as an xbase error naming the field.
    if (int rc = field->MemoAssignBytes(RawAsHex(*this) ? lib::HexToStr(value) : value))
        throw xbase::XbaseError(rc, texts::kInvalidOleField + field->Name());
}

// ---------------------------------------------------------------------------------------------------
// Properties

namespace {
// 0 maps to "false", 1 to "true" and any other value to "auto"; LoadProps maps these words back.
const char* SwOptionWord(int v) { return v == 0 ? "false" : v == 1 ? "true" : "auto"; }

// The property key under which a linked object keeps its options; nullptr for kinds without.
const char* LinkObjOptionKey(const TLinkObj& object)
{
    switch (object.Kind()) {
    case lkGroupDefCell: return "GroupDef";
    case lkFloatZb:
    case lkSubNodeFloatZb:
    case lkSubCodeFloatZb: return "Floatzb";
    case lkZb: return "Linkzb";
    default: return nullptr;
    }
}
}  // namespace

void TDataCell::SaveProps()
{
    if (!MainCell) return;
    std::string& p = MainCell->Props;
    // CanSetZB is stored only for Xxb attribute cells.
    if (IsXxbAttrCell()) lib::PutOptBool(p, "CanSetZB", CanSetZB != 0);
    if (IsNumeric()) {
        lib::PutOpt(p, "swoption", SwOptionWord(swoption));
        lib::PutOpt(p, "dataRange", dataRange);
    }
    // Edit info of C and L cells is stored as a nested option text under "celledit".
    if ((DataType == dtC || DataType == dtL) && CellEdit) {
        std::string text;
        SaveCellEditInfo(text, *CellEdit);
        lib::PutOpt(p, "celledit", text);
    }
    lib::PutOptBool(p, "autoGetPre", autoGetPre != 0);
    lib::PutOptBool(p, "IsOrderCell", IsOrderCell != 0);
    // The formula template of a floating line, read back by LoadProps.
    if (const TReport* r = GetReport(); r && r->Kind == rkFloatFormatCal && !FloatCellExp.Zz.empty())
        lib::PutOpt(p, "FloatCellExp", FloatCellExp.Zz);
    if (Indicator) {
        std::string options;
        // The options are written only for indicator kinds with a key, and only when SaveOptions
        // reports something to save.
        if (const char* key = LinkObjOptionKey(*Indicator); key && Indicator->SaveOptions(options))
            lib::PutOpt(p, key, options);
    }
    if (OleObject) lib::PutOptInt(p, "OLEFormat", OLEFormat);
}

void TDataCell::LoadProps()
{
    if (!MainCell) return;
    const std::string& p = MainCell->Props;
    const TReport* r = GetReport();
    if (IsXxbAttrCell()) {
        const std::string v = enc::AsciiLower(lib::GetOpt(p, "CanSetZB"));
        // For Xxb attribute cells a missing key means true; every other cell is reset to 0.
        CanSetZB = v.empty() || v == "true" ? 1 : 0;
    } else {
        CanSetZB = 0;
    }
    if (IsNumeric()) {
        const std::string v = enc::AsciiLower(lib::GetOpt(p, "swoption"));
        // An unknown or missing word leaves swoption as it was.
        if (v == "false") swoption = 0;
        if (v == "true") swoption = 1;
        if (v == "auto") swoption = 2;
        dataRange = lib::GetOpt(p, "dataRange");
    }
    if (r && r->Kind == rkFloatFormatCal) {
        const std::string v = lib::GetOpt(p, "FloatCellExp");
        // An empty stored template keeps the current FloatCellExp.
        if (!v.empty()) FloatCellExp.Zz = v;
    }
    if (DataType == dtC || DataType == dtL) {
        std::string text = lib::GetOpt(p, "celledit");
        if (!text.empty()) {
            // A fresh record is built from the text; with take false, the property text itself is
            // left unchanged.
            CellEdit.reset();
            LoadCellEditInfo(text, CellEdit, false);
        }
    }
    std::string v;
    // autoGetPre changes only when its key exists, whereas IsOrderCell falls back to false when
    // its key is absent.
    if (lib::FindListOption(p, "autoGetPre", v)) autoGetPre = enc::AsciiLower(v) == "true" ? 1 : 0;
    IsOrderCell = lib::GetOpt(p, "IsOrderCell") == "true" ? 1 : 0;
    if (Indicator) {
        if (const char* key = LinkObjOptionKey(*Indicator)) {
            const std::string options = lib::GetOpt(p, key);
            if (!options.empty()) Indicator->LoadOptions(options);
        }
    }
    if (OleObject) {
        std::int32_t format = 0;
        lib::GetOptInt(p, "OLEFormat", format, 0);
        // The stored integer is cut to a byte; an absent key gives 0.
        OLEFormat = static_cast<std::uint8_t>(format);
    }
}

void TDataCell::SaveValueToProps()
{
    if (!MainCell) return;
    const TTask* task = GetTask();
    lib::PutOpt(MainCell->Props, "Value", Value);
    // The value is written under "Value" and also under the current CurrentBbq key, while reads
    // use the CurrentBbq key whenever it is set.
    if (task && !task->CurrentBbq.empty()) lib::PutOpt(MainCell->Props, task->CurrentBbq, Value);
}

void TDataCell::LoadValueFromProps()
{
    if (!MainCell) return;
    const TTask* task = GetTask();
    Value = lib::GetOpt(MainCell->Props, task && !task->CurrentBbq.empty() ? task->CurrentBbq : "Value");
    // The display text is rebuilt at once, so no pending refresh is left.
    DisplayText = FormatValue(Value);
    DisplayPending = 0;
}

}  // namespace qs::api
