// Runtime-library routines that the model's readers share: trimming, the strict integer conversion that
// raises the platform's message, and the lines of a text file as a string list reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

// Without the leading and trailing bytes up to the blank (control characters included).
std::string Trim(std::string_view s);

// The integer conversion of TStringMap (decimal, or hexadecimal after "$", "x" or "0x"); raises
// "'<text>' is not a valid integer value" when the text is no integer.
std::int32_t StrToInt(std::string_view s);

// Lines as a string list cuts them: at CR LF, LF or CR; a line break at the end adds no empty line.
std::vector<std::string> SplitTextLines(std::string_view text);
// The lines of a GBK text file, as UTF-8; raises the stream's file-open error when it cannot be read.
std::vector<std::string> LoadTextLines(const std::string& fileName);

}  // namespace qs::lib
