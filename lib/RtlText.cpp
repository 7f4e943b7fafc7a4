/*
 * Text helpers for the model's readers. StrToInt turns a failed TryStrToInt into the platform
 * Exception, with the offending text placed between two message pieces. LoadTextLines reads the
 * file's bytes, converts them from GBK to UTF-8 and then cuts them with SplitTextLines.
 */
#include "lib/RtlText.h"

#include "lib/NumberText.h"
#include "lib/Stream.h"
#include "lib/Texts.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::int32_t StrToInt(std::string_view s)
{
    std::int32_t value = 0;
    if (!TryStrToInt(s, value))
        throw Exception(std::string(texts::kNotValidIntegerBefore) + std::string(s) +
                        texts::kNotValidIntegerAfter);
    return value;
}

std::vector<std::string> SplitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(pos, end - pos));
        // A CR LF pair counts as one break: for "a\r\nb", end moves from 1 to 2 and the next line
        // starts at 3. For "a\n", pos reaches the size and the loop stops, so no empty last line
        // is added.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        pos = end + 1;
    }
    return lines;
}

std::vector<std::string> LoadTextLines(const std::string& fileName)
{
    return SplitTextLines(enc::GbkToUtf8(ReadFileToString(fileName)));
}

}  // namespace qs::lib
