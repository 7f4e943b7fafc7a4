// GBK (code page 936, as Windows defines it) <-> UTF-8, and the text measures that count GBK bytes.
//
// Strings in memory are UTF-8; GBK is what lies on disk and on the wire. The conversion is lossless for
// any byte string: GBK -> UTF-8 -> GBK gives back the same bytes, also for bytes that are not valid GBK
// (each such byte becomes the private-use character U+F700 + byte, which converts back to that byte).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qs::enc {

// GBK bytes to UTF-8.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK bytes. A character that GBK cannot hold becomes '?'; bytes that are not valid UTF-8 are
// passed through unchanged.
std::string Utf8ToGbk(std::string_view utf8);

// True when every byte is below 0x80 (both encodings agree on such text).
bool IsAscii(std::string_view text) noexcept;

// The number of GBK bytes of a UTF-8 text.
std::size_t GbkWidth(std::string_view utf8);

// The longest head of a UTF-8 text whose GBK form has at most maxBytes bytes, never splitting a character.
std::string GbkCut(std::string_view utf8, std::size_t maxBytes);

// Cut to width GBK bytes on whole characters, then pad with `pad` (on the right or on the left) to exactly
// width bytes. When a double-byte character does not fit at the end, the gap is padded.
std::string GbkPadRight(std::string_view utf8, std::size_t width, char pad = ' ');
std::string GbkPadLeft(std::string_view utf8, std::size_t width, char pad = ' ');

// The same measures on raw GBK byte strings (fixed-width records already in GBK).
std::size_t GbkCutLength(std::string_view gbk, std::size_t maxBytes) noexcept;  // bytes to keep

// The program's one text comparison: GBK byte order after folding ASCII letters to lower case.
// Chinese sorts by pinyin for the common characters; "_" sorts before letters. Returns <0, 0, >0.
int CompareText(std::string_view utf8a, std::string_view utf8b);
inline bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// The same comparison on raw GBK byte strings.
int CompareGbkText(std::string_view gbkA, std::string_view gbkB) noexcept;

// ASCII-only case changes (the GBK bytes of Chinese text are never touched).
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);

// Ordering for maps and sorts that use CompareText.
struct TextLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

}  // namespace qs::enc
