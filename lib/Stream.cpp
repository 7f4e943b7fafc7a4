/*
 * Byte streams over four virtual primitives, with a memory stream backed by a std::string and a
 * file stream over C stdio. TStream builds Size, Position, AtEnd and the all-or-nothing ReadBuffer
 * and WriteBuffer from Read, Write and Seek. TMemoryStream grows its string on writes past the end
 * and clamps seeks below zero. TFileStream maps its modes to fopen flags and seeks to fseek and
 * ftell. The free functions read or replace a whole file through a TFileStream.
 */
#include "lib/Stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qs::lib {

std::int64_t TStream::Size()
{
    // Seek(0, Current) only reports the position, so the end is measured and the caller's position
    // restored with two more seeks.
    const std::int64_t here = Seek(0, SeekOrigin::Current);
    const std::int64_t end = Seek(0, SeekOrigin::End);
    Seek(here, SeekOrigin::Begin);
    return end;
}

void TStream::ReadBuffer(void* buffer, std::size_t count)
{
    if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::size_t count)
{
    if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    // A position at or past the end, which Seek can set, reads nothing.
    if (m_position >= m_data.size()) return 0;
    const std::size_t n = std::min(count, m_data.size() - m_position);
    std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0) return 0;
    // Writing past the end grows the string with zero bytes. At position 10 in a 4-byte stream,
    // writing 2 bytes gives size 12 with bytes 4 to 9 zero.
    if (m_position + count > m_data.size()) m_data.resize(m_position + count);
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(m_position);
    if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(m_data.size());
    // Offsets that resolve below 0 are clamped to 0, while positions past the end are kept.
    m_position = static_cast<std::size_t>(std::max<std::int64_t>(0, base + offset));
    return static_cast<std::int64_t>(m_position);
}

void TMemoryStream::SetSize(std::int64_t size)
{
    m_data.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
    // Shrinking below the position pulls the position back to the new end.
    m_position = std::min(m_position, m_data.size());
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    // Reads the whole source from its start whatever its position, replaces the content and
    // rewinds this stream. A source yielding fewer bytes than its Size raises EReadError.
    source.SetPosition(0);
    m_data.assign(static_cast<std::size_t>(source.Size()), '\0');
    source.ReadBuffer(m_data.data(), m_data.size());
    m_position = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, TFileStream::Mode::OpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const
{
    TFileStream file(fileName, TFileStream::Mode::Create);
    SaveToStream(file);
    file.Close();
}

TFileStream::TFileStream(const std::string& fileName, Mode mode) : m_fileName(fileName)
{
    // Create uses "wb", which creates or truncates. OpenReadWrite uses "r+b", which needs an
    // existing file.
    const char* how = mode == Mode::OpenRead ? "rb" : mode == Mode::Create ? "wb" : "r+b";
    m_file = std::fopen(fileName.c_str(), how);
    if (!m_file) {
        const char* verb = mode == Mode::Create ? "Cannot create file \"" : "Cannot open file \"";
        throw EFOpenError(verb + fileName + "\". " + std::strerror(errno));
    }
}

TFileStream::~TFileStream()
{
    if (m_file) std::fclose(m_file);
}

void TFileStream::Close()
{
    std::FILE* file = m_file;
    m_file = nullptr;
    if (std::fclose(file) != 0) throw EWriteError();
}

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    return std::fread(buffer, 1, count, m_file);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count)
{
    return std::fwrite(buffer, 1, count, m_file);
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                       : origin == SeekOrigin::Current ? SEEK_CUR
                                                       : SEEK_END;
    // A zero move from the current position skips fseek, so Position() calls ftell alone.
    if (offset != 0 || origin != SeekOrigin::Current) std::fseek(m_file, offset, whence);
    return std::ftell(m_file);
}

void TFileStream::SetSize(std::int64_t size)
{
    std::fflush(m_file);
    // Buffered writes are flushed first so the truncation sees all written bytes. The position is
    // then pulled back inside the new size.
    if (ftruncate(fileno(m_file), size) != 0) throw EWriteError();
    if (Position() > size) SetPosition(size);
}

std::string ReadFileToString(const std::string& fileName)
{
    // Straight into the string: a large file is not copied once more from a memory stream.
    TFileStream file(fileName, TFileStream::Mode::OpenRead);
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    file.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

void WriteStringToFile(const std::string& fileName, std::string_view bytes)
{
    TFileStream file(fileName, TFileStream::Mode::Create);
    file.WriteBuffer(bytes);
    // Close is called explicitly so a failing flush raises EWriteError; the destructor ignores
    // fclose's result.
    file.Close();
}

}  // namespace qs::lib
