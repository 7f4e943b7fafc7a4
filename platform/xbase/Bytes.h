// Little- and big-endian integers in file headers, records and pages.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace qs::xbase {

inline std::uint16_t GetLe16(const unsigned char* p) noexcept { return std::uint16_t(p[0] | p[1] << 8); }

inline std::uint32_t GetLe32(const unsigned char* p) noexcept
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::uint32_t GetBe32(const unsigned char* p) noexcept
{
    return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 |
           std::uint32_t(p[0]) << 24;
}

inline void PutLe16(unsigned char* p, std::uint16_t v) noexcept
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void PutLe32(unsigned char* p, std::uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void PutBe32(unsigned char* p, std::uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Binary fields (I, B, Y, T) hold little-endian values; the engine runs on little-endian machines only.
static_assert(std::endian::native == std::endian::little);

template <class T>
T GetLe(const char* p) noexcept
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void PutLe(char* p, T v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

}  // namespace qs::xbase
