// A read buffer in front of another stream. Package lines are read a byte at a time and the zlib reader
// asks its source for the position at every read; both turn into one read of the file per buffer.
#pragma once

#include "lib/Stream.h"

#include <cstdint>
#include <memory>

namespace qs::packages {

class TBufStream : public lib::TStream {
public:
    static constexpr std::int32_t kDefaultBufferSize = 4194304;

    // The wrapped stream is not owned; it must outlive this one.
    explicit TBufStream(lib::TStream& wrapped);
    ~TBufStream() override = default;

    std::size_t Read(void* buffer, std::size_t count) override;
    // Passes straight to the wrapped stream; the buffer is not touched.
    std::size_t Write(const void* buffer, std::size_t count) override;
    // A move empties the buffer; asking for a position (offset 0) keeps it.
    std::int64_t Seek(std::int64_t offset, lib::SeekOrigin origin) override;
    std::int64_t Size() override { return m_wrapped.Size(); }
    void SetSize(std::int64_t size) override;

    void SetBufferSize(std::int32_t size);

private:
    bool Refill();

    std::int64_t m_position = 0;
    std::unique_ptr<char[]> m_buffer;
    std::int32_t m_bufferSize = 0;
    std::int32_t m_index = 0;
    std::int32_t m_filled = 0;
    lib::TStream& m_wrapped;
};

}  // namespace qs::packages
