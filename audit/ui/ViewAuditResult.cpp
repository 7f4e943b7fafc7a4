/*
 * A read-only viewer for result lines, with a caption label and Save and Print buttons. The dialog
 * keeps the lines it was given, and both buttons work from that stored copy, not from the text in
 * the memo.
 */
#include "audit/ui/ViewAuditResult.h"

#include "audit/Texts.h"
#include "audit/ui/UiCommon.h"
#include "formula/Texts.h"
#include "lib/Printers.h"
#include "platform/ui/qt/QtText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qs::audit::ui {

namespace {

}  // namespace

TfmViewAuditResult::TfmViewAuditResult(api::TTask* task, const std::string& caption,
                                       std::vector<std::string> lines, QWidget* parent)
    : QDialog(parent), m_task(task), m_lines(std::move(lines))
{
    setWindowTitle(Q(formula::texts::kAuditViewerCaption));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(Q(caption), this);
    layout->addWidget(m_label);
    m_memo = new QPlainTextEdit(this);
    m_memo->setReadOnly(true);
    QString text;
    // The lines are joined with '\n' and no trailing newline, so {"a", "b"} shows as "a\nb".
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i) text += QLatin1Char('\n');
        text += Q(m_lines[i]);
    }
    m_memo->setPlainText(text);
    layout->addWidget(m_memo, 1);
    auto* row = new QHBoxLayout;
    auto* save = new QPushButton(Q(texts::kViewerSave), this);
    auto* print = new QPushButton(Q(texts::kPrint), this);
    row->addStretch(1);
    row->addWidget(save);
    row->addWidget(print);
    layout->addLayout(row);
    // Each click goes through Guarded, so a failure while saving or printing shows as an error
    // box.
    connect(save, &QPushButton::clicked, this, [this] { Guarded([this] { SaveLines(); }); });
    connect(print, &QPushButton::clicked, this, [this] { Guarded([this] { PrintLines(); }); });
    resize(640, 480);
}

// This dialog is the window hidden while the file dialog is open. Passing true picks the
// many-units file name, and a null m_task falls back to a name built from the result folder.
void TfmViewAuditResult::SaveLines() { AskAndSaveResultLines(*this, m_task, m_lines, true); }

void TfmViewAuditResult::PrintLines() { lib::PrintStrings(m_lines); }

}  // namespace qs::audit::ui
