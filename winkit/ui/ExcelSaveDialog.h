// The dialog that asks where sheets saved as Excel workbooks go ("保存"): a folder on disk (page
// "磁盘文件") or a group of the resource store's documents (page "XVQ资源管理器"), with the naming
// choices; and the plain save dialog for one workbook.
#pragma once

#include "winkit/ExcelSave.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace qs::winkit {

class TDrivesComboBox;
class TFileView;

class TfrmgetXVQFilename : public QDialog {
public:
    // documents: the root "其他文档" of the resource store; taskPath ends with "/".
    TfrmgetXVQFilename(const std::string& taskPath, IStoreGroup& documents, QWidget* parent = nullptr);

    void SetCurrentDir(IStoreGroup* group);
    IStoreGroup* CurrentDir() const { return m_current; }
    // "保存(S)": the checks of the resource-store page; true when the dialog closed with OK.
    bool TrySave();
    // The choices after the dialog closed with OK (adds the entry to the store page's group).
    TSaveExcelRec Result();

    QTabWidget* Pages() const { return m_pages; }
    TFileView* FileView() const { return m_fileView; }
    TDrivesComboBox* Drives() const { return m_drives; }
    QComboBox* GroupCombo() const { return m_groupCombo; }
    QListWidget* GroupList() const { return m_list; }
    QLineEdit* NameEdit() const { return m_name; }
    QToolButton* UpDirBtn() const { return m_up; }
    QToolButton* BackDirBtn() const { return m_back; }
    QToolButton* UpDriveBtn() const { return m_upDrive; }
    QToolButton* BackDriveBtn() const { return m_backDrive; }
    QRadioButton* NamingRadio(int naming) const { return m_naming[naming - 1]; }
    QRadioButton* UnitNameAsFnRadio() const { return m_unitAsFn; }
    QCheckBox* WithBbqCheck() const { return m_withBbq; }

private:
    void OpenGroup(IStoreGroup* group);  // pushes the present one on the history
    void OpenDiskFolder(const std::string& path);
    void FileSelectionChanged();
    void UpdateButtons();
    void RefreshStorePage();

    std::string m_taskPath;
    IStoreGroup& m_root;
    IStoreGroup* m_current = nullptr;
    TBackHistory<IStoreGroup*> m_groupHistory;
    TBackHistory<std::string> m_diskHistory;
    QTabWidget* m_pages;
    TDrivesComboBox* m_drives;
    TFileView* m_fileView;
    QToolButton* m_backDrive;
    QToolButton* m_upDrive;
    QComboBox* m_groupCombo;
    QListWidget* m_list;
    QToolButton* m_back;
    QToolButton* m_up;
    QLineEdit* m_name;
    QRadioButton* m_unitAsFn;
    QRadioButton* m_reportAsFn;
    QRadioButton* m_naming[4];
    QCheckBox* m_withBbq;
};

// Shows the dialog modally; on "保存(S)" fills options and answers true, else leaves them.
bool GetExcelExportOptions(const std::string& taskPath, IStoreGroup& documents, TSaveExcelRec& options);
// The plain save dialog for one workbook, proposing fileName; fileName is the chosen name ("" when the
// user cancels), and the answer whether there is one.
bool SelectExcelFile(std::string& fileName);

}  // namespace qs::winkit
