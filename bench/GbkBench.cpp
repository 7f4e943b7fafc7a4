// GBK conversions and text measures on report-like text, with glibc's iconv as the peer for conversion.
#include "platform/encoding/Gbk.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// About 1 MB of UTF-8: field names, codes, numbers and Chinese captions, as in report tables.
std::string MixedText()
{
    const char* pieces[] = {"纳税人识别号", "报表", "A01_",     "12345.67", " ",
                            "应纳税额合计", "Q3",   "中文名称", ","};
    // The fixed seed makes the same text appear on every run, so results are comparable.
    std::mt19937 random(1);
    std::string text;
    while (text.size() < (1 << 20)) text += pieces[random() % std::size(pieces)];
    return text;
}

const std::string& Utf8Text()
{
    static const std::string text = MixedText();
    return text;
}

// The GBK input comes from converting the UTF-8 text, so both directions work on the same content.
const std::string& GbkText()
{
    static const std::string text = qs::enc::Utf8ToGbk(Utf8Text());
    return text;
}

std::string ViaIconv(iconv_t cd, const std::string& in)
{
    // The output buffer is twice the input size. GBK to UTF-8 grows at most 1.5× (two-byte
    // characters become three bytes, ASCII stays one), and UTF-8 to GBK shrinks.
    std::string out(in.size() * 2, '\0');
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    // The call with null buffers resets cd's conversion state, so each conversion starts fresh
    // although the descriptor is reused across iterations.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // outLeft is the unused tail of the buffer; trimming it leaves only what iconv wrote.
    out.resize(out.size() - outLeft);
    return out;
}

void BM_GbkToUtf8(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(qs::enc::GbkToUtf8(GbkText()));
    // Bytes are counted on the input side of the conversion.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(GbkText().size()));
}
BENCHMARK(BM_GbkToUtf8);

void BM_GbkToUtf8_Iconv(benchmark::State& state)
{
    iconv_t cd = iconv_open("UTF-8", "CP936");
    for (auto _ : state) benchmark::DoNotOptimize(ViaIconv(cd, GbkText()));
    iconv_close(cd);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(GbkText().size()));
}
BENCHMARK(BM_GbkToUtf8_Iconv);

void BM_Utf8ToGbk(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(qs::enc::Utf8ToGbk(Utf8Text()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Utf8Text().size()));
}
BENCHMARK(BM_Utf8ToGbk);

void BM_Utf8ToGbk_Iconv(benchmark::State& state)
{
    iconv_t cd = iconv_open("CP936", "UTF-8");
    for (auto _ : state) benchmark::DoNotOptimize(ViaIconv(cd, Utf8Text()));
    iconv_close(cd);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Utf8Text().size()));
}
BENCHMARK(BM_Utf8ToGbk_Iconv);

void BM_GbkWidth(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(qs::enc::GbkWidth(Utf8Text()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Utf8Text().size()));
}
BENCHMARK(BM_GbkWidth);

void BM_AsciiToUtf8(benchmark::State& state)
{
    // A 1 MiB all-ASCII input times the case where every byte stands alone.
    const std::string ascii(1 << 20, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(qs::enc::GbkToUtf8(ascii));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(ascii.size()));
}
BENCHMARK(BM_AsciiToUtf8);

// Sorting keys as string maps and code tables do: short codes and captions.
void BM_SortWithTextLess(benchmark::State& state)
{
    // Arg 0 builds "Item" keys and Arg 1 builds "科目" keys, each followed by a number from 0 to
    // 99999.
    const bool chinese = state.range(0) != 0;
    std::mt19937 random(2);
    std::vector<std::string> keys;
    for (int i = 0; i < 10000; ++i) {
        std::string key = chinese ? "科目" : "Item";
        key += std::to_string(random() % 100000);
        keys.push_back(key);
    }
    for (auto _ : state) {
        // Copying inside the timed loop makes every sort start from the unsorted order; the copy's
        // cost is included.
        std::vector<std::string> sorted = keys;
        std::sort(sorted.begin(), sorted.end(), qs::enc::TextLess());
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortWithTextLess)->Arg(0)->Arg(1);

}  // namespace
