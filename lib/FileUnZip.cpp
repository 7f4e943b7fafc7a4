/*
 * Reads an archive whose decompressed data is a run of entries, each a name, its size written
 * twice and its bytes, ended by an empty name. The constructor checks the magic, then builds the
 * decompression stream and reads the comment and info texts from it. Extract checks each name,
 * makes its folders and writes the bytes into a TStagedFile. It either commits the file at once
 * (ExtractNext, ExtractNextNamed) or hands it to ExtractAll. ExtractAll keeps the staged files
 * until the stream is read to its end, then places them through TPlacement, whose destructor
 * undoes every placement unless Done was called.
 */
#include "lib/FileUnZip.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "lib/FileUtils.h"
#include "lib/FileZip.h"
#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/Progress.h"
#include "lib/StagedFile.h"
#include "lib/StreamUtil.h"
#include "lib/Texts.h"
#include "lib/ZStream.h"
#include "lib/uProgress.h"
#include "platform/fs/Path.h"
#include "platform/fs/Texts.h"

namespace qs::lib {

TFileUnZip::TFileUnZip(TStream& stream) : TFileUnZip(nullptr, stream) {}

TFileUnZip::TFileUnZip(std::unique_ptr<TFileStream> file, TStream& stream) : m_file(std::move(file))
{
    // The magic must be followed by a zero byte, so one byte more is read than the magic holds.
    std::string magic(kZipFileMagic.size() + 1, '\0');
    const std::size_t got = stream.Read(magic.data(), magic.size());
    if (got != magic.size() || magic.back() != '\0' ||
        std::string_view(magic).substr(0, kZipFileMagic.size()) != kZipFileMagic)
        throw qs::Exception(texts::kNotAnArchive);
    // The comment and info texts are read from the decompressed data that follows the magic.
    m_zip = std::make_unique<TDecompressionStream>(stream);
    m_comment = ReadStreamPChar(*m_zip);
    m_info = ReadStreamPChar(*m_zip);
}

// m_zip is declared after m_file, so the decompression stream is destroyed before the file stream
// it was built on.
TFileUnZip::~TFileUnZip() = default;

std::unique_ptr<TFileUnZip> TFileUnZip::CreateFile(std::string_view fileName)
{
    auto file = std::make_unique<TFileStream>(LocalPath(fileName), TFileStream::Mode::OpenRead);
    // The reference is taken before the move. Moving the unique_ptr leaves the file object where
    // it is, so stream stays valid inside m_file. new is used because the constructor is private.
    TStream& stream = *file;
    return std::unique_ptr<TFileUnZip>(new TFileUnZip(std::move(file), stream));
}

namespace {

// The outermost folder of `folder` (a Linux path, spelt as Resolve spells it) that does not exist yet;
// empty when it exists.
std::string FirstMissingFolder(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code ec;
    std::filesystem::path missing(folder);
    // An existing folder needs no removal later. Otherwise the walk climbs while the parent is
    // missing too: for /a/b/c with only /a present, the result is /a/b.
    if (std::filesystem::exists(missing, ec)) return {};
    while (missing.has_parent_path() && missing.parent_path() != missing &&
           !std::filesystem::exists(missing.parent_path(), ec))
        missing = missing.parent_path();
    return missing.string();
}

// The files ExtractAll puts in place, as one change: a failure on the way takes back what was placed,
// puts back what it replaced and removes the folders the extraction made.
class TPlacement {
public:
    explicit TPlacement(std::vector<std::string>& madeFolders) : m_madeFolders(madeFolders) {}
    ~TPlacement()
    {
        // On success, only the old files kept under second names remain to be deleted.
        if (m_done) {
            for (const auto& [target, aside] : m_replaced) ::unlink(aside.c_str());
            return;
        }
        // Rollback runs in reverse: placed files are removed first, then each old file is renamed
        // back to its target, then the made folders are removed with everything in them.
        for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) ::unlink(it->c_str());
        for (auto it = m_replaced.rbegin(); it != m_replaced.rend(); ++it)
            std::rename(it->second.c_str(), it->first.c_str());
        std::error_code ec;
        for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it)
            std::filesystem::remove_all(*it, ec);
    }
    TPlacement(const TPlacement&) = delete;
    TPlacement& operator=(const TPlacement&) = delete;

    void Place(TStagedFile& file)
    {
        const std::string& target = file.Target();
        std::error_code ec;
        if (std::filesystem::is_directory(target, ec))
            throw qs::Exception(std::string(texts::kCanNotWriteFile) + target);
        if (std::filesystem::exists(target, ec)) {
            // The old file stays under a second name until every file is in place.
            std::string aside = target + ".XXXXXX";
            // mkstemp only reserves a unique name; the empty file is closed and unlinked so that
            // link can create that name afresh.
            const int fd = ::mkstemp(aside.data());
            if (fd < 0) throw qs::Exception(std::string(texts::kCanNotWriteFile) + target);
            ::close(fd);
            ::unlink(aside.c_str());
            // A hard link keeps the old bytes under the second name without copying them; copying
            // is the fallback where linking fails.
            if (::link(target.c_str(), aside.c_str()) != 0) {
                std::filesystem::copy_file(target, aside, ec);
                if (ec) {
                    ::unlink(aside.c_str());
                    throw qs::Exception(std::string(texts::kCanNotWriteFile) + target);
                }
            }
            // Recorded before Commit, so the old file is renamed back even if Commit fails.
            m_replaced.emplace_back(target, aside);
        }
        file.Commit();
        // Only a committed target is listed for removal on rollback.
        m_placed.push_back(target);
    }
    void Done() noexcept { m_done = true; }

private:
    std::vector<std::string>& m_madeFolders;
    std::vector<std::string> m_placed;
    std::vector<std::pair<std::string, std::string>> m_replaced;  // (target, the old file's second name)
    bool m_done = false;
};

}  // namespace

bool TFileUnZip::Extract(std::string_view destDir, std::string& path,
                         std::vector<std::unique_ptr<TStagedFile>>* pending,
                         std::vector<std::string>* madeFolders)
{
    std::string name = ReadStreamPChar(*m_zip);
    // An empty name marks the end of the entries.
    if (name.empty()) return false;
    // Entries are counted only while a cap is set.
    if (m_maxEntries != 0 && ++m_entries > m_maxEntries) throw qs::Exception(texts::kArchiveTooLarge);
    // Names are stored below the archive's root with a leading "\" (old archives may lack it): what
    // follows it must stay inside destDir.
    std::string_view relative(name);
    if (relative.front() == '\\') relative.remove_prefix(1);
    // A name ending in a separator names a folder and is refused, as is any name fs::IsSafeName
    // rejects.
    if (!fs::IsSafeName(relative) || relative.back() == '\\' || relative.back() == '/')
        throw qs::Exception(std::string(fs::kUnsafeName) + name);

    std::string base = fs::Resolve(destDir);
    if (base.empty() || base.back() != '/') base += '/';
    // Either separator splits the folder from the file name, because stored names may use
    // backslashes.
    const std::size_t cut = relative.find_last_of("\\/");
    const std::string_view folder =
        cut == std::string_view::npos ? std::string_view() : relative.substr(0, cut);
    // Recorded before CreateFolders runs, so only the outermost folder this entry creates is kept;
    // removing it also removes everything below it.
    if (madeFolders) {
        std::string missing = FirstMissingFolder(fs::Resolve(base, folder));
        if (!missing.empty()) madeFolders->push_back(std::move(missing));
    }
    if (folder.empty())
        fs::CreateFolders(base);
    else
        fs::CreateFolders(base, folder);
    path = fs::SafeJoin(base, relative);

    try {
        const auto size = ReadValue<std::int32_t>(*m_zip);
        // The size is stored twice; a mismatch or a negative size is treated as damaged data.
        if (ReadValue<std::int32_t>(*m_zip) != size || size < 0)
            throw qs::Exception(texts::kUnzipSizeIncorrect);
        // m_bytes totals all entries so far, so the cap applies to the whole archive, not to one
        // file.
        m_bytes += size;
        if (m_maxBytes != 0 && m_bytes > m_maxBytes) throw qs::Exception(texts::kArchiveTooLarge);
        auto target = std::make_unique<TStagedFile>(path);
        if (size > 0) ZipCopyBlocks(*m_zip, target->Stream(), size, m_progress, m_progressIntf);
        // With pending, the staged file is closed but not committed; ExtractAll places it later.
        if (pending) {
            target->Close();
            pending->push_back(std::move(target));
        } else {
            target->Commit();
        }
    } catch (const EReadError&) {
        // The compressed data ended cleanly but inside an entry.
        throw EDamagedData(texts::kArchiveTruncated);
    }
    return true;
}

void TFileUnZip::LogExtracted(const std::string& line)
{
    // Both progress sinks get the line. A cancel raised by either CheckCancel aborts the
    // extraction, and in ExtractAll also rolls it back.
    if (m_progress) {
        m_progress->AddLogLine(line);
        m_progress->CheckCancel();
    }
    if (m_progressIntf) {
        m_progressIntf->AddMessage(line);
        m_progressIntf->CheckCancel();
    }
}

bool TFileUnZip::ExtractNext(std::string_view destDir)
{
    std::string path;
    if (!Extract(destDir, path, nullptr)) return false;
    LogExtracted(path);
    return true;
}

bool TFileUnZip::ExtractNextNamed(std::string_view destDir, std::string& path)
{
    if (!Extract(destDir, path, nullptr)) return false;
    // Wraps the path in the before and after log texts.
    LogExtracted(texts::kUnzipLogBefore + path + texts::kUnzipLogAfter);
    return true;
}

void TFileUnZip::ExtractAll(std::string_view destDir)
{
    while (!destDir.empty() && destDir.back() == '\\') destDir.remove_suffix(1);
    // The declared total comes from the info's size option, defaulting to 0. It is checked against
    // the byte cap before anything is written.
    const int total = StrToIntDefault(ReadOption(m_info, "size", ";|="), 0);
    if (m_maxBytes != 0 && total > m_maxBytes) throw qs::Exception(texts::kArchiveTooLarge);
    if (m_progress) {
        m_progress->SetRange(1, total, 1);
        m_progress->SetTexts(1, texts::kUnzipping);
    }
    if (m_progressIntf) {
        m_progressIntf->SetRange(1, total, 1, 0);
        m_progressIntf->SetHint(texts::kUnzipping);
    }
    // Declared first so that it goes last: the staged files are gone by the time a failure removes the
    // folders they were in.
    std::vector<std::string> madeFolders;
    TPlacement placement(madeFolders);
    std::vector<std::unique_ptr<TStagedFile>> pending;
    // Every entry is staged and logged here, but none is in place yet.
    for (std::string path; Extract(destDir, path, &pending, &madeFolders);) LogExtracted(path);
    // Whatever follows an empty name is read too, up to the checksum that vouches for all the bytes.
    for (char rest[4096]; m_zip->Read(rest, sizeof rest) > 0;) {
    }
    // Placing starts only after the stream was read to its end. A throw from Place leaves Done
    // uncalled, so the placement's destructor undoes everything.
    for (const auto& file : pending) placement.Place(*file);
    placement.Done();
    if (m_progress) m_progress->SetTexts(1, texts::kUnzipDone);
}

}  // namespace qs::lib
