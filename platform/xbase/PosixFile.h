// A file descriptor with positioned reads and writes and byte-range locks for the table engine.
//
// Locks are open-file-description locks (F_OFD_SETLK): they belong to this descriptor, so two handles
// of one file in the same process exclude each other, and closing another descriptor of the same file
// never drops them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace qs::xbase {

class PosixFile {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };  // Create truncates or makes the file

    PosixFile() = default;
    PosixFile(const std::string& path, Mode mode);
    ~PosixFile();
    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool IsOpen() const noexcept { return m_fd >= 0; }
    const std::string& Path() const noexcept { return m_path; }
    bool ReadOnly() const noexcept { return m_readOnly; }
    void Close() noexcept;

    // Failures throw XbaseError (code::kErrOpen, kErrRead, ...) naming the file.
    // Reads exactly `size` bytes at `offset`; throws when the file is shorter.
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    // Reads up to `size` bytes; returns how many were there.
    std::size_t ReadSome(std::uint64_t offset, void* buffer, std::size_t size) const;
    void WriteAt(std::uint64_t offset, const void* buffer, std::size_t size);
    std::uint64_t Size() const;
    void Truncate(std::uint64_t size);
    // Waits until what was written is on the disk itself (it survives a power cut).
    void Sync();
    // The file's device and inode: equal for every descriptor of the same file.
    std::pair<std::uint64_t, std::uint64_t> Identity() const;

    // One attempt at a byte-range lock; false when another descriptor holds a conflicting lock.
    bool TryLock(std::uint64_t offset, std::uint64_t length, bool exclusive);
    // Waits as long as `attempts` tries `delayMs` apart would (the engine's rule: 5 attempts 100 ms
    // apart), trying every fraction of a millisecond meanwhile.
    bool Lock(std::uint64_t offset, std::uint64_t length, bool exclusive, int attempts = 5, int delayMs = 100);
    void Unlock(std::uint64_t offset, std::uint64_t length) noexcept;

private:
    [[noreturn]] void Fail(int code, const char* what) const;  // XbaseError with errno's text

    int m_fd = -1;
    bool m_readOnly = false;
    std::string m_path;
};

// The engine's lock retry rule.
inline constexpr int kLockAttempts = 5;
inline constexpr int kLockRetryMs = 100;

}  // namespace qs::xbase
