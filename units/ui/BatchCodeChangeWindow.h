// The list window of the batch change of unit codes: pairs typed or picked from the main window's unit
// list and tree, imported and exported as text, and the run over every dataset with its log.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "units/BatchCodeChange.h"

class QLineEdit;
class QTextEdit;
class QTreeWidget;

namespace qs::api {
class TTask;
}

namespace qs::units::ui {

class TfrmbatchUpdate : public QWidget {
public:
    explicit TfrmbatchUpdate(api::TTask& task, QWidget* parent = nullptr);
    ~TfrmbatchUpdate() override;

    void AddItem();
    void ModifyItem();
    void DeleteItem();
    void ClearItems();
    void ImportList();
    void ExportList();
    // "开始修改数据".
    void Start();
    // A unit clicked in the main window.
    void UnitPicked(const std::string& userid);

    TUpdateUserinfos& List() { return m_list; }
    QLineEdit* OldCode() const { return m_old; }
    QLineEdit* NewCode() const { return m_new; }
    QTreeWidget* ListView() const { return m_view; }
    QTextEdit* LogView() const { return m_log; }

    // Told after a run (the main window reloads its unit records and task data).
    std::function<void()> DataChanged;

private:
    void Redraw();
    void RedrawRow(int index);
    void AddLog(const std::string& line, bool red);
    int SelectedRow() const;
    // Runs an edit command, its refusal shown as the application shows errors.
    void Guarded(const std::function<void()>& command);

    api::TTask& m_task;
    TUpdateUserinfos m_list;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QTreeWidget* m_view = nullptr;
    QTextEdit* m_log = nullptr;
    std::function<void(void*, const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&)>
        m_previousHandler;
};

// Shows the window without making it modal and returns once it is closed.
void BatchChangeUnitCodes(api::TTask& task, const std::function<void()>& dataChanged);

}  // namespace qs::units::ui
