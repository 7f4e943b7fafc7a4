// The mail settings: the program's default copy in the registry and each task's copy in its "Local.ini"
// (section "Raram"); the transports send and fetch package mails with them. The two passwords are kept
// only through the program's scrambler; a stored value that cannot be unscrambled reads as no password
// and is reported by UnreadablePassword, never taken as the password itself.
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
    // Writes every key, the flag as "1" or "0"; other sections and keys of the file stay. A file that
    // holds a password is made readable by its owner alone.
    void SaveToIni(const std::string& fileName) const;
    // The default copy: HKEY_LOCAL_MACHINE "Software\Morvane\Quillstack\MailParam", one string per key.
    // A key that cannot be opened reads as empty texts; writing to it then does nothing.
    void LoadFromRegistry();
    void SaveToRegistry() const;
    void Assign(const TMailParam& source) { *this = source; }
    // Neither server is set (both compare below a single blank).
    bool IsEmpty() const;

    // The names of the stored passwords that could not be unscrambled at the last load (they read as empty).
    std::string UnreadablePassword;

    bool operator==(const TMailParam&) const = default;
};

}  // namespace qs::api
