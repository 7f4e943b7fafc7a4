// A string grid whose cells the owner lets the user edit with a plain edit, an ellipsis button or a pick
// list, chosen per cell through OnGetEditStyle, and whose editing the owner can switch off at any moment
// (OnQueryReadOnly, asked before each mouse press and key). The grid keeps no model of its own: the list
// items come from OnGetValueList, the button's work from OnBtnNotify. Texts typed into the editor reach
// the cell at once.
#pragma once

#include "winkit/ui/InplaceEditList.h"

#include <QPointer>
#include <QTableWidget>

#include <functional>
#include <string>
#include <vector>

namespace qs::winkit {

class TEnhanceStrGrid : public QTableWidget {
public:
    explicit TEnhanceStrGrid(QWidget* parent = nullptr);

    std::function<void(TEditStyle& editStyle, bool& isReadOnly)> OnGetEditStyle;
    std::function<void(std::vector<std::string>& valueList)> OnGetValueList;
    std::function<void(QWidget* send)> OnBtnNotify;
    std::function<void(bool& isReadOnly)> OnQueryReadOnly;
    // A pick-list item is about to become the cell's value (the cell still holds the old one).
    std::function<void(TEnhanceStrGrid& sender)> OnListValueChanged;
    TDrawListItemEvent OnDrawListItem;
    std::function<void(TEnhanceStrGrid& sender)> OnChange;

    int DefaultDropDownCount() const { return m_dropDownCount; }
    void SetDefaultDropDownCount(int count);  // 0 or less keeps the present count

    // A cell's text by column and row ("" for a cell never set).
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);
    // The current cell's text, read and written without events.
    std::string CurValue() const;
    void SetCurValue(const std::string& value);
    // The open editor, nullptr when none is open.
    TInplaceEditList* Editor() const { return m_editor; }
    // The editing the owner allows when OnQueryReadOnly does not switch it off.
    void SetEditing(QAbstractItemView::EditTriggers triggers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Delegate;
    void QueryReadOnly();
    void SetupEditor(TInplaceEditList& editor, int col, int row);

    QPointer<TInplaceEditList> m_editor;
    QAbstractItemView::EditTriggers m_triggers;
    int m_dropDownCount = 5;
};

}  // namespace qs::winkit
