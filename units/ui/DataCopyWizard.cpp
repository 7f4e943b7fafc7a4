/*
 * Runs a copy wizard whose pages fill a TUpdateScript with the source and destination tasks, the
 * report and cell pairing, and the dataset, period and unit pairs, and then execute it on a
 * progress page. The pages sit in one QStackedWidget. The Next handler calls the NextFrom method
 * for the current page, which validates the page, writes the script and then prepares and shows
 * the following page. An exception from any of these keeps the wizard where it is. When there is
 * an open task, it takes the source or destination role held by m_openIsDest, and the other task
 * is loaded into m_loaded. DefineDataCopy, ImportFromTask and CarryOverToTask set up the same
 * wizard either to define a script only or to run a stored one.
 */
#include "units/ui/DataCopyWizard.h"

#include "units/scripts/TaskScripts.h"
#include "units/scripts/Texts.h"
#include "units/scripts/UpdateScript.h"
#include "units/ui/DatasetDialogs.h"
#include "units/ui/ListDrops.h"
#include "units/ui/ScriptEditor.h"

#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "lib/ui/BbqDialogs.h"
#include "lib/ui/VclProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/folder/TaskLoading.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qs::units::ui {

namespace texts = scripts::texts;

namespace {

// UTF-8 conversions between std::string and QString, used for every text passed between the task
// API and the widgets.
QString WQ(const std::string& s) { return QString::fromStdString(s); }
std::string WS(const QString& s) { return s.toStdString(); }

// Drops trailing '/' or '\\' but never the last character, so "D:/tasks/a//" becomes "D:/tasks/a"
// and "/" stays "/".
std::string WithoutSlash(std::string folder)
{
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

bool IsTaskFolderText(const std::string& folder)
{
    // Empty text is refused before any resolving, so an empty edit never counts as a task folder.
    return !folder.empty() && api::IsTaskFolder(fs::Resolve(WithoutSlash(folder)));
}

// Builds a page heading with a bold title above a plain explanation; the widget has no parent
// until a layout takes it.
QWidget* Header(const char* title, const char* text)
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    auto* t = new QLabel(QString::fromUtf8(title));
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    l->addWidget(t);
    l->addWidget(new QLabel(QString::fromUtf8(text)));
    return w;
}

QRadioButton* Radio(const char* text, QLayout* layout)
{
    auto* r = new QRadioButton(QString::fromUtf8(text));
    layout->addWidget(r);
    return r;
}

QPushButton* Button(const char* text, QLayout* layout)
{
    auto* b = new QPushButton(QString::fromUtf8(text));
    layout->addWidget(b);
    return b;
}

// The two texts of a dataset item: its kind and its caption.
void GetDatasetKindText(api::ITaskDataset& ds, std::string& kind, std::string& caption)
{
    // The first matching test wins, so a dataset that is both main and same-unit counts as main.
    if (ds.IsMain())
        kind = texts::kMainDataset;
    else if (ds.IsSelectiveSummary())
        kind = texts::kSelectiveDataset;
    else if (ds.IsRoundingBalance())
        kind = texts::kBalanceDataset;
    else if (ds.IsSameUnit())
        kind = texts::kSameUnitDataset;
    else
        kind = texts::kOrdinaryDataset;
    // Main, selective and balance datasets are shown by their kind text, and all others by their
    // own name.
    caption = ds.IsMain() || ds.IsSelectiveSummary() || ds.IsRoundingBalance() ? kind : ds.GetName();
}

}  // namespace

TfrmDataCopy::TfrmDataCopy(api::TTask* openTask, QWidget* parent)
    : QDialog(parent), m_openTask(openTask), m_script(std::make_unique<scripts::TUpdateScript>())
{
    setWindowTitle(QString::fromUtf8(texts::kWizardCaption));
    BuildPages();
    std::vector<std::string> captions;
    api::GetRpTaskRegMgr().GetCaptions(captions);
    for (const std::string& c : captions) {
        m_srcCombo->addItem(WQ(c));
        m_dstCombo->addItem(WQ(c));
    }
    // Adding the first caption makes it current and fires currentIndexChanged, which writes that
    // task's folder into the edit. Resetting the index and clearing the edits makes both rows
    // start empty.
    m_srcCombo->setCurrentIndex(-1);
    m_dstCombo->setCurrentIndex(-1);
    m_srcEdit->clear();
    m_dstEdit->clear();
    ShowPage(pgSelectTask);
}

TfrmDataCopy::~TfrmDataCopy() = default;

void TfrmDataCopy::BuildPages()
{
    auto* layout = new QVBoxLayout(this);
    // Pages are added in the order below, and ShowPage uses TPage values as stack indexes, so the
    // enum order has to match this order.
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages);

    // selectTask
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(Header("请选择源任务和目的任务", "系统将复制源任务中的数据到目的任务中"));
        // Builds one task row with a combo of registered tasks and an editable folder. Both the
        // combo and the "..." button write into the edit, and NextFromSelectTask reads only the
        // edit.
        const auto row = [&](const char* label, QComboBox*& combo, QLineEdit*& edit) {
            auto* w = new QWidget;
            auto* h = new QHBoxLayout(w);
            h->addWidget(new QLabel(QString::fromUtf8(label)));
            combo = new QComboBox;
            edit = new QLineEdit;
            h->addWidget(combo);
            h->addWidget(edit);
            QPushButton* more = Button("...", h);
            QLineEdit* target = edit;
            connect(more, &QPushButton::clicked, this, [target] {
                // A chosen .prj file gives its folder: "D:/t/a/x.prj" puts "D:/t/a" into the edit.
                if (auto f = qs::ui::Port().OpenFileName("", "", {{"任务文件", "*.prj"}}))
                    target->setText(WQ(WithoutSlash(fs::ToSlashes(*f).substr(0, fs::ToSlashes(*f).rfind('/')))));
            });
            connect(combo, &QComboBox::currentIndexChanged, this, [target](int index) {
                api::TTaskEntry entry;
                // Index -1, or any index without a registry entry, leaves the edit as it is.
                if (!api::GetRpTaskRegMgr().GetEntry(index, entry)) return;
                const std::string file = fs::ToSlashes(entry.FileName);
                target->setText(WQ(file.substr(0, file.rfind('/'))));
            });
            l->addWidget(w);
            return w;
        };
        m_srcRow = row("源任务：", m_srcCombo, m_srcEdit);
        m_dstRow = row("目的任务：", m_dstCombo, m_dstEdit);
        // The box holds the open task's role, which the rest of the wizard reads. Prepare always
        // hides it, so the two radios below are what the user sets.
        m_openIsDest = new QCheckBox(QStringLiteral("当前任务为目的任务"));
        m_openIsDest->setChecked(true);
        l->addWidget(m_openIsDest);
        m_openDestRadio = Radio("当前任务为目的任务", l);
        m_openSrcRadio = Radio("当前任务为源任务", l);
        m_openDestRadio->setChecked(true);
        // Only the destination radio's toggled signal drives the box. The two radios are
        // exclusive, so checking the source radio unchecks it and sets the box to false.
        connect(m_openDestRadio, &QRadioButton::toggled, m_openIsDest, &QCheckBox::setChecked);
        // Checking the matching radio from here keeps the radios in step when the box is set in
        // code, as DefineDataCopy and CarryOverToTask do.
        connect(m_openIsDest, &QCheckBox::toggled, this, [this](bool on) {
            (on ? m_openDestRadio : m_openSrcRadio)->setChecked(true);
            // The other task's folder moves across to the row the open task leaves.
            if (m_openTask) {
                // When the open task becomes the destination, the folder in the destination row is
                // copied into the source row. ApplyOpenTaskRow then hides the destination row and
                // writes the open task's path into it.
                QLineEdit* from = on ? m_dstEdit : m_srcEdit;
                (on ? m_srcEdit : m_dstEdit)->setText(from->text());
                ApplyOpenTaskRow();
            }
        });
        l->addStretch();
        m_pages->addWidget(page);
    }
    // selectDataset
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(Header("指定数据集", "源任务中有多个数据集，请选择需要拷贝的数据集"));
        m_datasets = new QTreeWidget;
        m_datasets->setHeaderLabels(
            {QStringLiteral("数据集"), QStringLiteral("类型"), QStringLiteral("目的数据集")});
        l->addWidget(m_datasets);
        auto* h = new QHBoxLayout;
        QPushButton* all = Button("全选", h);
        QPushButton* none = Button("全不选", h);
        QPushButton* edit = Button("编辑", h);
        l->addLayout(h);
        // Checking rows through tickAll also fires itemChanged, so the target column fills or
        // empties just as for a click.
        const auto tickAll = [this](bool on) {
            for (int i = 0; i < m_datasets->topLevelItemCount(); ++i)
                m_datasets->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        };
        connect(all, &QPushButton::clicked, this, [tickAll] { tickAll(true); });
        connect(none, &QPushButton::clicked, this, [tickAll] { tickAll(false); });
        connect(edit, &QPushButton::clicked, this, [this] { EditDestDataset(); });
        connect(m_datasets, &QTreeWidget::itemDoubleClicked, this, [this] { EditDestDataset(); });
        // Column 0 holds the check box. A checked row shows its stored target (UserRole + 1) and
        // an unchecked row shows none; NextFromSelectDataset reads the target from this text. The
        // setText on column 2 fires itemChanged again, and the column test ends that call.
        connect(m_datasets, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem* item, int column) {
            if (column != 0) return;
            item->setText(2, item->checkState(0) == Qt::Checked ? item->data(0, Qt::UserRole + 1).toString()
                                                                : QString());
        });
        m_pages->addWidget(page);
    }
    // defineScript
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(
            Header("请定义数据复制的脚本", "系统将按照脚本中的定义将源任务中的数据复制到目的任务中"));
        m_useStored = Radio("使用定义好对应关系", l);
        m_autoPair = Radio("让系统自动对应", l);
        m_redefine = Radio("重新定义对应关系", l);
        m_defineOnlyBox = new QCheckBox(QStringLiteral("仅定义对应关系，不拷贝数据"));
        l->addWidget(m_defineOnlyBox);
        // The define-only box is usable only while "redefine" is chosen.
        connect(m_redefine, &QRadioButton::toggled, m_defineOnlyBox, &QWidget::setEnabled);
        l->addStretch();
        m_pages->addWidget(page);
    }
    // definebbq
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(Header("请选择报表期", "系统将复制源任务中指定报表期的数据到目的任务中"));
        m_allBbq = Radio("复制所有报表期的数据", l);
        m_pairBbq = Radio("复制指定报表期", l);
        m_lastBbq = Radio("仅复制最新的报表期", l);
        auto* h = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        left->addWidget(new QLabel(QStringLiteral("源任务报表期列表：")));
        m_srcBbqs = new QListWidget;
        left->addWidget(m_srcBbqs);
        h->addLayout(left);
        auto* mid = new QVBoxLayout;
        m_pairOne = Button(">", mid);
        m_unpair = Button("<", mid);
        m_addBbq = Button(">>", mid);
        h->addLayout(mid);
        auto* right = new QVBoxLayout;
        right->addWidget(new QLabel(QStringLiteral("目的任务报表期列表：")));
        m_dstBbqs = new QListWidget;
        right->addWidget(m_dstBbqs);
        h->addLayout(right);
        l->addLayout(h);
        for (QRadioButton* r : {m_allBbq, m_pairBbq, m_lastBbq})
            connect(r, &QRadioButton::toggled, this, [this] { EnableBbqControls(); });
        connect(m_pairOne, &QPushButton::clicked, this, [this] { PairPeriods(); });
        // Dragging a source period onto a destination period pairs them the same way the > button
        // does.
        PairByDragging(*m_srcBbqs, *m_dstBbqs, [this] { PairPeriods(); });
        connect(m_unpair, &QPushButton::clicked, this, [this] { UnpairPeriod(); });
        connect(m_addBbq, &QPushButton::clicked, this, [this] { AddPeriod(); });
        m_pages->addWidget(page);
    }
    // defineuser
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(Header("请选择报表户", "系统将复制源任务中指定报表户的数据到目的任务中"));
        m_allUsers = Radio("复制所有报表户", l);
        m_filterUsers = Radio("复制满足条件的报表户", l);
        auto* f = new QHBoxLayout;
        f->addWidget(new QLabel(QStringLiteral("过滤条件：")));
        m_filter = new QLineEdit;
        f->addWidget(m_filter);
        f->addWidget(new QLabel(QStringLiteral("目的报表户代码：")));
        m_userid = new QLineEdit;
        f->addWidget(m_userid);
        l->addLayout(f);
        m_pairUsers = Radio("自定义报表户代码对应关系", l);
        m_userPairs = new QListWidget;
        l->addWidget(m_userPairs);
        auto* h = new QHBoxLayout;
        m_addPair = Button("+", h);
        m_delPair = Button("-", h);
        m_editPair = Button("E", h);
        l->addLayout(h);
        for (QRadioButton* r : {m_allUsers, m_filterUsers, m_pairUsers})
            connect(r, &QRadioButton::toggled, this, [this] { EnableUserControls(); });
        // Deletes the current item from the list; with no current item the pointer is null and
        // nothing is removed.
        connect(m_delPair, &QPushButton::clicked, this, [this] { delete m_userPairs->currentItem(); });
        connect(m_addPair, &QPushButton::clicked, this, [this] { EditUnitPairLine(-1); });
        connect(m_editPair, &QPushButton::clicked, this, [this] {
            if (m_userPairs->currentRow() >= 0) EditUnitPairLine(m_userPairs->currentRow());
        });
        m_pages->addWidget(page);
    }
    // progress
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        m_waitLabel = new QLabel(QStringLiteral("请稍等"));
        m_doneLabel = new QLabel(QStringLiteral("正在复制数据..."));
        l->addWidget(m_waitLabel);
        l->addWidget(m_doneLabel);
        m_progress = new lib::TfrmVclProgress(page);
        l->addWidget(m_progress);
        m_pages->addWidget(page);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_back = Button("上一步", buttons);
    m_next = Button("下一步", buttons);
    m_start = Button("开始", buttons);
    m_cancel = Button("取消", buttons);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(m_back, &QPushButton::clicked, this, [this] {
        // Back follows the fixed page order. From the period page it goes back only when the
        // dataset page was shown, and the first page and the progress page have no back step.
        switch (Page()) {
        case pgDefineScript: ShowPage(pgSelectTask); break;
        case pgSelectDataset: ShowPage(pgDefineScript); break;
        case pgDefineBbq:
            if (!m_singleDatasetPage) ShowPage(pgSelectDataset);
            break;
        case pgDefineUser: ShowPage(pgDefineBbq); break;
        default: break;
        }
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        try {
            switch (Page()) {
            case pgSelectTask: NextFromSelectTask(); break;
            case pgDefineScript: NextFromDefineScript(); break;
            case pgSelectDataset: NextFromSelectDataset(); break;
            case pgDefineBbq: NextFromDefineBbq(); break;
            default: break;
            }
        } catch (const std::exception& e) {
            // An exception with an empty message shows nothing; in either case the wizard stays on
            // its page.
            if (e.what()[0]) qs::ui::ShowError(e.what());
        }
    });
    connect(m_start, &QPushButton::clicked, this, [this] {
        try {
            StartCopy();
        } catch (const std::exception& e) {
            if (e.what()[0]) qs::ui::ShowError(e.what());
        }
    });
}

int TfrmDataCopy::Page() const { return m_pages->currentIndex(); }

void TfrmDataCopy::ShowPage(TPage page)
{
    m_pages->setCurrentIndex(page);
    // Back is hidden on the first and progress pages, Next is hidden on the unit and progress
    // pages, and Start shows only on the unit page.
    m_back->setVisible(page != pgSelectTask && page != pgProgress);
    m_next->setVisible(page != pgDefineUser && page != pgProgress);
    m_start->setVisible(page == pgDefineUser);
}

// Without an open task both task rows stay visible and the role choice is hidden. With one, the
// box is hidden, and define-only mode also hides the radios, which fixes the role that was set
// before Prepare ran. ApplyOpenTaskRow then hides the open task's row.
void TfrmDataCopy::Prepare()
{
    if (!m_openTask) {
        m_openDestRadio->hide();
        m_openSrcRadio->hide();
        m_openIsDest->hide();
        return;
    }
    m_openIsDest->hide();
    if (m_defineOnly) {
        m_openDestRadio->hide();
        m_openSrcRadio->hide();
    }
    ApplyOpenTaskRow();
}

// With the open task as destination (box ticked), the destination row is hidden and its edit gets
// the open task's path, so "D:/t/a/" becomes "D:/t/a". As source, the source row is treated the
// same way. The hidden edit still feeds the checks in NextFromSelectTask.
void TfrmDataCopy::ApplyOpenTaskRow()
{
    if (!m_openTask) return;
    const bool dest = m_openIsDest->isChecked();
    m_dstRow->setVisible(!dest);
    m_srcRow->setVisible(dest);
    (dest ? m_dstEdit : m_srcEdit)->setText(WQ(WithoutSlash(m_openTask->GetTaskPath())));
}

// The caller owns the returned task; the wizard keeps it in m_loaded so it outlives the page that
// loaded it.
std::unique_ptr<api::TTask> TfrmDataCopy::LoadTask(const std::string& folder)
{
    auto task = std::make_unique<api::TTask>();
    api::LoadTaskWithReports(*task, fs::Resolve(WithoutSlash(folder)));
    return task;
}

void TfrmDataCopy::FreeLoadedTasks()
{
    // The script is detached first so it holds no pointers to the tasks that m_loaded.clear()
    // destroys. The open task is never put into m_loaded, so it survives.
    m_script->SetTasks(nullptr, nullptr);
    m_srcTask = m_dstTask = nullptr;
    m_loaded.clear();
}

void TfrmDataCopy::NextFromSelectTask()
{
    const std::string src = WS(m_srcEdit->text()), dst = WS(m_dstEdit->text());
    // Both folders must be task folders and must not resolve to the same folder under SameText.
    if (!IsTaskFolderText(src)) throw Exception(texts::kNoSourceTask);
    if (!IsTaskFolderText(dst)) throw Exception(texts::kNoDestTask);
    if (enc::SameText(WithoutSlash(fs::Resolve(src)), WithoutSlash(fs::Resolve(dst))))
        throw Exception(texts::kSameTasks);
    FreeLoadedTasks();
    const bool openIsDest = m_openIsDest->isChecked();
    // The open task fills its own role; the other role, or both roles when there is no open task,
    // gets a task loaded from its folder.
    if (m_openTask && !openIsDest) {
        m_srcTask = m_openTask;
    } else {
        m_loaded.push_back(LoadTask(src));
        m_srcTask = m_loaded.back().get();
    }
    if (m_openTask && openIsDest) {
        m_dstTask = m_openTask;
    } else {
        m_loaded.push_back(LoadTask(dst));
        m_dstTask = m_loaded.back().get();
    }
    const std::string srcMajor = m_srcTask->RegInfo ? m_srcTask->RegInfo->MajorVersion : "";
    const std::string dstMajor = m_dstTask->RegInfo ? m_dstTask->RegInfo->MajorVersion : "";
    // The major versions become file names below, so each is checked by CheckScriptFileName first.
    // A task without registration info gives an empty version.
    scripts::CheckScriptFileName(srcMajor);
    scripts::CheckScriptFileName(dstMajor);
    // The script for copying in from a source is kept in the destination task's "source" script
    // folder under the source's major version, and the reverse one in the source task's "dest"
    // folder under the destination's version. A source version V therefore gives V.script.
    const std::string srcFolder =
        fs::CreateFolders(scripts::ScriptFolder(m_dstTask->GetTaskPath(), "source"));
    const std::string dstFolder = fs::CreateFolders(scripts::ScriptFolder(m_srcTask->GetTaskPath(), "dest"));
    m_sourceScriptFile = fs::SafeJoin(srcFolder, srcMajor + ".script");
    m_destScriptFile = fs::SafeJoin(dstFolder, dstMajor + ".script");
    // A stored script enables only "use stored" and preselects it. Without one, only automatic
    // pairing is enabled and selected. Redefining stays possible in both cases.
    const bool stored = fs::FileExists(m_sourceScriptFile);
    m_useStored->setEnabled(stored);
    m_autoPair->setEnabled(!stored);
    (stored ? m_useStored : m_autoPair)->setChecked(true);
    // In define-only mode the box is ticked and hidden, so every branch of NextFromDefineScript
    // ends the wizard once the pairing is defined.
    m_defineOnlyBox->setChecked(m_defineOnly);
    m_defineOnlyBox->setVisible(!m_defineOnly);
    m_defineOnlyBox->setEnabled(m_redefine->isChecked());
    m_script->SetTasks(m_srcTask, m_dstTask);
    ShowPage(pgDefineScript);
}

void TfrmDataCopy::NextFromDefineScript()
{
    const bool defineOnly = m_defineOnlyBox->isChecked();
    if (m_useStored->isChecked()) {
        if (!fs::FileExists(m_sourceScriptFile)) throw Exception(texts::kDefineFirst);
        // Define-only with a stored script leaves nothing to do, so the wizard ends without
        // loading the script.
        if (defineOnly) {
            accept();
            return;
        }
        m_script->LoadFromFile(m_sourceScriptFile);
    } else if (m_autoPair->isChecked()) {
        m_script->Clear();
        // Reports and then cells are paired automatically on a cleared script. In define-only mode
        // the result is saved for both directions and the wizard ends.
        m_script->AutoPairReports(0);
        m_script->AutoPairCells(0);
        if (defineOnly) {
            m_script->SaveToFile(m_sourceScriptFile);
            m_script->SaveToFile(m_destScriptFile);
            accept();
            return;
        }
    } else if (m_redefine->isChecked()) {
        // The couples are defined in the script editor on the stored script (a new one when there is none);
        // it saves only a complete script. Cancelled, the wizard stays on its page.
        if (!EditUpdateScript(*m_srcTask, *m_dstTask, m_sourceScriptFile, this)) return;
        // The edited script is reloaded from the file the editor saved and then copied to the
        // destination task's script file.
        m_script->LoadFromFile(m_sourceScriptFile);
        if (!m_destScriptFile.empty()) m_script->SaveToFile(m_destScriptFile);
        if (defineOnly) {
            accept();
            return;
        }
    }
    // Every path that goes on to copy needs a complete script before the dataset page.
    if (!m_script->IsComplete()) throw Exception(texts::kScriptUnfinished);
    PrepareDatasetPage();
}

void TfrmDataCopy::PrepareDatasetPage()
{
    m_script->DatasetPairs.clear();
    auto mgr = m_srcTask->GetNetTaskIntf()->GetDataSetMgr();
    const int count = mgr->GetCount();
    if (count == 0) throw Exception(texts::kNoDatasets);
    // A source that has only its main dataset skips the dataset page. The pair is fixed as
    // "main\tmain", the back button is disabled, and the period page follows at once.
    if (count == 1 && mgr->GetDataset(0)->IsMain()) {
        m_script->DatasetPairs = "main\tmain";
        m_singleDatasetPage = true;
        m_back->setEnabled(false);
        PreparePeriodPage();
        return;
    }
    m_datasets->clear();
    for (int i = 0; i < count; ++i) {
        auto ds = mgr->GetDataset(i);
        std::string kind, caption;
        GetDatasetKindText(*ds, kind, caption);
        // Column 0 keeps the dataset name (UserRole) and the current target (UserRole + 1, at
        // first the caption). Column 1 flags main, selective and balance datasets as fixed, and
        // column 2 flags same-unit datasets.
        auto* item = new QTreeWidgetItem(m_datasets, {WQ(caption), WQ(kind), QString()});
        item->setData(0, Qt::UserRole, WQ(ds->GetName()));
        item->setData(0, Qt::UserRole + 1, WQ(caption));
        item->setData(1, Qt::UserRole,
                      ds->IsMain() || ds->IsSelectiveSummary() || ds->IsRoundingBalance() ? 1 : 0);
        item->setData(2, Qt::UserRole, ds->IsSameUnit() ? 1 : 0);
        // Only the main dataset starts checked, and checking it here already fills its target
        // column through itemChanged.
        item->setCheckState(0, ds->IsMain() ? Qt::Checked : Qt::Unchecked);
    }
    m_singleDatasetPage = false;
    m_back->setEnabled(true);
    ShowPage(pgSelectDataset);
}

void TfrmDataCopy::EditDestDataset()
{
    QTreeWidgetItem* item = m_datasets->currentItem();
    // Only a checked row whose target can change opens the dialog; fixed datasets always copy onto
    // their own name.
    if (!item || item->checkState(0) != Qt::Checked || item->data(1, Qt::UserRole).toInt() == 1) return;
    std::vector<std::string> targets;
    auto mgr = m_dstTask->GetNetTaskIntf()->GetDataSetMgr();
    for (int i = 0; i < mgr->GetCount(); ++i) {
        auto ds = mgr->GetDataset(i);
        // The choice offers the destination's datasets other than main, selective and balance
        // ones, with the current target preselected.
        if (!ds->IsMain() && !ds->IsSelectiveSummary() && !ds->IsRoundingBalance())
            targets.push_back(ds->GetName());
    }
    TFrmdestDataset dialog(WS(item->text(0)), targets, this);
    dialog.Combo().setCurrentText(item->text(2));
    if (dialog.exec() != QDialog::Accepted) return;
    // The target is also kept in UserRole + 1, so unchecking and rechecking the row brings it
    // back.
    item->setData(0, Qt::UserRole + 1, WQ(dialog.Target()));
    item->setText(2, WQ(dialog.Target()));
}

void TfrmDataCopy::NextFromSelectDataset()
{
    std::string pairs;
    auto dstMgr = m_dstTask->GetNetTaskIntf()->GetDataSetMgr();
    for (int i = 0; i < m_datasets->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_datasets->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        const std::string name = WS(item->data(0, Qt::UserRole).toString());
        const bool reserved = item->data(1, Qt::UserRole).toInt() == 1;
        // Checked rows X (fixed) and Y with target Z give "X\tX\r\nY\tZ": one line per checked row
        // in table order, separated by CRLF.
        const std::string target = reserved ? name : WS(item->text(2));
        // An ordinary source dataset may not be copied onto an existing same-unit dataset of the
        // destination; the refusal keeps the wizard on this page.
        if (!reserved && item->data(2, Qt::UserRole).toInt() == 0) {
            auto existing = dstMgr->GetDatasetByName(target);
            if (existing && existing->IsSameUnit())
                throw Exception(std::string(texts::kOrdinaryToOrdinaryA) + "\r\n" + WS(item->text(0)) +
                                texts::kOrdinaryToOrdinaryB + "\"" + target + "\"" +
                                texts::kOrdinaryToOrdinaryC);
        }
        if (!pairs.empty()) pairs += "\r\n";
        pairs += name + "\t" + target;
    }
    if (pairs.empty()) throw Exception(texts::kChooseDatasets);
    m_script->DatasetPairs = pairs;
    PreparePeriodPage();
}

void TfrmDataCopy::PreparePeriodPage()
{
    // Only the first pair decides which datasets the period lists come from: "X\tX\r\nY\tZ" gives
    // src X and dst X. A line without a tab uses the same name for both.
    const std::string first = m_script->DatasetPairs.substr(0, m_script->DatasetPairs.find('\r'));
    const std::string src = first.substr(0, first.find('\t'));
    const std::string dst = first.find('\t') == std::string::npos ? src : first.substr(first.find('\t') + 1);
    auto srcMgr = m_srcTask->GetNetTaskIntf()->GetDataSetMgr();
    auto dstMgr = m_dstTask->GetNetTaskIntf()->GetDataSetMgr();
    // A missing destination dataset is created first, either as a same-unit dataset with the
    // source's link and unit data or as a plain one. If that fails, the method returns and the
    // wizard stays on its current page.
    if (!dstMgr->GetDatasetByName(dst)) {
        auto s = srcMgr->GetDatasetByName(src);
        const bool made =
            s && (s->IsSameUnit() ? dstMgr->AddSameUnitDataset(dst, s->GetLinkedDataset(), s->GetUserId(),
                                                               s->GetUserName(), s->GetUpId())
                                  : dstMgr->AddDataset(dst, "", "", ""));
        if (!made) return;
    }
    const std::string remembered = m_dstTask->GetCurrentDataset();
    // TBack selects the destination's previous dataset again when the method ends, also after an
    // exception. An error during that restore is dropped so it cannot replace the error already on
    // its way out.
    struct TBack {
        lib::TIntfPtr<api::ITaskDataSetMgr>& mgr;
        std::string name;
        ~TBack()
        {
            try {
                mgr->SelectDataset(name);
            } catch (...) {  // NOLINT(bugprone-empty-catch): the page's own error is on its way
            }
        }
    } back{dstMgr, remembered};
    // Both datasets are selected before LoadBbqList, so the period lists are read while the paired
    // datasets are current.
    srcMgr->SelectDataset(src);
    dstMgr->SelectDataset(dst);
    m_srcTask->LoadBbqList();
    m_dstTask->LoadBbqList();
    m_srcBbqs->clear();
    for (const std::string& p : m_srcTask->BbqList) {
        auto* item = new QListWidgetItem(WQ(m_srcTask->BbqToCaption(p)), m_srcBbqs);
        item->setData(Qt::UserRole, WQ(p));
    }
    m_bbqPairs.clear();
    m_addedBbqs.clear();
    // Each destination period starts unpaired. m_bbqPairs and the rows of m_dstBbqs stay aligned
    // by index, which PairPeriods, UnpairPeriod and AddPeriod depend on.
    for (const std::string& p : m_dstTask->BbqList) m_bbqPairs.emplace_back(p, "");
    m_dstBbqs->clear();
    for (const auto& [d, s] : m_bbqPairs) new QListWidgetItem(WQ(m_dstTask->BbqToCaption(d)), m_dstBbqs);
    // Periods of different types can only be paired one by one, so copy type 2 is forced and the
    // "all" and "latest" choices are disabled.
    const bool sameType = m_srcTask->BbqType == m_dstTask->BbqType;
    if (!sameType) m_script->BbqCopyType = 2;
    m_allBbq->setEnabled(sameType);
    m_lastBbq->setEnabled(sameType);
    (m_script->BbqCopyType == 2   ? m_pairBbq
     : m_script->BbqCopyType == 1 ? m_lastBbq
                                  : m_allBbq)
        ->setChecked(true);
    // The radio was picked from the script's copy type (2 for pairs, 1 for latest, anything else
    // for all); the pair lists are usable only under pairs.
    EnableBbqControls();
    ShowPage(pgDefineBbq);
}

void TfrmDataCopy::EnableBbqControls()
{
    const bool on = m_pairBbq->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_srcBbqs, m_dstBbqs, m_pairOne, m_unpair, m_addBbq})
        w->setEnabled(on);
}

void TfrmDataCopy::EnableUserControls()
{
    m_filter->setEnabled(m_filterUsers->isChecked());
    m_userid->setEnabled(m_filterUsers->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{m_userPairs, m_addPair, m_delPair, m_editPair})
        w->setEnabled(m_pairUsers->isChecked());
}

// Pairs the current source period with the current destination row; pairing that row again
// replaces its source. The row then reads "dest caption  →  source caption".
void TfrmDataCopy::PairPeriods()
{
    const int s = m_srcBbqs->currentRow(), d = m_dstBbqs->currentRow();
    if (s < 0 || d < 0) return;
    const std::string src = WS(m_srcBbqs->item(s)->data(Qt::UserRole).toString());
    m_bbqPairs[static_cast<std::size_t>(d)].second = src;
    m_dstBbqs->item(d)->setText(WQ(m_dstTask->BbqToCaption(m_bbqPairs[static_cast<std::size_t>(d)].first) +
                                   "  →  " + m_srcTask->BbqToCaption(src)));
}

void TfrmDataCopy::UnpairPeriod()
{
    const int d = m_dstBbqs->currentRow();
    if (d < 0) return;
    const std::string period = m_bbqPairs[static_cast<std::size_t>(d)].first;
    // A period that AddPeriod appended is removed from both lists and from m_addedBbqs. A period
    // the destination already had only loses its source and shows its plain caption again.
    if (std::find(m_addedBbqs.begin(), m_addedBbqs.end(), period) != m_addedBbqs.end()) {
        m_bbqPairs.erase(m_bbqPairs.begin() + d);
        delete m_dstBbqs->takeItem(d);
        std::erase(m_addedBbqs, period);
        return;
    }
    m_bbqPairs[static_cast<std::size_t>(d)].second.clear();
    m_dstBbqs->item(d)->setText(WQ(m_dstTask->BbqToCaption(period)));
}

void TfrmDataCopy::AddPeriod()
{
    const int s = m_srcBbqs->currentRow();
    if (s < 0) return;
    const std::string src = WS(m_srcBbqs->item(s)->data(Qt::UserRole).toString());
    std::string added;
    // AddBbqDialog leaves added empty when no period was chosen; a period already in the list is
    // refused.
    lib::AddBbqDialog(this, m_dstTask->BbqList, src, added, m_dstTask->BbqType);
    if (added.empty()) return;
    if (std::any_of(m_bbqPairs.begin(), m_bbqPairs.end(), [&](const auto& p) { return p.first == added; })) {
        qs::ui::ShowError(texts::kPeriodExists);
        return;
    }
    // The new period is appended to m_bbqPairs and the list together to keep them aligned, and
    // recorded in m_addedBbqs so UnpairPeriod can drop it.
    m_bbqPairs.emplace_back(added, src);
    m_addedBbqs.push_back(added);
    new QListWidgetItem(WQ(m_dstTask->BbqToCaption(added) + "  →  " + m_srcTask->BbqToCaption(src)), m_dstBbqs);
}

void TfrmDataCopy::NextFromDefineBbq()
{
    if (m_lastBbq->isChecked()) {
        m_script->BbqCopyType = 1;
    } else if (m_allBbq->isChecked()) {
        m_script->BbqCopyType = 0;
    } else {
        // Writes one "source\tdest\r\n" line per paired destination period. For example, P1 paired
        // with S3 and P2 unpaired give "S3\tP1\r\n". Having no pair at all is an error.
        std::string pairs;
        for (const auto& [d, s] : m_bbqPairs)
            if (!s.empty()) pairs += s + "\t" + d + "\r\n";
        if (pairs.empty()) throw Exception(texts::kPairPeriods);
        m_script->BbqPairs = pairs;
        m_script->BbqCopyType = 2;
    }
    (m_script->UserCopyType == 2   ? m_pairUsers
     : m_script->UserCopyType == 1 ? m_filterUsers
                                   : m_allUsers)
        ->setChecked(true);
    m_userPairs->clear();
    // Splits UserPairs at CRLF and skips empty lines. at = end + 2 steps past each CRLF, and on
    // the last line end equals the size, so at passes it and the loop ends; "a\tb\r\n" gives one
    // item.
    std::size_t at = 0;
    const std::string& text = m_script->UserPairs;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        if (end > at) m_userPairs->addItem(WQ(text.substr(at, end - at)));
        at = end + 2;
    }
    EnableUserControls();
    ShowPage(pgDefineUser);
}

// Row -1 adds a new pair, any other row edits that line. A line reads "code,type\tcode,type".
void TfrmDataCopy::EditUnitPairLine(int row)
{
    std::string src, dst;
    if (row >= 0) {
        const std::string line = WS(m_userPairs->item(row)->text());
        src = line.substr(0, line.find('\t'));
        dst = line.find('\t') == std::string::npos ? "" : line.substr(line.find('\t') + 1);
    }
    // Splits at the last comma, so "100,9" gives code "100" and type "9". Text without a comma is
    // all code with an empty type.
    const auto half = [](const std::string& t, bool code) {
        const auto c = t.rfind(',');
        if (c == std::string::npos) return code ? t : std::string();
        return code ? t.substr(0, c) : t.substr(c + 1);
    };
    // A ticked summary-unit box ("1") maps to type "9", and anything else to "0"; this is the
    // reverse of the defaults filled in below.
    const auto kind = [](const std::string& box) { return std::string(box == "1" ? "9" : "0"); };
    qs::ui::InputValuesRequest request{"复制指定报表户的数据到指定报表户中",
                                       {{"源报表户：", half(src, true)},
                                        {"汇总户", half(src, false) == "9" ? "1" : "0"},
                                        {"目的报表户：", half(dst, true)},
                                        {"汇总户", half(dst, false) == "9" ? "1" : "0"}},
                                       [&](const std::vector<std::string>& v) {
                                           // The check refuses a destination already in the list,
                                           // and UnitPairFree shows that message itself.
                                           return v.size() == 4 && UnitPairFree(v[2] + "," + kind(v[3]));
                                       },
                                       {}};
    auto v = qs::ui::Port().InputValues(request);
    if (!v || v->size() != 4) return;
    // Values "100", "1", "200", "0" become "100,9\t200,0".
    const QString line = WQ((*v)[0] + "," + kind((*v)[1]) + "\t" + (*v)[2] + "," + kind((*v)[3]));
    if (row >= 0)
        m_userPairs->item(row)->setText(line);
    else
        m_userPairs->addItem(line);
}

// Compares the text after each line's tab with dst; a line without a tab is compared whole,
// because npos + 1 wraps to 0.
bool TfrmDataCopy::UnitPairFree(const std::string& dst)
{
    for (int i = 0; i < m_userPairs->count(); ++i) {
        const std::string line = WS(m_userPairs->item(i)->text());
        if (line.substr(line.find('\t') + 1) == dst) {
            qs::ui::ShowError(texts::kUnitExists);
            return false;
        }
    }
    return true;
}

bool TfrmDataCopy::AddUnitPair(const std::string& srcId, const std::string& srcBtype,
                               const std::string& dstId, const std::string& dstBtype, int replacing)
{
    const std::string dst = dstId + "," + dstBtype;
    // Uses the same duplicate-destination check as the dialog. A replacing index outside
    // 0..count-1, including -1, appends instead.
    if (!UnitPairFree(dst)) return false;
    const QString line = WQ(srcId + "," + srcBtype + "\t" + dst);
    if (replacing >= 0 && replacing < m_userPairs->count())
        m_userPairs->item(replacing)->setText(line);
    else
        m_userPairs->addItem(line);
    return true;
}

void TfrmDataCopy::StartCopy()
{
    scripts::TUpdateScript& s = *m_script;
    if (m_allUsers->isChecked()) {
        s.UserCopyType = 0;
    } else if (m_filterUsers->isChecked()) {
        s.UserCopyType = 1;
        s.FilterFormula = WS(m_filter->text());
        s.UseridFormula = WS(m_userid->text());
        // Compiled at once so that a wrong formula keeps the wizard here.
        api::TReport* xxb = m_srcTask->GetXxbReport();
        const auto check = [&](const std::string& f, char type) {
            if (f.empty() || !xxb) return;
            const std::string c = api::CompileFormulaSilent(*xxb, "", f);
            if (c.empty()) throw Exception(texts::kBadFormula + f);
            // The first character of the compiled text gives its type: the code formula must give
            // 'C' and the filter must give 'L'. A filter whose compiled text starts with 'C' is
            // refused.
            if (c[0] != type) throw Exception(texts::kBadFormulaType + f);
        };
        check(s.UseridFormula, 'C');
        check(s.FilterFormula, 'L');
    } else {
        std::string pairs;
        // Pair mode keeps every list line followed by CRLF; an empty list is refused.
        for (int i = 0; i < m_userPairs->count(); ++i) pairs += WS(m_userPairs->item(i)->text()) + "\r\n";
        if (pairs.empty()) throw Exception(texts::kChooseUnits);
        s.UserCopyType = 2;
        s.UserPairs = pairs;
    }
    // The finished script is saved to each script file that is set before copying starts;
    // ImportFromTask sets no destination file.
    if (!m_sourceScriptFile.empty()) s.SaveToFile(m_sourceScriptFile);
    if (!m_destScriptFile.empty()) s.SaveToFile(m_destScriptFile);
    ShowPage(pgProgress);
    Run();
}

void TfrmDataCopy::Run()
{
    // m_copying tells AskToLeave that closing now must cancel the running copy.
    m_copying = true;
    try {
        m_progress->SetCancelled(false);
        // Execute runs here until it finishes, reporting to the progress widget;
        // SetCancelled(false) clears a cancel left from an earlier run.
        m_script->Execute(m_progress->Progress());
        m_copying = false;
    } catch (const std::exception& e) {
        m_copying = false;
        // A cancel ends with the kCancel message, which is not shown. On any failure the labels
        // and the Cancel button stay as they were.
        if (std::string(e.what()) != texts::kCancel) qs::ui::ShowError(e.what());
        return;
    }
    m_cancel->setText(QStringLiteral("关闭"));
    m_waitLabel->setText(QString::fromUtf8(texts::kCopyDone));
    m_doneLabel->setText(QString::fromUtf8(texts::kFinished));
    // When the copy went into the open task, its period list is reloaded. If periods were restored
    // and the current period is not among them, the first restored period becomes current.
    if (m_dstTask && m_dstTask == m_openTask) {
        m_openTask->LoadBbqList();
        if (m_script->RestoredPeriodCount() > 0 && m_script->IndexOfRestoredPeriod(m_openTask->CurrentBbq) < 0)
            m_openTask->SetCurrentBbq(m_script->FirstRestoredPeriod());
    }
}

bool TfrmDataCopy::StartAutoRun()
{
    // Runs a loaded script without the task page, loading the other task from the folder in the
    // script header. It returns false after showing any error, so callers do not open the wizard.
    try {
        const bool openIsDest = m_openIsDest->isChecked();
        const std::string folder = openIsDest ? m_script->Header.SrcPath : m_script->Header.DstPath;
        m_loaded.push_back(LoadTask(folder));
        m_srcTask = openIsDest ? m_loaded.back().get() : m_openTask;
        m_dstTask = openIsDest ? m_openTask : m_loaded.back().get();
        m_script->SetTasks(m_srcTask, m_dstTask);
        // As destination, the wizard goes on at the dataset page with the loaded script. A script
        // file that does not exist is cleared so StartCopy does not create it.
        if (openIsDest) {
            m_useStored->setEnabled(true);
            m_useStored->setChecked(true);
            // The script given stays in force: it is the stored one.
            if (!fs::FileExists(m_sourceScriptFile)) m_sourceScriptFile.clear();
            if (!m_script->IsComplete()) throw Exception(texts::kScriptUnfinished);
            PrepareDatasetPage();
        } else {
            ShowPage(pgProgress);
            // As source, the copy starts at once from the open task's current dataset into the
            // destination's "main".
            m_script->DatasetPairs = m_openTask->GetCurrentDataset() + "\tmain";
            Run();
        }
        return true;
    } catch (const std::exception& e) {
        if (e.what()[0]) qs::ui::ShowError(e.what());
        return false;
    }
}

bool TfrmDataCopy::AskToLeave()
{
    // Outside a copy, leaving is always allowed. During one the user must confirm, and then the
    // progress object is marked cancelled.
    if (!m_copying) return true;
    if (!qs::ui::Confirm(texts::kLeaveWhileCopying)) return false;
    m_progress->SetCancelled(true);
    return true;
}

void TfrmDataCopy::closeEvent(QCloseEvent* event)
{
    // An unconfirmed close is ignored, so the window stays open while the copy goes on.
    if (!AskToLeave()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmDataCopy::reject()
{
    // reject, reached for example by Escape, asks in the same way as closing does.
    if (AskToLeave()) QDialog::reject();
}

// ---------------------------------------------------------------------------------------------------

void DefineDataCopy(api::TTask& openTask, QWidget* parent)
{
    // Defines a script only, with the open task as source. Unchecking the box moves the role
    // through its toggled handler before Prepare hides the radios.
    TfrmDataCopy wizard(&openTask, parent);
    wizard.SetDefineOnly(true);
    wizard.OpenIsDest().setChecked(false);
    wizard.Prepare();
    wizard.exec();
}

namespace {

bool AskToContinue(const scripts::TUpdateScript& script)
{
    // Asks before a stored script runs, naming the source and destination captions from its
    // header.
    return qs::ui::Confirm(std::string(texts::kContinueA) + script.Header.SrcCaption + "\r\n" +
                           texts::kContinueB + script.Header.DstCaption + "\r\n" + texts::kContinueC);
}

}  // namespace

void ImportFromTask(api::TTask& openTask, const std::string& scriptFile, QWidget* parent)
{
    // The open task stays the destination, since BuildPages ticks the box. The script must be
    // complete and confirmed before the wizard opens, and only the given file is saved again.
    TfrmDataCopy wizard(&openTask, parent);
    wizard.Script().LoadFromFile(scriptFile);
    if (!wizard.Script().IsComplete()) {
        qs::ui::ShowError(texts::kIncompleteScript);
        return;
    }
    if (!AskToContinue(wizard.Script())) return;
    wizard.SetAutoRun(true);
    wizard.SetScriptFiles(scriptFile, "");
    wizard.Prepare();
    if (wizard.StartAutoRun()) wizard.exec();
}

void CarryOverToTask(api::TTask& openTask, const std::string& scriptFile,
                     const std::vector<std::pair<std::string, std::string>>& units, QWidget* parent)
{
    if (units.empty()) {
        qs::ui::ShowError(texts::kNothingToCarry);
        return;
    }
    const std::string own = openTask.RegInfo ? lib::Trim(openTask.RegInfo->UserId) : "";
    // A single unit equal to the task's own trimmed user id needs no question; several units, or a
    // different unit, need confirmation.
    if ((units.size() > 1 || lib::Trim(units.front().first) != own) && !qs::ui::Confirm(texts::kNotOwnLevel))
        return;
    TfrmDataCopy wizard(&openTask, parent);
    scripts::TUpdateScript& script = wizard.Script();
    script.LoadFromFile(scriptFile);
    if (!script.IsComplete()) {
        qs::ui::ShowError(texts::kCarryScriptIncomplete);
        return;
    }
    if (!AskToContinue(script)) return;
    // The script is narrowed to the given units and to the current period copied onto itself, so
    // current period P gives "P\tP".
    script.SingleUnitMode = units.size() == 1 ? 1 : 0;
    script.UserCopyType = 2;
    script.UserPairs = scripts::CarryOverUnitPairs(units);
    script.BbqCopyType = 2;
    script.BbqPairs = openTask.CurrentBbq + "\t" + openTask.CurrentBbq;
    wizard.SetAutoRun(true);
    // With the open task as source, StartAutoRun loads the destination from the script header and
    // copies at once.
    wizard.OpenIsDest().setChecked(false);
    wizard.Prepare();
    if (wizard.StartAutoRun()) wizard.exec();
}

}  // namespace qs::units::ui
