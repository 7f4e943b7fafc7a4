/*
 * Maps the aggregate names of group-definition cells to indexes 0..8 and back, reads and writes
 * the "method" option of a cell's option text, and strips a text's first and last whole UTF-8
 * characters.
 */
#include "share/api/report/GroupDef.h"

#include "lib/OptionText.h"

#include <cstdint>
#include <iterator>

namespace qs::api {

namespace {
constexpr const char* kAggregates[] = {"求和",   "平均值", "计数",   "最大值", "最小值",
                                       "平均差", "方差",   "标准差", "百分比"};
}

// A linear search; an unrecognised name gives 0, so it reads as "求和".
int AggregateIndex(std::string_view name)
{
    for (int i = 0; i < static_cast<int>(std::size(kAggregates)); ++i)
        if (name == kAggregates[i]) return i;
    return 0;
}

const char* AggregateName(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(kAggregates)) ? kAggregates[index] : nullptr;
}

// A negative value or one above 8 falls back to 0, so the result is always an index that
// AggregateName accepts.
int ReadGroupMethod(std::string_view optionText)
{
    std::int32_t method = 0;
    if (!lib::FindListOptionInt(optionText, "method", method) || method < 0 || method > 8) return 0;
    return method;
}

void WriteGroupMethod(int method, std::string& optionText)
{
    lib::SetListOptionInt(optionText, "method", method);
}

std::string StripOuterChars(std::string_view text)
{
    // Whole characters: a UTF-8 sequence starts at every byte that is not a continuation byte.
    const auto isStart = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t chars = 0;
    for (char c : text) chars += isStart(c);
    if (chars < 3) return {};
    std::size_t begin = 1;
    while (begin < text.size() && !isStart(text[begin])) ++begin;
    std::size_t end = text.size() - 1;
    while (end > 0 && !isStart(text[end])) --end;
    // For "《表》" (nine bytes, three characters), begin skips ahead to byte 3 and end backs up to
    // byte 6, giving "表".
    return std::string(text.substr(begin, end - begin));
}

}  // namespace qs::api
