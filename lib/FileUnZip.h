// The reader of "zipfile" archives (written by FileZip_old::TFileZip, lib/FileZip.h).
//
// Stored names come from outside: a name that is absolute, carries a drive or a ".." part, or names a
// folder is refused, so nothing is written outside the target folder. Each file is written under a
// temporary name and put in place only when complete. The archive's only check of the bytes is the
// checksum at the end of its compressed data, so ExtractAll puts the files in place only once that was
// read and found right. An extraction that fails at any point (a damaged or truncated archive, a refused
// name, a cancel, a file that cannot take its place) raises and leaves the target folder as it was: the
// folders it made are removed, the files it placed taken back and the ones they replaced put back.
// ExtractNext puts each file in place as soon as its bytes were read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Stream.h"

namespace qs::lib {

class IProgress;
class TProgress;
class TDecompressionStream;
class TStagedFile;

class TFileUnZip {
public:
    // Reads the magic where the stream stands ("此文件不是一个压缩文件" when it is not there), then the
    // comment and the info text.
    explicit TFileUnZip(TStream& stream);
    static std::unique_ptr<TFileUnZip> CreateFile(std::string_view fileName);
    ~TFileUnZip();
    TFileUnZip(const TFileUnZip&) = delete;
    TFileUnZip& operator=(const TFileUnZip&) = delete;

    const std::string& GetComment() const noexcept { return m_comment; }
    const std::string& GetInfo() const noexcept { return m_info; }
    void SetProgress(TProgress* progress) { m_progress = progress; }
    void SetProgressIntf(IProgress* progress) { m_progressIntf = progress; }
    // Caps for archives from outside: an entry beyond maxEntries, or bytes beyond maxBytes in all (as
    // declared or as read), raise "压缩包中的文件过多或过大" before they are written. 0: no cap.
    void SetLimits(std::size_t maxEntries, std::int64_t maxBytes)
    {
        m_maxEntries = maxEntries;
        m_maxBytes = maxBytes;
    }

    // Writes the next file below destDir; false at the end of the archive.
    bool ExtractNext(std::string_view destDir);
    bool ExtractNextNamed(std::string_view destDir, std::string& path);
    void ExtractAll(std::string_view destDir);

private:
    TFileUnZip(std::unique_ptr<TFileStream> file, TStream& stream);
    // Reads the next entry into a staged file: put in place at once, or kept in pending when given (and
    // then each folder it makes is added to madeFolders, the outermost one of a new branch only).
    bool Extract(std::string_view destDir, std::string& path,
                 std::vector<std::unique_ptr<TStagedFile>>* pending,
                 std::vector<std::string>* madeFolders = nullptr);
    void LogExtracted(const std::string& line);

    std::unique_ptr<TFileStream> m_file;
    std::unique_ptr<TDecompressionStream> m_zip;
    std::string m_comment;
    std::string m_info;
    TProgress* m_progress = nullptr;
    IProgress* m_progressIntf = nullptr;
    std::size_t m_maxEntries = 0;
    std::int64_t m_maxBytes = 0;
    std::size_t m_entries = 0;
    std::int64_t m_bytes = 0;
};

}  // namespace qs::lib
