/*
 * Edits the value ranges kept on a task's number cells. TFrmEditZbDataRange edits one indicator
 * and its range, and the two free functions run it modally, either for a new row or for a row's
 * range. TFrmZbDataRangeSet lists every number cell of the basic reports that has a range and
 * keeps all edits in its tree. It asks for rows through RangeEditor and RowEditor, which default
 * to those functions and can be replaced. Only Confirm touches the task: it writes the ranges back
 * to the cells, and the mode and ticked names to the task's range selection.
 */
#include "audit/ui/DataRangeDialogs.h"

#include "audit/DataRanges.h"
#include "audit/Texts.h"
#include "audit/ui/UiCommon.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace qs::audit::ui {

namespace {

// Both overloads read the bytes as UTF-8 and Std converts back, so texts round-trip through the
// widgets unchanged.
QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Text(const char* text) { return QString::fromUtf8(text); }
std::string Std(const QString& text) { return text.toStdString(); }

// These are the column numbers of the tree. The caption column also carries the check box, and the
// name column holds the full name that Confirm and AddRow use as the key.
enum Column { kCaptionColumn = 0, kRangeColumn = 1, kNameColumn = 2 };

QPushButton* Button(QWidget* parent, QLayout* layout, const char* caption)
{
    auto* button = new QPushButton(Text(caption), parent);
    layout->addWidget(button);
    return button;
}

// Every number cell of the task's basic reports (the cells a range belongs to).
template <class Work>
void ForEachNumberCell(api::TTask& task, Work work)
{
    for (api::TReportItem& entry : task.Reports) {
        api::TReport* report = entry.Object.get();
        // Null entries, reports not of the basic kind and audit note reports are skipped.
        if (!report || !report->IsBasicKind() || report->IsAuditNoteReport) continue;
        for (api::TDataCell* cell : report->DataCells)
            if (cell && cell->MainCell && cell->IsNumeric()) work(*report, *cell);
    }
}

}  // namespace

TFrmEditZbDataRange::TFrmEditZbDataRange(const std::string& indicator, const std::string& name,
                                         const std::string& range, bool changeMode, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Text(texts::kEditRangeCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_indicator = new QLineEdit(Text(indicator), this);
    m_name = new QLineEdit(Text(name), this);
    m_range = new QLineEdit(Text(range), this);
    // In change mode the indicator field is read-only.
    m_indicator->setEnabled(!changeMode);
    form->addRow(Text(texts::kIndicatorLabel), m_indicator);
    form->addRow(Text(texts::kIndicatorNameLabel), m_name);
    form->addRow(Text(texts::kIndicatorRangeLabel), m_range);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = Button(this, buttons, texts::kOk);
    QPushButton* cancel = Button(this, buttons, texts::kCancel);
    layout->addLayout(buttons);
    // OK goes through Confirm instead of straight to accept, so an empty indicator keeps the
    // dialog open.
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Both values are trimmed: " A1 " gives "A1", and a field of blanks counts as empty.
std::string TFrmEditZbDataRange::Indicator() const { return lib::Trim(Std(m_indicator->text())); }
std::string TFrmEditZbDataRange::Range() const { return lib::Trim(Std(m_range->text())); }

void TFrmEditZbDataRange::Confirm()
{
    if (Indicator().empty()) {
        qs::ui::ShowMessage(texts::kHintCaption, texts::kIndicatorEmpty, qs::ui::Icon::Warning);
        return;
    }
    accept();
}

bool EditIndicatorRange(std::string& indicator, std::string& range)
{
    // For a new row, every field starts blank and the indicator is editable.
    TFrmEditZbDataRange dialog("", "", "", false);
    if (dialog.exec() != QDialog::Accepted) return false;
    indicator = dialog.Indicator();
    range = dialog.Range();
    return true;
}

bool EditIndicatorRangeOf(const std::string& indicator, const std::string& name, std::string& range)
{
    // Only the range is read back; the indicator and name are shown for reference.
    TFrmEditZbDataRange dialog(indicator, name, range, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    range = dialog.Range();
    return true;
}

TFrmZbDataRangeSet::TFrmZbDataRangeSet(api::TTask& task, QWidget* parent)
    : QDialog(parent), RangeEditor(EditIndicatorRangeOf), RowEditor(EditIndicatorRange), m_task(task)
{
    setWindowTitle(Text(texts::kRangeSettingsCaption));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* groupRow = new QHBoxLayout(group);
    m_takesPart = new QCheckBox(Text(texts::kRangesTakePart), group);
    m_logic = new QRadioButton(Text(texts::kLogicAudit), group);
    m_plausibility = new QRadioButton(Text(texts::kPlausibilityAudit), group);
    groupRow->addWidget(m_takesPart);
    groupRow->addWidget(m_logic);
    groupRow->addWidget(m_plausibility);
    layout->addWidget(group);
    m_rows = new QTreeWidget(this);
    m_rows->setColumnCount(3);
    m_rows->setRootIsDecorated(false);
    layout->addWidget(m_rows, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = Button(this, buttons, texts::kAdd);
    QPushButton* remove = Button(this, buttons, texts::kDelete);
    QPushButton* modify = Button(this, buttons, texts::kModify);
    QPushButton* all = Button(this, buttons, texts::kCheckAll);
    QPushButton* none = Button(this, buttons, texts::kCheckNone);
    QPushButton* ok = Button(this, buttons, texts::kOk);
    QPushButton* cancel = Button(this, buttons, texts::kCancel);
    layout->addLayout(buttons);

    const TDataRangeSelect& selection = GetDataRangeSelect(task);
    ForEachNumberCell(task, [&](api::TReport&, api::TDataCell& cell) {
        if (!cell.HasDataRange()) return;
        const std::string fullName = cell.MainCell->GetFullName();
        // The caption is the cell's detail name when it has one, otherwise its full name, and the
        // tick follows the stored selection.
        AddItem(cell.DetailName.empty() ? fullName : cell.DetailName, cell.dataRange, fullName,
                selection.IsSelected(fullName));
    });
    // Mode 0 means the ranges take no part, 2 means the plausibility audit and any other value
    // means the logic audit; so Mode 1 ticks the box and the logic button.
    m_takesPart->setChecked(selection.Mode != 0);
    m_logic->setChecked(selection.Mode != 2);
    m_plausibility->setChecked(selection.Mode == 2);
    // This is called once by hand here, because setChecked does not emit clicked.
    ApplyEnabling();

    connect(m_takesPart, &QCheckBox::clicked, this, [this] { ApplyEnabling(); });
    connect(add, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            std::string indicator, range;
            // A cancelled edit adds nothing. An indicator that AddRow refuses throws, and the
            // throw ends in Guarded rather than leaving the slot.
            if (RowEditor(indicator, range)) AddRow(indicator, range);
        });
    });
    // With no current item, delete gets a null pointer and does nothing.
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelectedRow(); });
    connect(modify, &QPushButton::clicked, this, [this] { Guarded([this] { ModifySelectedRow(); }); });
    connect(m_rows, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { ModifySelectedRow(); }); });
    connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { Confirm(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QTreeWidgetItem* TFrmZbDataRangeSet::AddItem(const std::string& caption, const std::string& range,
                                             const std::string& fullName, bool checked)
{
    auto* item = new QTreeWidgetItem(m_rows, QStringList{Text(caption), Text(range), Text(fullName)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(kCaptionColumn, checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

void TFrmZbDataRangeSet::ApplyEnabling()
{
    m_logic->setEnabled(m_takesPart->isChecked());
    m_plausibility->setEnabled(m_takesPart->isChecked());
}

void TFrmZbDataRangeSet::AddRow(const std::string& indicator, const std::string& range)
{
    // The indicator is looked up only in the report GetXxbReport returns, and having no such
    // report counts as a missing indicator.
    api::TReport* info = m_task.GetXxbReport();
    api::TDataCell* cell = info ? info->FindDataCell(indicator) : nullptr;
    if (!cell || !cell->MainCell)
        throw Exception(texts::kIndicatorHead + indicator + texts::kIndicatorMissing);
    if (!cell->IsNumeric()) throw Exception(texts::kIndicatorHead + indicator + texts::kIndicatorNotNumber);
    const std::string fullName = cell->MainCell->GetFullName();
    // The duplicate test compares full names with enc::SameText, whatever captions the rows show.
    for (int i = 0; i < m_rows->topLevelItemCount(); ++i)
        if (enc::SameText(Std(m_rows->topLevelItem(i)->text(kNameColumn)), fullName))
            throw Exception(texts::kIndicatorHead + indicator + texts::kIndicatorListed);
    // A new row starts unticked, so it gets a range but stays out of the selection until ticked.
    AddItem(cell->DetailName.empty() ? fullName : cell->DetailName, range, fullName, false);
}

void TFrmZbDataRangeSet::DeleteSelectedRow() { delete m_rows->currentItem(); }

void TFrmZbDataRangeSet::ModifySelectedRow()
{
    QTreeWidgetItem* item = m_rows->currentItem();
    if (!item) return;
    std::string range = Std(item->text(kRangeColumn));
    // The full name goes in as the indicator and the caption as the name; the row changes only
    // when the editor returns true.
    if (RangeEditor(Std(item->text(kNameColumn)), Std(item->text(kCaptionColumn)), range))
        item->setText(kRangeColumn, Text(range));
}

void TFrmZbDataRangeSet::CheckAll(bool checked)
{
    for (int i = 0; i < m_rows->topLevelItemCount(); ++i)
        m_rows->topLevelItem(i)->setCheckState(kCaptionColumn, checked ? Qt::Checked : Qt::Unchecked);
}

void TFrmZbDataRangeSet::Confirm()
{
    // The map is keyed by full name with enc::TextLess, so when two rows share a name the later
    // one wins.
    std::map<std::string, std::string, enc::TextLess> ranges;
    std::vector<std::string> ticked;
    for (int i = 0; i < m_rows->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_rows->topLevelItem(i);
        const std::string fullName = Std(item->text(kNameColumn));
        ranges[fullName] = Std(item->text(kRangeColumn));
        if (item->checkState(kCaptionColumn) == Qt::Checked) ticked.push_back(fullName);
    }
    // Every number cell is visited, not just the listed ones, so a cell whose full name has no row
    // gets the empty range.
    ForEachNumberCell(m_task, [&ranges](api::TReport& report, api::TDataCell& cell) {
        const auto found = ranges.find(cell.MainCell->GetFullName());
        const std::string range = found == ranges.end() ? std::string() : found->second;
        // An unchanged cell returns early and leaves its report's DefinitionChanged as it was; for
        // example, a cell holding "0-100" with a row of "0-100" is not touched.
        if (cell.dataRange == range) return;
        cell.dataRange = range;
        report.DefinitionChanged = 1;  // saved with the task
    });
    TDataRangeSelect& selection = GetDataRangeSelect(m_task);
    // This is the inverse of the constructor's mapping: an unticked box gives 0, plausibility
    // gives 2, and anything else gives 1.
    selection.Mode = !m_takesPart->isChecked() ? 0 : (m_plausibility->isChecked() ? 2 : 1);
    selection.SetSelection(ticked, DataRangeFile(m_task));
    // The task is marked modified even when no range changed.
    m_task.Modified = true;
    accept();
}

bool ShowDataRangeSettings(api::TTask& task)
{
    TFrmZbDataRangeSet dialog(task);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace qs::audit::ui
