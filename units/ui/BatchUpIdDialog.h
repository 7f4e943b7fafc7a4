// The dialog "批量设置UpId": the new upper code, which base units and which periods.
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

#include "units/BatchUpId.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace qs::api {
class TTask;
}

namespace qs::units::ui {

class TFormBatchSetUpIdInfo : public QDialog {
public:
    explicit TFormBatchSetUpIdInfo(api::TTask& task, QWidget* parent = nullptr);

    // "确定": false keeps the dialog open (the refusal was shown).
    bool Accept();
    const TBatchSetUpIdInfo& Result() const { return m_result; }

    QComboBox* UpIdList = nullptr;
    QRadioButton* SetAllBBH = nullptr;
    QRadioButton* SetSelectedBBH = nullptr;
    QComboBox* BBQBegin = nullptr;
    QComboBox* BBQEnd = nullptr;
    QCheckBox* OnlyCurrentBBQ = nullptr;

private:
    api::TTask& m_task;
    TBatchSetUpIdInfo m_result;
};

// The dialog and, on OK, the work under the progress object; true when it ran.
bool BatchSetUpid(api::TTask& task, const std::vector<std::int64_t>& selectedRecNos);

}  // namespace qs::units::ui
