/*
 * A three-page Qt wizard that resumes an interrupted upload. The first page picks one of the saved
 * resume records held by TContinueUploadDataObject, the second logs in with details filled from
 * that record, and the third runs ResumeUpload into an embedded progress form. m_options carries
 * the chosen record's settings from the first page to the upload, and m_server is shared by login,
 * upload and cancel. m_busy marks the running upload so Cancel asks before stopping it. Page steps
 * go through Run, which shows exceptions and keeps the dialog open.
 */
#include "packages/ui/ContinueUploadDialog.h"

#include "lib/FileUtils.h"
#include "lib/Stream.h"
#include "lib/StringMap.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/qt/QtText.h"
#include "transport/ContinueUpload.h"
#include "transport/NewUploadData.h"
#include "transport/RpServer.h"
#include "transport/Texts.h"
#include "winkit/Dialogs.h"
#include "winkit/ui/ProgressWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace qs::packages::ui {

namespace {

namespace texts = transport::texts;

// The button is owned by parent and appended to row; it is returned so the caller can connect it
// or keep it.
QPushButton* Button(QWidget* parent, QBoxLayout* row, const char* caption)
{
    auto* button = new QPushButton(Q(caption), parent);
    row->addWidget(button);
    return button;
}

}  // namespace

// Pages are added in the order select, login, progress, so indices 0, 1 and 2 in the
// setCurrentIndex calls depend on this order; the object names are what PageName reports.
TFrmContinueUploadData::TFrmContinueUploadData(const std::string& taskid, const std::string& resumeFolder,
                                               QWidget* parent)
    : QDialog(parent), m_taskid(taskid), m_options(std::make_unique<lib::TStringMap>())
{
    setWindowTitle(Q(texts::kResumeCaption));
    auto* layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages);

    auto* select = new QWidget(Pages);
    select->setObjectName(Q("selectPkg"));
    auto* selectLayout = new QVBoxLayout(select);
    comBoPkg = new QComboBox(select);
    selectLayout->addWidget(comBoPkg);
    selectLayout->addWidget(new QLabel(Q("说明:"), select));
    lblDescription = new QLabel(select);
    selectLayout->addWidget(lblDescription);
    auto* selectRow = new QHBoxLayout;
    selectLayout->addLayout(selectRow);
    selectRow->addStretch();
    connect(Button(select, selectRow, "下一步(&N) >"), &QPushButton::clicked, this,
            [this] { NextFromSelect(); });
    connect(Button(select, selectRow, "取消"), &QPushButton::clicked, this, [this] { CancelClicked(); });
    Pages->addWidget(select);

    auto* login = new QWidget(Pages);
    login->setObjectName(Q("Login"));
    auto* loginLayout = new QVBoxLayout(login);
    Server_Combo_URL = new QComboBox(login);
    Server_Combo_URL->setEditable(true);
    edtUserid = new QLineEdit(login);
    edtpassword = new QLineEdit(login);
    edtpassword->setEchoMode(QLineEdit::Password);
    chkSsl = new QCheckBox(Q("使用SSL安全连接"), login);
    for (QWidget* w : std::initializer_list<QWidget*>{Server_Combo_URL, edtUserid, edtpassword, chkSsl})
        loginLayout->addWidget(w);
    auto* loginRow = new QHBoxLayout;
    loginLayout->addLayout(loginRow);
    loginRow->addStretch();
    connect(Button(login, loginRow, "< 上一步(&B)"), &QPushButton::clicked, this, [this] { BackToSelect(); });
    connect(Button(login, loginRow, "下一步(&N) >"), &QPushButton::clicked, this, [this] { NextFromLogin(); });
    connect(Button(login, loginRow, "取消"), &QPushButton::clicked, this, [this] { CancelClicked(); });
    Pages->addWidget(login);

    auto* progressPage = new QWidget(Pages);
    progressPage->setObjectName(Q("progress"));
    auto* progressLayout = new QVBoxLayout(progressPage);
    auto* panel = new QWidget(progressPage);
    progressLayout->addWidget(panel);
    // The form sits 10 pixels in from the panel's edge, and the panel's minimum width grows by the
    // same 10 so the shifted form is not clipped.
    m_progress = new winkit::TfrmVclProgress2(panel);
    m_progress->move(10, 0);
    m_progress->show();
    panel->setMinimumSize(m_progress->sizeHint() + QSize(10, 0));
    auto* progressRow = new QHBoxLayout;
    progressLayout->addLayout(progressRow);
    btnDetails = Button(progressPage, progressRow, "详细信息");
    connect(btnDetails, &QPushButton::clicked, this, [this] { SaveDetails(); });
    progressRow->addStretch();
    btnFinish = Button(progressPage, progressRow, " 完成(&O) ");
    // Finish stays disabled until NextFromLogin has come back from the upload attempt.
    btnFinish->setEnabled(false);
    connect(btnFinish, &QPushButton::clicked, this, [this] { accept(); });
    connect(Button(progressPage, progressRow, "取消"), &QPushButton::clicked, this,
            [this] { CancelClicked(); });
    Pages->addWidget(progressPage);

    // An empty resumeFolder falls back to GetDataPackageDir().
    m_data = std::make_unique<transport::TContinueUploadDataObject>(
        taskid, resumeFolder.empty() ? transport::GetDataPackageDir() : resumeFolder);
    // Combo entries are added in record order, so a combo index is also the record index that
    // ShowDescription and NextFromSelect pass to GetInfo.
    for (int i = 0; i < m_data->Count(); ++i) {
        const transport::TPairs info(m_data->GetInfo(i));
        comBoPkg->addItem(Q(info.Value("datetime") + ":" + m_data->Folder(i)));
    }
    connect(comBoPkg, &QComboBox::currentIndexChanged, this, [this] { ShowDescription(); });
    // The first addItem already made index 0 current, so setting it again emits no change; the
    // direct ShowDescription call fills the label in that case.
    if (comBoPkg->count() > 0) comBoPkg->setCurrentIndex(0);
    ShowDescription();
    m_server = std::make_unique<transport::TRpServer>();
    OpenFile = [](const std::string& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(Q(file))); };
    Pages->setCurrentIndex(0);
}

TFrmContinueUploadData::~TFrmContinueUploadData() = default;

std::string TFrmContinueUploadData::PageName() const
{
    return Pages->currentWidget()->objectName().toStdString();
}

void TFrmContinueUploadData::ShowDescription()
{
    // With an empty combo the index is -1 and the label is cleared.
    const int index = comBoPkg->currentIndex();
    lblDescription->setText(
        index < 0 ? QString() : Q(transport::TContinueUploadDataObject::Describe(m_data->GetInfo(index))));
}

bool TFrmContinueUploadData::Run(const std::function<void()>& step)
{
    // Only std::exception is caught: the box is shown and false returned; other exception types
    // pass through to the caller.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        winkit::ShowExceptionBox(e);
        return false;
    }
}

void TFrmContinueUploadData::NextFromSelect()
{
    Run([this] {
        if (comBoPkg->currentText().isEmpty() || comBoPkg->currentIndex() < 0)
            throw Exception(texts::kChoosePackage);
        // Clearing first means no key from a previously chosen record survives into this one.
        m_options->Clear();
        m_options->SetText(m_data->GetInfo(comBoPkg->currentIndex()));
        Server_Combo_URL->setEditText(Q(m_options->ReadString("server.serverurl", "")));
        edtUserid->setText(Q(m_options->ReadString("server.loginid", "")));
        // The password is not kept with the pieces: the user types it (an older file may still hold one).
        edtpassword->setText(Q(m_options->ReadString("server.loginpassword", "")));
        Pages->setCurrentIndex(1);
    });
    // When the step reached the login page and the record supplied a password, login starts at
    // once; after a failed step the page is still selectPkg and nothing more happens.
    if (PageName() == "Login" && !edtpassword->text().isEmpty()) NextFromLogin();
}

void TFrmContinueUploadData::NextFromLogin()
{
    const bool loggedIn = Run([this] {
        qs::ui::TWaitCursor wait;
        transport::TResumeLogin login;
        login.url = Server_Combo_URL->currentText().toStdString();
        login.ssl = chkSsl->isChecked();
        login.unitCode = edtUserid->text().toStdString();
        login.password = edtpassword->text().toStdString();
        transport::LoginForResume(*m_server, m_taskid, login);
    });
    // A failed login has already been shown by Run; the dialog stays on the login page for another
    // try.
    if (!loggedIn) return;
    Pages->setCurrentIndex(2);
    m_busy = true;
    // Resetting Cancelled keeps an earlier cancel from stopping this run; m_busy makes Cancel
    // confirm and call m_server->Cancel().
    m_progress->Cancelled = false;
    Run([this] {
        // ResumeUpload gets a fresh map filled from m_options, so what it does to its options
        // leaves m_options as read from the record.
        lib::TStringMap options;
        options.AddFrom(*m_options);
        transport::ResumeUpload(*m_server, options, m_data->ResumeFolder(), m_taskid, &m_progress->Progress(),
                                poll);
    });
    // Finish is enabled whether the upload succeeded or not, because a failure was already
    // reported by Run.
    btnFinish->setEnabled(true);
    m_busy = false;
}

void TFrmContinueUploadData::BackToSelect() { Pages->setCurrentIndex(0); }

void TFrmContinueUploadData::CancelClicked()
{
    // While an upload runs, declining the question keeps the dialog; confirming flags the progress
    // form and cancels the server before closing.
    if (m_busy) {
        if (!winkit::ConfirmBox(texts::kAskCancel)) return;
        m_progress->Cancelled = true;
        m_server->Cancel();
    }
    reject();
}

void TFrmContinueUploadData::SaveDetails()
{
    std::string file = lib::NewTempFileName(".tmp");
    // The temp name's extension is swapped for ".TXT" ("x.tmp" becomes "x.TXT"), and the log text
    // is written as GBK.
    file = file.substr(0, file.rfind('.')) + ".TXT";
    lib::WriteStringToFile(file, enc::Utf8ToGbk(m_progress->Memo1->toPlainText().toStdString()));
    if (OpenFile) OpenFile(file);
}

std::function<void(TFrmContinueUploadData&)>& ContinueUploadRunner()
{
    // A function-local static, so one runner is shared by every call; it is empty until someone
    // assigns it.
    static std::function<void(TFrmContinueUploadData&)> runner;
    return runner;
}

void ShowContinueUpload(const std::string& taskid, QWidget* parent)
{
    // The dialog lives on the stack and is destroyed once the runner or exec() returns.
    TFrmContinueUploadData dialog(taskid, {}, parent);
    if (ContinueUploadRunner())
        ContinueUploadRunner()(dialog);
    else
        dialog.exec();
}

}  // namespace qs::packages::ui
