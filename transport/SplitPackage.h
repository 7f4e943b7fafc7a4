// A data package larger than the server's piece size travels in pieces. A piece file holds a head of
// "key=value" lines (guid, index, size, total, totalSize) between "<head>" and "</head>", then "<data>",
// exactly size bytes, CR LF CR LF and "<data>" again. The pieces of a package live in the working folder
// under the piece set's identifier (a GUID when the client makes it; the server may name it otherwise),
// named by their index from 0.
#pragma once

#include "transport/Poll.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qs::lib {
class IProgress;
class TStringMap;
}  // namespace qs::lib

namespace qs::transport {

// "{" 8-4-4-4-12 hexadecimal digits "}": the form of the piece-set identifiers this client makes.
bool IsGuidText(const std::string& text);
// A name the server may give a piece set: one folder name below the working folder (no separator, not
// "." or "..", no character a file name may not hold).
bool IsPieceSetName(const std::string& text);

class TSplitPackage {
public:
    explicit TSplitPackage(std::string pieceFile);
    ~TSplitPackage();  // removes its data file
    TSplitPackage(const TSplitPackage&) = delete;
    TSplitPackage& operator=(const TSplitPackage&) = delete;

    // Raises "无法载入数据包:" + path for a missing or empty file.
    void LoadFromFile();
    // The next size bytes of the source (fewer at its end) become the data; size is what was copied.
    void ReadDataFrom(std::FILE* source);
    void SaveToFile();
    // Appends the data to the destination.
    void CopyDataTo(std::FILE* dest);

    std::string guid;
    std::int64_t size = 0;
    std::int64_t index = 0;
    std::int64_t total = 0;
    std::int64_t totalsize = 0;
    const std::string& PieceFile() const noexcept { return m_pieceFile; }
    const std::string& DataFile() const noexcept { return m_dataFile; }

private:
    std::string m_pieceFile;
    std::string m_dataFile;
};

class TTotalPackage {
public:
    TTotalPackage(std::string guid, std::int64_t maxSize, std::string packageFile, std::string workFolder);

    // The working folder + the identifier (created when missing); raises when the identifier is not a
    // single safe folder name, so that nothing outside the working folder is ever named.
    std::string PieceFolder() const;
    std::string PiecePath(std::int64_t index) const;
    // The decimal index of the first piece whose file is missing; empty when all are there.
    std::string FirstMissing() const;
    void Split(lib::IProgress* progress);
    // Writes the package from the pieces through a staged file: a failure leaves the old one.
    void Merge(lib::IProgress* progress);
    void DeletePieces();

    std::string guid;
    std::int64_t count = 0;
    std::int64_t totalSize = 0;
    std::string workFolder;
    std::string packageFile;
    std::int64_t maxSize = 0;
};

// The answer of one request: the result's first word ("OK", "FAIL", "EXCEPTION") and text, the
// message's "key=value" lines, and (downloads) the payload, written into payloadFile when the result is
// "OK" (streamed: a piece is never held in memory).
using TUploadCallback = std::function<void(const std::string* pieceFile, std::string& result,
                                           lib::TStringMap& map, std::string& message)>;
using TDownloadCallback = std::function<void(const std::string& payloadFile, std::string& result,
                                             lib::TStringMap& map, std::string& message)>;

// The first word of a result and the text after it.
std::string FirstWord(const std::string& result);
std::string AfterFirstWord(const std::string& result);

class TFilePakagePorcess {
public:
    TFilePakagePorcess(std::string guid, std::int64_t maxSize, std::string packageFile, std::string workFolder);
    ~TFilePakagePorcess();

    TTotalPackage& Total();
    bool Split(lib::IProgress* progress);
    // False when a request failed (the error is in the log); a missing piece file and a cancel raise.
    bool UploadPieces(lib::IProgress* progress);
    bool DownloadPieces(lib::IProgress* progress);
    void Merge(lib::IProgress* progress);

    lib::TStringMap& RequestMap() { return *m_map; }
    const std::string& Guid() const noexcept { return m_guid; }

    TUploadCallback OnUpload;
    TDownloadCallback OnDownload;
    TPollPolicy poll;

private:
    std::unique_ptr<lib::TStringMap> m_map;
    std::unique_ptr<TTotalPackage> m_total;
    std::string m_guid;
    std::string m_workFolder;
    std::string m_packageFile;
    std::int64_t m_maxSize;
};

}  // namespace qs::transport
