// The rules of key tax-source tasks that need no task: which source a package comes from, the source
// masks of units, merge cells, and the short names of bureaus.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qs::packages {

// The sources of a package by the end of its file name: foreign "W.QYD", national "G.QYD", local "D.QYD".
struct TPackageSource {
    bool Foreign = false, National = false, Local = false;
    bool Any() const noexcept { return Foreign || National || Local; }
};
TPackageSource PackageSourceOf(std::string_view fileName);
// The package's mask: "100", "010", "001", or "111" without a source.
std::string PackageMaskText(const TPackageSource& source);

// A mask text as bits: trimmed, padded on the left with "0" to 8 characters (a longer text keeps its last
// 8), character k from the left setting bit 7-k; firstOnly stops after the first "1".
std::uint8_t MaskToBits(std::string_view mask, bool firstOnly = false);
// Bits as a mask text of width characters (at most 8): "1" at position width-1-i for every set bit i.
std::string BitsToMask(std::uint8_t bits, int width);

// Two merge-cell values combined: an empty one takes the other; two of two characters give "1" where
// either has "1"; a result "11" becomes "1A" when the source's first character is "1", else "A1" when its
// second is.
std::string CombineMergeCells(std::string_view stored, std::string_view source);

// A bureau's name cut after the first of "市", "省", "自治区" (tried in this order) that it holds.
std::string ShortBureauName(std::string_view name);

}  // namespace qs::packages
