// Index key forms: numbers and dates as 8 bytes that sort with memcmp.
#pragma once

#include <string>
#include <string_view>

namespace qs::xbase {

// The 8-byte key of a number: the IEEE double big-endian, the sign bit flipped for values >= 0 and every
// bit inverted for negative values (so -0 and +0 give the same key).
std::string NumberKey(double value);
double NumberFromKey(std::string_view key);

// The key of a date: the number key of its Julian day number (0 for an empty date).
std::string DateKey(long julianDay);

}  // namespace qs::xbase
