// "选择报表期", the periods of a multi-period summary, and the two-bar wait window it reports to.
#pragma once

#include "audit/summary/BatchSum.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace qs::api {
class TTask;
}

namespace qs::audit::ui {

class TfrmSelecthzbbq : public QDialog {
public:
    // Every period of the task in list order, all ticked.
    explicit TfrmSelecthzbbq(api::TTask& task, QWidget* parent = nullptr);
    // "开始": refused with "至少选择一个报表期" while nothing is ticked (the dialog stays open).
    void Confirm();
    void CheckAll(bool checked);
    // The ticked periods in list order.
    std::vector<std::string> Periods() const;
    QListWidget& List() const { return *m_list; }

private:
    api::TTask& m_task;
    QListWidget* m_list = nullptr;
};

// False when cancelled.
bool SelectSummaryPeriods(api::TTask& task, std::vector<std::string>& periods);

// The program's two-bar wait window as the multi-period summary's progress.
class TFormwait2Progress : public IBatchSumProgress {
public:
    void Start(const std::string& caption, int outerMax) override;
    void SetText(const std::string& text, bool outer) override;
    void StepOuter() override;
    void StepInner() override;
    void Finish() noexcept override;
};

}  // namespace qs::audit::ui
