/*
 * Builds two modal dialogs for the copy relations between the open task and one other task.
 * TfrmDefineCopy is a two-page wizard. Page 0 sets which side the open task is on and the other
 * task's folder, taken from the registry combo or a browsed .prj file. Next loads that task; if a
 * script already exists for the pair, it opens the script editor on a temporary copy and installs
 * the copy only after "完成". Page 1 either opens the editor on an empty temporary file or defines
 * the relation automatically. TfrmunDefineDatacopy lists the task's stored destination and source
 * scripts and deletes one, reloading after each deletion.
 */
#include "units/ui/TaskRelationWindows.h"
#include "platform/ui/qt/StepAside.h"

#include "units/scripts/Texts.h"
#include "units/ui/ScriptEditor.h"

#include "lib/FileUtils.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace qs::units::ui {

namespace texts = scripts::texts;

namespace {

QString RQ(const std::string& s) { return QString::fromStdString(s); }

// Converts to forward slashes and keeps the text before the last slash, e.g. "C:\T\TASK.PRJ" gives
// "C:/T"; with no slash, rfind returns npos and the whole string comes back.
std::string FolderOfFile(const std::string& file)
{
    const std::string f = fs::ToSlashes(file);
    return f.substr(0, f.rfind('/'));
}

// Strips trailing slashes but never shortens below one character, e.g. "C:\T\\" gives "C:/T" and
// "/" stays "/", so SameText comparisons ignore separator style and trailing slashes.
std::string Bare(std::string folder)
{
    folder = fs::ToSlashes(folder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Removes the file when the scope ends, also on failure.
struct TTempFile {
    std::string Name;
    ~TTempFile()
    {
        // The error_code overload keeps the destructor from throwing, e.g. when the file was never
        // written.
        std::error_code ec;
        std::filesystem::remove(Name, ec);
    }
};

}  // namespace

TfrmDefineCopy::TfrmDefineCopy(api::TTask& openTask, QWidget* parent) : QDialog(parent), m_open(openTask)
{
    setWindowTitle(QString::fromUtf8(texts::kRelationCaption));
    // Loaded once; IsRelated reads these scripts for bolding, and this dialog never reloads them.
    m_scripts.Load(m_open.GetTaskPath());
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages);
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(new QLabel(QStringLiteral("请选择源任务和目的任务")));
        l->addWidget(new QLabel(QStringLiteral("系统将复制源任务中的数据到目的任务中")));
        m_openDest = new QRadioButton(QStringLiteral("当前任务为目的任务"));
        m_openSrc = new QRadioButton(QStringLiteral("当前任务为源任务"));
        m_openDest->setChecked(true);
        l->addWidget(m_openDest);
        l->addWidget(m_openSrc);
        auto* row = new QHBoxLayout;
        m_otherLabel = new QLabel(QStringLiteral("　源任务："));
        m_tasks = new QComboBox;
        m_folder = new QLineEdit;
        auto* more = new QPushButton(QStringLiteral("..."));
        row->addWidget(m_otherLabel);
        row->addWidget(m_tasks);
        row->addWidget(m_folder);
        row->addWidget(more);
        l->addLayout(row);
        m_next = new QPushButton(QStringLiteral("下一步"));
        l->addWidget(m_next);
        m_pages->addWidget(page);
        connect(more, &QPushButton::clicked, this, [this] {
            // Only the chosen file's folder is kept, because Next always loads "TASK.PRJ" inside
            // that folder.
            if (auto f = qs::ui::Port().OpenFileName("", "", {{"任务文件", "*.prj"}}))
                m_folder->setText(RQ(FolderOfFile(*f)));
        });
        // m_entries maps combo rows to registry indices, since FillTasks skips the open task's own
        // entry. Index -1 from setCurrentIndex(-1), or a failed lookup, leaves the folder box
        // unchanged.
        connect(m_tasks, &QComboBox::currentIndexChanged, this, [this](int i) {
            api::TTaskEntry entry;
            if (i >= 0 && i < static_cast<int>(m_entries.size()) &&
                api::GetRpTaskRegMgr().GetEntry(m_entries[static_cast<std::size_t>(i)], entry))
                m_folder->setText(RQ(FolderOfFile(entry.FileName)));
        });
        // Switching sides refills the combo, because the label and the bold marks depend on the
        // side.
        for (QRadioButton* r : {m_openDest, m_openSrc})
            connect(r, &QRadioButton::clicked, this, [this] { FillTasks(); });
        connect(m_next, &QPushButton::clicked, this, [this] {
            try {
                Next();
            } catch (const std::exception& e) {
                // An exception with an empty message shows no box.
                if (e.what()[0]) qs::ui::ShowError(e.what());
            }
        });
    }
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(new QLabel(QStringLiteral("请定义数据复制的脚本")));
        l->addWidget(new QLabel(QStringLiteral("系统将按照脚本中的定义将源任务中的数据复制到目的任务中")));
        m_byHand = new QRadioButton(QStringLiteral("人工定义对应关系"));
        m_auto = new QRadioButton(QStringLiteral("让系统自动对应"));
        m_auto->setChecked(true);
        m_byNumber = new QRadioButton(QStringLiteral("按变量表元编号"));
        m_byName = new QRadioButton(QStringLiteral("按变量表元名称"));
        m_byField = new QRadioButton(QStringLiteral("按变量表元字段名"));
        m_byNumber->setChecked(true);
        auto* modes = new QWidget;
        auto* ml = new QVBoxLayout(modes);
        for (QRadioButton* r : {m_byNumber, m_byName, m_byField}) ml->addWidget(r);
        // The three match modes can be chosen only while automatic matching is selected.
        connect(m_auto, &QRadioButton::toggled, modes, &QWidget::setEnabled);
        l->addWidget(m_byHand);
        l->addWidget(m_auto);
        l->addWidget(modes);
        auto* h = new QHBoxLayout;
        m_back = new QPushButton(QStringLiteral("上一步"));
        m_define = new QPushButton(QStringLiteral("定义"));
        h->addWidget(m_back);
        h->addWidget(m_define);
        l->addLayout(h);
        m_pages->addWidget(page);
        connect(m_back, &QPushButton::clicked, this, [this] { m_pages->setCurrentIndex(0); });
        connect(m_define, &QPushButton::clicked, this, [this] {
            try {
                Define();
            } catch (const std::exception& e) {
                if (e.what()[0]) qs::ui::ShowError(e.what());
            }
        });
    }
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FillTasks();
}

TfrmDefineCopy::~TfrmDefineCopy() = default;

int TfrmDefineCopy::Page() const { return m_pages->currentIndex(); }

// When the open task is the destination, a task counts as related if a source script exists for
// its Guid and main version; otherwise a destination script must exist. An unknown index is not
// related.
bool TfrmDefineCopy::IsRelated(int entry) const
{
    api::TTaskEntry e;
    if (!api::GetRpTaskRegMgr().GetEntry(entry, e)) return false;
    return m_openDest->isChecked() ? m_scripts.HasSourceScript(e.Guid, e.MainVersion)
                                   : m_scripts.HasDestScript(e.Guid, e.MainVersion);
}

void TfrmDefineCopy::FillTasks()
{
    m_otherLabel->setText(m_openDest->isChecked() ? QStringLiteral("　源任务：")
                                                  : QStringLiteral("目的任务："));
    m_tasks->clear();
    m_entries.clear();
    api::TRpTaskRegMgr& reg = api::GetRpTaskRegMgr();
    // Only the first entry whose folder equals the open task's folder is skipped; any later
    // duplicates stay in the list.
    bool ownLeft = false;
    for (int i = 0; i < reg.GetCount(); ++i) {
        api::TTaskEntry e;
        reg.GetEntry(i, e);
        if (!ownLeft && enc::SameText(Bare(FolderOfFile(e.FileName)), Bare(m_open.GetTaskPath()))) {
            ownLeft = true;
            continue;
        }
        m_entries.push_back(i);
        m_tasks->addItem(RQ(e.Caption));
        if (IsRelated(i)) {
            QFont f = m_tasks->font();
            f.setBold(true);
            // Bolds the item just added, which is always the last row.
            m_tasks->setItemData(m_tasks->count() - 1, f, Qt::FontRole);
        }
    }
    // Nothing is preselected and the folder is cleared, so Next needs a fresh choice after each
    // refill.
    m_tasks->setCurrentIndex(-1);
    m_folder->clear();
}

void TfrmDefineCopy::Next()
{
    const std::string folder = m_folder->text().toStdString();
    // Checks run in order: empty text, missing folder, then the open task's own folder.
    if (folder.empty()) throw Exception(texts::kNameRelatedTask);
    const std::string resolved = fs::Resolve(Bare(folder));
    if (!fs::FolderExists(resolved)) throw Exception(texts::kTaskMissing);
    if (enc::SameText(Bare(resolved), Bare(m_open.GetTaskPath()))) throw Exception(texts::kSameTasks);
    // The old task is dropped first and the new one is stored only after its file and reports
    // load, so a failed load leaves m_other empty.
    m_other.reset();
    auto other = std::make_unique<api::TTask>();
    other->LoadTaskFileOnly(fs::Resolve(resolved + "/", "TASK.PRJ"));
    other->OpenReports(other->Reports);
    m_other = std::move(other);
    // Page 1 is shown before any editor opens, so it is the page left when no script exists yet.
    m_pages->setCurrentIndex(1);
    const bool openIsDest = m_openDest->isChecked();
    // Existing scripts are found by the other task's Guid and major version; when none exists, the
    // user picks hand or automatic definition on page 1.
    const std::string existing =
        openIsDest ? m_scripts.FindSourceScriptFile(m_other->RegInfo->Guid, m_other->RegInfo->MajorVersion)
                   : m_scripts.FindDestScriptFile(m_other->RegInfo->Guid, m_other->RegInfo->MajorVersion);
    if (existing.empty()) return;
    // The editor works on a copy: the stored scripts change only when it ends with "完成".
    const std::string copy = lib::NewTempFileName(".tmp");
    TTempFile cleanup{copy};
    // The temporary file is removed when cleanup goes out of scope, after the editor and any
    // install.
    lib::WriteFileAtomic(copy, lib::LoadFileToStr(existing));
    qs::ui::TStepAside aside(this);
    bool done = false;
    // Return is called on the failure and cancel paths, before page 0 is shown; a successful edit
    // closes the wizard without it.
    try {
        done = EditInEditor(copy);
    } catch (...) {
        // A failed install leaves the window to the user again, on its first page.
        aside.Return();
        m_pages->setCurrentIndex(0);
        throw;
    }
    if (done) {
        accept();
        return;
    }
    aside.Return();
    m_pages->setCurrentIndex(0);
}

bool TfrmDefineCopy::EditInEditor(const std::string& file)
{
    // Requires a loaded m_other, which is dereferenced; the open-task radio decides which task is
    // the source.
    api::TTask& source = m_openDest->isChecked() ? *m_other : m_open;
    api::TTask& dest = m_openDest->isChecked() ? m_open : *m_other;
    // The editor returns false on cancel, and then nothing is installed.
    if (!EditUpdateScript(source, dest, file, parentWidget())) return false;
    scripts::TTaskScripts::InstallScript(file);
    return true;
}

void TfrmDefineCopy::Define()
{
    // Without a loaded other task, both the hand and automatic branches fall through to accept
    // with nothing defined.
    if (m_byHand->isChecked() && m_other) {
        // No file yet: the editor starts empty.
        const std::string file = lib::NewTempFileName(".tmp");
        TTempFile cleanup{file};
        // The editor's result is ignored: the wizard closes whether the script was saved or not.
        EditInEditor(file);
        accept();
        return;
    }
    if (!m_auto->isChecked() || !m_other) {
        accept();
        return;
    }
    // Match mode: number 0, name 1, field 2; number is the default when neither other button is
    // checked.
    const int mode = m_byName->isChecked() ? 1 : m_byField->isChecked() ? 2 : 0;
    // The arguments are passed as source task, then destination task.
    if (m_openDest->isChecked())
        scripts::DefineRelationAutomatically(*m_other, m_open, mode);
    else
        scripts::DefineRelationAutomatically(m_open, *m_other, mode);
    accept();
}

// ---------------------------------------------------------------------------------------------------

TfrmunDefineDatacopy::TfrmunDefineDatacopy(const std::string& taskPath, QWidget* parent)
    : QDialog(parent), m_taskPath(taskPath)
{
    setWindowTitle(QString::fromUtf8(texts::kRemoveRelationCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("已存在的对应关系：")));
    // Each call adds a three-column list to the layout: first the destination list, then the
    // source list, so they appear in that order.
    const auto list = [&] {
        auto* t = new QTreeWidget;
        t->setHeaderLabels({QStringLiteral("任务"), QStringLiteral("任务目录"), QStringLiteral("主版本")});
        t->setRootIsDecorated(false);
        layout->addWidget(t);
        return t;
    };
    m_dest = list();
    m_source = list();
    auto* h = new QHBoxLayout;
    auto* del = new QPushButton(QStringLiteral("删除"));
    auto* close = new QPushButton(QStringLiteral("关闭"));
    h->addWidget(del);
    h->addWidget(close);
    layout->addLayout(h);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(del, &QPushButton::clicked, this, [this] {
        // Acts on whichever list has keyboard focus; if neither does, the click does nothing.
        if (m_dest->hasFocus())
            DeleteFrom(*m_dest);
        else if (m_source->hasFocus())
            DeleteFrom(*m_source);
    });
    Fill();
}

void TfrmunDefineDatacopy::Fill()
{
    // Reloads from disk on each fill, so list rows line up with the script indices used by
    // DeleteFrom.
    m_scripts.Load(m_taskPath);
    m_dest->clear();
    m_source->clear();
    for (int i = 0; i < m_scripts.DestCount(); ++i) {
        const auto& h = m_scripts.GetDestHeader(i);
        // Rows are added in header order, so top-level row i shows script i.
        new QTreeWidgetItem(m_dest, {RQ(h.DstCaption), RQ(h.DstPath), RQ(h.DstMajorVersion)});
    }
    for (int i = 0; i < m_scripts.SourceCount(); ++i) {
        const auto& h = m_scripts.GetSourceHeader(i);
        new QTreeWidgetItem(m_source, {RQ(h.SrcCaption), RQ(h.SrcPath), RQ(h.SrcMajorVersion)});
    }
}

void TfrmunDefineDatacopy::DeleteFrom(QTreeWidget& list)
{
    QTreeWidgetItem* item = list.currentItem();
    if (!item) return;
    const int row = list.indexOfTopLevelItem(item);
    // A row that is not top-level is rejected before the confirmation is asked.
    if (row < 0 || !qs::ui::Confirm(texts::kConfirmDelete)) return;
    if (&list == m_dest)
        m_scripts.DeleteDestScript(row);
    else
        m_scripts.DeleteSourceScript(row);
    // Refilling after the deletion realigns rows with the shifted script indices.
    Fill();
}

void DefineTaskRelation(api::TTask& openTask, QWidget* parent)
{
    // Runs modally; the result is not used, because installs already happen inside the wizard.
    TfrmDefineCopy window(openTask, parent);
    window.exec();
}

void RemoveTaskRelations(api::TTask& openTask, QWidget* parent)
{
    TfrmunDefineDatacopy window(openTask.GetTaskPath(), parent);
    window.exec();
}

}  // namespace qs::units::ui
