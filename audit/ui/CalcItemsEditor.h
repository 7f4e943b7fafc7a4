// "计算指标": the editor of a task's calculated indicators over a working copy — groups, the indicators of
// the chosen group, adding, editing, deleting, moving, clearing, export and import — saved into the task
// only when the user confirms on closing and every indicator compiles.
#pragma once

#include "audit/CalcItems.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit::ui {

// "编辑计算指标": name, summary method and expression of one indicator.
class Teditcaclitem : public QDialog {
public:
    Teditcaclitem(const lib::TCalcItem& item, std::function<bool(const std::string&)> nameFree,
                  std::function<std::string(const std::string&)> compile, QWidget* parent = nullptr);
    // "确定": a blank expression is refused naming the expression, a taken name with "填写名称重复",
    // an expression that does not compile stays; else the dialog accepts.
    void Confirm();
    const lib::TCalcItem& Item() const { return m_item; }
    QLineEdit& NameEdit() const { return *m_name; }
    QLineEdit& ExpressionEdit() const { return *m_expression; }
    QComboBox& ModeBox() const { return *m_mode; }

private:
    lib::TCalcItem m_item;
    std::function<bool(const std::string&)> m_nameFree;
    std::function<std::string(const std::string&)> m_compile;
    QLineEdit* m_name = nullptr;
    QComboBox* m_mode = nullptr;
    QLineEdit* m_expression = nullptr;
};

class TfrmCalcitems : public QDialog {
public:
    // Report: the information report the expressions compile against.
    TfrmCalcitems(api::TReport& report, std::vector<lib::TCalcItem> items, QWidget* parent = nullptr);

    TCalcItemsEditor& Editor() { return m_editor; }
    void ShowGroup(int group);
    int Group() const { return m_group; }
    QListWidget& GroupList() const { return *m_groups; }
    QTableWidget& Table() const { return *m_table; }
    // The indicator dialog for a new indicator or a row of the shown group; replaced by tests.
    std::function<std::optional<lib::TCalcItem>(const lib::TCalcItem& item, int row)> ItemEditor;
    void AddItem();
    void EditItem(int tableRow);
    void DeleteItems();
    void Export(const std::string& file);
    void Import(const std::string& file);
    // Closing: with changes and the user's yes, every indicator compiles ("计算指标:" and its name) or the
    // editor stays; Saved tells whether the list is to replace the task's.
    bool Finish();
    bool Saved() const { return m_saved; }

private:
    std::string Compile(const std::string& caption, const std::string& expression, bool silent) const;
    std::vector<int> SelectedRows() const;

    api::TReport& m_report;
    TCalcItemsEditor m_editor;
    int m_group = 0;
    bool m_saved = false;
    QListWidget* m_groups = nullptr;
    QTableWidget* m_table = nullptr;
};

// Runs the editor over the task's list; true when it saved (the task's list then replaced).
bool EditCalcItems(api::TReport& report, std::vector<lib::TCalcItem>& items);

}  // namespace qs::audit::ui
