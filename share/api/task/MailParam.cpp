#include "share/api/task/MailParam.h"

#include "lib/IniFile.h"
#include "platform/encoding/Gbk.h"

namespace qs::api {

namespace {

constexpr const char* kSection = "Raram";
constexpr std::size_t kMaxValue = 2047;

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

}  // namespace

void TMailParam::LoadFromIni(const std::string& fileName)
{
    const lib::TIniFile ini(fileName);
    auto read = [&](const char* key) { return enc::GbkCut(ini.ReadString(kSection, key, ""), kMaxValue); };
    ForEachText(*this, [&](const char* key, std::string& value) { value = read(key); });
    NeedAuth = read("NeedAuth") == "1";
}

void TMailParam::SaveToIni(const std::string& fileName) const
{
    lib::TIniFile ini(fileName);
    ForEachText(*this,
                [&](const char* key, const std::string& value) { ini.WriteString(kSection, key, value); });
    ini.WriteString(kSection, "NeedAuth", NeedAuth ? "1" : "0");
    ini.UpdateFile();
}

bool TMailParam::IsEmpty() const { return POP3Server < " " && SMTPServer < " "; }

}  // namespace qs::api
