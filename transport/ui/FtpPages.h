// The FTP windows of the task wizards: the settings page "请输入FTP服务器的参数" both wizards share, and
// the two browse dialogs "FTP目录" (a folder, or a task package ".QZW").
#pragma once

#include "transport/ui/SelDirForm.h"

#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace qs::transport {
class TSubmitByFtp;
}

namespace qs::transport::ui {

// The settings page of the publish-task and load-task wizards.
class TFtpParamPage : public QWidget {
public:
    // settingsFile and section: the wizard's own place for the settings; ftp: the wizard's transport.
    TFtpParamPage(std::string settingsFile, std::string section, TSubmitByFtp& ftp, QWidget* parent = nullptr);

    // The keys of "submit.ini" [ftp], overridden by the wizard's section, into the controls.
    void Init();
    // Connects with the entries; on success writes them back and gives true (the wizard moves on).
    bool Next();

    QLineEdit* edtHost;      // 1001
    QLineEdit* edtPort;      // 1002
    QLineEdit* edtUser;      // 1003
    QLineEdit* edtPassword;  // 1004
    QCheckBox* chkSavePass;  // 1005

private:
    std::string m_settingsFile;
    std::string m_section;
    TSubmitByFtp& m_ftp;
};

// The browse dialogs over the server's folders, filled as nodes open.
class TFtpBrowseDialog : public TSelDirForm {
public:
    // packages: the package chooser (folders and ".QZW" files), else the folder chooser.
    TFtpBrowseDialog(TSubmitByFtp& ftp, bool packages, QWidget* parent = nullptr);

    // The top node listed, opened and selected; the folder chooser then selects initialPath.
    void Open(const std::string& initialPath);
    // The chosen node's path below the top folder ("" for the top, "/a" for its child "a").
    std::string ChosenPath();
    bool Packages() const noexcept { return m_packages; }

protected:
    bool OkAllowed() override;

private:
    bool m_packages;
};

// The chosen package's path, or "" on cancel.
std::string ChooseFtpPackage(QWidget* owner, TSubmitByFtp& ftp);
// True on OK, with the chosen folder in path.
bool ChooseFtpFolder(QWidget* owner, TSubmitByFtp& ftp, const std::string& initialPath, std::string& path);
// Runs the browse dialogs instead of exec() when set (tests drive them so).
std::function<void(TFtpBrowseDialog&)>& FtpBrowseRunner();

}  // namespace qs::transport::ui
