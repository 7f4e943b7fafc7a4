/*
 * Two server wizards share TServerTaskDialog: a TWizardNotebook of named pages, the connection
 * m_server, and Step/Run, which wrap server calls and turn their exceptions into an error message,
 * a cancelled close or a return false. TFormTaskFromServer goes from server to group to nrtask. It
 * reads the groups, logs in, lists one task per guid, downloads the package into a private temp
 * folder, and then either updates the task already registered or unpacks into a new folder and
 * registers it. TFormTaskToServer logs in as admin and looks for the task by guid and structure
 * hash. It then publishes the task into a group or as an update of the task it found, optionally
 * with chosen bi sources. Close records swFinished, swCancelled or swBack, which
 * LoadTaskFromServer and PublishTaskToServer return.
 */
#include "transport/ui/ServerTaskDialogs.h"

#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/OptionText.h"
#include "lib/ProgramConst.h"
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "transport/LoadTask.h"
#include "transport/SubmitData.h"
#include "transport/TaskPackage.h"
#include "transport/Texts.h"
#include "transport/ui/PublishTaskWizard.h"
#include "winkit/ui/ProgressWindows.h"
#include "winkit/ui/WizardNotebook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qs::transport::ui {

namespace {

// These are the key prefixes in the option config; for example, the last load group is stored
// under "loadtask.server.group".
constexpr const char* kLoadPrefix = "loadtask.server";
constexpr const char* kPublishPrefix = "publish.server";

// The two typed exceptions count as a user cancel, and so does any exception whose message is
// "cancel" or empty.
bool IsCancel(const std::exception& e)
{
    return dynamic_cast<const lib::ECancelException*>(&e) || dynamic_cast<const EAbort*>(&e) ||
           std::string(e.what()) == "cancel" || std::string(e.what()).empty();
}

QLineEdit* PasswordField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

// The label takes one row and the field the row below it.
void AddLabelled(const winkit::TNotebookPage& page, const char* label, QWidget* field)
{
    page.AddRow(new QLabel(Q(label), page.page));
    page.AddRow(field);
}

}  // namespace

// ---- TServerTaskDialog ----

TServerTaskDialog::TServerTaskDialog(const char* caption, const char* cancelQuestion, QWidget* parent)
    : QDialog(parent), m_cancelQuestion(cancelQuestion)
{
    setWindowTitle(Q(caption));
    auto* layout = new QVBoxLayout(this);
    // The notebook's Back, Next and Cancel buttons call this dialog's Back, Next and
    // CancelClicked.
    m_pages = std::make_unique<winkit::TWizardNotebook>(
        this, [this] { Back(); }, [this] { Next(); }, [this] { CancelClicked(); });
    layout->addWidget(m_pages->Widget());
    cbUrl = new QComboBox(this);
    cbUrl->setEditable(true);
    chkSsl = new QCheckBox(Q(texts::kUseSsl), this);
}

TServerTaskDialog::~TServerTaskDialog() = default;

std::string TServerTaskDialog::PageName() const { return m_pages->Current(); }

void TServerTaskDialog::Show(const char* page) { m_pages->Show(page); }

void TServerTaskDialog::FillUrls(const std::string& url)
{
    const std::vector<std::string> history = LoadServerUrlList(lib::OptionConfig());
    for (const std::string& entry : history) cbUrl->addItem(Q(entry));
    // An empty url falls back to the newest history entry; a url that is given is shown even if it
    // is not in the history.
    cbUrl->setEditText(Q(url.empty() && !history.empty() ? history.front() : url));
}

void TServerTaskDialog::AddLoginRows(const winkit::TNotebookPage& page)
{
    edtUser = new QLineEdit(page.page);
    AddLabelled(page, texts::kUserLabel, edtUser);
    edtPassword = PasswordField(page.page);
    AddLabelled(page, texts::kPasswordLabel, edtPassword);
    chkSavePass = new QCheckBox(Q(texts::kRememberPassword), page.page);
    page.AddRow(chkSavePass);
}

void TServerTaskDialog::AddProgressPage(const char* header)
{
    const winkit::TNotebookPage page = m_pages->Add("progress", winkit::TWizardNotebook::kCancel);
    lblProgressHeader = new QLabel(Q(header), page.page);
    // Inserting at index 0 puts the header above every other row of the progress page.
    page.body->insertWidget(0, lblProgressHeader);
    progress = new winkit::TfrmVclProgress2(page.page);
    page.AddRow(progress);
    btnFinish = page.AddButton("完成");
    btnCancel = page.cancel;
    connect(btnFinish, &QPushButton::clicked, this, [this] { Close(swFinished); });
}

// Step disables the page and runs the step under a wait cursor. If the dialog was closed during
// the step, it returns false and touches nothing. A cancel exception closes the dialog as
// swCancelled. Any other error enables the page again and shows the message, and the caller stays
// on its page.
bool TServerTaskDialog::Step(const char* page, const std::function<void()>& step)
{
    QWidget* controls = m_pages->Page(page);
    controls->setEnabled(false);
    bool passed = false;
    try {
        const qs::ui::TWaitCursor wait;
        step();
        passed = true;
    } catch (const std::exception& e) {
        if (m_closed) return false;
        if (IsCancel(e)) {
            Close(swCancelled);
            return false;
        }
        controls->setEnabled(true);
        qs::ui::ShowError(e.what());
        return false;
    }
    controls->setEnabled(true);
    return passed;
}

bool TServerTaskDialog::Run(const std::function<void()>& step)
{
    // While m_busy is set, CancelClicked asks before it stops; Finish stays disabled until the
    // step has ended without a cancel.
    m_busy = true;
    btnFinish->setEnabled(false);
    btnCancel->setEnabled(true);
    bool passed = false;
    try {
        step();
        passed = true;
    } catch (const std::exception& e) {
        m_busy = false;
        // If the dialog was closed while the step ran, the exception that follows is not reported.
        if (m_closed) return false;
        if (IsCancel(e)) {
            Close(swCancelled);
            return false;
        }
        qs::ui::ShowError(e.what());
    }
    m_busy = false;
    // After an error that is not a cancel, Finish is enabled again, but false is still returned.
    if (!m_closed) btnFinish->setEnabled(true);
    return passed;
}

void TServerTaskDialog::Close(int result)
{
    m_result = result;
    m_closed = true;
    // Only swFinished accepts the dialog; swCancelled and swBack both reject it, and m_result
    // tells them apart.
    if (result == swFinished)
        accept();
    else
        QDialog::reject();
}

void TServerTaskDialog::CancelClicked()
{
    if (m_closed) return;
    // When the user declines, a running step simply goes on. When the user agrees, the progress
    // bar is flagged, the server is told to cancel and the dialog closes at once; Step and Run see
    // m_closed when the step ends.
    if (m_busy) {
        if (!qs::ui::Confirm(m_cancelQuestion)) return;
        if (progress) progress->Cancelled = true;
        m_server.Cancel();
    }
    Close(swCancelled);
}

// ---- TFormTaskFromServer ----

TFormTaskFromServer::TFormTaskFromServer(QWidget* parent)
    : TServerTaskDialog(texts::kLoadTaskCaption, texts::kCancelTaskLoad, parent)
{
    using N = winkit::TWizardNotebook;
    // The pages, in wizard order, are server (url and SSL), group (group and login), nrtask (task
    // list) and savefile (target folder), followed by progress.
    const winkit::TNotebookPage server = m_pages->Add("server", N::kMoves);
    server.AddHeader(texts::kServerParamsHeader);
    AddLabelled(server, texts::kServerUrlLabel, cbUrl);
    server.AddRow(chkSsl);

    const winkit::TNotebookPage group = m_pages->Add("group", N::kMoves);
    group.AddHeader(texts::kChooseLoadGroupHeader);
    group.AddRow(new QLabel(Q(texts::kChooseLoginGroup), group.page));
    cbGroup = new QComboBox(group.page);
    AddLabelled(group, texts::kTaskGroupLabel, cbGroup);
    AddLoginRows(group);

    const winkit::TNotebookPage nrtask = m_pages->Add("nrtask", N::kMoves);
    nrtask.AddHeader(texts::kChooseTaskHeader);
    lvTasks = new QTreeWidget(nrtask.page);
    // The column order has to match the items built in NextFromGroup.
    lvTasks->setHeaderLabels({QStringLiteral("caption"), QStringLiteral("publishDate"), QStringLiteral("id"),
                              QStringLiteral("guid"), QStringLiteral("majorVersion")});
    lvTasks->setRootIsDecorated(false);
    AddLabelled(nrtask, texts::kChooseTaskPrompt, lvTasks);

    const winkit::TNotebookPage savefile = m_pages->Add("savefile", N::kMoves);
    edtSaveFile = new QLineEdit(savefile.page);
    AddLabelled(savefile, texts::kSaveTaskAsHeader, edtSaveFile);
    btnBrowse = new QPushButton(Q(texts::kBrowseButton), savefile.page);
    savefile.AddRow(btnBrowse);
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        std::string start = lib::Trim(S(edtSaveFile->text()));
        // Browsing starts from the typed folder, or from the proposed folder when nothing is
        // typed.
        if (start.empty()) start = m_defaultFolder;
        if (auto chosen = qs::ui::Port().ChooseFolder(texts::kSaveTaskTitle, start))
            edtSaveFile->setText(Q(*chosen));
    });

    AddProgressPage(texts::kLoadingTaskWait);

    const lib::TStringMap& option = lib::OptionConfig();
    const TServerTaskLogin login = LoadServerTaskLogin(option, kLoadPrefix);
    FillUrls(login.url);
    chkSsl->setChecked(login.ssl);
    std::string user = login.user;
    const api::TTask* open = Seam<api::IShellSeam>().GetOpenTask();
    // With no saved user, the user id of the open task's registration is offered.
    if (user.empty() && open && open->RegInfo) user = open->RegInfo->UserId;
    edtUser->setText(Q(user));
    chkSavePass->setChecked(login.savePass);
    edtPassword->setText(Q(login.pass));
    Show("server");
}

TFormTaskFromServer::~TFormTaskFromServer() = default;

void TFormTaskFromServer::Next()
{
    // The page is read once, so a handler that moves to the next page does not also run that
    // page's handler in this call.
    const std::string page = PageName();
    if (page == "server") NextFromServer();
    if (page == "group") NextFromGroup();
    if (page == "nrtask") NextFromTask();
    if (page == "savefile") NextFromSaveFile();
}

void TFormTaskFromServer::Back()
{
    const std::string page = PageName();
    if (page == "server") Close(swBack);
    if (page == "group") Show("server");
    if (page == "nrtask") Show("group");
    if (page == "savefile") Show("nrtask");
}

void TFormTaskFromServer::NextFromServer()
{
    const std::string url = lib::Trim(S(cbUrl->currentText()));
    if (url.empty()) {
        qs::ui::ShowError(texts::kServerUrlEmpty);
        cbUrl->setFocus();
        return;
    }
    const bool passed = Step("server", [&] {
        m_server.SetServerUrl(url);
        m_server.SetUseSsl(chkSsl->isChecked());
        // The groups are read before anything is saved, so the url and SSL choice are kept only
        // when the server answered.
        m_server.GetTaskGroups(true, m_groups);
        cbGroup->clear();
        const std::string last = lib::OptionConfig().ReadString(std::string(kLoadPrefix) + ".group", "");
        // The group saved last time is preselected, or else the first one; if the saved caption is
        // the third group's, index 2 is chosen.
        int chosen = 0;
        for (std::size_t i = 0; i < m_groups.size(); ++i) {
            cbGroup->addItem(Q(m_groups[i].caption));
            if (m_groups[i].caption == last) chosen = static_cast<int>(i);
        }
        cbGroup->setCurrentIndex(m_groups.empty() ? -1 : chosen);
        lib::TStringMap& option = lib::OptionConfig();
        option.WriteString(std::string(kLoadPrefix) + ".url", url);
        SaveServerUrlList(url, option);
        option.WriteBool(std::string(kLoadPrefix) + ".ssl", chkSsl->isChecked());
        // An empty group list is saved first and then raised as an error, so the wizard stays on
        // the server page.
        if (m_groups.empty()) throw Exception(texts::kNoTaskGroups);
    });
    if (passed) Show("group");
}

void TFormTaskFromServer::NextFromGroup()
{
    const std::string user = lib::Trim(S(edtUser->text()));
    if (user.empty()) {
        qs::ui::ShowError(texts::kUserEmpty);
        edtUser->setFocus();
        return;
    }
    const int index = cbGroup->currentIndex();
    // With no group chosen, Next does nothing.
    if (index < 0 || index >= static_cast<int>(m_groups.size())) return;
    const TServerTaskGroupInfo group = m_groups[static_cast<std::size_t>(index)];
    const bool passed = Step("group", [&] {
        const std::string password = S(edtPassword->text());
        m_server.LoginGroup(group.name, user, password, "");
        ServerLoginUnit(m_server, user, m_unit);
        lib::TStringMap& option = lib::OptionConfig();
        // The saved login is loaded first, so its url and SSL fields survive; only user, password
        // and the remember box are replaced.
        TServerTaskLogin login = LoadServerTaskLogin(option, kLoadPrefix);
        login.user = user;
        login.pass = password;
        login.savePass = chkSavePass->isChecked();
        SaveServerTaskLogin(login, option, kLoadPrefix);
        option.WriteString(std::string(kLoadPrefix) + ".group", group.caption);
        std::vector<TServerTaskInfo> listed;
        m_server.ListTasks(group.name, "", listed);
        // m_tasks and the rows of lvTasks stay index for index, and NextFromTask relies on that.
        m_tasks = NewestTaskPerGuid(listed);
        lvTasks->clear();
        for (const TServerTaskInfo& task : m_tasks)
            lvTasks->addTopLevelItem(new QTreeWidgetItem(
                {Q(task.caption), Q(task.publishDate), Q(task.id), Q(task.guid), Q(task.majorVersion)}));
        if (lvTasks->topLevelItemCount() > 0) lvTasks->setCurrentItem(lvTasks->topLevelItem(0));
    });
    if (passed) Show("nrtask");
}

void TFormTaskFromServer::NextFromTask()
{
    if (m_tasks.empty()) {
        qs::ui::ShowError(std::string(texts::kGroupHasNoTaskBefore) + "\"" + S(cbGroup->currentText()) +
                          "\"" + texts::kGroupHasNoTaskAfter);
        return;
    }
    const int row = lvTasks->currentItem() ? lvTasks->indexOfTopLevelItem(lvTasks->currentItem()) : -1;
    if (row < 0) {
        qs::ui::ShowError(texts::kChooseTaskToLoad);
        return;
    }
    const TServerTaskInfo task = m_tasks[static_cast<std::size_t>(row)];
    // The open task has to close first; if it does not, the wizard stays on the task list.
    if (!Seam<api::IShellSeam>().CloseOpenTask()) return;
    Show("progress");
    lib::IProgress& bar = progress->Progress();
    const bool downloaded = Run([&] {
        bar.SetHint(texts::kDownloadingTask);
        bar.SetPosition(0, 0);
        // A new private temp folder replaces any earlier one for each download.
        m_temp = std::make_unique<lib::TPrivateTempFolder>();
        m_server.SetProgress(&bar);
        // The progress pointer is detached whether the download ends well or throws, so m_server
        // never keeps a pointer to the bar.
        try {
            m_package = DownloadServerTask(m_server, task.id, m_temp->Path());
        } catch (...) {
            m_server.SetProgress(nullptr);
            throw;
        }
        m_server.SetProgress(nullptr);
        bar.SetPosition(bar.GetMax(0), 0);
        bar.AddMessage(texts::kTaskDownloaded);
    });
    if (!downloaded) {
        if (!m_closed) Show("nrtask");
        return;
    }
    TLoadTaskInfo info;
    info.way = "server";
    info.packageFile = m_package;
    const bool checked = Step("progress", [&] {
        ReadTaskPackageHeader(m_package, info.header);
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        // The package header's guid and majorVersion find any local registration of the same task.
        info.registryIndex = registry.IndexOfTask(info.header.guid, info.header.majorVersion);
    });
    if (!checked) {
        if (!m_closed) Show("nrtask");
        return;
    }
    api::TTaskEntry entry;
    if (api::GetRpTaskRegMgr().GetEntry(info.registryIndex, entry)) {
        if (!qs::ui::Confirm(texts::kOverwriteLocalTask)) {
            Show("nrtask");
            return;
        }
        // The registered task takes the new version as an update: its data and registration stay.
        info.action = laUpdate;
        // The target is the folder part of the registered file, including the separator;
        // "D:/tasks/a.tsk" gives "D:/tasks/". With no separator, npos + 1 is 0 and the target is
        // empty.
        info.targetFolder = entry.FileName.substr(0, entry.FileName.find_last_of("/\\") + 1);
        lib::WriteOption(info.options, "overrideanalyser", "true");
        const bool loaded = Run([&] {
            bar.SetPosition(0, 0);
            bar.SetHint(texts::kUnpackingTask);
            RunLoadAction(info, nullptr, true, &bar);
            bar.AddMessage(texts::kUnpacked);
        });
        if (loaded) Finish(info.taskFile);
        return;
    }
    m_taskCaption = task.caption;
    // For a task not yet registered, a folder named from its caption under the work folder is
    // proposed.
    m_defaultFolder = ProposeServerTaskFolder(task.caption, Seam<api::IShellSeam>().WorkFolder());
    edtSaveFile->setText(Q(m_defaultFolder));
    Show("savefile");
}

void TFormTaskFromServer::NextFromSaveFile()
{
    std::string folder = lib::Trim(S(edtSaveFile->text()));
    if (folder.empty()) {
        qs::ui::ShowError(texts::kChooseSavePlace);
        edtSaveFile->setFocus();
        return;
    }
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    const std::string named = lib::WithTaskFolderExt(folder);
    folder = fs::Resolve(named);
    // An existing folder is refused, so unpacking never writes into it.
    if (fs::FolderExists(folder)) {
        qs::ui::ShowError(texts::kTaskFolderExistsBefore + named + texts::kTaskFolderExistsAfter);
        return;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    Show("progress");
    const std::string target = folder + "/";
    // Unpacking and registering are separate runs: a failed unpack goes back to savefile, and a
    // failed registration leaves the folder unpacked.
    const bool loaded = Run([&] { Unpack(target); });
    if (!loaded) {
        if (!m_closed) Show("savefile");
        return;
    }
    const std::string taskFile = lib::TaskFilePath(target);
    const bool registered = Run([&] {
        RegisterServerUnit(target, m_unit);
        // If the shell declines the registration, the decline is raised as a cancel, so Run closes
        // the dialog as swCancelled.
        if (!Seam<api::IShellSeam>().RegisterTaskFile(taskFile, true)) throw lib::ECancelException();
    });
    if (registered) Finish(taskFile);
}

void TFormTaskFromServer::Unpack(const std::string& folder)
{
    lib::IProgress& bar = progress->Progress();
    bar.SetPosition(0, 0);
    bar.SetHint(texts::kUnpackingTask);
    try {
        ExtractTaskPackage(m_package, nullptr, folder, &bar);
    } catch (const std::exception& e) {
        // A cancel is noted on the progress list and then rethrown, so Run still closes the
        // dialog.
        if (IsCancel(e)) bar.AddMessage(texts::kTaskLoadStopped);
        throw;
    }
    bar.AddMessage(texts::kUnpacked);
}

void TFormTaskFromServer::Finish(const std::string& taskFile)
{
    m_taskFile = taskFile;
    // The temp folder holding the package is released before the dialog closes.
    m_temp.reset();
    Close(swFinished);
}

// ---- TFormTaskToServer ----

TFormTaskToServer::TFormTaskToServer(api::TTask& task, bool withAnalysis, QWidget* parent)
    : TServerTaskDialog(texts::kPublishTaskCaption, texts::kCancelTaskPublish, parent),
      m_task(task),
      m_withAnalysis(withAnalysis)
{
    using N = winkit::TWizardNotebook;
    // The publish wizard's server page also carries the login rows, because publishing logs in as
    // admin before groups are read.
    const winkit::TNotebookPage server = m_pages->Add("server", N::kMoves);
    server.AddHeader(texts::kServerParamsHeader);
    AddLabelled(server, texts::kPublishUrlLabel, cbUrl);
    AddLoginRows(server);
    server.AddRow(chkSsl);

    const winkit::TNotebookPage exist = m_pages->Add("taskexist", N::kMoves);
    exist.AddHeader(texts::kTaskExistsHeader);
    lblCaption = new QLabel(exist.page);
    lblDate = new QLabel(exist.page);
    lblGroup = new QLabel(exist.page);
    for (QLabel* label : {lblCaption, lblDate, lblGroup}) exist.AddRow(label);
    lblGroupDescription = new QLabel(exist.page);
    AddLabelled(exist, texts::kGroupDescriptionLabel, lblGroupDescription);
    chkBiExisting = new QCheckBox(Q(texts::kSyncBiBox), exist.page);
    exist.AddRow(chkBiExisting);

    const winkit::TNotebookPage group = m_pages->Add("group", N::kMoves);
    group.AddHeader(texts::kChooseGroupHeader);
    cbGroup = new QComboBox(group.page);
    cbGroup->setEditable(true);
    AddLabelled(group, texts::kChooseGroupPrompt, cbGroup);
    edtDescription = new QPlainTextEdit(group.page);
    edtDescription->setReadOnly(true);
    AddLabelled(group, texts::kGroupDescriptionLabel, edtDescription);
    chkBiGroup = new QCheckBox(Q(texts::kSyncBiBox), group.page);
    group.AddRow(chkBiGroup);
    connect(cbGroup, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { GroupTextChanged(text); });

    const winkit::TNotebookPage bids = m_pages->Add("selectBiDs", N::kMoves);
    bids.AddHeader(texts::kChooseBiHeader);
    lvBids = new QTreeWidget(bids.page);
    lvBids->setHeaderLabels({QStringLiteral("id"), QStringLiteral("name")});
    lvBids->setRootIsDecorated(false);
    bids.AddRow(lvBids);
    btnAll = new QPushButton(Q(texts::kSelectAll), bids.page);
    btnNone = new QPushButton(Q(texts::kSelectNone), bids.page);
    bids.AddRow(btnAll);
    bids.AddRow(btnNone);
    // Each button sets the same check state on every bi source row.
    for (auto [button, state] : {std::pair{btnAll, Qt::Checked}, std::pair{btnNone, Qt::Unchecked}})
        connect(button, &QPushButton::clicked, this, [this, state] {
            for (int i = 0; i < lvBids->topLevelItemCount(); ++i)
                lvBids->topLevelItem(i)->setCheckState(0, state);
        });

    AddProgressPage(texts::kPublishingTaskWait);

    // The fields are filled from the option config only, even though NextFromServer also saves the
    // login into the task's settings.
    const TServerTaskLogin login = LoadServerTaskLogin(lib::OptionConfig(), kPublishPrefix);
    FillUrls(login.url);
    edtUser->setText(Q(login.user));
    chkSsl->setChecked(login.ssl);
    chkSavePass->setChecked(login.savePass);
    edtPassword->setText(Q(login.pass));
    Show("server");
}

// The task's own settings hold "selectbids", "bids" and the publish login.
lib::TStringMap& TFormTaskToServer::Settings() { return m_task.GetUseInfMap(); }

void TFormTaskToServer::Next()
{
    const std::string page = PageName();
    if (page == "server") NextFromServer();
    // From taskexist the publish is an update of the task found; from group it is a new task.
    if (page == "taskexist") NextAfterBiBox(chkBiExisting, true);
    if (page == "group") NextAfterBiBox(chkBiGroup, false);
    if (page == "selectBiDs") NextFromBids();
}

void TFormTaskToServer::Back()
{
    const std::string page = PageName();
    if (page == "server") Close(swBack);
    if (page == "taskexist" || page == "group") Show("server");
    // Leaving the bi list drops the chosen ids and goes back to taskexist when the task was found,
    // or to server when it was not.
    if (page == "selectBiDs") {
        m_bids.clear();
        Show(TaskExists() ? "taskexist" : "server");
    }
}

void TFormTaskToServer::ShowBiBox(QCheckBox* box)
{
    // The box appears only when the server listed a non-blank bi text; its saved tick is restored
    // only then.
    const bool shown = !lib::Trim(m_bidsText).empty();
    box->setVisible(shown);
    box->setChecked(shown && Settings().ReadBool("selectbids", false));
}

void TFormTaskToServer::NextFromServer()
{
    const std::string url = lib::Trim(S(cbUrl->currentText()));
    const std::string user = lib::Trim(S(edtUser->text()));
    if (url.empty() || user.empty()) {
        qs::ui::ShowError(url.empty() ? texts::kPublishUrlEmpty : texts::kUserEmpty);
        if (url.empty())
            cbUrl->setFocus();
        else
            edtUser->setFocus();
        return;
    }
    // The id of an earlier lookup is cleared, so a failed login does not leave a stale task to
    // update.
    m_existId.clear();
    TServerTaskInfo found;
    const bool passed = Step("server", [&] {
        m_server.SetServerUrl(url);
        m_server.SetUseSsl(chkSsl->isChecked());
        const std::string password = S(edtPassword->text());
        m_server.LoginAdmin(user, password);
        SaveServerUrlList(url, lib::OptionConfig());
        const TServerTaskLogin login{url, user, password, chkSsl->isChecked(), chkSavePass->isChecked()};
        // The same login is saved into both the task's settings and the option config.
        for (lib::TStringMap* map : {&Settings(), &lib::OptionConfig()})
            SaveServerTaskLogin(login, *map, kPublishPrefix);
        m_server.GetTaskGroups(true, m_groups);
        m_server.FindTask(m_task.RegInfo->Guid, m_task.CalcStructureHash(), false, found);
        m_bidsText = m_server.ListBids();
    });
    if (!passed) return;
    if (!found.id.empty()) {
        m_existId = found.id;
        m_existGroup = found.group;
        lblCaption->setText(Q(texts::kTaskTitleLabel + found.caption));
        lblDate->setText(Q(texts::kPublishDateLabel + found.publishDate));
        std::string caption, description;
        // The owner group's caption and description come from the group list; if the server's
        // group name is not in the list, both stay empty.
        for (const TServerTaskGroupInfo& group : m_groups)
            if (group.name == found.group) {
                caption = group.caption;
                description = group.description;
            }
        lblGroup->setText(Q(texts::kOwnerGroupLabel + caption));
        lblGroupDescription->setText(Q(description));
        ShowBiBox(chkBiExisting);
        Show("taskexist");
        return;
    }
    ShowBiBox(chkBiGroup);
    // With signals blocked, refilling the box does not run GroupTextChanged; the first group's
    // description is set by hand below.
    const QSignalBlocker quiet(cbGroup);
    cbGroup->clear();
    for (const TServerTaskGroupInfo& group : m_groups) cbGroup->addItem(Q(group.caption));
    cbGroup->setCurrentIndex(m_groups.empty() ? -1 : 0);
    m_lastDescription = m_groups.empty() ? std::string() : m_groups.front().description;
    edtDescription->setPlainText(Q(m_lastDescription));
    edtDescription->setReadOnly(true);
    Show("group");
}

void TFormTaskToServer::GroupTextChanged(const QString& text)
{
    const std::string typed = S(text);
    for (const TServerTaskGroupInfo& group : m_groups)
        if (group.caption == typed) {
            m_lastDescription = group.description;
            edtDescription->setPlainText(Q(group.description));
            edtDescription->setReadOnly(true);
            return;
        }
    // A new name: its description is the user's to write.
    edtDescription->setReadOnly(false);
    // The description is cleared only if it is still the last group's text, so text the user typed
    // is kept.
    if (S(edtDescription->toPlainText()) == m_lastDescription) edtDescription->clear();
}

void TFormTaskToServer::NextAfterBiBox(QCheckBox* box, bool update)
{
    Settings().WriteBool("selectbids", box->isChecked());
    if (box->isChecked()) {
        // Wrapping the saved list in commas matches whole ids: "3,12" becomes ",3,12,", so "12" is
        // found and "1" is not.
        const std::string chosen = "," + Settings().ReadString("bids", "") + ",";
        lvBids->clear();
        for (const auto& [id, name] : ParseBiSources(m_bidsText)) {
            auto* item = new QTreeWidgetItem({Q(id), Q(name)});
            const bool ticked = chosen.find("," + id + ",") != std::string::npos;
            item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
            lvBids->addTopLevelItem(item);
        }
        Show("selectBiDs");
        return;
    }
    if (!update) {
        PublishIntoGroup();
        return;
    }
    // An update needs confirmation; declining it leaves the wizard on taskexist.
    if (qs::ui::Confirm(texts::kAskUpdateTask)) Upload(true, "taskexist");
}

void TFormTaskToServer::NextFromBids()
{
    std::string ids;
    for (int i = 0; i < lvBids->topLevelItemCount(); ++i)
        if (lvBids->topLevelItem(i)->checkState(0) == Qt::Checked)
            ids += (ids.empty() ? "" : ",") + S(lvBids->topLevelItem(i)->text(0));
    m_bids = ids;
    Settings().WriteString("bids", ids);
    if (ids.empty()) {
        qs::ui::ShowError(texts::kChooseBiSource);
        return;
    }
    if (!TaskExists()) {
        PublishIntoGroup();
        return;
    }
    if (qs::ui::Confirm(texts::kAskUpdateTask)) Upload(true, "selectBiDs");
}

void TFormTaskToServer::PublishIntoGroup()
{
    // The page is recorded first, so a failed step or upload returns the wizard to it.
    const std::string from = PageName();
    const std::string name = lib::Trim(S(cbGroup->currentText()));
    if (name.empty()) {
        qs::ui::ShowError(texts::kGroupNameEmpty);
        cbGroup->setFocus();
        return;
    }
    std::string groupName;
    for (const TServerTaskGroupInfo& group : m_groups)
        if (group.caption == name) groupName = group.name;
    if (groupName.empty()) {
        if (!qs::ui::Confirm(texts::kAskCreateGroup + name)) return;
        // After the group is created, the list is read again to learn its name; if the name is
        // still missing, the publish stops with no message.
        const bool made = Step(from.c_str(), [&] {
            m_server.CreateGroup(name, S(edtDescription->toPlainText()));
            m_server.GetTaskGroups(true, m_groups);
            for (const TServerTaskGroupInfo& group : m_groups)
                if (group.caption == name) groupName = group.name;
        });
        if (!made || groupName.empty()) return;
    }
    m_existGroup = groupName;
    Upload(false, from.c_str());
}

void TFormTaskToServer::Upload(bool update, const char* fromPage)
{
    Show("progress");
    const std::string back = fromPage;
    TServerPublish publish;
    // An update sends only the old task id, and a new publish sends only the group.
    publish.group = update ? std::string() : m_existGroup;
    publish.oldtask = update ? m_existId : std::string();
    publish.bids = m_bids;
    publish.withAnalysis = m_withAnalysis;
    const bool passed = Run([&] {
        const qs::ui::TWaitCursor wait;
        PublishServerTask(m_server, m_task, publish, &progress->Progress());
    });
    // On success, the dialog stays on the progress page with Cancel disabled and Finish enabled by
    // Run, so the user closes it with Finish.
    if (passed) {
        lblProgressHeader->setText(Q(texts::kCompleted));
        btnCancel->setEnabled(false);
    } else if (!m_closed) {
        Show(back.c_str());
    }
}

// ---- running them ----

std::function<void(TServerTaskDialog&)>& ServerTaskDialogRunner()
{
    // This is an empty function object until a caller assigns one.
    static std::function<void(TServerTaskDialog&)> runner;
    return runner;
}

namespace {

void RunDialog(TServerTaskDialog& dialog)
{
    if (ServerTaskDialogRunner())
        ServerTaskDialogRunner()(dialog);
    else
        dialog.exec();
}

}  // namespace

int LoadTaskFromServer(QWidget* owner, std::string& taskFile)
{
    TFormTaskFromServer dialog(owner);
    RunDialog(dialog);
    // taskFile is set only when the dialog finished, and cleared on cancel or back.
    taskFile = dialog.Result() == swFinished ? dialog.TaskFile() : std::string();
    return dialog.Result();
}

int PublishTaskToServer(QWidget* owner, api::TTask& task, bool withAnalysis)
{
    TFormTaskToServer dialog(task, withAnalysis, owner);
    RunDialog(dialog);
    return dialog.Result();
}

}  // namespace qs::transport::ui
