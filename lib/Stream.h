// Byte streams with the semantics the binary files rely on: a position, a size, reads that may return
// fewer bytes than asked at the end, and ReadBuffer/WriteBuffer that raise when they cannot do all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/base/Error.h"

namespace qs::lib {

// Raised when a stream cannot give or take all the bytes asked for.
class EStreamError : public qs::Exception {
public:
    using qs::Exception::Exception;
};
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
};
// Raised when a file cannot be opened or created.
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

enum class SeekOrigin { Begin, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Moves the position and returns the new one.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t size) = 0;

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }
    // True when no byte is left to read.
    bool AtEnd() { return Position() >= Size(); }

    // All or nothing: EReadError / EWriteError when fewer bytes move.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
    void WriteBuffer(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
};

// A stream in memory; the bytes are reachable as a string.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : m_data(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(m_data.size()); }
    void SetSize(std::int64_t size) override;

    const std::string& Bytes() const noexcept { return m_data; }
    void Clear()
    {
        m_data.clear();
        m_position = 0;
    }
    void LoadFromStream(TStream& source);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TStream& dest) const { dest.WriteBuffer(m_data); }
    void SaveToFile(const std::string& fileName) const;

private:
    std::string m_data;
    std::size_t m_position = 0;
};

// A file opened for reading, created (truncated) for writing, or opened for both.
class TFileStream : public TStream {
public:
    enum class Mode { OpenRead, Create, OpenReadWrite };
    TFileStream(const std::string& fileName, Mode mode);
    ~TFileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t size) override;
    const std::string& FileName() const noexcept { return m_fileName; }
    // Flushes and closes; raises EWriteError when the buffered bytes cannot be written. Nothing may be
    // done with the stream afterwards.
    void Close();

private:
    std::FILE* m_file = nullptr;
    std::string m_fileName;
};

// The whole content of a file as bytes / a file replaced by the given bytes.
std::string ReadFileToString(const std::string& fileName);
void WriteStringToFile(const std::string& fileName, std::string_view bytes);

}  // namespace qs::lib
