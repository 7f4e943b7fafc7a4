/*
 * Two widgets for the disk page of the save dialog. TFileView lists one folder's entries from
 * ListFolder, filtered by OnAddItem. It keeps them in m_items in the same order as its top-level
 * rows, so a row index is also an entry index, and it opens folders on double click or Enter.
 * TDrivesComboBox rebuilds its list of places from the desktop, home and the volumes in
 * /proc/mounts every time it selects a folder. Both report changes through their callbacks,
 * OnPathChange and OnChange.
 */
#include "winkit/ui/FileView.h"

#include "platform/fs/Path.h"
#include "platform/ui/qt/QtText.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeDatabase>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qs::winkit {

namespace {

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    // The error_code overload answers false for a missing or unreadable path instead of throwing.
    return std::filesystem::is_directory(path, ec);
}

std::string MountsText()
{
    // Reads the whole file. If it cannot be opened, the result is an empty string.
    std::ifstream in("/proc/mounts");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// --- TFileView ---

TFileView::TFileView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setHeaderLabels(
        {QStringLiteral("名称"), QStringLiteral("大小"), QStringLiteral("类型"), QStringLiteral("修改时间")});
    setColumnWidth(0, 120);
    QObject::connect(this, &QTreeWidget::itemDoubleClicked, this,
                     [this](QTreeWidgetItem* item) { OpenItem(item); });
}

void TFileView::SetPath(const std::string& path)
{
    // The same folder or a path that is not a folder is ignored.
    if (NormalFolder(path) == m_path || !IsFolder(path)) return;
    OpenPath(path);
}

void TFileView::OpenPath(const std::string& path)
{
    const std::string folder = NormalFolder(path);
    auto listed = ListFolder(folder);
    // If listing fails, the old rows and m_path stay, but the first row is still selected and
    // OnPathChange still fires.
    if (listed) {
        std::vector<TShellItem> items;
        for (TShellItem& item : *listed)
            if (!OnAddItem || OnAddItem(item.Folder, item.Path)) items.push_back(std::move(item));
        // m_items is replaced before the rows are rebuilt, so indices match the new rows.
        m_items = std::move(items);
        m_path = folder;
        clear();
        QFileIconProvider icons;
        QMimeDatabase mimes;
        for (const TShellItem& item : m_items) {
            const QString typeName =
                item.Folder ? QStringLiteral("文件夹")
                            : mimes.mimeTypeForFile(Q(item.Path), QMimeDatabase::MatchExtension).comment();
            auto* row =
                new QTreeWidgetItem(this, {Q(item.DisplayName), Q(SizeText(item)), typeName, Q(item.ModDate)});
            row->setIcon(0, icons.icon(QFileInfo(Q(item.Path))));
        }
    }
    // Selecting the first row gives CurrentFile an answer right away.
    if (topLevelItemCount() > 0) {
        setCurrentItem(topLevelItem(0));
        scrollToItem(topLevelItem(0));
    }
    if (OnPathChange) OnPathChange();
}

void TFileView::GoUp()
{
    // An empty path or "/" has no parent to go to.
    if (m_path.empty() || m_path == "/") return;
    // Example: "/home/u" opens "/home".
    OpenPath(std::filesystem::path(m_path).parent_path().string());
}

std::string TFileView::CurrentFile() const
{
    const QTreeWidgetItem* item = currentItem();
    // A row that is current but not selected answers "".
    if (!item || !item->isSelected()) return {};
    const int index = indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    return index >= 0 && index < static_cast<int>(m_items.size())
               ? m_items[static_cast<std::size_t>(index)].Path
               : std::string();
}

void TFileView::OpenItem(QTreeWidgetItem* item)
{
    const int index = item ? indexOfTopLevelItem(item) : -1;
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    // Opening a file row does nothing. Only folders are entered.
    if (m_items[static_cast<std::size_t>(index)].Folder)
        OpenPath(m_items[static_cast<std::size_t>(index)].Path);
}

void TFileView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter opens the current folder and does not reach the base class.
        OpenItem(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TFileView::keyboardSearch(const QString& search)
{
    const QTreeWidgetItem* current = currentItem();
    // The search starts from the current row, or from row 0 when there is none.
    const int start = current ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(current)) : 0;
    const int found = FindItem(m_items, search.toStdString(), std::max(0, start), true);
    // Without a match, the current row stays.
    if (found >= 0) setCurrentItem(topLevelItem(found));
}

// --- TDrivesComboBox ---

TDrivesComboBox::TDrivesComboBox(QWidget* parent) : QComboBox(parent)
{
    setMaxVisibleItems(15);
    setMinimumWidth(200);
    // Fills the places without selecting any.
    SelectFolder(std::string());  // the places, none selected until the owner sets a path
    QObject::connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(m_entries.size())) return;
        m_path = m_entries[static_cast<std::size_t>(index)].Path;
        // The list is rebuilt around the chosen place before the owner is told.
        SelectFolder(m_path);
        if (OnChange) OnChange();
    });
}

void TDrivesComboBox::Rebuild()
{
    // Rebuilt on each selection, so newly mounted volumes appear.
    m_entries = BaseDriveItems(fs::DesktopDir(), fs::HomeDir(), VolumesOf(MountsText()));
}

bool TDrivesComboBox::SelectFolder(const std::string& folder)
{
    Rebuild();
    const int at = SelectFolderEntry(m_entries, folder);
    // Signals are blocked while the items are replaced, so the rebuild does not look like a user
    // choice.
    const QSignalBlocker block(this);
    clear();
    QFileIconProvider icons;
    for (const TDriveItem& entry : m_entries)
        addItem(icons.icon(QFileIconProvider::Folder),
                QString(entry.Indent * 2, QLatin1Char(' ')) + Q(entry.DisplayName));
    // When no entry matches, at is -1 and nothing is selected.
    setCurrentIndex(at);
    return at >= 0;
}

void TDrivesComboBox::SetPath(const std::string& path)
{
    if (NormalFolder(path) != m_path && IsFolder(path)) {
        SelectFolder(path);
        // m_path changes only for an existing folder that differs from the current one.
        m_path = NormalFolder(path);
    }
    update();
}

}  // namespace qs::winkit
