// The value texts the formula evaluator works on, and how an operand text becomes a plain value, a number
// or a logical. Every operand, intermediate result and function result is a text whose first character
// tells its kind: a double quote a text, "#" a date, a digit, "+", "-" or "." a number, "NULL"/"" no value,
// "TRUE"/"FALSE" a logical, "@" an earlier-period reference, a letter a cell reference, the byte 3 an error.
#pragma once

#include <string>
#include <string_view>

namespace qs::formula {

// The error marker: the result of a formula that failed (stored into a cell it shows as "#Err").
inline constexpr char kErrorMarker[] = "\x03";
// The argument separator of an argument text and of the items of a compiled text.
inline constexpr char kItemSeparator = '\x01';
// The not-a-number value of OperandNumber: a reference whose value is not a number. Every arithmetic
// operator and numeric function that meets it gives the error marker.
inline constexpr double kNotANumber = 4294967040.0;

inline bool IsErrorMarker(std::string_view v) { return v.size() == 1 && v[0] == '\x03'; }
inline bool IsNullText(std::string_view v) { return v.empty() || v == "NULL"; }
// "+", "-", "." or a digit first.
bool HasNumericStart(std::string_view v) noexcept;
// The text as a floating-point number ("." as the decimal separator, an exponent allowed, surrounding
// blanks ignored); false when it is not one.
bool ReadNumber(std::string_view v, double& x) noexcept;
// The text between the first and the last character (a quoted value text without its quotes).
std::string Unquote(std::string_view v);
// t between double quotes.
std::string Quote(std::string_view t);

// Where references in operands are resolved: the evaluator's report. Both raise qs::Exception for a
// reference that names no cell, which fails the whole evaluation.
class IOperandResolver {
public:
    virtual ~IOperandResolver() = default;
    // The value of the cell named by ref (A1, R1->B2) as an operand text of the cell's type.
    virtual std::string CellOperand(const std::string& ref) = 0;
    // The earlier-period value of an "@-" reference (@-1A1): unconverted (the stored text) or converted to
    // an operand of the cell's type.
    virtual std::string EarlierPeriodValue(const std::string& ref, bool asOperand) = 0;
};

// The plain value of an operand: quotes stripped, references resolved, "NULL" as "".
std::string OperandValue(IOperandResolver& resolver, const std::string& x);
// The operand as a number: "" and "NULL" give 0, a number text that is no number 0, a reference whose
// value is not a number kNotANumber.
double OperandNumber(IOperandResolver& resolver, const std::string& x);
// "TRUE" or "FALSE": "NULL" and "" are false, any value other than TRUE/FALSE true.
std::string OperandBool(IOperandResolver& resolver, const std::string& x);
// One side of a comparison: references replaced by their operand texts, everything else as it is.
std::string ResolveComparand(IOperandResolver& resolver, const std::string& x);

// The next argument of an argument text (arguments separated by kItemSeparator). Pos starts at 0; past
// the end the argument is "". A separator at Pos is skipped; Pos stops on the separator after the argument.
std::string NextArgument(std::string_view arguments, std::size_t& pos);

// A resolver for texts without references (constants only): every reference raises.
class TNoReferences : public IOperandResolver {
public:
    std::string CellOperand(const std::string& ref) override;
    std::string EarlierPeriodValue(const std::string& ref, bool asOperand) override;
};

}  // namespace qs::formula
