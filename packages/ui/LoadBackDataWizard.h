// The return-list wizard "装入退回清单": one ".QYM" return list into the open task, by default only its
// return notes.
#pragma once

#include "lib/uProgress.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qs::api {
class ITask;
}
namespace qs::packages::uDefaultLoadData {
class TBackDataCustomLoadData;
}
namespace qs::winkit {
class TfrmVclProgress2;
}

namespace qs::packages::ui {

class TFrmLoadBackData : public QDialog {
public:
    TFrmLoadBackData(lib::TIntfPtr<api::ITask> task, QWidget* parent = nullptr);
    ~TFrmLoadBackData() override;

    std::string PageName() const;
    void Next();
    void CancelClicked();
    void SaveDetails();
    // The folder the file dialog starts in (the program's data package folder).
    std::string PackageDir;
    std::function<void(const std::string& file)> OpenFile;
    const std::string& LogFile() const noexcept { return m_logFile; }

    QLineEdit* edtFile;
    QCheckBox* chkWhole;
    QPushButton *btnDetails, *btnFinish, *btnCancel;
    winkit::TfrmVclProgress2* progress;

private:
    lib::TIntfPtr<api::ITask> m_task;
    lib::TIntfPtr<uDefaultLoadData::TBackDataCustomLoadData> m_driver;
    QStackedWidget* m_pages;
    std::string m_logFile;
    bool m_busy = false;
};

void ShowLoadBackData(lib::TIntfPtr<api::ITask> task, const std::string& packageDir, QWidget* parent = nullptr);
std::function<void(TFrmLoadBackData&)>& LoadBackDataRunner();

}  // namespace qs::packages::ui
