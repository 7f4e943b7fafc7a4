/*
 * Resumes an interrupted upload whose key is the task's GUID, ".", and its structure hash. The
 * data object keeps the resume folders whose info file names that key. LoginForResume splits the
 * key, finds the task on the server and logs in. ResumeUpload must come after it, because it sends
 * the pieces to server.LoginTaskId() and keeps the key as resumeKey.
 */
#include "transport/ContinueUpload.h"

#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "lib/StringMap.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "transport/NewUploadData.h"
#include "transport/RpServer.h"
#include "transport/ServerResult.h"
#include "transport/Texts.h"

namespace qs::transport {

TContinueUploadDataObject::TContinueUploadDataObject(std::string taskid, std::string resumeFolder)
    : m_resumeFolder(std::move(resumeFolder)), m_taskid(std::move(taskid))
{
    for (const std::string& folder : ListResumeFolders(m_resumeFolder)) {
        const std::string info = ResumeInfoFile(folder);
        // Folders without an info file are skipped; the rest keep the order ListResumeFolders
        // gives.
        if (!fs::FileExists(info)) continue;
        lib::TStringMap pairs;
        pairs.LoadFromFile(info);
        if (pairs.ReadString("taskid", "") == m_taskid) m_folders.push_back(folder);
    }
}

std::string TContinueUploadDataObject::GetInfo(int index) const
{
    // Folder uses at(), so an index outside 0..Count()-1 throws std::out_of_range; the file's GBK
    // text comes back as UTF-8.
    return enc::GbkToUtf8(lib::ReadFileToString(ResumeInfoFile(Folder(index))));
}

std::string TContinueUploadDataObject::Describe(const std::string& infoText)
{
    const TPairs pairs(infoText);
    return std::string(texts::kDescribeTask) + pairs.Value("taskid") + "\r\n" + texts::kDescribeBbq +
           pairs.Value("bbq") + "\r\n";
}

std::string MakeTaskId(const std::string& guid, const std::string& structureHash)
{
    return guid + "." + structureHash;
}

void SplitTaskId(const std::string& taskid, std::string& guid, std::string& structureHash)
{
    // Splits only at the first dot: "g.h.x" gives guid "g" and hash "h.x"; without a dot both
    // parts come back empty.
    const std::size_t dot = taskid.find('.');
    guid = dot == std::string::npos ? std::string() : taskid.substr(0, dot);
    structureHash = dot == std::string::npos ? std::string() : taskid.substr(dot + 1);
}

void LoginForResume(TRpServer& server, const std::string& taskid, const TResumeLogin& login)
{
    // The URL and unit code are trimmed; the password is passed as typed.
    server.SetServerUrl(lib::Trim(login.url));
    server.SetUseSsl(login.ssl);
    std::string guid;
    std::string hash;
    SplitTaskId(taskid, guid, hash);
    TServerTaskInfo task;
    bool found = false;
    try {
        // The server knows a task's version by its structure hash, as the submit run asked it.
        found = server.FindTask(guid, hash, true, task);
    } catch (const std::exception&) {
        // Any std::exception from the lookup becomes the cannot-connect text with the URL as
        // typed, untrimmed.
        throw Exception(texts::kCannotConnect + login.url);
    }
    if (!found) throw Exception(texts::kNoServerTask + taskid);
    server.LoginTask(task.id, lib::Trim(login.unitCode), login.password, "");
}

bool ResumeUpload(TRpServer& server, const lib::TStringMap& options, const std::string& resumeFolder,
                  const std::string& taskid, lib::IProgress* progress, const TPollPolicy& poll)
{
    // The pieces go to the server's id of the task; "info.txt" keeps the key it was found by.
    TNewUploadData upload(server, options, "", resumeFolder, "", server.LoginTaskId());
    upload.resumeKey = taskid;
    upload.poll = poll;
    // The GUID comes from the options, empty when the key is absent.
    return upload.ContinueUpload(options.ReadString("guid", ""), progress);
}

}  // namespace qs::transport
