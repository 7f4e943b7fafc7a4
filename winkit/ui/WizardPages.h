// Helpers for the pages of the exchange subsystem's wizards (QWizard), and the image list that the
// wizards' trees share.
#pragma once

#include <QPixmap>
#include <QWizardPage>

#include <string>
#include <vector>

namespace qs::winkit {

// Gives the keyboard focus to the wizard's "完成" button when it is shown; nothing otherwise.
void FocusFinishButton(QWizardPage& page);
void EnableCancelButton(QWizardPage& page, bool enable);
void SetWizardTitle(QWizardPage& page, const std::string& title);
// Moves the wizard to the page of that id once the present event is handled (the page decides the next
// page itself).
void WizardGotoPage(QWizardPage& page, int id);

// A wizard page that can name its next page at run time (WizardGotoPage sets it).
class TWizardPage : public QWizardPage {
public:
    using QWizardPage::QWizardPage;
    void SetNextPage(int id) { m_next = id; }
    int nextId() const override { return m_next >= 0 ? m_next : QWizardPage::nextId(); }

private:
    int m_next = -1;
};

// The wizards' tree images, 16 x 16 on white: a closed group, an open group, a report, an unchecked and
// a checked box. Made once for the program.
const std::vector<QPixmap>& GetWizardImageList();

}  // namespace qs::winkit
