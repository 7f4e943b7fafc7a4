// The value object of a data main cell: its data type, width and decimals, display formats, input rules,
// formulas and the value of the current record.
//
// Values are texts: numbers in plain decimal notation, "T"/"F", dates "YYYYMMDD". The one-character
// markers kErrMarker (an evaluation error) and kRangeMarker (out of range) stand for no value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ExpItem.h"
#include "lib/Records.h"

namespace qs::xbase {
class Field;
class Table;
}  // namespace qs::xbase

namespace qs::api {

class TMainCell;
class TReport;
class TTask;
class TLinkObj;
class TRpOleContainer;
class IFormatedBox;
struct TCellEditInfo;

enum TCellDataType : std::uint8_t { dtI = 0, dtN = 1, dtL = 2, dtC = 3, dtD = 4, dtM = 5, dtG = 6, dtX = 7 };
inline constexpr char kDataTypeLetters[] = "INLCDMGX";
inline constexpr char kErrMarker[] = "\x03";
inline constexpr char kRangeMarker[] = "\x02";
inline constexpr char kErrDisplay[] = "#Err";
inline constexpr char kRangeDisplay[] = "#越界";
// The key of the task's additional properties that names the information report's data-sheet cell.
inline constexpr char kDataSheetCellKey[] = "DataSheetCell";

// The shown name of a data type ("整型" ...); "" for X and outside 0..7.
const char* DataTypeName(int type);
// Whether values of the type travel as text (C, D, E, I, L, M and N).
bool IsPlainTypeLetter(char letter);

// The word pairs of logical values, by logic format: ("是","否"), ("真","假"), ("正确","错误"), ("√","×"),
// ("yes","no").
const char* LogicWord(int format, bool isTrue);

// Text is a plain number whose digits fit Width and Decimals.
bool IsNumberFit(std::string_view text, int width, int decimals);

class TDataCell {
public:
    explicit TDataCell(TMainCell* mainCell);
    virtual ~TDataCell();
    TDataCell(const TDataCell&) = delete;
    TDataCell& operator=(const TDataCell&) = delete;

    // A copy of this data cell's settings for another main cell (as Assign).
    virtual std::unique_ptr<TDataCell> Clone(TMainCell* owner) const;
    // Copies the settings, not the id, formulas, range, field name, value, OLE object or indicator.
    void Assign(const TDataCell& source);

    // Type and flags.
    char GetTypeChar() const;
    // The letter of the table field: N becomes B when the task stores numbers as doubles.
    char GetFieldTypeChar() const;
    bool IsNumeric() const { return DataType == dtI || DataType == dtN; }
    bool IsCodeInput() const { return CodeInput != 0; }
    bool IsAutoSum() const { return isAutoSum != 0 && IsNumeric(); }
    void SetAutoSum(bool value) { isAutoSum = value ? 1 : 0; }
    void SetCodeInput(bool value) { CodeInput = value ? 1 : 0; }
    bool HasCompiledFormula() const { return !FormulaExp.Hz.empty(); }
    // An I or N cell of a basic-kind report with a value-range condition.
    bool HasDataRange() const;
    // The cell takes part in magnitude adjustment and its report shows adjusted values.
    bool ShowsAdjustedValue() const;
    // The task is in query by example or in the value-range search: typed texts are query conditions.
    bool InQueryMode() const;
    // The sub-tree code that the task keeps for this cell's code group (its code-table condition), trimmed;
    // '' when there is none. The report stream writes this, not the cell's own SubTreeCode.
    std::string GetSubTreeCode() const;
    TReport* GetReport() const;
    TTask* GetTask() const;
    bool IsCalcSheet() const;
    // A character, date or logical grid cell of the information report (its attributes can be indicators).
    bool IsXxbAttrCell() const;
    int EditMode() const;  // the input mode of the edit info, 0 without one

    // Values.
    std::string GetValue();
    void SetValue(const std::string& text);
    void ClearValue();
    // A typed or pasted value: checked, normalised for N, stored, and the report recalculates. In a query
    // mode the text is the cell's query condition instead (SetQueryText).
    void SetText(const std::string& text);
    // Trims the condition and compiles it on the cell's field when it changed; raises "查询条件不合法！"
    // for one that does not compile and keeps the previous condition.
    void SetQueryText(const std::string& text);
    bool ParseInput(const std::string& text, std::string& normalized);
    bool CheckValue(const std::string& text, std::string& reason);
    bool IsValidValue(const std::string& text);
    bool IsValidCode(std::string_view code);
    bool IsValidCodes(std::string_view text);

    // Display.
    std::string GetDisplayValue();
    std::string FormatValue(const std::string& value);
    std::string FormatForDisplay(const std::string& value, bool adjusted);
    std::string GetLogicWord(bool isTrue) const { return LogicWord(LogicFormat, isTrue); }
    std::string DecodeCodes(const std::string& group, const std::string& text);
    // The information-report cell whose name the task keeps under kDataSheetCellKey in its additional
    // properties; it shows "数据表页" for any value.
    bool IsDataSheetCell() const;
    void RefreshDisplayText();

    // The input box of code and enumeration input shown as check boxes or radio buttons.
    bool UsesBox() const;
    // The cell's box, made through the registered box classes on first use (it then takes the value);
    // nullptr, and BoxFailed set, when none can be made.
    IFormatedBox* GetBox();
    // Drops the box and forgets a failure to make one (cells with edit info).
    void ClearBox();

    // Table binding. BoundField is the cell's field of the table, found by name once per opened table
    // (nullptr when the table has none); UnbindField forgets it (the cell's field name may change).
    std::string GetDbFieldName() const;
    xbase::Field* BoundField(xbase::Table& table);
    void UnbindField() noexcept { m_boundSerial = 0; }
    std::string GetFieldText(xbase::Table& table);
    // The same into `out`, reusing its room.
    void GetFieldText(xbase::Table& table, std::string& out);
    void WriteValueToDataset(xbase::Table& table, const std::string& value);
    // The main table of the report (nothing without one).
    std::string GetValueText();
    void WriteValueToTable(const std::string& value);
    // As GetFieldText / WriteValueToDataset, but an OLE cell passes its memo's compressed bytes, as hex
    // text while the task's RawValuesAsHex is set.
    std::string GetRawText(xbase::Table& table);
    void WriteRawValue(xbase::Table& table, const std::string& value);

    // Registers with the report every earlier-period reference of a compiled formula (the parts between
    // its 0x01 separators that begin with "@-").
    void RegisterPrevPeriodRefs(const std::string& hz);
    // ExpItems become the items of the compiled formula hz, and its earlier-period references are
    // registered. The written formula zz is not needed for that.
    void BuildFormulaItems(const std::string& zz, const std::string& hz);
    // The value-range condition holds: true without a range or when the condition does not compile;
    // otherwise the condition (GetDataRangeExp) evaluated on the report must give "T".
    bool CheckDataRange();
    // The value-range condition with every "@" replaced by the cell's full name ("report->cell").
    std::string GetDataRangeExp() const;
    // Whether a new value meets the value-range condition: true without a range, for an empty value, or
    // when the condition (every "@" replaced by the value) compiles or evaluates to nothing; otherwise it
    // must evaluate to "T" on the report.
    bool CheckValueInRange(const std::string& newValue);
    // The two words of the logical display format joined by ",": "是,否", "真,假", ...
    std::string GetLogicFormatText() const;
    // The cell's own stored field name when set, else its data-table field name.
    std::string GetStoredFieldName() const;

    // Properties of the main cell's property text.
    void SaveProps();
    void LoadProps();
    void SaveValueToProps();
    void LoadValueFromProps();

    // ---- fields, in declared order ----
    std::uint8_t isAutoSum = 0;
    std::string Value;
    // Read it through GetDisplayValue(): a record read leaves it pending (DisplayPending) until it is shown.
    std::string DisplayText;
    std::uint8_t DisplayPending = 0;
    std::unique_ptr<IFormatedBox> Box;
    std::uint8_t BoxFailed = 0;
    std::uint8_t CodeInput = 0;
    std::string DBFieldName;
    std::string AdjustedText;
    TMainCell* MainCell;
    std::string Prefix;
    std::string Suffix;
    std::uint8_t DataType = dtN;
    std::uint8_t Width = 0;
    std::uint8_t Decimals = 0;
    std::string dataRange;
    std::uint8_t autoGetPre = 1;
    std::uint8_t Havesprt = 0;
    lib::TExp DefaultExp;
    std::uint8_t AllowNull = 0;
    std::uint8_t LogicFormat = 0;
    std::uint8_t DateFormat = 0;
    std::uint8_t IsUnitAdjust = 1;
    std::uint8_t AllowKey = 0;           // input.allowkey
    std::string CodeName;                // input.CodeName
    std::uint8_t CodeIndex = 0;          // input.codeIndex
    std::uint8_t CodeDisplayFormat = 0;  // input.codeDisplayFormat
    std::uint8_t OnlyAcceptLeaf = 0;     // input.onlyAcceptLeaf
    std::uint8_t EnumInput = 0;
    std::vector<std::string> Enums;  // input.enums
    std::string DetailName;
    std::int32_t id = 0;
    std::vector<std::string> Note;
    lib::TExp FormulaExp;
    lib::TExp FloatCellExp;
    lib::TExp ConditionExp;
    std::string SubTreeCode;  // input.SubTreeCode
    std::uint8_t LastSelected = 0;
    std::string QueryText;
    std::string QueryCompiled;
    // The rounding-balance state (AdjustedText is the pending text shown and written back).
    double PendingValue = 0;  // in the larger unit
    bool Settled = true;
    std::uint8_t BoundKind = 0;  // 0 none, 1 lower, 2 upper
    double BoundValue = 0;
    std::int32_t BalanceOrder = 0;
    std::unique_ptr<TLinkObj> Indicator;
    std::uint8_t CanSetZB = 1;
    std::uint8_t swoption = 2;
    std::uint8_t IsDateTime = 0;
    std::uint8_t IsOrderCell = 0;
    std::unique_ptr<TRpOleContainer> OleObject;
    std::uint8_t OLEFormat = 0;
    std::unique_ptr<TCellEditInfo> CellEdit;
    lib::TExpItemList ExpItems;  // built from the compiled formula

private:
    xbase::Field* m_boundField = nullptr;
    std::uint64_t m_boundSerial = 0;  // the Serial of the table m_boundField belongs to
};

}  // namespace qs::api
