/*
 * Edits a report's calculated indicators. Teditcaclitem edits one indicator and accepts only after
 * its expression is non-blank, its name passes the name-free callback and the compile callback
 * returns a non-empty result. TfrmCalcitems shows the groups of a TCalcItemsEditor working copy
 * beside a table of the chosen group's indicators. Each toolbar action changes the working copy
 * and then calls ShowGroup to redraw both. Finish compiles every indicator on closing and sets
 * m_saved, and EditCalcItems copies the list back to the caller only when it is set.
 */
#include "audit/ui/CalcItemsEditor.h"

#include "audit/Texts.h"
#include "audit/ui/UiCommon.h"
#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qs::audit::ui {

namespace {

QString FromUtf8(const char* text) { return QString::fromUtf8(text); }
QString FromStd(const std::string& text) { return QString::fromStdString(text); }

// The error is only shown; callers return right after it, so the dialog stays open with the user's
// input intact.
void Refuse(const char* text) { qs::ui::ShowMessage(texts::kErrorCaption, text, qs::ui::Icon::Error); }

}  // namespace

Teditcaclitem::Teditcaclitem(const lib::TCalcItem& item, std::function<bool(const std::string&)> nameFree,
                             std::function<std::string(const std::string&)> compile, QWidget* parent)
    : QDialog(parent), m_item(item), m_nameFree(std::move(nameFree)), m_compile(std::move(compile))
{
    setWindowTitle(FromUtf8(texts::kEditCalcItemCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(FromStd(item.Name), this);
    m_mode = new QComboBox(this);
    m_mode->addItem(FromUtf8(texts::kSumByFormula));
    m_mode->addItem(FromUtf8(texts::kSumByAdding));
    // Only Mode 1 selects the second entry; any other stored value opens on the first.
    m_mode->setCurrentIndex(item.Mode == 1 ? 1 : 0);
    m_expression = new QLineEdit(FromStd(item.Formula), this);
    form->addRow(FromUtf8(texts::kCalcItemNameLabel), m_name);
    form->addRow(FromUtf8(texts::kCalcItemModeLabel), m_mode);
    form->addRow(FromUtf8(texts::kCalcItemExpressionLabel), m_expression);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(FromUtf8(texts::kOk), this);
    auto* cancel = new QPushButton(FromUtf8(texts::kCancel), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Routed through Confirm rather than accept so that validation runs before the dialog can
    // close.
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Teditcaclitem::Confirm()
{
    // The trimmed expression is both checked and stored.
    const std::string expression = lib::Trim(m_expression->text().toStdString());
    if (expression.empty()) return Refuse(texts::kExpressionEmpty);
    const std::string name = m_name->text().toStdString();
    // The name is tested after trimming, while m_item receives the text as typed.
    if (!m_nameFree(lib::Trim(name))) return Refuse(texts::kNameTaken);
    const std::string compiled = m_compile(expression);
    // On failure m_item is left unchanged and the dialog stays open.
    if (compiled.empty()) return;  // the compiler said why
    m_item.Name = name;
    m_item.Formula = expression;
    m_item.Compiled = compiled;
    // The combo index becomes the mode: 0 for the first entry added (by formula), 1 for the second
    // (by adding).
    m_item.Mode = static_cast<std::uint8_t>(m_mode->currentIndex());
    accept();
}

TfrmCalcitems::TfrmCalcitems(api::TReport& report, std::vector<lib::TCalcItem> items, QWidget* parent)
    : QDialog(parent), m_report(report), m_editor(std::move(items))
{
    setWindowTitle(FromUtf8(texts::kCalcItemsCaption));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Each button's work runs through Guarded, so the handlers below that throw Exception do so
    // inside it.
    const auto button = [this, bar](const char* caption, std::function<void()> work) {
        auto* b = new QPushButton(FromUtf8(caption), this);
        bar->addWidget(b);
        connect(b, &QPushButton::clicked, this, [work] { Guarded(work); });
    };
    button(texts::kAddGroup, [this] {
        // The editor is marked changed before the prompt, so even a cancelled prompt counts as a
        // change when Finish runs.
        m_editor.MarkChanged();
        if (std::optional<std::string> name =
                qs::ui::Port().InputBox(texts::kGroupCaption, texts::kGroupLabel, "")) {
            m_editor.AddGroup(*name);
            ShowGroup(m_group);
        }
    });
    button(texts::kEditGroup, [this] {
        // Group 0 is the default group, which can be neither renamed nor deleted.
        if (m_group == 0) throw Exception(texts::kDefaultGroupNotEdited);
        if (std::optional<std::string> name =
                qs::ui::Port().InputBox(texts::kGroupCaption, texts::kGroupLabel,
                                        m_editor.Groups()[static_cast<std::size_t>(m_group)])) {
            m_editor.RenameGroup(m_group, *name);
            ShowGroup(m_group);
        }
    });
    button(texts::kDeleteGroup, [this] {
        if (m_group == 0) throw Exception(texts::kDefaultGroupNotDeleted);
        if (!qs::ui::Confirm(std::string(texts::kAskDelete) +
                             m_editor.Groups()[static_cast<std::size_t>(m_group)] + "?"))
            return;
        m_editor.DeleteGroup(m_group);
        // After a deletion the view returns to the default group.
        ShowGroup(0);
    });
    button(texts::kAddItem, [this] { AddItem(); });
    button(texts::kEditItem, [this] { EditItem(m_table->currentRow()); });
    button(texts::kDeleteItem, [this] { DeleteItems(); });
    button(texts::kExport, [this] {
        if (std::optional<std::string> file =
                qs::ui::Port().SaveFileName("", "", "", {{texts::kTextFiles, "*.txt"}}))
            Export(*file);
    });
    button(texts::kImport, [this] {
        if (std::optional<std::string> file =
                qs::ui::Port().OpenFileName("", "", {{texts::kTextFiles, "*.txt"}}))
            Import(*file);
    });
    button(texts::kClear, [this] {
        if (!qs::ui::Confirm(texts::kAskClear)) return;
        m_editor.Clear();
        ShowGroup(m_group);
    });
    button(texts::kExit, [this] {
        // When Finish returns false the dialog stays open. Otherwise it closes as accepted only if
        // the list was saved.
        if (Finish()) m_saved ? accept() : reject();
    });
    layout->addLayout(bar);
    auto* body = new QHBoxLayout;
    m_groups = new QListWidget(this);
    m_table = new QTableWidget(this);
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels(
        {FromUtf8("序号"), FromUtf8("名称"), FromUtf8("表达式"), FromUtf8("汇总方式")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(m_groups);
    body->addWidget(m_table, 1);
    layout->addLayout(body, 1);
    connect(m_groups, &QListWidget::currentRowChanged, this, [this](int row) {
        // ShowGroup repopulates the list under a signal blocker; the row check also skips
        // redrawing the group already shown.
        if (row >= 0 && row != m_group) ShowGroup(row);
    });
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { Guarded([this, row] { EditItem(row); }); });
    // For an existing indicator, row is its index in Items(), and -1 for a new one. IsNameFree
    // receives that row along with the group and name. Compilation here is not silent.
    ItemEditor = [this](const lib::TCalcItem& item, int row) -> std::optional<lib::TCalcItem> {
        Teditcaclitem dialog(
            item, [this, row](const std::string& name) { return m_editor.IsNameFree(m_group, row, name); },
            [this](const std::string& expression) {
                return Compile(texts::kCalcItemsCaption, expression, false);
            },
            this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Item();
    };
    ShowGroup(0);
}

std::string TfrmCalcitems::Compile(const std::string& caption, const std::string& expression, bool silent) const
{
    // The silent variant is used by Import, which gathers failures itself instead of showing each
    // one.
    return silent ? api::CompileFormulaSilent(m_report, caption, expression)
                  : api::CompileFormula(m_report, caption, expression);
}

void TfrmCalcitems::ShowGroup(int group)
{
    // Out-of-range requests fall to the nearest group. For example, ShowGroup(5) with three groups
    // shows group 2.
    m_group = std::clamp(group, 0, static_cast<int>(m_editor.Groups().size()) - 1);
    {
        // Without the blocker, clear and setCurrentRow would fire currentRowChanged and re-enter
        // ShowGroup.
        const QSignalBlocker quiet(m_groups);
        m_groups->clear();
        for (const std::string& name : m_editor.Groups()) m_groups->addItem(FromStd(name));
        m_groups->setCurrentRow(m_group);
    }
    // Table row r shows the item at index rows[r] of Items(). Column 0 numbers rows from 1 within
    // the group.
    const std::vector<int> rows = m_editor.ItemsOfGroup(m_group);
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const lib::TCalcItem& item = m_editor.Items()[static_cast<std::size_t>(rows[i])];
        const int r = static_cast<int>(i);
        m_table->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        m_table->setItem(r, 1, new QTableWidgetItem(FromStd(item.Name)));
        m_table->setItem(r, 2, new QTableWidgetItem(FromStd(item.Formula)));
        m_table->setItem(r, 3, new QTableWidgetItem(FromUtf8(CalcItemModeText(item.Mode))));
    }
}

std::vector<int> TfrmCalcitems::SelectedRows() const
{
    const std::vector<int> rows = m_editor.ItemsOfGroup(m_group);
    std::vector<int> selected;
    // Selection is read from column 0. Whole rows are selected, so it reflects the row; each
    // selected table row is mapped back to its index in Items().
    for (int r = 0; r < m_table->rowCount() && r < static_cast<int>(rows.size()); ++r)
        if (m_table->item(r, 0) && m_table->item(r, 0)->isSelected())
            selected.push_back(rows[static_cast<std::size_t>(r)]);
    return selected;
}

void TfrmCalcitems::AddItem()
{
    if (std::optional<lib::TCalcItem> item = ItemEditor(lib::TCalcItem{}, -1)) {
        m_editor.Add(m_group, std::move(*item));
        ShowGroup(m_group);
    }
}

void TfrmCalcitems::EditItem(int tableRow)
{
    const std::vector<int> rows = m_editor.ItemsOfGroup(m_group);
    // currentRow() is -1 when nothing is current, which is refused here along with rows past the
    // group's end.
    if (tableRow < 0 || tableRow >= static_cast<int>(rows.size())) throw Exception(texts::kNoItemChosen);
    if (!qs::ui::Confirm(texts::kAskEditItem)) return;
    const int index = rows[static_cast<std::size_t>(tableRow)];
    // The dialog works on a copy, so cancelling leaves the stored item as it was.
    const lib::TCalcItem current = m_editor.Items()[static_cast<std::size_t>(index)];
    if (std::optional<lib::TCalcItem> item = ItemEditor(current, index)) {
        m_editor.Replace(index, std::move(*item));
        ShowGroup(m_group);
    }
}

void TfrmCalcitems::DeleteItems()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) throw Exception(texts::kNoItemsChosen);
    if (!qs::ui::Confirm(texts::kAskDeleteItems)) return;
    m_editor.Remove(rows);
    ShowGroup(m_group);
}

void TfrmCalcitems::Export(const std::string& file)
{
    lib::WriteStringToFile(file, m_editor.ExportText());
    qs::ui::ShowMessage(texts::kInfoCaption, texts::kExportedTo + file, qs::ui::Icon::Information);
}

void TfrmCalcitems::Import(const std::string& file)
{
    const std::optional<std::string> text = lib::TryLoadFile(file);
    // An unreadable file ends the import without a message or a redraw.
    if (!text) return;
    int added = 0;
    // ImportText compiles each expression silently, returns one note per problem and reports the
    // number of imported indicators through added.
    const std::vector<std::string> notes = m_editor.ImportText(
        *text, [this](const std::string& caption, const std::string& e) { return Compile(caption, e, true); },
        added);
    // Notes take precedence: they are listed one per CRLF-separated line. A success count is shown
    // only when there were no notes and at least one indicator was added.
    if (!notes.empty()) {
        std::string lines;
        for (const std::string& note : notes) lines += "\r\n" + note;
        qs::ui::ShowMessage(texts::kErrorListCaption, texts::kImportFailedHead + lines, qs::ui::Icon::Warning);
    } else if (added > 0) {
        qs::ui::ShowMessage(texts::kInfoCaption,
                            texts::kImportedHead + std::to_string(added) + texts::kImportedTail,
                            qs::ui::Icon::Information);
    }
    ShowGroup(m_group);
}

bool TfrmCalcitems::Finish()
{
    m_saved = false;
    // With no changes, or when the user declines to save, closing proceeds with m_saved false.
    if (!m_editor.Changed() || !qs::ui::Confirm(texts::kAskSaveCalcItems)) return true;
    std::vector<lib::TCalcItem> items = m_editor.Items();
    for (lib::TCalcItem& item : items) {
        // Each indicator compiles under a caption made of the indicator caption followed by its
        // name in double quotes.
        item.Compiled = Compile(texts::kCalcItemCaption + ("\"" + item.Name + "\""), item.Formula, false);
        // The first failure stops the loop; compiled forms gathered so far in the local copy are
        // dropped and the editor stays open.
        if (item.Compiled.empty()) return false;
    }
    // Compiled forms are written back only once every indicator compiled.
    m_editor.SetCompiled(items);
    m_saved = true;
    return true;
}

bool EditCalcItems(api::TReport& report, std::vector<lib::TCalcItem>& items)
{
    TfrmCalcitems editor(report, items);
    editor.exec();
    // The caller's list is left untouched unless the editor saved.
    if (!editor.Saved()) return false;
    items = editor.Editor().Items();
    return true;
}

}  // namespace qs::audit::ui
