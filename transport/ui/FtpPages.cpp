/*
 * The settings page fills four line edits and a checkbox from stored FTP settings, and on Next
 * points the wizard's shared transport at them and connects, saving the entries only once the
 * connection succeeds. The browse dialog builds on TSelDirForm over the transport's folder tree.
 * In package mode it limits files to ".QZW" names, lets a double-click on a file act as OK, and
 * refuses OK until a file is current. ChooseFtpPackage and ChooseFtpFolder each build a dialog,
 * call Open, and run it through RunBrowse, which uses FtpBrowseRunner when set and exec()
 * otherwise.
 */
#include "transport/ui/FtpPages.h"

#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/qt/QtText.h"
#include "transport/SubmitByFtp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include <utility>

namespace qs::transport::ui {

namespace {

constexpr const char* kPageTitle = "请输入FTP服务器的参数";
constexpr const char* kBadHost = "FTP服务器地址不正确！";
constexpr const char* kConnectFailedHead = "连接FTP服务器时出现异常：\r\n";
constexpr const char* kConnectFailedTail = "\r\n请确定你指定的FTP服务器连接信息是否正确！";
constexpr const char* kFolderText = "请选择需要的FTP目录，点击目录旁边的“+”按钮可以展开目录。";
constexpr const char* kPackageText = "请选择任务包(*.QZW),点击目录旁边的“+”按钮可以展开目录。";
constexpr const char* kChoosePackage = "请选择任务包！";
constexpr const char* kUnreadablePassword = "保存的FTP密码无法解密，请重新输入。";

// Compares the last four characters with enc::SameText. "p.qzw" is matched against ".QZW", while a
// name shorter than four characters, such as "qzw", fails the size test before any substring is
// taken.
bool IsPackageName(const std::string& name)
{
    return name.size() >= 4 && enc::SameText(name.substr(name.size() - 4), ".QZW");
}

}  // namespace

TFtpParamPage::TFtpParamPage(std::string settingsFile, std::string section, TSubmitByFtp& ftp, QWidget* parent)
    : QWidget(parent), m_settingsFile(std::move(settingsFile)), m_section(std::move(section)), m_ftp(ftp)
{
    setWindowTitle(qs::ui::ToQString(kPageTitle));
    auto* grid = new QGridLayout(this);
    edtHost = new QLineEdit(this);
    edtPort = new QLineEdit(this);
    // Accepts nothing or up to five digits. The value itself is not bounded, so "99999" passes.
    edtPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtPort));
    edtUser = new QLineEdit(this);
    edtPassword = new QLineEdit(this);
    edtPassword->setEchoMode(QLineEdit::Password);
    // Each label goes in column 0 and its edit in column 1 of the same row. The checkbox then
    // takes column 1 of the row after the last pair (row 4).
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"FTP服务器地址:", edtHost}, {"FTP服务器端口:", edtPort}, {"用户名:", edtUser}, {"密码:", edtPassword}};
    int row = 0;
    for (const auto& [label, edit] : rows) {
        grid->addWidget(new QLabel(qs::ui::ToQString(label), this), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    chkSavePass = new QCheckBox(qs::ui::ToQString("保存密码"), this);
    grid->addWidget(chkSavePass, row, 1);
}

void TFtpParamPage::Init()
{
    const TFtpParams p = TFtpParams::Load(SubmitIniFile(), m_settingsFile, m_section);
    edtHost->setText(qs::ui::ToQString(p.host));
    edtPort->setText(qs::ui::ToQString(p.port));
    edtUser->setText(qs::ui::ToQString(p.user));
    edtPassword->setText(qs::ui::ToQString(p.pass));
    chkSavePass->setChecked(p.savePass);
    // Reported after the fields are filled, so the page still opens with whatever the load put in
    // p.pass.
    if (p.unreadablePassword) qs::ui::ShowInfo(kUnreadablePassword);
}

bool TFtpParamPage::Next()
{
    TFtpParams p;
    p.host = qs::ui::ToUtf8(edtHost->text());
    p.port = qs::ui::ToUtf8(edtPort->text());
    p.user = qs::ui::ToUtf8(edtUser->text());
    p.pass = qs::ui::ToUtf8(edtPassword->text());
    p.savePass = chkSavePass->isChecked();
    // The only host check is on length: an empty or one-character host is refused before any
    // connection is tried.
    if (edtHost->text().size() <= 1) {
        qs::ui::ShowInfo(kBadHost);
        return false;
    }
    try {
        qs::ui::TWaitCursor wait;
        // Dropping any earlier connection first lets a repeated Next, or a return to this page,
        // apply new parameters. An exception from any of the three calls shows the error, keeps
        // the page, and skips the save.
        m_ftp.Disconnect();
        m_ftp.SetParams(p.host, p.port, p.pass, p.user);
        m_ftp.Connect();
    } catch (const std::exception& e) {
        qs::ui::ShowError(kConnectFailedHead + std::string(e.what()) + kConnectFailedTail);
        return false;
    }
    // Reached only after Connect returned, so entries that fail to connect never overwrite the
    // stored settings.
    p.Save(SubmitIniFile(), m_settingsFile, m_section);
    return true;
}

TFtpBrowseDialog::TFtpBrowseDialog(TSubmitByFtp& ftp, bool packages, QWidget* parent)
    : TSelDirForm(ftp.Ftp(), parent), m_packages(packages)
{
    setWindowTitle(qs::ui::ToQString("FTP目录（" + ftp.Host() + ":" + std::to_string(ftp.Port()) + "）"));
    SetInstruction(packages ? kPackageText : kFolderText);
    if (packages) {
        Tree().fileFilter = &IsPackageName;
        // Only file nodes trigger OkClicked. A double-click on a folder does nothing here.
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
            if (const TFtpFolderTree::TNode* node = NodeOf(item); node && node->isFile) OkClicked();
        });
    }
}

void TFtpBrowseDialog::Open(const std::string& initialPath)
{
    Setup();
    if (QTreeWidgetItem* top = ItemOf(Tree().Top())) top->setExpanded(true);
    if (m_packages) return;
    // The initial path names folders below the top one, with or without a leading "/".
    SelectPath(!initialPath.empty() && initialPath.front() == '/' ? initialPath : "/" + initialPath);
}

std::string TFtpBrowseDialog::ChosenPath()
{
    const TFtpFolderTree::TNode* node = Tree().Current();
    // With no current node the result is "", the same as for the top folder.
    return node ? Tree().RelativePath(*node) : std::string();
}

bool TFtpBrowseDialog::OkAllowed()
{
    // The folder chooser accepts in any state, including with no node selected.
    if (!m_packages) return true;
    const TFtpFolderTree::TNode* node = Tree().Current();
    if (node && node->isFile) return true;
    qs::ui::ShowInfo(kChoosePackage);
    return false;
}

std::function<void(TFtpBrowseDialog&)>& FtpBrowseRunner()
{
    // A single process-wide slot. It is empty by default, so the dialogs run modally.
    static std::function<void(TFtpBrowseDialog&)> runner;
    return runner;
}

namespace {

bool RunBrowse(TFtpBrowseDialog& dialog)
{
    if (FtpBrowseRunner())
        FtpBrowseRunner()(dialog);
    else
        dialog.exec();
    // The result comes from OkPressed whichever way the dialog was run.
    return dialog.OkPressed();
}

}  // namespace

std::string ChooseFtpPackage(QWidget* owner, TSubmitByFtp& ftp)
{
    TFtpBrowseDialog dialog(ftp, true, owner);
    dialog.Open("");
    return RunBrowse(dialog) ? dialog.ChosenPath() : std::string();
}

bool ChooseFtpFolder(QWidget* owner, TSubmitByFtp& ftp, const std::string& initialPath, std::string& path)
{
    TFtpBrowseDialog dialog(ftp, false, owner);
    dialog.Open(initialPath);
    if (!RunBrowse(dialog)) return false;
    path = dialog.ChosenPath();
    return true;
}

}  // namespace qs::transport::ui
