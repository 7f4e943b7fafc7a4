// The upload and download protocol of data packages: a check that the server speaks it (and its piece
// size), pieces for a package above that size, a commit, and polls of the server's processing every
// 500 ms. A server that does not speak it gets the package through the older single-request pages.
// An interrupted piece upload leaves its pieces and "info.txt" for a resumed upload.
#pragma once

#include "transport/Poll.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs::lib {
class IProgress;
class TStringMap;
}  // namespace qs::lib

namespace qs::transport {

class TRpServer;
class TFilePakagePorcess;

inline constexpr std::int64_t kDefaultPieceSize = 5242880;

// The program's folder + "datapkg", ending with "/".
std::string GetDataPackageDir();
// The sub-folders of that folder (full paths, no recursion).
std::vector<std::string> ListResumeFolders();
std::vector<std::string> ListResumeFolders(const std::string& workFolder);
std::string ResumeInfoFile(const std::string& folder);

// What an upload and a download share: the caller's options, the server's check answer and piece size.
class TPackageTransfer {
public:
    TPackageTransfer(TRpServer& server, const lib::TStringMap& options, std::string dataset,
                     std::string workFolder, std::string packageFile, std::string taskid);
    ~TPackageTransfer();

    std::int64_t MaxPieceSize() const noexcept { return m_maxSize; }
    const lib::TStringMap& CheckReply() const { return *m_checkReply; }
    // The pauses between polls (tests record them).
    TPollPolicy poll;

protected:
    // The check of either direction on its page; false when the server does not speak the protocol.
    bool Check(const char* page, const char* failure);

    std::unique_ptr<lib::TStringMap> m_options;
    std::unique_ptr<lib::TStringMap> m_checkReply;
    std::int64_t m_maxSize = kDefaultPieceSize;
    TRpServer& m_server;
    std::string m_taskid;
    std::string m_dataset;
    std::string m_progressGuid;
    std::string m_packageFile;
    std::string m_workFolder;
};

class TNewUploadData : public TPackageTransfer {
public:
    TNewUploadData(TRpServer& server, const lib::TStringMap& options, std::string dataset,
                   std::string workFolder, std::string packageFile, std::string taskid);

    bool CheckUser();
    // True over this protocol, false after the older page took the package.
    bool Upload(lib::IProgress* progress);
    bool ContinueUpload(const std::string& guid, lib::IProgress* progress);
    // The key that the resume finds an interrupted upload by (the task's GUID, ".", its structure hash),
    // kept as "taskid" in "info.txt"; the server's task id when empty.
    std::string resumeKey;

    const std::string& PackageGuid() const noexcept { return m_packageGuid; }
    const std::string& ProgressGuid() const noexcept { return m_progressGuid; }
    const std::string& SubmitTime() const noexcept { return m_submitTime; }

private:
    void AddCommonFields(lib::TStringMap& fields) const;
    void PieceRequest(const std::string* pieceFile, std::string& result, lib::TStringMap& map,
                      std::string& message);
    std::unique_ptr<TFilePakagePorcess> MakeDriver(const std::string& guid);
    void WriteResumeFile(TFilePakagePorcess& driver);
    void Commit(lib::IProgress* progress, bool inPieces);
    void PollProcessing(lib::IProgress* progress);

    std::string m_packageGuid;
    std::string m_submitTime;
};

bool CheckTaskUpload(TRpServer& server, const std::string& taskid, const lib::TStringMap& options);

class TNewDownloadData : public TPackageTransfer {
public:
    TNewDownloadData(TRpServer& server, const lib::TStringMap& options, std::string dataset,
                     std::string workFolder, std::string packageFile, std::string taskid);
    ~TNewDownloadData();

    bool CheckDownload();
    // Fetches the package into the package file; the caller tests whether it exists afterwards.
    void Download(lib::IProgress* progress);

private:
    std::string m_pieceGuid;
    std::unique_ptr<TFilePakagePorcess> m_driver;
};

bool CheckTaskDownload(TRpServer& server, const std::string& taskid, const lib::TStringMap& options);

}  // namespace qs::transport
