// The analysis-table wizards: "发布分析表" picks analysis reports of the open task, a note and the target
// file and writes the package; "装入分析表" opens a package, shows what it holds and loads the reports picked.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs::api {
class TTask;
}
namespace qs::winkit {
class TDrivesComboBox;
class TFileView;
class TfrmVclProgress2;
class TWizardNotebook;
}  // namespace qs::winkit
namespace qs::transport {
class TLoadApk;
}

namespace qs::transport::ui {

// What the report nodes show: "报表代号", "报表简称" (at first), "详细名称".
enum TReportCaption : int { rcName = 0, rcAlias = 1, rcDetail = 2 };

// The report tree both wizards share: one node per group, a checked node per report.
class TApkReportTree {
public:
    explicit TApkReportTree(QTreeWidget* tree);
    void Clear();
    void Add(const std::string& group, const std::string& name, const std::string& detail,
             const std::string& alias);
    void SetCaption(TReportCaption caption);
    void CheckAll(bool checked);
    bool Empty() const;
    // The checked reports' names in tree order.
    std::vector<std::string> CheckedNames() const;
    QTreeWidget* Tree() const noexcept { return m_tree; }

private:
    QTreeWidget* m_tree;
    TReportCaption m_caption = rcAlias;
};

class TfrmPublishAPK : public QDialog {
public:
    explicit TfrmPublishAPK(api::TTask& task, QWidget* parent = nullptr);
    ~TfrmPublishAPK() override;

    std::string PageName() const;
    void Next();
    void Back();
    void CancelClicked();
    // The folder the file view starts in and the up button stops at.
    void SetHomeFolder(const std::string& folder);

    std::unique_ptr<TApkReportTree> reports;
    QPlainTextEdit* memNote;
    winkit::TDrivesComboBox* drives;
    winkit::TFileView* fileView;
    QPushButton* btnUp;
    QLineEdit* edtName;
    QPushButton *btnFinish, *btnCancel;
    winkit::TfrmVclProgress2* progress;

private:
    void Publish();
    void UpdateUp();

    api::TTask& m_task;
    std::unique_ptr<winkit::TWizardNotebook> m_pages;
    std::string m_home;
    bool m_busy = false;
};

class TFormLoadAnalysis : public QDialog {
public:
    explicit TFormLoadAnalysis(api::TTask& task, QWidget* parent = nullptr);
    ~TFormLoadAnalysis() override;

    std::string PageName() const;
    void Next();
    void Back();
    void CancelClicked();
    // Opens the package (what "..." does once a file is chosen); errors go to the error box.
    void OpenPackage(const std::string& file);

    QLineEdit* edtFile;
    QPlainTextEdit* memInfo;
    QPlainTextEdit* memNote;
    std::unique_ptr<TApkReportTree> reports;
    QPushButton *btnFinish, *btnCancel;
    winkit::TfrmVclProgress2* progress;

private:
    void Load();

    api::TTask& m_task;
    std::unique_ptr<winkit::TWizardNotebook> m_pages;
    std::unique_ptr<TLoadApk> m_loader;
    bool m_busy = false;
};

// Save the task, then run the wizard modally; true when it was closed with "完成".
bool ShowPublishApkWizard(api::TTask& task, QWidget* owner);
bool ShowLoadAnalysisWizard(api::TTask& task, QWidget* owner);
// Run the wizards instead of exec() when set (tests drive them so).
std::function<void(TfrmPublishAPK&)>& PublishApkRunner();
std::function<void(TFormLoadAnalysis&)>& LoadAnalysisRunner();

}  // namespace qs::transport::ui
