/*
 * Draws check-box and radio-button groups that edit one report data cell, and binds them to
 * code-group cells ('C') and logic cells ('L'). CanvasMeasure and DrawCheckButtons supply the
 * measuring and painting that TCellCheckBox uses for its font, layout and group state. The two
 * cell-bound boxes translate in both directions between the cell's text and the buttons' checks.
 * Each sets an m_updating flag while writing to the cell, so the cell's echo into SetText is
 * ignored. RegisterCheckBoxClasses gives the registry one factory per box kind, and the registry
 * asks Accepts before calling CreateBox.
 */
#include "winkit/CheckBoxes.h"

#include "platform/base/Error.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/Task.h"
#include "winkit/Texts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qs::winkit {

TTextMeasure CanvasMeasure(ui::ICanvas& canvas)
{
    // The lambda holds the canvas by reference, so the measure must not outlive it. The height is
    // made positive and at least 1. The caller's font is restored after each measurement.
    return [&canvas](const std::string& text, int fontHeight) {
        const ui::TFontInfo saved = canvas.GetFont();
        ui::TFontInfo font = saved;
        font.Height = std::max(1, std::abs(fontHeight));
        canvas.SetFont(font);
        const ui::TPoint size = canvas.TextExtent(text);
        canvas.SetFont(saved);
        return size;
    };
}

void DrawCheckButtons(ui::ICanvas& canvas, const std::vector<TGroupButton>& buttons, const ui::TRect& rect,
                      const TCheckDrawState& state)
{
    canvas.FillRect(rect, state.Color);
    const ui::TFontInfo saved = canvas.GetFont();
    // A CJK glyph's height in the current font is the base size that YRate scales.
    const int h = canvas.TextExtent("啊").Y;
    for (const TGroupButton& b : buttons) {
        // Buttons with a negative row are not drawn.
        if (b.Row < 0) continue;
        // Button rectangles are relative to the group, so they are shifted by the target
        // rectangle's origin.
        ui::TRect r{b.Rect.Left + rect.Left, b.Rect.Top + rect.Top, b.Rect.Right + rect.Left,
                    b.Rect.Bottom + rect.Top};
        // For example, h = 16 and YRate = 1.5 give s = 24. In a 30-pixel row, the top moves down 3
        // and the font becomes 24 high. If s is 0 or at least the row height, the row and font
        // stay as they are.
        const int s = static_cast<int>(std::nearbyint(h * state.YRate));
        if (s > 0 && s < r.Height()) {
            r.Top += (r.Height() - s) / 2;
            r.Bottom = r.Top + s;
            ui::TFontInfo font = saved;
            font.Height = s;
            canvas.SetFont(font);
        }
        canvas.FillRect(r, state.Color);
        // The glyph is a square whose side is the smaller of the row's height and width.
        const int side = std::min(r.Height(), r.Width());
        const ui::TRect glyph{r.Left, r.Top, r.Left + side, r.Top + side};
        canvas.FrameRect(glyph, b.Pressed ? ui::clGray : ui::clBlack);
        // The mark needs side > 4 so that the side/4 and side/5 insets leave visible room. With
        // side 20, a radio dot is the 10×10 square inset by 5.
        if (b.Checked && side > 4) {
            if (state.Radio) {
                canvas.FillRect(ui::TRect{glyph.Left + side / 4, glyph.Top + side / 4, glyph.Right - side / 4,
                                          glyph.Bottom - side / 4},
                                ui::clBlack);
            } else {
                // Two strokes form the tick: from the left middle down to near the bottom, then up
                // to the top right.
                canvas.Line({glyph.Left + side / 5, glyph.Top + side / 2},
                            {glyph.Left + side * 2 / 5, glyph.Bottom - side / 5});
                canvas.Line({glyph.Left + side * 2 / 5, glyph.Bottom - side / 5},
                            {glyph.Right - side / 5, glyph.Top + side / 5});
            }
        }
        const ui::TPoint text = canvas.TextExtent(b.Caption);
        const int left = r.Left + side + 6;
        canvas.TextOut(r, {left, r.Top}, b.Caption);
        // Output drawing (kBoxForOutput) never shows the focus frame.
        if (b.Index == state.FocusIndex && !(state.Flags & kBoxForOutput)) {
            const ui::TRect caption{left - 1, r.Top, std::min(left + text.X, r.Right - 1) + 1,
                                    std::min(r.Top + 1 + text.Y, r.Bottom - 1) + 1};
            canvas.FrameRect(caption, ui::clGray);
        }
        // Restored for each button because the scaling above may have changed the font.
        canvas.SetFont(saved);
    }
}

// --- TCellCheckBox ---

void TCellCheckBox::SetFont(const lib::TFont& font)
{
    m_fontName = font.Name;
    // Converts points to pixels at 96 per inch and stores the value negated, so 9 pt gives −12.
    // Paint uses the absolute value.
    m_layout.FontHeight = -(font.Size * 4 / 3);  // points at 96 pixels an inch
}

void TCellCheckBox::Relayout(int width, int height, const TTextMeasure& measure)
{
    m_layout.BoxWidth = width;
    LayoutButtons(m_group.Buttons(), ui::TRect{0, 0, width, height}, m_layout, measure);
}

void TCellCheckBox::Paint(ui::ICanvas& canvas, const ui::TRect& rect, int flags, float zoomY, float /*zoomX*/)
{
    TCheckDrawState state;
    state.Radio = m_group.RadioMode();
    state.FocusIndex = m_group.FocusIndex();
    state.Flags = flags;
    state.YRate = zoomY;
    ui::TFontInfo font = canvas.GetFont();
    font.Name = m_fontName;
    font.Height = std::max(1, static_cast<int>(std::abs(m_layout.FontHeight) * zoomY));
    canvas.SetFont(font);
    // For output, the buttons are laid out again at the target rectangle's size with that canvas's
    // own text measure.
    if (flags & kBoxForOutput) Relayout(rect.Width(), rect.Height(), CanvasMeasure(canvas));
    DrawCheckButtons(canvas, m_group.Buttons(), rect, state);
}

void TCellCheckBox::ButtonClicked(int index)
{
    // DoChange runs only when the group reports that the click changed something.
    if (m_group.Click(index)) DoChange();
}

// --- TCodeCheckGroupbox ---

namespace {

const api::TCellEditInfo* EditInfoOf(const api::TDataCell& cell) { return cell.CellEdit.get(); }

bool HasBoxMode(const api::TDataCell& cell, char type)
{
    const api::TCellEditInfo* info = EditInfoOf(cell);
    // Only edit modes 1 and 2 are accepted; mode 2 makes the group radio.
    return cell.GetTypeChar() == type && info && (info->Mode == 1 || info->Mode == 2);
}

}  // namespace

bool TCodeCheckGroupbox::Accepts(const api::TDataCell& cell) { return HasBoxMode(cell, 'C'); }

TCodeCheckGroupbox::TCodeCheckGroupbox(api::TDataCell& cell) : m_cell(cell)
{
    // Construction fails unless the cell is accepted and its code group exists in the task's
    // dictionary.
    if (!Accepts(cell)) throw Exception(std::string(kCannotBindTo) + "TCodeCheckGroupbox");
    api::TTask* task = cell.GetTask();
    api::TCode* code =
        task && task->CodeDictionary ? task->CodeDictionary->GetCode(cell.CodeName, false) : nullptr;
    if (!code) throw Exception(kCodeGroupNotFound + cell.CodeName);
    for (int i = 0; i < code->GetCount(); ++i) m_codes.push_back(code->GetCode(i));
    m_group.SetRadioMode(EditInfoOf(cell)->Mode == 2);
    m_layout.Arrangement = EditInfoOf(cell)->ButtonArrange;
    BuildCodeList();
}

void TCodeCheckGroupbox::BuildCodeList()
{
    const api::TCellEditInfo* info = EditInfoOf(m_cell);
    // In mode 1 with OnlyShowChecked, the buttons depend on the current text, which is why SetText
    // rebuilds the list.
    const bool onlyChecked = info->Mode == 1 && info->OnlyShowChecked;
    m_infos = BuildCodeInfos(m_codes, onlyChecked, m_text, [this](const std::string& code) {
        return m_cell.DecodeCodes(m_cell.CodeName, code);
    });
    std::vector<std::string> captions;
    for (const TCheckInfo& i : m_infos) captions.push_back(i.Caption);
    m_group.SetCaptions(captions);
}

void TCodeCheckGroupbox::SetText(const std::string& text)
{
    // Ignores the cell's echo of a write from DoChange, and text that has not changed.
    if (m_updating || text == m_text) return;
    m_text = text;
    const api::TCellEditInfo* info = EditInfoOf(m_cell);
    if (info->Mode == 1 && info->OnlyShowChecked) BuildCodeList();
    for (std::size_t i = 0; i < m_infos.size(); ++i)
        m_group.Buttons()[i].Checked = CodeInValue(m_infos[i].Code, text);
}

void TCodeCheckGroupbox::DoChange()
{
    std::vector<bool> checked;
    for (const TGroupButton& b : m_group.Buttons()) checked.push_back(b.Checked);
    // Builds the new text from the check flags, the codes and the previous text.
    m_text = CodeBoxValue(m_codes, m_infos, checked, m_text);
    m_updating = true;
    // The flag is cleared before rethrowing, so a failed write does not block later SetText calls.
    try {
        const api::TReport* report = m_cell.GetReport();
        if (!report || !report->IsPlanar()) m_cell.SetText(m_text);
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

// --- TBoolCheckbox ---

bool TBoolCheckbox::Accepts(const api::TDataCell& cell) { return HasBoxMode(cell, 'L'); }

TBoolCheckbox::TBoolCheckbox(api::TDataCell& cell) : m_cell(cell)
{
    if (!Accepts(cell)) throw Exception(std::string(kCannotBindTo) + "TBoolCheckbox");
    // Joins the true word and the false word with a comma; the first button stands for true.
    m_pair = cell.GetLogicWord(true) + "," + cell.GetLogicWord(false);
    const bool radio = EditInfoOf(cell)->Mode == 2;
    m_group.SetRadioMode(radio);
    m_group.SetCaptions(BoolCaptions(m_pair, radio));
    m_layout.Arrangement = EditInfoOf(cell)->ButtonArrange;
    m_layout.TopMargin = 2;
}

void TBoolCheckbox::SetText(const std::string& text)
{
    if (m_updating || text == m_text) return;
    m_text = text;
    const std::vector<bool> checks = BoolChecks(text, m_pair, m_group.RadioMode());
    for (std::size_t i = 0; i < checks.size() && i < m_group.Buttons().size(); ++i)
        m_group.Buttons()[i].Checked = checks[i];
}

void TBoolCheckbox::DoChange()
{
    m_updating = true;
    // Only the first (true) button decides the value, "T" or "F".
    m_text = m_group.IsChecked(0) ? "T" : "F";
    try {
        // A list report's cell is only the template of its grid's rows, which store the value themselves.
        const api::TReport* report = m_cell.GetReport();
        if (!report || !report->IsPlanar()) m_cell.SetValue(m_text);
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

// --- registration ---

namespace {

template <class Box>
class TBoxClass final : public api::IFormatedBoxClass {
public:
    // Connects each box's static Accepts and its cell constructor to the registry's interface.
    bool Accepts(const api::TDataCell& cell) const override { return Box::Accepts(cell); }
    std::unique_ptr<api::IFormatedBox> CreateBox(api::TDataCell& cell) const override
    {
        return std::make_unique<Box>(cell);
    }
};

}  // namespace

void RegisterCheckBoxClasses(api::IWinkitSeam& registry)
{
    registry.RegisterFormatedBoxClass(std::make_unique<TBoxClass<TCodeCheckGroupbox>>());
    registry.RegisterFormatedBoxClass(std::make_unique<TBoxClass<TBoolCheckbox>>());
}

}  // namespace qs::winkit
