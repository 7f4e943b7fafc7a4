// zlib (deflate in the zlib wrapper) over the byte streams: a compression stream that writes to an
// underlying stream and a decompression stream that reads from one. Both leave the underlying stream
// to its owner.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/Stream.h"

namespace qs::lib {

// Write-only. The compressed data is complete only after Finish (done by the destructor when not done
// before, where a failure can no longer be reported).
class TCompressionStream : public TStream {
public:
    explicit TCompressionStream(TStream& dest);
    ~TCompressionStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    // Only the current position (the bytes taken so far) can be asked for.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return m_taken; }
    void SetSize(std::int64_t size) override;

    // Writes the rest of the compressed data and its end; nothing may be written afterwards.
    void Finish();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
    TStream& m_dest;
    std::int64_t m_taken = 0;
    bool m_finished = false;
};

// Read-only. Read returns 0 only at the end of the compressed data; compressed data that is damaged or
// ends early raises EDamagedData, so that a truncated archive is never taken for a short one.
class TDecompressionStream : public TStream {
public:
    explicit TDecompressionStream(TStream& source);
    ~TDecompressionStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    // Unknown before the end: -1.
    std::int64_t Size() override { return -1; }
    void SetSize(std::int64_t size) override;

    // True once the end of the compressed data was read.
    bool Ended() const noexcept { return m_ended; }

private:
    struct TState;
    std::unique_ptr<TState> m_state;
    TStream& m_source;
    std::int64_t m_given = 0;
    bool m_ended = false;
};

class EDamagedData : public EStreamError {
public:
    using EStreamError::EStreamError;
};

}  // namespace qs::lib
