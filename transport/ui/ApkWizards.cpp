/*
 * Builds two wizard dialogs over a shared page notebook. The publish wizard lists the task's
 * non-dynamic analysis reports in a checkable tree, takes a note, a folder and a file name, and
 * writes the package with PublishApk. The load wizard opens a chosen package with TLoadApk, lists
 * the reports it holds and loads the checked ones. Next, Back and cancel are routed by the current
 * page's name. Each wizard ends on a progress page whose "完成" button stays off while TBusy marks
 * the run. The checked report names travel in the header's rpfs as one comma-joined string.
 */
#include "transport/ui/ApkWizards.h"

#include "lib/RtlText.h"
#include "lib/SysInfo.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "transport/Apk.h"
#include "winkit/Dialogs.h"
#include "winkit/ui/FileView.h"
#include "winkit/ui/ProgressWindows.h"
#include "winkit/ui/WizardNotebook.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace qs::transport::ui {

namespace {

// Each report node keeps its name, detail and alias texts under these roles, so SetCaption can
// switch what the node displays without rebuilding the tree.
constexpr int kNameRole = Qt::UserRole;
constexpr int kDetailRole = Qt::UserRole + 1;
constexpr int kAliasRole = Qt::UserRole + 2;

// Puts a comma only between names: {"A","B","C"} gives "A,B,C", and an empty list gives "".
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ",") + n;
    return text;
}

// The tree's "全选" and "全不选" buttons, and its pop-up menu of captions.
void AddTreeControls(const winkit::TNotebookPage& page, TApkReportTree& tree)
{
    // The lambdas hold the tree by reference, so the TApkReportTree must live as long as these
    // buttons and the tree widget; both wizards keep it in a member unique_ptr.
    QObject::connect(page.AddButton("全选"), &QPushButton::clicked, page.page,
                     [&tree] { tree.CheckAll(true); });
    QObject::connect(page.AddButton("全不选"), &QPushButton::clicked, page.page,
                     [&tree] { tree.CheckAll(false); });
    QTreeWidget* widget = tree.Tree();
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [widget, &tree](const QPoint& at) {
        QMenu menu;
        // Menu entry i is cast to TReportCaption value i, so these captions must stay in the
        // enum's order: 0 rcName, 1 rcAlias, 2 rcDetail.
        const char* captions[] = {"报表代号", "报表简称", "详细名称"};
        for (int i = 0; i < 3; ++i)
            QObject::connect(menu.addAction(Q(captions[i])), &QAction::triggered, widget,
                             [&tree, i] { tree.SetCaption(static_cast<TReportCaption>(i)); });
        // exec blocks until the menu closes, so the stack-held menu and its actions live exactly
        // as long as the choice takes.
        menu.exec(widget->viewport()->mapToGlobal(at));
    });
}

// Busy: the finishing button off, the cancel button on, the hourglass; and back at the end.
class TBusy {
public:
    // Sets the shared busy flag that CancelClicked reads, so that while it is set, cancel asks to
    // stop the run instead of closing the dialog.
    TBusy(bool& busy, QPushButton* finish, QPushButton* cancel)
        : m_busy(busy), m_finish(finish), m_cancel(cancel)
    {
        m_busy = true;
        m_finish->setEnabled(false);
        m_cancel->setEnabled(true);
    }
    // Runs on every exit from the enclosing function, so "完成" is enabled again after a success and
    // after a caught error alike.
    ~TBusy()
    {
        m_busy = false;
        m_finish->setEnabled(true);
        m_cancel->setEnabled(false);
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& m_busy;
    QPushButton* m_finish;
    QPushButton* m_cancel;
    // Declared last, so the wait cursor starts before the constructor body and ends only after the
    // destructor body has restored the buttons.
    qs::ui::TWaitCursor m_wait;
};

// The last page: the embedded progress with both bars, "取消" and "完成" (off until the end; it accepts).
void AddProgressPage(winkit::TWizardNotebook& pages, const char* name, const char* header, QDialog& wizard,
                     winkit::TfrmVclProgress2*& progress, QPushButton*& finish, QPushButton*& cancel)
{
    // The cancel kind of page supplies run.cancel, which becomes the wizard's btnCancel; "完成" is
    // the only way this page accepts the dialog.
    const winkit::TNotebookPage run = pages.Add(name, winkit::TWizardNotebook::kCancel);
    run.AddHeader(header);
    progress = new winkit::TfrmVclProgress2(run.page);
    progress->ShowSecondBar(true);
    run.AddRow(progress);
    cancel = run.cancel;
    finish = run.AddButton("完成");
    finish->setEnabled(false);
    QObject::connect(finish, &QPushButton::clicked, &wizard, [&wizard] { wizard.accept(); });
}

}  // namespace

TApkReportTree::TApkReportTree(QTreeWidget* tree) : m_tree(tree) { m_tree->setHeaderHidden(true); }

void TApkReportTree::Clear() { m_tree->clear(); }

void TApkReportTree::Add(const std::string& group, const std::string& name, const std::string& detail,
                         const std::string& alias)
{
    // Finds the group by a linear scan of top-level texts. The first report of a group creates the
    // parent, which is auto-tristate, so checking or unchecking it carries down to its children,
    // and a mix of children shows as partial.
    QTreeWidgetItem* parent = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount() && !parent; ++i)
        if (S(m_tree->topLevelItem(i)->text(0)) == group) parent = m_tree->topLevelItem(i);
    if (!parent) {
        parent = new QTreeWidgetItem(m_tree, {Q(group)});
        parent->setFlags(parent->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        parent->setCheckState(0, Qt::Checked);
        parent->setExpanded(true);
    }
    auto* node = new QTreeWidgetItem(parent);
    node->setData(0, kNameRole, Q(name));
    // Empty texts fall back: an empty detail stores the alias, and an empty alias stores the name.
    // For name "R01", alias "" and detail "", the detail role holds "" and the alias role holds
    // "R01".
    node->setData(0, kDetailRole, Q(detail.empty() ? alias : detail));
    node->setData(0, kAliasRole, Q(alias.empty() ? name : alias));
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
    node->setCheckState(0, Qt::Checked);
    // Re-applies the current caption to every report node, so each Add costs time in proportion to
    // the whole tree.
    SetCaption(m_caption);
}

void TApkReportTree::SetCaption(TReportCaption caption)
{
    m_caption = caption;
    // Any caption that is not rcName or rcDetail reads the alias role. An empty text in the chosen
    // role shows the name instead.
    const int role = caption == rcName ? kNameRole : caption == rcDetail ? kDetailRole : kAliasRole;
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g)
        for (int i = 0; i < m_tree->topLevelItem(g)->childCount(); ++i) {
            QTreeWidgetItem* node = m_tree->topLevelItem(g)->child(i);
            const QString text = node->data(0, role).toString();
            node->setText(0, text.isEmpty() ? node->data(0, kNameRole).toString() : text);
        }
}

void TApkReportTree::CheckAll(bool checked)
{
    // Only the group nodes are set; the children follow through their auto-tristate parents.
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g)
        m_tree->topLevelItem(g)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Every Add creates a child under its group, so having no groups means having no reports.
bool TApkReportTree::Empty() const { return m_tree->topLevelItemCount() == 0; }

std::vector<std::string> TApkReportTree::CheckedNames() const
{
    std::vector<std::string> names;
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g)
        for (int i = 0; i < m_tree->topLevelItem(g)->childCount(); ++i) {
            const QTreeWidgetItem* node = m_tree->topLevelItem(g)->child(i);
            // Only fully checked children count. The name role is returned, whatever caption the
            // node displays.
            if (node->checkState(0) == Qt::Checked) names.push_back(S(node->data(0, kNameRole).toString()));
        }
    return names;
}

// The notebook calls Back, Next and CancelClicked. The report list, the default file name and the
// home folder are filled only after all pages exist, and then the first page is shown.
TfrmPublishAPK::TfrmPublishAPK(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    setWindowTitle(Q("发布分析表"));
    auto* layout = new QVBoxLayout(this);
    m_pages = std::make_unique<winkit::TWizardNotebook>(
        this, [this] { Back(); }, [this] { Next(); }, [this] { CancelClicked(); });
    layout->addWidget(m_pages->Widget());
    using N = winkit::TWizardNotebook;

    const winkit::TNotebookPage select = m_pages->Add("pg_SelectRpf", N::kMoves);
    // The first page has nowhere to go back to.
    select.back->setEnabled(false);
    select.AddHeader("请选择要发布的分析表：");
    reports = std::make_unique<TApkReportTree>(new QTreeWidget(select.page));
    select.AddRow(reports->Tree());
    AddTreeControls(select, *reports);

    const winkit::TNotebookPage note = m_pages->Add("pg_Note", N::kMoves);
    note.AddHeader("请填写发布分析表的说明(可不填)：");
    memNote = new QPlainTextEdit(note.page);
    note.AddRow(memNote);

    const winkit::TNotebookPage dir = m_pages->Add("pg_sltdir", N::kMoves);
    dir.AddHeader("请选择文件的保存路径并命名：");
    dir.AddRow(new QLabel(Q("保存在"), dir.page));
    drives = new winkit::TDrivesComboBox(dir.page);
    btnUp = new QPushButton(Q("上一级目录"), dir.page);
    btnUp->setToolTip(Q("上一级目录"));
    fileView = new winkit::TFileView(dir.page);
    edtName = new QLineEdit(dir.page);
    for (QWidget* w : std::initializer_list<QWidget*>{drives, btnUp, fileView}) dir.AddRow(w);
    dir.AddRow(new QLabel(Q("文件名:"), dir.page));
    dir.AddRow(edtName);
    // A path change in the file view moves the drive box and re-evaluates the up button. A drive
    // change in turn opens that drive's path in the file view.
    fileView->OnPathChange = [this] {
        drives->SetPath(fileView->Path());
        UpdateUp();
    };
    drives->OnChange = [this] { fileView->OpenPath(drives->Path()); };
    connect(btnUp, &QPushButton::clicked, this, [this] { fileView->GoUp(); });
    // Picking an existing file whose extension matches kApkExt under enc::SameText copies its stem
    // into the name field: selecting "D:/out/sales.apk" sets the name to "sales".
    connect(fileView, &QTreeWidget::itemSelectionChanged, this, [this] {
        const std::string file = fileView->CurrentFile();
        const std::filesystem::path path(file);
        if (!file.empty() && fs::FileExists(file) && enc::SameText(path.extension().string(), kApkExt))
            edtName->setText(Q(path.stem().string()));
    });

    AddProgressPage(*m_pages, "pg_progress", "正在发布分析表，请稍等...", *this, progress, btnFinish,
                    btnCancel);

    // The analysis reports that may travel (not the dynamic analyses), under their groups.
    api::TReportInfos& infos = *task.ReportCatalogue;
    // Only analysis reports that are not dynamic analyses are offered, each under its own group.
    for (int i = 0; i < infos.Count(); ++i) {
        const api::TReportInfo& info = infos.Items(i);
        if (info.IsAnalysis() && !info.IsDynamicAnalysis())
            reports->Add(info.Group, info.Name, info.Caption, info.Alias);
    }
    edtName->setText(Q(task.Caption));
    // Must follow the creation of fileView and btnUp, which SetHomeFolder uses.
    SetHomeFolder(lib::GetDesktopDirNoSlash());
    m_pages->Show("pg_SelectRpf");
}

TfrmPublishAPK::~TfrmPublishAPK() = default;

std::string TfrmPublishAPK::PageName() const { return m_pages->Current(); }

void TfrmPublishAPK::SetHomeFolder(const std::string& folder)
{
    m_home = folder;
    fileView->OpenPath(folder);
    UpdateUp();
}

// The up button is off exactly when the view stands in the home folder, so browsing upward cannot
// pass above it.
void TfrmPublishAPK::UpdateUp() { btnUp->setEnabled(!enc::SameText(fileView->Path(), m_home)); }

void TfrmPublishAPK::Next()
{
    const std::string page = PageName();
    if (page == "pg_SelectRpf") {
        if (reports->Empty()) {
            winkit::ShowInfoBox("当前任务中没有可发布的分析表！");
        } else if (reports->CheckedNames().empty()) {
            winkit::ShowInfoBox("请选择待发布的分析表！");
        } else {
            m_pages->Show("pg_Note");
        }
        // If a message kept the wizard on this page, focus goes back to the tree so the user can
        // check reports.
        if (page == PageName()) reports->Tree()->setFocus();
    } else if (page == "pg_Note") {
        m_pages->Show("pg_sltdir");
    } else if (page == "pg_sltdir") {
        // Only an empty path is refused here; Publish itself checks only whether the target file
        // already exists.
        if (fileView->Path().empty()) {
            winkit::ShowInfoBox("请选择保存路径！");
        } else if (lib::Trim(S(edtName->text())).empty()) {
            winkit::ShowInfoBox("请输入文件名！");
        } else {
            Publish();
        }
    }
}

void TfrmPublishAPK::Back()
{
    const std::string page = PageName();
    if (page == "pg_Note") m_pages->Show("pg_SelectRpf");
    if (page == "pg_sltdir") m_pages->Show("pg_Note");
}

void TfrmPublishAPK::Publish()
{
    // The trimmed name goes under the current folder, and any extension it has is replaced: the
    // name " report.v2 " in "C:/x" becomes "C:/x/report" followed by kApkExt.
    const std::string target =
        (std::filesystem::path(fileView->Path()) / std::filesystem::path(lib::Trim(S(edtName->text()))))
            .replace_extension(kApkExt)
            .string();
    // Declining to overwrite returns before the page changes, so the wizard stays on the folder
    // page.
    if (fs::FileExists(target) && !winkit::ConfirmBox("文件：" + target + "\r\n已经存在，是否覆盖?")) return;
    m_pages->Show("pg_progress");
    TApkHeader header;
    header.Note = S(memNote->toPlainText());
    header.rpfs = Joined(reports->CheckedNames());
    // Constructed after the progress page is shown, and held until Publish returns, so the buttons
    // stay locked for the whole packaging step.
    TBusy busy(m_busy, btnFinish, btnCancel);
    try {
        progress->lblState->setText(Q("正在打包文件..."));
        progress->Progress().AddMessage("正在打包文件...");
        PublishApk(m_task, header, target, &progress->Progress(), &progress->Progress2());
        // On success both bars are pushed to their maximum, whatever position the packaging left
        // them at.
        progress->Progress().SetPosition(progress->Progress().GetMax(0), 0);
        progress->Progress2().SetPosition(progress->Progress2().GetMax(0), 0);
        progress->lblState->setText(Q("分析表发布完成。"));
        setWindowTitle(Q("已完成"));
    } catch (const std::exception& e) {
        // After an error the wizard stays on the progress page, and TBusy's destructor then
        // re-enables "完成".
        winkit::ShowExceptionBox(e);
    }
}

void TfrmPublishAPK::CancelClicked()
{
    if (m_busy) {
        // While busy, this only sets the progress window's Cancelled flag, and the running
        // operation has to check that flag to stop; the dialog itself stays open.
        if (winkit::ConfirmBox("正在发布分析表，您是否要取消？？")) progress->Cancelled = true;
        return;
    }
    reject();
}

TFormLoadAnalysis::TFormLoadAnalysis(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    setWindowTitle(Q("装入分析表"));
    auto* layout = new QVBoxLayout(this);
    m_pages = std::make_unique<winkit::TWizardNotebook>(
        this, [this] { Back(); }, [this] { Next(); }, [this] { CancelClicked(); });
    layout->addWidget(m_pages->Widget());
    using N = winkit::TWizardNotebook;

    const winkit::TNotebookPage file = m_pages->Add("file", N::kMoves);
    file.back->setEnabled(false);
    file.AddHeader("请选择待装入的分析表文件包：");
    file.AddRow(new QLabel(Q("请选择分析表文件包："), file.page));
    edtFile = new QLineEdit(file.page);
    edtFile->setReadOnly(true);
    file.AddRow(edtFile);
    auto* browse = new QPushButton(QStringLiteral("..."), file.page);
    file.AddRow(browse);
    file.AddRow(new QLabel(Q("说明："), file.page));
    memInfo = new QPlainTextEdit(file.page);
    memInfo->setReadOnly(true);
    file.AddRow(memInfo);
    // The button is disabled while the package opens, so it cannot be clicked again during the
    // wait.
    connect(browse, &QPushButton::clicked, this, [this, browse] {
        const auto chosen = qs::ui::Port().OpenFileName("装入分析表", S(edtFile->text()),
                                                        {{"分析表文件包(*.APK)", "*.APK;*.apk"}});
        if (!chosen) return;
        browse->setEnabled(false);
        OpenPackage(*chosen);
        browse->setEnabled(true);
    });

    const winkit::TNotebookPage report = m_pages->Add("report", N::kMoves);
    report.AddHeader("请选择待装入的分析表：");
    auto* tabs = new QTabWidget(report.page);
    reports = std::make_unique<TApkReportTree>(new QTreeWidget(tabs));
    tabs->addTab(reports->Tree(), Q("分析表"));
    memNote = new QPlainTextEdit(tabs);
    memNote->setReadOnly(true);
    tabs->addTab(memNote, Q("说明"));
    report.AddRow(tabs);
    AddTreeControls(report, *reports);

    AddProgressPage(*m_pages, "progress", "正在装入分析表，请稍等...", *this, progress, btnFinish, btnCancel);
    m_pages->Show("file");
}

TFormLoadAnalysis::~TFormLoadAnalysis() = default;

std::string TFormLoadAnalysis::PageName() const { return m_pages->Current(); }

void TFormLoadAnalysis::OpenPackage(const std::string& file)
{
    edtFile->setText(Q(file));
    edtFile->setToolTip(Q(file));
    memInfo->clear();
    // Replaces any earlier loader. The progress pointers are attached before Open so that the
    // loader can report into the progress page.
    m_loader = std::make_unique<TLoadApk>(m_task, file);
    m_loader->MessageProgress = &progress->Progress();
    m_loader->BarProgress = &progress->Progress2();
    try {
        qs::ui::TWaitCursor wait;
        m_loader->Open();
        memInfo->setPlainText(Q(ApkInfoText(m_loader->Header, m_loader->Reports)));
    } catch (const std::exception& e) {
        // A failed open leaves no loader, so Next refuses to leave the file page until a package
        // opens.
        m_loader.reset();
        winkit::ShowExceptionBox(e);
    }
}

void TFormLoadAnalysis::Next()
{
    const std::string page = PageName();
    if (page == "file") {
        // Both a shown path and an open loader are required, because a failed open keeps the path
        // text while the loader is gone.
        if (edtFile->text().isEmpty() || !m_loader) {
            winkit::ShowInfoBox("请选择要装入的分析表文件包！");
            return;
        }
        qs::ui::TWaitCursor wait;
        // The tree is rebuilt each time this page is left forward, so all checks return to checked
        // and the tree follows a package that was reopened after going back.
        reports->Clear();
        memNote->setPlainText(Q(m_loader->Header.Note));
        for (const TApkReportInfo& r : m_loader->Reports)
            reports->Add(r.Group, r.Name, r.DetailName, r.Alias);
        m_pages->Show("report");
    } else if (page == "report") {
        if (reports->CheckedNames().empty()) {
            winkit::ShowInfoBox("请选择待装入的分析表！");
            return;
        }
        Load();
    }
}

void TFormLoadAnalysis::Back()
{
    if (PageName() == "report") m_pages->Show("file");
}

void TFormLoadAnalysis::Load()
{
    m_pages->Show("progress");
    TBusy busy(m_busy, btnFinish, btnCancel);
    try {
        // The checked names must be in the header before LoadReports runs.
        m_loader->Header.rpfs = Joined(reports->CheckedNames());
        m_loader->LoadReports();
    } catch (const std::exception& e) {
        // An exception with an empty message ends the load without any box.
        if (!std::string(e.what()).empty()) winkit::ShowExceptionBox(e);
    }
}

void TFormLoadAnalysis::CancelClicked()
{
    if (m_busy) {
        if (winkit::ConfirmBox("正在装入分析表，您是否要取消？？")) progress->Cancelled = true;
        return;
    }
    reject();
}

std::function<void(TfrmPublishAPK&)>& PublishApkRunner()
{
    // Empty by default, so the Show functions fall back to exec(). Whatever is assigned stays in
    // effect for every later call.
    static std::function<void(TfrmPublishAPK&)> runner;
    return runner;
}

std::function<void(TFormLoadAnalysis&)>& LoadAnalysisRunner()
{
    static std::function<void(TFormLoadAnalysis&)> runner;
    return runner;
}

bool ShowPublishApkWizard(api::TTask& task, QWidget* owner)
{
    // Saves the task before the wizard is built, so the package is written from the saved data.
    task.SaveAll();
    TfrmPublishAPK wizard(task, owner);
    if (PublishApkRunner())
        PublishApkRunner()(wizard);
    else
        wizard.exec();
    // Only "完成" accepts the dialog, so cancel or closing the window gives false.
    return wizard.result() == QDialog::Accepted;
}

bool ShowLoadAnalysisWizard(api::TTask& task, QWidget* owner)
{
    TFormLoadAnalysis wizard(task, owner);
    if (LoadAnalysisRunner())
        LoadAnalysisRunner()(wizard);
    else
        wizard.exec();
    return wizard.result() == QDialog::Accepted;
}

}  // namespace qs::transport::ui
