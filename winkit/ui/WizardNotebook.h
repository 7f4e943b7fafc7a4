// The notebook of the program's page wizards: named pages stacked in one window, each with its own row of
// buttons ("< 上一步(&B)", "下一步(&N) >", "取消" as the page asks) wired to the wizard's three moves.
#pragma once

#include <functional>
#include <string>

class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace qs::winkit {

struct TNotebookPage {
    QWidget* page = nullptr;
    QVBoxLayout* body = nullptr;
    QHBoxLayout* buttons = nullptr;
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* cancel = nullptr;

    // A row above the buttons.
    void AddRow(QWidget* widget) const;
    // The page's header text above its rows.
    void AddHeader(const char* text) const;
    // A further button at the end of the button row.
    QPushButton* AddButton(const char* caption) const;
    // The prompt, bar, estimate and log a TFrmWait over the page drives.
    void AddWaitControls() const;
};

class TWizardNotebook {
public:
    enum : unsigned { kBack = 1, kNext = 2, kCancel = 4, kMoves = kBack | kNext | kCancel };

    // The notebook goes into parent; the moves run when a page's buttons are clicked.
    TWizardNotebook(QWidget* parent, std::function<void()> back, std::function<void()> next,
                    std::function<void()> cancel);

    QStackedWidget* Widget() const noexcept { return m_pages; }
    // A page named name with the buttons asked for (kBack, kNext, kCancel), in that order.
    TNotebookPage Add(const char* name, unsigned buttons);
    void Show(const std::string& name);
    std::string Current() const;
    QWidget* Page(const std::string& name) const;

private:
    QStackedWidget* m_pages;
    std::function<void()> m_back, m_next, m_cancel;
};

// Runs a step of a wizard: an error is shown in the error box, except "cancel" or an empty one (the user
// stopped), which runs stopped instead. False when an error passed.
bool RunWizardStep(const std::function<void()>& step, const std::function<void()>& stopped);

}  // namespace qs::winkit
