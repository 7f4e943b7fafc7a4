/*
 * Shows the task's change log. ReportMoneyUnitText finds the money unit a report states.
 * TChangeLogModel is a flat table model over a TChangeLogCursor: Query resets it with a first page
 * of kPage rows, and the view pulls later pages through canFetchMore and fetchMore.
 * Tfrmdatachangelog builds one tab per report, keeps its filter widgets enabled to match the tab's
 * report, and turns them into a TChangeLogQuery in RunQuery. ShowChangeLog runs the viewer
 * modeless inside a local event loop.
 */
#include "audit/ui/ChangeLogViewer.h"

#include "audit/Texts.h"
#include "audit/ui/UiCommon.h"
#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace qs::audit::ui {

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }
QString Str(const std::string& text) { return QString::fromStdString(text); }

// Nine columns, in the order data() serves them; the last, index 8, is the update time.
constexpr const char* kHeaders[] = {"企业代码", "企业名称", "修改人代码", "计算机",  "表元",
                                    "代码",     "新值",     "原值",       "修改时间"};
// The code column is hidden unless the tab's report is planar.
constexpr int kCodeColumn = 5;

}  // namespace

std::string ReportMoneyUnitText(const api::TReport& report)
{
    // Rows are scanned before columns, so the first matching cell in reading order wins. Only
    // fixed main cells count.
    for (int row = 0; row < report.RowCount; ++row)
        for (int col = 0; col < report.ColCount; ++col) {
            api::TCell* cell = report.GetCell(row, col);
            api::TMainCell* main = cell && cell->IsMaincell() ? cell->MainCell() : nullptr;
            if (main && main->IsFixCell() && lib::Trim(main->Text).starts_with("单位"))
                return lib::Trim(main->Text);
        }
    return {};
}

TChangeLogModel::TChangeLogModel(const std::string& fileName, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(fileName)
{
}

void TChangeLogModel::Query(const TChangeLogQuery& query)
{
    // The reset brackets the clear and the first fetch, so the view never sees a half-filled row
    // list.
    beginResetModel();
    m_rows.clear();
    m_cursor.Start(query);
    // Fetch tells whether the cursor holds further rows; canFetchMore depends on it.
    m_more = m_cursor.Fetch(kPage, m_rows);
    endResetModel();
}

int TChangeLogModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TChangeLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(std::size(kHeaders));
}

QVariant TChangeLogModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const api::TChangeLogRow& row = Row(index.row());
    switch (index.column()) {
    case 0: return Str(row.Userid);
    case 1: return Str(row.UserName);
    case 2: return Str(row.RegId);
    case 3: return Str(row.Computer);
    case 4: return Str(row.CellName);
    case kCodeColumn: return Str(row.Code);
    case 6: return Str(row.Value);
    case 7: return Str(row.OldValue);
    // Column 8 and anything past it show the formatted update time.
    default: return Str(lib::DateTimeToText(row.UpdateTime));
    }
}

QVariant TChangeLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(std::size(kHeaders)))
        return QAbstractTableModel::headerData(section, orientation, role);
    return Utf8(kHeaders[section]);
}

bool TChangeLogModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more; }

void TChangeLogModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_more) return;
    std::vector<api::TChangeLogRow> page;
    // m_more is updated before the empty check, so an empty final page still ends further
    // fetching.
    m_more = m_cursor.Fetch(kPage, page);
    if (page.empty()) return;
    const int first = static_cast<int>(m_rows.size());
    // For example, with 200 rows held and a page of 150, rows 200 to 349 are inserted.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    for (api::TChangeLogRow& row : page) m_rows.push_back(std::move(row));
    endInsertRows();
}

Tfrmdatachangelog::Tfrmdatachangelog(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    setWindowTitle(Utf8(texts::kChangeLogCaption));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Utf8(texts::kPeriodLabel), this));
    m_period = new QComboBox(this);
    top->addWidget(m_period);
    auto* query = new QPushButton(Utf8(texts::kQuery), this);
    top->addWidget(query);
    top->addWidget(new QLabel(Utf8(texts::kConditionLabel), this));
    m_condition = new QComboBox(this);
    m_condition->addItem(Utf8(texts::kByUnitCode));
    m_condition->addItem(Utf8(texts::kByModifierCode));
    top->addWidget(m_condition);
    m_code = new QLineEdit(this);
    top->addWidget(m_code);
    m_difference = new QCheckBox(Utf8(texts::kDifferenceAbove), this);
    top->addWidget(m_difference);
    m_threshold = new QLineEdit(this);
    top->addWidget(m_threshold);
    m_unit = new QLabel(Utf8("万元"), this);
    top->addWidget(m_unit);
    layout->addLayout(top);
    // Digits and "." only.
    const QRegularExpression digits(QStringLiteral("[0-9.]*"));
    m_code->setValidator(new QRegularExpressionValidator(digits, m_code));
    m_threshold->setValidator(new QRegularExpressionValidator(digits, m_threshold));
    m_tabs = new QTabBar(this);
    layout->addWidget(m_tabs);
    // The model reads the change log file in the task's folder.
    m_model = new TChangeLogModel(api::GetChangeLogFileName(task.Folder()), this);
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    layout->addWidget(m_grid, 1);

    // Each entry shows the period caption and carries the period code as data, which RunQuery
    // reads through currentData.
    for (const std::string& bbq : task.BbqList) m_period->addItem(Str(task.BbqToCaption(bbq)), Str(bbq));
    const auto current = std::find(task.BbqList.begin(), task.BbqList.end(), task.CurrentBbq);
    // Opens on the task's current period, or on the first when it is not in the list.
    m_period->setCurrentIndex(
        current == task.BbqList.end() ? 0 : static_cast<int>(current - task.BbqList.begin()));
    for (api::TReportItem& entry : task.Reports) {
        api::TReport* report = entry.Object.get();
        // Reports without an object, and audit note reports, get no tab, so m_reports[i] always
        // belongs to tab i.
        if (!report || report->IsAuditNoteReport) continue;
        m_reports.push_back(report);
        m_tabs->addTab(Str(report->GetTitle(task.TabFmt)));
    }
    // With two or more tabs, the second one is chosen.
    if (m_tabs->count() >= 2) m_tabs->setCurrentIndex(1);
    // Runs before the handlers are connected, so the unit label and code column are set without
    // triggering a query.
    TabChanged();

    connect(query, &QPushButton::clicked, this, [this] { Guarded([this] { RunQuery(); }); });
    connect(m_period, &QComboBox::currentIndexChanged, this, [this] {
        // No query runs while the dialog is hidden. ShowChangeLog runs the first query itself
        // after show.
        if (isVisible()) Guarded([this] { RunQuery(); });
    });
    connect(m_condition, &QComboBox::currentIndexChanged, this, [this] {
        m_code->clear();
        ApplyEnabling();
        m_code->setFocus();
    });
    // clicked fires only for user toggles, so programmatic checks do not clear the threshold.
    connect(m_difference, &QCheckBox::clicked, this, [this](bool on) {
        m_threshold->clear();
        ApplyEnabling();
        if (on) m_threshold->setFocus();
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this] {
        TabChanged();
        Guarded([this] { RunQuery(); });
    });
}

api::TReport* Tfrmdatachangelog::TabReport() const
{
    const int index = m_tabs->currentIndex();
    return index >= 0 && index < static_cast<int>(m_reports.size())
               ? m_reports[static_cast<std::size_t>(index)]
               : nullptr;
}

void Tfrmdatachangelog::ApplyEnabling()
{
    const api::TReport* report = TabReport();
    m_code->setEnabled(m_condition->currentIndex() >= 0);
    // The difference filter is offered only for a report that is not the information table.
    m_difference->setEnabled(report && !report->IsXxb());
    const bool threshold = m_difference->isEnabled() && m_difference->isChecked();
    m_threshold->setEnabled(threshold);
    m_unit->setEnabled(threshold);
    // A disabled threshold is also emptied, so no stale value survives a tab change.
    if (!threshold) m_threshold->clear();
    for (QLineEdit* edit : {m_code, m_threshold})
        edit->setStyleSheet(edit->isEnabled() ? QStringLiteral("background: white")
                                              : QStringLiteral("background: lightgrey"));
}

void Tfrmdatachangelog::TabChanged()
{
    const api::TReport* report = TabReport();
    // With no report the unit text is empty before NormalizeMoneyUnit. Both calls read the tab's
    // report.
    m_unit->setText(Str(NormalizeMoneyUnit(report ? ReportMoneyUnitText(*report) : std::string())));
    m_grid->setColumnHidden(kCodeColumn, !(report && report->IsPlanar()));
    ApplyEnabling();
}

void Tfrmdatachangelog::RunQuery()
{
    const api::TReport* report = TabReport();
    if (!report) return;
    TChangeLogQuery query;
    query.Bbq = m_period->currentData().toString().toStdString();
    query.Code = lib::Trim(m_code->text().toStdString());
    query.ByModifier = m_condition->currentIndex() == 1;
    query.Report = report->Name;
    query.InfoReport = report->IsXxb();
    long double threshold = 0;
    // The filter applies only when the box is checked and the trimmed text parses. For example,
    // "1.5" gives a threshold of 1.5, while an empty edit leaves the filter off and the threshold
    // 0.
    query.DifferenceFilter = m_difference->isChecked() &&
                             lib::TryStrToFloat(lib::Trim(m_threshold->text().toStdString()), threshold);
    query.Threshold = static_cast<double>(threshold);
    // Both the unit the report states and the unit shown on the label go into the query.
    query.ReportUnit = ReportMoneyUnitText(*report);
    query.LabelUnit = m_unit->text().toStdString();
    m_model->Query(query);
}

void ShowChangeLog(api::TTask& task)
{
    // Without a log file nothing is shown and Exception is raised instead.
    if (!fs::FileExists(api::GetChangeLogFileName(task.Folder()))) throw Exception(texts::kNoChanges);
    Tfrmdatachangelog viewer(task);
    // The viewer is modeless, but the local event loop keeps this function and the stack-held
    // viewer alive until the dialog finishes.
    viewer.setModal(false);
    viewer.show();
    viewer.RunQuery();
    QEventLoop loop;
    QObject::connect(&viewer, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace qs::audit::ui
