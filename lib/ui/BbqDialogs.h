// The period dialogs: a check list for choosing some periods out of a list, and a spinner for adding one
// new period to a task's period list. Both show periods by their captions and give period codes.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace qs::lib {

// "选择报表期": every period of the list checked at first; OK is refused while none is checked.
class TfrmSltBbq : public QDialog {
public:
    TfrmSltBbq(int bbqKind, const std::vector<std::string>& bbqs, QWidget* parent = nullptr);

    // The checked codes in list order.
    std::vector<std::string> CheckedBbqs() const;
    void CheckAll(bool checked);

    QListWidget* CheckListBox1 = nullptr;
    QPushButton* Button1 = nullptr;  // 全选
    QPushButton* Button2 = nullptr;  // 全不选
    QPushButton* Button3 = nullptr;  // 确定
    QPushButton* Button4 = nullptr;  // 取消

    void accept() override;  // refuses with "至少选择一个报表期!" while nothing is checked
};

// Shows the check list over list: true when the user confirmed, and list then holds only the periods left
// checked, in list order; false when the user cancelled, list unchanged.
bool SelectBbqs(int bbqKind, std::vector<std::string>& list, QWidget* parent = nullptr);

// "新增报表期": starts at a period; the up arrow goes one period later, the down arrow one earlier, at
// most 10000 periods either way (also with the arrow keys in the period box).
class TAddBbqDialog : public QDialog {
public:
    TAddBbqDialog(const std::vector<std::string>& taskBbqs, const std::string& startBbq, int kind,
                  QWidget* parent = nullptr);

    // The period now shown; empty after a cancel.
    const std::string& CurrentBbq() const { return m_current; }
    // Moves to the period `offset` periods after the start (clamped to ±10000).
    void SetOffset(int offset);
    int Offset() const { return m_offset; }

    QLineEdit* Edit1000 = nullptr;      // the caption of the current period (read-only)
    QLabel* KindName1006 = nullptr;     // the period kind's name (hidden)
    QToolButton* UpButton = nullptr;    // later
    QToolButton* DownButton = nullptr;  // earlier
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void accept() override;  // refuses an empty period and one already in the task's list
    void reject() override;  // also closing from the title bar: the result is cleared

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::string> m_taskBbqs;
    std::string m_start;
    std::string m_current;
    int m_kind;
    int m_offset = 0;
};

// Shows the add dialog owned by parent, starting at startBbq; newBbq receives the chosen period, or ''
// when the user cancelled.
void AddBbqDialog(QWidget* parent, const std::vector<std::string>& taskBbqs, const std::string& startBbq,
                  std::string& newBbq, int kind);

}  // namespace qs::lib
