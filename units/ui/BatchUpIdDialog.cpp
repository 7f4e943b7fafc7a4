/*
 * Collects the settings for setting the upper code in a batch. These are the new code from an
 * editable list of summary units, whether all or only the selected base units change, and either
 * the current period or a range of periods. Accept validates them and stores them in m_result
 * before closing. BatchSetUpid then passes that result with the selected record numbers to
 * BatchSetUpId under a wait object.
 */
#include "units/ui/BatchUpIdDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "lib/uProgress.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/Task.h"
#include "units/Texts.h"
#include "winkit/Dialogs.h"

namespace qs::units::ui {

using qs::Q;
using qs::S;

TFormBatchSetUpIdInfo::TFormBatchSetUpIdInfo(api::TTask& task, QWidget* parent)
    : QDialog(parent), m_task(task)
{
    setWindowTitle(Q(texts::kBatchUpIdCaption));
    auto* layout = new QVBoxLayout(this);
    auto* upGroup = new QGroupBox(Q(texts::kNewUpIdGroup), this);
    auto* upLayout = new QVBoxLayout(upGroup);
    UpIdList = new QComboBox(upGroup);
    UpIdList->setEditable(true);
    // The list offers the task's summary units, but because it is editable it also takes any typed
    // code, which ReadUpId checks in Accept.
    for (const std::string& item : SummaryUnitItems(task)) UpIdList->addItem(Q(item));
    upLayout->addWidget(UpIdList);
    layout->addWidget(upGroup);

    auto* unitGroup = new QGroupBox(Q(texts::kBatchOptions), this);
    auto* unitLayout = new QVBoxLayout(unitGroup);
    SetAllBBH = new QRadioButton(Q(texts::kSetAllBase), unitGroup);
    SetSelectedBBH = new QRadioButton(Q(texts::kSetSelectedBase), unitGroup);
    SetSelectedBBH->setChecked(true);
    unitLayout->addWidget(SetAllBBH);
    unitLayout->addWidget(SetSelectedBBH);
    layout->addWidget(unitGroup);

    auto* periodGroup = new QGroupBox(Q(texts::kPeriodOptions), this);
    auto* periodLayout = new QVBoxLayout(periodGroup);
    auto* range = new QHBoxLayout;
    BBQBegin = new QComboBox(periodGroup);
    BBQEnd = new QComboBox(periodGroup);
    // Both combos are filled in BbqList order, so a combo index is also an index into
    // m_task.BbqList.
    for (const std::string& bbq : task.BbqList) {
        BBQBegin->addItem(Q(task.BbqToCaption(bbq)));
        BBQEnd->addItem(Q(task.BbqToCaption(bbq)));
    }
    range->addWidget(BBQBegin);
    range->addWidget(new QLabel(Q("至"), periodGroup));
    range->addWidget(BBQEnd);
    periodLayout->addLayout(range);
    OnlyCurrentBBQ = new QCheckBox(Q(texts::kOnlyCurrentPeriod), periodGroup);
    OnlyCurrentBBQ->setChecked(true);
    // The range starts disabled to match the ticked "current period only" box, and the toggled
    // handler keeps the two in step.
    BBQBegin->setEnabled(false);
    BBQEnd->setEnabled(false);
    connect(OnlyCurrentBBQ, &QCheckBox::toggled, this, [this](bool on) {
        BBQBegin->setEnabled(!on);
        BBQEnd->setEnabled(!on);
    });
    periodLayout->addWidget(OnlyCurrentBBQ);
    layout->addWidget(periodGroup);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Q("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q("取消"), QDialogButtonBox::RejectRole);
    // accepted goes to Accept rather than accept, so a refused code keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool TFormBatchSetUpIdInfo::Accept()
{
    TBatchSetUpIdInfo result;
    // ReadUpId gives an empty string when the text holds a valid code, and otherwise the refusal
    // text that is shown.
    if (const std::string refusal = ReadUpId(S(UpIdList->currentText()), result.UpId); !refusal.empty()) {
        winkit::ShowInfoBox(refusal);
        return false;
    }
    // Anything other than "set all" means only the selected base units.
    result.SelectedOnly = !SetAllBBH->isChecked();
    result.CurrentPeriodOnly = OnlyCurrentBBQ->isChecked();
    if (!result.CurrentPeriodOnly) {
        const auto at = [this](int index) {
            // Maps a combo index to its period, and gives an empty string for -1 (an empty combo)
            // or for any index past BbqList.
            return index >= 0 && static_cast<std::size_t>(index) < m_task.BbqList.size()
                       ? m_task.BbqList[static_cast<std::size_t>(index)]
                       : std::string();
        };
        const int begin = BBQBegin->currentIndex();
        const int end = BBQEnd->currentIndex();
        // The range may be picked either way round. Begin index 1 and end index 3 give Period1 =
        // BbqList[3] and Period2 = BbqList[1], and so do begin 3 and end 1.
        result.Period1 = at(std::max(begin, end));
        result.Period2 = at(std::min(begin, end));
    }
    m_result = result;
    accept();
    return true;
}

bool BatchSetUpid(api::TTask& task, const std::vector<std::int64_t>& selectedRecNos)
{
    TFormBatchSetUpIdInfo dialog(task, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    // The wait object lives until the function returns, so it spans the whole BatchSetUpId call,
    // which receives its progress object.
    lib::THZWaitRun run(texts::kBatchUpIdCaption);
    BatchSetUpId(task, dialog.Result(), selectedRecNos, &lib::HZWaitObj());
    return true;
}

}  // namespace qs::units::ui
