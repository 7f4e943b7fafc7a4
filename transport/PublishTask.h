// Publishing the open task to the levels below: the runs of the publish-task wizard by FTP and by mail
// (the disk-file run is WriteTaskPackage itself), and the subordinate mailboxes a task mail goes to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TMailParam;
class TTask;
}  // namespace qs::api

namespace qs::lib {
class TProgress;
}

namespace qs::transport {

class TPublishByFtp;

// The wizard's options text: "isPublishAnalyser" and "sendMailToSon".
inline constexpr std::string_view kPublishAnalyserOption = "isPublishAnalyser";
inline constexpr std::string_view kSendMailToSonOption = "sendMailToSon";
// At most this many mailboxes share one task mail: the first as its recipient, the rest as blind copies.
inline constexpr int kMailboxesPerMail = 6;

// The valid mailboxes of the task's unit list: only the direct subordinates of the unit the task is
// registered to, or every unit of the list; in groups of at most six, each address followed by ",".
std::vector<std::string> SubordinateMailGroups(api::TTask& task, bool onlyDirect);

// Writes the package into a private temporary file, uploads it under remoteName into the FTP object's
// current folder and disconnects. The temporary file goes in every case.
void PublishTaskByFtp(api::TTask& task, TPublishByFtp& ftp, const std::string& remoteName,
                      std::string_view options, lib::TProgress* progress);

// Mails the package (named after the task) to the subordinate mailboxes, six a mail; the package goes
// in every case. Returns the number of mailboxes reached; logs how many, or that the list has none.
int PublishTaskByMail(api::TTask& task, std::string_view options, const api::TMailParam& params,
                      lib::TProgress* progress);

}  // namespace qs::transport
