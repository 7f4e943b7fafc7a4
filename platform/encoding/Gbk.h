// GBK (code page 936, as Windows defines it) <-> UTF-8, and the text measures that count GBK bytes.
//
// Strings in memory are UTF-8; GBK is what lies on disk and on the wire. The conversion is lossless for
// any byte string: GBK -> UTF-8 -> GBK gives back the same bytes, also for bytes that are not valid GBK
// (each such byte becomes the private-use character U+F700 + byte, which converts back to that byte).
// A byte counts as part of a double-byte character only when it and the next byte form a mapped pair
// (lead 0x81-0xFE, trail 0x40-0xFE except 0x7F); every other byte is a character of its own. The
// user-defined areas map to U+E000..U+E765 as on Windows; 0x80 is the euro sign.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qs::enc {

// GBK bytes to UTF-8.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK bytes. A character that GBK cannot hold becomes '?'; bytes that are not valid UTF-8 are
// passed through unchanged. U+F780..U+F7FF become the single bytes 0x80..0xFF.
std::string Utf8ToGbk(std::string_view utf8);

// True when every byte is below 0x80 (both encodings agree on such text).
bool IsAscii(std::string_view text) noexcept;

// The number of GBK bytes of a UTF-8 text (the size of Utf8ToGbk's result, without building it).
std::size_t GbkWidth(std::string_view utf8);

// The longest head of a UTF-8 text whose GBK form has at most maxBytes bytes, never splitting a character.
std::string GbkCut(std::string_view utf8, std::size_t maxBytes);

// Cut to width GBK bytes on whole characters, then pad with `pad` (on the right or on the left) to exactly
// width bytes. When a double-byte character does not fit at the end, the gap is padded. pad is an ASCII
// character. The result is UTF-8 whose GBK form has exactly width bytes.
std::string GbkPadRight(std::string_view utf8, std::size_t width, char pad = ' ');
std::string GbkPadLeft(std::string_view utf8, std::size_t width, char pad = ' ');

// The same measures on raw GBK byte strings (fixed-width records already in GBK): how many of the first
// maxBytes bytes to keep so that no double-byte character is split.
std::size_t GbkCutLength(std::string_view gbk, std::size_t maxBytes) noexcept;  // bytes to keep

// The length (1 or 2) of the character that starts at gbk[pos] (pos < gbk.size()), for walking raw GBK
// character by character; pos must be the start of a character (walk from 0).
std::size_t GbkCharLength(std::string_view gbk, std::size_t pos) noexcept;

// The program's one text comparison: GBK byte order after folding ASCII letters to lower case.
// Chinese sorts by pinyin for the common characters; "_" sorts before letters. Returns <0, 0, >0.
int CompareText(std::string_view utf8a, std::string_view utf8b);
inline bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// The same comparison on raw GBK byte strings (trail bytes that look like letters are not folded).
int CompareGbkText(std::string_view gbkA, std::string_view gbkB) noexcept;

// ASCII-only case changes of UTF-8 text (bytes of other characters are never touched).
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);

// Ordering for maps and sorts that use CompareText.
struct TextLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

}  // namespace qs::enc
