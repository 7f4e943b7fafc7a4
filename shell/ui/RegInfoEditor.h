// "任务注册信息": the registration editor of a task, and the organisation-code dialog of its "IDC" button.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "formula/RegistrationForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qs::api {
class TTask;
}
namespace qs::winkit {
class TIpEdit;
}

namespace qs::shell {
struct TRegEntry;

namespace ui {

// Builds the segments of a unit-code box from the task's code format: one segment a format line, its
// width from the line (20 when missing or no number, 18 for 0; a task without a format gets one segment
// of 20), a code group of one code fixes the segment to that code, a group of several levels drops a
// tree, another group a list. For a new unit (addUnit) a segment without a width holds a code and a name
// (38), and a single segment without a group drops the units of the unit list.
void SetupUnitCodeBox(api::TTask& task, winkit::TIpEdit& box, bool addUnit = false);
// Fills the drop-down of a segment (1-based) from its code group: a tree for a group of levels, else one
// line a code with its name. False when the segment has no group.
bool FillSegmentList(api::TTask& task, int segment, QWidget* dropDown);
// The name the first segment's code group gives the code in the box's first field; nullopt when the task
// names no group for it or the group lacks the code.
std::optional<std::string> FirstSegmentCodeName(api::TTask& task, const winkit::TIpEdit& box);
// "IDC": the organisation code completed by ask from the selection of the focused segment, or for SD
// tasks from characters 7 to 15 (placed after the first six), or else from the whole code.
void FillOrgCode(api::TTask& task, winkit::TIpEdit& box,
                 const std::function<std::string(const std::string&)>& ask);

// While it exists, formulas that ask for this unit's code, upper code or kind read the values being edited.
class TReginfoEditor : public QDialog, public formula::IRegistrationForm {
public:
    TReginfoEditor(api::TTask& task, QWidget* parent = nullptr);
    ~TReginfoEditor() override;

    winkit::TIpEdit* CodeBox() const { return m_code; }
    QLineEdit* UpIdEdit() const { return m_upId; }
    QLineEdit* NameEdit() const { return m_name; }
    QRadioButton* KindButton(int kind) const { return m_kinds[kind]; }
    QLineEdit* ComputersEdit() const { return m_computers; }
    QCheckBox* PasswordCheck() const { return m_password; }
    QGroupBox* TaxGroup() const { return m_taxGroup; }
    QRadioButton* TaxButton(int choice) const { return m_tax[choice]; }
    QPushButton* IdcButton() const { return m_idc; }
    QPushButton* OkButton() const { return m_ok; }
    QLabel* HintLabel() const { return m_hint; }

    // What the fields hold now.
    TRegEntry Entry() const;
    // OK: the checks in their order; the window stays open on a refusal.
    bool TryAccept();

    bool IsSummaryUnit() override;
    std::string UnitCode() override;
    std::string UpperUnitCode() override;

    // The administrator dialog asked when protection is switched on (default: the real dialog).
    std::function<bool(std::string& userId, std::string& password)> AskAdmin;
    // The organisation-code dialog of "IDC": the input's first 8 characters in, a code or nothing out.
    std::function<std::string(const std::string& input)> AskOrgCode;

private:
    void LoadFields();
    void KindChanged();
    void CodeChanged();
    void NameChanged();
    void PasswordToggled(bool checked);
    void FillOrgCode();
    bool TaxVisible() const;

    api::TTask& m_task;
    std::unique_ptr<TRegEntry> m_entry;  // the account and the choices not held by a control
    bool m_viewOnly = false;
    bool m_loading = true;
    winkit::TIpEdit* m_code;
    QLineEdit* m_upId;
    QLineEdit* m_name;
    QRadioButton* m_kinds[2];
    QLineEdit* m_computers;
    QCheckBox* m_password;
    QGroupBox* m_taxGroup;
    QRadioButton* m_tax[4];
    QPushButton* m_idc;
    QPushButton* m_ok;
    QLabel* m_hint;
};

// Shows the editor modally; true when the user chose OK and the registration was stored.
bool EditTaskRegInfo(api::TTask& task);
// Tests: when set, the editor is handed to this function (which fills it and calls TryAccept) instead
// of being shown modally.
std::function<bool(TReginfoEditor&)>& RegEditorRunner();

// "自编国标单位代码": eight characters and their check character; empty on Cancel.
std::string EditOrgCode(const std::string& input);

}  // namespace ui
}  // namespace qs::shell
