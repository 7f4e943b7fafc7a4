/*
 * Opens addresses kept in the settings, starts the separate designer program on the open task's
 * folder and decides whether other visible windows keep the main window open. It also applies the
 * skin and icon found beside the program. Pages and the designer go through PageOpener and
 * DesignerStarter when these hold a function. Otherwise they go through QDesktopServices and
 * QProcess, so tests can watch a request without launching anything. OpenDesigner saves and closes
 * the task before starting the designer. A successful start closes the main window.
 */
#include "shell/ui/MainWindowTools.h"

#include "audit/ui/FormCheckAll.h"
#include "lib/SysConfig.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "shell/MainWindowRules.h"
#include "shell/Skins.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QProcess>
#include <QUrl>

#include <vector>

namespace qs::shell::ui {

namespace {

constexpr const char* kSite = "https://www.morvane.com";

void Open(const QUrl& url)
{
    // An empty opener falls through to the desktop's default handler for the address.
    if (PageOpener())
        PageOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

}  // namespace

std::function<void(const QUrl& url)>& PageOpener()
{
    // There is one function per process, empty until something assigns it. Returning a reference
    // lets that assignment reach every later call.
    static std::function<void(const QUrl&)> opener;
    return opener;
}

std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>& DesignerStarter()
{
    static std::function<bool(const std::string&, const std::vector<std::string>&)> starter;
    return starter;
}

void OpenConfiguredPage(const std::string& key, const std::string& def)
{
    const std::string address = lib::SysConfig().ReadString(key, def);
    // The address's kind picks the handling. Refused leaves the switch and falls through to the
    // message below.
    switch (ClassifyPage(address)) {
    case TPageKind::Web:
        // A web address is not handed on when no default browser is registered, and the user is
        // told instead.
        if (GetDefaultBrowser().empty()) {
            qs::ui::ShowMessage(
                "提示", "您的计算机没有选择默认的Web 浏览器应用程序,请设置默认的Web 浏览器应用程序然后再试!",
                qs::ui::Icon::Information);
            return;
        }
        Open(QUrl(Q(address)));
        return;
    case TPageKind::Mail: Open(QUrl(Q(address))); return;
    case TPageKind::LocalFile: {
        // An address already written as a file URL, in any letter case, is used as it is. A plain
        // path is turned into a file URL first.
        const bool url = enc::AsciiLower(address).starts_with("file://");
        Open(url ? QUrl(Q(address)) : QUrl::fromLocalFile(Q(address)));
        return;
    }
    case TPageKind::Refused: break;
    }
    // Only web pages, mail addresses and local files are opened from the settings.
    qs::ui::ShowMessage("提示", "不能打开的地址:" + address, qs::ui::Icon::Information);  // our text
}

namespace {

// Starts the designer on the folder (and the report, when one is named) and closes the main window.
void StartDesigner(TMainForm& form, const std::string& designer, const std::string& folder,
                   const std::string& report)
{
    std::vector<std::string> arguments{folder};
    if (!report.empty()) arguments.push_back(report);
    // The immediately invoked lambda is the default start, a detached process, so the designer can
    // outlive the main window that is closed next.
    const bool started = DesignerStarter() ? DesignerStarter()(designer, arguments) : [&] {
        QStringList list;
        for (const std::string& argument : arguments) list << Q(argument);
        return QProcess::startDetached(Q(designer), list);
    }();
    // A failed start throws before the window is closed, so the program stays running.
    if (!started) throw Exception("不能启动设计系统:" + designer);  // our text
    form.close();
}

std::string ConfiguredDesigner()
{
    // An empty result means no designer is configured, and callers then stop or decline.
    return DesignerProgram(lib::SysConfig().ReadString(kDesignerPathKey, ""));
}

}  // namespace

void OpenDesigner(TMainForm& form, bool wholeTask)
{
    api::TTask* task = form.Task();
    if (!task) return;
    // Read-only users are stopped with an exception before anything is committed or saved.
    if (task->IsReadOnlyUser()) throw Exception("只读用户,不能编辑任务!");
    if (form.Area()) form.Area()->Commit(false);
    const std::string designer = ConfiguredDesigner();
    if (designer.empty()) {
        qs::ui::ShowMessage("提示", kNoDesigner, qs::ui::Icon::Information);
        return;
    }
    // Everything is saved before the task is closed, so the designer works on the stored files.
    task->SaveAll();
    // The report name is read now, while the task and the sheet area still exist. wholeTask picks
    // the information report; otherwise the sheet's active report is used, or none.
    const api::TReport* report =
        wholeTask ? task->GetXxbReport() : (form.Area() ? form.Area()->ActiveReport() : nullptr);
    const std::string folder = task->GetTaskPath();
    const std::string name = report ? report->Name : std::string();
    // If closing the task is refused, the designer is not started and the task stays open.
    if (!form.CloseTask(true)) return;
    StartDesigner(form, designer, folder, name);
}

bool OfferDesignerForInvalidTask(TMainForm& form, const std::string& folder)
{
    const std::string designer = ConfiguredDesigner();
    if (designer.empty()) return false;
    qs::ui::MessageBoxRequest request;
    request.caption = "请确定";
    request.text = "任务不合法，是否需要使用设计系统修改查错? ";
    request.icon = qs::ui::Icon::Question;
    request.buttons = qs::ui::Buttons::YesNo;
    // Any answer other than Yes still returns true, so the caller treats the invalid task as
    // handled.
    if (qs::ui::Port().ShowMessage(request) != qs::ui::Answer::Yes) return true;
    StartDesigner(form, designer, folder, "");
    return true;
}

bool CloseHeld(const TMainForm& form)
{
    // A visible bottom panel holds the window by itself.
    if (form.BottomPanel() && form.BottomPanel()->isVisible()) return true;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &form || !window->isVisible()) continue;
        const Qt::WindowFlags flags = window->windowFlags();
        // Drop-downs and hints are frameless; the audit window never holds the program.
        if (!flags.testFlag(Qt::WindowStaysOnTopHint) || flags.testFlag(Qt::FramelessWindowHint)) continue;
        // The audit window is skipped even when its flags match.
        if (dynamic_cast<const audit::ui::TFormCheckAll*>(window)) continue;
        return true;
    }
    return false;
}

void ApplyProgramLook()
{
    const std::string dir = fs::ProgramDir();
    const std::string sheet = LoadSkinStyleSheet(dir);
    // An empty sheet leaves the current style sheet in place.
    if (!sheet.empty()) qApp->setStyleSheet(Q(sheet));
    const std::string icon = dir + "run_ico.ico";
    if (fs::FileExists(icon)) {
        const QIcon loaded(Q(icon));
        // An icon file that fails to load leaves the existing window icon.
        if (!loaded.isNull()) QApplication::setWindowIcon(loaded);
    }
}

void InstallToolActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    // Each page action reads its own settings key and falls back to a page under the built-in
    // site.
    handlers["aHome"] = [] { OpenConfiguredPage("HomePage", kSite); };
    handlers["aBBS"] = [] { OpenConfiguredPage("BBS", std::string(kSite) + "/pages/hb.htm"); };
    handlers["aDownLoad"] = [] {
        OpenConfiguredPage("DownloadPage", std::string(kSite) + "/pages/downloadcenter.asp");
    };
    handlers["aMail"] = [] {
        // The mail address comes from the "Email" key, with a built-in default, and is opened as a
        // mailto address.
        Open(QUrl(Q("mailto:" + lib::SysConfig().ReadString("Email", "support@morvane.com"))));
    };
    handlers["aTestdata"] = [&form] {
        // This action only commits pending sheet edits and confirms with "OK".
        if (form.Area()) form.Area()->Commit(false);
        qs::ui::ShowMessage("", "OK", qs::ui::Icon::None);
    };
    handlers["aEdittask"] = [&form] { OpenDesigner(form, true); };
    handlers["aEditRpf"] = [&form] { OpenDesigner(form, false); };
}

}  // namespace qs::shell::ui
