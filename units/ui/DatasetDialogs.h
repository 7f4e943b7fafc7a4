// The small windows of the datasets: the dataset name ("拷贝数据集"), choosing one dataset or the datasets to
// merge ("选择数据集"), deleting datasets ("删除数据集"), the target dataset of the data-copy wizard ("设置目的
// 数据集名称"), the overwrite option of a copy ("覆盖数据集设置") and the choice of a registered task
// ("活动任务"). Each window is a class that tests drive through its buttons; the functions show it modally.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qs::api {
class TTask;
}

namespace qs::units::ui {

// ---- the dataset name ----

class TFormId : public QDialog {
public:
    TFormId(const std::vector<std::string>& names, std::vector<std::string> reserved,
            const std::string& caption, QWidget* parent = nullptr);
    QComboBox& Combo() const { return *m_combo; }
    QPushButton& OkButton() const { return *m_ok; }
    // The trimmed name after "确定"; "" otherwise.
    const std::string& Name() const { return m_name; }
    // "确定": a name the rule refuses is reported ("提示") and the window stays open.
    void accept() override;

private:
    QComboBox* m_combo;
    QPushButton* m_ok;
    std::vector<std::string> m_reserved;
    std::string m_name;
};

// The modal name dialog (caption "拷贝数据集" when none is given): the name, or "" after "取消".
std::string InputDatasetName(const std::vector<std::string>& names, const std::vector<std::string>& reserved,
                             const std::string& caption = {}, QWidget* parent = nullptr);

// ---- choosing datasets ----

class TFmSelectdatadir : public QDialog {
public:
    // Every dataset of the data folder; with multi, the merge window (button "合并").
    TFmSelectdatadir(const std::string& dataDir, bool multi, QWidget* parent = nullptr);
    QListWidget& List() const { return *m_list; }
    QPushButton& OpenButton() const { return *m_open; }
    int EntryCount() const;
    // "打开": "main" for "主数据集", else the entry; "合并": the selected entries in list order (at least
    // two, else "至少选择两个数据集!" and the window stays open).
    void accept() override;
    const std::vector<std::string>& Chosen() const { return m_chosen; }

private:
    QListWidget* m_list;
    QPushButton* m_open;
    bool m_multi;
    std::vector<std::string> m_chosen;
};

// The dataset to make current ("" when none is chosen or the task has only its main dataset).
std::string SelectDataset(const std::string& dataDir, QWidget* parent = nullptr);
// The datasets to merge; false when cancelled or there are fewer than two.
bool SelectDatasetsToMerge(const std::string& dataDir, std::vector<std::string>& names,
                           QWidget* parent = nullptr);

// ---- deleting datasets ----

class TfmDeleteDatadir : public QDialog {
public:
    explicit TfmDeleteDatadir(api::TTask& task, QWidget* parent = nullptr);
    QListWidget& List() const { return *m_list; }
    // "删除": a dataset in use (the current one in any case, or one a view of the task reads) is refused;
    // otherwise after "确实要删除吗？" the folder goes (datasets::DeleteDataset) and its entry leaves the
    // list, or the refusal is shown. The window stays open.
    void DeleteSelected();

private:
    QListWidget* m_list;
    api::TTask& m_task;
};

// "没有可以删除的数据集！" without datasets; otherwise the window.
void ShowDeleteDatasets(api::TTask& task, QWidget* parent = nullptr);

// ---- the target dataset of the data copy ----

class TFrmdestDataset : public QDialog {
public:
    TFrmdestDataset(const std::string& source, const std::vector<std::string>& targets,
                    QWidget* parent = nullptr);
    QComboBox& Combo() const { return *m_combo; }
    QPushButton& OkButton() const { return *m_ok; }
    std::string Target() const;
    // Any way of closing is refused while the text is a reserved name.
    void done(int result) override;

private:
    QComboBox* m_combo;
    QPushButton* m_ok;
};

// ---- the overwrite option ----

class TfrmExportdataOpt : public QDialog {
public:
    explicit TfrmExportdataOpt(std::uint8_t option, QWidget* parent = nullptr);
    QRadioButton& Option(int i) const { return *m_options.at(static_cast<std::size_t>(i)); }
    std::uint8_t Chosen() const;

private:
    std::vector<QRadioButton*> m_options;
};

// True with the marked option after "开始"; false after "放弃".
bool AskOverwriteOption(std::uint8_t& option, QWidget* parent = nullptr);

// ---- the active task ----

class TfmOpenActiveTaskDlg : public QDialog {
public:
    // The registered task files (their folders are shown); check raises to refuse a task file.
    TfmOpenActiveTaskDlg(std::vector<std::string> files, std::function<void(const std::string&)> check,
                         QWidget* parent = nullptr);
    QComboBox& Combo() const { return *m_combo; }
    QPushButton& OkButton() const { return *m_ok; }
    // The chosen task's file ("" until "确定" accepted one).
    const std::string& FileName() const { return m_file; }
    void accept() override;

private:
    QComboBox* m_combo;
    QPushButton* m_ok;
    std::vector<std::string> m_files;
    std::function<void(const std::string&)> m_check;
    std::string m_file;
};

// The file of the registered task chosen, "" after "取消". Offered: the registered tasks other than the open
// one (openFile), as the main window lists them.
std::string ChooseActiveTask(const std::string& openFile, std::function<void(const std::string&)> check,
                             QWidget* parent = nullptr);

}  // namespace qs::units::ui
