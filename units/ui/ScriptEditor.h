// The update-script editor "定义数据复制脚本": which destination report takes its data from which source
// reports (report page), which destination cell from which source cell or formula (cell page), and the
// report section of the script edited as text. The file is written only by "完成".
#pragma once

#include "units/scripts/ScriptEditing.h"
#include "units/scripts/UpdateScript.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::units::ui {

class TfrmDefineScript : public QDialog {
public:
    enum TPage { pgDefineReport, pgDefineCell, pgEditScript };

    TfrmDefineScript(api::TTask& source, api::TTask& dest, std::string fileName, QWidget* parent = nullptr);
    ~TfrmDefineScript() override;

    scripts::TUpdateScript& Script() { return m_script; }
    int Page() const;

    // Report page.
    QListWidget& SourceReports() const { return *m_srcReports; }
    // Top-level items: destination reports; their children: the sources of each couple.
    QTreeWidget& DestReports() const { return *m_dstReports; }
    QPushButton& AddCoupleButton() const { return *m_addCouple; }
    QPushButton& RemoveCoupleButton() const { return *m_removeCouple; }
    QPushButton& ClearCouplesButton() const { return *m_clearCouples; }
    QPushButton& EditScriptButton() const { return *m_editScript; }
    QPushButton& FinishButton() const { return *m_finish; }
    QPushButton& CancelButton() const { return *m_cancel; }
    QMenu& AutoReportsMenu() const { return *m_autoReports; }
    QMenu& AllCellsMenu() const { return *m_allCells; }
    // Both report lists' name kind (0 caption, 1 alias, 2 code).
    void SetNameKind(bool sourceList, int kind);
    // A click on a source line of a couple: within its first 30 pixels (deleteZone) it removes the source,
    // on its name it opens the cell page.
    void ClickSourceLine(QTreeWidgetItem* item, bool deleteZone);

    // Cell page.
    QTreeWidget& SourceCells() const { return *m_srcCells; }
    QTreeWidget& DestCells() const { return *m_dstCells; }
    QPushButton& MapButton() const { return *m_map; }
    QPushButton& UnmapButton() const { return *m_unmap; }
    QPushButton& ClearCellsButton() const { return *m_clearCells; }
    QMenu& AutoCellsMenu() const { return *m_autoCells; }
    QLineEdit& FormulaBox() const { return *m_formula; }
    QPushButton& FormulaButton() const { return *m_setFormula; }
    QPushButton& ExportCellsButton() const { return *m_exportCells; }
    QCheckBox& HintBox() const { return *m_hints; }
    QPushButton& CellOkButton() const { return *m_cellOk; }
    QPushButton& CellCancelButton() const { return *m_cellCancel; }
    QLabel& SourceCellsCaption() const { return *m_srcCellsCaption; }
    QLabel& DestCellsCaption() const { return *m_dstCellsCaption; }
    // Order kind of a cell list (1 rows first, 0 columns first, 2 by uses: source list only).
    void SetCellOrder(bool sourceList, int order);

    // Script page.
    QPlainTextEdit& ScriptEdit() const { return *m_text; }
    QPushButton& ImportButton() const { return *m_import; }
    QPushButton& ExportButton() const { return *m_export; }
    QPushButton& ScriptOkButton() const { return *m_textOk; }
    QPushButton& ScriptCancelButton() const { return *m_textCancel; }

private:
    void FillReportLists();
    void FillCellLists();
    void OpenCellPage(const std::string& destReport, const std::string& srcReport);
    void ShowReportPage();
    std::string SelectedDestReport() const;
    std::vector<scripts::TScriptCellItem> Selected(const QTreeWidget& list,
                                                   const std::vector<scripts::TScriptCellItem>& items,
                                                   std::vector<int>* rows = nullptr) const;
    scripts::TReportCouple* CurrentCouple() const;
    api::TReport* CurrentSourceReport() const;
    void AddCouple();
    void Finish();
    void Map();
    void SetFormula();
    void StartHandEditing();
    void ApplyHandEditing();
    void ExportCells();
    // Runs an action; its error is shown in an error box.
    template <class F>
    void Guarded(F&& action);

    api::TTask& m_source;
    api::TTask& m_dest;
    std::string m_fileName;
    scripts::TUpdateScript m_script;
    std::unique_ptr<scripts::TReportCouple> m_coupleBackup;
    std::string m_textBackup;
    int m_srcNameKind = 0;
    int m_dstNameKind = 0;
    int m_srcOrder = scripts::kOrderRowsFirst;
    int m_dstOrder = scripts::kOrderRowsFirst;
    std::string m_curDest;
    std::string m_curSrc;
    std::vector<scripts::TScriptCellItem> m_srcItems;
    std::vector<scripts::TScriptCellItem> m_dstItems;

    QStackedWidget* m_pages;
    QListWidget* m_srcReports;
    QTreeWidget* m_dstReports;
    QPushButton* m_addCouple;
    QPushButton* m_removeCouple;
    QPushButton* m_clearCouples;
    QPushButton* m_editScript;
    QPushButton* m_finish;
    QPushButton* m_cancel;
    QMenu* m_autoReports;
    QMenu* m_allCells;
    QTreeWidget* m_srcCells;
    QTreeWidget* m_dstCells;
    QPushButton* m_map;
    QPushButton* m_unmap;
    QPushButton* m_clearCells;
    QMenu* m_autoCells;
    QLineEdit* m_formula;
    QPushButton* m_setFormula;
    QPushButton* m_exportCells;
    QCheckBox* m_hints;
    QPushButton* m_cellOk;
    QPushButton* m_cellCancel;
    QLabel* m_srcCellsCaption;
    QLabel* m_dstCellsCaption;
    QPlainTextEdit* m_text;
    QPushButton* m_import;
    QPushButton* m_export;
    QPushButton* m_textOk;
    QPushButton* m_textCancel;
};

// Shows the editor for the two tasks on the file (loaded when it exists); true when "完成" saved it.
bool EditUpdateScript(api::TTask& source, api::TTask& dest, const std::string& fileName,
                      QWidget* parent = nullptr);

}  // namespace qs::units::ui
