/*
 * Writes the program's two archive formats. TZipWriter writes the magic into a caller's stream or
 * into a TStagedFile it owns, then puts a TCompressionStream over that stream, so everything after
 * the magic is compressed. Both TFileZip classes queue sources in their add methods, summing sizes
 * in m_total, and read the files only in Save, which writes the comment, a header with the total,
 * one record per queued item with bytes copied by ZipCopyBlocks, and ends with Complete. Complete
 * must come last: it finishes the compressed data and commits the staged file of a writer made by
 * CreateFile.
 */
#include "lib/FileZip.h"

#include <algorithm>
#include <limits>

#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/OptionText.h"
#include "lib/Progress.h"
#include "lib/StagedFile.h"
#include "lib/StreamUtil.h"
#include "lib/Texts.h"
#include "lib/ZStream.h"
#include "lib/uProgress.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"

namespace qs::lib {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// At least one character is kept, so "/" and "\" stay as they are, while "a//" becomes "a".
std::string_view WithoutTrailingSeparator(std::string_view path)
{
    while (path.size() > 1 && IsSeparator(path.back())) path.remove_suffix(1);
    return path;
}

// Both separators count; a name without one comes back whole, and a path ending in a separator
// gives an empty name.
std::string BareFileName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A file is taken when no extensions are given or its upper-case extension (with its dot) occurs in
// them; a file without an extension then never is.
bool ExtensionAccepted(const std::string& name, std::string_view upperExts)
{
    if (upperExts.empty()) return true;
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    return upperExts.find(enc::AsciiUpper(name.substr(dot))) != std::string_view::npos;
}

// Calls onFile / onFolder with the path and the stored name of every entry of dir, in the order the
// file system lists them.
template <class OnFile, class OnFolder>
void ForEachEntry(std::string_view dir, std::string_view storedDir, OnFile onFile, OnFolder onFolder)
{
    std::vector<std::string> entries;
    // ListDir gets an empty mask, so every entry comes back as a full path; a folder that cannot
    // be read gives no entries.
    ListDir(dir, "", entries);
    for (const std::string& path : entries) {
        // Stored names always join with "\" whatever the source separator; an empty storedDir
        // gives "\name".
        const std::string stored = std::string(storedDir) + "\\" + BareFileName(path);
        if (IsDirectory(path))
            onFolder(path, stored);
        else
            onFile(path, stored);
    }
}

[[noreturn]] void RaiseTooLarge(std::string_view fileName)
{
    throw qs::Exception(std::string(fileName) + texts::kTooLargeForArchive);
}

// Progress ranges are int, so a larger total is capped: 3000000000 gives 2147483647.
int ClampToInt(std::int64_t value)
{
    return static_cast<int>(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

std::int64_t ZipCopyBlocks(TStream& source, TStream& dest, std::int64_t count, TProgress* progress,
                           IProgress* progressIntf)
{
    // count 0 means the whole source: it is rewound and count becomes its full size; an empty
    // source then copies nothing.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // The buffer is never larger than kZipBlockSize nor than count, so a small copy allocates only
    // what it needs.
    std::vector<char> block(static_cast<std::size_t>(std::min<std::int64_t>(count, kZipBlockSize)));
    std::int64_t left = count;
    while (left > 0) {
        // Example: count 150000 gives blocks of 61440, 61440 and 27120 bytes.
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kZipBlockSize));
        source.ReadBuffer(block.data(), n);
        dest.WriteBuffer(block.data(), n);
        left -= static_cast<std::int64_t>(n);
        if (progress) {
            // n is at most 61440, so the cast to int always fits.
            progress->StepBy(static_cast<int>(n));
            progress->CheckCancel();
        }
        if (progressIntf) {
            progressIntf->StepBy(static_cast<int>(n), 0);
            // The interface steps bar 0 and lets pending messages run before CheckCancel, so the
            // display keeps up during long copies.
            progressIntf->ProcessMessages();
            progressIntf->CheckCancel();
        }
    }
    // The count actually used comes back: the source size when 0 was given.
    return count;
}

TZipWriter::TZipWriter(TStream& stream, std::string_view magic) { Open(stream, magic); }

TZipWriter::TZipWriter(TOwnFile file, std::string_view magic)
    : m_file(std::make_unique<TStagedFile>(LocalPath(file.fileName)))
{
    // The magic goes into the staged file's stream; Commit is called only from Complete.
    Open(m_file->Stream(), magic);
}

TZipWriter::~TZipWriter() = default;

void TZipWriter::Open(TStream& stream, std::string_view magic)
{
    stream.WriteBuffer(magic);
    // Only the "zipfile" magic is followed by one 0 byte. The magic is written to the raw stream
    // before the compression stream exists, so it stays uncompressed.
    if (magic == kZipFileMagic) stream.WriteBuffer("\0", 1);
    m_zip = std::make_unique<TCompressionStream>(stream);
}

TStream& TZipWriter::Zip() { return *m_zip; }

void TZipWriter::Complete()
{
    // Finish comes before Commit so the committed file holds the end of the compressed data; a
    // writer on a caller's stream has no m_file and commits nothing.
    m_zip->Finish();
    if (m_file) m_file->Commit();
}

namespace FileZip_old {

TFileZip::TFileZip(TStream& stream) : TZipWriter(stream, kZipFileMagic) {}

TFileZip::TFileZip(TOwnFile file) : TZipWriter(file, kZipFileMagic) {}

std::unique_ptr<TFileZip> TFileZip::CreateFile(std::string_view fileName)
{
    // new instead of make_unique because the TOwnFile constructor is private.
    return std::unique_ptr<TFileZip>(new TFileZip(TOwnFile{fileName}));
}

void TFileZip::AddFile(std::string_view fileName, std::string_view storedName)
{
    // The file is checked and sized now, but its bytes are read only in Save, where the size is
    // checked again.
    if (!fs::FileExists(fileName)) throw qs::Exception(std::string(fileName) + texts::kNotExists);
    const std::uint64_t size = GetPathSize(fileName);
    // Sizes above 2147483647 are refused because Save stores each size as a signed 32-bit value.
    if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) RaiseTooLarge(fileName);
    m_total += static_cast<std::int64_t>(size);
    m_files.push_back(
        {std::string(fileName), storedName.empty() ? BareFileName(fileName) : std::string(storedName)});
}

void TFileZip::AddDir(std::string_view dir, std::string_view storedDir, bool recurse, std::string_view exts)
{
    // exts is upper-cased here; each recursive call for a subfolder does it again from the
    // original text.
    const std::string upperExts = enc::AsciiUpper(exts);
    ForEachEntry(
        WithoutTrailingSeparator(dir), storedDir,
        [&](const std::string& path, const std::string& stored) {
            if (ExtensionAccepted(BareFileName(path), upperExts)) AddFile(path, stored);
        },
        [&](const std::string& path, const std::string& stored) {
            // Without recurse, subfolders are skipped entirely: this format's records hold only
            // files.
            if (recurse) AddDir(path, stored, recurse, exts);
        });
}

void TFileZip::Save()
{
    if (m_progress) {
        // The bar counts bytes: ZipCopyBlocks steps it by each block's size.
        m_progress->SetRange(1, ClampToInt(m_total), 1);
        m_progress->SetTexts(1, texts::kZipping);
    }
    TStream& zip = Zip();
    WriteStreamPChar(zip, m_comment);
    // The total is written before any file is opened, from the sizes summed in AddFile.
    WriteStreamPChar(zip, "size=" + std::to_string(m_total));
    for (const TQueued& file : m_files) {
        if (m_progress) {
            m_progress->ProcessMessages();
            m_progress->AddLogLine(file.source);
        }
        TFileStream source(LocalPath(file.source), TFileStream::Mode::OpenRead);
        const std::int64_t size = source.Size();
        // The size is read again from the open file, so a file that grew past the 32-bit limit
        // since AddFile raises here.
        if (size > std::numeric_limits<std::int32_t>::max()) RaiseTooLarge(file.source);
        WriteStreamPChar(zip, file.storedName);
        WriteValue<std::int32_t>(zip, static_cast<std::int32_t>(size));
        WriteValue<std::int32_t>(zip, static_cast<std::int32_t>(size));
        // An empty file writes no bytes; passing 0 to ZipCopyBlocks would mean the whole source.
        if (size > 0) ZipCopyBlocks(source, zip, size, m_progress, nullptr);
    }
    Complete();
}

}  // namespace FileZip_old

TFileZip::TFileZip(TStream& stream) : TZipWriter(stream, kGuidZipMagic) {}

TFileZip::TFileZip(TOwnFile file) : TZipWriter(file, kGuidZipMagic) {}

// Clear only empties the queue; it does not finish an archive that was never saved.
TFileZip::~TFileZip() { Clear(); }

std::unique_ptr<TFileZip> TFileZip::CreateFile(std::string_view fileName)
{
    return std::unique_ptr<TFileZip>(new TFileZip(TOwnFile{fileName}));
}

void TFileZip::AddFile(std::string_view fileName, std::string_view storedName)
{
    // A missing file is skipped quietly, unlike the "zipfile" writer, which raises.
    if (!fs::FileExists(fileName)) return;
    const std::uint64_t size = GetPathSize(fileName);
    // Sizes above 4294967295 are refused because TFileAddInfo::Size is unsigned 32-bit.
    if (size > std::numeric_limits<std::uint32_t>::max()) RaiseTooLarge(fileName);
    std::string stored = storedName.empty() ? BareFileName(fileName) : std::string(storedName);
    // Stored names always begin with "\": "a.txt" becomes "\a.txt", while "\a.txt" stays.
    if (stored.empty() || stored.front() != '\\') stored.insert(0, "\\");
    m_total += static_cast<std::int64_t>(size);
    // Attributes are read now, so a later permission change is not seen by Save.
    m_items.push_back({std::string(fileName), static_cast<std::uint32_t>(size), GetFileAttrLetters(fileName),
                       std::move(stored), false});
}

void TFileZip::AddFolderEntry(std::string_view dir, std::string_view storedDir)
{
    const std::string source(WithoutTrailingSeparator(dir));
    std::string stored(storedDir);
    if (stored.empty() || stored.front() != '\\') stored.insert(0, "\\");
    // Folder entries carry size 0 and Dir true; their source has lost any trailing separator.
    m_items.push_back({source, 0, GetFileAttrLetters(source), std::move(stored), true});
}

void TFileZip::AddFolder(std::string_view dir, std::string_view storedDir, bool recurse, std::string_view exts)
{
    const std::string upperExts = enc::AsciiUpper(exts);
    const std::string_view folder = WithoutTrailingSeparator(dir);
    std::string_view stored = storedDir;
    while (!stored.empty() && IsSeparator(stored.back())) stored.remove_suffix(1);
    // The folder's own entry is queued before its content, so in the archive it precedes anything
    // inside it.
    AddFolderEntry(folder, stored);
    ForEachEntry(
        folder, stored,
        [&](const std::string& path, const std::string& name) {
            if (ExtensionAccepted(BareFileName(path), upperExts)) AddFile(path, name);
        },
        [&](const std::string& path, const std::string& name) {
            if (recurse)
                AddFolder(path, name, recurse, exts);
            else
                AddFolderEntry(path, name);
        });
}

void TFileZip::Save()
{
    TStream& zip = Zip();
    WriteStreamPChar(zip, m_comment);
    // count includes folder entries; size sums only files, since folders add 0.
    WriteStreamPChar(zip, "size=" + std::to_string(m_total) + ";count=" + std::to_string(m_items.size()));
    // The bar counts items, one step per item, unlike the byte steps of the "zipfile" writer.
    if (m_progress) m_progress->SetRange(0, ClampToInt(static_cast<std::int64_t>(m_items.size())), 1, 0);
    for (const TFileAddInfo& item : m_items) {
        if (m_progress) {
            m_progress->CheckCancel();
            m_progress->StepIt(0);
            m_progress->AddMessage(item.Source);
        }
        std::string entry;
        SetOptionValue(entry, "fn", item.StoredName, ";", "=");
        // Attr may be empty, and sz is the size taken in AddFile, not the file's current size.
        SetOptionValue(entry, "ab", item.Attr, ";", "=");
        SetOptionValue(entry, "sz", std::to_string(item.Size), ";", "=");
        SetOptionValue(entry, "dir", item.Dir ? "true" : "false", ";", "=");
        WriteStreamPChar(zip, entry);
        // Bytes follow only a file with a nonzero size; 0 must not reach ZipCopyBlocks, where it
        // would mean the whole source.
        if (!item.Dir && item.Size != 0) {
            TFileStream source(LocalPath(item.Source), TFileStream::Mode::OpenRead);
            ZipCopyBlocks(source, zip, item.Size, nullptr, nullptr);
        }
    }
    Complete();
}

void TFileZip::Clear()
{
    // Only the queue and total are reset; the comment and the compression stream stay.
    m_items.clear();
    m_total = 0;
}

}  // namespace qs::lib
