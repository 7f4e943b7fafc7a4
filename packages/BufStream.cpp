/*
 * Serves reads from a block filled by one large read of the wrapped stream and keeps its own
 * logical position, which trails the wrapped stream's by the unread part of the block. Writes and
 * size queries go straight through. Seeks that move and size changes drop the block and
 * resynchronise the position.
 */
#include "packages/BufStream.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace qs::packages {

TBufStream::TBufStream(lib::TStream& wrapped) : m_wrapped(wrapped)
{
    SetBufferSize(kDefaultBufferSize);
    m_position = m_wrapped.Position();
}

void TBufStream::SetBufferSize(std::int32_t size)
{
    m_buffer.reset();
    m_index = m_filled = 0;
    // A size below 1 becomes 1, so Refill always asks for at least one byte.
    m_bufferSize = std::max<std::int32_t>(size, 1);
    // Not zeroed: only bytes read into it are ever handed out, and clearing 4 MiB per file costs more than
    // reading a small package.
    m_buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(m_bufferSize));
}

bool TBufStream::Refill()
{
    m_index = m_filled = 0;
    const std::size_t got = m_wrapped.Read(m_buffer.get(), static_cast<std::size_t>(m_bufferSize));
    m_filled = static_cast<std::int32_t>(got);
    return got > 0;
}

std::size_t TBufStream::Read(void* buffer, std::size_t count)
{
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // A false Refill means the wrapped stream is exhausted, and the bytes read so far are
        // returned, possibly fewer than count.
        if (m_index == m_filled && !Refill()) break;
        const std::size_t take = std::min(count - done, static_cast<std::size_t>(m_filled - m_index));
        std::memcpy(out + done, m_buffer.get() + m_index, take);
        m_index += static_cast<std::int32_t>(take);
        m_position += static_cast<std::int64_t>(take);
        done += take;
    }
    return done;
}

std::size_t TBufStream::Write(const void* buffer, std::size_t count)
{
    return m_wrapped.Write(buffer, count);
}

std::int64_t TBufStream::Seek(std::int64_t offset, lib::SeekOrigin origin)
{
    // Position queries return without touching the wrapped stream or the block.
    if (offset == 0) {
        switch (origin) {
        case lib::SeekOrigin::Begin: return 0;
        case lib::SeekOrigin::Current: return m_position;
        case lib::SeekOrigin::End: return m_wrapped.Size();
        }
    }
    // The wrapped stream is first put back at the logical position, since it stands ahead by the
    // buffered bytes, so a Current seek counts from where the reader really is: logical position
    // 100 and offset 10 give 110.
    m_wrapped.Seek(m_position, lib::SeekOrigin::Begin);
    m_position = m_wrapped.Seek(offset, origin);
    m_index = m_filled = 0;
    return m_position;
}

void TBufStream::SetSize(std::int64_t size)
{
    m_wrapped.SetSize(size);
    m_index = m_filled = 0;
    m_position = m_wrapped.Position();
}

}  // namespace qs::packages
