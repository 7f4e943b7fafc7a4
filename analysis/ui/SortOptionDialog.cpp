/*
 * A modal dialog for editing a sort area's direction and its main and secondary keys, working on
 * its own copy `Item` of the entry it is given. The constructor builds the widgets, fills both key
 * boxes with `Fill`, and selects the stored keys. Changing the direction refills the boxes through
 * `SetDirection`. On "确定", `TryAccept` checks the typed or picked keys. Only a valid set is
 * written back into `Item`, and `InstallSortOptionDialog` copies `Item` to the caller's entry only
 * when the dialog is accepted.
 */
#include "analysis/ui/SortOptionDialog.h"

#include "lib/ui/WindowHelpers.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qs::analysis::ui {

namespace {

}  // namespace

Tfrmsortoption::Tfrmsortoption(const TSortinforItem& item, QWidget* parent) : QDialog(parent), Item(item)
{
    setWindowTitle(Q("排序关键字"));
    auto* layout = new QVBoxLayout(this);
    direction = new QComboBox(this);
    direction->addItems({Q("按列排序"), Q("按行排序")});
    layout->addWidget(direction);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    mainLabel = new QLabel(this);
    secondLabel = new QLabel(this);
    // Editable: a key may be typed; it is checked against the entries on "确定".
    mainKey = new QComboBox(this);
    mainKey->setEditable(true);
    secondKey = new QComboBox(this);
    secondKey->setEditable(true);
    mainDescending = new QCheckBox(Q("降序"), this);
    secondDescending = new QCheckBox(Q("降序"), this);
    grid->addWidget(mainLabel, 0, 0);
    grid->addWidget(mainKey, 0, 1);
    grid->addWidget(mainDescending, 0, 2);
    grid->addWidget(secondLabel, 1, 0);
    grid->addWidget(secondKey, 1, 1);
    grid->addWidget(secondDescending, 1, 2);
    // The OK handler closes the dialog only when `TryAccept` succeeds, so a refused key set keeps
    // it open.
    okButton = lib::AddOkCancelRow(*this, *layout, [this] {
        if (TryAccept()) accept();
    });

    direction->setCurrentIndex(Item.SortedByRow ? 1 : 0);
    // `Fill` resets both boxes to entry 0, so the stored keys below are selected on top of that
    // default.
    Fill(Item.SortedByRow);
    const lib::TRect& r = Item.CellRect;
    const int first = Item.SortedByRow ? r.Top : r.Left;
    if (!Item.Keys.empty()) {
        // A stored key's `Col` minus the area's first column (`Left`), or first row (`Top`) when
        // sorted by row, picks the entry. For example, `Left` 3 and `Col` 5 give index 2. An
        // out-of-range main key falls back to entry 0.
        const int index = Item.Keys[0].Col - first;
        mainKey->setCurrentIndex(index >= 0 && index < mainKey->count() ? index : 0);
        mainDescending->setChecked(Item.Keys[0].Descending);
    }
    if (Item.Keys.size() > 1) {
        const int index = Item.Keys[1].Col - first;
        // The secondary box starts with a blank entry, so the offset is shifted by one. An
        // out-of-range secondary key leaves the blank entry selected.
        if (index >= 0 && index < secondKey->count()) secondKey->setCurrentIndex(index + 1);
        secondDescending->setChecked(Item.Keys[1].Descending);
    }
    // `activated` fires only on a user choice, not on `setCurrentIndex`, so changing the direction
    // refills the boxes and drops the previously selected keys.
    connect(direction, &QComboBox::activated, this, [this](int index) { SetDirection(index == 1); });
}

Tfrmsortoption::~Tfrmsortoption() = default;

void Tfrmsortoption::Fill(bool byRow)
{
    mainLabel->setText(Q(byRow ? " 主关键字行号：" : " 主关键字列号："));
    secondLabel->setText(Q(byRow ? " 次关键字行号：" : " 次关键字列号："));
    mainKey->clear();
    secondKey->clear();
    // The blank first entry means "no secondary key". `mainKey` has none, so its indices line up
    // directly with the entries.
    secondKey->addItem(QString());
    for (const std::string& entry : SortKeyEntries(Item.CellRect, byRow)) {
        mainKey->addItem(Q(entry));
        secondKey->addItem(Q(entry));
    }
    mainKey->setCurrentIndex(0);
    secondKey->setCurrentIndex(0);
}

void Tfrmsortoption::SetDirection(bool byRow)
{
    // `SetDirection` can be called without the user touching the box, so the box is first brought
    // in line with `byRow` before the refill.
    if (direction->currentIndex() != (byRow ? 1 : 0)) direction->setCurrentIndex(byRow ? 1 : 0);
    Fill(byRow);
}

bool Tfrmsortoption::TryAccept()
{
    const bool byRow = direction->currentIndex() == 1;
    std::vector<TSortKey> keys;
    // `CheckSortKeys` returns an empty message when the texts are valid and fills `keys`. A
    // non-empty message is shown and nothing in `Item` changes.
    const std::string message =
        CheckSortKeys(Item.CellRect, byRow, mainKey->currentText().toStdString(), mainDescending->isChecked(),
                      secondKey->currentText().toStdString(), secondDescending->isChecked(), keys);
    if (!message.empty()) {
        qs::ui::ShowError(message);
        return false;
    }
    Item.Keys = std::move(keys);
    Item.SortedByRow = byRow;
    return true;
}

std::function<int(Tfrmsortoption&)>& SortOptionDialogRunner()
{
    // This is empty until someone assigns it, and while it is empty `exec()` runs the dialog.
    static std::function<int(Tfrmsortoption&)> runner;
    return runner;
}

void InstallSortOptionDialog()
{
    SetSortOptionEditor([](api::TReport& /*report*/, TSortinforItem& item) {
        Tfrmsortoption dialog(item);
        const int result = SortOptionDialogRunner() ? SortOptionDialogRunner()(dialog) : dialog.exec();
        if (result != QDialog::Accepted) return false;
        // The caller's entry changes only on `Accepted`, so a cancelled dialog leaves it as it
        // was.
        item = dialog.Item;
        return true;
    });
}

}  // namespace qs::analysis::ui
