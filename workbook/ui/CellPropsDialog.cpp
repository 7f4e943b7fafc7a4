/*
 * Cell property sheet and the base it shares with the multi-cell dialog. The base fills the
 * property grid from m_rows. It routes value edits through the "Dec" check and the dependent rows'
 * read-only states. Row buttons (font, borders, item list, data range) go to the dialogs held in
 * Dialogs. On close it commits the pending edit and asks whether to save; only then does it call
 * the subclass's ApplyRows. TCellPropertyForm builds its rows from one cell and writes them back
 * into it. EditSelectedCellProperties runs either form inside an undo operation that is kept only
 * when something was applied.
 */
#include "workbook/ui/CellPropsDialog.h"

#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/Instances.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/Task.h"
#include "winkit/Dialogs.h"
#include "winkit/ui/FormatedBox.h"
#include "winkit/ui/PropertyView.h"
#include "workbook/rules/Texts.h"
#include "workbook/ui/BorderDialog.h"
#include "workbook/ui/MultiCellDialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace qs::workbook {

namespace {

// The formula editor the program connects, kept by the App.
struct FormulaHook {
    // A type of its own so that the App can keep and find the hook by type.
    TEditFormulaHook hook;
};

// Returns false on cancel with font untouched. The size is kept when the chosen font has no point
// size, and the style is rebuilt from the four flags alone.
bool PickFontDialog(lib::TFont& font, QWidget* parent)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, winkit::QFontOf(font), parent);
    if (!ok) return false;
    font.Name = qs::ui::ToUtf8(chosen.family());
    if (chosen.pointSize() > 0) font.Size = chosen.pointSize();
    font.Style = static_cast<std::uint8_t>(
        (chosen.bold() ? lib::fsBold : 0) | (chosen.italic() ? lib::fsItalic : 0) |
        (chosen.underline() ? lib::fsUnderline : 0) | (chosen.strikeOut() ? lib::fsStrikeOut : 0));
    return true;
}

}  // namespace

TCellPropDialogs::TCellPropDialogs()
    : PickFont(PickFontDialog),
      EditBorders([](TBorderDef& borders, QWidget* parent) { return EditCellBorders(borders, parent); }),
      EditMemo([](std::string& text, const std::string& caption, QWidget* parent) {
          return EditMemoDlg(text, caption, parent);
      })
{
}

void SetEditFormulaHook(TEditFormulaHook hook)
{
    // Replaces any hook set before; GetOrCreate makes the holder on first use.
    App::Instance().GetOrCreate<FormulaHook>().hook = std::move(hook);
}

bool EditFormulaText(api::TReport* report, const std::string& title, std::string& formula, char resultType)
{
    // With no App or an empty hook, the plain memo dialog edits the formula, and report and
    // resultType go unused.
    if (const FormulaHook* connected = App::Exists() ? App::Instance().Find<FormulaHook>() : nullptr;
        connected && connected->hook)
        return connected->hook(report, title, formula, resultType);
    return EditMemoDlg(formula, title);
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    // {"a", "b"} becomes "a\r\nb"; an empty list gives an empty string.
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// CR is dropped everywhere and LF ends a line. A last line counts only when non-empty, so
// "a\r\nb\r\n" gives {"a", "b"}, while blank lines before it are kept.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// ---- the memo dialog ----

TFormEditMemo::TFormEditMemo(const std::string& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormEditMemo"));
    setWindowTitle(Q(caption.empty() ? kMemoCaption : caption));
    auto* layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    layout->addWidget(Memo);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Q(kButtonOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q(kButtonCancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(360, 260);
}

bool EditMemoDlg(std::string& text, const std::string& caption, QWidget* parent)
{
    TFormEditMemo form(caption, parent);
    form.Memo->setPlainText(Q(text));
    // On cancel text stays as it came.
    if (form.exec() != QDialog::Accepted) return false;
    text = qs::ui::ToUtf8(form.Memo->toPlainText());
    return true;
}

// ---- the shared form ----

TCellPropFormBase::TCellPropFormBase(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Q(kCellPropCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PropertyView = new winkit::TPropertyView(this);
    PropertyView->setObjectName(QStringLiteral("PropertyView"));
    PropertyView->setFrameShape(QFrame::Panel);
    PropertyView->setFrameShadow(QFrame::Sunken);
    PropertyView->SetCaptionWidth(99);
    layout->addWidget(PropertyView);
    StatusBar = new QStatusBar(this);
    layout->addWidget(StatusBar);
    resize(225, 375);

    // Setting canChange to false refuses the new value in the grid.
    PropertyView->onValueChanged = [this](winkit::TPropertyView&, const std::string& name, std::string& value,
                                          bool& canChange) {
        PropertyViewValueChanged(name, value, canChange);
    };
    PropertyView->OnBtnNotify = [this](QWidget*, const std::string& name) {
        // A dialog that cannot open (a border style it cannot show) leaves the row as it was.
        try {
            PropertyViewBtnNotify(name);
        } catch (const std::exception& e) {
            winkit::ShowExceptionBox(e);
        }
    };
    PropertyView->OnSelectCell = [this](int row) {
        // The status bar shows the caption of the row the cursor moved to.
        StatusBar->showMessage(Q(PropertyView->Rows().Row(row).Caption));
    };
}

void TCellPropFormBase::AddRowsToGrid(const std::vector<std::string>& blankKeys, bool upperKinds)
{
    PropertyView->Clear();
    for (TCellPropRow& row : m_rows) {
        // Blank keys match case-insensitively and clear the value in m_rows itself, not just on
        // screen.
        for (const std::string& key : blankKeys)
            if (enc::SameText(key, row.Name)) row.Value.clear();
        // Read-only rows get the kind "ReadOnly" whatever their type; otherwise upperKinds
        // upper-cases the type.
        const std::string kind = row.ReadOnly ? "ReadOnly"
                                 : upperKinds ? enc::AsciiUpper(row.Type)
                                              : row.Type;
        PropertyView->AddProperty(row.DisplayName, row.Name, kind, row.Value, row.List, "");
    }
    UpdateRowStates();
}

TCellPropRow* TCellPropFormBase::RowOf(const std::string& name)
{
    for (TCellPropRow& row : m_rows)
        if (enc::SameText(row.Name, name)) return &row;
    return nullptr;
}

void TCellPropFormBase::UpdateRowStates()
{
    // DependentRowStates reads each key's current value index from the grid and gives the
    // read-only state of every dependent row.
    for (const TRowState& state :
         DependentRowStates([this](std::string_view key) { return PropertyView->GetValueIndex(key); }))
        PropertyView->SetReadOnly(state.Name, state.ReadOnly);
}

void TCellPropFormBase::PropertyViewValueChanged(const std::string& name, std::string& newValue, bool& canChange)
{
    m_modified = true;
    if (enc::SameText(name, "Dec")) {
        // A non-empty error text refuses the value, and the dependent rows and RowEdited are then
        // skipped.
        const std::string error = CheckDecimals(newValue);
        if (!error.empty()) {
            api::ErrorBox(error);
            canChange = false;
            return;
        }
    }
    // Only a change to a row others depend on recomputes the read-only states.
    if (IsDependencyParent(name)) UpdateRowStates();
    if (TCellPropRow* row = RowOf(name)) RowEdited(*row);
}

// Each branch returns early when the row's Object has a different type, the dialog hook is unset
// or the user cancels. Only a finished edit sets m_modified and calls RowEdited.
void TCellPropFormBase::PropertyViewBtnNotify(const std::string& name)
{
    TCellPropRow* row = RowOf(name);
    if (!row) return;
    if (enc::SameText(name, "Font")) {
        auto* font = std::get_if<lib::TFont>(&row->Object);
        if (!font || !Dialogs.PickFont || !Dialogs.PickFont(*font, this)) return;
        PropertyView->SetValue(name, FontToText(font));
    } else if (enc::SameText(name, "Borders")) {
        auto* borders = std::get_if<std::shared_ptr<TBorderDef>>(&row->Object);
        // The borders are edited in place through the shared pointer; the grid text of the row is
        // not changed.
        if (!borders || !*borders || !Dialogs.EditBorders || !Dialogs.EditBorders(**borders, this)) return;
    } else if (enc::SameText(name, "IsMultiSel.ItemList")) {
        auto* lines = std::get_if<std::vector<std::string>>(&row->Object);
        std::string text = lines ? JoinLines(*lines) : std::string();
        if (!lines || !Dialogs.EditMemo || !Dialogs.EditMemo(text, kEnumItemsCaption, this)) return;
        *lines = SplitLines(text);
    } else if (enc::SameText(name, "dataRange")) {
        std::string formula;
        PropertyView->GetValue(name, formula);
        // 'L' is the result type the value range formula is edited with.
        if (!EditFormulaText(Report(), row->DisplayName, formula, 'L')) return;
        PropertyView->SetValue(name, formula);
    } else {
        return;
    }
    m_modified = true;
    RowEdited(*row);
}

void TCellPropFormBase::FormCloseQuery()
{
    // Committing first lets a value still in the editor count as a change.
    PropertyView->CommitValue();
    if (m_modified && winkit::ConfirmBox(kCellPropSaveQuestion)) {
        ApplyRows();
        // The form counts as applied only after the user agreed and the rows were written.
        m_cancelled = false;
    }
}

void TCellPropFormBase::closeEvent(QCloseEvent* event)
{
    event->accept();
    // m_closed keeps the save question and done to one run per form.
    if (m_closed) return;
    m_closed = true;
    FormCloseQuery();
    // Ends exec with Accepted only when the changes were applied.
    QDialog::done(m_cancelled ? QDialog::Rejected : QDialog::Accepted);
}

void TCellPropFormBase::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyReleaseEvent(event);
        return;
    }
    // Escape goes through the overridden reject, the same path QDialog's own Escape handling
    // takes.
    reject();
}

void TCellPropFormBase::reject()
{
    // Escape leaves without the question, unless committing a pending edit still changes a value.
    m_modified = false;
    close();
}

// ---- the property sheet ----

TCellPropertyForm::TCellPropertyForm(api::TCell& cell, QWidget* parent)
    : TCellPropFormBase(parent), m_cell(cell)
{
    setObjectName(QStringLiteral("CellPropertyForm"));
}

void TCellPropertyForm::FillRows()
{
    // The rows are rebuilt from the cell on every call, discarding earlier ones.
    m_rows = BuildCellPropertyRows(m_cell);
    AddRowsToGrid({}, false);
}

api::TReport* TCellPropertyForm::Report() const { return m_cell.Report; }

void TCellPropertyForm::ApplyRows()
{
    // Every row takes its current grid text before ApplyCellRows writes the rows into the cell.
    for (TCellPropRow& row : m_rows) PropertyView->GetValue(row.Name, row.Value);
    ApplyCellRows(m_cell, m_rows);
}

bool ShowCellPropertyDialog(api::TCell& cell, QWidget* parent)
{
    TCellPropertyForm form(cell, parent);
    // The snapshot is taken before the sheet opens, so undo holds the state from before the edit.
    if (api::TMainCell* main = cell.LinkedMaincell()) api::UndoAddObject(main);
    form.FillRows();
    form.exec();
    return !form.Cancelled();
}

bool EditSelectedCellProperties(api::TTask& task, api::TReport& report, QWidget* parent)
{
    bool applied = false;
    // The undo operation opens before either dialog. An exception closes it unkept and is
    // rethrown.
    api::BeginUndo(kCellPropCaption);
    try {
        if (api::HasMultipleSelection(report)) {
            applied = ShowMultiCellProperties(task, report, parent);
        } else if (api::TCell* cell = report.GetSelectedCell()) {
            applied = ShowCellPropertyDialog(*cell, parent);
            api::TMainCell* main = cell->LinkedMaincell();
            // A main cell that is no fixed cell and has a data cell gets its display text
            // refreshed after applied properties.
            if (applied && main && !main->IsFixCell())
                if (api::TDataCell* data = main->GetDataCell()) data->RefreshDisplayText();
            if (applied) report.Modified = 1;
        }
    } catch (...) {
        api::EndUndo(false);
        throw;
    }
    // The operation is kept only when something was applied.
    api::EndUndo(applied);
    return applied;
}

}  // namespace qs::workbook
