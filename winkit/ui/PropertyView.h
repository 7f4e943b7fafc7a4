// The property grid: captions on the left, values on the right, one property per row (winkit/
// PropertyRows.h keeps the rows). Rows of a group open and close under their group's box; the editor of
// the current row's kind sits over its value: a plain edit (digits only for numbers), an ellipsis button
// that the owner answers, or a pick list (colour rows show swatches, "..." asks for a colour). A changed
// value is committed when the user leaves the row or presses Enter, after the owner's veto.
#pragma once

#include "winkit/PropertyRows.h"
#include "winkit/ui/InplaceEditList.h"

#include <QAbstractScrollArea>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qs::winkit {

class TPropertyView : public QAbstractScrollArea {
public:
    explicit TPropertyView(QWidget* parent = nullptr);
    ~TPropertyView() override;

    // Raises qs::Exception for a name that exists (see TPropertyRows::AddProperty). The new row is the
    // last; its Object slot is the owner's.
    void AddProperty(const std::string& caption, const std::string& name, const std::string& kind,
                     const std::string& value, const std::string& items, const std::string& extra);
    void Clear();
    int Count() const { return m_rows.Count(); }
    TPropertyRows& Rows() { return m_rows; }
    const TPropertyRows& Rows() const { return m_rows; }
    int IndexOfName(std::string_view name) const { return m_rows.IndexOfName(name); }
    bool GetValue(std::string_view name, std::string& value) const { return m_rows.GetValue(name, value); }
    void SetValue(std::string_view name, const std::string& value);
    std::string GetValueIndexStr(std::string_view name) const { return m_rows.GetValueIndexStr(name); }
    int GetValueIndex(std::string_view name) const { return m_rows.GetValueIndex(name); }
    void SetReadOnly(std::string_view name, bool readOnly);
    bool GetOptions(std::string_view name, std::string& options) const
    {
        return m_rows.GetOptions(name, options);
    }
    void SetOptions(std::string_view name, const std::string& options);
    bool HasChildren(std::string_view name) const { return m_rows.HasChildren(name); }
    bool IsExpanded(std::string_view name) const { return m_rows.IsExpanded(name); }
    void ToggleExpanded(int row);
    // Commits an edit still open in the editor (as Enter does).
    void CommitValue();

    // The value of the current row, read and written without events.
    std::string CurValue() const;
    void SetCurValue(const std::string& value);
    int CurrentRow() const { return m_row; }
    // Moves to a row's value as a click would (committing the row left); false when the move is refused.
    bool SelectRow(int row);

    int DefaultDropDownCount() const { return m_dropDownCount; }
    void SetDefaultDropDownCount(int count);  // 0 or less keeps the present count
    int RowHeight() const { return m_rowHeight; }
    int CaptionWidth() const { return m_captionWidth; }
    void SetCaptionWidth(int width);
    // The value column takes the rest of the client width.
    int ValueWidth() const;
    // A row's rectangle in the viewport (empty for a hidden row), and of its expand box.
    QRect RowRect(int row) const;
    QRect ExpandBoxRect(int row) const;
    TInplaceEditList* Editor() const { return m_editor; }

    // The pick list opens, filled from the row's item list.
    std::function<void(TPropertyView& sender, std::vector<std::string>& valueList)> OnGetValueList;
    // The ellipsis button of the row of that name was used; send is the editor.
    std::function<void(QWidget* send, const std::string& name)> OnBtnNotify;
    // A changed value is about to be committed.
    std::function<void(TPropertyView& sender, const std::string& name, std::string& newValue, bool& canChange)>
        onValueChanged;
    TDrawListItemEvent OnDrawPickListItem;
    std::function<void(int index, int& height)> OnMeasurePickListItem;
    // After the grid drew a cell (column 0 or 1 of a row).
    std::function<void(QPainter& painter, int col, int row, const QRect& rect)> OnDrawCell;
    // Asks for a colour for the "..." item of a colour list; nullopt when the user cancels. Unset: the
    // desktop's colour dialog.
    std::function<std::optional<ui::TColor>(ui::TColor initial)> OnPickColor;
    // Another row became the current one.
    std::function<void(int row)> OnSelectCell;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int RowAt(int y) const;  // in viewport coordinates; -1 below the last row
    int RowTop(int row) const;
    void UpdateScroll();
    void PlaceEditor();
    void LoadEditor();
    void PaintRow(QPainter& painter, int row);
    bool Commit(int row);
    void AcceptListItem(const std::string& item);
    void Move(int step);

    TPropertyRows m_rows;
    TInplaceEditList* m_editor = nullptr;
    int m_row = -1;
    int m_rowHeight = 18;
    int m_captionWidth = 100;
    int m_dropDownCount = 5;
    bool m_sizing = false;
    bool m_loading = false;
};

}  // namespace qs::winkit
