/*
 * Builds the task open and save dialogs on a non-native QFileDialog, plus plain dialogs for task
 * packages and text files. A TTaskFileDialog can answer in two ways: Entered stores an entered
 * task folder in m_chosen and closes with reject(), while an ordinary OK sets m_accepted; Result
 * checks them in that order. Each public function builds an option string with the ";|="
 * separators, makes a dialog and hands it to Run, which lets the TaskFileDialogRunner hook drive
 * the dialog in place of exec().
 */
#include "shell/ui/TaskFileDialogs.h"

#include <QDir>
#include <QFileInfo>

#include "lib/OptionText.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "shell/TaskFileRules.h"

namespace qs::shell::ui {

namespace {

// A filter as Qt reads it: the description, then its patterns in both cases (Linux names are
// case-sensitive, the patterns are not).
QString QtFilter(const TTaskFilter& filter)
{
    // Each ';'-separated pattern is listed in upper and lower case, with empty pieces dropped:
    // description "任务包文件(*.QZW)" with "*.QZW" gives "任务包文件(*.QZW) (*.QZW *.qzw)".
    QStringList patterns;
    for (const QString& p : Q(filter.Patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns << p.toUpper() << p.toLower();
    return Q(filter.Description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The answer is read after the dialog ends however it ended, so a folder taken by Entered through
// reject() still comes back.
std::string Run(TTaskFileDialog& dialog)
{
    if (TaskFileDialogRunner())
        TaskFileDialogRunner()(dialog);
    else
        dialog.exec();
    return dialog.Result();
}

// Shows the kTaskExists error with an OK button, then hands focus back to the dialog, which its
// callers leave open.
void RefuseOver(QWidget* dialog)
{
    qs::ui::Port().ShowMessage(
        qs::ui::MessageBoxRequest{"", kTaskExists, qs::ui::Icon::Error, qs::ui::Buttons::Ok, 0, true});
    if (dialog) dialog->activateWindow();
}

// An empty folder starts in the home folder and an empty name preselects nothing; cancelling, or
// accepting with nothing selected, gives an empty string, else the first selected path.
std::string PlainDialog(QWidget* owner, bool save, const std::string& title, const std::string& folder,
                        const std::string& name, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(owner, Q(title), Q(folder.empty() ? QDir::homePath().toStdString() : folder), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open insists on an existing file; save takes any name, and Qt adds the default suffix to a
    // typed name that has none.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(suffix);
    if (!name.empty()) dialog.selectFile(Q(name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

TTaskFileDialog::TTaskFileDialog(QWidget* owner, TMode mode, const std::string& folder,
                                 const std::string& name, const std::string& options)
    : QFileDialog(owner), m_mode(mode), m_options(options)
{
    setOption(QFileDialog::DontUseNativeDialog);
    const std::string title = lib::ReadOption(options, "title", ";|=");
    if (!title.empty()) setWindowTitle(Q(title));
    std::vector<TTaskFilter> filters;
    if (mode == TMode::Open) {
        filters = OpenTaskFilters(options);
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
    } else {
        // SaveTaskFilters also sets m_filterOption, which then maps each filter's index to its
        // default extension.
        filters = SaveTaskFilters(options, m_filterOption);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        // Switching filters switches the suffix: the chosen filter's position in nameFilters()
        // goes to SaveDefaultExtension, and mid(1) drops the extension's first character because
        // Qt puts its own dot before the suffix.
        connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
            setDefaultSuffix(
                Q(SaveDefaultExtension(m_filterOption, static_cast<int>(nameFilters().indexOf(filter)))).mid(1));
        });
    }
    QStringList qtFilters;
    for (const TTaskFilter& f : filters) qtFilters << QtFilter(f);
    if (!qtFilters.isEmpty()) setNameFilters(qtFilters);
    // The save suffix starts from filter 0, the filter Qt shows selected first.
    setDefaultSuffix(mode == TMode::Open ? QStringLiteral("qvf")
                                         : Q(SaveDefaultExtension(m_filterOption, 0)).mid(1));
    // Every folder the user enters goes through Entered, which decides whether it is a task
    // folder.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& entered) { Entered(entered); });
    setDirectory(Q(TaskDialogStart(folder, QDir::homePath().toStdString())));
    if (!name.empty()) selectFile(Q(name));
}

void TTaskFileDialog::Entered(const QString& folder)
{
    const std::string path = folder.toStdString();
    if (m_mode == TMode::Open) {
        if (!OpensAsTask(path, m_options)) return;
        m_chosen = path;
        reject();
        return;
    }
    if (!IsTaskFolderOf(path, m_filterOption)) return;
    // The dialog backs out before the overwrite check, so it never stays inside an existing task
    // folder, whether the overwrite is refused or taken.
    setDirectory(QFileInfo(folder).absolutePath());  // back up one level
    if (!TaskDialogOption(m_options, "overwrite")) {
        RefuseOver(this);
        return;
    }
    m_chosen = path;
    reject();
}

void TTaskFileDialog::accept()
{
    const QStringList files = selectedFiles();
    const bool folder = !files.isEmpty() && QFileInfo(files.front()).isDir();
    // Saving over an existing folder by OK is refused; such a folder can only be taken by entering
    // it when the "overwrite" option is set.
    if (m_mode == TMode::Save && folder) {
        RefuseOver(this);
        return;
    }
    // A task folder typed or selected with OK is entered, and so chosen.
    if (m_mode == TMode::Open && folder && OpensAsTask(files.front().toStdString(), m_options)) {
        Entered(QFileInfo(files.front()).absoluteFilePath());
        return;
    }
    // m_accepted marks a normal OK; without it Result ignores selectedFiles, so a selection left
    // behind by a cancel is not returned.
    m_accepted = true;
    QFileDialog::accept();
}

std::string TTaskFileDialog::Result() const
{
    // An entered task folder wins over any selection, since that path closed the dialog with
    // reject().
    if (!m_chosen.empty()) return m_chosen;
    if (!m_accepted || selectedFiles().isEmpty()) return {};
    return selectedFiles().front().toStdString();
}

std::function<void(TTaskFileDialog&)>& TaskFileDialogRunner()
{
    // One runner for every task dialog in the program; it stays empty until a test sets it, and
    // Run then falls back to exec().
    static std::function<void(TTaskFileDialog&)> runner;
    return runner;
}

std::string OpenTaskFileDialog(QWidget* owner, const std::string& folder, const std::string& options)
{
    TTaskFileDialog dialog(owner, TTaskFileDialog::TMode::Open, folder, "", options);
    return Run(dialog);
}

std::string OpenTaskOrPackageDialog(QWidget* owner, const std::string& folder, const std::string& options)
{
    // A copy of the caller's options gets package=true, so the caller's string is untouched.
    std::string withPackage = options;
    lib::WriteOption(withPackage, "package", "true", ";|=");
    return OpenTaskFileDialog(owner, folder, withPackage);
}

std::string SaveTaskFileDialog(QWidget* owner, const std::string& folder, const std::string& name,
                               const std::string& options)
{
    TTaskFileDialog dialog(owner, TTaskFileDialog::TMode::Save, folder, name, options);
    return Run(dialog);
}

std::string SaveTaskFileDialogEx(QWidget* owner, const std::string& folder, const std::string& name,
                                 const std::string& title, bool overwrite, bool jvf, bool qvf)
{
    // The title and the three flags go into a fresh option string, the flags as "true" or "false".
    std::string options;
    lib::WriteOption(options, "title", title, ";|=");
    lib::WriteOption(options, "overwrite", overwrite ? "true" : "false", ";|=");
    lib::WriteOption(options, "hasjvf", jvf ? "true" : "false", ";|=");
    lib::WriteOption(options, "hasqvf", qvf ? "true" : "false", ";|=");
    return SaveTaskFileDialog(owner, folder, name, options);
}

std::string SaveTaskFolderDialog(QWidget* owner, const std::string& folder, const std::string& name,
                                 const std::vector<std::string>& kinds)
{
    std::string options;
    // Only the first kind counts, upper-cased so "qvf" and "QVF" match; any other kind, or none,
    // leaves the options empty.
    const QString kind = kinds.empty() ? QString() : Q(kinds.front()).toUpper();
    if (kind == QStringLiteral("QVF")) lib::WriteOption(options, "hasqvf", "true", ";|=");
    if (kind == QStringLiteral("JVF")) lib::WriteOption(options, "hasjvf", "true", ";|=");
    return SaveTaskFileDialog(owner, folder, name, options);
}

std::string SavePackageDialog(QWidget* owner, const std::string& title, const std::string& name)
{
    // No starting folder is passed, so the dialog opens in the home folder; a typed name without a
    // suffix gets QZW.
    return PlainDialog(owner, true, title, "", name, QtFilter({"任务包文件(*.QZW)", "*.QZW"}),
                       QStringLiteral("QZW"));
}

std::string OpenTextFileDialog(QWidget* owner, const std::string& folder)
{
    return PlainDialog(owner, false, "", folder, "", QtFilter({"文本文件(*.TXT)", "*.TXT"}), QString());
}

std::string SaveTextFileDialog(QWidget* owner, const std::string& folder)
{
    return PlainDialog(owner, true, "", folder, "", QtFilter({"文本文件(*.TXT)", "*.TXT"}),
                       QStringLiteral("txt"));
}

}  // namespace qs::shell::ui
