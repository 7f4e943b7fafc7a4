/*
 * Shows the duplicate-code classes from the scan as three tabs of a modal dialog. Each tab is a
 * table view over a model that reads and ticks the dialog's own rows by reference.
 * ListDuplicateCodes reads the indicator cells, runs the scan behind a wait display, builds one
 * column title per cell and then runs the dialog with exec. The dialog owns the classes and
 * titles, and the models point into them, so views and models must be destroyed before those
 * members. Button actions work on the current tab's rows, then reset its model and refresh the
 * count labels.
 */
#include "units/ui/DuplicateCodesWindow.h"
#include "platform/ui/qt/StepAside.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

#include "lib/Printers.h"
#include "lib/Stream.h"
#include "lib/uProgress.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "units/sameunit/Texts.h"
#include "winkit/Dialogs.h"

namespace qs::units::ui {

using qs::Q;
namespace su = sameunit;

// One class's rows: the caption with its tick, then the indicator values; even groups in blue.
class TDuplicateModel : public QAbstractTableModel {
public:
    // rows and columns are held as references, so the owner must keep both vectors alive for as
    // long as the model exists.
    TDuplicateModel(std::vector<su::TDuplicateUnit>& rows, const std::vector<std::string>& columns,
                    QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows), m_columns(columns)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        // One caption column plus one per indicator title; for example, 3 titles give 4 columns.
        return parent.isValid() ? 0 : 1 + static_cast<int>(m_columns.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        if (section == 0) return Q("代码(名称)");
        // Sections beyond the last title get no header text.
        return section <= static_cast<int>(m_columns.size())
                   ? Q(m_columns[static_cast<std::size_t>(section - 1)])
                   : QVariant();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size())) return {};
        const su::TDuplicateUnit& unit = m_rows[static_cast<std::size_t>(index.row())];
        // Group parity alternates the colour so neighbouring groups stand apart: rows of groups 0,
        // 2 and 4 are blue in every column, while groups 1 and 3 keep the default colour.
        if (role == Qt::ForegroundRole) return unit.Group % 2 == 0 ? QVariant(QBrush(Qt::blue)) : QVariant();
        // Only the caption column carries a check box, and it mirrors Ticked.
        if (role == Qt::CheckStateRole && index.column() == 0)
            return unit.Ticked ? Qt::Checked : Qt::Unchecked;
        if (role != Qt::DisplayRole) return {};
        // The note is appended straight after the caption, with no separator.
        if (index.column() == 0) return Q(su::DuplicateRowCaption(unit) + unit.Note);
        const auto value = static_cast<std::size_t>(index.column() - 1);
        // A unit with fewer values than there are titles shows empty cells in the trailing
        // columns.
        return value < unit.Values.size() ? Q(unit.Values[value]) : QString();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // Checkability is the only way the user changes a row, because the dialog turns off
        // editing on the views.
        if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= static_cast<int>(m_rows.size()))
            return false;
        // Any state other than Checked, including partially checked, clears the tick. This writes
        // straight into the dialog's row, so print, save and delete all see it.
        m_rows[static_cast<std::size_t>(index.row())].Ticked = value.toInt() == Qt::Checked;
        dataChanged(index, index);
        return true;
    }
    void Reload()
    {
        // A full reset, used after the rows vector was changed outside the model (ticks cleared,
        // units deleted), so the row count and contents are read again.
        beginResetModel();
        endResetModel();
    }

private:
    std::vector<su::TDuplicateUnit>& m_rows;
    const std::vector<std::string>& m_columns;
};

namespace {

constexpr char kCaption[] = "ZEPH重码企业列表";
constexpr char kTabs[3][32] = {"可自动处理的企业", "疑似重码", "其他"};
constexpr char kCurrentCount[] = "当前有%d户重码";
constexpr char kDeleteAsk[] = "你确定删除勾选的报表户吗?";

}  // namespace

TFrmListUniqueQYID2::TFrmListUniqueQYID2(api::TTask& task, su::TDuplicateClasses classes,
                                         std::vector<std::string> columns, QWidget* parent)
    : QDialog(parent),
      m_task(task),
      m_classes(std::move(classes)),
      m_tabs(new QTabWidget(this)),
      m_total(new QLabel(this)),
      m_current(new QLabel(this))
{
    setWindowTitle(Q(kCaption));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // This must be assigned before the loop below, which sizes the indicator columns from
    // m_columns. The models keep a reference to this member, not to the parameter.
    m_columns = std::move(columns);
    auto* layout = new QVBoxLayout(this);
    auto* labels = new QHBoxLayout;
    labels->addWidget(m_total);
    labels->addStretch();
    labels->addWidget(m_current);
    layout->addLayout(labels);
    for (int t = 0; t < 3; ++t) {
        m_views[t] = new QTableView(m_tabs);
        // Tab t reads class t: tabs 0, 1 and 2 map to m_classes[0], [1] and [2].
        m_models[t] = new TDuplicateModel(m_classes[static_cast<std::size_t>(t)], m_columns, m_views[t]);
        m_views[t]->setModel(m_models[t]);
        m_views[t]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_views[t]->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_views[t]->verticalHeader()->hide();
        m_views[t]->verticalHeader()->setDefaultSectionSize(20);
        m_views[t]->setColumnWidth(0, 300);
        for (int c = 1; c <= static_cast<int>(m_columns.size()); ++c) m_views[t]->setColumnWidth(c, 100);
        m_tabs->addTab(m_views[t], Q(kTabs[t]));
    }
    layout->addWidget(m_tabs, 1);
    auto* buttons = new QHBoxLayout;
    // Each button runs its action inside a catch, so an exception from a save or delete appears in
    // a message box instead of leaving the slot.
    const auto button = [&](const char* caption, std::function<void()> run) {
        auto* b = new QPushButton(Q(caption), this);
        connect(b, &QPushButton::clicked, this, [run] {
            try {
                run();
            } catch (const std::exception& e) {
                winkit::ShowExceptionBox(e);
            }
        });
        buttons->addWidget(b);
        return b;
    };
    button("全不选", [this] { ClearTicks(); });
    m_print = button("打印", [this] { Print(); });
    m_save = button("保存到文本文件", [this] { SaveToFile(); });
    m_delete = button("删除选择的重户", [this] { DeleteChecked(); });
    buttons->addStretch();
    // Rejecting ends the exec call in ListDuplicateCodes.
    button("关闭", [this] { reject(); });
    layout->addLayout(buttons);
    // Switching tabs refreshes the current count and the button states for the class now shown.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { UpdateLabels(); });
    // The default opener; it can be replaced or cleared, which SaveToFile checks.
    OpenFile = [](const std::string& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(Q(file))); };
    resize(760, 520);
    // Opens on the first non-empty class and falls to the third only when the first two are empty.
    // Sizes {0, 4, 2} open tab 1; sizes {0, 0, 0} open tab 2.
    int first = 0;
    while (first < 2 && m_classes[static_cast<std::size_t>(first)].empty()) ++first;
    ShowTab(first);
    // Called explicitly because setCurrentIndex emits no signal when the index does not change,
    // for example when first is 0.
    UpdateLabels();
}

// Deleting a view removes its tab and also deletes its model, which is its child. Disconnecting
// first keeps those removals from calling UpdateLabels while the dialog is being torn down.
TFrmListUniqueQYID2::~TFrmListUniqueQYID2()
{
    // The models read the rows and titles, which go before the dialog hides its children.
    m_tabs->disconnect(this);
    for (QTableView* view : m_views) delete view;
}

void TFrmListUniqueQYID2::ShowTab(int tab) { m_tabs->setCurrentIndex(tab); }

void TFrmListUniqueQYID2::UpdateLabels()
{
    // The total counts units across all three classes, not groups.
    std::size_t all = 0;
    for (const auto& rows : m_classes) all += rows.size();
    m_total->setText(Q("共有" + std::to_string(all) + "户企业代码出现重码"));
    // With no current tab (-1), the current-count label and the buttons keep their previous state.
    if (m_tabs->currentIndex() < 0) return;
    const int rows = static_cast<int>(Rows(m_tabs->currentIndex()).size());
    char text[64];
    std::snprintf(text, sizeof text, kCurrentCount, rows);
    m_current->setText(Q(text));
    // Print, save and delete need rows; the clear-ticks button stays enabled.
    for (QPushButton* b : {m_print, m_save, m_delete}) b->setEnabled(rows > 0);
}

void TFrmListUniqueQYID2::ClearTicks()
{
    // Only the current tab's ticks are cleared; the other classes keep theirs.
    for (su::TDuplicateUnit& unit : Rows(m_tabs->currentIndex())) unit.Ticked = false;
    m_models[m_tabs->currentIndex()]->Reload();
}

// Prints the same lines SaveToFile writes, for the current tab only.
void TFrmListUniqueQYID2::Print() { lib::PrintStrings(su::DuplicateListLines(Rows(m_tabs->currentIndex()))); }

void TFrmListUniqueQYID2::SaveToFile()
{
    std::optional<std::string> file;
    {
        // The scope ends the aside as soon as the file dialog returns, before any writing or
        // message box.
        qs::ui::TStepAside aside(this);
        file = qs::ui::Port().SaveFileName("", "", "", {{"文本文件（*.TXT）", "*.TXT"}});
    }
    // A cancelled file dialog writes nothing.
    if (!file) return;
    std::string text;
    // Every line, the last included, ends with CRLF, and the whole text is converted from UTF-8 to
    // GBK before writing.
    for (const std::string& line : su::DuplicateListLines(Rows(m_tabs->currentIndex())))
        text += line + "\r\n";
    lib::WriteStringToFile(*file, enc::Utf8ToGbk(text));
    // OpenFile is tested because it may be empty.
    if (winkit::ConfirmBox("已成功保存到" + *file + ",要立即查看吗?") && OpenFile) OpenFile(*file);
}

void TFrmListUniqueQYID2::DeleteChecked()
{
    const int tab = m_tabs->currentIndex();
    // An empty tab returns without asking.
    if (Rows(tab).empty() || !winkit::ConfirmBox(kDeleteAsk)) return;
    su::TDeleteCounts counts;
    // On failure, the model and labels are refreshed before the exception goes on to the button's
    // catch, which shows it.
    try {
        counts = su::DeleteCheckedUnits(m_task, Rows(tab));
    } catch (...) {
        m_models[tab]->Reload();  // what was deleted before the failure stays deleted
        UpdateLabels();
        throw;
    }
    m_models[tab]->Reload();
    UpdateLabels();
    // When nothing was deleted or modified, no message is shown.
    if (counts.Deleted == 0 && counts.Modified == 0) return;
    char text[96];
    // The text is cut to 95 characters by snprintf if the formatted counts run longer.
    std::snprintf(text, sizeof text, su::texts::kDeletedModified, counts.Deleted, counts.Modified);
    winkit::ShowInfoBox(text);
}

void ListDuplicateCodes(api::TTask& task)
{
    const std::vector<std::string> cells = su::ReadRecodeIndicators(task);
    su::TDuplicateClasses classes;
    {
        // The wait display exists only for the scan, which is handed the wait object.
        lib::THZWaitRun wait(su::texts::kScanningDuplicates);
        classes = su::ScanDuplicateCodes(task, cells, &lib::HZWaitObj());
    }
    std::vector<std::string> columns;
    api::TReport* xxb = task.GetXxbReport();
    // A cell missing from the information report, or a task without that report, gets an empty
    // field name in its title.
    for (const std::string& cell : cells) {
        api::TDataCell* data = xxb ? xxb->FindDataCellByName(cell) : nullptr;
        // Titles longer than 255 characters are cut by snprintf.
        char title[256];
        std::snprintf(title, sizeof title, su::texts::kIndicatorColumn, cell.c_str(),
                      data ? data->GetDbFieldName().c_str() : "");
        columns.push_back(title);
    }
    // The form takes the classes and titles by move and runs modally; it is destroyed when exec
    // returns.
    TFrmListUniqueQYID2 form(task, std::move(classes), std::move(columns));
    form.exec();
}

}  // namespace qs::units::ui
