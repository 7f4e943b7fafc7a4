// The two archive formats of the program, each a plain-text magic and one zlib stream. The "zipfile"
// archive (FileZip_old::TFileZip, read by TFileUnZip in lib/FileUnZip.h) carries task packages, task
// backups and analysis-table packages; the GUID archive (TFileZip) carries text-format task packages and
// is never read by the program. Both writers queue files first and write everything in Save, so that
// the header can state the total size before the file bytes.
//
// Names stored in an archive are GBK; texts in memory are UTF-8. Save completes the archive (the
// compressed data is ended and a file the writer created is put in place); a writer dropped without a
// successful Save leaves no archive file behind, and an existing file of that name stays as it was.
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
class TCompressionStream;
class TStagedFile;

// "zipfile" archives begin with this text and one byte 0; GUID archives with the second text alone.
inline constexpr std::string_view kZipFileMagic = "zipfile{ID:#%$^&@(!*}";
inline constexpr std::string_view kGuidZipMagic = "{EB71174D-FD89-468E-B932-42A8286CC745}";

// The archives' block copy: count bytes (count 0: all of the source from position 0) in blocks of at
// most 61440 bytes. After each block the progress object steps by the block's bytes and checks for a
// cancel; so does the progress interface on bar 0. Raises EReadError when the source ends early.
inline constexpr std::size_t kZipBlockSize = 61440;
std::int64_t ZipCopyBlocks(TStream& source, TStream& dest, std::int64_t count, TProgress* progress,
                           IProgress* progressIntf);

// What both writers share: the magic written where the stream stands, the compression stream after it,
// the file the writer created (when it did), the comment and the running total of the file sizes.
class TZipWriter {
public:
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    void SetComment(std::string_view text) { m_comment = text; }
    std::int64_t TotalSize() const noexcept { return m_total; }

protected:
    struct TOwnFile {
        std::string_view fileName;
    };
    TZipWriter(TStream& stream, std::string_view magic);
    TZipWriter(TOwnFile file, std::string_view magic);
    ~TZipWriter();

    TStream& Zip();
    // Ends the compressed data and puts a created file in place.
    void Complete();

    std::string m_comment;
    std::int64_t m_total = 0;

private:
    void Open(TStream& stream, std::string_view magic);

    std::unique_ptr<TStagedFile> m_file;
    std::unique_ptr<TCompressionStream> m_zip;
};

namespace FileZip_old {

// The "zipfile" archive writer: comment, "size=" total, then each file as its stored name, its size
// twice (signed 32-bit) and its bytes.
class TFileZip : public TZipWriter {
public:
    // Writes the magic at the stream's position; the stream stays the caller's.
    explicit TFileZip(TStream& stream);
    // Creates (or replaces, once saved) the file.
    static std::unique_ptr<TFileZip> CreateFile(std::string_view fileName);

    void SetProgress(TProgress* progress) { m_progress = progress; }

    // Raises fileName + " not Exists!" for a missing file and refuses a file of 2 GiB or more, which the
    // 32-bit size fields cannot hold. An empty storedName stores the bare file name.
    void AddFile(std::string_view fileName, std::string_view storedName);
    // Queues the files of dir (Linux or Windows-style path) under storedDir + "\" + name; exts: upper-case
    // extensions with their dots run together (".COD.TXT"), empty for all files.
    void AddDir(std::string_view dir, std::string_view storedDir, bool recurse, std::string_view exts);
    void Save();

private:
    struct TQueued {
        std::string source;
        std::string storedName;
    };
    explicit TFileZip(TOwnFile file);

    std::vector<TQueued> m_files;
    TProgress* m_progress = nullptr;
};

}  // namespace FileZip_old

// A queued item of the GUID archive.
struct TFileAddInfo {
    std::string Source;      // without a trailing separator for folders
    std::uint32_t Size = 0;  // 0 for folders
    std::string Attr;        // "H", "R", "S" in that order, or empty
    std::string StoredName;  // begins with "\"
    bool Dir = false;
};

// The GUID archive writer: comment, "size=" total ";count=" items, then each item as an option text
// (fn, ab, sz, dir) and, for a file that is not empty, its bytes.
class TFileZip : public TZipWriter {
public:
    explicit TFileZip(TStream& stream);
    static std::unique_ptr<TFileZip> CreateFile(std::string_view fileName);
    ~TFileZip();

    void SetProgress(IProgress* progress) { m_progress = progress; }

    // A missing file is skipped without an error; a file of 4 GiB or more is refused.
    void AddFile(std::string_view fileName, std::string_view storedName);
    void AddFolderEntry(std::string_view dir, std::string_view storedDir);
    // The folder's own entry first, then its content in the order the file system lists it; a subfolder
    // that is not recursed into still gets its folder entry.
    void AddFolder(std::string_view dir, std::string_view storedDir, bool recurse, std::string_view exts);
    void Save();
    void Clear();

    const std::vector<TFileAddInfo>& Items() const noexcept { return m_items; }

private:
    explicit TFileZip(TOwnFile file);

    std::vector<TFileAddInfo> m_items;
    IProgress* m_progress = nullptr;
};

}  // namespace qs::lib
