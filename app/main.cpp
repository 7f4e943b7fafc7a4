// The program: start-up in a fixed order, then the main window's message loop.
#include "analysis/Install.h"
#include "app/area/TaskArea.h"
#include "audit/summary/Install.h"
#include "audit/ui/Install.h"
#include "formula/Install.h"
#include "imports/Install.h"
#include "lib/BlockCipher.h"
#include "lib/ProgramConst.h"
#include "lib/RegUtils.h"
#include "lib/SysConfig.h"
#include "lib/ui/Install.h"
#include "lib/ui/QtPrinters.h"
#include "packages/Install.h"
#include "packages/ui/Install.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/ipc/InstanceEndpoint.h"
#include "platform/ui/qt/Install.h"
#include "share/api/folder/Instances.h"
#include "share/api/folder/TaskRegMgr.h"
#include "shell/StartUp.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowTools.h"
#include "shell/ui/ShellDialogs.h"
#include "transport/PackageReportFile.h"
#include "transport/ui/AuthDialog.h"
#include "transport/ui/ConnectionForms.h"
#include "units/Install.h"
#include "winkit/Install.h"
#include "workbook/ui/Install.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// No exception crosses the event loop: what a handler lets through goes to the main window's handler.
class TQuillstackApp : public QApplication {
public:
    using QApplication::QApplication;
    // The main window once it exists. notify reads it to route escaped exceptions, and main sets
    // it back to null before the form on its stack is destroyed.
    qs::shell::ui::TMainForm* MainForm = nullptr;
    // Wraps every event delivery. EAbort is dropped without a word. Any other std::exception goes
    // to the main window's handler, or to stderr while there is no window yet. The event then
    // counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const qs::EAbort&) {
        } catch (const std::exception& error) {
            if (MainForm)
                MainForm->HandleException(error);
            else
                std::fprintf(stderr, "quillstack: %s\n", error.what());
        }
        return false;
    }
};

// A display counts as present when QT_QPA_PLATFORM is set and non-empty, or when DISPLAY or
// WAYLAND_DISPLAY is set at all, even to an empty value.
bool HasDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return (platform && *platform) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv)
{
    // The arguments after the program name, copied before the QApplication is built.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Checked before any Qt object exists, so a missing display ends with a message and exit code
    // 1.
    if (!HasDisplay()) {
        std::fprintf(
            stderr,
            "quillstack: no display (set DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen)\n");
        return 1;
    }
    try {
        // Built before qapp, so it is destroyed after it. What is installed into it, such as the
        // instance messenger below, outlives the Qt application object.
        qs::App app;
        TQuillstackApp qapp(argc, argv);
        // Missing Qt translations only warn; start-up goes on.
        if (!qs::ui::qt::LoadQtTranslations())
            std::fprintf(stderr,
                         "quillstack: Qt's Chinese texts are not installed (qt6-translations-l10n)\n");
        // Every module registers with app here. The task area is set up only after all of them,
        // the workbook's UI included, are installed.
        qs::ui::qt::Install(app);
        qs::lib::ui::Install(app);
        qs::formula::Install(app);
        qs::audit::InstallSummary(app);
        qs::imports::Install(app);
        qs::units::Install(app);
        qs::packages::Install(app);
        qs::packages::ui::Install(app);
        qs::analysis::Install(app);
        qs::winkit::Install(app);
        qs::workbook::ui::Install(app);
        qs::audit::ui::Install(app);
        qs::transport::Install(app);
        qs::transport::ui::InstallSessionWindows();
        qs::transport::ui::InstallConnectionWindows();
        qs::app::UseTaskBook();
        qs::lib::RecordStartupPrinter();
        qs::lib::LoadScramblerKeyFromConfig();

        const std::string title = qs::shell::MainTitle();
        QApplication::setApplicationDisplayName(QString::fromStdString(title));
        // Writes the running executable's path as ExeName under the program's registry root on
        // every start.
        qs::lib::RegWriteString(qs::reg::Root::LocalMachine, qs::lib::RegistryRoot, "ExeName",
                                QCoreApplication::applicationFilePath().toStdString());
        const qs::shell::TCommandLine line = qs::shell::ParseCommandLine(args);
        // A test-load request ends start-up with code 1 before any window is made.
        if (line.TestLoad) {
            std::fprintf(stderr, "quillstack: task packages (.QZW) cannot be loaded by this version\n");
            return 1;
        }
        qs::shell::TAppParam param = line.Param;

        // The start-up picture while the window is made, when no task was named.
        std::unique_ptr<qs::shell::ui::TFmabout> splash;
        // Made only when no task file was named, and shown only when it has a picture. repaint
        // draws it before the message loop runs, and its close timer takes it down later. The
        // pointer keeps it alive until main returns.
        if (param.FileName.empty()) {
            splash = std::make_unique<qs::shell::ui::TFmabout>();
            if (splash->HasPicture()) {
                splash->show();
                splash->repaint();
                splash->CloseTimer().start();
            }
        }

        qs::shell::ui::TMainForm form(title);
        // From here, exceptions that escape event handlers reach this form.
        qapp.MainForm = &form;
        qs::shell::ui::ApplyProgramLook();
        // The menu set that system.cfg names; the built-in menus stay when its file is missing.
        try {
            // A menu set that fails to load is reported through the form, and start-up continues.
            form.LoadMenuSet(qs::lib::SysConfig().ReadString("Menu", "StandardMenu"));
        } catch (const std::exception& error) {
            form.HandleException(error);
        }
        // The only registered task opens by itself.
        qs::api::TRpTaskRegMgr& registry = qs::api::GetRpTaskRegMgr();
        registry.Reload();
        qs::api::TTaskEntry entry;
        // Example: no file named, exactly one registered task, and its file exists, so that file
        // becomes the task to open. With two entries, or a missing file, nothing is opened.
        if (param.FileName.empty() && registry.GetCount() == 1 && registry.GetEntry(0, entry) &&
            qs::fs::FileExists(entry.FileName))
            param.FileName = entry.FileName;
        form.SetAppParam(param);

        // Other running copies find this one and ask it which task it shows, or to show one.
        std::unique_ptr<QSocketNotifier> notifier;
        try {
            // The messenger is owned by app, and its endpoint lives in the program's instance
            // folder.
            auto& messenger = app.Install(std::make_unique<qs::api::TInstanceMessenger>(
                std::make_unique<qs::ipc::TInstanceEndpoint>(qs::ipc::InstanceFolder("quillstack"))));
            // Both callbacks hold the form by reference, so they are emptied after the loop ends,
            // before the form goes.
            messenger.AnswerCommand = [&form](const std::string& cmd, const std::string& p) {
                return form.AnswerInstanceCommand(cmd, p);
            };
            messenger.CloseWindow = [&form] { form.close(); };
            // The endpoint's descriptor drives a notifier. Each readable event processes waiting
            // messages on the GUI thread.
            notifier = std::make_unique<QSocketNotifier>(messenger.Endpoint().Fd(), QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &form,
                             [&messenger] { messenger.Endpoint().ProcessMessages(0); });
        } catch (const std::exception& error) {
            // A failure here only hides this copy from other copies; the program runs on without
            // the notifier.
            std::fprintf(stderr, "quillstack: other running copies will not find this one: %s\n", error.what());
        }

        form.show();
        // The request is applied once the loop runs, also where the window is never activated (no
        // window manager); a later activation finds it consumed.
        QTimer::singleShot(0, &form, [&form] { form.ApplyAppParam(); });
        const int rc = QApplication::exec();
        // The notifier goes first, so no message is handled during teardown.
        notifier.reset();
        // The messenger outlives this scope inside app, so its callbacks that reach the form are
        // cleared here.
        if (auto* messenger = app.Find<qs::api::TInstanceMessenger>()) {
            messenger->AnswerCommand = nullptr;
            messenger->CloseWindow = nullptr;
        }
        qapp.MainForm = nullptr;
        return rc;
    } catch (const std::exception& error) {
        // A start-up error that escaped the steps above ends the program with code 1.
        std::fprintf(stderr, "quillstack: %s\n", error.what());
        return 1;
    }
}
