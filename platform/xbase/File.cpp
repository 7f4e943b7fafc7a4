/*
 * Wraps a POSIX file descriptor for reads and writes at explicit offsets, turning every failure
 * into an XbaseError that carries the path and the system's error text. Open and Create close any
 * descriptor held before, and Close leaves the object reusable.
 */
#include "platform/xbase/File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/xbase/Engine.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

namespace {

// The message is the text, then the path, then the strerror text in parentheses.
[[noreturn]] void Fail(int code, const char* text, const std::string& path, int err)
{
    throw XbaseError(code, std::string(text) + path + " (" + std::strerror(err) + ")");
}

}  // namespace

File::~File()
{
    Close();
}

void File::Open(const std::string& path, bool readOnly)
{
    // If the open below fails, the object stays closed but keeps its previous path.
    Close();
    int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) Fail(code::kErrOpen, kErrTextOpen, path, errno);
    struct stat st {};
    // A directory or other non-regular file is refused, and an fstat failure is too, both reported
    // with EISDIR.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(code::kErrOpen, kErrTextOpen, path, EISDIR);
    }
    m_fd = fd;
    m_path = path;
}

void File::Create(const std::string& path)
{
    Close();
    // O_TRUNC empties an existing file; the 0666 mode is narrowed by the process umask.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) Fail(code::kErrCreate, kErrTextCreate, path, errno);
    m_fd = fd;
    m_path = path;
}

void File::Close() noexcept
{
    if (m_fd >= 0) ::close(m_fd);
    // Resetting to -1 makes a second Close, and the destructor after Close, do nothing.
    m_fd = -1;
}

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const
{
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on at offset + done. If 100 bytes
    // are asked and 60 remain in the file, it returns 60.
    while (done < n) {
        ssize_t r = ::pread(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail(code::kErrRead, kErrTextRead, m_path, errno);
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void File::ReadExact(std::uint64_t offset, void* buffer, std::size_t n) const
{
    // A short read counts as truncation and is reported with EIO.
    if (ReadAt(offset, buffer, n) != n) Fail(code::kErrRead, kErrTextTruncated, m_path, EIO);
}

void File::WriteAt(std::uint64_t offset, const void* buffer, std::size_t n)
{
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail(code::kErrWrite, kErrTextWrite, m_path, errno);
        }
        done += static_cast<std::size_t>(r);
    }
}

std::uint64_t File::Size() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) Fail(code::kErrRead, kErrTextRead, m_path, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void File::Truncate(std::uint64_t size)
{
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) Fail(code::kErrWrite, kErrTextWrite, m_path, errno);
}

}  // namespace qs::xbase
