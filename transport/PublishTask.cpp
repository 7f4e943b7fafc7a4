/*
 * Publishes the open task to subordinate units. Each run first writes the task package into a
 * private temporary folder, then either uploads it through the FTP object or mails it in batches.
 * SubordinateMailGroups reads the task's unit list and packs the valid addresses into those
 * batches for PublishTaskByMail. Prompt and Log pass status text on only when a progress object
 * was given.
 */
#include "transport/PublishTask.h"

#include <algorithm>

#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/OptionText.h"
#include "lib/Progress.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/MailParam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "transport/MailPackage.h"
#include "transport/MailRules.h"
#include "transport/SubmitByFtp.h"
#include "transport/TaskPackage.h"
#include "transport/Texts.h"

namespace qs::transport {

namespace {

void Prompt(lib::TProgress* progress, const std::string& text)
{
    if (progress) progress->SetTexts(0, text);
}

void Log(lib::TProgress* progress, const std::string& text)
{
    if (progress) progress->AddLogLine(text);
}

}  // namespace

std::vector<std::string> SubordinateMailGroups(api::TTask& task, bool onlyDirect)
{
    std::vector<std::string> groups;
    // Counts the addresses already in the newest group; at zero a new group is opened. With
    // kMailboxesPerMail at 6, seven valid mailboxes give one group of 6 and one of 1.
    int inGroup = 0;
    auto take = [&](api::TUserList& list) {
        const std::string mail = list.GetEMail();
        // An address that fails IsValidEmail is skipped and does not count toward the group size.
        if (!IsValidEmail(mail)) return;
        if (inGroup == 0) groups.emplace_back();
        groups.back() += mail + ",";
        if (++inGroup == kMailboxesPerMail) inGroup = 0;
    };
    api::TUserList list;
    list.Open(task.GetUserListFileName(), false);
    if (onlyDirect) {
        list.ForEachChild(task.RegInfo->UserId, take, false);
    } else {
        for (bool more = list.First(); more && !list.IsEof(); more = list.Next()) take(list);
    }
    return groups;
}

void PublishTaskByFtp(api::TTask& task, TPublishByFtp& ftp, const std::string& remoteName,
                      std::string_view options, lib::TProgress* progress)
{
    // The staging folder lives until the function returns, so the package stays on disk through
    // the whole upload.
    const lib::TPrivateTempFolder staging;
    const std::string package = staging.Path() + "package.tmp";
    WriteTaskPackage(task, package, nullptr, options);
    ftp.Connect();
    Prompt(progress, texts::kUploadingTask);
    ftp.Upload(package, remoteName);
    Prompt(progress, texts::kUploadDone);
    Log(progress, texts::kTaskPublishedToFtp);
    ftp.Disconnect();
}

int PublishTaskByMail(api::TTask& task, std::string_view options, const api::TMailParam& params,
                      lib::TProgress* progress)
{
    // The attachment carries the package's name: the task's name and ".QZW".
    const lib::TPrivateTempFolder staging;
    const std::string package = staging.Path() + task.Name + std::string(kTaskPackageExt);
    WriteTaskPackage(task, package, nullptr, options);
    TSendMailPackage sender(progress);
    sender.Connect(params);
    Prompt(progress, texts::kCollectingMailboxes);
    // Every value of "sendMailToSon" except "false", including a missing key, limits the mail to
    // direct subordinates.
    const std::vector<std::string> groups =
        SubordinateMailGroups(task, lib::ReadOption(options, kSendMailToSonOption) != "false");
    int count = 0;
    if (progress) progress->SetRange(0, static_cast<int>(groups.size()), 1);
    for (const std::string& group : groups) {
        sender.SendTask(package, group, params, task.RegInfo->UserName);
        // Each address in a group ends with ",", so counting commas counts mailboxes: "a@x,b@y,"
        // adds 2.
        count += static_cast<int>(std::count(group.begin(), group.end(), ','));
        if (progress) {
            progress->StepBy(1);
            // Checked after each mail, so a cancel stops between groups; the mails already sent
            // stay sent.
            progress->CheckCancel();
        }
    }
    Log(progress, count > 0 ? texts::kTaskMailedBefore + std::to_string(count) + texts::kTaskMailedAfter
                            : std::string(texts::kNoSubordinateMailboxes));
    return count;
}

}  // namespace qs::transport
