/*
 * Provides two dialogs: the analysis-range editor for a TFilterOption and the list of saved
 * analysis plans. The range editor has five pages (periods, filter, range, unit type,
 * variable-length data) selected from a side list. ReadOptionValues and Load fill the widgets;
 * Values collects them back, and on OK the values are checked before the named filter and the
 * option are updated. Plans are named option snapshots of the task: the range editor can save the
 * current values as a plan or load one back, and the plan list edits each plan's option through
 * the same editor in plan mode. Nested editors run while a TStepAside is held.
 */
#include "analysis/ui/AnalyseOptionDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/FilterManager.h"
#include "analysis/Texts.h"
#include "analysis/ui/FilterDialogs.h"
#include "lib/RtlText.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "platform/ui/qt/StepAside.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

namespace qs::analysis::ui {

namespace {

// The array positions 0–3 become the periodKind button ids, and enableCustom compares those ids
// with bsCustomBBQ and bsFixBBQ.
constexpr const char* kPeriodKinds[] = {"当前报表期", "全部报表期", "选择若干期", "自由设定"};
// Only the display order of the range buttons; each button's id is the stored range value itself.
constexpr int kRangeOrder[] = {brAllBBH, brDirectNodeofRoot, brSelected, brAllsubNodesofCurrentNode,
                               brSubNodesOfCurrentNode};

// A page of radio buttons, one per stored value, shown in the given order with the given captions.
QWidget* RadioPage(QWidget* parent, QButtonGroup*& group,
                   const std::vector<std::pair<int, std::string>>& entries, const char* title)
{
    // group is handed back through the reference; since button ids are the stored values,
    // checkedId() yields the value directly, or -1 when nothing is checked.
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QString::fromUtf8(title), page));
    group = new QButtonGroup(page);
    for (const auto& [id, caption] : entries) {
        auto* button = new QRadioButton(Q(caption), page);
        group->addButton(button, id);
        layout->addWidget(button);
    }
    return page;
}

void Check(QButtonGroup* group, int id)
{
    // An id with no button, such as -1, leaves the group as it was, so the previous choice stays
    // checked.
    if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

// The plan name input: refused while the check gives a message.
std::optional<std::string> AskPlanName(const std::string& caption, const std::string& prompt,
                                       const std::string& initial,
                                       const std::function<std::string(const std::string&)>& refusal)
{
    // onOk runs on each OK press: a non-empty refusal is shown and the input stays open; an empty
    // name is refused only if the check says so, so callers test for it afterwards.
    qs::ui::InputValuesRequest request{caption, {{prompt, initial, false}}, {}, {}};
    request.onOk = [&](const std::vector<std::string>& values) {
        const std::string why = refusal(values.front());
        if (why.empty()) return true;
        qs::ui::ShowError(why);
        return false;
    };
    const auto values = qs::ui::Port().InputValues(request);
    // Cancel gives nullopt; otherwise the single entered value is returned.
    if (!values) return std::nullopt;
    return values->front();
}

}  // namespace

// ---- "分析范围设定" ----

TfrmAnalyseOption::TfrmAnalyseOption(TFilterOption& option, bool planMode, QWidget* parent)
    : QDialog(parent), Plans(*option.Task), m_option(option)
{
    setWindowTitle(Q(texts::kRangeEditorCaption));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The option's report is refreshed before anything reads m_option.Report, such as the
    // condition editor opened from the filter page.
    m_option.UpdateReport();
    // The plans must be loaded before RebuildPlanMenu fills the "引用任务分析模板" submenu at the end of
    // the constructor.
    Plans.Load();
    api::TTask& task = *option.Task;

    pages = new QListWidget(this);
    pages->setIconSize(QSize(32, 32));
    stack = new QStackedWidget(this);

    // Periods.
    auto* periodPage = new QWidget(stack);
    auto* periodLayout = new QGridLayout(periodPage);
    periodKind = new QButtonGroup(periodPage);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(kPeriodKinds[i]), periodPage);
        periodKind->addButton(button, i);
        periodLayout->addWidget(button, i, 0);
    }
    periodList = new QListWidget(periodPage);
    for (const std::string& bbq : task.BbqList) {
        auto* item = new QListWidgetItem(Q(task.BbqToCaption(bbq)), periodList);
        // The period code is kept under Qt::UserRole; Load and Values match periods by this code,
        // not by the caption.
        item->setData(Qt::UserRole, Q(bbq));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    periodLayout->addWidget(periodList, 0, 1, 4, 3);
    const auto setAll = [this](Qt::CheckState state) {
        for (int i = 0; i < periodList->count(); ++i) periodList->item(i)->setCheckState(state);
    };
    auto* all = new QPushButton(QStringLiteral("全选"), periodPage);
    auto* none = new QPushButton(QStringLiteral("全不选"), periodPage);
    connect(all, &QPushButton::clicked, this, [setAll] { setAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [setAll] { setAll(Qt::Unchecked); });
    periodLayout->addWidget(all, 4, 1);
    periodLayout->addWidget(none, 4, 2);
    customKind = new QButtonGroup(periodPage);
    // Ids 0–3 follow these captions, and enableCustom compares them with cbFromtoCurent, cbSpecial
    // and cbFromto.
    const char* customCaptions[] = {"前N期", "常用项目", "从", "历年同期"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(customCaptions[i]), periodPage);
        customKind->addButton(button, i);
        periodLayout->addWidget(button, 5 + i, 0);
    }
    preCount = new QSpinBox(periodPage);
    preCount->setRange(1, 100);
    periodLayout->addWidget(preCount, 5, 1);
    specialBox = new QComboBox(periodPage);
    m_specials = ApplicableSpecialRanges(task);
    for (int kind : m_specials) specialBox->addItem(Q(SpecialBBQCaption(kind)), kind);
    // Index -1 means no special range is chosen, which Values reports as Special -1.
    specialBox->setCurrentIndex(-1);
    // Choosing an entry also checks the matching custom kind; the box is enabled only while that
    // kind is already chosen.
    connect(specialBox, &QComboBox::activated, this, [this](int) { Check(customKind, cbSpecial); });
    periodLayout->addWidget(specialBox, 6, 1);
    fromEdit = new QLineEdit(periodPage);
    toEdit = new QLineEdit(periodPage);
    // Both edits only display periods; the arrow buttons change the offsets and ShowOffsets
    // rewrites the text.
    fromEdit->setReadOnly(true);
    toEdit->setReadOnly(true);
    // The helper captures constructor locals by reference, so it is only called here, while the
    // constructor runs.
    const auto spin = [&](QLineEdit* edit, int column, std::function<void(int)> move) {
        auto* up = new QToolButton(periodPage);
        auto* down = new QToolButton(periodPage);
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        connect(up, &QToolButton::clicked, this, [move] { move(1); });
        connect(down, &QToolButton::clicked, this, [move] { move(-1); });
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(up);
        row->addWidget(down);
        periodLayout->addLayout(row, 7, column);
    };
    spin(fromEdit, 1, [this](int d) { MoveFrom(d); });
    periodLayout->addWidget(new QLabel(Q(texts::kPeriodTo), periodPage), 7, 2);
    spin(toEdit, 3, [this](int d) { MoveTo(d); });
    stack->addWidget(periodPage);
    // Only the custom period kind enables the custom radios, and within it only the chosen kind's
    // input; the period list is enabled only for the fixed-period kind.
    const auto enableCustom = [this] {
        const bool custom = periodKind->checkedId() == bsCustomBBQ;
        const int kind = customKind->checkedId();
        for (QAbstractButton* b : customKind->buttons()) b->setEnabled(custom);
        preCount->setEnabled(custom && kind == cbFromtoCurent);
        specialBox->setEnabled(custom && kind == cbSpecial);
        fromEdit->setEnabled(custom && kind == cbFromto);
        toEdit->setEnabled(custom && kind == cbFromto);
        periodList->setEnabled(periodKind->checkedId() == bsFixBBQ);
    };
    // idClicked is emitted only by user clicks, not by Check during Load, which is why the
    // constructor calls enableCustom itself after loading.
    connect(periodKind, &QButtonGroup::idClicked, this, enableCustom);
    connect(customKind, &QButtonGroup::idClicked, this, enableCustom);

    // Filter.
    auto* filterPage = new QWidget(stack);
    auto* filterLayout = new QGridLayout(filterPage);
    filterName = new QComboBox(filterPage);
    filterName->setEditable(true);
    expression = new QLineEdit(filterPage);
    auto* pick = new QToolButton(filterPage);
    pick->setText(QStringLiteral("..."));
    auto* insert = new QToolButton(filterPage);
    insert->setText(QStringLiteral("+"));
    insert->setToolTip(QStringLiteral("插入过滤条件"));
    auto* manage = new QPushButton(Q(texts::kFilterManagerCaption), filterPage);
    filterLayout->addWidget(filterName, 0, 0, 1, 3);
    filterLayout->addWidget(expression, 1, 0);
    filterLayout->addWidget(pick, 1, 1);
    filterLayout->addWidget(insert, 1, 2);
    filterLayout->addWidget(manage, 2, 0);
    // Picking a known filter name copies its expression into the edit; a name not in the task's
    // filters leaves the expression untouched.
    connect(filterName, &QComboBox::activated, this, [this](int index) {
        const TFilters2& filters = TaskFilters(*m_option.Task);
        const int at = filters.IndexOfName(S(filterName->itemText(index)));
        if (at >= 0) expression->setText(Q(filters.Get(at).zzexp));
    });
    connect(pick, &QToolButton::clicked, this, [this] {
        std::string formula = S(expression->text());
        bool ok = false;
        {
            qs::ui::TStepAside aside(this);
            // The formula is edited in place and copied back only when the editor returns true.
            ok = ConditionEditor()(m_option.Report, "定义查询条件", formula);
        }
        if (ok) expression->setText(Q(formula));
    });
    connect(insert, &QToolButton::clicked, this, [this] {
        std::string condition;
        bool ok = false;
        {
            qs::ui::TStepAside aside(this);
            // The chosen condition replaces the whole expression text.
            ok = ChooseFilters(*m_option.Task, condition, this);
        }
        if (ok) expression->setText(Q(condition));
    });
    connect(manage, &QPushButton::clicked, this, [this] {
        bool ok = false;
        {
            qs::ui::TStepAside aside(this);
            ok = ManageFilters(*m_option.Task, this);
        }
        // After the manager returns true the name list is refilled, and FillFilterNames keeps the
        // text already shown.
        if (ok) FillFilterNames();
    });
    stack->addWidget(filterPage);

    std::vector<std::pair<int, std::string>> ranges;
    for (int id : kRangeOrder) ranges.emplace_back(id, BBhRangeCaption(id));
    stack->addWidget(RadioPage(stack, rangeGroup, ranges, "选择规则"));
    connect(rangeGroup, &QButtonGroup::idClicked, this, [this](int id) { ChooseRange(id); });
    std::vector<std::pair<int, std::string>> btypes, planars;
    // Ids 0–2 are both the stored unit-type and variable-length values and their captions'
    // indexes.
    for (int id = 0; id < 3; ++id) {
        btypes.emplace_back(id, BtypeCaption(id));
        planars.emplace_back(id, PlanarCaption(id));
    }
    stack->addWidget(RadioPage(stack, btypeGroup, btypes, "只对以下类型报表户分析"));
    QWidget* planarPage = RadioPage(stack, planarGroup, planars, "变长表数据选择");
    multiRow = new QCheckBox(QStringLiteral("包含多级合计行"), planarPage);
    planarPage->layout()->addWidget(multiRow);
    stack->addWidget(planarPage);

    QFont bold = pages->font();
    bold.setBold(true);
    bold.setPointSize(9);
    // These rows must stay in the same order as the pages added to the stack, because the current
    // row is used directly as the stack index.
    for (const char* caption : {"报表期设定", "过滤条件", "作用范围", "报表户类型", "变长表数据选择"}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(caption), pages);
        item->setSizeHint(QSize(0, 40));
        item->setFont(bold);
    }
    // The variable-length page is the last one, so removing its list row leaves every other row
    // index aligned with its page; the page itself stays in the stack, unreachable.
    if (!ShowsPlanarPage(option)) delete pages->takeItem(4);
    connect(pages, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);

    planButton = new QPushButton(Q(texts::kPlansCaption), this);
    auto* planMenu = new QMenu(planButton);
    planMenu->addAction(QStringLiteral("保存为任务分析模板"), this, [this] { SaveAsPlan(); });
    m_useMenu = planMenu->addMenu(QStringLiteral("引用任务分析模板"));
    planButton->setMenu(planMenu);
    applyButton = new QPushButton(QStringLiteral("应用到..."), this);
    auto* applyMenu = new QMenu(applyButton);
    QAction* sameGroup = applyMenu->addAction(QStringLiteral("同组分析表"), this, [this] { ApplyTo(0); });
    // "同组分析表" is available only when the option has an owner report.
    sameGroup->setEnabled(option.Owner != nullptr);
    applyMenu->addAction(QStringLiteral("全部分析表"), this, [this] { ApplyTo(1); });
    applyButton->setMenu(applyMenu);
    auto* buttons = new QDialogButtonBox(this);
    // In plan mode both buttons are still created, only hidden, so the code that uses them needs
    // no special case.
    if (planMode) {
        planButton->hide();
        applyButton->hide();
    } else {
        buttons->addButton(planButton, QDialogButtonBox::ActionRole);
        buttons->addButton(applyButton, QDialogButtonBox::ActionRole);
    }
    buttons->addButton(Q(texts::kOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q(texts::kCancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The dialog closes only when TryAccept succeeds; otherwise it stays open with what the
        // user entered.
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(pages);
    top->addWidget(stack, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    // Filter names are filled before Load so that Load's edit text is not cleared, and
    // enableCustom runs after Load so the enabled inputs match the loaded kinds.
    FillFilterNames();
    RebuildPlanMenu();
    Load(ReadOptionValues(option));
    enableCustom();
    pages->setCurrentRow(0);
}

TfrmAnalyseOption::~TfrmAnalyseOption() = default;

void TfrmAnalyseOption::FillFilterNames()
{
    // The edit text is remembered across clear() and put back afterwards, so a typed name survives
    // a refill.
    const QString shown = filterName->currentText();
    filterName->clear();
    const TFilters2& filters = TaskFilters(*m_option.Task);
    for (int i = 0; i < filters.Count(); ++i) filterName->addItem(Q(filters.Get(i).Name));
    filterName->setEditText(shown);
}

void TfrmAnalyseOption::Load(const TAnalyseOptionValues& values)
{
    Check(periodKind, values.PeriodKind);
    for (int i = 0; i < periodList->count(); ++i) {
        QListWidgetItem* item = periodList->item(i);
        const std::string bbq = S(item->data(Qt::UserRole).toString());
        // Stored periods that are not in the task's period list are simply ignored.
        const bool chosen = std::find(values.SelectedPeriods.begin(), values.SelectedPeriods.end(), bbq) !=
                            values.SelectedPeriods.end();
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
    Check(customKind, values.CustomKind);
    preCount->setValue(values.PreCount);
    // A special range that is not applicable to this task gives findData -1, which clears the box.
    specialBox->setCurrentIndex(specialBox->findData(values.Special));
    m_fromBase = values.FromBase;
    m_toBase = values.ToBase;
    m_fromOffset = values.FromOffset;
    m_toOffset = values.ToOffset;
    ShowOffsets();
    filterName->setEditText(Q(values.FilterName));
    expression->setText(Q(values.Expression));
    // Because Check is used and not ChooseRange, the loaded unit type stays as stored.
    Check(rangeGroup, values.Range);  // without the click rule
    Check(btypeGroup, values.Btype);
    Check(planarGroup, values.Planar);
    multiRow->setChecked(values.MultiRow);
}

TAnalyseOptionValues TfrmAnalyseOption::Values() const
{
    TAnalyseOptionValues values;
    values.PeriodKind = periodKind->checkedId();
    for (int i = 0; i < periodList->count(); ++i)
        if (periodList->item(i)->checkState() == Qt::Checked)
            values.SelectedPeriods.push_back(S(periodList->item(i)->data(Qt::UserRole).toString()));
    values.CustomKind = customKind->checkedId();
    values.PreCount = preCount->value();
    // Without a selection the special range is -1, not the data of item 0.
    values.Special = specialBox->currentIndex() < 0 ? -1 : specialBox->currentData().toInt();
    values.FromBase = m_fromBase;
    values.ToBase = m_toBase;
    values.FromOffset = m_fromOffset;
    values.ToOffset = m_toOffset;
    values.FilterName = S(filterName->currentText());
    values.Expression = S(expression->text());
    values.Range = rangeGroup->checkedId();
    values.Btype = btypeGroup->checkedId();
    // Unlike the other groups, an unchecked variable-length group falls back to poSingle instead
    // of -1.
    values.Planar = planarGroup->checkedId() < 0 ? poSingle : planarGroup->checkedId();
    values.MultiRow = multiRow->isChecked();
    return values;
}

void TfrmAnalyseOption::ShowOffsets()
{
    const api::TTask& task = *m_option.Task;
    // Each edit shows the caption of the period reached by moving offset steps from its base
    // period.
    fromEdit->setText(Q(task.BbqToCaption(OffsetPeriod(task, m_fromBase, m_fromOffset))));
    toEdit->setText(Q(task.BbqToCaption(OffsetPeriod(task, m_toBase, m_toOffset))));
}

void TfrmAnalyseOption::MoveFrom(int delta)
{
    // The offset is not bounded here; OffsetPeriod decides which period a given offset reaches.
    m_fromOffset += delta;
    ShowOffsets();
}

void TfrmAnalyseOption::MoveTo(int delta)
{
    m_toOffset += delta;
    ShowOffsets();
}

void TfrmAnalyseOption::ChooseRange(int stored)
{
    Check(rangeGroup, stored);
    // A click on a range may change the unit type, which UnitKindAfterRangeClick derives from the
    // new range and the current type.
    Check(btypeGroup, UnitKindAfterRangeClick(stored, btypeGroup->checkedId()));
}

bool TfrmAnalyseOption::TryAccept()
{
    const TAnalyseOptionValues values = Values();
    // When the check fails, nothing is written and the dialog stays open; the named filter is
    // updated before the values are stored into the option.
    if (!CheckOptionValues(m_option, values)) return false;
    UpdateNamedFilter(m_option, values);
    StoreOptionValues(values, m_option);
    return true;
}

void TfrmAnalyseOption::RebuildPlanMenu()
{
    // Each action captures its plan index, so the menu has to be rebuilt whenever the plan list
    // changes.
    m_useMenu->clear();
    for (int i = 0; i < Plans.Count(); ++i)
        m_useMenu->addAction(Q(Plans.Items(i).Name()), this, [this, i] { UsePlan(i); });
    m_useMenu->setEnabled(Plans.Count() > 0);
}

bool TfrmAnalyseOption::SaveAsPlan()
{
    const auto name =
        AskPlanName(texts::kPlansCaption, texts::kPlanSavePrompt, {}, [this](const std::string& n) {
            // The name is trimmed before comparing, so " A " is refused when a plan named "A"
            // exists.
            const std::string trimmed = lib::Trim(n);
            return Plans.IndexOfName(trimmed) >= 0 ? "\"" + trimmed + "\"" + texts::kPlanSaveExists
                                                   : std::string();
        });
    // Cancel or a blank name saves nothing.
    if (!name || lib::Trim(*name).empty()) return false;
    TAnalysisPlan& plan = Plans.Add();
    plan.Rename(lib::Trim(*name));
    // The plan takes the dialog's current values, not the option's stored ones, and Plans.Save
    // writes the plans at once.
    StoreOptionValues(Values(), plan.Option());
    Plans.Save();
    RebuildPlanMenu();
    return true;
}

void TfrmAnalyseOption::UsePlan(int index)
{
    TAnalysisPlan& plan = Plans.Items(index);
    // After the user confirms, the plan's values only fill the widgets; they reach the option only
    // when OK is pressed.
    if (!qs::ui::Confirm(texts::kPlanUseAsk + ("\"" + plan.Name() + "\"") + texts::kPlanDeleteAsk2)) return;
    Load(ReadOptionValues(plan.Option()));
}

void TfrmAnalyseOption::ApplyTo(int which)
{
    const std::vector<api::TReport*> reports =
        which == 0 ? SameGroupAnalysisReports(m_option) : AllAnalysisReports(*m_option.Task);
    // The current widget values are applied straight away, whether the dialog is then accepted or
    // cancelled.
    ApplyOptionValues(Values(), reports);
    qs::ui::Port().ShowMessage({texts::kOk, texts::kApplyDone, qs::ui::Icon::Information});
}

namespace {

bool RunOptionEditor(TFilterOption& option, bool planMode, QWidget* owner)
{
    // Without a task no dialog is shown and the result is false.
    if (!option.Task) return false;
    TfrmAnalyseOption dialog(option, planMode, owner);
    return RunFilterDialog(dialog) == QDialog::Accepted;
}

}  // namespace

bool EditAnalyseOption(TFilterOption& option, QWidget* owner)
{
    return RunOptionEditor(option, false, owner);
}
bool EditPlanOption(TFilterOption& option, QWidget* owner) { return RunOptionEditor(option, true, owner); }

// ---- "分析模板" ----

TfrmAnalysisPlans::TfrmAnalysisPlans(api::TTask& task, QWidget* parent) : QDialog(parent), Plans(task)
{
    setWindowTitle(Q(texts::kPlansCaption));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // List row i stands for plan i; adding appends to both and deleting removes from both, so the
    // two stay aligned.
    Plans.Load();
    list = new QListWidget(this);
    for (int i = 0; i < Plans.Count(); ++i) list->addItem(Q(Plans.Items(i).Name()));
    auto* side = new QVBoxLayout;
    const auto button = [&](const char* text, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        connect(b, &QPushButton::clicked, this, slot);
        side->addWidget(b);
    };
    button("确定", [this] {
        if (TryAccept()) accept();
    });
    button("取消", [this] { reject(); });
    button("增加", [this] { AddPlan(); });
    button("删除", [this] { DeleteSelected(); });
    button("编辑", [this] { EditSelected(); });
    button("重命名", [this] { RenameSelected(); });
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(side);
}

void TfrmAnalysisPlans::AddPlan()
{
    const auto name =
        AskPlanName(texts::kPlanInputCaption, texts::kPlanInputPrompt, {}, [this](const std::string& n) {
            // Unlike SaveAsPlan, the name is compared and used as typed, without trimming.
            return Plans.IndexOfName(n) >= 0 ? "\"" + n + "\"" + texts::kPlanExists : std::string();
        });
    if (!name || name->empty()) return;
    // The plan is added first so the editor works on its option, and it is removed again when the
    // editor is cancelled.
    TAnalysisPlan& plan = Plans.Add();
    plan.Rename(*name);
    bool ok = false;
    {
        qs::ui::TStepAside aside(this);
        ok = EditPlanOption(plan.Option(), this);
    }
    if (ok) {
        list->addItem(Q(*name));
        list->setCurrentRow(list->count() - 1);
    } else {
        plan.Remove();
    }
}

void TfrmAnalysisPlans::EditSelected()
{
    const int row = list->currentRow();
    if (row < 0) return;
    qs::ui::TStepAside aside(this);
    // The editor's result is ignored; the plan's name, and so its list row, does not change.
    EditPlanOption(Plans.Items(row).Option(), this);
}

void TfrmAnalysisPlans::RenameSelected()
{
    const int row = list->currentRow();
    if (row < 0) return;
    TAnalysisPlan& plan = Plans.Items(row);
    const auto name = AskPlanName(
        texts::kPlanInputCaption, texts::kPlanInputPrompt, plan.Name(), [this, row](const std::string& n) {
            const int at = Plans.IndexOfName(n);
            // The plan's own row is excluded, so keeping the current name is allowed.
            return at >= 0 && at != row ? "\"" + n + "\"" + texts::kPlanExists : std::string();
        });
    if (!name || name->empty()) return;
    plan.Rename(*name);
    list->item(row)->setText(Q(*name));
}

void TfrmAnalysisPlans::DeleteSelected()
{
    const int row = list->currentRow();
    if (row < 0) return;
    TAnalysisPlan& plan = Plans.Items(row);
    if (!qs::ui::Confirm(texts::kPlanDeleteAsk1 + ("\"" + plan.Name() + "\"") + texts::kPlanDeleteAsk2))
        return;
    plan.Remove();
    // The list row is removed together with the plan to keep row and plan indexes aligned.
    delete list->takeItem(row);
}

bool TfrmAnalysisPlans::TryAccept()
{
    // Plans.Save is called only here, when OK is pressed; Cancel closes without calling it.
    Plans.Save();
    return true;
}

bool EditAnalysisPlans(api::TTask& task, QWidget* owner)
{
    TfrmAnalysisPlans dialog(task, owner);
    return RunFilterDialog(dialog) == QDialog::Accepted;
}

}  // namespace qs::analysis::ui
