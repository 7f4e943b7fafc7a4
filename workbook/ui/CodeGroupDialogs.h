// The small dialogs of the code-group editor: the structure dialog (a group's name and level lengths), the
// code-file selection over a folder of group files, and the caption dialog of a group's columns and levels.
// Each is a class that tests drive without running it modally; the functions below run them for the user.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace qs::workbook {

// "复合代码设置".
class TSettingForm : public QDialog {
public:
    explicit TSettingForm(QWidget* parent = nullptr);
    void SetValues(const std::string& name, const std::vector<int>& lengths);
    // Parses the structure (its message shown on an error) and closes with OK in every case.
    void Accept();

    QLineEdit* NameEdit = nullptr;
    QLineEdit* StructEdit = nullptr;
    QPushButton* OkButton = nullptr;
    std::vector<int> Lengths;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateOk();
};

// Runs the structure dialog; true on OK with the name and lengths.
bool EditCodeStructure(QWidget* parent, std::string& name, std::vector<int>& lengths);

// "系统代码" (or the caption given): the group files of a folder to tick.
class Tsysycodeform : public QDialog {
public:
    Tsysycodeform(const std::string& folder, const std::string& caption, QWidget* parent = nullptr);
    // The full paths of the ticked groups; false (with the error box) when none is ticked.
    bool Accept();
    void CheckAll(bool checked);

    QListWidget* List = nullptr;
    QPlainTextEdit* Memo = nullptr;
    std::vector<std::string> Chosen;

private:
    void ShowSelected();
    std::vector<std::string> m_files;
    int m_shown = -1;
};

// Adds the full paths of the ticked groups of folder to files; true on OK.
bool SelectCodeFiles(QWidget* parent, const std::string& folder, std::vector<std::string>& files,
                     const std::string& caption);

// "编辑标题": the 13 lines of a caption file.
class TFormEditCodeCaption : public QDialog {
public:
    TFormEditCodeCaption(const std::vector<std::string>& lines, QWidget* parent = nullptr);
    // The lines from the grids; false (with the message, the empty row selected) when a caption is blank.
    bool Accept();

    QTableWidget* CaptionGrid = nullptr;
    QTableWidget* LevelGrid = nullptr;
    std::vector<std::string> Lines;
};

bool EditCodeCaptions(QWidget* parent, std::vector<std::string>& lines);

}  // namespace qs::workbook
