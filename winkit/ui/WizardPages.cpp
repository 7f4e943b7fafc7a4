/*
 * Reaches the QWizard that shows a page by walking up the page's parent widgets, then focuses,
 * enables or retitles that wizard's buttons, or moves it to another page. WizardGotoPage records
 * the target in a TWizardPage and defers the move to the event loop. The move either steps back
 * through visited pages or takes one step forward. The tree images are five pixmaps drawn into one
 * TWizardImages that the App holds.
 */
#include "winkit/ui/WizardPages.h"

#include "platform/base/App.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTimer>
#include <QWizard>

namespace qs::winkit {

namespace {

// Draws the five images in a fixed order; they are handed out as one vector, so their positions
// are part of the interface.
struct TWizardImages {
    TWizardImages()
    {
        // Each image starts as a white 16 x 16 pixmap that the draw lambda paints on.
        const auto image = [](auto draw) {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::white);
            QPainter painter(&pixmap);
            draw(painter);
            return pixmap;
        };
        // Closed group: a folder body 14 pixels wide with a tab at its upper left.
        const QColor folder(0xE0, 0xB0, 0x40);
        images.push_back(image([&](QPainter& p) {
            p.fillRect(1, 4, 14, 10, folder);
            p.fillRect(1, 2, 6, 2, folder);
        }));
        // Open group: a darker back panel, with a lighter front panel shifted down and to the
        // right.
        images.push_back(image([&](QPainter& p) {
            p.fillRect(1, 2, 6, 2, folder);
            p.fillRect(1, 4, 12, 10, folder.darker(120));
            p.fillRect(3, 7, 12, 7, folder);
        }));
        images.push_back(image([](QPainter& p) {
            p.setPen(Qt::black);
            p.drawRect(3, 1, 10, 13);
            // Three text lines, at y 4, 7 and 10.
            for (int y = 4; y < 13; y += 3) p.drawLine(5, y, 11, y);
        }));
        images.push_back(image([](QPainter& p) {
            p.setPen(Qt::black);
            p.drawRect(2, 2, 11, 11);
        }));
        images.push_back(image([](QPainter& p) {
            p.setPen(Qt::black);
            p.drawRect(2, 2, 11, 11);
            // The checked box is the plain box plus a two-pixel tick.
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(4, 8, 7, 11);
            p.drawLine(7, 11, 12, 4);
        }));
    }
    std::vector<QPixmap> images;
};

// The wizard that shows the page (the page's wizard() is not public).
QWizard* WizardOf(QWizardPage& page)
{
    // Starts from the parent, because the page itself is never the wizard; nullptr when no
    // ancestor is a QWizard.
    for (QWidget* w = page.parentWidget(); w; w = w->parentWidget())
        if (auto* wizard = qobject_cast<QWizard*>(w)) return wizard;
    return nullptr;
}

}  // namespace

void FocusFinishButton(QWizardPage& page)
{
    QWizard* wizard = WizardOf(page);
    QAbstractButton* finish = wizard ? wizard->button(QWizard::FinishButton) : nullptr;
    // A hidden finish button is left unfocused.
    if (finish && finish->isVisible()) finish->setFocus();
}

void EnableCancelButton(QWizardPage& page, bool enable)
{
    // Does nothing when the page is not inside a wizard.
    if (QWizard* wizard = WizardOf(page)) wizard->button(QWizard::CancelButton)->setEnabled(enable);
}

void SetWizardTitle(QWizardPage& page, const std::string& title)
{
    if (QWizard* wizard = WizardOf(page)) wizard->setWindowTitle(QString::fromStdString(title));
}

void WizardGotoPage(QWizardPage& page, int id)
{
    QWizard* wizard = WizardOf(page);
    if (!wizard) return;
    // Set before the move so that the wizard's next() asks this page's nextId() and lands on id
    // directly. A plain QWizardPage keeps its own next page.
    if (auto* own = dynamic_cast<TWizardPage*>(&page)) own->SetNextPage(id);
    // Deferred, with the wizard as the context object, so the move runs after the present event
    // and not at all once the wizard is destroyed.
    QTimer::singleShot(0, wizard, [wizard, id] {
        // Back to a page already passed, or on along the pages' next ids.
        if (wizard->visitedIds().contains(id)) {
            while (wizard->currentId() != id && wizard->currentId() != -1) wizard->back();
        } else if (wizard->currentId() != id) {
            // Takes one step only; it reaches id when the current page's nextId() gives it.
            wizard->next();
        }
    });
}

const std::vector<QPixmap>& GetWizardImageList()
{
    // GetOrCreate hands back the App's TWizardImages, so the pixmaps are drawn on the first call
    // only.
    return App::Instance().GetOrCreate<TWizardImages>().images;
}

}  // namespace qs::winkit
