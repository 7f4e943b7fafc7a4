// The data-copy wizard "任务数据拷贝": the two tasks, the script (stored, paired automatically or the one
// held), the datasets, the periods and the units, then the copy on its own progress page. The main window
// opens it to define a copy only, to import from a related task and to carry selected units over.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace qs::api {
class TTask;
}
namespace qs::lib {
class TfrmVclProgress;
}
namespace qs::units::scripts {
class TUpdateScript;
}

namespace qs::units::ui {

class TfrmDataCopy : public QDialog {
public:
    enum TPage { pgSelectTask, pgSelectDataset, pgDefineScript, pgDefineBbq, pgDefineUser, pgProgress };

    TfrmDataCopy(api::TTask* openTask, QWidget* parent = nullptr);
    ~TfrmDataCopy() override;

    // The open task's row follows the check box "当前任务为目的任务"; sets up the rows as showing does.
    void Prepare();
    // The script-driven start (import or carry-over) after the script was loaded; false when it failed
    // (the error was shown).
    bool StartAutoRun();

    scripts::TUpdateScript& Script() { return *m_script; }
    int Page() const;
    bool IsCopying() const { return m_copying; }
    void SetDefineOnly(bool on) { m_defineOnly = on; }
    void SetAutoRun(bool on) { m_autoRun = on; }
    void SetScriptFiles(std::string source, std::string dest)
    {
        m_sourceScriptFile = std::move(source);
        m_destScriptFile = std::move(dest);
    }

    // Controls, for the main window and tests.
    QCheckBox& OpenIsDest() const { return *m_openIsDest; }
    QLineEdit& SourceEdit() const { return *m_srcEdit; }
    QLineEdit& DestEdit() const { return *m_dstEdit; }
    QPushButton& NextButton() const { return *m_next; }
    QPushButton& BackButton() const { return *m_back; }
    QPushButton& StartButton() const { return *m_start; }
    QPushButton& CancelButton() const { return *m_cancel; }
    QRadioButton& UseStored() const { return *m_useStored; }
    QRadioButton& AutoPair() const { return *m_autoPair; }
    QRadioButton& Redefine() const { return *m_redefine; }
    QCheckBox& DefineOnlyBox() const { return *m_defineOnlyBox; }
    QTreeWidget& Datasets() const { return *m_datasets; }
    QRadioButton& AllPeriods() const { return *m_allBbq; }
    QRadioButton& PairedPeriods() const { return *m_pairBbq; }
    QRadioButton& LastPeriod() const { return *m_lastBbq; }
    QListWidget& SourcePeriods() const { return *m_srcBbqs; }
    QListWidget& DestPeriods() const { return *m_dstBbqs; }
    QPushButton& PairButton() const { return *m_pairOne; }
    QPushButton& UnpairButton() const { return *m_unpair; }
    QRadioButton& AllUnits() const { return *m_allUsers; }
    QRadioButton& FilteredUnits() const { return *m_filterUsers; }
    QRadioButton& PairedUnits() const { return *m_pairUsers; }
    QLineEdit& FilterEdit() const { return *m_filter; }
    QLineEdit& UseridEdit() const { return *m_userid; }
    QListWidget& UnitPairs() const { return *m_userPairs; }
    QLabel& StateLabel() const { return *m_doneLabel; }
    api::TTask* SourceTask() const { return m_srcTask; }
    api::TTask* DestTask() const { return m_dstTask; }

    // A unit pair line added as "+" does (the dialog's answers given).
    bool AddUnitPair(const std::string& srcId, const std::string& srcBtype, const std::string& dstId,
                     const std::string& dstBtype, int replacing = -1);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildPages();
    void ShowPage(TPage page);
    void ApplyOpenTaskRow();
    void NextFromSelectTask();
    void NextFromDefineScript();
    void PrepareDatasetPage();
    void NextFromSelectDataset();
    void PreparePeriodPage();
    void NextFromDefineBbq();
    void StartCopy();
    void Run();
    void PairPeriods();
    void UnpairPeriod();
    void AddPeriod();
    void EditDestDataset();
    void EnableBbqControls();
    void EnableUserControls();
    void FreeLoadedTasks();
    std::unique_ptr<api::TTask> LoadTask(const std::string& folder);
    bool AskToLeave();
    // "+" (row -1) and "E": the unit-pair dialog, which closes only on a destination not yet in the list.
    void EditUnitPairLine(int row);
    bool UnitPairFree(const std::string& dst);

    api::TTask* m_openTask;
    api::TTask* m_srcTask = nullptr;
    api::TTask* m_dstTask = nullptr;
    std::vector<std::unique_ptr<api::TTask>> m_loaded;
    std::unique_ptr<scripts::TUpdateScript> m_script;
    std::string m_sourceScriptFile, m_destScriptFile;
    bool m_autoRun = false;
    bool m_defineOnly = false;
    bool m_singleDatasetPage = true;
    bool m_copying = false;
    // Destination period -> the source period paired with it ('' unpaired); added: periods added by ">>".
    std::vector<std::pair<std::string, std::string>> m_bbqPairs;
    std::vector<std::string> m_addedBbqs;

    QStackedWidget* m_pages = nullptr;
    QCheckBox* m_openIsDest = nullptr;
    QRadioButton* m_openDestRadio = nullptr;
    QRadioButton* m_openSrcRadio = nullptr;
    QComboBox* m_srcCombo = nullptr;
    QComboBox* m_dstCombo = nullptr;
    QLineEdit* m_srcEdit = nullptr;
    QLineEdit* m_dstEdit = nullptr;
    QWidget* m_srcRow = nullptr;
    QWidget* m_dstRow = nullptr;
    QTreeWidget* m_datasets = nullptr;
    QRadioButton* m_useStored = nullptr;
    QRadioButton* m_autoPair = nullptr;
    QRadioButton* m_redefine = nullptr;
    QCheckBox* m_defineOnlyBox = nullptr;
    QRadioButton* m_allBbq = nullptr;
    QRadioButton* m_pairBbq = nullptr;
    QRadioButton* m_lastBbq = nullptr;
    QListWidget* m_srcBbqs = nullptr;
    QListWidget* m_dstBbqs = nullptr;
    QPushButton* m_pairOne = nullptr;
    QPushButton* m_unpair = nullptr;
    QPushButton* m_addBbq = nullptr;
    QRadioButton* m_allUsers = nullptr;
    QRadioButton* m_filterUsers = nullptr;
    QRadioButton* m_pairUsers = nullptr;
    QLineEdit* m_filter = nullptr;
    QLineEdit* m_userid = nullptr;
    QListWidget* m_userPairs = nullptr;
    QPushButton* m_addPair = nullptr;
    QPushButton* m_delPair = nullptr;
    QPushButton* m_editPair = nullptr;
    QLabel* m_waitLabel = nullptr;
    QLabel* m_doneLabel = nullptr;
    lib::TfrmVclProgress* m_progress = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The three entry points of the main window (each with the open task; each returns when the wizard closes).
void DefineDataCopy(api::TTask& openTask, QWidget* parent = nullptr);
void ImportFromTask(api::TTask& openTask, const std::string& scriptFile, QWidget* parent = nullptr);
// units: the units selected in the unit list (code, BTYPE), in selection order.
void CarryOverToTask(api::TTask& openTask, const std::string& scriptFile,
                     const std::vector<std::pair<std::string, std::string>>& units, QWidget* parent = nullptr);

}  // namespace qs::units::ui
