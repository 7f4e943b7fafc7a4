/*
 * Publishes a task through a wizard: whether the analyser goes along, then the way (disk package,
 * FTP, mail or the report server), that way's own pages, and a progress page that does the work.
 * Pages are named entries of a TWizardNotebook; Next and Back dispatch on the current page's name,
 * and showing "progress" queues RunNow. The chosen way and the FTP folder are stored in the task's
 * local ini under [publish], while the analyser and mail choices travel in m_options to the
 * publish calls. The server way hands over to another dialog and closes this one unless that
 * returns swBack.
 */
#include "transport/ui/PublishTaskWizard.h"
#include "platform/ui/qt/StepAside.h"

#include "lib/FileUtils.h"
#include "lib/IniFile.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/MailParam.h"
#include "share/api/task/Task.h"
#include "transport/MailPackage.h"
#include "transport/PublishTask.h"
#include "transport/SubmitByFtp.h"
#include "transport/TaskPackage.h"
#include "transport/Texts.h"
#include "transport/ui/FtpPages.h"
#include "transport/ui/ServerTaskDialogs.h"
#include "winkit/Dialogs.h"
#include "winkit/ui/ProgressWindows.h"
#include "winkit/ui/WizardNotebook.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

namespace qs::transport::ui {

namespace {

constexpr const char* kPublishSection = "publish";
// Indexed by radio-button position; the ini's "way" holds that index plus one.
constexpr const char* kPublishWays[] = {"package", "ftp", "email", "server"};

// A file name with its extension made ".QZW" (one already ".qzw" in any case is kept).
std::string WithPackageExt(const std::string& name)
{
    // The last '.', '/' or '\\' is searched so a dot inside a folder name is not taken for an
    // extension: "a/b.c/report" gains the extension, "report.zip" has ".zip" replaced, and
    // "report.qzw" stays as it is because the comparison ignores case.
    const std::size_t dot = name.find_last_of("./\\");
    if (dot == std::string::npos || name[dot] != '.') return name + std::string(kTaskPackageExt);
    if (enc::SameText(name.substr(dot), kTaskPackageExt)) return name;
    return name.substr(0, dot) + std::string(kTaskPackageExt);
}

}  // namespace

TPublishTaskWizard::TPublishTaskWizard(api::TTask& task, QWidget* parent)
    : QDialog(parent), m_task(task), m_settingsFile(task.GetLocalIniFile())
{
    setWindowTitle(Q(texts::kPublishTaskCaption));
    auto* layout = new QVBoxLayout(this);
    // The notebook's back, next and cancel buttons call Back, Next and CancelClicked.
    m_pages = std::make_unique<winkit::TWizardNotebook>(
        this, [this] { Back(); }, [this] { Next(); }, [this] { CancelClicked(); });
    layout->addWidget(m_pages->Widget());
    using N = winkit::TWizardNotebook;

    // The first page offers only Next and Cancel, since there is nothing to go back to.
    const winkit::TNotebookPage analyser = m_pages->Add("analyser", N::kNext | N::kCancel);
    analyser.AddHeader(texts::kAskAnalysis);
    rbWithAnalysis = new QRadioButton(Q(texts::kWithAnalysis), analyser.page);
    rbWithoutAnalysis = new QRadioButton(Q(texts::kWithoutAnalysis), analyser.page);
    rbWithAnalysis->setChecked(true);
    analyser.AddRow(rbWithAnalysis);
    analyser.AddRow(rbWithoutAnalysis);

    const winkit::TNotebookPage way = m_pages->Add("way", N::kMoves);
    way.AddHeader(texts::kPublishWayHeader);
    const char* wayCaptions[] = {"磁盘文件", "FTP服务器", "e-mail信箱", "Vendrel报表服务器"};
    for (int i = 0; i < 4; ++i) {
        rbWay[i] = new QRadioButton(Q(wayCaptions[i]), way.page);
        way.AddRow(rbWay[i]);
    }
    rbWay[2]->setEnabled(false);

    const winkit::TNotebookPage mail = m_pages->Add("mail", N::kMoves);
    mail.AddHeader(texts::kMailToSubordinates);
    chkOnlyDirect = new QCheckBox(Q(texts::kOnlyDirectSubordinates), mail.page);
    mail.AddRow(chkOnlyDirect);

    const winkit::TNotebookPage file = m_pages->Add("file", N::kMoves);
    file.AddHeader(texts::kEnterPackageName);
    file.AddRow(new QLabel(Q(texts::kPackagePathLabel), file.page));
    edtFile = new QLineEdit(file.page);
    file.AddRow(edtFile);
    auto* browse = new QPushButton(QStringLiteral("..."), file.page);
    file.AddRow(browse);
    // Opens a save-file dialog in the folder and with the name of the current entry; when nothing
    // is chosen the edit stays unchanged.
    connect(browse, &QPushButton::clicked, this, [this] {
        const std::filesystem::path current(S(edtFile->text()));
        if (auto chosen = qs::ui::Port().SaveFileName(
                texts::kPublishTaskCaption, current.parent_path().string(), current.filename().string(),
                {{texts::kTaskPackageFilter, "*.QZW;*.qzw"}}))
            edtFile->setText(Q(*chosen));
    });

    // The progress page has no Back; Finish stays disabled until a run succeeds, and btnCancel
    // keeps the page's cancel button so a run can toggle it.
    const winkit::TNotebookPage progress = m_pages->Add("progress", N::kCancel);
    progress.AddHeader(texts::kPublishingTask);
    progress.AddWaitControls();
    btnFinish = progress.AddButton("完成");
    btnFinish->setEnabled(false);
    connect(btnFinish, &QPushButton::clicked, this, [this] { accept(); });
    btnCancel = progress.cancel;
    btnCancel->setObjectName(QStringLiteral("202"));
    m_progress = std::make_unique<winkit::TFrmWait>(progress.page);

    // Created after m_progress because it is handed that window, and before the FTP page because
    // TFtpParamPage takes a reference to it.
    m_ftp = std::make_unique<TPublishByFtp>(m_progress.get());
    const winkit::TNotebookPage ftp = m_pages->Add("ftp", N::kMoves);
    ftpPage = new TFtpParamPage(m_settingsFile, kPublishSection, *m_ftp, ftp.page);
    ftp.AddRow(ftpPage);

    const winkit::TNotebookPage ftpdir = m_pages->Add("ftpdir", N::kMoves);
    ftpdir.AddHeader(texts::kChooseFtpDirAndName);
    edtFtpDir = new QLineEdit(ftpdir.page);
    edtFtpFile = new QLineEdit(ftpdir.page);
    auto* browseDir = new QPushButton(QStringLiteral("..."), ftpdir.page);
    for (QWidget* w : std::initializer_list<QWidget*>{edtFtpDir, browseDir, edtFtpFile}) ftpdir.AddRow(w);
    connect(browseDir, &QPushButton::clicked, this, [this] {
        std::string path;
        if (ChooseFtpFolder(this, *m_ftp, S(edtFtpDir->text()), path)) edtFtpDir->setText(Q(path));
    });

    // Start: the default name and the stored way (the disabled mail button too).
    m_defaultName = task.Name + std::string(kTaskPackageExt);
    m_fileName = m_defaultName;
    const lib::TIniFile ini(m_settingsFile);
    // The default "1" selects the first button; a value outside 1..4, including text that atoi
    // turns into 0, falls back to it too, while "3" checks rbWay[2].
    const int stored = std::atoi(ini.ReadString(kPublishSection, "way", "1").c_str());
    rbWay[stored >= 1 && stored <= 4 ? stored - 1 : 0]->setChecked(true);
    Show("analyser");
}

TPublishTaskWizard::~TPublishTaskWizard() = default;

std::string TPublishTaskWizard::PageName() const { return m_pages->Current(); }

void TPublishTaskWizard::Show(const char* page)
{
    m_pages->Show(page);
    // Every way onto the progress page starts a run, so each Show("progress") publishes once more.
    if (std::string(page) == "progress") StartRun();
}

void TPublishTaskWizard::Next()
{
    const std::string page = PageName();
    if (page == "analyser") {
        // Stored as "true" or "false" in m_options; the server way reads it back from there.
        lib::WriteOption(m_options, kPublishAnalyserOption, rbWithAnalysis->isChecked() ? "true" : "false");
        Show("way");
    } else if (page == "way") {
        NextFromWay();
    } else if (page == "mail") {
        lib::WriteOption(m_options, kSendMailToSonOption, chkOnlyDirect->isChecked() ? "true" : "false");
        Show("progress");
    } else if (page == "file") {
        NextFromFile();
    } else if (page == "ftp") {
        // A failing FTP page keeps the wizard where it is; on success the folder edit takes the
        // last stored publish folder and the name edit the default name, replacing earlier entries
        // each time.
        if (!ftpPage->Next()) return;
        edtFtpDir->setText(Q(lib::TIniFile(m_settingsFile).ReadString(kPublishSection, "ftp.publishdir", "")));
        edtFtpFile->setText(Q(m_defaultName));
        Show("ftpdir");
    } else if (page == "ftpdir") {
        NextFromFtpFolder();
    }
}

void TPublishTaskWizard::Back()
{
    const std::string page = PageName();
    // Back does nothing on "analyser" and "progress", which have no earlier page.
    if (page == "way") Show("analyser");
    if (page == "mail" || page == "file") Show("way");
    if (page == "ftp") {
        try {
            m_ftp->Disconnect();
        } catch (const std::exception&) {
            // Going back needs no clean parting.
        }
        Show("way");
    }
    if (page == "ftpdir") Show("ftp");
}

void TPublishTaskWizard::NextFromWay()
{
    // The last checked button wins; with none checked way stays -1, so "0" is stored and the
    // constructor later falls back to the first button.
    int way = -1;
    for (int i = 0; i < 4; ++i)
        if (rbWay[i]->isChecked()) way = i;
    if (way == 2) {
        // The mail way goes on only when settings in force for sending are available; otherwise
        // the wizard stays on this page.
        api::TMailParam params;
        if (!GetMailParamsInForce(&m_task, TMailUse::Send, params)) return;
    }
    if (way >= 0) m_way = kPublishWays[way];
    lib::TIniFile ini(m_settingsFile);
    ini.WriteString(kPublishSection, "way", std::to_string(way + 1));
    ini.UpdateFile();
    switch (way) {
    case 0:
        // The default name is filled in only when the edit is empty, so a name typed earlier
        // survives going back and forth.
        if (edtFile->text().isEmpty()) edtFile->setText(Q(m_fileName));
        Show("file");
        break;
    case 1:
        ftpPage->Init();
        Show("ftp");
        break;
    case 2: Show("mail"); break;
    case 3: {
        qs::ui::TStepAside aside(this);
        // The analysis choice comes from the option written on the analyser page.
        const bool withAnalysis = lib::ReadOption(m_options, kPublishAnalyserOption) == "true";
        const int result = PublishToServerRunner() ? PublishToServerRunner()(m_task, withAnalysis)
                                                   : PublishTaskToServer(parentWidget(), m_task, withAnalysis);
        // swBack returns to this page; any other result closes the wizard.
        if (result == swBack) return;
        reject();
        break;
    }
    default: break;
    }
}

void TPublishTaskWizard::NextFromFile()
{
    // Trimmed before use; an empty name keeps the page, otherwise the extension is normalised and
    // written back into the edit.
    const std::string name = lib::Trim(S(edtFile->text()));
    if (name.empty()) {
        winkit::ShowInfoBox(texts::kEnterPackageNameBang);
        return;
    }
    m_fileName = WithPackageExt(name);
    edtFile->setText(Q(m_fileName));
    Show("progress");
}

void TPublishTaskWizard::NextFromFtpFolder()
{
    // Unlike the disk name this one is not trimmed but must be a valid file name.
    const std::string name = S(edtFtpFile->text());
    if (name.empty() || !lib::IsValidFileName(name)) {
        winkit::ShowInfoBox(texts::kInvalidFileName + name);
        return;
    }
    m_fileName = WithPackageExt(name);
    edtFtpFile->setText(Q(m_fileName));
    const std::string folder = S(edtFtpDir->text());
    try {
        m_ftp->targetDir = folder;
        std::string path = folder;
        // The folder and name are joined with '/': "" becomes "/report.QZW" and "pub" becomes
        // "pub/report.QZW".
        if (path.empty() || path.back() != '/') path += '/';
        // Declining to overwrite an existing file keeps the page.
        if (m_ftp->FileExists(path + m_fileName) && !qs::ui::Confirm(texts::kOverwriteExisting)) return;
        m_ftp->ChangeToTargetDir();
    } catch (const std::exception& e) {
        qs::ui::ShowError(texts::kCannotAccessDir + std::string(e.what()));
        return;
    }
    // The folder is stored only after the server accepted it, so a failing folder is not offered
    // next time.
    lib::TIniFile ini(m_settingsFile);
    ini.WriteString(kPublishSection, "ftp.publishdir", folder);
    ini.UpdateFile();
    Show("progress");
}

void TPublishTaskWizard::StartRun()
{
    btnFinish->setEnabled(false);
    btnCancel->setEnabled(true);
    // Queued so Show returns to the event loop and the progress page can appear before the
    // blocking work starts.
    QMetaObject::invokeMethod(
        this, [this] { RunNow(); }, Qt::QueuedConnection);
}

void TPublishTaskWizard::RunNow()
{
    // While m_busy is set, Cancel is passed to the progress window instead of closing the wizard.
    m_busy = true;
    try {
        if (m_way == "package") {
            WriteTaskPackage(m_task, m_fileName, nullptr, m_options);
        } else if (m_way == "ftp") {
            PublishTaskByFtp(m_task, *m_ftp, m_fileName, m_options, m_progress.get());
        } else if (m_way == "email") {
            api::TMailParam params;
            // Mail settings are checked again at run time; a refusal is thrown as ECancelException
            // and goes through the catch below.
            if (!GetMailParamsInForce(&m_task, TMailUse::Send, params)) throw lib::ECancelException();
            PublishTaskByMail(m_task, m_options, params, m_progress.get());
        }
        m_progress->SetTexts(1, texts::kTaskPublishDone);
        btnFinish->setEnabled(true);
        btnFinish->setFocus();
        btnCancel->setEnabled(false);
    } catch (const std::exception& e) {
        m_busy = false;
        // An exception whose text is "cancel" closes the wizard as accepted; any other is shown,
        // and Finish stays disabled with Cancel enabled, so the page can only be left by
        // cancelling.
        if (std::string(e.what()) == "cancel") {
            accept();
            return;
        }
        winkit::ShowExceptionBox(e);
    }
    m_busy = false;
}

void TPublishTaskWizard::CancelClicked()
{
    // A running publish is asked to stop through the progress window; otherwise the wizard closes
    // as rejected.
    if (m_busy) {
        m_progress->CancelClicked();
        return;
    }
    reject();
}

std::function<void(TPublishTaskWizard&)>& PublishTaskWizardRunner()
{
    // Empty unless a test sets it, in which case RunPublishTaskWizard calls it instead of exec().
    static std::function<void(TPublishTaskWizard&)> runner;
    return runner;
}

std::function<int(api::TTask&, bool)>& PublishToServerRunner()
{
    // When set, the server way calls it in place of PublishTaskToServer.
    static std::function<int(api::TTask&, bool)> runner;
    return runner;
}

void RunPublishTaskWizard(api::TTask* task, QWidget* owner)
{
    // A null task opens nothing; otherwise the task is saved before the wizard is built.
    if (!task) return;
    task->SaveAll();
    TPublishTaskWizard wizard(*task, owner);
    if (PublishTaskWizardRunner())
        PublishTaskWizardRunner()(wizard);
    else
        wizard.exec();
}

}  // namespace qs::transport::ui
