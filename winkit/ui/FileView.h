// The file pane and the look-in box of the kit's own file dialogs, over the Linux file system:
// TFileView lists one folder (folders first; name, size, type, date), opens folders on a double click or
// Enter and finds items by typed text; TDrivesComboBox lists the places (desktop, computer, volumes,
// home, the desktop's folders) and the chain down to the chosen folder.
#pragma once

#include "winkit/ShellFolders.h"

#include <QComboBox>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace qs::winkit {

class TFileView : public QTreeWidget {
public:
    explicit TFileView(QWidget* parent = nullptr);

    // An existing folder is opened when it differs from Path; anything else does nothing.
    void SetPath(const std::string& path);
    const std::string& Path() const { return m_path; }
    // Opens a folder; one that cannot be read leaves the view as it was. OnPathChange fires either way.
    void OpenPath(const std::string& path);
    void GoUp();
    // The selected item's path, "" when nothing is selected.
    std::string CurrentFile() const;
    const std::vector<TShellItem>& Items() const { return m_items; }

    std::function<void()> OnPathChange;
    // May refuse an item (folder, path).
    std::function<bool(bool folder, const std::string& path)> OnAddItem;

    void keyboardSearch(const QString& search) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OpenItem(QTreeWidgetItem* item);

    std::string m_path;
    std::vector<TShellItem> m_items;
};

class TDrivesComboBox : public QComboBox {
public:
    explicit TDrivesComboBox(QWidget* parent = nullptr);

    // An existing folder other than Path is selected (with its chain) and becomes Path.
    void SetPath(const std::string& path);
    const std::string& Path() const { return m_path; }
    // Rebuilds the list and selects folder; false when it has no place in it.
    bool SelectFolder(const std::string& folder);
    const std::vector<TDriveItem>& Entries() const { return m_entries; }

    // A user's choice (the owner opens the folder in its view).
    std::function<void()> OnChange;

private:
    void Rebuild();

    std::string m_path;
    std::vector<TDriveItem> m_entries;
};

}  // namespace qs::winkit
