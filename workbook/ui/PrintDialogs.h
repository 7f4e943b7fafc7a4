// The dialogs around printing: the print setup of a report's stored settings, the print preview of our
// own drawn pages with its page-range chooser, the frozen rows and columns of a sheet, the check list of
// reports to print with the number of copies, and the report picker over the check tree view (reports by
// group) through which a setting goes to several reports. Each dialog is a class that tests drive
// without showing it modally; the Show/Select functions run them for the user.
#pragma once

#include "lib/Records.h"
#include "workbook/rules/PrintLayout.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidgetItem;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::winkit {
class TCheckTreeView;
}

namespace qs::workbook {

class TfmPreview;

// "打印设置".
class TFMPrnSet : public QDialog {
public:
    TFMPrnSet(api::TReport& report, TfmPreview* preview, QWidget* parent = nullptr);

    // Apply is enabled while every edit holds an accepted value.
    void UpdateApply();
    // Stores the dialog's values into report (its layout marked changed).
    void StoreInto(api::TReport& report);
    void Apply();
    void ApplyToOthers();

    QComboBox* ComboBox1 = nullptr;  // 按比例打印, 自适应纸张大小, 撑满版心
    QLineEdit* EdRate = nullptr;
    QSpinBox* Edit1 = nullptr;       // top
    QSpinBox* Edit2 = nullptr;       // bottom
    QSpinBox* Edit3 = nullptr;       // left
    QSpinBox* Edit4 = nullptr;       // right
    QCheckBox* CheckBox1 = nullptr;  // 水平居中
    QCheckBox* CheckBox2 = nullptr;  // 垂直居中
    QLineEdit* Edit6 = nullptr;      // page number format
    QTabWidget* Pages = nullptr;
    QWidget* PlanarPage = nullptr;  // 变长表打印属性
    QWidget* SplitPage = nullptr;   // 分页设置
    QLineEdit* Edit5 = nullptr;     // records per page
    QButtonGroup* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup2 = nullptr;
    QGroupBox* RadioGroup2Box = nullptr;
    QButtonGroup* RadioGroup3 = nullptr;
    QLineEdit* Edit7 = nullptr;      // rows per page
    QLineEdit* Edit8 = nullptr;      // columns per page
    QLineEdit* SpinEdit1 = nullptr;  // fixed rows
    QLineEdit* SpinEdit2 = nullptr;  // fixed columns
    QPushButton* BitBtn1 = nullptr;  // 应用
    QPushButton* BitBtn2 = nullptr;  // 关闭
    QPushButton* BitBtn3 = nullptr;  // 打印机设置
    QPushButton* BitBtn4 = nullptr;  // 应用于其他报表

    // Chooses the reports for "应用于其他报表"; the picker by default.
    std::function<bool(std::vector<std::pair<std::string, api::TReport*>>& picked)> PickOthers;

private:
    void Load();
    void ModeChanged();
    void SplitModeChanged();
    api::TReport& m_report;
    TfmPreview* m_preview;
};

void ShowPrintSetup(api::TReport& report, TfmPreview* preview, QWidget* parent = nullptr);

// "设置不滚动行列".
class Tfmsetfix : public QDialog {
public:
    explicit Tfmsetfix(const lib::TIntPair& point, QWidget* parent = nullptr);
    QSpinBox* SpinEdit1 = nullptr;  // rows
    QSpinBox* SpinEdit2 = nullptr;  // columns
    lib::TIntPair Value() const;
};
// Asks for the frozen rows (Y) and columns (X); true on OK with point updated.
bool ShowFixRowsColsDialog(lib::TIntPair& point, QWidget* parent = nullptr);

// "选择打印": a page range; OK is refused while the last page lies before the first.
class TfmPrintselect : public QDialog {
public:
    TfmPrintselect(int pageCount, QWidget* parent = nullptr);
    void accept() override;
    QSpinBox* SpinEdit1 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
};

// The page of the preview.
class TPreviewPage : public QWidget {
public:
    TPreviewPage(TfmPreview& owner, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TfmPreview& m_owner;
};

// "打印预览".
class TfmPreview : public QDialog {
public:
    explicit TfmPreview(api::TReport& report, QWidget* parent = nullptr);

    api::TReport& Report() const { return *m_report; }
    const TPrintInfo& Info() const { return m_info; }
    void OpenFor(api::TReport& report);
    void RefreshPreview();
    void SetZoomItem(int index);
    // The zoom of an item in percent ("自适应" from the room the scroll box leaves).
    int ZoomOfItem(int index) const;
    void ZoomIn();
    void ZoomOut();
    // A click on the page: the left button zooms in to the next larger item, others out.
    void ClickZoom(bool leftButton);
    void GoToPage(int page);
    void PrintCurrent();
    void PrintAll();
    void PrintSelection();
    void PaintPage(QPainter& painter);

    int CurrentPage = 0;
    QComboBox* ComboBox1 = nullptr;  // zoom
    QToolButton* ZoomInButton = nullptr;
    QToolButton* ZoomOutButton = nullptr;
    QLabel* PageNumber = nullptr;
    QToolButton* FirstPage = nullptr;
    QToolButton* BackWardbtn = nullptr;
    QToolButton* ForWardbtn = nullptr;
    QToolButton* LastPage = nullptr;
    QLabel* CurrentPageLabel = nullptr;
    QToolButton* ToolButton3 = nullptr;  // 打印设置
    QToolButton* ToolButton5 = nullptr;  // 打印
    QComboBox* RpfCombo = nullptr;
    QToolButton* ToolButton7 = nullptr;  // 关闭
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* Panel1 = nullptr;
    TPreviewPage* PaintBox1 = nullptr;

private:
    void Centre();
    void UpdateButtons();
    api::TReport* m_report;
    TPrintInfo m_info;
    bool m_filling = false;
};

// Shows the preview modally, with the balanced-values switch following the task's rounding balance.
void ShowPrintPreview(api::TReport& report, QWidget* parent = nullptr);

// "打印全部": the reports to print, every one checked, and the number of copies.
class TFormList : public QDialog {
public:
    explicit TFormList(QWidget* parent = nullptr);
    void Fill(const std::vector<api::TReport*>& reports);
    // Indexes of the checked items.
    std::vector<int> CheckedIndexes() const;
    void CheckAll(bool checked);
    QListWidget* CheckListBox1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QPushButton* BitBtn5 = nullptr;  // 确定
    QPushButton* BitBtn1 = nullptr;  // 取消
    QPushButton* BitBtn2 = nullptr;  // 全不选
    QPushButton* BitBtn3 = nullptr;  // 全选
};

// "打印份数".
class TfrmSltCopy : public QDialog {
public:
    explicit TfrmSltCopy(int copies, QWidget* parent = nullptr);
    QSpinBox* SpinEdit1 = nullptr;
};
bool SelectPrintCopies(int& copies, QWidget* parent = nullptr);

// The report picker: the task's reports (or analysis reports) under their group nodes, all checked.
class TfrmMultiSelectRpf : public QDialog {
public:
    TfrmMultiSelectRpf(api::TTask& task, bool analysisReports, const std::string& caption,
                       QWidget* parent = nullptr);
    ~TfrmMultiSelectRpf() override;
    // 0 报表代号, 1 报表简称, 2 详细名称: the titles of the report nodes.
    void SetTitleMode(int mode);
    // The checked reports with their titles, in tree order.
    std::vector<std::pair<std::string, api::TReport*>> Picked() const;
    winkit::TCheckTreeView& Tree() const { return *m_tree; }
    QTreeWidgetItem* GroupNode(const std::string& name) const;
    QTreeWidgetItem* ReportNode(const std::string& name) const;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QMenu* TitleMenu = nullptr;
    QPushButton* SelectAll = nullptr;
    QPushButton* SelectNone = nullptr;

private:
    std::unique_ptr<winkit::TCheckTreeView> m_tree;
    std::vector<std::pair<QTreeWidgetItem*, api::TReport*>> m_nodes;
};
// On OK adds the checked reports to list and answers true.
bool PickReports(api::TTask& task, std::vector<std::pair<std::string, api::TReport*>>& list,
                 bool analysisReports, const std::string& caption, QWidget* parent = nullptr);

}  // namespace qs::workbook
