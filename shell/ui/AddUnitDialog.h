// "输入报表户代码": the code of a new report unit, typed in the segments of the task's code format or picked
// from the unit list.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qs::api {
class TTask;
}
namespace qs::winkit {
class TIpEdit;
}

namespace qs::shell {
struct TNewUnit;

namespace ui {

class TAddUnitForm : public QDialog {
public:
    // kind: the unit kind asked for ("0" base, "9" summary); options: "title=...;ignoreCheckExists=true;".
    TAddUnitForm(api::TTask& task, const std::string& kind, const std::string& options,
                 QWidget* parent = nullptr);
    ~TAddUnitForm() override;

    winkit::TIpEdit* CodeBox() const { return m_code; }
    QPlainTextEdit* DescriptionBox() const { return m_description; }
    QPushButton* IdcButton() const { return m_idc; }
    bool FromUnitList() const { return m_fromUnitList; }
    // The segments whose drop-down was asked for, "1,3".
    const std::string& OpenedSegments() const { return m_opened; }
    bool TryAccept();
    const TNewUnit& Unit() const { return *m_unit; }

    // The organisation-code dialog of "IDC" (default: the real one).
    std::function<std::string(const std::string& input)> AskOrgCode;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool DropDown(int segment, QWidget* dropDown);

    api::TTask& m_task;
    std::unique_ptr<TNewUnit> m_unit;
    bool m_fromUnitList = false;
    bool m_ignoreExisting = false;
    std::string m_opened;
    winkit::TIpEdit* m_code;
    QPlainTextEdit* m_description;
    QLabel* m_descriptionLabel;
    QPushButton* m_idc;
};

// Runs the dialog; on OK properties holds the lines "userid", "username", "upid", "btype" (CR LF), else it
// is empty and the answer false.
bool InputNewUnit(QWidget* owner, api::TTask& task, const std::string& kind, std::string& properties,
                  const std::string& options);
// Tests: when set, the dialog is handed to this function (which fills it and calls TryAccept) instead of
// being shown modally.
std::function<bool(TAddUnitForm&)>& AddUnitRunner();

}  // namespace ui
}  // namespace qs::shell
