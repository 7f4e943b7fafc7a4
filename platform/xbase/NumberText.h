// Number texts of the engine: never locale-dependent, the point is ".".
#pragma once

#include <string>
#include <string_view>

namespace qs::xbase {

// The whole text (blanks around it allowed) read as a decimal number with optional sign, fraction and
// exponent. False when it is not one (also for the empty text).
bool ParseNumber(std::string_view text, double& value) noexcept;

// The leading number of a text, C's atof way: blanks skipped, then as much as reads as a number; 0 when none.
double LeadingNumber(std::string_view text) noexcept;

// The general float format: up to 15 significant digits, no trailing zeros, exponent form ("1E20",
// "1E-5") only for very large or small values.
std::string FormatGeneral(double value);

// The value with exactly `decimals` decimals (0 to 18), rounded half away from zero as xBase rounds; a
// negative value that rounds to zero has no sign.
std::string FixedText(double value, int decimals);

// The value of n decimal digits at pos; -1 when the text is shorter or holds another character there.
int DigitsAt(std::string_view text, std::size_t pos, std::size_t n) noexcept;

// Blanks (and NUL bytes, which some writers leave) trimmed from both ends.
std::string_view TrimBlanks(std::string_view text) noexcept;

}  // namespace qs::xbase
