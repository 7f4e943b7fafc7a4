// The main window's mail settings: an opened task without its own settings shows the defaults, which its
// command saves into the task's "Local.ini"; the default settings' command saves into the registry.
#include "shell/ui/MainWindowMail.h"

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/MailParam.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "transport/MailPackage.h"
#include "transport/ui/MailCfgDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

namespace qs::shell::ui {
namespace {

// Every path the settings use is redirected into the temporary folder, including the registry
// folder. Since registry is declared before app, it is set before App is built.
class MailActions : public test::QtAppTest {
protected:
    MailActions() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        test::InstallScriptedUi();
    }
    // The dialog hook captures nothing, but it is cleared so that no later test runs it.
    ~MailActions() override { transport::ui::MailCfgRunner() = nullptr; }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    test::ScopedEnv registry{"QUILLSTACK_REGISTRY_DIR", dir.Str() + "registry"};
    App app;
};

TEST_F(MailActions, TaskAndDefaultSettingsAreSavedWhereTheyBelong)
{
    api::TMailParam defaults;
    defaults.POP3Server = "pop.bureau.cn";
    defaults.POP3Account = "bureau";
    defaults.POP3Password = "pw";
    defaults.SMTPServer = "smtp.bureau.cn";
    defaults.SMTPAccount = "Bureau";
    defaults.MyEmail = "bureau@x.cn";
    // The defaults go into the registry before the task is opened, so the opened task picks them
    // up.
    defaults.SaveToRegistry();

    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    api::TTask& task = *form.Task();
    // The task's own copy is empty: it shows the defaults, in memory only.
    EXPECT_EQ(task.MailParam->SMTPServer, "smtp.bureau.cn");
    api::TMailParam onDisk;
    onDisk.LoadFromIni(task.GetLocalIniFile());
    EXPECT_TRUE(onDisk.IsEmpty());

    // The hook stands in for the dialog's modal run. Edit4 shows the SMTP server and Edit6 takes
    // the email, as the saved MyEmail confirms. Clicking OK saves.
    transport::ui::MailCfgRunner() = [](transport::ui::TFormMailCfg& dialog) {
        EXPECT_EQ(dialog.Edit4->text().toStdString(), "smtp.bureau.cn");
        dialog.Edit6->setText(QStringLiteral("unit@x.cn"));
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    };
    form.Action("aTaskMailParam")->trigger();
    // The task's save writes the whole set, the defaults' POP3 password included, while the
    // registry keeps its own email.
    onDisk.LoadFromIni(task.GetLocalIniFile());
    EXPECT_EQ(onDisk.MyEmail, "unit@x.cn");
    EXPECT_EQ(onDisk.SMTPServer, "smtp.bureau.cn");
    EXPECT_EQ(onDisk.POP3Password, "pw");
    api::TMailParam fromRegistry;
    fromRegistry.LoadFromRegistry();
    EXPECT_EQ(fromRegistry.MyEmail, "bureau@x.cn");

    transport::ui::MailCfgRunner() = [](transport::ui::TFormMailCfg& dialog) {
        dialog.Edit1->setText(QStringLiteral("pop2.bureau.cn"));
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    };
    // The system command saves Edit1 as the POP3 server into the registry and the program's
    // default settings, and leaves the task's Local.ini as it was.
    form.Action("aSystemMailParam")->trigger();
    fromRegistry.LoadFromRegistry();
    EXPECT_EQ(fromRegistry.POP3Server, "pop2.bureau.cn");
    EXPECT_EQ(transport::DefaultMailParam().POP3Server, "pop2.bureau.cn");
    onDisk.LoadFromIni(task.GetLocalIniFile());
    EXPECT_EQ(onDisk.POP3Server, "pop.bureau.cn");
}

}  // namespace
}  // namespace qs::shell::ui
