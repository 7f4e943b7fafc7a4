/*
 * Runs a two-page dialog on a QStackedWidget that narrows an audit to chosen items. Page 1 edits a
 * copy of the run record. Next reads it through ReadPage1, asks CollectAuditChoices for the
 * matching reports and rows, and fills the tree with one node per report and one child per row.
 * Start gathers the ticked rows into TAudits, keeps the page-1 record in m_option, hands the items
 * to SelectAuditChoices and accepts. m_offered and the tree's top-level nodes correspond by index,
 * which Ticked depends on.
 */
#include "audit/ui/DetailedAuditDialog.h"

#include "audit/Texts.h"
#include "audit/ui/UiCommon.h"
#include "lib/AuditItem.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace qs::audit::ui {

namespace {

QString Caption(const char* text) { return QString::fromUtf8(text); }

// Each item's row number is kept under this role so that Ticked can read it back.
constexpr int kRowRole = Qt::UserRole;

}  // namespace

TfrmGEtCheckOption::TfrmGEtCheckOption(const shell::TAuditRunOption& option, api::TTask& task,
                                       api::TReport* active, QWidget* parent)
    : QDialog(parent), m_option(option), m_task(task), m_active(active)
{
    setWindowTitle(Caption(texts::kDetailedAuditCaption));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    // Page 1: levels, scope and units.
    auto* first = new QWidget(m_pages);
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->addWidget(new QLabel(Caption(texts::kDetailedAuditPage1Title), first));
    firstLayout->addWidget(new QLabel(Caption(texts::kDetailedAuditPage1Hint), first));
    auto* levels = new QGroupBox(Caption(texts::kAuditLevelsGroup), first);
    auto* levelsRow = new QHBoxLayout(levels);
    m_levels = new QRadioButton(Caption(texts::kAuditLevelsFrom), levels);
    m_levelBox = new QSpinBox(levels);
    // The range 1 to 5 matches the levels that Load and ReadPage1 look at.
    m_levelBox->setRange(1, 5);
    m_plausibility = new QRadioButton(Caption(texts::kPlausibilityAudit), levels);
    levelsRow->addWidget(m_levels);
    levelsRow->addWidget(m_levelBox);
    levelsRow->addWidget(new QLabel(Caption(texts::kAuditLevelsTo), levels));
    levelsRow->addWidget(m_plausibility);
    auto* scope = new QGroupBox(Caption(texts::kAuditScopeGroup), first);
    auto* scopeRow = new QHBoxLayout(scope);
    m_inner = new QCheckBox(Caption(texts::kInnerAudit), scope);
    m_inter = new QCheckBox(Caption(texts::kInterAudit), scope);
    m_current = new QRadioButton(Caption(texts::kCurrentReport), scope);
    m_wholeSet = new QRadioButton(Caption(texts::kWholeSet), scope);
    for (QWidget* w : std::initializer_list<QWidget*>{m_inner, m_inter, m_current, m_wholeSet})
        scopeRow->addWidget(w);
    auto* units = new QGroupBox(Caption(texts::kUnitsGroup), first);
    auto* unitsRow = new QHBoxLayout(units);
    m_allUnits = new QRadioButton(Caption(texts::kAllUnits), units);
    m_selectedUnits = new QRadioButton(Caption(texts::kSelectedUnits), units);
    unitsRow->addWidget(m_allUnits);
    unitsRow->addWidget(m_selectedUnits);
    firstLayout->addWidget(levels);
    firstLayout->addWidget(scope);
    firstLayout->addWidget(units);
    auto* next = new QPushButton(Caption(texts::kNextPage), first);
    firstLayout->addWidget(next, 0, Qt::AlignRight);
    m_pages->addWidget(first);
    // Each pair of radio buttons is a group of its own.
    using TPair = std::pair<QRadioButton*, QRadioButton*>;
    for (const auto& [a, b] : std::initializer_list<TPair>{
             {m_levels, m_plausibility}, {m_current, m_wholeSet}, {m_allUnits, m_selectedUnits}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(a);
        group->addButton(b);
    }

    // Page 2: the items.
    auto* second = new QWidget(m_pages);
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->addWidget(new QLabel(Caption(texts::kDetailedAuditPage2Title), second));
    secondLayout->addWidget(new QLabel(Caption(texts::kDetailedAuditPage2Hint), second));
    m_tree = new QTreeWidget(second);
    m_tree->setHeaderHidden(true);
    secondLayout->addWidget(m_tree, 1);
    auto* buttons = new QHBoxLayout;
    auto* start = new QPushButton(Caption(texts::kStart), second);
    auto* back = new QPushButton(Caption(texts::kPreviousPage), second);
    auto* all = new QPushButton(Caption(texts::kCheckAll), second);
    auto* none = new QPushButton(Caption(texts::kCheckNone), second);
    for (QPushButton* b : {start, back, all, none}) buttons->addWidget(b);
    secondLayout->addLayout(buttons);
    m_pages->addWidget(second);

    auto* cancel = new QPushButton(Caption(texts::kCancel), this);
    layout->addWidget(cancel, 0, Qt::AlignRight);

    // Next and Start can throw, so they run inside Guarded; Back and the tick buttons cannot.
    connect(next, &QPushButton::clicked, this, [this] { Guarded([this] { Next(); }); });
    connect(start, &QPushButton::clicked, this, [this] { Guarded([this] { Start(); }); });
    connect(back, &QPushButton::clicked, this, [this] { Back(); });
    connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only these four buttons change what ApplyEnabling sets, so the unit buttons are left out.
    for (QRadioButton* b : {m_current, m_wholeSet, m_levels, m_plausibility})
        connect(b, &QRadioButton::clicked, this, [this] { ApplyEnabling(); });
    // Load comes after the connections, but setChecked emits no clicked signal, so Load calls
    // ApplyEnabling itself.
    Load(option);
}

// This gives 1 for the options page and 2 for the items page.
int TfrmGEtCheckOption::Page() const { return m_pages->currentIndex() + 1; }

void TfrmGEtCheckOption::Load(const shell::TAuditRunOption& option)
{
    m_current->setChecked(option.OnlyCurrent);
    m_wholeSet->setChecked(!option.OnlyCurrent);
    m_inner->setChecked(option.Inner);
    m_inter->setChecked(option.Inter);
    std::bitset<256> onlyZero;
    onlyZero.set(0);
    // Plausibility means exactly level 0 and nothing else, so a record with levels {0, 1} shows as
    // a level audit.
    const bool plausibility = option.Levels == onlyZero;
    m_plausibility->setChecked(plausibility);
    m_levels->setChecked(!plausibility);
    // The highest of levels 1 to 5 that is set becomes the spin value: {1, 2, 3} shows 3, and with
    // none of them set, as for a plausibility record, it shows 5.
    int highest = 5;
    for (int level = 5; level >= 1; --level)
        if (option.Levels.test(static_cast<std::size_t>(level))) {
            highest = level;
            break;
        }
    m_levelBox->setValue(highest);
    m_allUnits->setChecked(option.AllUnits);
    m_selectedUnits->setChecked(!option.AllUnits);
    ApplyEnabling();
}

void TfrmGEtCheckOption::ApplyEnabling()
{
    const bool current = m_current->isChecked();
    m_inner->setEnabled(!current);
    m_inter->setEnabled(!current);
    // Auditing only the current report forces both scopes on and locks them.
    if (current) {
        m_inner->setChecked(true);
        m_inter->setChecked(true);
    }
    m_levelBox->setEnabled(m_levels->isChecked());
}

shell::TAuditRunOption TfrmGEtCheckOption::ReadPage1() const
{
    // Starting from m_option keeps the fields that page 1 does not show.
    shell::TAuditRunOption option = m_option;
    option.OnlyCurrent = m_current->isChecked();
    option.Inner = m_inner->isChecked();
    option.Inter = m_inter->isChecked();
    // RowAudit is always cleared and Flag always set, whatever the record held.
    option.RowAudit = false;
    option.Flag = true;
    option.Levels.reset();
    if (m_plausibility->isChecked()) {
        option.Levels.set(0);
    } else {
        // A spin value of 3 gives levels {1, 2, 3}, and level 1 is set in every case.
        for (int level = 1; level <= m_levelBox->value(); ++level)
            option.Levels.set(static_cast<std::size_t>(level));
        option.Levels.set(1);
    }
    option.AllUnits = m_allUnits->isChecked();
    return option;
}

void TfrmGEtCheckOption::Next()
{
    const shell::TAuditRunOption option = ReadPage1();
    // m_offered and the tree are rebuilt on each Next, so going back and forward again drops
    // earlier ticks.
    m_offered =
        CollectAuditChoices(m_task, m_active, option.OnlyCurrent, option.Levels, option.Inner, option.Inter);
    m_tree->clear();
    for (const TrpfAudit& offer : m_offered) {
        std::string caption = offer.Report->Name;
        // For example, a report "A" with detail name "B" shows as "A(B)".
        if (!offer.Report->DetailName.empty()) caption += "(" + offer.Report->DetailName + ")";
        auto* node = new QTreeWidgetItem(m_tree, QStringList(QString::fromStdString(caption)));
        // With ItemIsAutoTristate the report node follows its rows: it is ticked when all are
        // ticked, partly ticked when some are, and unticked when none are.
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        for (int row : offer.Rows) {
            auto* item = new QTreeWidgetItem(
                node, QStringList(QString::fromStdString(offer.Report->AuditItems.GetItem(row).Note)));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setData(0, kRowRole, row);
            item->setCheckState(0, Qt::Checked);
        }
    }
    m_tree->expandAll();
    // The throw comes after the tree was refilled but before the page switch, so page 1 stays
    // shown.
    if (m_offered.empty()) throw Exception(texts::kNoMatchingFormula);
    m_pages->setCurrentIndex(1);
}

void TfrmGEtCheckOption::Back() { m_pages->setCurrentIndex(0); }

void TfrmGEtCheckOption::CheckAll(bool checked)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = m_tree->topLevelItem(i);
        // Only the rows are set, and the report nodes follow them through the auto tristate.
        for (int j = 0; j < node->childCount(); ++j)
            node->child(j)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

TAudits TfrmGEtCheckOption::Ticked() const
{
    TAudits ticked;
    // Node i pairs with m_offered[i], and the loop is bounded by both sizes.
    for (int i = 0; i < m_tree->topLevelItemCount() && i < static_cast<int>(m_offered.size()); ++i) {
        QTreeWidgetItem* node = m_tree->topLevelItem(i);
        TrpfAudit offer{m_offered[static_cast<std::size_t>(i)].Report, {}};
        for (int j = 0; j < node->childCount(); ++j)
            if (node->child(j)->checkState(0) == Qt::Checked)
                offer.Rows.push_back(node->child(j)->data(0, kRowRole).toInt());
        // A report with no ticked row is left out, so an empty result means nothing at all is
        // ticked.
        if (!offer.Rows.empty()) ticked.push_back(std::move(offer));
    }
    return ticked;
}

void TfrmGEtCheckOption::Start()
{
    const TAudits ticked = Ticked();
    if (ticked.empty()) {
        qs::ui::ShowMessage(texts::kErrorCaption, texts::kNoFormulaChosen, qs::ui::Icon::Error);
        return;
    }
    // The record is taken only here, so leaving with cancel leaves m_option as it was passed in.
    m_option = ReadPage1();
    // The ticked items are applied to the task before accept.
    SelectAuditChoices(m_task, ticked);
    accept();
}

bool ShowDetailedAuditDialog(shell::TAuditRunOption& option, api::TTask& task, api::TReport* active)
{
    TfrmGEtCheckOption dialog(option, task, active);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The caller's record changes only on acceptance.
    option = dialog.Option();
    return true;
}

}  // namespace qs::audit::ui
