/*
 * Turns doubles and Julian day numbers into 8-byte big-endian keys whose memcmp order follows
 * numeric order, and turns number keys back into doubles.
 */
#include "platform/xbase/CdxKey.h"

#include <bit>
#include <cstdint>

namespace qs::xbase {

std::string NumberKey(double value)
{
    if (value == 0) value = 0;  // -0 sorts as +0
    auto bits = std::bit_cast<std::uint64_t>(value);
    // For example, 1.0 (0x3FF0…) gets its top bit set and becomes 0xBFF0…, which lies above every
    // negative key.
    bits = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
    std::string key(8, '\0');
    for (int i = 0; i < 8; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
    return key;
}

double NumberFromKey(std::string_view key)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8 && i < key.size(); ++i) bits = bits << 8 | static_cast<unsigned char>(key[i]);
    bits = (bits >> 63) ? bits & ~(std::uint64_t(1) << 63) : ~bits;
    return std::bit_cast<double>(bits);
}

std::string DateKey(long julianDay) { return NumberKey(static_cast<double>(julianDay)); }

}  // namespace qs::xbase
