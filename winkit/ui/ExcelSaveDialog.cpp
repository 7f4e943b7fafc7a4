/*
 * Builds the modal dialog for saving sheets as Excel workbooks. It has two tabs: a disk page with
 * a drives combo and a file view, and a resource-store page that browses the IStoreGroup tree
 * under m_root. Each page keeps its own back history, and UpdateButtons enables the back and up
 * buttons from that history and the current location. The hidden name edit is filled when an .xls
 * item is selected on either page. TrySave runs the store-page checks before accepting, and Result
 * reads the choices and, on the store page, calls FinishStoreSave. GetExcelExportOptions wraps
 * exec and Result, while SelectExcelFile is a separate plain save dialog through the platform
 * port.
 */
#include "winkit/ui/ExcelSaveDialog.h"

#include "lib/FolderOps.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "winkit/Dialogs.h"
#include "winkit/Texts.h"
#include "winkit/ui/FileView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace qs::winkit {

namespace {

// Converts the UTF-8 literals used for labels and hints.
QString U(const char* text) { return QString::fromUtf8(text); }

QToolButton* NavButton(QWidget* parent, QStyle::StandardPixmap icon, const char* hint)
{
    auto* button = new QToolButton(parent);
    // The icon comes from the parent's style.
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(U(hint));
    return button;
}

// A page: "保存在" with the folder chooser and the back and up buttons, and the list below.
void AddPage(QTabWidget* pages, const char* title, QWidget* chooser, QToolButton*& back, QToolButton*& up,
             QWidget* list)
{
    // The page is owned by the tab widget. Adding the chooser and the list to its layouts
    // reparents them onto the page.
    auto* page = new QWidget(pages);
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(U("保存在"), page));
    // Stretch 1 gives the chooser all the spare width in the row.
    row->addWidget(chooser, 1);
    // The buttons are returned through the references, so the caller's members point at them.
    back = NavButton(page, QStyle::SP_ArrowBack, kVisitedFolderHint);
    up = NavButton(page, QStyle::SP_FileDialogToParent, kUpFolderHint);
    row->addWidget(back);
    row->addWidget(up);
    layout->addLayout(row);
    layout->addWidget(list);
    pages->addTab(page, U(title));
}

bool IsXls(const std::string& name) { return lib::HasFileExt(name, ".xls"); }

}  // namespace

TfrmgetXVQFilename::TfrmgetXVQFilename(const std::string& taskPath, IStoreGroup& documents, QWidget* parent)
    : QDialog(parent), m_taskPath(taskPath), m_root(documents)
{
    setWindowTitle(U(kExcelSaveCaption));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages);

    m_drives = new TDrivesComboBox;
    m_fileView = new TFileView;
    // The order of these calls fixes the tab indices: the disk page is 0 and the store page is 1,
    // which TrySave and Result test.
    AddPage(m_pages, "磁盘文件", m_drives, m_backDrive, m_upDrive, m_fileView);
    m_groupCombo = new QComboBox;
    m_list = new QListWidget;
    AddPage(m_pages, "XVQ资源管理器", m_groupCombo, m_back, m_up, m_list);

    // The file-name row is not shown in this use; the selections fill it.
    m_name = new QLineEdit(this);
    m_name->hide();

    auto* choices = new QHBoxLayout;
    auto* how = new QGroupBox(U("生成方式"), this);
    auto* howLayout = new QVBoxLayout(how);
    m_unitAsFn = new QRadioButton(U("单位名作文件名，表名作工作表名"), how);
    m_reportAsFn = new QRadioButton(U("表名作文件名，单位名作工作表名"), how);
    m_unitAsFn->setChecked(true);
    howLayout->addWidget(m_unitAsFn);
    howLayout->addWidget(m_reportAsFn);
    choices->addWidget(how);
    auto* naming = new QGroupBox(U("单位名显示方式"), this);
    auto* namingLayout = new QGridLayout(naming);
    const char* namings[4] = {"单位代码", "单位名称", "单位代码和名称", "单位名称和代码"};
    for (int i = 0; i < 4; ++i) {
        m_naming[i] = new QRadioButton(U(namings[i]), naming);
        // Laid out two by two: i/2 is the row and i%2 the column, so choice 3 lands at row 1,
        // column 1.
        namingLayout->addWidget(m_naming[i], i / 2, i % 2);
    }
    // The second choice is the default, and Result reports it as 2.
    m_naming[1]->setChecked(true);
    choices->addWidget(naming);
    layout->addLayout(choices);
    m_withBbq = new QCheckBox(U("文件名带当前报表期"), this);
    layout->addWidget(m_withBbq);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save = new QPushButton(U("保存(S)"), this);
    save->setDefault(true);
    auto* cancel = new QPushButton(U(kCancelButton), this);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    QObject::connect(save, &QPushButton::clicked, this, [this] { TrySave(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_drives->OnChange = [this] {
        // The folder being left is pushed before the drive's folder opens.
        m_diskHistory.Push(m_fileView->Path());
        m_fileView->OpenPath(m_drives->Path());
    };
    m_fileView->OnPathChange = [this] { FileSelectionChanged(); };
    // Both a path change and a change of current row re-run FileSelectionChanged.
    QObject::connect(m_fileView, &QTreeWidget::currentItemChanged, this, [this] { FileSelectionChanged(); });
    QObject::connect(m_fileView, &QTreeWidget::itemDoubleClicked, this,
                     [this] { m_diskHistory.Push(m_fileView->Path()); });
    QObject::connect(m_upDrive, &QToolButton::clicked, this, [this] {
        m_diskHistory.Push(m_fileView->Path());
        m_fileView->GoUp();
    });
    QObject::connect(m_backDrive, &QToolButton::clicked, this, [this] {
        // Going back pops without pushing, so back steps never return as history.
        if (!m_diskHistory.Empty()) m_fileView->OpenPath(m_diskHistory.Pop());
    });
    QObject::connect(m_groupCombo, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        // The item data holds the raw group pointer stored by RefreshStorePage.
        auto* group = static_cast<IStoreGroup*>(m_groupCombo->itemData(index).value<void*>());
        // Choosing the current group again does nothing and adds no history entry.
        if (group && group != m_current) OpenGroup(group);
    });
    QObject::connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // UserRole+1 marks group rows (true) and document rows (false). Only groups carry a
        // pointer in UserRole.
        if (item->data(Qt::UserRole + 1).toBool())
            OpenGroup(static_cast<IStoreGroup*>(item->data(Qt::UserRole).value<void*>()));
    });
    QObject::connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Only documents ending in .xls set the name. Groups and other files leave it as it is.
        if (item && !item->data(Qt::UserRole + 1).toBool() && IsXls(item->text().toStdString()))
            m_name->setText(item->text());
    });
    QObject::connect(m_up, &QToolButton::clicked, this, [this] {
        // The root has no parent, so up does nothing there.
        if (m_current && m_current->Parent()) OpenGroup(m_current->Parent());
    });
    QObject::connect(m_back, &QToolButton::clicked, this, [this] {
        // SetCurrentDir, not OpenGroup, so going back pushes nothing.
        if (!m_groupHistory.Empty()) SetCurrentDir(m_groupHistory.Pop());
    });

    m_name->clear();
    SetCurrentDir(&m_root);
    // The disk page starts at the desktop folder.
    m_fileView->OpenPath(fs::DesktopDir());
}

void TfrmgetXVQFilename::OpenGroup(IStoreGroup* group)
{
    // The group being left is pushed, so back returns to it.
    m_groupHistory.Push(m_current);
    SetCurrentDir(group);
}

void TfrmgetXVQFilename::SetCurrentDir(IStoreGroup* group)
{
    m_current = group;
    // The lists are rebuilt before the buttons, which read the new current group.
    RefreshStorePage();
    UpdateButtons();
}

void TfrmgetXVQFilename::RefreshStorePage()
{
    QFileIconProvider icons;
    m_groupCombo->clear();
    for (const TGroupEntry& entry : GroupComboEntries(m_root, m_current)) {
        // The root entry is shown without a name, only with its icon.
        const QString name = entry.Group == &m_root ? QString() : Q(entry.Group->Name());
        m_groupCombo->addItem(icons.icon(QFileIconProvider::Folder),
                              QString(entry.Indent, QLatin1Char(' ')) + name,
                              QVariant::fromValue(static_cast<void*>(entry.Group)));
        // The combo is rebuilt from scratch each time, and the row of the current group becomes
        // selected.
        if (entry.Group == m_current) m_groupCombo->setCurrentIndex(m_groupCombo->count() - 1);
    }
    m_list->clear();
    // With no current group, the list stays empty.
    if (!m_current) return;
    for (int i = 0; i < m_current->GroupCount(); ++i) {
        auto* item =
            new QListWidgetItem(icons.icon(QFileIconProvider::Folder), Q(m_current->Group(i)->Name()), m_list);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(m_current->Group(i))));
        item->setData(Qt::UserRole + 1, true);
    }
    if (!m_current->Parent()) return;  // the root holds no documents
    for (int i = 0; i < m_current->NodeCount(); ++i) {
        const QString path = Q(m_current->NodePath(i));
        // A document whose file is missing is still listed, with a warning icon.
        const bool exists = QFileInfo::exists(path);
        auto* item = new QListWidgetItem(
            exists ? icons.icon(QFileInfo(path)) : style()->standardIcon(QStyle::SP_MessageBoxWarning),
            Q(m_current->NodeName(i)), m_list);
        item->setData(Qt::UserRole + 1, false);
    }
}

void TfrmgetXVQFilename::FileSelectionChanged()
{
    const std::string file = m_fileView->CurrentFile();
    std::error_code ec;
    // Only an existing regular .xls file fills the name. Selecting a folder leaves it unchanged.
    if (!file.empty() && std::filesystem::is_regular_file(file, ec) && IsXls(file))
        m_name->setText(Q(std::filesystem::path(file).filename().string()));
    // The drives combo follows the file view, and is rebuilt only when the normalised folder
    // differs.
    if (NormalFolder(m_fileView->Path()) != m_drives->Path()) m_drives->SetPath(m_fileView->Path());
    UpdateButtons();
}

void TfrmgetXVQFilename::UpdateButtons()
{
    m_up->setEnabled(m_current && m_current->Parent());
    // Example: opening group A from the root pushes the root, so Last is the root and back is
    // enabled while A is current.
    m_back->setEnabled(!m_groupHistory.Empty() && m_groupHistory.Last() != m_current);
    m_backDrive->setEnabled(!m_diskHistory.Empty() && !lib::SameDir(m_diskHistory.Last(), m_fileView->Path()));
    // On disk, up is disabled at the desktop, the starting folder.
    m_upDrive->setEnabled(!lib::SameDir(m_fileView->Path(), fs::DesktopDir()));
}

bool TfrmgetXVQFilename::TrySave()
{
    // The disk page (index 0) has no checks.
    if (m_pages->currentIndex() == 1) {
        switch (CheckStoreSave(m_current, m_name->text().toStdString())) {
        // Saving to the root is refused, and the dialog stays open.
        case TStoreSaveCheck::WarnRoot: ShowWarningBox(kCannotSaveToRoot); return false;
        case TStoreSaveCheck::AskOverwrite:
            // Declining the overwrite keeps the dialog open.
            if (!ConfirmBox(m_name->text().toStdString() + kConfirmOverwrite)) return false;
            break;
        case TStoreSaveCheck::Close: break;
        }
    }
    // Reached only after every check has passed.
    accept();
    return true;
}

TSaveExcelRec TfrmgetXVQFilename::Result()
{
    TSaveExcelRec rec;
    rec.ToResourceStore = m_pages->currentIndex() == 1;
    rec.UnitNameAsFileName = m_unitAsFn->isChecked();
    rec.UnitNaming = 0;
    // Naming is 1 to 4 from the checked radio, or 0 if none is checked; "单位名称" gives 2.
    for (int i = 0; i < 4; ++i)
        if (m_naming[i]->isChecked()) rec.UnitNaming = i + 1;
    rec.Group = m_current;
    rec.FileNameWithBbq = m_withBbq->isChecked();
    // On the store page with a group, the path comes from FinishStoreSave. Otherwise it is the
    // disk folder.
    rec.Path = rec.ToResourceStore && m_current
                   ? FinishStoreSave(*m_current, m_taskPath, m_name->text().toStdString())
                   : m_fileView->Path();
    return rec;
}

bool GetExcelExportOptions(const std::string& taskPath, IStoreGroup& documents, TSaveExcelRec& options)
{
    TfrmgetXVQFilename dialog(taskPath, documents);
    // A cancelled dialog leaves options untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    options = dialog.Result();
    return true;
}

bool SelectExcelFile(std::string& fileName)
{
    const std::string proposed = fileName;
    // Cleared first, so a cancel leaves "".
    fileName.clear();
    const auto chosen =
        ui::Port().SaveFileName(std::string(), std::string(), proposed, ParseFileFilter("*.XLS|*.XLS"));
    // A name without the .xls extension has one appended.
    if (chosen) fileName = lib::HasFileExt(*chosen, ".xls") ? *chosen : *chosen + ".XlS";
    return !fileName.empty();
}

}  // namespace qs::winkit
