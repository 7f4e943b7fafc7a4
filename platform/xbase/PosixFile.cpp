/*
 * Wraps one POSIX descriptor that opens in the given Mode and is owned by exactly one object,
 * since moves leave the source at -1. Reads and writes are positioned (pread/pwrite) and looped
 * until done, with EINTR retried. Any other failure throws XbaseError through Fail, with errno's
 * text. Byte-range locks are open-file-description fcntl locks, and Lock polls TryLock until a
 * deadline.
 */
#include "platform/xbase/PosixFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/xbase/Engine.h"
#include "platform/xbase/Texts.h"

namespace qs::xbase {

PosixFile::PosixFile(const std::string& path, Mode mode) : m_readOnly(mode == Mode::ReadOnly), m_path(path)
{
    // O_CLOEXEC keeps the descriptor from passing into programs started by exec.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::ReadOnly: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // Mode 0666 applies only when O_CREAT makes the file, and the process umask narrows it
    // further.
    m_fd = ::open(path.c_str(), flags, 0666);
    if (m_fd < 0)
        Fail(mode == Mode::Create ? code::kErrCreate : code::kErrOpen,
             mode == Mode::Create ? kErrTextCreate : kErrTextOpen);
}

PosixFile::~PosixFile() { Close(); }

PosixFile::PosixFile(PosixFile&& other) noexcept
    : m_fd(other.m_fd), m_readOnly(other.m_readOnly), m_path(std::move(other.m_path))
{
    // With the source at -1, its destructor cannot close the descriptor that now belongs here.
    other.m_fd = -1;
}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept
{
    // Without this check, a self-move would close the descriptor and then keep the dead number.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_readOnly = other.m_readOnly;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

void PosixFile::Close() noexcept
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void PosixFile::Fail(int code, const char* what) const
{
    // The message is the given text, the path, and strerror of errno in parentheses.
    throw XbaseError(code, std::string(what) + m_path + " (" + std::strerror(errno) + ")");
}

std::size_t PosixFile::ReadSome(std::uint64_t offset, void* buffer, std::size_t size) const
{
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // pread leaves the descriptor's file offset alone, so positioned calls do not disturb each
        // other.
        ssize_t n = ::pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(code::kErrRead, kErrTextRead);
        }
        // A return of 0 means end of file, so a short count comes back; ReadAt turns that into an
        // error.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void PosixFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const
{
    if (ReadSome(offset, buffer, size) != size) throw XbaseError(code::kErrRead, kErrTextTruncated + m_path);
}

void PosixFile::WriteAt(std::uint64_t offset, const void* buffer, std::size_t size)
{
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(code::kErrWrite, kErrTextWrite);
        }
        // pwrite may write fewer bytes than asked, so the loop resumes at offset + done.
        done += static_cast<std::size_t>(n);
    }
}

std::uint64_t PosixFile::Size() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) Fail(code::kErrRead, kErrTextRead);
    return static_cast<std::uint64_t>(st.st_size);
}

void PosixFile::Truncate(std::uint64_t size)
{
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) Fail(code::kErrWrite, kErrTextWrite);
}

std::pair<std::uint64_t, std::uint64_t> PosixFile::Identity() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) Fail(code::kErrRead, kErrTextRead);
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void PosixFile::Sync()
{
    // Read-only handles skip the flush; fdatasync flushes the data and the metadata needed to read
    // it back.
    if (!m_readOnly && ::fdatasync(m_fd) != 0) Fail(code::kErrWrite, kErrTextWrite);
}

bool PosixFile::TryLock(std::uint64_t offset, std::uint64_t length, bool exclusive)
{
    struct flock fl {};
    // fcntl needs a descriptor open for writing to take a write lock, so on a read-only handle an
    // exclusive request becomes a shared one.
    fl.l_type = static_cast<short>(exclusive && !m_readOnly ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    for (;;) {
        if (::fcntl(m_fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        // EAGAIN or EACCES mean another descriptor holds a conflicting lock; any other error
        // throws.
        if (errno == EAGAIN || errno == EACCES) return false;
        Fail(code::kErrLock, kErrTextLock);
    }
}

bool PosixFile::Lock(std::uint64_t offset, std::uint64_t length, bool exclusive, int attempts, int delayMs)
{
    // The retry rule fixes how long to wait (attempts - 1 pauses of delayMs). Within that time the lock is
    // tried often (every 200 µs at most): another program that appends record after record frees the lock
    // only for moments, and five probes 100 ms apart would miss them and fail for no reason.
    using Clock = std::chrono::steady_clock;
    // For example, 5 attempts and 100 ms give a 400 ms deadline; with attempts of 1 or less the
    // deadline is now, so there is one try.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, attempts - 1) * delayMs);
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        if (TryLock(offset, length, exclusive)) return true;
        // The deadline is checked only after a failed try, so at least one try is always made.
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        // The pauses run 50, 100, 200, 200 µs and so on.
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::microseconds(200));
    }
}

void PosixFile::Unlock(std::uint64_t offset, std::uint64_t length) noexcept
{
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    // Errors other than EINTR are ignored, which lets Unlock stay noexcept for the
    // destructor-based releases in MemoFile.
    while (::fcntl(m_fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
}

}  // namespace qs::xbase
