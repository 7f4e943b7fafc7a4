// Mail settings that pass every check, for the tests of the mail rules, transports and dialogs to change.
#pragma once

#include "share/api/task/MailParam.h"

namespace qs::transport::test {

inline api::TMailParam CompleteMailSettings()
{
    api::TMailParam p;
    p.POP3Server = "pop.x.cn";
    p.POP3Account = "unit";
    p.POP3Password = "pw";
    p.SMTPServer = "smtp.x.cn";
    p.SMTPAccount = "Unit";
    p.MyEmail = "unit@x.cn";
    return p;
}

}  // namespace qs::transport::test
