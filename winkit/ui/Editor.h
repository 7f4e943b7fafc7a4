// The one in-place editor of a sheet or grid: one window of each kind made on first need and reused,
// the kind that the current cell needs shown over the cell, texts passed in and out, and the keys that
// leave the editor handed back to the owner window. TRpEditor binds it to a report cell.
#pragma once

#include "winkit/EditorRules.h"
#include "winkit/ui/Controls.h"
#include "winkit/ui/MyEdit.h"
#include "winkit/ui/TreeCombobox.h"

#include <QFont>

#include <memory>
#include <string>

namespace qs::winkit {

class TEditor {
public:
    explicit TEditor(QWidget* owner);
    virtual ~TEditor();
    TEditor(const TEditor&) = delete;
    TEditor& operator=(const TEditor&) = delete;

    void SetKind(TEditorKind kind);
    TEditorKind GetKind() const { return m_kind; }
    TWindow* GetWindow() const { return m_window; }
    // The editor window's widget; nullptr before the first use.
    QWidget* Handle() const { return m_window ? m_window->GetHandle() : nullptr; }
    void SetVisible(bool visible);
    bool IsVisible() const;
    void SetFont(const QFont& font);

    virtual bool IsValidText(const std::string& text);
    // Why a typed text is refused, to be told to the user; empty for a refusal that needs no word.
    virtual std::string RefusalOf(const std::string& text);
    // Only a text that IsValidText accepts reaches the window.
    virtual void SetText(const std::string& text);
    virtual std::string GetText();

    // Over the cell rectangle (owner coordinates); verticalAlign as the cell's: 0 top, 1 bottom, 2 middle.
    void PlaceEditor(const ui::TRect& rect, int verticalAlign);
    // The key filter of every editor window: keys that leave the editor go to the owner instead.
    void KeyFilter(int key, bool& allow);
    // A left click at point (the editor's coordinates), delivered once the present event is done.
    void Click(const QPoint& point);
    // The background of an edit window (other kinds keep theirs).
    void SetEditColor(const QColor& color);

    TKillFocusEvent OnKillFocus;

protected:
    void EnsureWindow();
    TMyEdit* m_edit() const { return m_editWindow.get(); }
    TMyCombobox* Combo() const { return m_combo.get(); }
    TTreeCombobox* CodeTree() const { return m_codeTree.get(); }

private:
    QWidget* m_owner;
    TEditorKind m_kind = ekEdit;
    TWindow* m_window = nullptr;
    std::unique_ptr<TMyEdit> m_editWindow;
    std::unique_ptr<TMyCombobox> m_combo;
    std::unique_ptr<TTreeCombobox> m_codeTree;
    std::unique_ptr<TDatePick> m_datePick;
    QFont m_font;
};

class TRpEditor : public TEditor {
public:
    using TEditor::TEditor;

    // Chooses the editor for the cell and fills its list or tree. queryMode: the task's query-by-example
    // mode (any text, no length limit, white background).
    void BindCell(api::TDataCell& cell, api::TCodeDictionary* codes, bool queryMode);
    // Throws "不能打开代码组:" + group + "!" for a code cell whose group is missing.
    void FillList();

    bool IsValidText(const std::string& text) override;
    // For a number cell: the text is no number, or has more digits than the cell holds.
    std::string RefusalOf(const std::string& text) override;
    void SetText(const std::string& text) override;
    std::string GetText() override;
    // Over the cell rectangle, by the bound cell's vertical alignment.
    using TEditor::PlaceEditor;
    void PlaceEditor(const ui::TRect& rect);

private:
    api::TDataCell* m_cell = nullptr;
    api::TCodeDictionary* m_codes = nullptr;
    bool m_queryMode = false;
};

}  // namespace qs::winkit
