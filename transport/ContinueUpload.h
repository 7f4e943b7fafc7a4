// The resume of an interrupted piece upload: the resume folders of a task under "datapkg", and the
// steps that log in again and send what the server still lacks.
#pragma once

#include "transport/Poll.h"

#include <string>
#include <vector>

namespace qs::lib {
class IProgress;
class TStringMap;
}  // namespace qs::lib

namespace qs::transport {

class TRpServer;

class TContinueUploadDataObject {
public:
    // The sub-folders of resumeFolder whose "info.txt" names the task id.
    TContinueUploadDataObject(std::string taskid, std::string resumeFolder);

    int Count() const noexcept { return static_cast<int>(m_folders.size()); }
    const std::string& Folder(int index) const { return m_folders.at(static_cast<std::size_t>(index)); }
    const std::string& ResumeFolder() const noexcept { return m_resumeFolder; }
    // The text of the folder's "info.txt".
    std::string GetInfo(int index) const;
    // "任务ID:" + taskid, CR LF, "报表期:" + bbq, CR LF.
    static std::string Describe(const std::string& infoText);

private:
    std::string m_resumeFolder;
    std::string m_taskid;
    std::vector<std::string> m_folders;
};

// The task id "guid.hash": the part before the first "." and the part after it (both empty without one).
void SplitTaskId(const std::string& taskid, std::string& guid, std::string& structureHash);
// The key an interrupted upload is kept and found again by: the task's GUID, ".", its structure hash
// (what the submit run finds the task on the server by).
std::string MakeTaskId(const std::string& guid, const std::string& structureHash);

struct TResumeLogin {
    std::string url;  // as typed
    bool ssl = false;
    std::string unitCode;
    std::string password;
};

// Finds the task on the server by its GUID and structure hash and logs in to it; raises the texts of the
// resume.
void LoginForResume(TRpServer& server, const std::string& taskid, const TResumeLogin& login);
// Sends the pieces the server lacks to the task logged in to, commits and polls (the piece folder goes on
// success; a failure keeps it under the task id for another attempt).
bool ResumeUpload(TRpServer& server, const lib::TStringMap& options, const std::string& resumeFolder,
                  const std::string& taskid, lib::IProgress* progress, const TPollPolicy& poll);

}  // namespace qs::transport
