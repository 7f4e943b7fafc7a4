/*
 * Rules of key tax-source tasks that need no task state. They cover the package's source from its
 * file-name ending, conversion between mask texts and bits, merging of two merge-cell values, and
 * shortening of bureau names.
 */
#include "packages/TaxSource.h"

#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"

#include <algorithm>

namespace qs::packages {

TPackageSource PackageSourceOf(std::string_view fileName)
{
    const std::string name = enc::AsciiUpper(fileName);
    TPackageSource source;
    // Matching is on the upper-cased name, so "abcw.qyd" counts as foreign. At most one ending can
    // match.
    source.Foreign = name.ends_with("W.QYD");
    source.National = name.ends_with("G.QYD");
    source.Local = name.ends_with("D.QYD");
    return source;
}

std::string PackageMaskText(const TPackageSource& source)
{
    if (source.Foreign) return "100";
    if (source.National) return "010";
    if (source.Local) return "001";
    return "111";
}

std::uint8_t MaskToBits(std::string_view mask, bool firstOnly)
{
    std::string text = lib::Trim(mask);
    if (text.size() > 8) text = text.substr(text.size() - 8);
    // Example: "  101 " becomes "00000101", giving bits 0x05. With firstOnly, "0110" becomes
    // "00000110" and gives 0x04.
    text.insert(0, 8 - text.size(), '0');
    std::uint8_t bits = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        if (text[k] != '1') continue;
        bits = static_cast<std::uint8_t>(bits | (1u << (7 - k)));
        if (firstOnly) break;
    }
    return bits;
}

std::string BitsToMask(std::uint8_t bits, int width)
{
    // Set bits at or above width are left out: BitsToMask(0x0D, 3) gives "101".
    width = std::clamp(width, 0, 8);
    std::string mask(static_cast<std::size_t>(width), '0');
    for (int i = 0; i < width; ++i)
        if (bits & (1u << i)) mask[static_cast<std::size_t>(width - 1 - i)] = '1';
    return mask;
}

std::string CombineMergeCells(std::string_view stored, std::string_view source)
{
    if (stored.empty()) return std::string(source);
    if (source.empty()) return std::string(stored);
    // When either value is not exactly two characters long, stored is kept as it is.
    if (stored.size() != 2 || source.size() != 2) return std::string(stored);
    std::string combined = "00";
    for (std::size_t i = 0; i < 2; ++i)
        if (stored[i] == '1' || source[i] == '1') combined[i] = '1';
    // Example: stored "10" with source "01" gives "11", and since the source's second character is
    // "1" the result is "A1". Stored "11" with source "00" stays "11".
    if (combined == "11") {
        if (source[0] == '1')
            combined = "1A";
        else if (source[1] == '1')
            combined = "A1";
    }
    return combined;
}

std::string ShortBureauName(std::string_view name)
{
    // The words are tried in this list's order, not by position. So "X省Y市Z" is cut after "市",
    // giving "X省Y市".
    for (const std::string_view word :
         {std::string_view("市"), std::string_view("省"), std::string_view("自治区")})
        if (const std::size_t at = name.find(word); at != std::string_view::npos)
            return std::string(name.substr(0, at + word.size()));
    return std::string(name);
}

}  // namespace qs::packages
