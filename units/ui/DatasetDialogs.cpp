/*
 * Modal dialogs for dataset work: naming a dataset, choosing one dataset or several to merge,
 * deleting a task's datasets, naming the target dataset of a data copy, choosing the overwrite
 * option and choosing an active task. Each dialog class builds its widgets in its constructor and
 * checks the input in an overridden accept or done. When the input is refused, that override
 * returns without closing, so the user can correct it. A free function beside each dialog builds
 * it, runs it modally and returns the result: an empty string or false when the user cancels.
 */
#include "units/ui/DatasetDialogs.h"

#include "units/datasets/DatasetFolders.h"
#include "units/datasets/ExportData.h"
#include "units/datasets/Texts.h"

#include "lib/RtlText.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/Task.h"
#include "shell/TaskMenus.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qs::units::ui {

namespace ds = datasets;

namespace {

// Converts from UTF-8, which is the encoding of the literal captions passed around this file.
QString Qs(const std::string& s) { return QString::fromStdString(s); }

// Used both as the chooser's window title and as the caption of its warnings.
constexpr char kSelectCaption[] = "选择数据集";

// "确定"/"取消" (or the given captions) under the content, the first the default.
QPushButton* AddButtons(QDialog& dialog, QVBoxLayout& layout, const char* ok, const char* cancel)
{
    // Makes the OK button the default, so Enter also goes through the dialog's overridden accept;
    // returns it so callers can enable or disable it.
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* okButton = new QPushButton(QString::fromUtf8(ok), &dialog);
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(QString::fromUtf8(cancel), &dialog);
    QObject::connect(okButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    layout.addLayout(row);
    return okButton;
}

}  // namespace

// ---- the dataset name ----

TFormId::TFormId(const std::vector<std::string>& names, std::vector<std::string> reserved,
                 const std::string& caption, QWidget* parent)
    : QDialog(parent), m_reserved(std::move(reserved))
{
    setWindowTitle(Qs(caption.empty() ? std::string("拷贝数据集") : caption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("数据集名称："), this));
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    for (const std::string& n : names) m_combo->addItem(Qs(n));
    // Starts with an empty edit, so no name is preselected; the user either types a name or picks
    // one.
    m_combo->setCurrentIndex(-1);
    layout->addWidget(m_combo);
    m_ok = AddButtons(*this, *layout, "确定", "取消");
}

void TFormId::accept()
{
    const std::string text = m_combo->currentText().toStdString();
    // A non-empty result is the refusal text; the dialog then stays open with the typed name kept.
    const std::string refusal = ds::CheckInputDatasetName(text, m_reserved);
    if (!refusal.empty()) {
        qs::ui::ShowMessage("提示", refusal, qs::ui::Icon::Information);
        return;
    }
    // The stored name is trimmed, although the check saw the untrimmed text.
    m_name = lib::Trim(text);
    QDialog::accept();
}

std::string InputDatasetName(const std::vector<std::string>& names, const std::vector<std::string>& reserved,
                             const std::string& caption, QWidget* parent)
{
    TFormId form(names, reserved, caption, parent);
    return form.exec() == QDialog::Accepted ? form.Name() : std::string();
}

// ---- choosing datasets ----

TFmSelectdatadir::TFmSelectdatadir(const std::string& dataDir, bool multi, QWidget* parent)
    : QDialog(parent), m_multi(multi)
{
    setWindowTitle(QString::fromUtf8(kSelectCaption));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Single mode only: row 0 is the main dataset's display caption, not a folder name; accept
    // maps it back.
    if (!multi) m_list->addItem(QString::fromUtf8(ds::texts::kMainDatasetCaption));
    for (const std::string& n : ds::ListAllDatasets(dataDir)) m_list->addItem(Qs(n));
    layout->addWidget(m_list);
    m_open = AddButtons(*this, *layout, multi ? "合并" : "打开", "关闭");
    // Double-clicking runs through accept, so the same checks apply.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

int TFmSelectdatadir::EntryCount() const { return m_list->count(); }

void TFmSelectdatadir::accept()
{
    m_chosen.clear();
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (!item->isSelected()) continue;
        // For example, in single mode selecting row 0 yields "main" and row 2 yields its text;
        // multi mode has no main row, so its row 0 is an ordinary dataset.
        m_chosen.push_back(!m_multi && i == 0 ? std::string("main") : item->text().toStdString());
    }
    // Merging needs at least two datasets; with fewer selected, the dialog stays open.
    if (m_multi && m_chosen.size() < 2) {
        qs::ui::ShowMessage("错误", "至少选择两个数据集!", qs::ui::Icon::Error);
        return;
    }
    if (m_chosen.empty()) return;  // "打开" without an entry: nothing to open yet
    QDialog::accept();
}

std::string SelectDataset(const std::string& dataDir, QWidget* parent)
{
    TFmSelectdatadir form(dataDir, false, parent);
    // In single mode the count includes the main row, so a count below 2 means there are no other
    // datasets; one extra dataset gives a count of 2 and proceeds.
    if (form.EntryCount() < 2) {
        qs::ui::ShowMessage(kSelectCaption, "系统只有一个主数据集，无法指定其他数据集！",
                            qs::ui::Icon::Warning);
        return {};
    }
    // accept closes only with at least one entry chosen, so front() always has an element here.
    return form.exec() == QDialog::Accepted ? form.Chosen().front() : std::string();
}

bool SelectDatasetsToMerge(const std::string& dataDir, std::vector<std::string>& names, QWidget* parent)
{
    TFmSelectdatadir form(dataDir, true, parent);
    // Multi mode lists no main row, so a count below 2 means fewer than two datasets to merge.
    if (form.EntryCount() < 2) {
        qs::ui::ShowMessage(kSelectCaption, "系统只有一个非主数据集，无法合并数据集！", qs::ui::Icon::Warning);
        return false;
    }
    if (form.exec() != QDialog::Accepted) return false;
    // names is overwritten only on acceptance.
    names = form.Chosen();
    return true;
}

// ---- deleting datasets ----

TfmDeleteDatadir::TfmDeleteDatadir(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    setWindowTitle(QStringLiteral("删除数据集"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    // The list is filled once, from the task's data path, and is then kept in step by
    // DeleteSelected.
    for (const std::string& n : ds::ListAllDatasets(m_task.GetDataPath())) m_list->addItem(Qs(n));
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(remove);
    row->addWidget(close);
    layout->addLayout(row);
}

void TfmDeleteDatadir::DeleteSelected()
{
    // Acts on the current item, not on the selection; without a current item nothing happens.
    QListWidgetItem* item = m_list->currentItem();
    if (!item) return;
    const std::string name = item->text().toStdString();
    // The in-use check comes before the confirmation, so the question is never asked for a dataset
    // in use.
    if (ds::DatasetInUse(m_task, name)) {
        qs::ui::ShowMessage("提示", "该数据集正在使用，不能删除！", qs::ui::Icon::Question);
        return;
    }
    qs::ui::MessageBoxRequest ask{"确认", "确实要删除吗？", qs::ui::Icon::Question, qs::ui::Buttons::YesNo};
    if (qs::ui::Port().ShowMessage(ask) != qs::ui::Answer::Yes) return;
    try {
        ds::DeleteDataset(m_task, name);
    } catch (const std::exception& e) {
        qs::ui::ShowMessage("错误", e.what(), qs::ui::Icon::Error);
        return;
    }
    // takeItem hands the item back to the caller, so it is deleted here.
    delete m_list->takeItem(m_list->row(item));
}

void ShowDeleteDatasets(api::TTask& task, QWidget* parent)
{
    TfmDeleteDatadir form(task, parent);
    // With nothing to delete, only a message is shown and the dialog never opens.
    if (form.List().count() == 0) {
        qs::ui::ShowMessage("提示", "没有可以删除的数据集！", qs::ui::Icon::Information);
        return;
    }
    form.exec();
}

// ---- the target dataset of the data copy ----

TFrmdestDataset::TFrmdestDataset(const std::string& source, const std::vector<std::string>& targets,
                                 QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设置目的数据集名称"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("源数据集名称：") + Qs(source), this));
    layout->addWidget(new QLabel(QStringLiteral("目的数据集名称："), this));
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    for (const std::string& t : targets) m_combo->addItem(Qs(t));
    layout->addWidget(m_combo);
    m_ok = AddButtons(*this, *layout, "确定", "取消");
    // OK is enabled only while the edit text is non-empty; this is checked on every text change
    // and once at construction.
    auto enable = [this] { m_ok->setEnabled(!m_combo->currentText().isEmpty()); };
    connect(m_combo, &QComboBox::currentTextChanged, this, enable);
    enable();
}

std::string TFrmdestDataset::Target() const { return m_combo->currentText().toStdString(); }

// Overrides done, so the reserved-name check runs whenever the dialog closes; a reserved name
// keeps it open.
void TFrmdestDataset::done(int result)
{
    const std::string text = Target();
    if (ds::IsReservedDatasetName(text)) {
        qs::ui::ShowMessage("提示", text + "数据集已经被系统使用,请更名!", qs::ui::Icon::Information);
        return;
    }
    QDialog::done(result);
}

// ---- the overwrite option ----

TfrmExportdataOpt::TfrmExportdataOpt(std::uint8_t option, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("覆盖数据集设置"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("数据集已存在请选择处理方式"), this));
    for (const char* caption :
         {"覆盖已存在的报表户", "覆盖前询问", "不覆盖存在的报表户,只追加不存在的报表户", "完全替换原数据集"}) {
        m_options.push_back(new QRadioButton(QString::fromUtf8(caption), this));
        layout->addWidget(m_options.back());
    }
    // An out-of-range option leaves no button checked, and Chosen then falls back to ooAsk.
    if (option < m_options.size()) m_options[option]->setChecked(true);
    AddButtons(*this, *layout, "开始", "放弃");
}

// The option value is the index of the checked button in caption order; for example, the third
// caption gives 2.
std::uint8_t TfrmExportdataOpt::Chosen() const
{
    for (std::size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i]->isChecked()) return static_cast<std::uint8_t>(i);
    return ds::ooAsk;
}

bool AskOverwriteOption(std::uint8_t& option, QWidget* parent)
{
    TfrmExportdataOpt form(option, parent);
    // option is left unchanged when the user gives up.
    if (form.exec() != QDialog::Accepted) return false;
    option = form.Chosen();
    return true;
}

// ---- the active task ----

TfmOpenActiveTaskDlg::TfmOpenActiveTaskDlg(std::vector<std::string> files,
                                           std::function<void(const std::string&)> check, QWidget* parent)
    : QDialog(parent), m_files(std::move(files)), m_check(std::move(check))
{
    setWindowTitle(QStringLiteral("活动任务"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("活动任务："), this));
    m_combo = new QComboBox(this);
    // Shows each file's folder, up to and including the last slash or backslash: "a/b/t.tsk" shows
    // "a/b/". With no separator, npos + 1 wraps to 0 and the entry is empty.
    for (const std::string& f : m_files) m_combo->addItem(Qs(f.substr(0, f.find_last_of("/\\") + 1)));
    m_combo->setCurrentIndex(-1);
    lib::FitComboDropWidth(*m_combo);
    layout->addWidget(m_combo);
    m_ok = AddButtons(*this, *layout, "确定", "取消");
    // OK is enabled only while an entry is selected.
    auto enable = [this] { m_ok->setEnabled(m_combo->currentIndex() >= 0); };
    connect(m_combo, &QComboBox::currentIndexChanged, this, enable);
    enable();
}

void TfmOpenActiveTaskDlg::accept()
{
    const int i = m_combo->currentIndex();
    try {
        // Throwing sends the missing choice through the same message path as a refusal from check.
        if (i < 0) throw Exception("请先选择任务！");
        const std::string file = m_files.at(static_cast<std::size_t>(i));
        // check refuses a file by throwing; its message is shown if non-empty, and an empty
        // message refuses silently.
        if (m_check) m_check(file);
        // m_file is set only once check has accepted the file.
        m_file = file;
    } catch (const std::exception& e) {
        if (*e.what()) qs::ui::ShowMessage("提示", e.what(), qs::ui::Icon::Information);
        return;
    }
    QDialog::accept();
}

std::string ChooseActiveTask(const std::string& openFile, std::function<void(const std::string&)> check,
                             QWidget* parent)
{
    // The tasks the main window offers beside the open one ("查看其他任务数据"), in registry order.
    std::vector<std::string> files;
    for (const shell::TTaskMenuItem& item : shell::OtherTaskItems(api::GetRpTaskRegMgr(), openFile))
        files.push_back(item.FileName);
    TfmOpenActiveTaskDlg form(std::move(files), std::move(check), parent);
    // Cancel yields an empty string.
    return form.exec() == QDialog::Accepted ? form.FileName() : std::string();
}

}  // namespace qs::units::ui
