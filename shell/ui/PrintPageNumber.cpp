/*
 * A modal dialog that asks for the first page number of a print. It offers a spin field from 1 to
 * 10000 and OK and Cancel buttons wired to accept and reject. AskStartPageNumber runs it and
 * writes the chosen number back into the caller's variable only when the user accepts.
 */
#include "shell/ui/PrintPageNumber.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace qs::shell::ui {

TfmPageNumber::TfmPageNumber(int page, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("打印页码"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("请输入打印起始页码："), this);
    m_page = new QSpinBox(this);
    m_page->setRange(1, 10000);
    // A page of 0 or -5 opens as 1, and a page above 10000 is held to 10000 by the spin box's
    // range.
    m_page->setValue(std::max(page, 1));
    label->setBuddy(m_page);
    row->addWidget(label);
    row->addWidget(m_page);
    layout->addLayout(row);
    auto* box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

bool AskStartPageNumber(int& page)
{
    TfmPageNumber dialog(page);
    // On Cancel or on closing the window, page keeps the value the caller passed in.
    if (dialog.exec() != QDialog::Accepted) return false;
    page = dialog.Page().value();
    return true;
}

}  // namespace qs::shell::ui
