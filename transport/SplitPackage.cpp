/*
 * Splits a package file into fixed-size piece files, joins them back, and drives a piece-by-piece
 * upload or download through callbacks supplied by the caller. TSplitPackage handles one piece
 * file: its head of key=value lines and its data, which sits in a temporary data file between
 * loading and saving. TTotalPackage derives the piece count from the package size and maxSize,
 * names each piece by its index under the piece-set folder, and writes or reads the pieces in
 * index order. TFilePakagePorcess builds one TTotalPackage on first use and fills one shared
 * request map for every OnUpload or OnDownload call. It follows the server's list of missing
 * indices and its status words, and takes the piece-set identifier the server answers with.
 * Progress is optional throughout: each progress call is skipped when the pointer is null.
 */
#include "transport/SplitPackage.h"

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "lib/StringMap.h"
#include "lib/SysInfo.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "transport/ServerResult.h"
#include "transport/Texts.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace qs::transport {

namespace {

// Closes each opened file when its owner leaves scope, including when an exception is thrown in
// the middle of a copy.
struct TFileCloser {
    void operator()(std::FILE* file) const noexcept
    {
        if (file) std::fclose(file);
    }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// Raises with the path when fopen fails, so callers never get a null file.
TFilePtr Open(const std::string& path, const char* mode)
{
    TFilePtr file(std::fopen(path.c_str(), mode));
    if (!file) throw Exception(std::string("无法打开文件:") + path);
    return file;
}

// Copies up to count bytes; answers the number copied.
std::int64_t CopyBytes(std::FILE* from, std::FILE* to, std::int64_t count)
{
    // Each pass copies at most 64 KiB. For example, a count of 150000 copies 65536, then 65536,
    // then 18928 bytes.
    char buffer[65536];
    std::int64_t done = 0;
    while (done < count) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, sizeof buffer));
        const std::size_t got = std::fread(buffer, 1, want, from);
        // A read of zero bytes (end of file or a read error) ends the copy early. The caller sees
        // the shortfall in the returned count rather than as an error.
        if (got == 0) break;
        // Only a short write raises. A short read is reported through the count.
        if (std::fwrite(buffer, 1, got, to) != got) throw Exception("写文件出错!");
        done += static_cast<std::int64_t>(got);
    }
    return done;
}

// Reads a line (up to LF) from the file; false at its end.
bool ReadLine(std::FILE* file, std::string& line)
{
    line.clear();
    int ch = 0;
    bool any = false;
    // Reads byte by byte. The LF is consumed but not stored, and a CR before it stays in the line,
    // which is why callers trim. A last line without LF still counts, because any byte read makes
    // the result true.
    while ((ch = std::fgetc(file)) != EOF) {
        any = true;
        if (ch == '\n') break;
        line += static_cast<char>(ch);
    }
    return any;
}

std::int64_t Number(const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Text with no leading digits gives 0. Otherwise strtoll's value is used and trailing text is
    // ignored: "12abc" gives 12 and "abc" gives 0.
    return end == text.c_str() ? 0 : value;
}

void Hint(lib::IProgress* progress, const std::string& text)
{
    if (progress) progress->SetHint(text);
}

void Log(lib::IProgress* progress, const std::string& text)
{
    if (progress) progress->AddMessage(text);
}

// A step of a loop: the bar, the messages, a log line, the cancel check.
void Step(lib::IProgress* progress, const std::string& line)
{
    // Without a progress object there is no step, no message pumping and no cancel check.
    if (!progress) return;
    progress->StepIt(0);
    progress->ProcessMessages();
    progress->AddMessage(line);
    // The cancel check comes after the log line, so the step is recorded before the check runs.
    progress->CheckCancel();
}

std::string CancelState(lib::IProgress* progress)
{
    // Goes to the server as the text "true" or "false". A missing progress object counts as not
    // cancelled.
    return progress && progress->Cancelled() ? "true" : "false";
}

// An index named by the server: a decimal number of a piece of the set.
std::int64_t PieceIndex(const std::string& text, std::int64_t count)
{
    const std::string trimmed = lib::Trim(text);
    char* end = nullptr;
    const long long value = std::strtoll(trimmed.c_str(), &end, 10);
    // Only a whole trimmed decimal in [0, count) passes. With count 5, " 3 " gives 3, while "5",
    // "-1", "3x" or "" raise with the untrimmed text. The empty check is needed because strtoll on
    // "" also leaves end at the terminator.
    if (trimmed.empty() || *end != '\0' || value < 0 || value >= count)
        throw Exception(texts::kBadPieceIndex + text);
    return value;
}

}  // namespace

bool IsGuidText(const std::string& text)
{
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    // 38 characters: two braces, 32 hexadecimal digits and four hyphens.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    std::size_t pos = 1;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < kGroups[g]; ++i, ++pos)
            if (!std::isxdigit(static_cast<unsigned char>(text[pos]))) return false;
        // A hyphen must follow each of the first four groups, and pos steps past it. The last
        // group must end right at the closing brace.
        if (g < 4 && text[pos++] != '-') return false;
    }
    return true;
}

bool IsPieceSetName(const std::string& text)
{
    // All three checks must pass. The 255 limit counts bytes of the string, not characters.
    return fs::IsSafeFileName(text) && lib::IsValidFileName(text) && text.size() <= 255;
}

std::string FirstWord(const std::string& result)
{
    // The first word ends at the first blank, CR, LF or tab. Without one, substr with npos returns
    // the whole text.
    const std::size_t end = result.find_first_of(" \r\n\t");
    return result.substr(0, end);
}

std::string AfterFirstWord(const std::string& result)
{
    const std::size_t end = result.find_first_of(" \r\n\t");
    // With "FAIL disk full" the text after the first word is "disk full". It is empty when the
    // result has no separator.
    return end == std::string::npos ? std::string() : lib::Trim(result.substr(end));
}

// ---- one piece ----

TSplitPackage::TSplitPackage(std::string pieceFile) : m_pieceFile(std::move(pieceFile)) {}

TSplitPackage::~TSplitPackage()
{
    // Only the temporary data file is deleted with the object. The piece file stays.
    if (!m_dataFile.empty()) std::remove(m_dataFile.c_str());
}

void TSplitPackage::LoadFromFile()
{
    std::FILE* raw = std::fopen(m_pieceFile.c_str(), "rb");
    TFilePtr file(raw);
    // Reading one byte tells a missing file from an empty one, both raising the same message, and
    // rewind then restores the start.
    if (!file || std::fgetc(raw) == EOF) throw Exception(texts::kLoadPieceFailed + m_pieceFile);
    std::rewind(raw);
    std::string line;
    while (ReadLine(raw, line)) {
        const std::string trimmed = lib::Trim(line);
        if (trimmed.empty()) continue;
        // The head opener may carry attributes, hence the "<head " prefix test.
        if (trimmed == "<head>" || trimmed.rfind("<head ", 0) == 0) {
            std::string head;
            while (ReadLine(raw, line) && lib::Trim(line) != "</head>") head += lib::Trim(line) + "\n";
            const TPairs pairs(head);
            guid = pairs.Value("guid");
            // A negative size is clamped to 0, so nothing is copied for it.
            size = std::max<std::int64_t>(0, Number(pairs.Value("size")));
            index = Number(pairs.Value("index"));
            total = Number(pairs.Value("total"));
            totalsize = Number(pairs.Value("totalsize"));
        } else if (trimmed.rfind("<data>", 0) == 0) {
            // The temporary data file is created on first need and reused by later loads into the
            // same object.
            if (m_dataFile.empty()) m_dataFile = lib::NewTempFileName(".tmp");
            TFilePtr data = Open(m_dataFile, "wb");
            // ReadLine has already consumed the LF of the "<data>" line, so the copy starts at the
            // first data byte. A truncated file simply yields fewer bytes.
            CopyBytes(raw, data.get(), size);
            // What follows the data is the piece's trailer, whose "<data>" line must not start it again.
            return;
        }
    }
}

void TSplitPackage::ReadDataFrom(std::FILE* source)
{
    if (m_dataFile.empty()) m_dataFile = lib::NewTempFileName(".tmp");
    TFilePtr data = Open(m_dataFile, "wb");
    // size becomes the count actually copied. With maxSize 1000 and 300 bytes left in the source,
    // size ends as 300.
    size = CopyBytes(source, data.get(), size);
}

void TSplitPackage::SaveToFile()
{
    std::remove(m_pieceFile.c_str());
    lib::TStringMap head;
    head.WriteString("guid", guid);
    head.WriteString("size", std::to_string(size));
    head.WriteString("index", std::to_string(index));
    head.WriteString("total", std::to_string(total));
    head.WriteString("totalSize", std::to_string(totalsize));
    // The piece is written under a ".part" name and renamed into place only after it was flushed.
    const std::string staged = m_pieceFile + ".part";
    {
        TFilePtr file = Open(staged, "wb");
        // This layout is what LoadFromFile parses: head lines, "</head>", then a "<data>" line
        // directly followed by the data bytes.
        const std::string top = "<head>\r\n" + head.GetText() + "\r\n</head>\r\n<data>\r\n";
        std::fwrite(top.data(), 1, top.size(), file.get());
        // Without a data file the piece gets its head and trailer but no data bytes.
        if (!m_dataFile.empty()) {
            TFilePtr data = Open(m_dataFile, "rb");
            CopyBytes(data.get(), file.get(), size);
        }
        static constexpr char kTail[] = "\r\n\r\n<data>\r\n";
        // sizeof - 1 leaves out the terminating NUL of the literal.
        std::fwrite(kTail, 1, sizeof kTail - 1, file.get());
        // A failed flush raises before the rename, so the staged file never takes the piece's
        // name. Closing the scope closes the file before the rename runs.
        if (std::fflush(file.get()) != 0) throw Exception("写文件出错:" + m_pieceFile);
    }
    std::filesystem::rename(staged, m_pieceFile);
}

void TSplitPackage::CopyDataTo(std::FILE* dest)
{
    if (m_dataFile.empty()) return;
    TFilePtr data = Open(m_dataFile, "rb");
    CopyBytes(data.get(), dest, size);
}

// ---- the set of pieces ----

TTotalPackage::TTotalPackage(std::string guid_, std::int64_t maxSize_, std::string packageFile_,
                             std::string workFolder_)
    : guid(std::move(guid_)),
      workFolder(std::move(workFolder_)),
      packageFile(std::move(packageFile_)),
      maxSize(maxSize_)
{
}

std::string TTotalPackage::PieceFolder() const
{
    // Checked on every call; PiecePath and FirstMissing both go through here.
    if (!IsPieceSetName(guid)) throw Exception(texts::kBadPieceGuid + guid);
    return fs::CreateFolders(fs::Resolve(workFolder), guid);
}

std::string TTotalPackage::PiecePath(std::int64_t index) const
{
    // The index is appended directly to the folder path, so piece 3 is the folder's path followed
    // by "3".
    return PieceFolder() + std::to_string(index);
}

std::string TTotalPackage::FirstMissing() const
{
    // Checks indices from 0 upward. With count 0 the answer is always empty.
    for (std::int64_t i = 0; i < count; ++i)
        if (!fs::FileExists(PiecePath(i))) return std::to_string(i);
    return {};
}

void TTotalPackage::Split(lib::IProgress* progress)
{
    const std::string package = fs::Resolve(packageFile);
    // A missing package only sets a hint and returns, leaving count and totalSize as they were.
    if (!fs::FileExists(package)) {
        Hint(progress, texts::kFileMissing + packageFile + texts::kNotExists);
        return;
    }
    Hint(progress, texts::kReadingPackage);
    TFilePtr source = Open(package, "rb");
    totalSize = static_cast<std::int64_t>(std::filesystem::file_size(package));
    // Ceiling division: totalSize 2500 with maxSize 1000 gives 3 pieces. A maxSize of 0 or less,
    // or an empty package, gives 0 pieces.
    count = maxSize > 0 ? (totalSize + maxSize - 1) / maxSize : 0;
    Log(progress,
        texts::kCountingPieces + std::to_string(totalSize) + "共" + std::to_string(count) + texts::kPieces);
    Hint(progress, texts::kSplitting);
    if (progress) progress->SetRange(0, static_cast<int>(count), 1, 0);
    for (std::int64_t i = 0; i < count; ++i) {
        TSplitPackage piece(PiecePath(i));
        piece.guid = guid;
        // Each piece asks for maxSize bytes. ReadDataFrom lowers size to what remained, which is
        // 500 for the last piece in the example above.
        piece.size = maxSize;
        piece.index = i;
        piece.total = count;
        piece.totalsize = totalSize;
        // All pieces read from the one open source, so each continues where the previous one
        // stopped.
        piece.ReadDataFrom(source.get());
        piece.SaveToFile();
        Step(progress, texts::kSplitOne + std::to_string(i + 1) + texts::kPieces);
    }
    Hint(progress, texts::kSplitDone);
}

void TTotalPackage::Merge(lib::IProgress* progress)
{
    // Without a piece count there is nothing to join, and the package file is left untouched.
    if (count <= 0) return;
    Hint(progress, texts::kMerging);
    const std::string package = fs::Resolve(packageFile);
    const std::string staged = package + ".part";
    // The staged file is removed on every exit, including exceptions, unless keep is set after the
    // successful rename.
    struct Cleanup {
        std::string path;
        bool keep = false;
        ~Cleanup()
        {
            if (!keep) std::remove(path.c_str());
        }
    } cleanup{staged};
    {
        // The inner scope closes the output before its size is checked and it is renamed.
        TFilePtr out = Open(staged, "wb");
        if (progress) progress->SetRange(0, static_cast<int>(count), 1, 0);
        for (std::int64_t i = 0; i < count; ++i) {
            TSplitPackage piece(PiecePath(i));
            // Data is appended in index order. A missing or empty piece file raises from
            // LoadFromFile.
            piece.LoadFromFile();
            piece.CopyDataTo(out.get());
            Step(progress, texts::kMergedOne + std::to_string(i + 1) + texts::kPieces);
        }
        if (std::fflush(out.get()) != 0) throw Exception("写文件出错:" + packageFile);
    }
    // The size is checked only when totalSize is known (above 0). A mismatch raises, and Cleanup
    // removes the staged file.
    if (totalSize > 0 && static_cast<std::int64_t>(std::filesystem::file_size(staged)) != totalSize)
        throw Exception(texts::kMergedSizeWrong);
    std::filesystem::rename(staged, package);
    cleanup.keep = true;
    Hint(progress, texts::kMergeDone);
}

void TTotalPackage::DeletePieces()
{
    // An unsafe identifier removes nothing, so no path outside the working folder is touched.
    if (!IsPieceSetName(guid)) return;
    std::error_code ignored;
    // Removes the piece-set folder with all its contents; errors are ignored.
    std::filesystem::remove_all(fs::Resolve(workFolder, guid), ignored);
}

// ---- the transfer driver ----

TFilePakagePorcess::TFilePakagePorcess(std::string guid, std::int64_t maxSize, std::string packageFile,
                                       std::string workFolder)
    : m_map(std::make_unique<lib::TStringMap>()),
      m_guid(guid.empty() ? lib::CreateGuidText() : std::move(guid)),
      m_workFolder(std::move(workFolder)),
      m_packageFile(std::move(packageFile)),
      m_maxSize(maxSize)
{
}

TFilePakagePorcess::~TFilePakagePorcess() = default;

TTotalPackage& TFilePakagePorcess::Total()
{
    // Built once from the values the constructor took. Identifiers the server sends later change
    // m_guid only.
    if (!m_total) m_total = std::make_unique<TTotalPackage>(m_guid, m_maxSize, m_packageFile, m_workFolder);
    return *m_total;
}

bool TFilePakagePorcess::Split(lib::IProgress* progress)
{
    Total().Split(progress);
    // Always true; failures surface as exceptions from TTotalPackage::Split.
    return true;
}

void TFilePakagePorcess::Merge(lib::IProgress* progress) { Total().Merge(progress); }

bool TFilePakagePorcess::UploadPieces(lib::IProgress* progress)
{
    // A missing callback raises before any request is made.
    if (!OnUpload) throw Exception(texts::kNoUploadUrl);
    TTotalPackage& total = Total();
    Hint(progress, texts::kUploading);
    if (progress) progress->SetRange(0, static_cast<int>(total.count), 1, 0);
    lib::TStringMap& map = *m_map;
    // Starts with piece 0, then jumps to whichever index the server reports missing.
    std::int64_t index = 0;
    while (index < total.count) {
        const std::string piece = total.PiecePath(index);
        // Outside the try, so a missing piece file raises instead of returning false.
        if (!fs::FileExists(piece))
            throw Exception(texts::kPieceFileMissing + piece + texts::kPieceFileMissingEnd);
        try {
            // The map is shared by all requests, so keys from earlier requests stay unless
            // overwritten here.
            map.WriteString("guid", m_guid);
            map.WriteString("act", "upload");
            map.WriteString("total", std::to_string(total.count));
            map.WriteString("totalsize", std::to_string(total.totalSize));
            map.WriteString("index", std::to_string(index));
            std::string result;
            std::string message;
            OnUpload(&piece, result, map, message);
            // Any first word other than "OK" raises with the rest of the result. The handler below
            // logs it and returns false.
            if (FirstWord(result) != "OK") throw Exception(AfterFirstWord(result));
            const TPairs answer(message);
            const std::string guid = answer.Value("guid");
            if (guid.empty()) throw Exception(texts::kNoPieceGuid);
            if (!IsPieceSetName(guid)) throw Exception(texts::kBadPieceGuid + guid);
            // The server's identifier is required and replaces m_guid for every later request.
            m_guid = guid;
            const std::string lack = answer.Value("lackpkgindexs");
            // The bar shows the server's count of received pieces, not the local index.
            if (progress) progress->SetPosition(static_cast<int>(Number(answer.Value("success"))), 0);
            Log(progress, texts::kUploadedOne + std::to_string(index));
            // An empty missing list means the server holds every piece.
            if (lib::Trim(lack).empty()) {
                Log(progress, texts::kAllUploaded);
                break;
            }
            // Only the first 20 characters of the list are logged.
            Log(progress, texts::kStillMissing + lack.substr(0, 20) + "......");
            // The next upload is the first entry of the comma-separated list: "4,7,9" sends piece
            // 4 next. An index outside the set raises.
            index = PieceIndex(lack.substr(0, lack.find(',')), total.count);
            if (progress) {
                progress->ProcessMessages();
                progress->CheckCancel();
            }
        } catch (const lib::ECancelException&) {
            throw;
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            Log(progress, e.what());
            return false;
        }
    }

    // The server merges the pieces; poll until it says how that ended.
    map.WriteString("guid", m_guid);
    // The mode switches to querying. The keys set during the upload, such as total and index,
    // remain in the shared map.
    map.WriteString("act", "query");
    Hint(progress, texts::kMergePoll);
    TPoller poller(poll);
    for (;;) {
        // The cancel state goes with every poll, so the server learns of a cancel.
        map.WriteString("cancel", CancelState(progress));
        std::string result;
        std::string message;
        // A null piece path: this request carries no file.
        OnUpload(nullptr, result, map, message);
        // Outside any try, so a failed poll raises rather than returning false.
        if (FirstWord(result) != "OK") throw Exception(AfterFirstWord(result));
        const TPairs answer(message);
        // An identifier in a poll answer is optional, but when present it must be a safe name.
        if (const std::string guid = answer.Value("guid"); !guid.empty()) {
            if (!IsPieceSetName(guid)) throw Exception(texts::kBadPieceGuid + guid);
            m_guid = guid;
        }
        const std::string status = answer.Value("status");
        if (progress) {
            if (answer.Has("max")) {
                const int max = static_cast<int>(Number(answer.Value("max")));
                // The range and position change only when the server's values differ, avoiding
                // needless redraws.
                if (max != progress->GetMax(0)) progress->SetRange(0, max, 1, 0);
            }
            if (answer.Has("pos")) {
                const int pos = static_cast<int>(Number(answer.Value("pos")));
                if (pos != progress->GetPosition(0)) progress->SetPosition(pos, 0);
            }
            if (answer.Has("log")) progress->AddMessage(answer.Value("log"));
            progress->ProcessMessages();
        }
        // Only "COMBINED" ends the loop with success.
        if (status == "COMBINED") return true;
        // A merge that the server ended otherwise is no success.
        if (status == "EXCEPTION" || status == "CANCEL") {
            std::string text = answer.Value("msg");
            if (text.empty()) text = answer.Value("log");
            throw Exception(texts::kMergeFailed + status + (text.empty() ? "" : "\r\n" + text));
        }
        // Any other status waits for the poll pause and asks again. The loop ends only by success
        // or an exception.
        poller.Wait(kPollPause);
    }
}

bool TFilePakagePorcess::DownloadPieces(lib::IProgress* progress)
{
    if (!OnDownload) throw Exception(texts::kNoDownloadUrl);
    TTotalPackage& total = Total();
    Hint(progress, texts::kDownloading);
    if (progress) progress->SetRange(0, static_cast<int>(total.count), 1, 0);
    TPoller poller(poll);
    // Rescans from index 0 after each round, so the lowest missing index is requested until every
    // piece file exists.
    for (std::string missing = total.FirstMissing(); !missing.empty(); missing = total.FirstMissing()) {
        try {
            // The piece arrives beside the others and takes its name once the server has said its index.
            const std::string received = total.PieceFolder() + "piece.part";
            struct Remove {
                std::string path;
                // Removes the received file on every exit. After a successful rename nothing is
                // left at that path, so the removal does nothing.
                ~Remove() { std::remove(path.c_str()); }
            } remove{received};
            lib::TStringMap& map = *m_map;
            map.WriteString("guid", m_guid);
            map.WriteString("lackpkgindexs", missing);
            map.WriteString("cancel", CancelState(progress));
            std::string result;
            std::string message;
            OnDownload(received, result, map, message);
            if (FirstWord(result) != "OK") throw Exception(AfterFirstWord(result));
            const TPairs answer(message);
            const std::string status = answer.Value("status");
            // "SPLITED" means a piece was sent. Any other status is logged and followed by a
            // pause.
            if (status != "SPLITED") {
                if (progress) progress->StepIt(0);
                Log(progress, status == "SPLITING" ? std::string(texts::kServerSplitting) : status);
                // The server is still cutting the package: ask again after a pause, like the other polls.
                poller.Wait(kPollPause);
            } else {
                std::error_code error;
                // A missing or empty payload raises, even with status "SPLITED".
                if (!fs::FileExists(received) || std::filesystem::file_size(received, error) == 0)
                    throw Exception(texts::kNoPieceDownloaded);
                if (!answer.Has("index")) throw Exception(texts::kNoPieceIndex);
                // The server's index names the file and may differ from the one requested. The
                // loop's rescan handles either case.
                const std::int64_t index = PieceIndex(answer.Value("index"), total.count);
                std::filesystem::rename(received, total.PiecePath(index), error);
                // A failed rename raises through the error code, not a filesystem exception.
                if (error) throw Exception(texts::kMoveFailed);
                if (progress) progress->StepIt(0);
                Log(progress, texts::kDownloadedOne + std::to_string(index + 1));
            }
        } catch (const lib::ECancelException&) {
            throw;
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            Log(progress, e.what());
            return false;
        }
        // After each round the cancel check runs, outside the try.
        if (progress) progress->CheckCancel();
    }
    Hint(progress, texts::kDownloadDone);
    return true;
}

}  // namespace qs::transport
