/*
 * Builds the top-most check-all tool window from fixed-position widgets and wires the list's
 * double-click and the re-audit button to OpenReport and Reaudit, each run inside Guarded. Report
 * names come in through AddReport, one row per name. Opening a row looks the name up in the bound
 * task, then activates and audits that report's sheet in the open task book. Closing never
 * destroys the window; it hides it and gives focus back to the book's active sheet.
 */
#include "audit/ui/FormCheckAll.h"

#include "audit/Texts.h"
#include "audit/ui/UiCommon.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/Task.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace qs::audit::ui {

namespace {

}  // namespace

// Tool plus stays-on-top keeps the list above the sheets while the user moves between failed
// reports.
TFormCheckAll::TFormCheckAll(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(Q(texts::kCheckAllCaption));
    setGeometry(50, 50, 350, 200);
    m_label = new QLabel(Q(texts::kCheckAllLabel), this);
    m_label->setGeometry(5, 5, 160, 20);
    m_list = new QListWidget(this);
    m_list->setGeometry(2, 25, 340, 150);
    m_list->setFrameShadow(QFrame::Sunken);
    m_button = new QPushButton(Q(texts::kReaudit), this);
    m_button->setGeometry(250, 2, 80, 20);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Guarded([this, item] { OpenReport(m_list->row(item)); }); });
    connect(m_button, &QPushButton::clicked, this, [this] { Guarded([this] { Reaudit(); }); });
}

void TFormCheckAll::AddReport(const std::string& name)
{
    const QString text = Q(name);
    // A name already in the list is skipped, so adding "A", "B", "A" leaves two rows.
    if (m_list->findItems(text, Qt::MatchExactly).isEmpty()) m_list->addItem(text);
}

void TFormCheckAll::Clear() { m_list->clear(); }

void TFormCheckAll::OpenReport(int index)
{
    QListWidgetItem* item = m_list->item(index);
    workbook::TTaskBook* book = OpenTaskBook();
    // The row text is the report name AddReport stored, so the lookup goes by that name; an
    // out-of-range index gives a null item and nothing is opened.
    api::TReport* report = item && m_task ? m_task->FindReport(item->text().toStdString()) : nullptr;
    // With no task book, no bound task or no such report, the call does nothing.
    if (!report || !book) return;
    workbook::TRpSheet* sheet = book->FindBookSheet(*report, true);
    if (!sheet) return;
    book->ActivateSheet(*sheet);
    book->AuditActiveSheet(false, true, 0);
}

void TFormCheckAll::Reaudit()
{
    if (workbook::TTaskBook* book = OpenTaskBook()) book->BatchAudit(0);
}

void TFormCheckAll::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the widget and its rows alive, so a later batch can show it again
    // with the same list.
    event->ignore();
    hide();
    if (workbook::TTaskBook* book = OpenTaskBook())
        if (workbook::TRpSheet* sheet = book->ActiveSheet()) sheet->SetFocus();
}

}  // namespace qs::audit::ui
