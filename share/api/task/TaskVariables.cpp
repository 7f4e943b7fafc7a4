// Head-cell variables: what replaces "%name%" in the text of a head cell.
#include "share/api/task/Task.h"

#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpRecord.h"

#include <array>
#include <charconv>
#include <map>

namespace qs::api {

namespace {

// Without an App instance, sheet mode counts as off and the information table is consulted.
bool SheetMode() { return App::Exists() && CalcSwitches().SheetModeFlag; }

constexpr std::array<const char*, 10> kDigits = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

// 1 to 99 as Chinese numerals: 十, 十一, 二十, 二十一 ...
std::string ChineseNumber(int n)
{
    // The tens digit is written only above 1: 10 gives 十, 15 gives 十五 and 21 gives 二十一; 0 gives
    // empty text.
    const int tens = n / 10, ones = n % 10;
    std::string text;
    if (tens > 1) text = kDigits[static_cast<std::size_t>(tens)];
    if (tens > 0) text += "十";
    if (ones > 0) text += kDigits[static_cast<std::size_t>(ones)];
    return text;
}

// The number of two period characters within [1, max]; 0 when they are no such number.
int PieceNumber(std::string_view piece, int max)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    // The whole piece must be a number: "07" gives 7, while " 7", "7a", or 13 with max 12 give 0.
    if (ec != std::errc() || end != piece.data() + piece.size() || n < 1 || n > max) return 0;
    return n;
}

// The piece as given (lower case requested), else as a Chinese numeral; '' for no number in range.
std::string NumberPiece(std::string_view piece, int max, bool lower)
{
    // Lower case returns the piece unchecked, so "03" stays "03"; upper case validates the piece
    // and spells it out.
    if (lower) return std::string(piece);
    const int n = PieceNumber(piece, max);
    return n ? ChineseNumber(n) : std::string();
}

// The variable that "T1", "T2" and "T3" stand for under a period type; '' for none.
std::string PeriodPartVariable(int bbqType, char part)
{
    using namespace lib;
    // T1 is the year for every type but year-week, and year and year-week types have no T2 or T3.
    // T3 for month, quarter or half-year types falls to the default and stays unresolved.
    if (part == '1') return bbqType == bkYearWeek ? "" : "YEAR";
    if (bbqType == bkYear || bbqType == bkYearWeek) return {};
    if (part == '2') {
        if (bbqType == bkQuarter) return "JIDU";
        if (bbqType == bkHalfYear) return "HALFYEAR";
        return "MONTH";
    }
    switch (bbqType) {
    case bkHalfMonth: return "HALFMONTH";
    case bkTenDays: return "XUN";
    case bkWeek: return "WEEK";
    case bkDay: return "DAY";
    case bkFiveDays: return "5DAY";
    default: return {};
    }
}

bool HasMonth(int t)
{
    using namespace lib;
    return t == bkMonth || t == bkHalfMonth || t == bkTenDays || t == bkWeek || t == bkDay || t == bkFiveDays;
}

}  // namespace

std::string TTask::ResolveHeadVariable(TMainCell* mainCell, const std::string& name)
{
    // A cell of the information report named like the variable comes first: a data cell gives its
    // formatted value, and any other main cell gives its text.
    if (TReport* xxb = GetXxbReport(); xxb && !name.empty()) {
        TCell* cell = xxb->FindCell(name);
        if (TMainCell* found = cell ? cell->MainCell() : nullptr) {
            if (TDataCell* data = found->GetDataCell()) return data->FormatValue(data->GetValue());
            return found->Text;
        }
    }
    // Next, a calculation item of that name is evaluated over the information report. The first
    // character of its compiled text goes to FormatCalcResult, so empty compiled text gives "".
    if (const int index = IndexOfCalcItem(name); index >= 0) {
        const std::string& compiled = CalcItems[static_cast<std::size_t>(index)].Compiled;
        TReport* xxb = GetXxbReport();
        if (!xxb || compiled.empty()) return {};
        return FormatCalcResult(*xxb, compiled[0], 2, EvaluateCompiled(*xxb, compiled));
    }
    return ResolveSystemVariable(mainCell, name);
}

std::string TTask::ResolveSystemVariable(TMainCell* mainCell, const std::string& given)
{
    std::string name = given;
    // A name wrapped in '%' is unwrapped: "%year%" becomes "year".
    if (name.size() > 2 && name.front() == '%') name = name.substr(1, name.size() - 2);
    std::string var = enc::AsciiUpper(name);
    // lower is true when the name held lower-case ASCII letters; below, it selects plain digits
    // instead of Chinese numerals.
    const bool lower = var != name;
    // DM, DWDM and ID are aliases of USERID, and MC, DWMC and NAME are aliases of USERNAME; in a
    // numbered-period task every other name resolves to the period.
    if (var == "DM" || var == "DWDM" || var == "ID")
        var = "USERID";
    else if (var == "MC" || var == "DWMC" || var == "NAME")
        var = "USERNAME";
    else if (BbqType == lib::bkNumbered && var != "USERID" && var != "USERNAME")
        var = "BBQ";
    else if (var == "T1" || var == "T2" || var == "T3") {
        const std::string part = PeriodPartVariable(BbqType, var[1]);
        if (!part.empty()) var = part;
    }

    // The current unit and period: the task's in sheet mode, else the information table's current record
    // (the task's while that table has none).
    xbase::Table* table = SheetMode() ? nullptr : XxbTable();
    if (table && table->Eof()) table = nullptr;
    const auto period = [&] { return table ? RecGetBbq(*table) : CurrentBbq; };

    if (var == "USERID") return table ? RecGetUserid(*table) : CurrentUserid;
    if (var == "USERNAME") return table ? RecGetUsername(*table) : GetUserNameCellText();
    if (var == "BBQ") {
        std::string bbq = period();
        // A single leading zero is dropped: "05" gives "5".
        if (!bbq.empty() && bbq.front() == '0') bbq.erase(0, 1);
        return bbq;
    }
    if (var == "ABBQ") return mainCell ? lib::GetOpt(mainCell->Props, "ABBQ") : std::string();

    static const std::map<std::string, int, std::less<>> kPeriodVariables = {
        {"YEAR", 0}, {"HALFYEAR", 1}, {"JIDU", 2}, {"MONTH", 3}, {"HALFMONTH", 4},
        {"XUN", 5},  {"WEEK", 6},     {"DAY", 7},  {"5DAY", 8}};
    const auto known = kPeriodVariables.find(var);
    // Unknown names come back in their original case wrapped in '%', so the head cell shows them
    // unchanged.
    if (known == kPeriodVariables.end()) return "%" + name + "%";

    // The period is padded to 8 characters and split into 4 year characters, 2 middle characters
    // (month, quarter or half-year) and 2 sub characters.
    const std::string p = enc::GbkPadRight(period(), 8);
    const std::string_view year = std::string_view(p).substr(0, 4);
    const std::string_view mid = std::string_view(p).substr(4, 2);
    const std::string_view sub = std::string_view(p).substr(6, 2);
    using namespace lib;
    switch (known->second) {
    case 0: {
        if (BbqType == bkNumbered) return {};
        std::string text;
        // Each year digit maps to its kDigits numeral, or stays a digit in lower case; any
        // non-digit among the four gives empty text.
        for (const char c : year) {
            if (c < '0' || c > '9') return {};
            text += lower ? std::string(1, c) : kDigits[static_cast<std::size_t>(c - '0')];
        }
        return text;
    }
    case 1:
        if (BbqType != bkHalfYear) return {};
        // Anything other than "01" counts as the second half.
        return mid == "01" ? texts::kFirstHalf : texts::kSecondHalf;
    case 2: return BbqType == bkQuarter ? NumberPiece(mid, 4, lower) : std::string();
    case 3: return HasMonth(BbqType) ? NumberPiece(mid, 12, lower) : std::string();
    case 4:
        if (BbqType != bkHalfMonth) return {};
        return sub == "01" ? texts::kFirstHalf : texts::kSecondHalf;
    case 5:
        if (BbqType != bkTenDays) return {};
        // "01" gives the first part, "02" the middle part, and any other value the last part.
        return sub == "01" ? texts::kFirstHalf : sub == "02" ? texts::kMiddleThird : texts::kSecondHalf;
    case 6: return BbqType == bkWeek ? NumberPiece(sub, 5, lower) : std::string();
    case 7: return BbqType == bkDay ? NumberPiece(sub, 31, lower) : std::string();
    default: {
        // Five-day spans are numbered 1 to 6 and pick kFiveDaySpans[n - 1]; anything else gives
        // empty text.
        const int n = BbqType == bkFiveDays ? PieceNumber(sub, 6) : 0;
        return n ? texts::kFiveDaySpans[n - 1] : std::string();
    }
    }
}

}  // namespace qs::api
