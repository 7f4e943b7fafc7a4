/*
 * Builds and drives the load-data wizard as a stack of named notebook pages, where Next and Prev
 * dispatch on the current page name to per-page handlers. Each handler reads its page's widgets
 * and calls the TLoadDataRun driver to list a folder, connect to FTP, find the server task, log
 * in, list units and periods, or load. It then copies the accepted values into the
 * TLoadDataSettings object, saves them to the settings maps and shows the next page. The disk and
 * FTP ways end on "selectdata", whose checked rows are matched by position to m_entries, while the
 * server way loads straight from the period or "bbh" page. Driver calls mostly run through Step,
 * which may close the dialog and set m_closed; m_busy marks long runs so Cancel asks first.
 */
#include "packages/ui/LoadDataWizard.h"

#include "lib/DateUtils.h"
#include "lib/FileUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/task/Task.h"
#include "transport/LoadDataRun.h"
#include "transport/SubmitData.h"
#include "transport/Texts.h"
#include "winkit/Dialogs.h"
#include "winkit/ui/ProgressWindows.h"
#include "winkit/ui/WizardNotebook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace qs::packages::ui {

namespace {

namespace texts = transport::texts;

// A date-time value (days since 1899-12-30) as the list shows it.
QString TimeText(double value)
{
    // Zero or negative times show as an empty cell rather than as a date at or before the epoch.
    if (value <= 0) return {};
    return Q(lib::DateTimeToText(value));
}

}  // namespace

TFormLoadData::TFormLoadData(lib::TIntfPtr<api::ITask> task, lib::TStringMap& settings,
                             lib::TStringMap& option, QWidget* parent)
    : QDialog(parent), m_task(std::move(task)), m_settings(settings), m_option(option)
{
    setWindowTitle(Q(texts::kLoadDataCaption));
    auto* layout = new QVBoxLayout(this);
    // The notebook's Back, Next and Cancel buttons call Prev, Next and CancelClicked. Every page
    // added below is addressed by its string name in those methods, so renaming a page means
    // renaming it there too.
    m_notebook = std::make_unique<winkit::TWizardNotebook>(
        this, [this] { Prev(); }, [this] { Next(); }, [this] { CancelClicked(); });
    layout->addWidget(m_notebook->Widget());
    using N = winkit::TWizardNotebook;

    // Radio index i is the way number used everywhere else: 0 disk, 1 FTP, 2 mailbox, 3 report
    // server. NextFromWay's branches and Prev's back array depend on this order.
    const winkit::TNotebookPage way = m_notebook->Add("way", N::kNext | N::kCancel);
    const char* wayCaptions[] = {"磁盘文件", "FTP服务器", "E-Mail信箱", "Vendrel报表服务器"};
    for (int i = 0; i < 4; ++i) {
        rbWay[i] = new QRadioButton(Q(wayCaptions[i]), way.page);
        way.AddRow(rbWay[i]);
    }

    const winkit::TNotebookPage filepath = m_notebook->Add("filepath", N::kMoves);
    edtFolder = new QLineEdit(filepath.page);
    filepath.AddRow(edtFolder);
    auto* browse = new QPushButton(Q("浏览..."), filepath.page);
    filepath.AddRow(browse);
    // The edit is only replaced when the chooser returns a folder, so cancelling keeps what was
    // typed.
    connect(browse, &QPushButton::clicked, this, [this] {
        if (auto folder =
                qs::ui::Port().ChooseFolder(texts::kChooseFolderTitle, edtFolder->text().toStdString()))
            edtFolder->setText(Q(*folder));
    });

    const winkit::TNotebookPage ftp = m_notebook->Add("ftp", N::kMoves);
    auto* ftpForm = new QWidget(ftp.page);
    auto* ftpGrid = new QFormLayout(ftpForm);
    edtFtpHost = new QLineEdit(ftpForm);
    edtFtpPort = new QLineEdit(ftpForm);
    edtFtpUser = new QLineEdit(ftpForm);
    edtFtpPass = new QLineEdit(ftpForm);
    edtFtpPass->setEchoMode(QLineEdit::Password);
    chkFtpSavePass = new QCheckBox(Q("记住密码"), ftpForm);
    ftpGrid->addRow(Q("服务器地址："), edtFtpHost);
    ftpGrid->addRow(Q("端口："), edtFtpPort);
    ftpGrid->addRow(Q("用户："), edtFtpUser);
    ftpGrid->addRow(Q("密码："), edtFtpPass);
    ftpGrid->addRow(chkFtpSavePass);
    ftp.AddRow(ftpForm);

    const winkit::TNotebookPage ftppath = m_notebook->Add("ftppath", N::kMoves);
    ftppath.AddRow(new QLabel(Q(texts::kChooseFtpLoadDir), ftppath.page));
    edtFtpDir = new QLineEdit(ftppath.page);
    btnFtpBrowse = new QPushButton(Q("浏览..."), ftppath.page);
    // The chooser is read once here, so one installed after the dialog is built leaves the button
    // disabled.
    btnFtpBrowse->setEnabled(static_cast<bool>(ServerFolderChooser()));
    connect(btnFtpBrowse, &QPushButton::clicked, this, [this] {
        // The server's folders over the connection the FTP page made.
        std::string folder = edtFtpDir->text().toStdString();
        try {
            // The current folder is handed in and copied back to the edit only when the chooser
            // reports OK. An exception from the connection is shown and the page stays.
            if (ServerFolderChooser()(m_run->Ftp(), texts::kChooseFtpLoadDir, folder, this))
                edtFtpDir->setText(Q(folder));
        } catch (const std::exception& e) {
            winkit::ShowExceptionBox(e);
        }
    });
    chkFtpSubdir = new QCheckBox(Q("包括子目录"), ftppath.page);
    chkFtpDelete = new QCheckBox(Q("当成功装入一个数据包后从服务器上删除数据包"), ftppath.page);
    for (QWidget* w : std::initializer_list<QWidget*>{edtFtpDir, btnFtpBrowse, chkFtpSubdir, chkFtpDelete})
        ftppath.AddRow(w);

    const winkit::TNotebookPage serverUrl = m_notebook->Add("ServerURL", N::kMoves);
    cbServerUrl = new QComboBox(serverUrl.page);
    cbServerUrl->setEditable(true);
    chkSsl = new QCheckBox(Q("使用SSL安全连接"), serverUrl.page);
    serverUrl.AddRow(cbServerUrl);
    serverUrl.AddRow(chkSsl);

    const winkit::TNotebookPage login = m_notebook->Add("Login", N::kMoves);
    auto* loginForm = new QWidget(login.page);
    auto* loginGrid = new QFormLayout(loginForm);
    edtUserId = new QLineEdit(loginForm);
    edtServerPass = new QLineEdit(loginForm);
    edtServerPass->setEchoMode(QLineEdit::Password);
    chkServerSavePass = new QCheckBox(Q("记住密码"), loginForm);
    loginGrid->addRow(Q("单位代码："), edtUserId);
    loginGrid->addRow(Q("密码："), edtServerPass);
    loginGrid->addRow(chkServerSavePass);
    login.AddRow(loginForm);

    const winkit::TNotebookPage selectbbh = m_notebook->Add("selectbbh", N::kMoves);
    lvUnits = new QTreeWidget(selectbbh.page);
    lvUnits->setHeaderLabels({Q("单位代码"), Q("单位名称"), Q("类型"), QString()});
    lvUnits->setRootIsDecorated(false);
    selectbbh.AddRow(lvUnits);

    const winkit::TNotebookPage selectbbq = m_notebook->Add("selectbbq", N::kMoves);
    lvPeriods = new QTreeWidget(selectbbq.page);
    lvPeriods->setHeaderLabels({Q("报表期"), Q("报表期代码")});
    lvPeriods->setRootIsDecorated(false);
    selectbbq.AddRow(lvPeriods);

    const winkit::TNotebookPage bbh = m_notebook->Add("bbh", N::kMoves);
    rbDownDefault = new QRadioButton(Q("下载下级单位的数据"), bbh.page);
    chkDownSelf = new QCheckBox(Q("包括登录单位"), bbh.page);
    chkDownChildren = new QCheckBox(Q("如果有多级下级，只下载直接下级单位的数据"), bbh.page);
    chkDownTime = new QCheckBox(Q("下载指定时间后有修改的数据"), bbh.page);
    dtDownTime = new QDateTimeEdit(bbh.page);
    rbDownCustom = new QRadioButton(Q("下载指定下级单位的数据"), bbh.page);
    memoUnits = new QPlainTextEdit(bbh.page);
    for (QWidget* w : std::initializer_list<QWidget*>{rbDownDefault, chkDownSelf, chkDownChildren,
                                                      chkDownTime, dtDownTime, rbDownCustom, memoUnits})
        bbh.AddRow(w);
    // Toggling either radio or the time check re-applies the enabling rules of the "bbh" page.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbDownDefault, rbDownCustom, chkDownTime})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateBbhEnabling(); });

    const winkit::TNotebookPage selectdata = m_notebook->Add("selectdata", N::kMoves);
    lvPackages = new QTreeWidget(selectdata.page);
    lvPackages->setHeaderLabels({Q("数据包"), Q(texts::kSubmitTimeColumn)});
    lvPackages->setRootIsDecorated(false);
    // Paths are long and differ at their end: the name column takes the room and cuts on the left.
    lvPackages->setTextElideMode(Qt::ElideLeft);
    // Turning off last-section stretch lets column 0 take the spare width while the time column
    // sizes to its contents.
    lvPackages->header()->setStretchLastSection(false);
    lvPackages->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvPackages->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    selectdata.AddRow(lvPackages);
    btnSelectAll = selectdata.AddButton("全选");
    btnSelectNone = selectdata.AddButton("全不选");
    // Both buttons share one handler; comparing b with btnSelectAll decides whether every row is
    // checked or unchecked.
    for (QPushButton* b : {btnSelectAll, btnSelectNone})
        connect(b, &QPushButton::clicked, this, [this, b] {
            for (int i = 0; i < lvPackages->topLevelItemCount(); ++i)
                lvPackages->topLevelItem(i)->setCheckState(0, b == btnSelectAll ? Qt::Checked : Qt::Unchecked);
        });

    // The mailbox way is never enabled; its page stays empty.
    m_notebook->Add("email", N::kCancel);

    // No move or cancel flags are given, so this page relies on its own Details, Finish and Cancel
    // buttons added below.
    const winkit::TNotebookPage progressPage = m_notebook->Add("progress", 0);
    progress = new winkit::TfrmVclProgress2(progressPage.page);
    progressPage.AddRow(progress);
    btnDetails = progressPage.AddButton(texts::kDetails);
    // Details and Finish wait for a run. StartLoad shows Details and enables Finish, while
    // StartServerLoad only enables Finish.
    btnDetails->hide();
    connect(btnDetails, &QPushButton::clicked, this, [this] { SaveDetails(); });
    btnFinish = progressPage.AddButton("完成(&O)");
    btnFinish->setEnabled(false);
    connect(btnFinish, &QPushButton::clicked, this, [this] { accept(); });
    btnCancel = progressPage.AddButton("取消");
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClicked(); });

    // Start: the log file's name, the driver, the settings and the ways the driver allows.
    m_logFile = lib::NewTempFileName(".TXT");
    // The driver reports through the progress frame, which is why that frame is created before
    // this line.
    m_run = std::make_unique<transport::TLoadDataRun>(m_task, progress->ProgressRef());
    // Saved values are read for the open task's user id; with no task an empty id is used.
    m_values = std::make_unique<transport::TLoadDataSettings>(transport::TLoadDataSettings::Read(
        m_settings, m_option, m_task ? m_task->GetUserId() : std::string()));
    // Each way is enabled only if the driver allows it. The saved way is restored only when it
    // lies in 0..3 and its button is enabled; otherwise no radio starts checked.
    for (int i = 0; i < 4; ++i) rbWay[i]->setEnabled(m_run->IsWayAllowed(i));
    if (m_values->way >= 0 && m_values->way < 4 && rbWay[m_values->way]->isEnabled())
        rbWay[m_values->way]->setChecked(true);
    // The default opener hands the log to the desktop's handler as a local file URL.
    OpenFile = [](const std::string& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(Q(file))); };
    Show("way");
}

TFormLoadData::~TFormLoadData()
{
    // The error_code overload is used, so a missing or undeletable log file does not make the
    // destructor throw.
    std::error_code ec;
    std::filesystem::remove(m_logFile, ec);
}

std::string TFormLoadData::PageName() const { return m_notebook->Current(); }

void TFormLoadData::Show(const char* page) { m_notebook->Show(page); }

bool TFormLoadData::Step(const std::function<void()>& step)
{
    // This callback is the close path: it clears m_busy, sets m_closed so StartLoad and
    // StartServerLoad skip their finishing work, and rejects the dialog.
    const bool passed = winkit::RunWizardStep(step, [this] {
        m_busy = false;
        m_closed = true;
        reject();
    });
    // Any failed step clears m_busy, so a later Cancel closes without asking.
    if (!passed) m_busy = false;
    return passed;
}

void TFormLoadData::Next()
{
    // The page name is read once, so a handler that shows the next page cannot also fire that
    // page's branch in the same click. For example, NextFromWay showing "filepath" does not run
    // NextFromFolder.
    const std::string page = PageName();
    if (page == "way") NextFromWay();
    if (page == "filepath") NextFromFolder();
    if (page == "ftp") NextFromFtp();
    if (page == "ftppath") NextFromFtpPath();
    if (page == "ServerURL") NextFromServerUrl();
    if (page == "Login") NextFromLogin();
    if (page == "selectbbh") NextFromUnits();
    if (page == "selectbbq") NextFromPeriods();
    if (page == "bbh") {
        // Choosing specific units with an empty or whitespace-only list stops here with a hint
        // instead of starting the download.
        if (rbDownCustom->isChecked() && lib::Trim(memoUnits->toPlainText().toStdString()).empty()) {
            winkit::ShowInfoBox(texts::kNameDownloadUnits);
            return;
        }
        StartServerLoad();
    }
    if (page == "selectdata") StartLoad();
}

void TFormLoadData::Prev()
{
    const std::string page = PageName();
    // Back mirrors the forward path; "way" and "progress" have no branch, so Back does nothing
    // there.
    if (page == "filepath" || page == "ftp" || page == "ServerURL") Show("way");
    if (page == "ftppath") Show("ftp");
    if (page == "Login") Show("ServerURL");
    if (page == "selectbbh") Show("Login");
    // A unit account never stops on the unit list, because NextFromLogin goes straight on to the
    // periods, so Back returns to "Login".
    if (page == "selectbbq") Show(m_run->IsUserAccount() ? "selectbbh" : "Login");
    if (page == "bbh") Show("selectbbq");
    if (page == "selectdata") {
        // This array is indexed by the driver's current way, in the order of the way radios.
        const char* back[] = {"filepath", "ftppath", "email", "ServerURL"};
        Show(back[m_run->Way()]);
    }
}

void TFormLoadData::NextFromWay()
{
    Step([this] {
        // If more than one enabled radio is checked, the highest index wins; if none is, the throw
        // goes to Step and the page stays.
        int way = -1;
        for (int i = 0; i < 4; ++i)
            if (rbWay[i]->isChecked() && rbWay[i]->isEnabled()) way = i;
        if (way < 0) throw Exception(texts::kChooseLoadWay);
        m_values->way = way;
        // The way is saved and given to the driver before branching, so the load and Prev on
        // "selectdata" both use it.
        m_values->SaveWay(m_settings);
        m_run->SetWay(way);
        // Each branch fills its first page from saved values. Way 2 has no branch, so the wizard
        // stays on "way".
        if (way == 0) {
            edtFolder->setText(Q(PackageDir));
            Show("filepath");
        } else if (way == 1) {
            edtFtpHost->setText(Q(m_values->ftpHost));
            edtFtpPort->setText(Q(m_values->ftpPort));
            edtFtpUser->setText(Q(m_values->ftpUser));
            edtFtpPass->setText(Q(m_values->ftpPass));
            chkFtpSavePass->setChecked(m_values->ftpSavePass);
            Show("ftp");
        } else if (way == 3) {
            cbServerUrl->clear();
            for (const std::string& url : transport::LoadServerUrlList(m_option))
                cbServerUrl->addItem(Q(url));
            // An empty saved URL selects the first listed server; otherwise the saved URL is typed
            // in, even if it is not in the list.
            if (m_values->serverUrl.empty() && cbServerUrl->count() > 0)
                cbServerUrl->setCurrentIndex(0);
            else
                cbServerUrl->setEditText(Q(m_values->serverUrl));
            chkSsl->setChecked(m_values->serverSsl);
            edtUserId->setText(Q(m_values->serverUserId));
            edtServerPass->setText(Q(m_values->serverPass));
            chkServerSavePass->setChecked(m_values->serverSavePass);
            rbDownDefault->setChecked(m_values->downDefault);
            rbDownCustom->setChecked(!m_values->downDefault);
            chkDownSelf->setChecked(m_values->downSelf);
            chkDownChildren->setChecked(m_values->downChildren);
            chkDownTime->setChecked(m_values->downTime);
            // downDate holds whole days since 1899-12-30 and downTime2 holds the fraction of a
            // day. For example, "0.75" gives 0.75*86400 = 64800 s, which is 18:00, and the +0.5
            // rounds to the nearest second. An empty date leaves the editor's default.
            if (!m_values->downDate.empty())
                dtDownTime->setDateTime(QDateTime(
                    QDate(1899, 12, 30).addDays(std::atoi(m_values->downDate.c_str())),
                    QTime(0, 0).addSecs(static_cast<int>(std::atof(m_values->downTime2.c_str()) * 86400 + 0.5))));
            memoUnits->setPlainText(Q(m_values->selectedBbh));
            UpdateBbhEnabling();
            Show("ServerURL");
        }
    });
}

void TFormLoadData::NextFromFolder()
{
    const std::string folder = lib::Trim(edtFolder->text().toStdString());
    if (folder.empty()) {
        winkit::ShowInfoBox(texts::kChooseLoadFolder);
        return;
    }
    // Capturing by reference is fine because Step runs the lambda before returning; an empty
    // folder never reaches the driver.
    Step([&] { FillPackages(m_run->ListFolder(folder)); });
}

void TFormLoadData::NextFromFtp()
{
    const std::string host = lib::Trim(edtFtpHost->text().toStdString());
    const std::string port = lib::Trim(edtFtpPort->text().toStdString());
    if (host.empty()) {
        winkit::ShowInfoBox(texts::kFtpHostEmpty);
        return;
    }
    if (port.empty()) {
        winkit::ShowInfoBox(texts::kFtpPortEmpty);
        return;
    }
    Step([&] {
        qs::ui::TWaitCursor wait;
        // The connection is made before anything is stored, so a failed connect leaves the saved
        // FTP values and the current page unchanged.
        m_run->ConnectFtp(host, port, edtFtpUser->text().toStdString(), edtFtpPass->text().toStdString());
        m_values->ftpHost = host;
        m_values->ftpPort = port;
        m_values->ftpUser = edtFtpUser->text().toStdString();
        m_values->ftpPass = edtFtpPass->text().toStdString();
        m_values->ftpSavePass = chkFtpSavePass->isChecked();
        m_values->SaveFtp(m_settings, m_option);
        edtFtpDir->setText(Q(m_values->ftpDir));
        chkFtpSubdir->setChecked(m_values->ftpSubdir);
        chkFtpDelete->setChecked(m_values->ftpDelete);
        Show("ftppath");
    });
}

void TFormLoadData::NextFromFtpPath()
{
    // This walk does not go through Step, but it still sets m_busy so that Cancel during a long
    // listing asks first and stops the driver.
    m_busy = true;
    std::vector<transport::TLoadEntry> entries;
    bool walked = false;
    try {
        entries = m_run->ListFtp(edtFtpDir->text().toStdString(), chkFtpSubdir->isChecked());
        walked = true;
    } catch (const std::exception& e) {
        m_busy = false;
        // No package found keeps the page; a walk that failed closes the wizard.
        if (std::string(e.what()) == texts::kNoPackagesInFolder) {
            winkit::ShowExceptionBox(e);
            return;
        }
        // Any other failure closes the wizard after its message.
        winkit::ShowExceptionBox(e);
        reject();
        return;
    }
    m_busy = false;
    if (!walked) return;
    // The folder options are saved only after a successful walk.
    m_values->ftpDir = edtFtpDir->text().toStdString();
    m_values->ftpSubdir = chkFtpSubdir->isChecked();
    m_values->ftpDelete = chkFtpDelete->isChecked();
    m_values->SaveFtpPath(m_settings);
    FillPackages(entries);
}

void TFormLoadData::FillPackages(const std::vector<transport::TLoadEntry>& entries)
{
    // m_entries keeps the same order as the rows, which StartLoad relies on when it copies check
    // states back by index. Every row starts checked.
    m_entries = entries;
    lvPackages->clear();
    for (const transport::TLoadEntry& e : entries) {
        auto* item = new QTreeWidgetItem(lvPackages, {Q(e.path), TimeText(e.time)});
        item->setToolTip(0, Q(e.path));
        item->setCheckState(0, Qt::Checked);
    }
    Show("selectdata");
}

void TFormLoadData::NextFromServerUrl()
{
    // The server way needs an open task, so it stops here with a hint when none is open.
    if (!m_task) {
        winkit::ShowInfoBox(texts::kTaskNotOpen);
        return;
    }
    const std::string url = lib::Trim(cbServerUrl->currentText().toStdString());
    if (url.empty()) {
        winkit::ShowInfoBox(texts::kEnterServerUrl);
        return;
    }
    Step([&] {
        qs::ui::TWaitCursor wait;
        // FindServerTask runs before anything is saved, so a URL joins the remembered list only
        // once the server has been found.
        m_run->FindServerTask(url, chkSsl->isChecked());
        m_values->serverUrl = url;
        m_values->serverSsl = chkSsl->isChecked();
        m_values->SaveServerUrl(m_settings, m_option);
        transport::SaveServerUrlList(url, m_option);
        Show("Login");
    });
}

void TFormLoadData::NextFromLogin()
{
    const std::string userId = lib::Trim(edtUserId->text().toStdString());
    if (userId.empty()) {
        winkit::ShowInfoBox(texts::kEnterUnitCode);
        return;
    }
    Step([&] {
        qs::ui::TWaitCursor wait;
        m_run->Login(userId, edtServerPass->text().toStdString());
        m_values->serverUserId = userId;
        m_values->serverPass = edtServerPass->text().toStdString();
        m_values->serverSavePass = chkServerSavePass->isChecked();
        // A user account lists its units, preselects the first one, and moves on at once when
        // there is exactly one unit. A unit account skips the list.
        if (m_run->IsUserAccount()) {
            const std::vector<transport::TAccessBbhInfo> units = m_run->ListUnits();
            lvUnits->clear();
            for (const transport::TAccessBbhInfo& u : units)
                new QTreeWidgetItem(
                    lvUnits,
                    {Q(u.unitCode), Q(u.unitName),
                     Q(u.unitKind == "9" ? texts::kSummaryUnitKind : texts::kBaseUnitKind), Q(u.text4)});
            lvUnits->setCurrentItem(lvUnits->topLevelItem(0));
            m_values->SaveLogin(m_settings);
            // "selectbbh" is shown before the automatic step, so if listing periods fails the user
            // is left on the unit list rather than on "Login".
            Show("selectbbh");
            if (units.size() == 1) NextFromUnits();
            return;
        }
        // SaveLogin runs only after Login has succeeded, so credentials are stored only once the
        // server has accepted them.
        m_values->SaveLogin(m_settings);
        NextFromUnits();
    });
}

void TFormLoadData::NextFromUnits()
{
    Step([this] {
        if (m_run->IsUserAccount()) {
            // An empty list and a missing selection are reported separately. The kind column is
            // turned back into a type code: the summary caption gives "9" and anything else gives
            // "0".
            if (lvUnits->topLevelItemCount() == 0) throw Exception(texts::kNothingToDownload);
            QTreeWidgetItem* item = lvUnits->currentItem();
            if (!item) throw Exception(texts::kChooseDownloadUnit);
            m_run->SetDownloadUnit(item->text(0).toStdString(),
                                   item->text(2).toStdString() == texts::kSummaryUnitKind ? "9" : "0");
        }
        const std::vector<std::string> periods = m_run->ListPeriods();
        lvPeriods->clear();
        // Example: with periods A, B and C and B current, a unit account starts with A and B
        // checked, while a user account starts with A only.
        for (std::size_t i = 0; i < periods.size(); ++i) {
            // The caption is shown with the raw period code in column 1, which StartServerLoad
            // reads back.
            auto* item = new QTreeWidgetItem(lvPeriods, {Q(m_task->BbqToCaption(periods[i])), Q(periods[i])});
            const bool current = periods[i] == m_task->GetCurrentBbq();
            // A user account starts with the first period; a unit account also with the task's current one.
            item->setCheckState(0,
                                i == 0 || (!m_run->IsUserAccount() && current) ? Qt::Checked : Qt::Unchecked);
        }
        Show("selectbbq");
    });
}

void TFormLoadData::NextFromPeriods()
{
    // At least one period must be checked before going on.
    bool any = false;
    for (int i = 0; i < lvPeriods->topLevelItemCount(); ++i)
        any = any || lvPeriods->topLevelItem(i)->checkState(0) == Qt::Checked;
    if (!any) {
        winkit::ShowInfoBox(texts::kChooseLoadPeriods);
        return;
    }
    // Only a download unit with type "9", the code set for the summary kind, gets the "bbh" page
    // for choosing subordinate units; any other unit loads at once.
    if (m_run->DownloadUnit().btype == "9")
        Show("bbh");
    else
        StartServerLoad();
}

void TFormLoadData::UpdateBbhEnabling()
{
    // The default-mode options and the custom unit list exclude each other, and the date editor
    // also needs the time check.
    const bool byDefault = rbDownDefault->isChecked();
    chkDownSelf->setEnabled(byDefault);
    chkDownChildren->setEnabled(byDefault);
    chkDownTime->setEnabled(byDefault);
    dtDownTime->setEnabled(byDefault && chkDownTime->isChecked());
    memoUnits->setEnabled(!byDefault);
}

void TFormLoadData::StartLoad()
{
    // Check states are copied back by position; the second bound stops the loop at the end of
    // m_entries.
    for (int i = 0; i < lvPackages->topLevelItemCount() && i < static_cast<int>(m_entries.size()); ++i)
        m_entries[static_cast<std::size_t>(i)].checked =
            lvPackages->topLevelItem(i)->checkState(0) == Qt::Checked;
    const bool any = std::any_of(m_entries.begin(), m_entries.end(), [](const auto& e) { return e.checked; });
    if (!any) {
        winkit::ShowExceptionBox(Exception(texts::kNoPackageToLoad));
        return;
    }
    Show("progress");
    progress->ShowSecondBar(true);
    // m_busy covers the run, so Cancel asks first and stops the driver.
    m_busy = true;
    const bool done = Step([this] {
        if (m_run->Way() == 1)
            m_run->LoadFtp(m_entries, m_values->ftpDelete);
        else
            m_run->LoadDisk(m_entries);
    });
    m_busy = false;
    // If a cancel closed the dialog, nothing more is done. After an ordinary error the log is
    // still written, so Details can show what happened.
    if (!done && m_closed) return;
    m_run->WriteRunLog();
    m_run->SaveLog(m_logFile);
    btnDetails->show();
    btnFinish->setEnabled(true);
    if (!m_run->NotLoaded().empty()) {
        // The count goes into kPackagesNotLoadedBox through snprintf, which limits the message to
        // 255 characters.
        char text[256];
        std::snprintf(text, sizeof text, texts::kPackagesNotLoadedBox,
                      static_cast<int>(m_run->NotLoaded().size()));
        winkit::ShowInfoBox(text);
    }
}

void TFormLoadData::StartServerLoad()
{
    std::vector<std::string> periods;
    // Only checked periods are passed, by the code in column 1.
    for (int i = 0; i < lvPeriods->topLevelItemCount(); ++i)
        if (lvPeriods->topLevelItem(i)->checkState(0) == Qt::Checked)
            periods.push_back(lvPeriods->topLevelItem(i)->text(1).toStdString());
    // The download options are read from the "bbh" widgets even when that page was skipped; in
    // that case they still hold the values NextFromWay loaded.
    m_values->downDefault = rbDownDefault->isChecked();
    m_values->downCustom = rbDownCustom->isChecked();
    m_values->downSelf = chkDownSelf->isChecked();
    m_values->downChildren = chkDownChildren->isChecked();
    m_values->downTime = chkDownTime->isChecked();
    const QDateTime picked = dtDownTime->dateTime();
    // The picked moment is stored as whole days since 1899-12-30 plus the fraction of a day. For
    // example, 18:00 gives 64800000/86400000 = 0.75.
    m_values->downDate = std::to_string(QDate(1899, 12, 30).daysTo(picked.date()));
    m_values->downTime2 = lib::FloatToStrGeneral(picked.time().msecsSinceStartOfDay() / 86400000.0L);
    m_values->selectedBbh = memoUnits->toPlainText().toStdString();
    // The download options are saved only when the user was actually on the "bbh" page.
    if (PageName() == "bbh") m_values->SaveBbh(m_settings);
    Show("progress");
    m_busy = true;
    const bool done = Step([&] { m_run->LoadServer(periods, *m_values); });
    m_busy = false;
    // If a cancel closed the dialog, its buttons are left alone. Otherwise Finish is enabled and
    // Cancel disabled, whether or not the load succeeded.
    if (done || !m_closed) {
        btnFinish->setEnabled(true);
        btnCancel->setEnabled(false);
    }
}

void TFormLoadData::CancelClicked()
{
    if (m_busy) {
        // Declining the question keeps the run going. Confirming flags both the progress frame and
        // the driver before the dialog is rejected.
        if (!winkit::ConfirmBox(texts::kCancelRunning)) return;
        progress->Cancelled = true;
        m_run->Cancel();
    }
    reject();
}

void TFormLoadData::SaveDetails()
{
    // The log is written again on every click, so it reflects the run up to that moment.
    m_run->SaveLog(m_logFile);
    if (OpenFile) OpenFile(m_logFile);
}

std::function<void(TFormLoadData&)>& LoadDataRunner()
{
    // An empty runner makes ShowLoadData run the dialog modally.
    static std::function<void(TFormLoadData&)> runner;
    return runner;
}

TServerFolderChooser& ServerFolderChooser()
{
    // This is empty until a chooser is installed; the FTP browse button checks it once, when the
    // dialog is built.
    static TServerFolderChooser chooser;
    return chooser;
}

void ShowLoadData(lib::TIntfPtr<api::ITask> task, const std::string& packageDir, QWidget* parent)
{
    api::TTask* object = task ? task->GetTaskObject() : nullptr;
    // Without a task or task object, settings falls back to the option config, so settings and
    // option refer to the same map.
    lib::TStringMap& settings = object ? object->GetUseInfMap() : lib::OptionConfig();
    TFormLoadData dialog(std::move(task), settings, lib::OptionConfig(), parent);
    dialog.PackageDir = packageDir;
    // The dialog is built and PackageDir set first, so a runner can drive the ready dialog instead
    // of exec.
    if (LoadDataRunner())
        LoadDataRunner()(dialog);
    else
        dialog.exec();
}

}  // namespace qs::packages::ui
