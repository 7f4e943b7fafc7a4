/*
 * Moves the mail settings between a TMailParam and two stores, an ini file section and a registry
 * key, through one shared Load and Save. Both visit the nine text settings in a fixed order plus
 * the NeedAuth flag. The two passwords are scrambled on save and unscrambled on load; one that
 * fails to unscramble becomes empty and its key is listed in UnreadablePassword. Registry failures
 * are swallowed: a key that cannot be opened on load resets every setting, and on save leaves the
 * settings unwritten.
 */
#include "share/api/task/MailParam.h"

#include "lib/BlockCipher.h"
#include "lib/IniFile.h"
#include "platform/encoding/Gbk.h"
#include "platform/registry/Registry.h"

#include <sys/stat.h>

namespace qs::api {

namespace {

constexpr const char* kSection = "Raram";
constexpr std::size_t kMaxValue = 2047;
constexpr const char* kRegistryKey = "\\Software\\Morvane\\Quillstack\\MailParam";

bool IsPasswordKey(std::string_view key) { return key == "POP3Password" || key == "VerPassword"; }

// An empty password is stored empty rather than scrambled, and Load leaves an empty stored value
// as it is, so "no password" reads back as none.
std::string Scramble(const std::string& password)
{
    return password.empty() ? password : lib::DesEncryptHex(password);
}

// Every text setting with its key, in the order the file lists them.
template <class P, class F>
void ForEachText(P& p, F&& f)
{
    f("POP3Server", p.POP3Server);
    f("POP3Account", p.POP3Account);
    f("POP3Password", p.POP3Password);
    f("SMTPServer", p.SMTPServer);
    f("SMTPAccount", p.SMTPAccount);
    f("MyEmail", p.MyEmail);
    f("VerPassword", p.VerPassword);
    f("UpEmail1", p.UpEmail1);
    f("UpEmail2", p.UpEmail2);
}

// Reads every setting through read(key); the passwords are unscrambled.
template <class Read>
void Load(TMailParam& p, Read&& read)
{
    p.UnreadablePassword.clear();
    // Every value is replaced by what read returns, so a setting missing from the store takes that
    // reader's default, '' for both readers here.
    ForEachText(p, [&](const char* key, std::string& value) {
        value = read(key);
        if (!IsPasswordKey(key) || value.empty()) return;
        try {
            value = lib::DesDecryptHex(value);
        } catch (const std::exception&) {
            value.clear();
            // Two failures give "POP3Password,VerPassword", in the order ForEachText visits them.
            p.UnreadablePassword += (p.UnreadablePassword.empty() ? "" : ",") + std::string(key);
        }
    });
    p.NeedAuth = read("NeedAuth") == "1";
}

template <class Write>
void Save(const TMailParam& p, Write&& write)
{
    ForEachText(p, [&](const char* key, const std::string& value) {
        // Only the two password keys are scrambled; every other text is written as it is.
        write(key, IsPasswordKey(key) ? Scramble(value) : value);
    });
    write("NeedAuth", p.NeedAuth ? "1" : "0");
}

}  // namespace

void TMailParam::LoadFromIni(const std::string& fileName)
{
    const lib::TIniFile ini(fileName);
    Load(*this, [&](const char* key) { return enc::GbkCut(ini.ReadString(kSection, key, ""), kMaxValue); });
}

void TMailParam::SaveToIni(const std::string& fileName) const
{
    lib::TIniFile ini(fileName);
    Save(*this, [&](const char* key, const std::string& value) { ini.WriteString(kSection, key, value); });
    // UpdateFile writes the changes out first, so the chmod acts on the written file.
    ini.UpdateFile();
    // Only a file that holds a password is narrowed to owner read and write; one without keeps its
    // permissions.
    if (!POP3Password.empty() || !VerPassword.empty()) ::chmod(fileName.c_str(), S_IRUSR | S_IWUSR);
}

void TMailParam::LoadFromRegistry()
{
    reg::TRegistry registry(reg::Root::LocalMachine);
    bool open = false;
    try {
        // OpenKey may create the key; a throw counts as a failed open.
        open = registry.OpenKey(kRegistryKey, true);
    } catch (const std::exception&) {
    }
    if (!open) {
        *this = TMailParam();
        return;
    }
    Load(*this, [&](const char* key) {
        try {
            return registry.ReadString(key);
        } catch (const std::exception&) {  // an integer where a text belongs
            return std::string();
        }
    });
}

void TMailParam::SaveToRegistry() const
{
    reg::TRegistry registry(reg::Root::LocalMachine);
    try {
        // A key that cannot be opened returns without writing; a throw from any write ends the
        // loop, so the keys after it keep their old values.
        if (!registry.OpenKey(kRegistryKey, true)) return;
        Save(*this, [&](const char* key, const std::string& value) { registry.WriteString(key, value); });
    } catch (const std::exception&) {  // the registry cannot be written: the settings stay unsaved
    }
}

// A server text that is empty or starts with a character below blank, e.g. "\tx", counts as unset,
// while " x" does not.
bool TMailParam::IsEmpty() const { return POP3Server < " " && SMTPServer < " "; }

}  // namespace qs::api
