/*
 * Builds a wizard out of a QStackedWidget in which each page is a plain widget whose vertical body
 * always ends with a stretch and a right-aligned button row. TWizardNotebook::Add creates a page
 * and wires its back, next and cancel buttons to the three moves given to the constructor.
 * TNotebookPage then adds rows, a header, more buttons or a set of wait controls to that page.
 * Pages are found, shown and reported by their object name. RunWizardStep wraps one move so that
 * an exception either ends the wizard quietly or shows an error box.
 */
#include "winkit/ui/WizardNotebook.h"

#include "platform/ui/qt/QtText.h"
#include "winkit/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qs::winkit {

// The body's last two items are always the stretch and the button row added by Add, so inserting
// at count() - 2 puts the widget below the earlier rows and above the stretch. Rows therefore
// stack in the order they are added. This only holds for a page made by Add.
void TNotebookPage::AddRow(QWidget* widget) const { body->insertWidget(body->count() - 2, widget); }

QPushButton* TNotebookPage::AddButton(const char* caption) const
{
    auto* button = new QPushButton(Q(caption), page);
    buttons->addWidget(button);
    return button;
}

// Index 0 puts the header above every row, including rows added before it; a second header goes
// above the first.
void TNotebookPage::AddHeader(const char* text) const { body->insertWidget(0, new QLabel(Q(text), page)); }

void TNotebookPage::AddWaitControls() const
{
    auto* prompt = new QLabel(page);
    // These object names are the only handle left on the controls, since the method returns
    // nothing.
    prompt->setObjectName(QStringLiteral("200"));
    auto* bar = new QProgressBar(page);
    bar->setObjectName(QStringLiteral("201"));
    auto* estimate = new QLabel(page);
    estimate->setObjectName(QStringLiteral("203"));
    auto* log = new QPlainTextEdit(page);
    log->setObjectName(QStringLiteral("204"));
    log->setReadOnly(true);
    // Added in this order, so the log sits last, just above the stretch.
    for (QWidget* w : std::initializer_list<QWidget*>{prompt, bar, estimate, log}) AddRow(w);
}

TWizardNotebook::TWizardNotebook(QWidget* parent, std::function<void()> back, std::function<void()> next,
                                 std::function<void()> cancel)
    : m_pages(new QStackedWidget(parent)),
      m_back(std::move(back)),
      m_next(std::move(next)),
      m_cancel(std::move(cancel))
{
}

// The page's object name is the name that Page, Show and Current work with.
TNotebookPage TWizardNotebook::Add(const char* name, unsigned buttons)
{
    TNotebookPage p;
    p.page = new QWidget(m_pages);
    p.page->setObjectName(Q(name));
    p.body = new QVBoxLayout(p.page);
    // Created without a parent; addLayout below makes the body its parent.
    p.buttons = new QHBoxLayout;
    m_pages->addWidget(p.page);
    // The stretch comes first and the button row second, which is the layout that AddRow's count()
    // - 2 relies on.
    p.body->addStretch();
    p.body->addLayout(p.buttons);
    // A leading stretch pushes every button to the right end of the row.
    p.buttons->addStretch();
    // Gives nullptr when the move's bit is not in buttons; otherwise it adds a button whose click
    // runs the move, if the move is set. The click handler refers to the notebook's own
    // std::function member, so the notebook must still exist when a button is clicked.
    const auto wire = [&](unsigned which, const char* caption, const std::function<void()>& move) {
        if (!(buttons & which)) return static_cast<QPushButton*>(nullptr);
        QPushButton* button = p.AddButton(caption);
        // m_pages is the connection's context, so the connection ends when the stack is destroyed.
        QObject::connect(button, &QPushButton::clicked, m_pages, [&move] {
            if (move) move();
        });
        return button;
    };
    // Example: buttons = kBack | kCancel (5) gives back and cancel, in that order, and leaves next
    // null.
    p.back = wire(kBack, "< 上一步(&B)", m_back);
    p.next = wire(kNext, "下一步(&N) >", m_next);
    p.cancel = wire(kCancel, "取消", m_cancel);
    return p;
}

QWidget* TWizardNotebook::Page(const std::string& name) const
{
    // Pages are created as children of the stack, so a search of direct children is enough; an
    // unknown name gives nullptr.
    return m_pages->findChild<QWidget*>(Q(name), Qt::FindDirectChildrenOnly);
}

void TWizardNotebook::Show(const std::string& name)
{
    // An unknown name leaves the current page as it is.
    if (QWidget* page = Page(name)) m_pages->setCurrentWidget(page);
}

std::string TWizardNotebook::Current() const
{
    // Empty string when the stack has no page.
    return m_pages->currentWidget() ? m_pages->currentWidget()->objectName().toStdString() : std::string();
}

// Only std::exception is caught; any other exception passes out of this function. False is
// returned both for a quiet stop and for a shown error.
bool RunWizardStep(const std::function<void()>& step, const std::function<void()>& stopped)
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        const std::string text = e.what();
        // Example: throwing std::runtime_error("cancel") runs stopped and shows no box.
        if (text.empty() || text == "cancel")
            stopped();
        else
            ShowExceptionBox(e);
        return false;
    }
}

}  // namespace qs::winkit
