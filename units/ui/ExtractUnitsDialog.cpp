/*
 * Builds unit list entries from the information table's records for the current period, through a
 * two-page dialog with an options page and a progress page. The constructor fills three combo
 * boxes with the information report's character cells and keeps their field names in a parallel
 * vector, so a box's index maps to a field. Start opens the table, collects the chosen fields and
 * flags into TExtractOptions and runs ExtractUnits. The extraction callback moves the progress bar
 * one step per call and polls for cancel. ExtractUnitsFromData checks that the table opens before
 * showing the dialog, then reports whether a run began and the count it produced.
 */
#include "units/ui/ExtractUnitsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "units/Texts.h"
#include "units/UnitSources.h"

namespace qs::units::ui {

xbase::Table* OpenInfoTable(api::TTask& task)
{
    try {
        // The report's data table is opened before the task is asked for the table.
        if (api::TReport* xxb = task.GetXxbReport()) xxb->OpenDataTable();
        return task.XxbTable();
    } catch (const std::exception&) {
        return nullptr;  // a table that cannot open has nothing to offer
    }
}

TFormzlbbh::TFormzlbbh(api::TTask& task, api::TUserList& list, QWidget* parent)
    : QDialog(parent), m_task(task), m_list(list)
{
    setObjectName(QStringLiteral("Formzlbbh"));
    setWindowTitle(QString::fromUtf8(texts::kExtractCaption));
    auto* layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages);

    auto* page = new QWidget(Pages);
    page->setObjectName(QStringLiteral("Default"));
    auto* form = new QFormLayout(page);
    // Each box gets an object name and is added as a labelled row of the options form.
    auto combo = [&](const char* name, const char* label) {
        auto* box = new QComboBox(page);
        box->setObjectName(QString::fromUtf8(name));
        form->addRow(QString::fromUtf8(label), box);
        return box;
    };
    cbbtel = combo("cbbtel", texts::kTelCell);
    cbbfax = combo("cbbfax", texts::kFaxCell);
    cbbemail = combo("cbbemail", texts::kEmailCell);
    chboverride = new QCheckBox(QString::fromUtf8(texts::kOverwriteExisting), page);
    chboverride->setObjectName(QStringLiteral("chboverride"));
    CheckBox1 = new QCheckBox(QString::fromUtf8(texts::kDirectOnly), page);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    form->addRow(chboverride);
    form->addRow(CheckBox1);
    btnStart = new QPushButton(QString::fromUtf8(texts::kStart), page);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    form->addRow(btnStart);
    Pages->addWidget(page);

    auto* progress = new QWidget(Pages);
    progress->setObjectName(QStringLiteral("progress"));
    auto* group = new QGroupBox(QString::fromUtf8(texts::kProgressGroup), progress);
    auto* groupLayout = new QVBoxLayout(group);
    ProgressBar1 = new QProgressBar(group);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    groupLayout->addWidget(ProgressBar1);
    (new QVBoxLayout(progress))->addWidget(group);
    Pages->addWidget(progress);

    // Cancel sits outside the pages, so it stays visible on the progress page and can reach reject
    // while the extraction runs.
    btnCancel = new QPushButton(QString::fromUtf8(texts::kCancel), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnStart, &QPushButton::clicked, this, [this] { Start(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    // The character cells of the information report, each box preselecting by its keywords.
    std::vector<std::string> names;
    // Only cells of type 'C' are offered. names and m_fields grow together, so item i of every box
    // stands for m_fields[i].
    if (api::TReport* xxb = task.GetXxbReport())
        for (api::TDataCell* cell : xxb->DataCells)
            if (cell && cell->GetTypeChar() == 'C') {
                names.push_back(cell->DetailName);
                m_fields.push_back(cell->GetDbFieldName());
            }
    const std::pair<QComboBox*, const std::vector<std::string>*> boxes[] = {
        {cbbtel, &TelKeywords()}, {cbbfax, &FaxKeywords()}, {cbbemail, &EmailKeywords()}};
    for (const auto& [box, keywords] : boxes) {
        for (const std::string& name : names) box->addItem(QString::fromStdString(name));
        // All three boxes get the same items; only the preselection differs, chosen by
        // PreselectedItem from each box's keywords.
        box->setCurrentIndex(PreselectedItem(names, *keywords));
    }
    Pages->setCurrentIndex(0);
}

std::string TFormzlbbh::FieldOf(const QComboBox* box) const
{
    // An index of -1 (a box with no items, such as a report without character cells) or one past
    // the fields gives an empty field name.
    const int i = box->currentIndex();
    return i >= 0 && i < static_cast<int>(m_fields.size()) ? m_fields[static_cast<std::size_t>(i)]
                                                           : std::string();
}

void TFormzlbbh::Start()
{
    // Guards against a second start, since processEvents in the callback lets clicks through
    // during the run.
    if (m_running) return;
    xbase::Table* info = OpenInfoTable(m_task);
    // If the table cannot open, the dialog stays on the options page with nothing changed.
    if (!info) return;
    m_running = true;
    // Ran becomes true as soon as extraction begins, even if the run is later cancelled or fails.
    m_ran = true;
    Pages->setCurrentIndex(1);
    TExtractOptions options;
    options.TelField = FieldOf(cbbtel);
    options.FaxField = FieldOf(cbbfax);
    options.EmailField = FieldOf(cbbemail);
    options.Overwrite = chboverride->isChecked();
    options.DirectOnly = CheckBox1->isChecked();
    // With no registration info, the code is empty.
    options.RegCode = m_task.RegInfo ? m_task.RegInfo->UserId : std::string();
    // The bar's range is the current period's record count, and each callback moves it one step.
    ProgressBar1->setRange(0, PeriodRecordCount(*info, m_task.CurrentBbq));
    ProgressBar1->setValue(0);
    try {
        m_count = ExtractUnits(m_list, *info, m_task.CurrentBbq, options, [this] {
            ProgressBar1->setValue(ProgressBar1->value() + 1);
            // Processing events lets a Cancel click set m_cancel. Returning false then tells
            // ExtractUnits to stop.
            QCoreApplication::processEvents();
            return !m_cancel;
        });
    } catch (...) {
        // The running flag is cleared before rethrowing, so a later reject can close the dialog.
        m_running = false;
        throw;
    }
    m_running = false;
    // Reached whenever ExtractUnits returns normally, whether or not m_cancel was set, so exec
    // then returns Accepted.
    accept();
}

void TFormzlbbh::reject()
{
    // Escape and Cancel both arrive here. While running, the flag only asks the callback to stop,
    // and the dialog closes later through Start's accept.
    m_cancel = true;
    if (!m_running) QDialog::reject();
}

bool ExtractUnitsFromData(api::TTask& task, api::TUserList& list, int& count, QWidget* parent)
{
    // count is reset first, so it reads 0 on the early return.
    count = 0;
    if (!OpenInfoTable(task)) return false;
    TFormzlbbh dialog(task, list, parent);
    dialog.exec();
    count = dialog.Count();
    // The result is Ran rather than the exec code, so a dialog closed before Start returns false.
    return dialog.Ran();
}

}  // namespace qs::units::ui
