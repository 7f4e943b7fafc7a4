/*
 * Implements the same-unit filtering wizard and its two helper dialogs. TfrmSamebbhFilter steps
 * through the choice of periods, the rule options and the indicator filters. On the progress page
 * it copies the controls into m_option, has a TSameBbhCalcFactory load the periods and find exact
 * and suspected matches, and passes both lists to the Confirm callback. TfrmSameBbhComfirm pages
 * through one result list with a TSameBbhPager: it shows one row per unit from the latest period
 * above and that unit's rows across the periods below, and it lets units be removed.
 * TfrmEditSamebbhFilter adds or edits one filter through CheckFilterInput and StoreFilterInput.
 * Both runner functions show their window without making it modal, run the event loop until it is
 * hidden or closed, read the result and delete the window.
 */
#include "units/ui/SameBbhWizard.h"
#include "platform/ui/qt/StepAside.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "lib/NumberText.h"
#include "lib/ui/VclProgress.h"
#include "platform/base/Error.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/Task.h"
#include "winkit/Dialogs.h"
#include "winkit/ui/Clipboard.h"
#include "winkit/ui/WizardNotebook.h"
#include "workbook/ui/FormulaWizard.h"

namespace qs::units::ui {

using qs::Q;
namespace su = sameunit;

namespace {

constexpr char kWizardCaption[] = "同户集筛选";
constexpr char kNoTaskBook[] = "taskbook不存在！";
constexpr char kTwoPeriods[] = "至少选择2个报表期！";
constexpr char kCancelRunning[] = "正在进行同户运算你确认取消吗?";
constexpr char kRunning[] = "正在进行同户集运算..";
constexpr char kRunDone[] = "运算完成";
constexpr char kConfirmCaption[] = "同户筛选";
constexpr char kExactList[] = "完全同户";
constexpr char kSuspectedList[] = "疑似同户";
constexpr char kUnitsAndPages[] = "共%d户,计%d页";
constexpr char kRemoveAsk[] = "确实要剔除所选的项目?";
constexpr char kEditorCaption[] = "编辑筛选指标";
constexpr char kFormulaCaption[] = "公式计算";

// Inner double quotes as the texts show them.
QString Quoted(const char* before, const char* word, const char* after)
{
    // The word is wrapped in ASCII double quotes between the two parts, giving e.g. 点击"完成"按钮.
    return Q(before) + QChar(u'"') + Q(word) + QChar(u'"') + Q(after);
}

// Every button made here shows a std::exception thrown by its action in an error box instead of
// letting it leave the slot. Other exception types are not caught.
QPushButton* Button(QWidget* parent, QLayout* layout, const char* caption, const std::function<void()>& run)
{
    auto* button = new QPushButton(Q(caption), parent);
    QObject::connect(button, &QPushButton::clicked, parent, [run] {
        try {
            run();
        } catch (const std::exception& e) {
            winkit::ShowExceptionBox(e);
        }
    });
    layout->addWidget(button);
    return button;
}

// Runs the event loop until the window is gone or done says so.
template <class W>
void WaitUntil(const QPointer<W>& window, const std::function<bool()>& done)
{
    while (window && !done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A text filter has no tolerance: showing its 0 would make the editor refuse the filter unchanged.
std::string ToleranceText(const su::TSameBbhFilter& filter)
{
    // A missing or uncompiled current formula counts as numeric ('N'). Only the result types 'I'
    // and 'N' show the tolerance. Example: Tolerance 0.5 with type 'N' shows "0.5"; any other type
    // shows an empty text.
    const char type = filter.Current && filter.Current->IsCompiled() ? filter.Current->ResultType() : 'N';
    return type == 'I' || type == 'N' ? lib::FloatToStrGeneral(filter.Tolerance) : std::string();
}

}  // namespace

// ---- the filter editor ----

TfrmEditSamebbhFilter::TfrmEditSamebbhFilter(api::TReport& report, su::TSameBbhFilters& filters,
                                             su::TSameBbhFilter* editing, QWidget* parent)
    : QDialog(parent),
      m_report(report),
      m_filters(filters),
      m_editing(editing),
      m_name(new QLineEdit(this)),
      m_current(new QLineEdit(this)),
      m_previous(new QLineEdit(this)),
      m_tolerance(new QLineEdit(this))
{
    setWindowTitle(Q(kEditorCaption));
    // The editor is kept above other windows.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto* grid = new QGridLayout(this);
    // Each row puts a label and an edit in columns 0 and 1. The formula rows add a "..." button in
    // column 2 that opens the formula editor for that row's edit.
    const auto row = [&](int r, const char* label, QLineEdit* edit, bool pick) {
        grid->addWidget(new QLabel(Q(label), this), r, 0);
        grid->addWidget(edit, r, 1);
        if (!pick) return;
        auto* button = new QPushButton(QStringLiteral("..."), this);
        connect(button, &QPushButton::clicked, this, [this, edit] { PickFormula(edit); });
        grid->addWidget(button, r, 2);
    };
    row(0, "名    称:", m_name, false);
    row(1, "本期公式:", m_current, true);
    row(2, "上期公式", m_previous, true);
    row(3, "误    差:", m_tolerance, false);
    // The validator lets only digits and dots be typed, so no sign or exponent can be entered.
    m_tolerance->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
    // A null editing pointer means a new filter, and the fields start empty.
    if (editing) {
        m_name->setText(Q(editing->Name));
        if (editing->Current) m_current->setText(Q(editing->Current->Text()));
        if (editing->Previous) m_previous->setText(Q(editing->Previous->Text()));
        m_tolerance->setText(Q(ToleranceText(*editing)));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button(this, buttons, "确定", [this] { OkClicked(); });
    Button(this, buttons, "取消", [this] { reject(); });
    grid->addLayout(buttons, 4, 0, 1, 3);
}

void TfrmEditSamebbhFilter::PickFormula(QLineEdit* edit)
{
    std::string formula = edit->text().toStdString();
    bool accepted = false;
    {
        // The formula editor runs while this window is stepped aside. The edit takes the edited
        // formula only when the editor accepts.
        qs::ui::TStepAside aside(this);
        accepted = workbook::EditFormulaDlg(&m_report, kFormulaCaption, formula, '*');
    }
    if (accepted) edit->setText(Q(formula));
}

void TfrmEditSamebbhFilter::OkClicked()
{
    const su::TFilterInput input{m_name->text().toStdString(), m_current->text().toStdString(),
                                 m_previous->text().toStdString(), m_tolerance->text().toStdString()};
    // A non-empty refusal shows an error box and keeps the editor open; nothing is stored.
    const std::string refusal = su::CheckFilterInput(m_report, m_filters, m_editing, input);
    if (!refusal.empty()) {
        winkit::ShowErrorBox(refusal);
        return;
    }
    // The filter that was written, new or edited, is kept so that Stored() can hand it to the
    // wizard after exec.
    m_stored = &su::StoreFilterInput(m_report, m_filters, m_editing, input);
    accept();
}

// ---- the confirmation ----

TfrmSameBbhComfirm::TfrmSameBbhComfirm(api::TTask& task, const su::TSameBbhOption& option,
                                       su::TSameBbqUsers& exact, su::TSameBbqUsers& suspected, QWidget* parent)
    : QDialog(parent),
      m_task(task),
      m_option(option),
      m_exact(exact),
      m_suspected(suspected),
      m_which(new QComboBox(this)),
      m_upper(new QTreeWidget(this)),
      m_lower(new QTreeWidget(this)),
      m_count(new QLabel(this)),
      m_size(new QSpinBox(this))
{
    setWindowTitle(Q(kConfirmCaption));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_which->addItems({Q(kExactList), Q(kSuspectedList)});
    top->addWidget(m_which);
    top->addWidget(m_count);
    top->addStretch();
    layout->addLayout(top);

    // The columns are number, code and name, then a current and a previous column for each filter,
    // whose headers show the formula text (empty when the formula is absent). Example: two filters
    // give 3 + 4 = 7 columns.
    QStringList upper{Q("序号"), Q("代码"), Q("名称")};
    for (std::size_t f = 0; f < option.Filters.Count(); ++f) {
        const su::TSameBbhFilter& filter = option.Filters[f];
        const auto text = [](const std::unique_ptr<su::TExpression>& e) {
            return e ? e->Text() : std::string();
        };
        upper << Q(filter.Name + "(本期" + text(filter.Current) + ")")
              << Q(filter.Name + "(上期" + text(filter.Previous) + ")");
    }
    // The lower list differs only in its first header, where the period replaces the number.
    QStringList lower = upper;
    lower[0] = Q("报表期");
    // Both lists get the same widths, extended selection and a 复制 context action that copies that
    // list's selected rows.
    for (auto [list, headers] : {std::pair{m_upper, upper}, std::pair{m_lower, lower}}) {
        list->setColumnCount(static_cast<int>(headers.size()));
        list->setHeaderLabels(headers);
        list->setRootIsDecorated(false);
        list->setColumnWidth(0, 100);
        list->setColumnWidth(1, 150);
        for (int c = 2; c < headers.size(); ++c) list->setColumnWidth(c, 200);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* copy = new QAction(Q("复制"), list);
        // list is bound again by value because a structured binding cannot be captured directly
        // before C++20.
        connect(copy, &QAction::triggered, this, [this, list = list] { CopyRows(list); });
        list->addAction(copy);
        layout->addWidget(list, 1);
    }
    // Changing the current row in the upper list refills the lower list for that row's unit.
    connect(m_upper, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) ShowDetails(m_upper->indexOfTopLevelItem(item));
    });

    auto* buttons = new QHBoxLayout;
    Button(this, buttons, "首页", [this] { FirstPage(); });
    Button(this, buttons, "上一页", [this] { PriorPage(); });
    Button(this, buttons, "下一页", [this] { NextPage(); });
    Button(this, buttons, "最后一页", [this] { LastPage(); });
    buttons->addWidget(new QLabel(Q("每页显示"), this));
    // The page-size limits come from the pager. The size is applied only on editingFinished, not
    // on each keystroke.
    m_size->setRange(su::TSameBbhPager::kMinPageSize, su::TSameBbhPager::kMaxPageSize);
    m_size->setValue(su::TSameBbhPager::kDefaultPageSize);
    connect(m_size, &QSpinBox::editingFinished, this, [this] { ApplyPageSize(); });
    buttons->addWidget(m_size);
    buttons->addWidget(new QLabel(Q("条"), this));
    buttons->addStretch();
    Button(this, buttons, "剔除", [this] { RemoveSelected(); });
    // Import sets the flag and then closes. Every other way of closing leaves the flag false,
    // which ConfirmSameBbh reads as no import.
    m_importButton = Button(this, buttons, "导入同户集", [this] {
        m_import = true;
        close();
    });
    Button(this, buttons, "取消", [this] { close(); });
    layout->addLayout(buttons);
    resize(800, 600);

    connect(m_which, &QComboBox::currentIndexChanged, this, [this](int index) { ShowList(index); });
    // The confirmation opens on the suspected list when it has any result unit, otherwise on the
    // exact list. If the combo already sits at that index, no signal fires, so ShowList is called
    // directly; otherwise the index change calls it.
    const int start = su::ResultUnits(suspected) > 0 ? 1 : 0;
    if (m_which->currentIndex() == start)
        ShowList(start);
    else
        m_which->setCurrentIndex(start);
}

// period and unit index into *m_shown. A unit with fewer values than there are filters gets empty
// cells for the missing pairs, so the columns stay aligned with the headers.
QStringList TfrmSameBbhComfirm::Cells(std::size_t period, std::size_t unit, const QString& first) const
{
    const su::TUser& user = (*m_shown)[period].Users[unit];
    QStringList cells{first, Q(user.Code), Q(user.Name)};
    for (std::size_t f = 0; f < m_option.Filters.Count(); ++f) {
        if (f < user.Values.size())
            cells << Q(user.Values[f].Current.AsString()) << Q(user.Values[f].Previous.AsString());
        else
            cells << QString() << QString();
    }
    return cells;
}

void TfrmSameBbhComfirm::ShowList(int which)
{
    // Index 0 selects the exact list and any other index the suspected one. The pager is pointed
    // at that list before the page is drawn.
    m_shown = which == 0 ? &m_exact : &m_suspected;
    m_pager.SetList(m_shown);
    ShowPage();
}

void TfrmSameBbhComfirm::ShowPage()
{
    m_upper->clear();
    m_lower->clear();
    char label[64];
    // The count label is written before the empty check, so an empty list still shows the pager's
    // counts.
    std::snprintf(label, sizeof label, kUnitsAndPages, m_pager.Units(), m_pager.Pages());
    m_count->setText(Q(label));
    if (!m_shown || m_shown->empty()) return;
    // Upper rows take each unit's values from the last period entry. The visible number is
    // 1-based, and the 0-based unit index goes into the user role.
    const std::size_t latest = m_shown->size() - 1;
    for (std::size_t unit : m_pager.PageUnits()) {
        auto* item = new QTreeWidgetItem(m_upper, Cells(latest, unit, QString::number(unit + 1)));
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(unit));
    }
    // Making the first row current fires currentItemChanged, which fills the lower list.
    if (m_upper->topLevelItemCount() > 0) m_upper->setCurrentItem(m_upper->topLevelItem(0));
}

void TfrmSameBbhComfirm::ShowDetails(int row)
{
    m_lower->clear();
    QTreeWidgetItem* item = m_upper->topLevelItem(row);
    if (!item || !m_shown) return;
    const auto unit = static_cast<std::size_t>(item->data(0, Qt::UserRole).toULongLong());
    // Walks the periods from the last to the first, so the newest is listed first. A period whose
    // user list is too short for this unit is skipped.
    for (std::size_t p = m_shown->size(); p-- > 0;) {
        if (unit >= (*m_shown)[p].Users.size()) continue;
        new QTreeWidgetItem(m_lower, Cells(p, unit, Q(m_task.BbqToCaption((*m_shown)[p].Period))));
    }
}

// Each pager move reports whether the page changed; no change means no redraw.
void TfrmSameBbhComfirm::MoveDone(bool changed)
{
    if (changed) ShowPage();
}

void TfrmSameBbhComfirm::FirstPage() { MoveDone(m_pager.FirstPage()); }
void TfrmSameBbhComfirm::NextPage() { MoveDone(m_pager.NextPage()); }
void TfrmSameBbhComfirm::PriorPage() { MoveDone(m_pager.PriorPage()); }
void TfrmSameBbhComfirm::LastPage() { MoveDone(m_pager.LastPage()); }

void TfrmSameBbhComfirm::ApplyPageSize()
{
    // A size the pager does not accept leaves the page as it is.
    if (!m_pager.SetPageSize(m_size->value())) return;
    m_pager.Revalidate();
    ShowPage();
}

void TfrmSameBbhComfirm::RemoveSelected()
{
    const QList<QTreeWidgetItem*> selected = m_upper->selectedItems();
    if (selected.isEmpty() || !m_shown) return;
    if (!winkit::ConfirmBox(kRemoveAsk)) return;
    std::vector<std::size_t> units;
    // The indices come from the user role, so they are positions in the whole list, not rows of
    // the page.
    for (QTreeWidgetItem* item : selected) units.push_back(item->data(0, Qt::UserRole).toULongLong());
    su::RemoveResultUnits(*m_shown, units);
    // The page from the same first unit (the units after the removed ones moved up into it); an emptied
    // last page falls back a page.
    m_pager.Revalidate();
    ShowPage();
}

// Copies the selected rows in display order: cells are joined by tabs and rows by newlines.
// Example: two selected rows a,b,c and d,e,f give "a\tb\tc\nd\te\tf". Without a selection nothing
// is copied.
void TfrmSameBbhComfirm::CopyRows(QTreeWidget* list)
{
    QStringList lines;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        if (!item->isSelected()) continue;
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) cells << item->text(c);
        lines << cells.join(QChar(u'\t'));
    }
    if (lines.isEmpty()) return;
    winkit::Clipboard().SetAsText(lines.join(QChar(u'\n')).toStdString());
}

bool ConfirmSameBbh(api::TTask& task, const su::TSameBbhOption& option, su::TSameBbqUsers& exact,
                    su::TSameBbqUsers& suspected)
{
    // The window is shown without making it modal. If it is deleted meanwhile, the QPointer
    // becomes null, which ends the wait and counts as no import.
    QPointer<TfrmSameBbhComfirm> form = new TfrmSameBbhComfirm(task, option, exact, suspected);
    form->show();
    WaitUntil(form, [&] { return !form->isVisible(); });
    const bool import = form && form->Import();
    delete form.data();
    return import;
}

// ---- the wizard ----

TfrmSamebbhFilter::TfrmSamebbhFilter(api::TTask* task, std::string sameUnitDataset, std::string linkedDataset,
                                     TSameBbhWizardHooks hooks)
    : m_task(task),
      m_sameName(std::move(sameUnitDataset)),
      m_linkedName(std::move(linkedDataset)),
      m_hooks(std::move(hooks))
{
    setWindowTitle(Q(kWizardCaption));
    auto* layout = new QVBoxLayout(this);
    // The notebook's back, next and cancel buttons lead to Back, Next and CancelClicked.
    m_pages = std::make_unique<winkit::TWizardNotebook>(
        this, [this] { Back(); }, [this] { Next(); }, [this] { CancelClicked(); });
    layout->addWidget(m_pages->Widget());
    using N = winkit::TWizardNotebook;
    // Relabels the back and cancel buttons on each page that has them.
    const auto named = [](const winkit::TNotebookPage& p) {
        if (p.back) p.back->setText(Q("上一步(&P) >"));
        if (p.cancel) p.cancel->setText(Q("取消(&C)"));
    };

    const winkit::TNotebookPage periods = m_pages->Add("PG_DATA", N::kNext | N::kCancel);
    named(periods);
    periods.AddHeader("请选择同户筛选的报表期");
    periods.AddHeader("同户选项");
    auto* group = new QGroupBox(Q("选项"), periods.page);
    auto* groupLayout = new QVBoxLayout(group);
    m_dataset = new QComboBox(group);
    m_periods = new QListWidget(group);
    groupLayout->addWidget(m_dataset);
    groupLayout->addWidget(m_periods);
    auto* tickRow = new QHBoxLayout;
    Button(group, tickRow, "全选", [this] { SetAllPeriods(true); });
    Button(group, tickRow, "全不选", [this] { SetAllPeriods(false); });
    tickRow->addStretch();
    groupLayout->addLayout(tickRow);
    periods.AddRow(group);

    const winkit::TNotebookPage option = m_pages->Add("PG_OPTION", N::kMoves);
    named(option);
    option.AddRow(new QLabel(Quoted("请选择用哪些规则识别同户数据,点击", "下一步", "继续定义高级筛选规则"),
                             option.page));
    option.AddHeader("同户选项");
    m_exact = new QCheckBox(Q("代码完全相同"), option.page);
    m_byLegal = new QCheckBox(Q("法人码相同 企业所在地码不同"), option.page);
    m_byName = new QCheckBox(Q("企业名称完全相同"), option.page);
    auto* scopeRow = new QWidget(option.page);
    auto* scopeLayout = new QHBoxLayout(scopeRow);
    scopeLayout->addWidget(new QLabel(Q("同户范围:"), scopeRow));
    m_scope = new QComboBox(scopeRow);
    m_scope->addItems({Q("全部"), Q("省级"), Q("市级")});
    scopeLayout->addWidget(m_scope);
    scopeLayout->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{m_exact, m_byLegal, scopeRow, m_byName})
        option.AddRow(w);
    // The scope applies only with the legal-code rule. Turning that rule off disables the scope
    // and resets it to the first entry.
    connect(m_byLegal, &QCheckBox::toggled, this, [this](bool on) {
        m_scope->setEnabled(on);
        if (!on) m_scope->setCurrentIndex(0);
    });

    const winkit::TNotebookPage advanced = m_pages->Add("PG_OPTIONADV", N::kMoves);
    named(advanced);
    advanced.AddHeader("请定义指标筛选选项,点击\"下一步\"开始筛选");
    advanced.AddHeader("同户高级选项");
    auto* filterGroup = new QGroupBox(Q("指标选项"), advanced.page);
    auto* filterLayout = new QVBoxLayout(filterGroup);
    m_filters = new QTreeWidget(filterGroup);
    m_filters->setRootIsDecorated(false);
    m_filters->setHeaderLabels({Q("名称"), Q("本期公式"), Q("上期公式"), Q("误差")});
    connect(m_filters, &QTreeWidget::itemDoubleClicked, this, [this] { EditFilter(); });
    filterLayout->addWidget(m_filters);
    auto* filterButtons = new QHBoxLayout;
    Button(filterGroup, filterButtons, "新增", [this] { AddFilter(); });
    Button(filterGroup, filterButtons, "修改", [this] { EditFilter(); });
    Button(filterGroup, filterButtons, "删除", [this] { DeleteFilter(); });
    filterButtons->addStretch();
    filterLayout->addLayout(filterButtons);
    advanced.AddRow(filterGroup);

    const winkit::TNotebookPage progress = m_pages->Add("PG_PROGRESS", N::kCancel);
    named(progress);
    m_heading = new QLabel(Q(kRunning), progress.page);
    progress.AddRow(m_heading);
    m_progress = new lib::TVCLProgress(progress.page);
    progress.AddRow(m_progress);
    m_clickFinish = new QLabel(Quoted("点击", "完成", "按钮"), progress.page);
    m_clickFinish->hide();
    progress.AddRow(m_clickFinish);
    m_finish = progress.AddButton("完成");
    connect(m_finish, &QPushButton::clicked, this, [this] { close(); });

    // Confirm and EditOne are replaceable callbacks; these defaults show the confirmation window
    // and the filter editor.
    Confirm = [this](const su::TSameBbhOption& o, su::TSameBbqUsers& exact, su::TSameBbqUsers& suspected) {
        return ConfirmSameBbh(*m_task, o, exact, suspected);
    };
    // Returns null when the task has no XXB report or when the editor is cancelled; otherwise it
    // returns the filter the editor stored in m_option.Filters.
    EditOne = [this](su::TSameBbhFilter* editing) -> su::TSameBbhFilter* {
        api::TReport* xxb = m_task->GetXxbReport();
        if (!xxb) return nullptr;
        TfrmEditSamebbhFilter editor(*xxb, m_option.Filters, editing, this);
        qs::ui::TStepAside aside(this);
        return editor.exec() == QDialog::Accepted ? editor.Stored() : nullptr;
    };
    resize(560, 440);
}

TfrmSamebbhFilter::~TfrmSamebbhFilter() = default;

void TfrmSamebbhFilter::Init()
{
    // Without a task the wizard cannot start; RunSameBbhFilter then deletes the window and
    // rethrows.
    if (!m_task) throw Exception(kNoTaskBook);
    // The linked dataset is switched to before the factory is created.
    if (m_hooks.SwitchDataset) m_hooks.SwitchDataset(m_linkedName);
    m_factory = std::make_unique<su::TSameBbhCalcFactory>(*m_task, m_option, m_progress);
    m_finish->setEnabled(false);
    m_pages->Show("PG_DATA");

    // The dataset box holds only the linked dataset and cannot be changed.
    m_dataset->clear();
    m_dataset->addItem(Q(m_linkedName));
    m_dataset->setCurrentIndex(0);
    m_dataset->setEnabled(false);

    m_periods->clear();
    // Every period of the task is listed and ticked. Its code is kept in the user role for
    // StartSearch, while the caption is only for display.
    for (const std::string& bbq : m_task->BbqList) {
        auto* item = new QListWidgetItem(Q(m_task->BbqToCaption(bbq)), m_periods);
        item->setData(Qt::UserRole, Q(bbq));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }

    // The exact-code rule is always on and cannot be changed.
    m_exact->setChecked(true);
    m_exact->setEnabled(false);
    m_byName->setChecked(m_option.ByName);
    m_byLegal->setChecked(m_option.ByLegalCode);
    m_scope->setEnabled(m_option.ByLegalCode);
    // A stored Scope of 0, 2 or 4 maps to combo index 0, 1 or 2 by halving, capped at 2. Example:
    // Scope 4 gives index 2 (市级), and Scope 6 also gives 2. Without the legal-code rule the index
    // is 0.
    m_scope->setCurrentIndex(m_option.ByLegalCode ? std::min(2, m_option.Scope / 2) : 0);

    // One empty row is created per filter, and FillFilterRow fills it from the filter at the same
    // index.
    m_filters->clear();
    for (std::size_t f = 0; f < m_option.Filters.Count(); ++f) {
        new QTreeWidgetItem(m_filters);
        FillFilterRow(static_cast<int>(f));
    }
}

std::string TfrmSamebbhFilter::Page() const { return m_pages->Current(); }

void TfrmSamebbhFilter::SetAllPeriods(bool ticked)
{
    for (int i = 0; i < m_periods->count(); ++i)
        m_periods->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TfrmSamebbhFilter::Next()
{
    const std::string page = Page();
    if (page == "PG_DATA") {
        int ticked = 0;
        for (int i = 0; i < m_periods->count(); ++i)
            ticked += m_periods->item(i)->checkState() == Qt::Checked;
        // At least two ticked periods are needed; with fewer, the wizard stays on the period page.
        if (ticked < 2) {
            winkit::ShowErrorBox(kTwoPeriods);
            return;
        }
        m_pages->Show("PG_OPTION");
    } else if (page == "PG_OPTION") {
        m_pages->Show("PG_OPTIONADV");
    } else if (page == "PG_OPTIONADV") {
        // The progress page is shown before the search step starts.
        m_pages->Show("PG_PROGRESS");
        winkit::RunWizardStep([this] { StartSearch(); }, [this] { close(); });
    }
}

void TfrmSamebbhFilter::Back()
{
    // Back acts only on the two option pages; on the other pages it does nothing.
    const std::string page = Page();
    if (page == "PG_OPTION") m_pages->Show("PG_DATA");
    if (page == "PG_OPTIONADV") m_pages->Show("PG_OPTION");
}

void TfrmSamebbhFilter::StartSearch()
{
    m_running = true;
    m_option.Dataset = m_dataset->currentText().toStdString();
    m_option.Periods.clear();
    // The ticked periods are taken by their codes and sorted, so their order does not depend on
    // the list.
    for (int i = 0; i < m_periods->count(); ++i)
        if (m_periods->item(i)->checkState() == Qt::Checked)
            m_option.Periods.push_back(m_periods->item(i)->data(Qt::UserRole).toString().toStdString());
    std::sort(m_option.Periods.begin(), m_option.Periods.end());
    m_option.Exact = true;
    m_option.ByLegalCode = m_byLegal->isChecked();
    m_option.ByName = m_byName->isChecked();
    // The combo index is stored doubled (0, 2 or 4). It is written only when the legal-code rule
    // is on, so otherwise the earlier value stays in m_option.
    if (m_option.ByLegalCode) m_option.Scope = m_scope->currentIndex() * 2;

    // The periods are loaded before the search; the factory was given m_progress in Init.
    m_factory->LoadPeriods();
    m_factory->Find();
    bool import = false;
    {
        // The wizard steps aside while the confirmation runs. Refusing the import closes the
        // wizard with nothing imported.
        qs::ui::TStepAside aside(this);
        import = Confirm(m_option, m_factory->Exact(), m_factory->Suspected());
    }
    if (!import) {
        close();
        return;
    }
    // After the import, the finish button and its hint appear. Then the same-unit dataset is
    // switched to and the task data refreshed, each only when its hook is set.
    m_factory->ImportResults(m_sameName);
    m_imported = true;
    m_finish->setEnabled(true);
    m_heading->setText(Q(kRunDone));
    m_clickFinish->show();
    if (m_hooks.SwitchDataset) m_hooks.SwitchDataset(m_sameName);
    if (m_hooks.RefreshTaskData) m_hooks.RefreshTaskData();
}

void TfrmSamebbhFilter::CancelClicked()
{
    // While a search is running, cancelling needs confirmation and tells the progress object to
    // stop before the window closes.
    if (m_running) {
        if (!winkit::ConfirmBox(kCancelRunning)) return;
        m_progress->Cancelled();
    }
    close();
}

void TfrmSamebbhFilter::closeEvent(QCloseEvent* event)
{
    // Every close, however it is triggered, sets m_done, which ends the wait in RunSameBbhFilter.
    m_done = true;
    QDialog::closeEvent(event);
}

void TfrmSamebbhFilter::FillFilterRow(int row)
{
    QTreeWidgetItem* item = m_filters->topLevelItem(row);
    // Rows without a matching filter are ignored. The row shows the name, the formulas (empty when
    // absent) and the tolerance text.
    if (!item || static_cast<std::size_t>(row) >= m_option.Filters.Count()) return;
    const su::TSameBbhFilter& filter = m_option.Filters[static_cast<std::size_t>(row)];
    item->setText(0, Q(filter.Name));
    item->setText(1, filter.Current ? Q(filter.Current->Text()) : QString());
    item->setText(2, filter.Previous ? Q(filter.Previous->Text()) : QString());
    item->setText(3, Q(ToleranceText(filter)));
}

void TfrmSamebbhFilter::AddFilter()
{
    // A cancelled editor adds no row. The new row is appended and filled from the filter at its
    // index.
    if (!EditOne(nullptr)) return;
    auto* item = new QTreeWidgetItem(m_filters);
    FillFilterRow(m_filters->indexOfTopLevelItem(item));
    m_filters->setCurrentItem(item);
}

void TfrmSamebbhFilter::EditFilter()
{
    // With no current row the index is -1, and nothing happens.
    const int row = m_filters->indexOfTopLevelItem(m_filters->currentItem());
    if (row < 0 || static_cast<std::size_t>(row) >= m_option.Filters.Count()) return;
    if (EditOne(&m_option.Filters[static_cast<std::size_t>(row)])) FillFilterRow(row);
}

void TfrmSamebbhFilter::DeleteFilter()
{
    const int row = m_filters->indexOfTopLevelItem(m_filters->currentItem());
    if (row < 0 || static_cast<std::size_t>(row) >= m_option.Filters.Count()) return;
    // The filter and its row are removed at the same index, which keeps the rows aligned with
    // m_option.Filters.
    m_option.Filters.Delete(static_cast<std::size_t>(row));
    delete m_filters->takeTopLevelItem(row);
}

bool RunSameBbhFilter(api::TTask* task, const std::string& sameUnitDataset, const std::string& linkedDataset,
                      const TSameBbhWizardHooks& hooks)
{
    QPointer<TfrmSamebbhFilter> form = new TfrmSamebbhFilter(task, sameUnitDataset, linkedDataset, hooks);
    // When Init throws, the window, which was never shown, is deleted and the error is rethrown.
    try {
        form->Init();
    } catch (...) {
        delete form.data();
        throw;
    }
    form->show();
    // Waits until the window is closed or deleted. Imported is read only while the window still
    // exists; a deleted window counts as no import.
    WaitUntil(form, [&] { return form->Done(); });
    const bool imported = form && form->Imported();
    delete form.data();
    return imported;
}

}  // namespace qs::units::ui
