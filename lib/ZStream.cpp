/*
 * Wraps zlib deflate and inflate as one-way TStreams. TCompressionStream compresses what is
 * written to it into the destination stream through a 64 KiB output buffer, and Finish (or the
 * destructor) writes the stream end. TDecompressionStream refills a 64 KiB input buffer from the
 * source as inflate needs it and hands out the decompressed bytes. Neither stream seeks: Seek(0,
 * Current) reports the count of uncompressed bytes taken or given, and every other Seek or SetSize
 * throws.
 */
#include "lib/ZStream.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "lib/Texts.h"

namespace qs::lib {

namespace {

constexpr std::size_t kBufferSize = 65536;

// zlib counts in 32-bit units: larger requests are served in parts.
constexpr std::size_t kMaxChunk = 1u << 30;

}  // namespace

struct TCompressionStream::TState {
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream z{};
    std::vector<Bytef> out = std::vector<Bytef>(kBufferSize);
};

TCompressionStream::TCompressionStream(TStream& dest) : m_state(std::make_unique<TState>()), m_dest(dest)
{
    if (deflateInit(&m_state->z, Z_DEFAULT_COMPRESSION) != Z_OK) throw EStreamError(texts::kZlibInitFailed);
}

TCompressionStream::~TCompressionStream()
{
    if (!m_finished) {
        try {
            Finish();
        } catch (...) {
            // Nothing can be reported from here; the caller who needs to know calls Finish.
        }
    }
    // Runs whether or not Finish succeeded and releases zlib's memory.
    deflateEnd(&m_state->z);
}

std::size_t TCompressionStream::Read(void*, std::size_t) { throw EStreamError(texts::kZlibWriteOnly); }

std::size_t TCompressionStream::Write(const void* buffer, std::size_t count)
{
    if (m_finished) throw EWriteError();
    z_stream& z = m_state->z;
    const Bytef* in = static_cast<const Bytef*>(buffer);
    std::size_t left = count;
    while (left > 0) {
        const std::size_t chunk = std::min(left, kMaxChunk);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(chunk);
        // Each pass empties the output buffer into the destination until the whole part is
        // consumed, and a pass that produced nothing writes zero bytes. Example: a 3 GiB write
        // goes to zlib as three 1 GiB parts.
        while (z.avail_in > 0) {
            z.next_out = m_state->out.data();
            z.avail_out = static_cast<uInt>(m_state->out.size());
            if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR) throw EStreamError(texts::kZlibCompressFailed);
            m_dest.WriteBuffer(m_state->out.data(), m_state->out.size() - z.avail_out);
        }
        in += chunk;
        left -= chunk;
    }
    // Counts uncompressed bytes, which is the position Seek reports.
    m_taken += static_cast<std::int64_t>(count);
    return count;
}

void TCompressionStream::Finish()
{
    if (m_finished) return;
    // Set before the work, so a Finish that throws is not retried by the destructor, and later
    // Writes raise EWriteError.
    m_finished = true;
    z_stream& z = m_state->z;
    z.next_in = nullptr;
    z.avail_in = 0;
    int rc = Z_OK;
    // Z_FINISH is repeated with a fresh buffer until zlib reports the stream end, since the
    // remaining output can need more than one buffer.
    while (rc != Z_STREAM_END) {
        z.next_out = m_state->out.data();
        z.avail_out = static_cast<uInt>(m_state->out.size());
        rc = deflate(&z, Z_FINISH);
        if (rc == Z_STREAM_ERROR) throw EStreamError(texts::kZlibCompressFailed);
        m_dest.WriteBuffer(m_state->out.data(), m_state->out.size() - z.avail_out);
    }
}

std::int64_t TCompressionStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    if (offset == 0 && origin == SeekOrigin::Current) return m_taken;
    throw EStreamError(texts::kZlibNoSeek);
}

void TCompressionStream::SetSize(std::int64_t) { throw EStreamError(texts::kZlibNoSeek); }

struct TDecompressionStream::TState {
    z_stream z{};
    std::vector<Bytef> in = std::vector<Bytef>(kBufferSize);
};

TDecompressionStream::TDecompressionStream(TStream& source)
    : m_state(std::make_unique<TState>()), m_source(source)
{
    if (inflateInit(&m_state->z) != Z_OK) throw EStreamError(texts::kZlibInitFailed);
}

TDecompressionStream::~TDecompressionStream() { inflateEnd(&m_state->z); }

std::size_t TDecompressionStream::Read(void* buffer, std::size_t count)
{
    z_stream& z = m_state->z;
    Bytef* out = static_cast<Bytef*>(buffer);
    std::size_t done = 0;
    // Once the stream end is reached, every further Read returns 0.
    while (done < count && !m_ended) {
        if (z.avail_in == 0) {
            // Reads up to a full buffer, so bytes that follow the end of the compressed data may
            // be taken from the source and left unused.
            const std::size_t got = m_source.Read(m_state->in.data(), m_state->in.size());
            // The source ran dry before inflate reached the stream end.
            if (got == 0) throw EDamagedData(texts::kArchiveTruncated);
            z.next_in = m_state->in.data();
            z.avail_in = static_cast<uInt>(got);
        }
        const std::size_t chunk = std::min(count - done, kMaxChunk);
        const uInt inBefore = z.avail_in;
        z.next_out = out + done;
        z.avail_out = static_cast<uInt>(chunk);
        const int rc = inflate(&z, Z_NO_FLUSH);
        done += chunk - z.avail_out;
        if (rc == Z_STREAM_END) m_ended = true;
        // Z_BUF_ERROR with input left and nothing taken or given would never end.
        else if ((rc != Z_OK && rc != Z_BUF_ERROR) ||
                 (rc == Z_BUF_ERROR && z.avail_in == inBefore && z.avail_out == chunk))
            throw EDamagedData(texts::kArchiveDamaged);
    }
    m_given += static_cast<std::int64_t>(done);
    return done;
}

std::size_t TDecompressionStream::Write(const void*, std::size_t)
{
    throw EStreamError(texts::kZlibReadOnly);
}

std::int64_t TDecompressionStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    if (offset == 0 && origin == SeekOrigin::Current) return m_given;
    throw EStreamError(texts::kZlibNoSeek);
}

void TDecompressionStream::SetSize(std::int64_t) { throw EStreamError(texts::kZlibNoSeek); }

}  // namespace qs::lib
