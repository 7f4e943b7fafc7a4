/*
 * Provides two dialogs used while loading packages, together with the functions that show them.
 * ResolveUnitNameConflict asks, unless asking is turned off, whether a package whose unit name
 * clashes should be loaded under a chosen name or dropped. It reports the answer through its
 * reference parameters choice, userName and ask, and throws when the user aborts. ShowBadPackages
 * lists package file paths and can move them into a chosen folder, either through a supplied
 * callback or by moving each file itself. Both dialogs go through a replaceable runner and fall
 * back to exec when none is set.
 */
#include "packages/ui/NameConflictDialog.h"

#include "packages/NameConflict.h"
#include "packages/PackageText.h"
#include "packages/Texts.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/facade/RpAbstractTask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

#include <filesystem>
#include <optional>

namespace qs::packages::ui {

namespace {

// The two overloads let both literals and std::string be converted as UTF-8.
QString Qs(const char* text) { return QString::fromUtf8(text); }
QString Qs(const std::string& text) { return QString::fromStdString(text); }

// Moves a file into the folder; a file that cannot be moved stays where it is.
void MoveFileInto(const std::string& file, const std::filesystem::path& folder)
{
    const std::filesystem::path from(file);
    const std::filesystem::path to = folder / from.filename();
    std::error_code ec;
    // Rename is tried first, and on success nothing else is needed.
    std::filesystem::rename(from, to, ec);
    if (!ec) return;
    // Another file system: copied, then the original removed only once the copy stands.
    if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec) && !ec)
        std::filesystem::remove(from, ec);
}

}  // namespace

TfrmDataPackageConflict::TfrmDataPackageConflict(api::TTask* task, std::string userId, std::string upid,
                                                 QWidget* parent)
    : QDialog(parent), m_task(task), m_userId(std::move(userId)), m_upid(std::move(upid))
{
    setWindowTitle(Qs(packages::texts::kConflictCaption));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    // Plain-text format shows the message as typed, with no rich-text interpretation.
    Label1->setTextFormat(Qt::PlainText);
    layout->addWidget(Label1);
    auto* nameRow = new QHBoxLayout;
    Label3 = new QLabel(Qs(packages::texts::kConflictNameLabel), this);
    edtUsername = new QComboBox(this);
    edtUsername->setEditable(true);
    // NoInsert keeps typed names out of the list, so entries 0 and 1 stay the names
    // ResolveUnitNameConflict matches against.
    edtUsername->setInsertPolicy(QComboBox::NoInsert);
    nameRow->addWidget(Label3);
    nameRow->addWidget(edtUsername, 1);
    layout->addLayout(nameRow);
    rdbLoad = new QRadioButton(Qs(packages::texts::kConflictLoadRadio), this);
    rdbDrop = new QRadioButton(Qs(packages::texts::kConflictDropRadio), this);
    rdbLoad->setChecked(true);
    layout->addWidget(rdbLoad);
    layout->addWidget(rdbDrop);
    auto* buttons = new QHBoxLayout;
    CheckBox1 = new QCheckBox(Qs(packages::texts::kDontAsk), this);
    btnOk = new QPushButton(Qs(packages::texts::kConflictOk), this);
    btnOk->setDefault(true);
    Button1 = new QPushButton(Qs(packages::texts::kConflictAbort), this);
    buttons->addWidget(CheckBox1);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);

    // The name row only matters when loading, so it is disabled while drop is chosen.
    connect(rdbLoad, &QRadioButton::toggled, this, [this](bool load) {
        Label3->setEnabled(load);
        edtUsername->setEnabled(load);
    });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        std::string name = edtUsername->currentText().toStdString();
        // When CheckConflictEntry rejects the name, OK does nothing and the dialog stays open;
        // only a name that passes becomes FinalName.
        if (!CheckConflictEntry(m_task, name, m_userId, m_upid)) return;
        m_name = name;
        accept();
    });
    // kAbort is a separate result code, which ResolveUnitNameConflict checks in order to abort.
    connect(Button1, &QPushButton::clicked, this, [this] { done(kAbort); });
}

TfrmDataPackageConflict::~TfrmDataPackageConflict() = default;

std::function<void(TfrmDataPackageConflict&)>& NameConflictDialogRunner()
{
    static std::function<void(TfrmDataPackageConflict&)> runner;
    return runner;
}

bool ResolveUnitNameConflict(api::ITask& task, api::IUserList& list, std::string& userId, int& choice,
                             bool& ask, const std::string& upid, const std::string& btype,
                             std::string& userName)
{
    // With asking turned off, ResolveWithoutAsking decides instead.
    if (!ask) return ResolveWithoutAsking(list, userId, btype, choice, userName);
    TfrmDataPackageConflict dialog(task.GetTaskObject(), userId, upid);
    // Entry 0 is the package's name. If the list already holds the unit, its name is added as
    // entry 1 and preselected.
    dialog.edtUsername->addItem(Qs(userName));
    if (list.Locate(userId, btype)) {
        dialog.edtUsername->addItem(Qs(list.GetUserName()));
        dialog.edtUsername->setCurrentIndex(1);
    }
    dialog.Label1->setText(Qs(FillIn(packages::texts::kConflictMessage, {userName})));
    if (NameConflictDialogRunner())
        NameConflictDialogRunner()(dialog);
    else
        dialog.exec();
    // The don't-ask box counts whichever button closed the dialog, including drop and abort.
    ask = !dialog.CheckBox1->isChecked();
    const int result = dialog.result();
    bool load = false;
    if (result == QDialog::Accepted) {
        // choice becomes 1 when the final name equals the list's entry, and kConflictKeepName
        // otherwise. For example, a newly typed name gives findText -1, so the name is kept.
        const int index = dialog.edtUsername->findText(Qs(dialog.FinalName()), Qt::MatchExactly);
        choice = index > 0 ? index : kConflictKeepName;
        userName = dialog.FinalName();
        load = dialog.rdbLoad->isChecked();
    }
    // Rejecting, aborting or choosing drop all give kConflictDrop and a false result.
    if (!load) choice = kConflictDrop;
    // Abort throws with an empty message, but only after choice and ask have been updated.
    if (result == TfrmDataPackageConflict::kAbort) throw Exception("");
    return load;
}

TfrmBadpackage::TfrmBadpackage(std::vector<std::string> files, TMoveBadPackages move, QWidget* parent)
    : QDialog(parent), m_files(std::move(files)), m_move(std::move(move))
{
    setWindowTitle(Qs(packages::texts::kBadPackagesCaption));
    auto* layout = new QVBoxLayout(this);
    memBadPackages = new QPlainTextEdit(this);
    memBadPackages->setReadOnly(true);
    memBadPackages->setLineWrapMode(QPlainTextEdit::NoWrap);
    memBadPackages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memBadPackages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QStringList lines;
    for (const std::string& file : m_files) lines << Qs(file);
    memBadPackages->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(memBadPackages, 1);
    auto* buttons = new QHBoxLayout;
    btnMoveTo = new QPushButton(Qs(packages::texts::kMoveTo), this);
    btnClose = new QPushButton(Qs(packages::texts::kClose), this);
    buttons->addStretch(1);
    buttons->addWidget(btnMoveTo);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnMoveTo, &QPushButton::clicked, this, [this] { MoveTo(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { accept(); });
}

TfrmBadpackage::~TfrmBadpackage() = default;

void TfrmBadpackage::MoveTo()
{
    const std::optional<std::string> folder = qs::ui::Port().ChooseFolder("", "");
    // A cancelled or empty folder choice does nothing.
    if (!folder || folder->empty()) return;
    // Without a callback each file is moved on its own; a file that cannot be moved stays where it
    // is, with no message.
    if (!m_move) {
        for (const std::string& file : m_files) MoveFileInto(file, *folder);
        return;
    }
    try {
        // Errors from the callback are shown, and the dialog stays open.
        m_move(*folder);
    } catch (const std::exception& e) {
        qs::ui::ShowError(e.what());
    }
}

std::function<void(TfrmBadpackage&)>& BadPackagesDialogRunner()
{
    static std::function<void(TfrmBadpackage&)> runner;
    return runner;
}

void ShowBadPackages(const std::vector<std::string>& files, TMoveBadPackages move, QWidget* parent)
{
    TfrmBadpackage dialog(files, std::move(move), parent);
    // A set runner takes over the dialog instead of exec.
    if (BadPackagesDialogRunner())
        BadPackagesDialogRunner()(dialog);
    else
        dialog.exec();
}

}  // namespace qs::packages::ui
