// The windows of the temporary indicator tables: the tool "指标调整工具" that lists the task's tables and
// imports, exports, writes back, renames and deletes them; its export settings "导出文本设置"; and the
// name chooser "临时指标表" that makes a table from the shown query list.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/TempzbTables.h"
#include "analysis/ui/AdvSheet.h"
#include "workbook/ui/TaskBook.h"

class QAction;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::analysis::ui {

// The text files "导入文本" reads (several may be chosen); empty when the user cancels. Tests replace it.
using TTextFilesPicker = std::function<std::vector<std::string>()>;
TTextFilesPicker& TempzbFilesPicker();
// Opens an exported folder in the desktop's file manager. Tests replace it.
std::function<void(const std::string&)>& TempzbFolderOpener();

class TfrmTempzbExport : public QDialog {
public:
    TfrmTempzbExport(api::TReport& table, const TTempzbExportSettings& settings, QWidget* parent = nullptr);
    void PickFolder();
    // "导出": true when the settings pass their checks (the dialog then closes); otherwise the reason is
    // shown and the dialog stays.
    bool TryAccept();
    TTempzbExportSettings Settings() const;

    QLineEdit* folderEdit;
    QSpinBox* prefixSpin;
    QComboBox* columnBox;  // "(空)", then the character columns other than the unit code by caption

private:
    api::TReport& m_table;
    std::vector<api::TDataCell*> m_columns;
};

// The export-settings dialog; false when cancelled or the table has no unit-code column (said so).
bool EditExportInfo(api::TReport& table, TTempzbExportSettings& settings, QWidget* owner = nullptr);

// The tool shows the chosen table's sheet through the tool sheet, in the task book given (without a book
// no sheet is shown). Import, export and write-back run under a progress window that can stop them. While
// it is the active window, the book takes its sheet as the active one.
class TfrmZbAdjustTool : public QDialog, public workbook::IToolSheetWindow {
public:
    TfrmZbAdjustTool(TTempzbTables& tables, const std::string& tableName, workbook::TTaskBook* book,
                     QWidget* parent = nullptr);
    ~TfrmZbAdjustTool() override;

    // The shown table, or nullptr.
    TTempzbTables::TItem* Current();
    void Select(const std::string& name);
    void ImportText();
    void ExportText();
    void WriteBack();
    void Rename();
    void DeleteCurrent();
    // Shows the current table's sheet (its data read again), or none.
    void RefreshGrid();
    workbook::TRpSheet* ToolSheet() const override { return view.GetSheet(); }

    QComboBox* tableBox;
    QWidget* panel;  // hosts the sheet
    Tadvsheet view;
    QAction* importAction;
    QAction* exportAction;
    QAction* writeBackAction;
    QAction* renameAction;
    QAction* deleteAction;
    QAction* exitAction;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillList(const std::string& selected);
    void UpdateActions();
    // Runs an action's work, showing what went wrong; true when it ran through.
    bool Guarded(const std::function<void()>& work);

    TTempzbTables& m_tables;
    workbook::TTaskBook* m_book;
    TTempzbExportSettings m_export;
};

// Opens the tool on the task's tables, the given table selected (the first when it is not listed).
void ShowZbAdjustTool(api::TTask& task, const std::string& tableName, workbook::TTaskBook* book,
                      QWidget* owner = nullptr);

// The chooser "临时指标表": the listed tables in an editable list, "新建临时指标表" + (count + 1) proposed;
// false on "取消". A blank name is refused ("名称不能为空") and keeps the dialog open. With a book, picking a
// listed table previews its sheet.
bool ChooseTempzbName(TTempzbTables& tables, const std::string& proposed, std::string& name,
                      workbook::TTaskBook* book = nullptr, QWidget* owner = nullptr);

class TfrmChooseTempzb : public QDialog {
public:
    TfrmChooseTempzb(TTempzbTables& tables, const std::string& proposed, workbook::TTaskBook* book = nullptr,
                     QWidget* parent = nullptr);
    ~TfrmChooseTempzb() override;
    bool TryAccept();
    std::string Name() const;
    // The listed table's sheet in a window that stays on top ("预览:" + its name), the sheet laid out in
    // the window; nothing without a book or for a name not listed. Typing a name closes it.
    void Preview(const std::string& name);
    void ClosePreview();
    // The preview window while it is open, else nullptr.
    QWidget* PreviewWindow() const;
    Tadvsheet* PreviewView() const;

    QComboBox* nameBox;

private:
    class TPreview;
    TTempzbTables& m_tables;
    workbook::TTaskBook* m_book;
    std::unique_ptr<TPreview> m_preview;
};

// The shown query list into a temporary table: a listed name imports into that table, a new name builds
// one; then the tool opens on it. False when the list has no unit-code column or the user cancelled.
bool MakeTempzbFromList(api::TTask& task, api::TReport& list, workbook::TTaskBook* book,
                        QWidget* owner = nullptr);
// The same with the name given (a listed table picked from the menu); false when it failed (said so).
bool PutListIntoTempzb(api::TTask& task, api::TReport& list, const std::string& name,
                       workbook::TTaskBook* book, QWidget* owner = nullptr);

}  // namespace qs::analysis::ui
