/*
 * Dialogs for temporary indicator tables, all working on the shared `TTempzbTables` from
 * `GetTempzbTables`, which is pointed at the task with `SetTask` before each use.
 * `TfrmZbAdjustTool` lists the tables in a combo box and shows the current one's sheet in `panel`
 * through `view`. Its actions run the import, export and write-back work inside `Guarded` and
 * `RunWithProgress`, then refresh the sheet. `TfrmTempzbExport` edits the export settings that the
 * tool keeps in `m_export`. `TfrmChooseTempzb` asks for a table name and can preview a listed
 * table in a floating window. `MakeTempzbFromList` and `PutListIntoTempzb` chain the chooser, the
 * import or build, and the tool.
 */
#include "analysis/ui/TempzbDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "analysis/Objects.h"
#include "analysis/Texts.h"
#include "analysis/ui/FilterDialogs.h"
#include "analysis/ui/ToolProgress.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "platform/xbase/Table.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

namespace qs::analysis::ui {

// The picker is a function-local static built once. By default it shows a multi-file open dialog
// limited to `*.txt`, and returns an empty list when cancelled. Because a reference is returned,
// callers can replace it.
TTextFilesPicker& TempzbFilesPicker()
{
    static TTextFilesPicker picker = [] {
        std::vector<std::string> files;
        const QString filter = Q(std::string(texts::kTempzbTextFiles) + " (*.txt)");
        for (const QString& file :
             QFileDialog::getOpenFileNames(nullptr, Q(texts::kTempzbImportText), {}, filter))
            files.push_back(S(file));
        return files;
    };
    return picker;
}

// Like the picker, the opener is a replaceable static. By default it hands the folder to the
// desktop as a local-file URL.
std::function<void(const std::string&)>& TempzbFolderOpener()
{
    static std::function<void(const std::string&)> opener = [](const std::string& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder)));
    };
    return opener;
}

// ---- export settings ----

TfrmTempzbExport::TfrmTempzbExport(api::TReport& table, const TTempzbExportSettings& settings, QWidget* parent)
    : QDialog(parent), m_table(table)
{
    setWindowTitle(Q(texts::kTempzbExportCaption));
    auto* form = new QFormLayout;
    folderEdit = new QLineEdit(Q(settings.Folder));
    auto* pick = new QPushButton(QStringLiteral("..."));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderEdit);
    folderRow->addWidget(pick);
    form->addRow(Q(texts::kTempzbExportFolder), folderRow);
    prefixSpin = new QSpinBox;
    // `setValue` clamps a stored length outside 1..20 into that range.
    prefixSpin->setRange(1, 20);
    prefixSpin->setValue(settings.PrefixLength);
    form->addRow(Q(texts::kTempzbPrefixLabel), prefixSpin);
    columnBox = new QComboBox;
    // Entry 0 means "no column", so box entry i > 0 stands for `m_columns[i - 1]`. `Settings`
    // relies on `m_columns` staying parallel to the entries after the first.
    columnBox->addItem(Q(texts::kTempzbNoColumn));
    const api::TDataCell* key = FindUseridZbCell(table);
    for (api::TDataCell* cell : TempzbColumns(table)) {
        // The unit-code cell and every cell whose field type is not `'C'` are left out of both the
        // box and `m_columns`.
        if (cell == key || cell->GetFieldTypeChar() != 'C') continue;
        m_columns.push_back(cell);
        columnBox->addItem(Q(ZbColumnCaption(*cell)));
        // The saved column is reselected only if it is still among the listed cells; otherwise the
        // box stays on entry 0.
        if (cell == settings.Column) columnBox->setCurrentIndex(columnBox->count() - 1);
    }
    form->addRow(Q(texts::kTempzbColumnLabel), columnBox);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(Q(texts::kTempzbExportButton), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q(texts::kCancel), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(pick, &QPushButton::clicked, this, [this] { PickFolder(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmTempzbExport::PickFolder()
{
    // `ChooseFolder` yields nothing on cancel, which leaves the typed folder as it is.
    if (auto folder = qs::ui::Port().ChooseFolder(texts::kTempzbExportFolderPick, S(folderEdit->text())))
        folderEdit->setText(Q(*folder));
}

TTempzbExportSettings TfrmTempzbExport::Settings() const
{
    TTempzbExportSettings settings;
    settings.Folder = lib::Trim(S(folderEdit->text()));
    settings.PrefixLength = prefixSpin->value();
    const int column = columnBox->currentIndex();
    // For example, box index 2 gives `m_columns[1]`, and index 0 gives `nullptr` (no column).
    settings.Column = column > 0 ? m_columns[static_cast<std::size_t>(column - 1)] : nullptr;
    return settings;
}

bool TfrmTempzbExport::TryAccept()
{
    // `CheckTempzbExportSettings` returns an empty string when the settings may be used. It checks
    // the values as read from the widgets, trimmed folder included.
    const std::string problem = CheckTempzbExportSettings(m_table, Settings());
    if (problem.empty()) return true;
    qs::ui::ShowError(problem);
    return false;
}

bool EditExportInfo(api::TReport& table, TTempzbExportSettings& settings, QWidget* owner)
{
    // Without a unit-code cell the dialog is not opened at all, and the message names the table's
    // alias.
    if (!FindUseridZbCell(table)) {
        qs::ui::ShowError(table.Alias + texts::kTempzbNotATable);
        return false;
    }
    TfrmTempzbExport dialog(table, settings, owner);
    if (RunFilterDialog(dialog) != QDialog::Accepted) return false;
    // `settings` is overwritten only on acceptance. The tool passes its own `m_export`, so the
    // next export opens with the last accepted values.
    settings = dialog.Settings();
    return true;
}

// ---- the tool ----

TfrmZbAdjustTool::TfrmZbAdjustTool(TTempzbTables& tables, const std::string& tableName,
                                   workbook::TTaskBook* book, QWidget* parent)
    : QDialog(parent), m_tables(tables), m_book(book)
{
    setWindowTitle(Q(texts::kTempzbToolCaption));
    resize(760, 480);
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tableBox = new QComboBox;
    tableBox->setMinimumWidth(200);
    bar->addWidget(tableBox);
    // The five table actions are enabled only while a table is current (see `UpdateActions`). Exit
    // is always available.
    importAction = bar->addAction(Q(texts::kTempzbImportText), this, [this] { ImportText(); });
    exportAction = bar->addAction(Q(texts::kTempzbExportText), this, [this] { ExportText(); });
    writeBackAction = bar->addAction(Q(texts::kTempzbWriteBack), this, [this] { WriteBack(); });
    renameAction = bar->addAction(Q(texts::kTempzbRename), this, [this] { Rename(); });
    deleteAction = bar->addAction(Q(texts::kTempzbDelete), this, [this] { DeleteCurrent(); });
    exitAction = bar->addAction(Q(texts::kTempzbExit), this, &QDialog::close);
    panel = new QWidget;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(panel, 1);
    // A change of table refreshes the sheet and the enabled state. `FillList` blocks this signal
    // and does both itself.
    connect(tableBox, &QComboBox::currentIndexChanged, this, [this] {
        RefreshGrid();
        UpdateActions();
    });
    FillList(tableName);
}

TTempzbTables::TItem* TfrmZbAdjustTool::Current()
{
    // The item is looked up by the box's text each time, rather than held. An empty box (index -1)
    // gives `nullptr`.
    return tableBox->currentIndex() < 0 ? nullptr : m_tables.Find(S(tableBox->currentText()));
}

void TfrmZbAdjustTool::FillList(const std::string& selected)
{
    // Without the blocker, `clear` and each `addItem` would fire `currentIndexChanged` and refresh
    // the sheet repeatedly.
    const QSignalBlocker quiet(tableBox);
    tableBox->clear();
    for (std::size_t i = 0; i < m_tables.Count(); ++i) tableBox->addItem(Q(m_tables.Item(i).Name));
    const int index = tableBox->findText(Q(selected));
    // An unlisted name selects the first table, and an empty list selects none (-1).
    tableBox->setCurrentIndex(index >= 0 ? index : (tableBox->count() ? 0 : -1));
    RefreshGrid();
    UpdateActions();
}

void TfrmZbAdjustTool::Select(const std::string& name)
{
    // An unlisted name gives `findText` -1, which clears the selection; the signal then detaches
    // the sheet and disables the actions.
    tableBox->setCurrentIndex(tableBox->findText(Q(name)));
}

void TfrmZbAdjustTool::UpdateActions()
{
    const bool shown = Current() != nullptr;
    for (QAction* action : {importAction, exportAction, writeBackAction, renameAction, deleteAction})
        action->setEnabled(shown);
}

// The sheet is detached before the members it is hosted in are destroyed.
TfrmZbAdjustTool::~TfrmZbAdjustTool() { view.Detach(); }

void TfrmZbAdjustTool::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    view.LayoutInHost();
}

void TfrmZbAdjustTool::RefreshGrid()
{
    TTempzbTables::TItem* item = Current();
    // Without a book, a table or its report, any shown sheet is detached so no stale sheet stays
    // in the panel.
    if (!m_book || !item || !item->Report) {
        view.Detach();
        return;
    }
    api::TReport& report = *item->Report;
    // The report's data table is opened on first display if it is not open yet.
    if (!report.MainTable || !report.MainTable->Table()) report.OpenDataTable();
    // The sheet is attached again only when it shows a different report. Otherwise the existing
    // sheet is kept and only its data is reread.
    if (!view.GetSheet() || view.GetSheet()->Report() != &report) view.AttachReport(*m_book, report, *panel);
    if (workbook::TRpSheet* sheet = view.GetSheet()) sheet->RefreshData(0);
}

bool TfrmZbAdjustTool::Guarded(const std::function<void()>& work) { return RunGuarded(work); }

void TfrmZbAdjustTool::ImportText()
{
    TTempzbTables::TItem* item = Current();
    if (!item) return;
    // Files are picked before any work starts, and an empty choice (cancel) does nothing.
    const std::vector<std::string> files = TempzbFilesPicker()();
    if (files.empty()) return;
    const bool done = Guarded([&] {
        RunWithProgress(texts::kTempzbToolCaption,
                        [&](lib::IProgress& progress) { ImportTempzbTexts(*item->Report, files, &progress); });
    });
    // The grid is refreshed also after a stop or a failure, so it shows what the table holds. The
    // message appears only when the import ran through.
    RefreshGrid();
    if (done) qs::ui::ShowInfo(texts::kTempzbImported);
}

void TfrmZbAdjustTool::ExportText()
{
    TTempzbTables::TItem* item = Current();
    if (!item || !EditExportInfo(*item->Report, m_export, this)) return;
    const bool done = Guarded([&] {
        RunWithProgress(texts::kTempzbToolCaption, [&](lib::IProgress& progress) {
            ExportTempzbText(*item->Report, m_export, &progress);
        });
    });
    // The folder is opened only after an export that ran through.
    if (done) TempzbFolderOpener()(m_export.Folder);
}

void TfrmZbAdjustTool::WriteBack()
{
    TTempzbTables::TItem* item = Current();
    if (!item) return;
    const bool done = Guarded([&] {
        RunWithProgress(texts::kTempzbToolCaption,
                        [&](lib::IProgress& progress) { WriteBackTempzb(*item->Report, &progress); });
    });
    if (done) qs::ui::ShowInfo(texts::kTempzbWrittenBack);
}

void TfrmZbAdjustTool::Rename()
{
    TTempzbTables::TItem* item = Current();
    if (!item) return;
    qs::ui::InputValuesRequest request;
    request.caption = texts::kTempzbRenameCaption + item->Name;
    request.fields = {{texts::kTempzbRenameLabel, item->Name}};
    // The new name is checked against the tables when the user confirms. A problem is shown and
    // false is returned.
    request.onOk = [&](const std::vector<std::string>& values) {
        const std::string problem = m_tables.CheckRename(*item, values.at(0));
        if (problem.empty()) return true;
        qs::ui::ShowError(problem);
        return false;
    };
    const auto values = qs::ui::Port().InputValues(request);
    if (!values) return;
    // A failed rename leaves the list untouched. After success, the list is rebuilt and the table
    // reselected under its new name.
    if (!Guarded([&] { m_tables.Rename(*item, values->at(0)); })) return;
    FillList(item->Name);
    qs::ui::ShowInfo(texts::kTempzbRenamed + item->Name);
}

void TfrmZbAdjustTool::DeleteCurrent()
{
    TTempzbTables::TItem* item = Current();
    if (!item || !qs::ui::Confirm(texts::kTempzbDeleteAsk1 + item->Report->Alias + texts::kTempzbDeleteAsk2))
        return;
    // The name is copied because the item belongs to `m_tables`, which `Delete` changes.
    const std::string name = item->Name;
    // The sheet lets go of the table before its files go.
    view.Detach();
    Guarded([&] { m_tables.Delete(name); });
    // An empty name makes `FillList` select the first remaining table, or none.
    FillList({});
    // Focus goes to the sheet of the newly shown table, or to the empty panel when none is shown.
    if (view.GetSheet())
        view.GetSheet()->SetFocus();
    else
        panel->setFocus();
}

void ShowZbAdjustTool(api::TTask& task, const std::string& tableName, workbook::TTaskBook* book, QWidget* owner)
{
    TTempzbTables& tables = GetTempzbTables();
    // The shared tables must point at this task before the tool lists them.
    tables.SetTask(&task);
    TfrmZbAdjustTool tool(tables, tableName, book, owner);
    // The tool's result is not used; every action inside it takes effect on its own.
    RunFilterDialog(tool);
}

// ---- the name chooser ----

// The preview: the table's sheet shown through the tool sheet, laid out again when resized.
class TfrmChooseTempzb::TPreview : public QWidget {
public:
    TPreview(workbook::TTaskBook& book, api::TReport& table, QWidget* parent)
        : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    {
        setWindowTitle(Q(texts::kTempzbPreviewCaption + table.Alias));
        setAttribute(Qt::WA_ShowWithoutActivating);  // the name box keeps the keys
        resize(kPreviewWidth, kPreviewHeight);
        // The sheet is hosted in the preview widget itself, and `resizeEvent` lays it out again.
        View.AttachReport(book, table, *this);
        if (workbook::TRpSheet* sheet = View.GetSheet()) sheet->RefreshData(0);
    }
    // The sheet is detached before `View` and the widget go.
    ~TPreview() override { View.Detach(); }
    TPreview(const TPreview&) = delete;
    TPreview& operator=(const TPreview&) = delete;

    Tadvsheet View;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        View.LayoutInHost();
    }

private:
    static constexpr int kPreviewWidth = 500;
    static constexpr int kPreviewHeight = 300;
};

TfrmChooseTempzb::TfrmChooseTempzb(TTempzbTables& tables, const std::string& proposed,
                                   workbook::TTaskBook* book, QWidget* parent)
    : QDialog(parent), m_tables(tables), m_book(book)
{
    setWindowTitle(Q(texts::kTempzbChooserCaption));
    nameBox = new QComboBox;
    // Editable so a new name can be typed; the listed names are the existing tables.
    nameBox->setEditable(true);
    for (std::size_t i = 0; i < tables.Count(); ++i) nameBox->addItem(Q(tables.Item(i).Name));
    // The proposed name is shown even though it is not one of the listed entries.
    nameBox->setCurrentText(Q(proposed));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(Q(texts::kOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q(texts::kCancel), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameBox);
    layout->addWidget(buttons);
    // `activated` fires only on a user pick, so setting the proposed text does not open a preview.
    connect(nameBox, &QComboBox::activated, this, [this](int index) { Preview(S(nameBox->itemText(index))); });
    // `textEdited` fires only for typing, so typing closes any preview of a picked table.
    connect(nameBox->lineEdit(), &QLineEdit::textEdited, this, [this] { ClosePreview(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TryAccept()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmChooseTempzb::~TfrmChooseTempzb() = default;

void TfrmChooseTempzb::Preview(const std::string& name)
{
    // Any open preview is closed first, so at most one exists at a time.
    ClosePreview();
    // Without a book, or for a name that is not listed, no preview opens.
    TTempzbTables::TItem* item = m_book ? m_tables.Find(name) : nullptr;
    if (!item || !item->Report) return;
    m_preview = std::make_unique<TPreview>(*m_book, *item->Report, this);
    m_preview->show();
}

void TfrmChooseTempzb::ClosePreview() { m_preview.reset(); }

QWidget* TfrmChooseTempzb::PreviewWindow() const { return m_preview.get(); }

Tadvsheet* TfrmChooseTempzb::PreviewView() const { return m_preview ? &m_preview->View : nullptr; }

std::string TfrmChooseTempzb::Name() const { return lib::Trim(S(nameBox->currentText())); }

bool TfrmChooseTempzb::TryAccept()
{
    // The preview is closed whether or not the name is accepted.
    ClosePreview();
    // `Name` is trimmed, so a name of only spaces counts as blank and is refused.
    if (!Name().empty()) return true;
    qs::ui::ShowError(texts::kTempzbChooserEmpty);
    return false;
}

bool ChooseTempzbName(TTempzbTables& tables, const std::string& proposed, std::string& name,
                      workbook::TTaskBook* book, QWidget* owner)
{
    TfrmChooseTempzb dialog(tables, proposed, book, owner);
    if (RunFilterDialog(dialog) != QDialog::Accepted) return false;
    name = dialog.Name();
    return true;
}

bool MakeTempzbFromList(api::TTask& task, api::TReport& list, workbook::TTaskBook* book, QWidget* owner)
{
    if (!FindUseridZbCell(list)) {
        qs::ui::ShowError(list.Alias + texts::kTempzbNotATable);
        return false;
    }
    TTempzbTables& tables = GetTempzbTables();
    tables.SetTask(&task);
    std::string name;
    // For example, with 3 tables the proposed name is `kTempzbNewName` followed by "4".
    const std::string proposed = texts::kTempzbNewName + std::to_string(tables.Count() + 1);
    if (!ChooseTempzbName(tables, proposed, name, book, owner)) return false;
    return PutListIntoTempzb(task, list, name, book, owner);
}

bool PutListIntoTempzb(api::TTask& task, api::TReport& list, const std::string& name,
                       workbook::TTaskBook* book, QWidget* owner)
{
    TTempzbTables& tables = GetTempzbTables();
    tables.SetTask(&task);
    // An existing name imports the list into that table under a progress window. A new name builds
    // a fresh table from the list. Any failure is shown by `RunGuarded`, and false is returned.
    const bool done = RunGuarded([&] {
        if (TTempzbTables::TItem* item = tables.Find(name))
            RunWithProgress(texts::kTempzbToolCaption, [&](lib::IProgress& progress) {
                ImportTempzbFromReport(*item->Report, list, &progress);
            });
        else
            tables.Build(list, name);
    });
    if (!done) return false;
    // The tool opens on the named table only when the import or build ran through.
    ShowZbAdjustTool(task, name, book, owner);
    return true;
}

}  // namespace qs::analysis::ui
