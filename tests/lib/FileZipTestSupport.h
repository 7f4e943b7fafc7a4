// Helpers of the archive tests: a folder as a map of its content, bytes that zlib cannot shrink much,
// "zipfile" archives assembled by hand, and progress reporters that record and cancel.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/Progress.h"

namespace qs::lib::ziptest {

// Every file below root by its path relative to root ("/" separators) with its bytes; folders map to
// "<dir>".
inline std::map<std::string, std::string> TreeOf(const std::filesystem::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(entry.path(), root).generic_string();
        if (entry.is_directory()) {
            tree[relative] = "<dir>";
        } else {
            std::string bytes(static_cast<std::size_t>(entry.file_size()), '\0');
            std::FILE* f = std::fopen(entry.path().c_str(), "rb");
            const std::size_t got = f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
            if (f) std::fclose(f);
            bytes.resize(got);
            tree[relative] = bytes;
        }
    }
    return tree;
}

// Pseudo-random bytes (a fixed linear congruential sequence), so that the compressed form is about as
// long as the data and spans several of the compressor's buffers.
inline std::string NoiseBytes(std::size_t n, std::uint32_t seed = 1)
{
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// zlib's one-shot compression, independent of the program's streams.
inline std::string Deflate(const std::string& plain)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
             static_cast<uLong>(plain.size()));
    packed.resize(size);
    return packed;
}

inline std::string Inflate(const std::string& packed)
{
    z_stream z{};
    inflateInit(&z);
    std::string plain;
    char buffer[4096];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        plain.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? plain : "<damaged>";
}

inline std::string Int32Bytes(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// One entry as the "zipfile" archive lays it out: name, NUL, the two sizes, the data.
struct THandEntry {
    std::string gbkName;
    std::int32_t size1;
    std::int32_t size2;
    std::string data;
};

// magic + NUL, then one zlib stream of: comment NUL, info NUL, the entries.
inline std::string HandMadeArchive(const std::vector<THandEntry>& entries, const std::string& info = "size=0")
{
    std::string plain = std::string("hand made") + '\0' + info + '\0';
    for (const THandEntry& e : entries)
        plain += e.gbkName + '\0' + Int32Bytes(e.size1) + Int32Bytes(e.size2) + e.data;
    return std::string("zipfile{ID:#%$^&@(!*}") + '\0' + Deflate(plain);
}

// The window kit's progress base, recording the steps and asking for a cancel once `cancelAfter` bytes
// have been stepped (never when it is 0).
class TRecordingProgress : public TProgress {
public:
    explicit TRecordingProgress(int cancelAfter = 0) : m_cancelAfter(cancelAfter) {}
    void SetRange(int min, int max, int step) override
    {
        ranges.push_back({min, max});
        TProgress::SetRange(min, max, step);
    }
    void SetTexts(int index, const std::string& text) override
    {
        texts.push_back(std::to_string(index) + ":" + text);
    }
    void AddLogLine(const std::string& text) override { log.push_back(text); }
    void StepBy(int n) override
    {
        steps.push_back(n);
        stepped += n;
        if (m_cancelAfter > 0 && stepped >= m_cancelAfter) RequestCancel();
    }

    std::vector<std::pair<int, int>> ranges;
    std::vector<std::string> texts;
    std::vector<std::string> log;
    std::vector<int> steps;
    long long stepped = 0;

private:
    int m_cancelAfter;
};

}  // namespace qs::lib::ziptest
