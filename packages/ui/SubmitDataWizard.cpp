/*
 * Runs the submit wizard as a QStackedWidget whose pages are found by object name, while a
 * transport::TUpLoadData engine holds the scope, way and periods and does the submitting. Next
 * dispatches on the current page name: it passes control values to the engine and picks the next
 * page, and BackClick walks a fixed table the other way. Prepare must run before the dialog is
 * shown, because it sets the scope and may jump straight to the way page. The last page of each
 * way hands its submit call to StartRun, which shows the progress page and returns to the earlier
 * page if the run does not start or throws.
 */
#include "packages/ui/SubmitDataWizard.h"

#include "lib/FileUtils.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "lib/ui/VclProgress.h"
#include "packages/CustomSubmit.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "transport/SubmitData.h"
#include "transport/Texts.h"
#include "winkit/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace qs::packages::ui {

namespace {

namespace texts = transport::texts;

// Each entry pairs a page object name with its header title and text. PageChanged looks the
// current page up by name, so a name here that matches no AddPage call leaves the header
// unchanged.
struct TPageHead {
    const char *name, *title, *text;
};
constexpr TPageHead kHeads[] = {
    {"first", "上报单位", "您要上报哪些单位的报表？"},
    {"way", "上报方式", "请选择上报数据包的方式"},
    {"selectbbq", "选择报表期", "请选择所需要上报的报表期"},
    {"filepath", "存放数据包", "请选择数据包的存放位置"},
    {"ftp", "参数设置", "请设置FTP服务器参数"},
    {"ftppath", "存放数据包", "请选择数据包的存放位置"},
    {"email", "服务器参数", "请设置SMTP服务器的参数"},
    {"sendto", "发送到邮箱", "请输入上级单位的邮箱地址："},
    {"ServerURL", "服务器地址", "请输入服务器的URL地址"},
    {"Login", "登录服务器", "请输入单位代码和密码"},
    {"progress", "上报数据", "正在上报数据，请等待..."},
};

// Caption i belongs to scope button id i+1 (ids 1 to 4), which is why ShowSentUnits subtracts one
// from the scope.
const char* const kScopeCaptions[] = {"本级单位（作为基层单位上报）",
                                      "本级及直接下级单位（下级单位作为基层单位上报）", "所有单位的报表",
                                      "已选择的单位的报表"};
// The way index 0 to 3 is the way button id and also the index into kWayPages, so both arrays must
// keep the same order and length.
const char* const kWayCaptions[] = {"磁盘文件", "FTP服务器", "E-Mail信箱", "Vendrel报表服务器"};
// The page each way's period page leads to.
const char* const kWayPages[] = {"filepath", "ftp", "email", "ServerURL"};

// Puts a label in column 0 and an edit in column 1 of the given row, and returns the edit for the
// caller to keep.
QLineEdit* AddField(QGridLayout* grid, QWidget* page, const char* label, int row)
{
    grid->addWidget(new QLabel(Q(label), page), row, 0);
    auto* edit = new QLineEdit(page);
    grid->addWidget(edit, row, 1);
    return edit;
}

// Like AddField, but the edit starts at the given default and accepts at most five digits,
// including none.
QLineEdit* PortField(QGridLayout* grid, QWidget* page, const char* label, int row, const char* value)
{
    QLineEdit* edit = AddField(grid, page, label, row);
    edit->setText(Q(value));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(Q("[0-9]{0,5}")), edit));
    return edit;
}

// An error counts as quiet if it is an EAbort, if its message is empty, or if its message is
// exactly "cancel". For example, an exception whose what() is "cancel" gives true, and the callers
// then show no box for it.
bool Quiet(const std::exception& e)
{
    const std::string text = e.what();
    return text.empty() || text == "cancel" || dynamic_cast<const EAbort*>(&e) != nullptr;
}

}  // namespace

// Build runs in the body, after m_engine exists, because its closing PageChanged call reads engine
// state such as firstPassed.
TUpLoadDataWzd::TUpLoadDataWzd(api::TTask& task, QWidget* parent)
    : QDialog(parent), m_task(task), m_engine(std::make_unique<transport::TUpLoadData>(task))
{
    setWindowTitle(Q(texts::kSubmitCaption));
    Build();
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { ServerTimerTick(); });
    // The progress widget is created in Build, so the engine can only be given it after Build has
    // run.
    m_engine->SetProgress(progress);
    // Lets the engine process pending events while it works, so the dialog can repaint and react
    // to its buttons during a run.
    m_engine->pump = [] { QCoreApplication::processEvents(); };
    // The one-second timer ticks only while the engine reports a server transfer running, and each
    // tick goes to ServerTimerTick.
    m_engine->onServerTransfer = [this](bool running) {
        if (running)
            m_timer->start();
        else
            m_timer->stop();
    };
    // Without the shell seam, selectedUnits is left unset.
    if (SeamInstalled<api::IShellSeam>())
        m_engine->selectedUnits = [](bool all) { return Seam<api::IShellSeam>().SelectedUnits(all); };
}

TUpLoadDataWzd::~TUpLoadDataWzd() = default;

// The object name set here is the key that ShowPage, CurrentPage and kHeads all use.
QWidget* TUpLoadDataWzd::AddPage(const char* name)
{
    auto* page = new QWidget(pages);
    page->setObjectName(Q(name));
    pages->addWidget(page);
    return page;
}

void TUpLoadDataWzd::Build()
{
    auto* layout = new QVBoxLayout(this);
    headTitle = new QLabel(this);
    headText = new QLabel(this);
    layout->addWidget(headTitle);
    layout->addWidget(headText);
    pages = new QStackedWidget(this);
    layout->addWidget(pages, 1);

    QWidget* first = AddPage("first");
    auto* firstLayout = new QVBoxLayout(first);
    scopeGroup = new QButtonGroup(this);
    // Scope ids start at 1, so they match the engine's scope values and can be checked straight
    // from m_engine->scope.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(Q(kScopeCaptions[i]), first);
        scopeGroup->addButton(radio, i + 1);
        firstLayout->addWidget(radio);
    }

    QWidget* way = AddPage("way");
    auto* wayLayout = new QVBoxLayout(way);
    wayGroup = new QButtonGroup(this);
    // Way ids start at 0 and match m_engine->way and the kWayPages index.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(Q(kWayCaptions[i]), way);
        wayGroup->addButton(radio, i);
        wayLayout->addWidget(radio);
    }
    sentUnits = new QLabel(way);
    sentUnits->setWordWrap(true);
    sentUnits->hide();
    wayLayout->addWidget(sentUnits);

    QWidget* periods = AddPage("selectbbq");
    auto* periodLayout = new QGridLayout(periods);
    periodList = new QListWidget(periods);
    periodList->setToolTip(Q("报表期"));
    periodLayout->addWidget(periodList, 0, 0, 1, 2);
    auto* all = new QPushButton(Q("全选"), periods);
    auto* none = new QPushButton(Q("全不选"), periods);
    periodLayout->addWidget(all, 1, 0);
    periodLayout->addWidget(none, 1, 1);
    // checkAll is copied into both slot lambdas, so they only capture this through it.
    const auto checkAll = [this](Qt::CheckState state) {
        for (int i = 0; i < periodList->count(); ++i) periodList->item(i)->setCheckState(state);
    };
    connect(all, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });

    QWidget* filepath = AddPage("filepath");
    auto* fileGrid = new QGridLayout(filepath);
    pathEdit = AddField(fileGrid, filepath, "数据包的存放路径：", 0);
    pathBrowse = new QToolButton(filepath);
    pathBrowse->setText(Q("..."));
    fileGrid->addWidget(pathBrowse, 0, 2);
    binaryFormat = new QRadioButton(Q("数据包格式为二进制格式"), this);
    textFormat = new QRadioButton(Q("数据包格式为纯文本格式"), this);
    // Text is only the starting choice, because PeriodNext sets the format from the engine.
    textFormat->setChecked(true);
    fileGrid->addWidget(binaryFormat, 1, 1);
    fileGrid->addWidget(textFormat, 2, 1);
    connect(pathBrowse, &QToolButton::clicked, this, [this] { BrowseDiskPath(); });

    QWidget* ftp = AddPage("ftp");
    auto* ftpGrid = new QGridLayout(ftp);
    ftpHost = AddField(ftpGrid, ftp, "FTP服务器地址：", 0);
    ftpPort = PortField(ftpGrid, ftp, "FTP服务器端口：", 1, "21");
    ftpUser = AddField(ftpGrid, ftp, "用户名：", 2);
    ftpPass = AddField(ftpGrid, ftp, "密  码：", 3);
    ftpPass->setEchoMode(QLineEdit::Password);
    ftpSavePass = new QCheckBox(Q("记住密码"), ftp);
    ftpSavePass->setChecked(true);
    ftpGrid->addWidget(ftpSavePass, 4, 1);

    QWidget* ftppath = AddPage("ftppath");
    auto* ftpPathGrid = new QGridLayout(ftppath);
    ftpDir = AddField(ftpPathGrid, ftppath, "数据包在FTP服务器上的保存目录：", 0);
    ftpBrowse = new QPushButton(Q("浏览..."), ftppath);
    ftpPathGrid->addWidget(ftpBrowse, 0, 2);
    // The browse button's state is decided once, here, so a folder chooser must be set before the
    // wizard is built to take effect.
    ftpBrowse->setEnabled(static_cast<bool>(SubmitFtpFolderChooser()));
    // The chooser needs the FTP connection that ConnectFtp made on the previous page. It may
    // rewrite folder, and the edit takes the new folder only when the chooser returns true.
    connect(ftpBrowse, &QPushButton::clicked, this, [this] {
        std::string folder = S(ftpDir->text());
        if (m_engine->Ftp() && SubmitFtpFolderChooser() &&
            SubmitFtpFolderChooser()(*m_engine->Ftp(), "请选择数据包在服务器上的保存目录：", folder, this))
            ftpDir->setText(Q(folder));
    });
    ftpFileLabel = new QLabel(Q("数据包的文件名："), ftppath);
    ftpFile = new QLineEdit(ftppath);
    ftpPathGrid->addWidget(ftpFileLabel, 1, 0);
    ftpPathGrid->addWidget(ftpFile, 1, 1);

    QWidget* email = AddPage("email");
    auto* mailGrid = new QGridLayout(email);
    mailHost = AddField(mailGrid, email, "SMTP地址：", 0);
    mailPort = PortField(mailGrid, email, "端口", 1, "25");
    mailUser = AddField(mailGrid, email, "帐户名：", 2);
    mailNeedVerify = new QCheckBox(Q("我的服务器要求身份验证"), email);
    mailGrid->addWidget(mailNeedVerify, 3, 1);
    mailPass = AddField(mailGrid, email, "密  码：", 4);
    mailPass->setEchoMode(QLineEdit::Password);
    mailSavePass = new QCheckBox(Q("记住密码"), email);
    mailGrid->addWidget(mailSavePass, 5, 1);
    // The password and remember boxes are usable only when verification is required. The call just
    // below sets their first state, which is disabled while the box is unchecked.
    const auto verifyChanged = [this] {
        mailPass->setEnabled(mailNeedVerify->isChecked());
        mailSavePass->setEnabled(mailNeedVerify->isChecked());
    };
    connect(mailNeedVerify, &QCheckBox::toggled, this, verifyChanged);
    verifyChanged();

    QWidget* sendto = AddPage("sendto");
    auto* sendGrid = new QGridLayout(sendto);
    mailSendTo = AddField(sendGrid, sendto, "上级单位的邮箱：", 0);

    QWidget* serverPage = AddPage("ServerURL");
    auto* serverGrid = new QGridLayout(serverPage);
    serverGrid->addWidget(new QLabel(Q("服务器的URL地址："), serverPage), 0, 0);
    serverUrl = new QComboBox(serverPage);
    serverUrl->setEditable(true);
    serverGrid->addWidget(serverUrl, 0, 1);
    serverSsl = new QCheckBox(Q("使用SSL安全连接"), serverPage);
    serverGrid->addWidget(serverSsl, 1, 1);
    saveToServer = new QRadioButton(Q("保存到服务器"), serverPage);
    submitToUpper = new QRadioButton(Q("上报到上级单位"), serverPage);
    submitToUpper->setChecked(true);
    serverGrid->addWidget(saveToServer, 2, 1);
    serverGrid->addWidget(submitToUpper, 3, 1);

    QWidget* login = AddPage("Login");
    auto* loginGrid = new QGridLayout(login);
    loginUser = AddField(loginGrid, login, "单位代码:", 0);
    loginPass = AddField(loginGrid, login, "登录密码:", 1);
    loginPass->setEchoMode(QLineEdit::Password);
    loginSavePass = new QCheckBox(Q("记住密码"), login);
    loginGrid->addWidget(loginSavePass, 2, 1);

    QWidget* progressPage = AddPage("progress");
    auto* progressLayout = new QVBoxLayout(progressPage);
    progress = new lib::TVCLProgress(progressPage);
    progressLayout->addWidget(progress);
    detailsButton = new QPushButton(Q("详细信息"), progressPage);
    progressLayout->addWidget(detailsButton);
    // Writes the progress log to a new temporary file and opens that file with the system's
    // handler.
    connect(detailsButton, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(Q(SaveDetails()))); });

    // The caption is a placeholder, and PageChanged replaces it with OverwriteAllCaption before
    // the box is ever shown.
    overwriteAll = new QCheckBox(Q("上级接收数据时替换XXX的XX月的全部数据"), this);
    overwriteAll->hide();
    layout->addWidget(overwriteAll);

    auto* buttons = new QHBoxLayout;
    backButton = new QPushButton(Q("< 上一步(&B)"), this);
    nextButton = new QPushButton(Q("下一步(&N) >"), this);
    cancelButton = new QPushButton(Q("取消(&C)"), this);
    buttons->addStretch();
    buttons->addWidget(backButton);
    buttons->addWidget(nextButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(backButton, &QPushButton::clicked, this, [this] { BackClick(); });
    connect(nextButton, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
    // ShowPage also calls PageChanged directly, because currentChanged is not emitted when the
    // requested page is already current.
    connect(pages, &QStackedWidget::currentChanged, this, [this] { PageChanged(); });
    // Sets the header and buttons for index 0, which is the "first" page.
    PageChanged();
}

// With two or more periods, each period gets its own package, so only a folder is chosen. With one
// period and a fixed file name, a folder is chosen and the fixed name is joined to it. Otherwise a
// save-file dialog proposes the name. front() relies on PeriodNext, which refuses an empty choice.
void TUpLoadDataWzd::BrowseDiskPath()
{
    const std::string text = S(pathEdit->text());
    std::string dir;
    if (m_engine->Periods().size() >= 2) {
        if (winkit::BrowseForFolder("选择目录", text, dir) && !dir.empty()) pathEdit->setText(Q(dir));
        return;
    }
    std::string name;
    bool fixed = false;
    m_engine->ProposeFileName(m_engine->Periods().front(), name, fixed);
    if (fixed) {
        const std::string folder = std::filesystem::path(text).parent_path().string();
        if (winkit::BrowseForFolder("选择目录", folder, dir) && !dir.empty())
            pathEdit->setText(Q(fs::SafeJoinName(dir, name)));
        return;
    }
    const std::string ext = m_engine->PackageExt();
    // The filter is made of caption|pattern pairs. An empty extension leaves only "所有文件|*.*", and
    // ".x" would give "数据文件|*.x|所有文件|*.*".
    const std::string filter = (ext.empty() ? std::string() : "数据文件|*" + ext + "|") + "所有文件|*.*";
    std::string file;
    winkit::SelectSaveFile(Seam<api::IShellSeam>().UpsendDir(), filter, ext, name, file);
    if (!file.empty()) pathEdit->setText(Q(file));
}

// Assumes the stack has a current page, which holds once Build has added its pages.
std::string TUpLoadDataWzd::CurrentPage() const { return S(pages->currentWidget()->objectName()); }

void TUpLoadDataWzd::ShowPage(const std::string& name)
{
    // Pages are direct children of the stack, because AddPage parents them to pages. An unknown
    // name leaves the current page in place, but the page still refreshes.
    if (QWidget* page = pages->findChild<QWidget*>(Q(name), Qt::FindDirectChildrenOnly))
        pages->setCurrentWidget(page);
    PageChanged();
}

void TUpLoadDataWzd::PageChanged()
{
    const std::string name = CurrentPage();
    for (const TPageHead& head : kHeads) {
        if (name != head.name) continue;
        headTitle->setText(Q(head.title));
        headText->setText(Q(head.text));
    }
    const bool progressPage = name == "progress";
    // Back is off on the first and progress pages. It is also off on the way page when the engine
    // passed the first page itself and the scope cannot be chosen, since there is then nothing to
    // go back to.
    backButton->setEnabled(!progressPage && name != "first" &&
                           !(name == "way" && m_engine->firstPassed && !m_engine->scopeChoosable));
    if (name == "way") ShowSentUnits();
    nextButton->setText(Q(progressPage ? " 完成(&O) " : "下一步(&N) >"));
    // On the progress page, Next becomes Finish and stays disabled until StartRun sets m_finished.
    nextButton->setEnabled(!progressPage || m_finished);

    // The overwrite-all box: key tax-source tasks registered as a summary unit, on the last page of a way.
    overwriteAll->hide();
    // The box is reset on each page change. When every unit is submitted it is forced on and
    // locked, so the user cannot clear it.
    overwriteAll->setEnabled(true);
    if (m_engine->OverwriteAllOffered()) {
        if (m_engine->scope == packages::kUpAll) {
            overwriteAll->setChecked(true);
            overwriteAll->setEnabled(false);
        }
        if (name == "ftppath" || name == "sendto" || name == "ServerURL" || name == "filepath") {
            overwriteAll->setText(Q(m_engine->OverwriteAllCaption()));
            overwriteAll->show();
        }
    }
    // Where Next is usable on these pages it takes focus, so keyboard input goes to it.
    if ((name == "first" || name == "way" || name == "ServerURL" || name == "email" || name == "sendto") &&
        nextButton->isVisible() && nextButton->isEnabled())
        nextButton->setFocus();
}

// Reads the shell's unit tree selection for the engine. Cancelled returns false, and
// ShowUpLoadDataWizard then ends without showing anything. PassFirst opens straight on the way
// page.
bool TUpLoadDataWzd::Prepare()
{
    api::IShellSeam& shell = Seam<api::IShellSeam>();
    const int treeCount = shell.UnitTreeSelectionCount();
    const bool treeShown = shell.UnitTreeShown();
    const transport::TUpLoadData::TPrepared prepared = m_engine->Prepare(treeCount, treeShown);
    if (prepared == transport::TUpLoadData::TPrepared::Cancelled) return false;
    // A scope outside 1 to 4 has no button, and then no scope radio is checked.
    if (QAbstractButton* radio = scopeGroup->button(m_engine->scope)) radio->setChecked(true);
    if (prepared == transport::TUpLoadData::TPrepared::PassFirst) PrepareWayPage();
    return true;
}

void TUpLoadDataWzd::ShowSentUnits()
{
    // A summary unit whose task sends by default would otherwise never see what goes, such as its own
    // summary figures as a base unit.
    sentUnits->setVisible(m_engine->scopeChoosable);
    if (!m_engine->scopeChoosable) return;
    // Example: with 7 names, the first 5 are listed and then "等7户" is added. With exactly 5 names
    // there is no count line.
    constexpr std::size_t kShown = 5;
    const std::vector<std::string> names = m_engine->CurrentUnitNames();
    std::string text = "上报单位：";
    if (m_engine->scope >= 1 && m_engine->scope <= 4) text += kScopeCaptions[m_engine->scope - 1];
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += "\n" + names[i];
    if (names.size() > kShown) text += "\n等" + std::to_string(names.size()) + "户";
    text += "\n（上一步可选择其他单位）";
    sentUnits->setText(Q(text));
}

void TUpLoadDataWzd::PrepareWayPage()
{
    // Each of the four way buttons is enabled according to the engine.
    for (int w = 0; w < 4; ++w) wayGroup->button(w)->setEnabled(m_engine->IsWayEnabled(w));
    if (QAbstractButton* radio = wayGroup->button(m_engine->way)) radio->setChecked(true);
    ShowPage("way");
}

// A quiet error closes the wizard silently, except on the period page, where it leaves the wizard
// open with no box. Any error shown while the engine asks to close is followed by closing. Any
// other non-quiet error is shown and the wizard stays on its page.
void TUpLoadDataWzd::NextClick()
{
    try {
        Next();
    } catch (const std::exception& e) {
        if (Quiet(e) && CurrentPage() != "selectbbq") {
            Close(false);
            return;
        }
        if (m_engine->CloseRequested()) {
            winkit::ShowExceptionBox(e);
            Close(false);
            return;
        }
        if (!Quiet(e)) winkit::ShowExceptionBox(e);
    }
}

void TUpLoadDataWzd::Next()
{
    const std::string name = CurrentPage();
    if (name == "first") {
        FirstNext();
    } else if (name == "way") {
        m_engine->WayNext(wayGroup->checkedId());
        // The list is filled only the first time. Going back and forward again keeps the user's
        // checks.
        if (periodList->count() == 0) {
            for (const transport::TUpLoadData::TPeriodRow& row : m_engine->PeriodRows()) {
                auto* item = new QListWidgetItem(Q(row.caption), periodList);
                // The period code rides in UserRole, and PeriodNext reads it back from there.
                item->setData(Qt::UserRole, Q(row.code));
                item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setCheckState(row.current ? Qt::Checked : Qt::Unchecked);
                if (row.current) {
                    periodList->setCurrentItem(item);
                    periodList->scrollToItem(item);
                }
            }
        }
        // The engine may change the way inside WayNext, so the radio is set back from
        // m_engine->way.
        wayGroup->button(m_engine->way)->setChecked(true);
        ShowPage("selectbbq");
    } else if (name == "selectbbq") {
        PeriodNext();
    } else if (name == "filepath") {
        StartRun([this] { return m_engine->SubmitToDisk(S(pathEdit->text())); });
    } else if (name == "ftp") {
        transport::TSubmitFtpSettings settings;
        settings.host = S(ftpHost->text());
        settings.port = S(ftpPort->text());
        settings.user = S(ftpUser->text());
        settings.pass = S(ftpPass->text());
        settings.savePass = ftpSavePass->isChecked();
        setCursor(Qt::WaitCursor);
        m_engine->ConnectFtp(settings);
        unsetCursor();
        ShowPage("ftppath");
    } else if (name == "ftppath") {
        StartRun([this] { return m_engine->SubmitToFtp(S(ftpDir->text()), S(ftpFile->text())); });
    } else if (name == "email") {
        transport::TSubmitMailSettings settings;
        settings.host = S(mailHost->text());
        settings.port = S(mailPort->text());
        settings.user = S(mailUser->text());
        settings.pass = S(mailPass->text());
        settings.savePass = mailSavePass->isChecked();
        settings.needVerify = mailNeedVerify->isChecked();
        m_engine->ConnectSmtp(settings);
        ShowPage("sendto");
    } else if (name == "sendto") {
        StartRun([this] { return m_engine->SubmitByMail(S(mailSendTo->text())); });
    } else if (name == "ServerURL") {
        transport::TSubmitServerSettings settings;
        settings.url = S(serverUrl->currentText());
        settings.ssl = serverSsl->isChecked();
        m_engine->FindServerTask(settings);
        ShowPage("Login");
    } else if (name == "Login") {
        StartRun([this] {
            return m_engine->SubmitToServer(S(loginUser->text()), S(loginPass->text()),
                                            loginSavePass->isChecked(), saveToServer->isChecked());
        });
    } else if (name == "progress") {
        Close(true);
    }
}

void TUpLoadDataWzd::FirstNext()
{
    // The engine returns whether the way page should be skipped. If so, the call to Next below
    // runs the way branch at once with the way just checked.
    const bool passWay = m_engine->FirstNext(scopeGroup->checkedId());
    for (int w = 0; w < 4; ++w) wayGroup->button(w)->setEnabled(m_engine->IsWayEnabled(w));
    if (QAbstractButton* radio = wayGroup->button(m_engine->way)) radio->setChecked(true);
    ShowPage("way");
    if (passWay) Next();
}

void TUpLoadDataWzd::PeriodNext()
{
    std::vector<std::string> chosen;
    for (int i = 0; i < periodList->count(); ++i)
        if (periodList->item(i)->checkState() == Qt::Checked)
            chosen.push_back(S(periodList->item(i)->data(Qt::UserRole).toString()));
    // With no period checked, an info box is shown and the wizard stays on this page.
    if (chosen.empty()) {
        winkit::ShowInfoBox(texts::kChoosePeriods);
        periodList->setFocus();
        return;
    }
    // The engine takes the chosen periods first, because GetPackageFormat, InitialDiskPath and
    // ProposeFileName below read them.
    m_engine->ChoosePeriods(chosen, wayGroup->checkedId());
    lib::TStringMap& useInf = m_task.GetUseInfMap();
    const bool several = chosen.size() >= 2;
    int format = 0;
    bool fixedFormat = false;
    m_engine->GetPackageFormat(format, fixedFormat);
    (format == 1 ? binaryFormat : textFormat)->setChecked(true);
    binaryFormat->setEnabled(!fixedFormat);
    textFormat->setEnabled(!fixedFormat);
    switch (m_engine->way) {
    case packages::kWayDisk: {
        bool fixed = false;
        pathEdit->setText(Q(m_engine->InitialDiskPath(Seam<api::IShellSeam>().UpsendDir(), fixed)));
        // With one period and a fixed path, the path cannot be edited. With several periods the
        // field stays editable.
        pathEdit->setReadOnly(fixed && !several);
        break;
    }
    case packages::kWayFtp: {
        const transport::TSubmitFtpSettings s = transport::LoadSubmitFtpSettings(useInf, lib::OptionConfig());
        ftpHost->setText(Q(s.host));
        ftpPort->setText(Q(s.port));
        ftpUser->setText(Q(s.user));
        ftpPass->setText(Q(s.pass));
        ftpSavePass->setChecked(s.savePass);
        ftpDir->setText(Q(s.dir));
        std::string name;
        bool fixed = false;
        m_engine->ProposeFileName(chosen.front(), name, fixed);
        ftpFile->setText(Q(name));
        ftpFile->setReadOnly(fixed);
        ftpFile->setEnabled(!fixed);
        // With several periods there is one package per period, so a single file name is hidden.
        ftpFileLabel->setVisible(!several);
        ftpFile->setVisible(!several);
        break;
    }
    case packages::kWayMail: {
        const transport::TSubmitMailSettings s = transport::LoadSubmitMailSettings(useInf, lib::OptionConfig());
        mailHost->setText(Q(s.host));
        mailPort->setText(Q(s.port));
        mailUser->setText(Q(s.user));
        mailPass->setText(Q(s.pass));
        mailSavePass->setChecked(s.savePass);
        mailNeedVerify->setChecked(s.needVerify);
        mailSendTo->setText(Q(s.sendTo));
        break;
    }
    // Way 3 is the report server. A task without RegInfo passes an empty own unit code.
    default: {
        const std::string own = m_task.RegInfo ? m_task.RegInfo->UserId : std::string();
        const transport::TSubmitServerSettings s =
            transport::LoadSubmitServerSettings(useInf, lib::OptionConfig(), own);
        serverUrl->clear();
        for (const std::string& url : transport::LoadServerUrlList(lib::OptionConfig()))
            serverUrl->addItem(Q(url));
        serverUrl->setEditText(Q(s.url));
        // With no saved URL, the first listed server is selected.
        if (s.url.empty() && serverUrl->count() > 0) serverUrl->setCurrentIndex(0);
        serverSsl->setChecked(s.ssl);
        loginUser->setText(Q(s.user));
        loginPass->setText(Q(s.pass));
        loginSavePass->setChecked(s.savePass);
        break;
    }
    }
    // kWayPages is indexed by way, so the engine's way must be 0 to 3 here.
    ShowPage(kWayPages[m_engine->way]);
    if (m_engine->firstPassed && m_engine->way != packages::kWayMail) backButton->setEnabled(true);
}

void TUpLoadDataWzd::StartRun(const std::function<bool()>& run)
{
    // The box is read before switching to the progress page, because PageChanged hides it there
    // and isVisible would then be false.
    m_engine->overwriteAll = overwriteAll->isVisible() && overwriteAll->isChecked();
    const std::string page = CurrentPage();
    ShowPage("progress");
    cancelButton->setEnabled(true);
    bool started = false;
    try {
        // A run that returns false did not start, so the wizard quietly returns to the page it
        // came from. A run that throws is marked finished, returns to that page unless the engine
        // asks to close, and rethrows for NextClick to handle.
        started = run();
    } catch (...) {
        m_finished = true;
        cancelButton->setEnabled(false);
        if (!m_engine->CloseRequested()) ShowPage(page);
        throw;
    }
    if (!started) {
        ShowPage(page);
        return;
    }
    // Success sets m_finished, and PageChanged then enables the Finish button.
    m_finished = true;
    cancelButton->setEnabled(false);
    PageChanged();
}

void TUpLoadDataWzd::BackClick()
{
    // Each pair maps a page to the page Back goes to. "first" and "progress" are absent, so Back
    // does nothing there.
    static const std::pair<const char*, const char*> kBack[] = {
        {"way", "first"},     {"selectbbq", "way"},       {"filepath", "selectbbq"},
        {"ftp", "selectbbq"}, {"ftppath", "ftp"},         {"email", "selectbbq"},
        {"sendto", "email"},  {"ServerURL", "selectbbq"}, {"Login", "ServerURL"},
    };
    const std::string name = CurrentPage();
    for (const auto& [from, to] : kBack)
        if (name == from) ShowPage(to);
}

void TUpLoadDataWzd::CancelClick()
{
    // While a run is busy, the user must confirm. Answering anything but Yes keeps both the run
    // and the wizard going. Yes marks the progress cancelled and tells the engine before closing.
    if (m_engine->Busy()) {
        ::qs::ui::MessageBoxRequest ask;
        ask.caption = texts::kSubmitConfirmCaption;
        ask.text = texts::kCancelRunAsk;
        ask.icon = ::qs::ui::Icon::Question;
        ask.buttons = ::qs::ui::Buttons::YesNo;
        if (::qs::ui::Port().ShowMessage(ask) != ::qs::ui::Answer::Yes) return;
        progress->Cancelled();
        m_engine->CancelRun();
    } else {
        const std::string name = CurrentPage();
        // On these pages the engine is told to cancel even when idle, before the wizard closes.
        if (name == "ServerURL" || name == "Login" || name == "email") m_engine->CancelRun();
    }
    Close(false);
}

void TUpLoadDataWzd::Close(bool accepted)
{
    if (accepted)
        accept();
    else
        reject();
}

// Moves the bar in fifths while the server reports progress, and wraps when it is full. With max
// 100 the values go 0, 20, 40, 60, 80, 100, then back to 20.
void TUpLoadDataWzd::ServerTimerTick()
{
    if (!m_engine->Server().Progress()) return;
    QProgressBar* bar = progress->Gauge();
    const int max = bar->maximum();
    if (bar->value() >= max)
        bar->setValue(max / 5);
    else
        bar->setValue(std::min(max, bar->value() + max / 5));
}

// Writes the progress log text to a new temporary .TXT file and returns its path.
std::string TUpLoadDataWzd::SaveDetails()
{
    const std::string file = lib::NewTempFileName(".TXT");
    lib::WriteFileText(S(progress->Log()->toPlainText()), file);
    return file;
}

// This is one static that is empty until set, and the FTP browse button depends on whether it was
// set at build time.
std::function<bool(transport::TFTP&, const std::string&, std::string&, QWidget*)>& SubmitFtpFolderChooser()
{
    static std::function<bool(transport::TFTP&, const std::string&, std::string&, QWidget*)> chooser;
    return chooser;
}

std::function<void(TUpLoadDataWzd&)>& UpLoadDataWizardRunner()
{
    static std::function<void(TUpLoadDataWzd&)> runner;
    return runner;
}

// The destructor of after runs on every exit, including early returns and exceptions, so the
// second error check always happens.
void ShowUpLoadDataWizard(api::TTask& task, QWidget* parent)
{
    // A table error left from before is told first; one the run leaves is told after it, whatever happened.
    xbase::Engine& engine = api::dm().CBEngine1();
    api::ShowCodeBaseError(engine);
    struct TAfter {
        xbase::Engine& engine;
        ~TAfter() { api::ShowCodeBaseError(engine); }
    } after{engine};
    // With no current unit, the wizard throws before anything is built.
    if (task.CurrentUserid.empty()) throw Exception(texts::kNoDataToSubmit);
    TUpLoadDataWzd wizard(task, parent);
    try {
        // A quiet error from Prepare ends the call silently. Any other error propagates after the
        // table error check in after has run.
        if (!wizard.Prepare()) return;
    } catch (const std::exception& e) {
        if (!Quiet(e)) throw;
        return;
    }
    if (UpLoadDataWizardRunner())
        UpLoadDataWizardRunner()(wizard);
    else
        wizard.exec();
}

}  // namespace qs::packages::ui
