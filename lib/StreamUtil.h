// Free routines over byte streams: copies, counted and NUL-terminated strings, lines and tags, and the
// little-endian fixed-size values of the binary files. Texts are UTF-8 in memory and GBK in the stream;
// the counted-string routines move raw bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "lib/Stream.h"

namespace qs::lib {

static_assert(std::endian::native == std::endian::little, "the binary files are little-endian");

// Copies what the source still yields (32768 bytes a round); returns the bytes copied.
std::int64_t CopyStreamAll(TStream& source, TStream& dest);
// Copies at most count bytes; returns the bytes copied.
std::int64_t CopyStreamBytes(std::int32_t count, TStream& source, TStream& dest);

// Exactly count raw bytes (EReadError when the stream ends earlier); "" for count <= 0.
std::string ReadStreamStr(TStream& stream, int count);
// The first count raw bytes of s (all of s when count <= 0 or too large); returns the bytes written.
int WriteStreamStr(TStream& stream, std::string_view s, int count);

// A text and one byte 0; returns the bytes written. A text is cut at a NUL byte of its own, which the
// reader would otherwise take for the terminator and lose its place in the stream.
int WriteStreamPChar(TStream& stream, std::string_view s);
// Up to a byte 0 (consumed) or the end of the stream; neither is an error.
std::string ReadStreamPChar(TStream& stream);

// A text and CR LF; returns the bytes written.
int WriteStreamLine(TStream& stream, std::string_view s);
// One line up to LF or a byte 0, every CR dropped. "Eof!" when not even one byte is left; eof is set
// (never cleared) when the stream ends before a terminator.
void ReadStreamLineEof(TStream& stream, bool& eof, std::string& line);
std::string ReadStreamLine(TStream& stream);
// Reads lines until one equals line; "Eof" when none does.
void SkipToLine(TStream& stream, std::string_view line);
// The lines before endLine joined by CR LF (endLine consumed); "Eof" when it never comes.
std::string ReadLinesUntil(TStream& stream, std::string_view endLine, bool trimLines);
// Everything before the first tag (tag consumed); "not find <tag>!" at the end.
std::string ReadUntilTag(TStream& stream, std::string_view tag);

// Fixed-size little-endian values. Reading is strict: a value the stream cannot supply in full raises
// EReadError, so that a truncated file is reported instead of read as zeros.
template <class T>
void WriteValue(TStream& stream, T value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    stream.WriteBuffer(&value, sizeof value);
}

template <class T>
T ReadValue(TStream& stream)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    stream.ReadBuffer(&value, sizeof value);
    return value;
}

}  // namespace qs::lib
