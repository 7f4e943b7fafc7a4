/*
 * A dialog built on a wizard notebook of named pages that loads a task from a disk package or task
 * folder, an FTP package, mail, or the report server. Next and Back dispatch on the current page
 * name. Each Next handler checks its entries, then either shows another page or, through Post,
 * queues long work (FetchMail, FetchFtp, RunAction) behind the progress page. m_info carries the
 * way, files, header and chosen action between steps, and CheckLoadedPackage's verdict is routed
 * by AfterCheck. m_busy marks running work so Cancel goes to the progress window.
 * RunLoadTaskWizard returns the task file only when the wizard finished and that file exists.
 */
#include "transport/ui/LoadTaskWizard.h"
#include "platform/ui/qt/StepAside.h"

#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/IniFile.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/task/MailParam.h"
#include "share/api/task/Task.h"
#include "transport/MailPackage.h"
#include "transport/Pop3.h"
#include "transport/SubmitByFtp.h"
#include "transport/Texts.h"
#include "transport/ui/FtpPages.h"
#include "transport/ui/PublishTaskWizard.h"
#include "transport/ui/ServerTaskDialogs.h"
#include "winkit/Dialogs.h"
#include "winkit/ui/ProgressWindows.h"
#include "winkit/ui/WizardNotebook.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

namespace qs::transport::ui {

namespace {

constexpr const char* kLoadSection = "loadtask";
// Indexed by the radio button position 0..3. The chosen string goes into m_info.way, which the
// other steps compare against.
constexpr const char* kLoadWays[] = {"package", "ftp", "email", "server"};

// Adds '/' unless the folder already ends in '/' or '\\'. So "work" becomes "work/", "" becomes
// "/", and "D:\\t\\" is kept.
std::string TaskFolderWithSlash(std::string folder)
{
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
    return folder;
}

}  // namespace

TLoadTaskWizard::TLoadTaskWizard(const std::string& packageFile, const std::string& targetFolder,
                                 QWidget* parent)
    : QDialog(parent), m_settingsFile(SubmitIniFile()), m_temp(std::make_unique<lib::TPrivateTempFolder>())
{
    setWindowTitle(Q(texts::kLoadTaskCaption));
    auto* layout = new QVBoxLayout(this);
    m_pages = std::make_unique<winkit::TWizardNotebook>(
        this, [this] { Back(); }, [this] { Next(); }, [this] { CancelClicked(); });
    layout->addWidget(m_pages->Widget());
    using N = winkit::TWizardNotebook;

    const winkit::TNotebookPage way = m_pages->Add("way", N::kNext | N::kCancel);
    way.AddHeader(texts::kLoadWayHeader);
    const char* wayCaptions[] = {"磁盘文件", "FTP服务器", "e-mail信箱", "Vendrel报表服务器"};
    for (int i = 0; i < 4; ++i) {
        rbWay[i] = new QRadioButton(Q(wayCaptions[i]), way.page);
        way.AddRow(rbWay[i]);
    }
    rbWay[2]->setEnabled(false);

    const winkit::TNotebookPage file = m_pages->Add("file", N::kMoves);
    file.AddHeader(texts::kEnterTaskOrPackage);
    file.AddRow(new QLabel(Q(texts::kTaskOrPackageLabel), file.page));
    edtPackage = new QLineEdit(file.page);
    file.AddRow(edtPackage);
    auto* browse = new QPushButton(QStringLiteral("..."), file.page);
    file.AddRow(browse);
    connect(browse, &QPushButton::clicked, this, [this] {
        if (auto chosen = qs::ui::Port().OpenFileName(texts::kLoadTaskCaption, lib::GetCurrentDirWithSlash(),
                                                      {{texts::kTaskPackageFilter, "*.QZW;*.qzw"}}))
            edtPackage->setText(Q(*chosen));
    });

    const winkit::TNotebookPage progress = m_pages->Add("progress", N::kCancel);
    progress.AddHeader(texts::kLoadingTask);
    progress.AddWaitControls();
    btnFinish = progress.AddButton("完成");
    connect(btnFinish, &QPushButton::clicked, this, [this] {
        // Setting m_finished before accept is what makes RunLoadTaskWizard treat the wizard as
        // finished.
        m_finished = true;
        accept();
    });
    btnCancel = progress.cancel;
    btnCancel->setObjectName(QStringLiteral("202"));
    m_progress = std::make_unique<winkit::TFrmWait>(progress.page);

    // Takes the progress window's pointer, so it has to be built after m_progress.
    m_ftp = std::make_unique<TLoadTaskByFtp>(m_progress.get());
    const winkit::TNotebookPage ftp = m_pages->Add("ftp", N::kMoves);
    ftpPage = new TFtpParamPage(m_settingsFile, kLoadSection, *m_ftp, ftp.page);
    ftp.AddRow(ftpPage);

    const winkit::TNotebookPage ftppackage = m_pages->Add("ftppackage", N::kMoves);
    ftppackage.AddHeader(texts::kChooseFtpPackage);
    ftppackage.AddRow(new QLabel(Q(texts::kFtpPackageLabel), ftppackage.page));
    edtFtpPackage = new QLineEdit(ftppackage.page);
    ftppackage.AddRow(edtFtpPackage);
    auto* browseFtp = new QPushButton(QStringLiteral("..."), ftppackage.page);
    ftppackage.AddRow(browseFtp);
    connect(browseFtp, &QPushButton::clicked, this, [this] {
        const std::string chosen = ChooseFtpPackage(this, *m_ftp);
        if (!chosen.empty()) edtFtpPackage->setText(Q(chosen));
    });
    // Not shown: its state comes from the settings.
    chkDeletePackage = new QCheckBox(Q(texts::kDeleteFtpPackage), ftppackage.page);
    // Its state is read from "ftp.delpackage" just before the package page is shown. It is written
    // back only after a successful trial download.
    chkDeletePackage->hide();

    const winkit::TNotebookPage newfolder = m_pages->Add("newfolder", N::kMoves);
    newfolder.AddHeader(texts::kNewTaskFolderHeader);
    newfolder.AddRow(new QLabel(Q(texts::kNewTaskFolderPrompt), newfolder.page));
    edtNewFolder = new QLineEdit(newfolder.page);
    newfolder.AddRow(edtNewFolder);
    auto* browseFolder = new QPushButton(QStringLiteral("..."), newfolder.page);
    newfolder.AddRow(browseFolder);
    connect(browseFolder, &QPushButton::clicked, this, [this] {
        if (auto chosen = qs::ui::Port().ChooseFolder(texts::kTaskFolderDialogTitle, S(edtNewFolder->text())))
            edtNewFolder->setText(Q(*chosen));
    });
    btnNewFolderBack = newfolder.back;

    const winkit::TNotebookPage older = m_pages->Add("older", N::kMoves);
    older.AddHeader(texts::kOlderVersionHeader);
    older.AddRow(new QLabel(Q(texts::kActionPrompt), older.page));
    lstActions = new QListWidget(older.page);
    for (const char* a : {texts::kActionReplace, texts::kActionReplaceImport, texts::kActionSaveForLater,
                          texts::kActionDiscard})
        lstActions->addItem(Q(a));
    lstActions->setCurrentRow(0);
    older.AddRow(lstActions);
    older.AddRow(new QLabel(Q(texts::kSaveTaskTo), older.page));
    edtSaveTo = new QLineEdit(older.page);
    older.AddRow(edtSaveTo);
    btnSaveTo = new QPushButton(QStringLiteral("..."), older.page);
    older.AddRow(btnSaveTo);
    connect(lstActions, &QListWidget::currentRowChanged, this, [this] { UpdateOlderEnabling(); });
    connect(btnSaveTo, &QPushButton::clicked, this, [this] {
        std::optional<std::string> chosen;
        // The list row plus one is compared with the la* action codes. "Save for later" asks for a
        // package file named taskdir plus the package extension, and the other actions ask for a
        // folder.
        if (lstActions->currentRow() + 1 == laSaveForLater)
            chosen = qs::ui::Port().SaveFileName(texts::kLoadTaskCaption, lib::GetCurrentDirWithSlash(),
                                                 m_info.header.taskdir + std::string(kTaskPackageExt),
                                                 {{texts::kTaskPackageFilter, "*.QZW;*.qzw"}});
        else
            chosen = qs::ui::Port().ChooseFolder(texts::kTaskFolderDialogTitle, S(edtSaveTo->text()));
        if (chosen) edtSaveTo->setText(Q(*chosen));
    });
    btnOlderBack = older.back;

    // The stored source, or the disk file.
    const int stored = std::atoi(lib::TIniFile(m_settingsFile).ReadString(kLoadSection, "way", "1").c_str());
    // atoi gives 0 for text that is not a number, and anything outside 1..4 falls back to index 0.
    // So "2" checks the FTP button, and "7" or "x" checks the disk file button.
    rbWay[stored >= 1 && stored <= 4 ? stored - 1 : 0]->setChecked(true);
    if (packageFile.empty()) {
        Show("way");
        return;
    }
    m_info.way = "package";
    m_info.packageFile = packageFile;
    m_info.targetFolder = targetFolder;
    // When a target folder is also given, the new-folder page submits itself once, so the load can
    // proceed without input.
    m_autoNewFolder = !targetFolder.empty();
    edtPackage->setText(Q(packageFile));
    Show("file");
    // Runs inside the constructor and may already accept. This is why RunLoadTaskWizard skips
    // exec() when Finished is already set.
    NextFromFile();
}

TLoadTaskWizard::~TLoadTaskWizard()
{
    try {
        m_ftp->Disconnect();
    } catch (const std::exception&) {
        // Parting with the server is not worth an error at closing.
    }
}

std::string TLoadTaskWizard::PageName() const { return m_pages->Current(); }

void TLoadTaskWizard::Show(const char* page) { m_pages->Show(page); }

// Returns RunWizardStep's pass flag. On failure m_busy is cleared so a later Cancel closes the
// wizard instead of going to the progress window.
bool TLoadTaskWizard::Step(const std::function<void()>& step)
{
    const bool passed = winkit::RunWizardStep(step, [this] {
        m_finished = true;
        accept();
    });
    if (!passed) m_busy = false;
    return passed;
}

void TLoadTaskWizard::Post(void (TLoadTaskWizard::*work)())
{
    // The progress page opens with Finish disabled and Cancel enabled. The work is queued, so it
    // starts on a later event-loop pass after the current handler returns.
    btnFinish->setEnabled(false);
    btnCancel->setEnabled(true);
    Show("progress");
    QMetaObject::invokeMethod(
        this, [this, work] { (this->*work)(); }, Qt::QueuedConnection);
}

void TLoadTaskWizard::Next()
{
    // The page name is read once, so a handler that switches pages does not also trigger the
    // handler for the new page.
    const std::string page = PageName();
    if (page == "way") NextFromWay();
    if (page == "file") NextFromFile();
    // ftpPage->Next connects and saves. Only if it succeeds is the delete flag read and the
    // package page shown.
    if (page == "ftp" && ftpPage->Next()) {
        chkDeletePackage->setChecked(
            lib::TIniFile(m_settingsFile).ReadString(kLoadSection, "ftp.delpackage", "false") == "true");
        Show("ftppackage");
    }
    if (page == "ftppackage") NextFromFtpPackage();
    if (page == "newfolder") NextFromNewFolder();
    if (page == "older") NextFromOlder();
}

void TLoadTaskWizard::Back()
{
    const std::string page = PageName();
    if (page == "file") Show("way");
    if (page == "ftp") {
        try {
            m_ftp->Disconnect();
        } catch (const std::exception&) {
            // Going back needs no clean parting.
        }
        Show("way");
    }
    if (page == "ftppackage") Show("ftp");
    // For other ways Back does nothing here; AfterCheck disables those back buttons to match.
    if ((page == "newfolder" || page == "older") && m_info.way == "package") Show("file");
}

void TLoadTaskWizard::NextFromWay()
{
    int way = 0;
    // The last checked button wins, and with none checked the way is 0 (disk file).
    for (int i = 0; i < 4; ++i)
        if (rbWay[i]->isChecked()) way = i;
    api::TMailParam params;
    // The mail way needs mail parameters in force before anything is stored. Without them the
    // wizard stays on the way page.
    if (way == 2 && !GetMailParamsInForce(Seam<api::IShellSeam>().GetOpenTask(), TMailUse::Fetch, params))
        return;
    m_info.way = kLoadWays[way];
    lib::TIniFile ini(m_settingsFile);
    // Stored 1-based, matching how the constructor reads it.
    ini.WriteString(kLoadSection, "way", std::to_string(way + 1));
    ini.UpdateFile();
    switch (way) {
    case 0: Show("file"); break;
    case 1:
        ftpPage->Init();
        Show("ftp");
        break;
    case 2: Post(&TLoadTaskWizard::FetchMail); break;
    default: {
        qs::ui::TStepAside aside(this);
        std::string taskFile;
        // The server choice is decided in one call. swBack stays on the way page, swFinished with
        // a non-empty task file finishes with that file, and any other outcome rejects the wizard.
        const int result = LoadFromServerRunner() ? LoadFromServerRunner()(taskFile)
                                                  : LoadTaskFromServer(parentWidget(), taskFile);
        if (result == swBack) return;
        if (result == swFinished && !taskFile.empty()) {
            m_info.taskFile = taskFile;
            m_finished = true;
            accept();
            return;
        }
        reject();
    }
    }
}

void TLoadTaskWizard::AfterCheck(TLoadStep step)
{
    switch (step) {
    case TLoadStep::Stay: return;
    case TLoadStep::NewFolder: {
        // An empty target is replaced by the work folder plus the task's folder name. For example,
        // work folder "D:\\w" and taskdir "t1" give "D:\\w/t1".
        std::string field = m_info.targetFolder;
        if (field.empty())
            field = TaskFolderWithSlash(Seam<api::IShellSeam>().WorkFolder()) + m_info.header.taskdir;
        edtNewFolder->setText(Q(field));
        // Back is enabled only for the package way, which is the only case Back() handles from
        // this page.
        btnNewFolderBack->setEnabled(m_info.way == "package");
        Show("newfolder");
        // The automatic submit fires once, so returning to this page later waits for the user.
        if (m_autoNewFolder) {
            m_autoNewFolder = false;
            NextFromNewFolder();
        }
        return;
    }
    case TLoadStep::OlderVersion:
        lstActions->setCurrentRow(0);
        edtSaveTo->setText(Q(m_info.targetFolder));
        btnOlderBack->setEnabled(m_info.way == "package");
        UpdateOlderEnabling();
        Show("older");
        return;
    case TLoadStep::Run: Post(&TLoadTaskWizard::RunAction); return;
    }
}

void TLoadTaskWizard::NextFromFile()
{
    const std::string name = lib::Trim(S(edtPackage->text()));
    // An existing folder is taken as an unpacked task. Its task file must exist and must not
    // already be registered. Registration happens inside Step, and success finishes the wizard
    // with that file.
    if (!name.empty() && fs::FolderExists(name)) {
        const std::string taskFile = lib::TaskFilePath(name);
        if (!fs::FileExists(taskFile)) {
            qs::ui::ShowError("文件不存在！");
            return;
        }
        if (api::GetRpTaskRegMgr().IndexOfFileName(taskFile) >= 0) {
            qs::ui::ShowError("该任务已经注册！");
            return;
        }
        Step([&] {
            // A refused registration returns without finishing, and the wizard stays on the file
            // page.
            if (!Seam<api::IShellSeam>().RegisterTaskFile(taskFile, true)) return;
            m_info.taskFile = taskFile;
            m_finished = true;
            accept();
        });
        return;
    }
    if (name.empty() || !fs::FileExists(name)) {
        qs::ui::ShowError(texts::kNoPackageGiven);
        return;
    }
    m_info.packageFile = name;
    TLoadStep step = TLoadStep::Stay;
    // step starts as Stay and is routed only when the step passed.
    if (Step([&] { step = CheckLoadedPackage(m_info); })) AfterCheck(step);
}

void TLoadTaskWizard::NextFromFtpPackage()
{
    const std::string path = S(edtFtpPackage->text());
    // The text is split at the last '/': "a/b/p.QZW" gives folder "a/b" and name "p.QZW", while
    // "p.QZW" gives folder "" and the whole text as the name.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!lib::IsValidFileName(name)) {
        qs::ui::ShowError(texts::kInvalidPackageName + name);
        return;
    }
    try {
        m_ftp->targetDir = folder;
        m_ftp->ChangeToTargetDir();
    } catch (const std::exception& e) {
        qs::ui::ShowError(texts::kCannotAccessDir + std::string(e.what()));
        return;
    }
    // Fetched once to prove that it can be; the trial copy goes at once.
    const std::string trial = m_temp->Path() + "trial.tmp";
    try {
        qs::ui::TWaitCursor wait;
        m_ftp->Download(name, trial);
        std::error_code ignored;
        // The error_code overload keeps a missing or locked trial file from throwing.
        std::filesystem::remove(trial, ignored);
    } catch (const std::exception& e) {
        std::error_code ignored;
        std::filesystem::remove(trial, ignored);
        qs::ui::ShowError(texts::kCannotDownloadBefore + name + texts::kCannotDownloadAfter + e.what());
        return;
    }
    m_info.ftpPackageName = name;
    // The delete choice is recorded and saved only after the trial download succeeded.
    m_info.deletePackage = chkDeletePackage->isChecked();
    lib::TIniFile ini(m_settingsFile);
    ini.WriteString(kLoadSection, "ftp.delpackage", m_info.deletePackage ? "true" : "false");
    ini.UpdateFile();
    Post(&TLoadTaskWizard::FetchFtp);
}

void TLoadTaskWizard::NextFromNewFolder()
{
    // Only when AcceptNewTaskFolder agrees is RunAction queued. Otherwise the page stays for
    // correction.
    if (AcceptNewTaskFolder(m_info, S(edtNewFolder->text()))) Post(&TLoadTaskWizard::RunAction);
}

void TLoadTaskWizard::UpdateOlderEnabling()
{
    // Discard needs no target, so the save-to controls are disabled for it.
    const bool discard = lstActions->currentRow() + 1 == laDiscard;
    edtSaveTo->setEnabled(!discard);
    btnSaveTo->setEnabled(!discard);
}

void TLoadTaskWizard::NextFromOlder()
{
    m_info.action = lstActions->currentRow() + 1;
    if (m_info.action != laDiscard) {
        const std::string target = lib::Trim(S(edtSaveTo->text()));
        if (target.empty()) {
            qs::ui::ShowError(texts::kChoosePath);
            return;
        }
        // "Save for later" keeps the text as a file path. The other keep actions treat it as a
        // folder and give it a trailing slash.
        m_info.targetFolder = m_info.action == laSaveForLater ? target : TaskFolderWithSlash(target);
    }
    Post(&TLoadTaskWizard::RunAction);
}

void TLoadTaskWizard::Done(const char* prompt)
{
    // A null prompt leaves the progress texts as they are. Either way Finish becomes the focused
    // button and Cancel is disabled.
    if (prompt) {
        m_progress->SetTexts(1, prompt);
        m_progress->AddLogLine(prompt);
    }
    btnFinish->setEnabled(true);
    btnFinish->setFocus();
    btnCancel->setEnabled(false);
}

void TLoadTaskWizard::RunAction()
{
    m_busy = true;
    const bool ok = Step([this] {
        // The third argument is true only for the package and FTP ways.
        RunLoadAction(m_info, m_progress.get(), m_info.way == "package" || m_info.way == "ftp");
        // The FTP package is deleted only after RunLoadAction returned without throwing, within
        // the same step.
        if (m_info.way == "ftp" && m_info.deletePackage) m_ftp->Delete(m_info.ftpPackageName);
    });
    m_busy = false;
    if (!ok) return;
    // With mail, each handled package's message is deleted and the next one fetched. Done comes
    // only when FetchMail finds no more packages.
    if (m_info.way == "email") {
        m_mail->DeleteCurrent();
        Post(&TLoadTaskWizard::FetchMail);
        return;
    }
    Done(nullptr);
}

void TLoadTaskWizard::FetchMail()
{
    m_busy = true;
    Step([this] {
        for (;;) {
            // The connection is opened once, when m_mail is still null. Missing mail parameters
            // throw ECancelException, which ends the step.
            if (!m_mail) {
                api::TMailParam params;
                if (!GetMailParamsInForce(Seam<api::IShellSeam>().GetOpenTask(), TMailUse::Fetch, params))
                    throw lib::ECancelException();
                m_pop3 = std::make_unique<TPop3>();
                ConnectForTaskMails(*m_pop3, params, m_progress.get());
                m_mail = std::make_unique<TLoadMailPackage>(*m_pop3);
                m_mail->progress = m_progress.get();
            }
            // Every package is written to the same temp file, replacing the previous one.
            const std::string file = m_temp->Path() + "mail" + std::string(kTaskPackageExt);
            if (!m_mail->FindNextPackage(texts::kTaskSubjectPrefix, file)) {
                m_busy = false;
                Done(texts::kMailsReceived);
                return;
            }
            m_info.packageFile = file;
            // Lets a cancel from the progress window stop the loop between packages.
            m_progress->CheckCancel();
            const TLoadStep step = CheckLoadedPackage(m_info);
            // Packages judged Stay are skipped and the loop fetches the next. Any other verdict
            // hands over to AfterCheck, which may show a page that waits for the user.
            if (step != TLoadStep::Stay) {
                m_busy = false;
                AfterCheck(step);
                return;
            }
        }
    });
    m_busy = false;
}

void TLoadTaskWizard::FetchFtp()
{
    m_busy = true;
    Step([this] {
        const std::string file = m_temp->Path() + "package" + std::string(kTaskPackageExt);
        m_ftp->Download(m_info.ftpPackageName, file);
        m_info.packageFile = file;
        // Cleared before AfterCheck because it may show a page where Cancel must act on the
        // wizard. If the downloaded file is missing, nothing further happens.
        m_busy = false;
        if (fs::FileExists(file)) AfterCheck(CheckLoadedPackage(m_info));
    });
    m_busy = false;
}

void TLoadTaskWizard::CancelClicked()
{
    // While work runs, Cancel only signals the progress window.
    if (m_busy) {
        m_progress->CancelClicked();
        return;
    }
    // With mail, leaving a new-folder or version page passes on to the next mail, which stays.
    const std::string page = PageName();
    if (m_info.way == "email" && (page == "newfolder" || page == "older")) {
        Post(&TLoadTaskWizard::FetchMail);
        return;
    }
    reject();
}

std::function<void(TLoadTaskWizard&)>& LoadTaskWizardRunner()
{
    static std::function<void(TLoadTaskWizard&)> runner;
    return runner;
}

// Stands in for LoadTaskFromServer. It returns one of the sw* results and fills in the task file.
std::function<int(std::string&)>& LoadFromServerRunner()
{
    static std::function<int(std::string&)> runner;
    return runner;
}

std::string RunLoadTaskWizard(QWidget* owner, const std::string& packageFile, const std::string& targetFolder)
{
    TLoadTaskWizard wizard(packageFile, targetFolder, owner);
    if (LoadTaskWizardRunner())
        LoadTaskWizardRunner()(wizard);
    else if (!wizard.Finished())
        wizard.exec();
    // Returns "" unless the wizard finished, named a task file, and that file still exists. A
    // finished server load whose file has since gone also yields "".
    if (!wizard.Finished() || wizard.Info().taskFile.empty() || !fs::FileExists(wizard.Info().taskFile))
        return {};
    return wizard.Info().taskFile;
}

}  // namespace qs::transport::ui
