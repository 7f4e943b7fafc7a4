// A file read and written at explicit offsets (pread/pwrite); the lock layer uses its descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qs::xbase {

class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Throw XbaseError (kErrOpen / kErrCreate) naming the file.
    void Open(const std::string& path, bool readOnly);
    void Create(const std::string& path);  // truncates an existing file
    void Close() noexcept;
    bool IsOpen() const noexcept { return m_fd >= 0; }
    int Fd() const noexcept { return m_fd; }
    const std::string& Path() const noexcept { return m_path; }

    // Reads up to n bytes at offset; answers the number read (less only at the end of the file).
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const;
    // Reads exactly n bytes or throws XbaseError (kErrRead).
    void ReadExact(std::uint64_t offset, void* buffer, std::size_t n) const;
    // Writes all n bytes or throws XbaseError (kErrWrite).
    void WriteAt(std::uint64_t offset, const void* buffer, std::size_t n);
    std::uint64_t Size() const;
    void Truncate(std::uint64_t size);

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace qs::xbase
