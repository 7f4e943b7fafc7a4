// The mail settings of a task (its "Local.ini", section "Raram"); the transports send and fetch task
// mails with them. The program's default copy in the registry belongs to the transports.
#pragma once

#include <string>

namespace qs::api {

class TMailParam {
public:
    // The key of each setting in "Local.ini" is its name here.
    std::string POP3Server;
    std::string POP3Account;
    std::string POP3Password;
    std::string SMTPServer;
    std::string SMTPAccount;
    std::string MyEmail;
    std::string VerPassword;
    bool NeedAuth = false;  // stored "1" or "0"; any other text reads as false
    std::string UpEmail1;
    std::string UpEmail2;

    // A missing file or entry reads as empty; a value is cut to 2047 bytes as the profile functions read.
    void LoadFromIni(const std::string& fileName);
    // Writes every key, the flag as "1" or "0"; other sections and keys of the file stay.
    void SaveToIni(const std::string& fileName) const;
    // Neither server is set (both compare below a single blank).
    bool IsEmpty() const;

    bool operator==(const TMailParam&) const = default;
};

}  // namespace qs::api
