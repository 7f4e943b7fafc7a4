// "设置代理服务器": the HTTP proxy of the report server, kept in option.cfg under "proxy.*".
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qs::packages::ui {

class TfmsetProxy : public QDialog {
public:
    explicit TfmsetProxy(QWidget* parent = nullptr);
    ~TfmsetProxy() override;

    // The enabling rule, run on opening and whenever one of the two check boxes is clicked.
    void UpdateEnabling();
    // "确定": all seven keys from the controls.
    void SaveSettings();

    QCheckBox* proxychk;
    QCheckBox* isIEproxychk;
    QLineEdit* edtproxyserver;
    QLineEdit* edtproxyport;
    QLineEdit* edtproxyuser;
    QLineEdit* edtproxypassword;
    QCheckBox* chknolocal;
    QGroupBox* GroupBox1;
    QLabel* hintLabel;
    QLabel* serverLabel;
    QLabel* portLabel;
    QLabel* userLabel;
    QLabel* passwordLabel;
    QPushButton* testButton;
    QPushButton* okButton;
};

// Makes the dialog, shows it modally and frees it.
void ShowProxySettings(QWidget* parent = nullptr);
// Runs the dialog of ShowProxySettings instead of exec() when set (tests drive it so).
std::function<void(TfmsetProxy&)>& ProxyDialogRunner();

}  // namespace qs::packages::ui
