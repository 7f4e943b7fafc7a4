/*
 * A two-page Qt dialog that loads a return-list (.QYM) file into the task. Page "filepath" takes
 * the file and whether to read the whole list; page "progress" runs LoadBackDataFile through a
 * TBackDataCustomLoadData driver into an embedded progress form. The driver is made once in the
 * constructor, and its cell handler asks chkWhole through a lambda instead of copying the box's
 * state at construction. m_busy marks the running load so Cancel asks first. The details log goes
 * to a temp file that the destructor removes.
 */
#include "packages/ui/LoadBackDataWizard.h"

#include "lib/FileUtils.h"
#include "packages/BackData.h"
#include "packages/LoadDriver.h"
#include "packages/Texts.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/facade/RpAbstractTask.h"
#include "winkit/Dialogs.h"
#include "winkit/ui/ProgressWindows.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace qs::packages::ui {

TFrmLoadBackData::TFrmLoadBackData(lib::TIntfPtr<api::ITask> task, QWidget* parent)
    : QDialog(parent), m_task(std::move(task))
{
    setWindowTitle(Q(texts::kLoadBackCaption));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    auto* filepath = new QWidget(m_pages);
    filepath->setObjectName(Q("filepath"));
    auto* fileLayout = new QVBoxLayout(filepath);
    auto* fileRow = new QHBoxLayout;
    edtFile = new QLineEdit(filepath);
    auto* browse = new QPushButton(Q("浏览..."), filepath);
    fileRow->addWidget(edtFile);
    fileRow->addWidget(browse);
    fileLayout->addLayout(fileRow);
    chkWhole = new QCheckBox(Q(texts::kLoadWholeBackList), filepath);
    fileLayout->addWidget(chkWhole);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addStretch();
    auto* next = new QPushButton(Q("下一步(&N) >"), filepath);
    auto* cancelFile = new QPushButton(Q("取消"), filepath);
    fileButtons->addWidget(next);
    fileButtons->addWidget(cancelFile);
    fileLayout->addLayout(fileButtons);
    m_pages->addWidget(filepath);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The dialog opens in PackageDir, which ShowLoadBackData sets after construction; if the
        // user cancels, the field keeps its text.
        if (auto file = qs::ui::Port().OpenFileName(texts::kLoadBackCaption, PackageDir,
                                                    {{texts::kBackListFilter, "*.QYM"}}))
            edtFile->setText(Q(*file));
    });
    connect(next, &QPushButton::clicked, this, [this] { Next(); });
    connect(cancelFile, &QPushButton::clicked, this, [this] { CancelClicked(); });

    auto* progressPage = new QWidget(m_pages);
    progressPage->setObjectName(Q("progress"));
    auto* progressLayout = new QVBoxLayout(progressPage);
    progress = new winkit::TfrmVclProgress2(progressPage);
    progressLayout->addWidget(progress);
    auto* progressButtons = new QHBoxLayout;
    btnDetails = new QPushButton(Q("详细信息(&D)"), progressPage);
    btnFinish = new QPushButton(Q("完成(&O)"), progressPage);
    btnCancel = new QPushButton(Q("取消"), progressPage);
    progressButtons->addWidget(btnDetails);
    progressButtons->addStretch();
    progressButtons->addWidget(btnFinish);
    progressButtons->addWidget(btnCancel);
    progressLayout->addLayout(progressButtons);
    btnFinish->setEnabled(false);
    m_pages->addWidget(progressPage);
    connect(btnDetails, &QPushButton::clicked, this, [this] { SaveDetails(); });
    connect(btnFinish, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClicked(); });

    // One temp name is chosen for the dialog's lifetime; each SaveDetails overwrites it and the
    // destructor deletes it.
    m_logFile = lib::NewTempFileName(".TXT");
    m_driver = lib::TMyInterfacedObject::Create<uDefaultLoadData::TBackDataCustomLoadData>();
    // The note-cell handler is installed only when there is a task, but SetTask is called either
    // way, null included.
    if (m_task)
        m_driver->SetCellHandler(BackNoteCellHandler([this] { return chkWhole->isChecked(); }, *m_task));
    m_driver->SetTask(m_task);
    OpenFile = [](const std::string& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(Q(file))); };
    m_pages->setCurrentIndex(0);
}

TFrmLoadBackData::~TFrmLoadBackData()
{
    // The error_code overload keeps a missing or locked file from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove(m_logFile, ec);
}

std::string TFrmLoadBackData::PageName() const
{
    return m_pages->currentWidget()->objectName().toStdString();
}

void TFrmLoadBackData::Next()
{
    try {
        // A file that fails the check is reported and the dialog stays on the first page.
        CheckBackDataFile(edtFile->text().toStdString());
    } catch (const std::exception& e) {
        winkit::ShowExceptionBox(e);
        return;
    }
    m_pages->setCurrentIndex(1);
    // The driver's targets are cleared before each load so it starts empty.
    m_driver->ClearTargets();
    progress->ShowSecondBar(true);
    progress->Progress().SetRange(0, 1, 1, 0);
    progress->Progress().SetPosition(0, 0);
    m_busy = true;
    try {
        LoadBackDataFile(*m_driver, progress->ProgressRef(), edtFile->text().toStdString());
        btnFinish->setEnabled(true);
    } catch (const std::exception& e) {
        m_busy = false;
        const std::string text = e.what();
        // An empty or "cancel" message is taken as the user's cancel: the dialog closes without an
        // error box.
        if (text.empty() || text == "cancel") {
            reject();
            return;
        }
        winkit::ShowExceptionBox(e);
        // After any other error, Finish is still enabled so the dialog can be closed normally.
        btnFinish->setEnabled(true);
    }
    m_busy = false;
    progress->Progress().StepIt(0);
    // Once the load is over, Cancel is disabled, so the dialog can only be left through Finish.
    btnCancel->setEnabled(false);
}

void TFrmLoadBackData::CancelClicked()
{
    // While loading, declining the question keeps the dialog open; confirming flags the progress
    // form before closing.
    if (m_busy) {
        if (!winkit::ConfirmBox(texts::kCancelRunningLoad)) return;
        progress->Cancelled = true;
    }
    reject();
}

void TFrmLoadBackData::SaveDetails()
{
    // The log text is converted to GBK and written over the same temp file each time.
    lib::WriteFileAtomic(m_logFile, enc::Utf8ToGbk(progress->Memo1->toPlainText().toStdString()));
    if (OpenFile) OpenFile(m_logFile);
}

std::function<void(TFrmLoadBackData&)>& LoadBackDataRunner()
{
    // One runner is shared by every call and stays empty until it is assigned.
    static std::function<void(TFrmLoadBackData&)> runner;
    return runner;
}

void ShowLoadBackData(lib::TIntfPtr<api::ITask> task, const std::string& packageDir, QWidget* parent)
{
    TFrmLoadBackData dialog(std::move(task), parent);
    // PackageDir is set before exec, so the browse button sees it when clicked.
    dialog.PackageDir = packageDir;
    if (LoadBackDataRunner())
        LoadBackDataRunner()(dialog);
    else
        dialog.exec();
}

}  // namespace qs::packages::ui
