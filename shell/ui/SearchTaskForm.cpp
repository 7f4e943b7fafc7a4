/*
 * Builds the search window: a kind box switches a stack of three pages, each with a result list, a
 * count label and two buttons. Search checks the path, then runs SearchFolder with hooks that show
 * the folder being visited, pump the event loop so Stop, Choose or close can set m_stop, and add
 * each found item as a row. Choosing a row stores its kind and file in m_choice and closes the
 * window. Closing stops the search, commits the typed path to the history and writes the history.
 * SearchTasks runs the window modally, or hands it to the SearchTaskRunner hook, and returns the
 * choice.
 */
#include "shell/ui/SearchTaskForm.h"

#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <vector>

namespace qs::shell::ui {

namespace {

// Column 0 of each row carries the file path and the found state. Choose, DeleteSelected,
// UpdateButtons and the task sort in AddRow read them back.
constexpr int kFileRole = Qt::UserRole;
constexpr int kStateRole = Qt::UserRole + 1;

// Entry k of each array belongs to page k, which is also combo index k and the TSearchKind value
// k. The constructor casts 0..2 to TSearchKind in that order.
constexpr const char* kKindNames[] = {"搜索任务", "搜索任务包", "搜索数据包"};
constexpr const char* kFirstButtons[] = {"打开", "载入报表任务", "接收上报数据"};
constexpr const char* kSecondButtons[] = {"注册", "删除", "删除"};

// The number of titles must match the columns AddRow builds for the same kind: 5 for tasks, 2 for
// task packages, 5 for data packages.
QStringList Headers(TSearchKind kind)
{
    std::vector<const char*> names;
    switch (kind) {
    case TSearchKind::Tasks: names = {"任务", "标题", "状态", "路径", "序号"}; break;
    case TSearchKind::TaskPackages: names = {"任务包", "路径"}; break;
    case TSearchKind::DataPackages: names = {"数据包", "路径", "单位名称", "单位代码", "标题"}; break;
    }
    QStringList list;
    for (const char* name : names) list << Q(name);
    return list;
}

}  // namespace

TSearchTaskForm::TSearchTaskForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("搜索任务"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    KindBox = new QComboBox(this);
    for (const char* name : kKindNames) KindBox->addItem(Q(name));
    PathBox = new QComboBox(this);
    PathBox->setEditable(true);
    PathBox->setMinimumWidth(320);
    // The filter catches FocusOut on the editable part, so leaving the path box commits the typed
    // path through PathEdited.
    PathBox->lineEdit()->installEventFilter(this);
    BrowseButton = new QPushButton(QStringLiteral("..."), this);
    SubfolderCheck = new QCheckBox(QStringLiteral("包含子目录"), this);
    SubfolderCheck->setChecked(true);
    SearchButton = new QPushButton(QStringLiteral("立即搜索"), this);
    StopButton = new QPushButton(QStringLiteral("停止搜索"), this);
    StopButton->setEnabled(false);
    top->addWidget(new QLabel(QStringLiteral("搜索:"), this), 0, 0);
    top->addWidget(KindBox, 0, 1);
    top->addWidget(SearchButton, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("路径:"), this), 1, 0);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(PathBox, 1);
    pathRow->addWidget(BrowseButton);
    top->addLayout(pathRow, 1, 1);
    top->addWidget(StopButton, 1, 2);
    top->addWidget(SubfolderCheck, 2, 1);
    layout->addLayout(top);

    m_pages = new QStackedWidget(this);
    // Each page's lambdas capture its own kind by value, so one handler body serves all three
    // pages.
    for (std::size_t k = 0; k < 3; ++k) {
        const auto kind = static_cast<TSearchKind>(k);
        auto* page = new QWidget(m_pages);
        auto* pageLayout = new QVBoxLayout(page);
        m_labels[k] = new QLabel(page);
        pageLayout->addWidget(m_labels[k]);
        m_lists[k] = new QTreeWidget(page);
        m_lists[k]->setRootIsDecorated(false);
        m_lists[k]->setHeaderLabels(Headers(kind));
        m_lists[k]->setSelectionMode(QAbstractItemView::SingleSelection);
        pageLayout->addWidget(m_lists[k]);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        m_buttons[k][0] = new QPushButton(Q(kFirstButtons[k]), page);
        m_buttons[k][1] = new QPushButton(Q(kSecondButtons[k]), page);
        buttons->addWidget(m_buttons[k][0]);
        buttons->addWidget(m_buttons[k][1]);
        pageLayout->addLayout(buttons);
        m_pages->addWidget(page);
        connect(m_lists[k], &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        connect(m_buttons[k][0], &QPushButton::clicked, this, [this, kind] { Choose(kind); });
        // On the tasks page the second button ("注册") ends like "打开", through Choose. On the
        // package pages it deletes the selected file.
        connect(m_buttons[k][1], &QPushButton::clicked, this, [this, kind] {
            if (kind == TSearchKind::Tasks)
                Choose(kind);
            else
                DeleteSelected(kind);
        });
        connect(m_lists[k], &QTreeWidget::itemDoubleClicked, this, [this, kind] { Choose(kind); });
    }
    layout->addWidget(m_pages, 1);
    auto* bottom = new QHBoxLayout;
    StatusLabel = new QLabel(this);
    bottom->addWidget(StatusLabel, 1);
    Animation = new QProgressBar(this);
    // A range of 0 to 0 makes the bar show a busy animation instead of a percentage.
    Animation->setRange(0, 0);
    Animation->setTextVisible(false);
    Animation->setMaximumWidth(120);
    Animation->hide();
    bottom->addWidget(Animation);
    auto* closeButton = new QPushButton(QStringLiteral("关闭"), this);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);

    // The combo index is used directly as the page index, which relies on the shared 0..2 order.
    connect(KindBox, &QComboBox::currentIndexChanged, m_pages, &QStackedWidget::setCurrentIndex);
    // Every edit raises the flag. PathEdited does nothing unless it is set.
    connect(PathBox, &QComboBox::editTextChanged, this, [this] { m_pathChanged = true; });
    connect(BrowseButton, &QPushButton::clicked, this, [this] {
        if (const auto folder = qs::ui::Port().ChooseFolder("选择搜索路径", S(PathBox->currentText()))) {
            PathBox->setEditText(Q(*folder));
            PathEdited();
        }
    });
    connect(SearchButton, &QPushButton::clicked, this, [this] { Search(); });
    connect(StopButton, &QPushButton::clicked, this, [this] { Stop(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    m_history = ReadSearchHistory();
    for (const std::string& path : m_history) PathBox->addItem(Q(path));
    if (m_history.empty()) PathBox->addItem(QStringLiteral("/"));  // the one root of this file system
    PathBox->setCurrentIndex(0);
    PathBox->setToolTip(PathBox->currentText());
    // Filling the box above can emit editTextChanged, so the flag is cleared here. Otherwise the
    // first focus loss would push the initial path into the history.
    m_pathChanged = false;
    UpdateButtons();
}

TSearchKind TSearchTaskForm::Kind() const { return static_cast<TSearchKind>(KindBox->currentIndex()); }

// Moves the current text into the history through PushSearchPath, then rebuilds the combo items
// from it. The blocker stops clear and addItem from raising m_pathChanged again. The edit text is
// restored last because clear empties it.
void TSearchTaskForm::PathEdited()
{
    if (!m_pathChanged) return;
    m_pathChanged = false;
    const std::string path = S(PathBox->currentText());
    PushSearchPath(m_history, path);
    const QSignalBlocker quiet(PathBox);
    PathBox->clear();
    for (const std::string& entry : m_history) PathBox->addItem(Q(entry));
    PathBox->setEditText(Q(path));
}

// The event is always passed on to QDialog, so the filter only observes FocusOut and never
// swallows it.
bool TSearchTaskForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PathBox->lineEdit() && event->type() == QEvent::FocusOut) PathEdited();
    return QDialog::eventFilter(watched, event);
}

// Columns follow the page's header order. Package rows are appended in the order SearchFolder
// reports them, while task rows are inserted in sorted position.
void TSearchTaskForm::AddRow(TSearchKind kind, const TFoundItem& item)
{
    QTreeWidget* list = List(kind);
    QStringList columns{Q(item.Caption)};
    switch (kind) {
    case TSearchKind::Tasks:
        columns << Q(item.Title) << QString::fromUtf8(item.Active ? "活动任务" : "非活动任务")
                << Q(item.Folder) << QString::number(item.State() + 3);
        break;
    case TSearchKind::TaskPackages: columns << Q(item.Folder); break;
    case TSearchKind::DataPackages:
        columns << Q(item.Folder) << Q(item.UnitName) << Q(item.UnitCode) << Q(item.PackageCaption);
        break;
    }
    auto* row = new QTreeWidgetItem(columns);
    row->setData(0, kFileRole, Q(item.File));
    row->setData(0, kStateRole, item.State());
    if (kind != TSearchKind::Tasks) {
        list->addTopLevelItem(row);
        return;
    }
    // Tasks stay sorted by state, then caption.
    int at = list->topLevelItemCount();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* other = list->topLevelItem(i);
        TFoundItem shown;
        shown.Caption = S(other->text(0));
        shown.Active = other->data(0, kStateRole).toInt() == 0;
        if (FoundTaskBefore(item, shown)) {
            at = i;
            break;
        }
    }
    list->insertTopLevelItem(at, row);
}

// A second call while a search runs returns at once. This matters because KeepGoing pumps events
// during the search.
void TSearchTaskForm::Search()
{
    if (m_searching) return;
    // The typed path is committed first, so a searched path always reaches the history.
    PathEdited();
    const TSearchKind kind = Kind();
    QLabel* label = CountLabel(kind);
    // Only the chosen kind's list is cleared; the other pages keep their earlier results.
    List(kind)->clear();
    const std::string path = S(PathBox->currentText());
    std::error_code error;
    // The error_code overload of is_directory does not throw. An empty path, a missing path or a
    // failed check all end here with a message, and no search runs.
    if (path.empty() || !std::filesystem::is_directory(path, error)) {
        label->setText(QStringLiteral("指定的路径不存在！"));
        qs::ui::MessageBoxRequest request;
        request.caption = "错误";
        request.text = "指定的路径不存在！";
        request.icon = qs::ui::Icon::Error;
        request.topmost = true;
        qs::ui::Port().ShowMessage(request);
        return;
    }
    m_searching = true;
    m_stop = false;
    SearchButton->setEnabled(false);
    StopButton->setEnabled(true);
    Animation->show();
    TSearchHooks hooks;
    // Returning false tells SearchFolder to stop once m_stop is set by Stop, Choose or closeEvent.
    hooks.Visiting = [this](const std::string& folder) {
        StatusLabel->setText(Q("正在搜索目录:" + folder + "*.*,请等待..."));
        return !m_stop;
    };
    hooks.KeepGoing = [this] {
        // The search runs synchronously on this thread, so processEvents is what lets clicks on
        // Stop, a row or Close be handled meanwhile.
        QCoreApplication::processEvents();
        return !m_stop;
    };
    hooks.Found = [this, kind](const TFoundItem& item) { AddRow(kind, item); };
    int count = 0;
    // If SearchFolder throws, the buttons and the busy bar are restored before the exception
    // propagates.
    try {
        count = SearchFolder(path, SubfolderCheck->isChecked(), kind, hooks);
    } catch (...) {
        EndSearch();
        throw;
    }
    EndSearch();
    StatusLabel->clear();
    label->setText(Q(SearchCountText(count, kind)));
    UpdateButtons();
}

void TSearchTaskForm::EndSearch()
{
    m_searching = false;
    SearchButton->setEnabled(true);
    StopButton->setEnabled(false);
    Animation->hide();
}

// Refreshes all three pages. A button needs a current row that is also selected.
void TSearchTaskForm::UpdateButtons()
{
    for (std::size_t k = 0; k < 3; ++k) {
        const QTreeWidgetItem* row = m_lists[k]->currentItem();
        const bool selected = row && row->isSelected();
        m_buttons[k][0]->setEnabled(selected);
        // "注册" only for a task the registry does not hold yet.
        m_buttons[k][1]->setEnabled(selected && (k != 0 || row->data(0, kStateRole).toInt() != 0));
    }
}

// Setting m_stop makes a running search's hooks return false. close then triggers closeEvent,
// which saves the history.
void TSearchTaskForm::Choose(TSearchKind kind)
{
    const QTreeWidgetItem* row = List(kind)->currentItem();
    if (!row) return;
    m_stop = true;
    m_choice = {kind, S(row->data(0, kFileRole).toString())};
    close();
}

// The user must confirm before the file is removed from disk. If the error_code overload of remove
// reports an error, the row stays. Otherwise the QTreeWidgetItem is deleted, which also takes it
// out of the tree.
void TSearchTaskForm::DeleteSelected(TSearchKind kind)
{
    QTreeWidgetItem* row = List(kind)->currentItem();
    if (!row) return;
    qs::ui::MessageBoxRequest request;
    request.caption = "提示";
    request.text = "确实要删除吗？";
    request.icon = qs::ui::Icon::Question;
    request.buttons = qs::ui::Buttons::OkCancel;
    request.topmost = true;
    if (qs::ui::Port().ShowMessage(request) != qs::ui::Answer::Ok) return;
    std::error_code error;
    std::filesystem::remove(S(row->data(0, kFileRole).toString()), error);
    if (error) {
        qs::ui::ShowMessage("错误", "删除失败:" + error.message(), qs::ui::Icon::Error);  // our text
        return;
    }
    delete row;
    UpdateButtons();
}

// PathEdited runs before WriteSearchHistory, so a path still being typed is saved too.
void TSearchTaskForm::closeEvent(QCloseEvent* event)
{
    m_stop = true;
    PathEdited();
    WriteSearchHistory(m_history);
    event->accept();
}

// The function-local static stays empty unless a test assigns it.
std::function<void(TSearchTaskForm&)>& SearchTaskRunner()
{
    static std::function<void(TSearchTaskForm&)> runner;
    return runner;
}

TSearchTaskForm::TChoice SearchTasks(QWidget* parent)
{
    TSearchTaskForm form(parent);
    // With a runner set, it drives the form instead of exec. The choice is read afterwards either
    // way, and its File stays empty if nothing was chosen.
    if (SearchTaskRunner())
        SearchTaskRunner()(form);
    else
        form.exec();
    return form.Choice();
}

}  // namespace qs::shell::ui
