// The boxes that show and edit code cells and logical cells as a group of check boxes or radio buttons:
// drawing a group on any canvas (the sheet paints cells through it), and the two cell boxes with their
// value rules. The widget that takes the user's clicks and keys is winkit/ui/CheckGroupBox.h.
#pragma once

#include "share/api/seams/WinkitSeam.h"
#include "winkit/CheckGroup.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TDataCell;
}

namespace qs::winkit {

// The canvas's own text measure in a font of the given height (the canvas keeps its font).
TTextMeasure CanvasMeasure(ui::ICanvas& canvas);

// Bits of the state a sheet passes when it paints a box.
inline constexpr int kBoxSelected = 1;  // drawn inverted (selected look) unless kBoxNoSelect
inline constexpr int kBoxNoSelect = 1 << 3;
inline constexpr int kBoxForOutput = 1 << 5;  // drawing into another canvas: laid out there, no focus mark

struct TCheckDrawState {
    bool Radio = false;
    int FocusIndex = -1;
    int Flags = 0;
    float YRate = 1.0F;
    ui::TColor Color = ui::clWhite;
    int FontHeight = 12;
};

// The buttons drawn at their rectangles moved by rect's origin: a square glyph at the left (checked,
// pressed), the caption 6 pixels right of it, the focus mark around the caption.
void DrawCheckButtons(ui::ICanvas& canvas, const std::vector<TGroupButton>& buttons, const ui::TRect& rect,
                      const TCheckDrawState& state);

// A box bound to one cell: the group, its layout settings and its value.
class TCellCheckBox : public api::IFormatedBox {
public:
    void SetFont(const lib::TFont& font) override;
    // Lays the buttons out into rect (for output) or at their places, and draws them.
    void Paint(ui::ICanvas& canvas, const ui::TRect& rect, int flags, float zoomY, float zoomX) override;

    TCheckGroup& Group() { return m_group; }
    TCheckLayoutParams& Layout() { return m_layout; }
    const std::string& Text() const { return m_text; }
    // The user clicked a button (Click of the group): the new value goes to the cell.
    void ButtonClicked(int index);
    // Lays the buttons out into a window of that size.
    void Relayout(int width, int height, const TTextMeasure& measure);

protected:
    virtual void DoChange() = 0;
    std::string m_text;
    bool m_updating = false;
    TCheckGroup m_group;
    TCheckLayoutParams m_layout;
    std::string m_fontName;
};

// A character cell whose value is comma-joined codes of its code group.
class TCodeCheckGroupbox : public TCellCheckBox {
public:
    static bool Accepts(const api::TDataCell& cell);
    // Raises "can not bind to TCodeCheckGroupbox" for another cell, and "没有找到代码组:" and the name when
    // the task has no such code group.
    explicit TCodeCheckGroupbox(api::TDataCell& cell);

    void SetText(const std::string& text) override;
    const std::vector<TCheckInfo>& Infos() const { return m_infos; }

protected:
    void DoChange() override;

private:
    void BuildCodeList();

    api::TDataCell& m_cell;
    std::vector<std::string> m_codes;  // every code of the group, in order
    std::vector<TCheckInfo> m_infos;
};

// A logical cell: one check box captioned with its display pair, or two radio buttons.
class TBoolCheckbox : public TCellCheckBox {
public:
    static bool Accepts(const api::TDataCell& cell);
    explicit TBoolCheckbox(api::TDataCell& cell);

    void SetText(const std::string& text) override;

protected:
    void DoChange() override;

private:
    api::TDataCell& m_cell;
    std::string m_pair;
};

// Appends the two box classes, the code box first, to the registry.
void RegisterCheckBoxClasses(api::IWinkitSeam& registry);

}  // namespace qs::winkit
