// A canvas for tests: records every operation with its rectangles and arguments. Its font is a fixed-pitch
// one that tests can compute with: an ASCII character is Height / 2 wide, any other character Height wide,
// a line is Height high.
#pragma once

#include "platform/ui/Canvas.h"

#include <string>
#include <vector>

namespace qs::test {

class RecordingCanvas : public ui::ICanvas {
public:
    struct Call {
        // "save", "restore", "fill", "frame", "text", "image", "mark", "icon", "textout", "line",
        // "rectangle", "brush"
        std::string op;
        ui::TRect rect;
        ui::TRect clip;
        std::string text;  // the text, the file name, or the image's bytes
        int mark = 0;
        ui::TImageFormat format = ui::TImageFormat::Unknown;
        ui::TColor color = 0;
        ui::TPoint from, to;  // the line's ends; the text's place in from
        ui::TPen pen;         // the state at the call
        ui::TBrush brush;
        ui::TFontInfo font;
        ui::TColor background = 0;
    };

    ui::TPen GetPen() const override { return m_pen; }
    void SetPen(const ui::TPen& pen) override { m_pen = pen; }
    ui::TBrush GetBrush() const override { return m_brush; }
    void SetBrush(const ui::TBrush& brush) override { m_brush = brush; }
    ui::TFontInfo GetFont() const override { return m_font; }
    void SetFont(const ui::TFontInfo& font) override { m_font = font; }
    void SetTextBackground(ui::TColor color) override { m_background = color; }
    ui::TPoint TextExtent(const std::string& text) override
    {
        int width = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte < 0x80)
                width += m_font.Height / 2;
            else if ((byte & 0xC0) != 0x80)
                width += m_font.Height;
        }
        return {width, m_font.Height};
    }
    void TextOut(const ui::TRect& clip, ui::TPoint at, const std::string& text) override
    {
        Call& c = Record("textout", clip);
        c.from = at;
        c.text = text;
    }
    void Line(ui::TPoint from, ui::TPoint to) override
    {
        Call& c = Record("line");
        c.from = from;
        c.to = to;
    }
    void Rectangle(const ui::TRect& rect) override { Record("rectangle", rect); }
    void FillBrush(const ui::TRect& rect) override { Record("brush", rect); }
    ui::TPoint LogicalToDevice(ui::TPoint p) const override { return {p.X * Scale, p.Y * Scale}; }
    ui::TPoint DeviceToLogical(ui::TPoint p) const override { return {p.X / Scale, p.Y / Scale}; }

    void SaveState() override
    {
        Record("save");
        m_saved.push_back({m_pen, m_brush, m_font, m_background});
    }
    void RestoreState() override
    {
        Record("restore");
        if (m_saved.empty()) return;
        const Saved& s = m_saved.back();
        m_pen = s.pen;
        m_brush = s.brush;
        m_font = s.font;
        m_background = s.background;
        m_saved.pop_back();
    }
    void FillRect(const ui::TRect& rect, ui::TColor color) override { Record("fill", rect).color = color; }
    void FrameRect(const ui::TRect& rect, ui::TColor color) override { Record("frame", rect).color = color; }
    void DrawText(const ui::TRect& rect, const std::string& text) override
    {
        Record("text", rect).text = text;
    }
    bool StretchImage(std::string_view bytes, ui::TImageFormat format, const ui::TRect& dest,
                      const ui::TRect& clip) override
    {
        Call& c = Record("image", dest);
        c.clip = clip;
        c.text = bytes;
        c.format = format;
        return Decodes;
    }
    void DrawMark(ui::TMark mark, const ui::TRect& rect) override
    {
        Record("mark", rect).mark = static_cast<int>(mark);
    }
    void DrawFileIcon(const std::string& fileName, const ui::TRect& rect) override
    {
        Record("icon", rect).text = fileName;
    }

    const std::vector<Call>& Calls() const { return m_calls; }
    // The operations in order, joined by blanks ("mark save image restore").
    std::string Ops() const
    {
        std::string ops;
        for (const Call& c : m_calls) ops += (ops.empty() ? "" : " ") + c.op;
        return ops;
    }
    // The first call of that operation, or nullptr.
    const Call* Find(const std::string& op) const
    {
        for (const Call& c : m_calls)
            if (c.op == op) return &c;
        return nullptr;
    }

    // The operations of one kind, in order.
    std::vector<Call> All(const std::string& op) const
    {
        std::vector<Call> found;
        for (const Call& c : m_calls)
            if (c.op == op) found.push_back(c);
        return found;
    }

    bool Decodes = true;  // what StretchImage answers
    int Scale = 1;        // device pixels per logical unit

private:
    Call& Record(const char* op, const ui::TRect& rect = {})
    {
        Call& c = m_calls.emplace_back();
        c.op = op;
        c.rect = rect;
        c.pen = m_pen;
        c.brush = m_brush;
        c.font = m_font;
        c.background = m_background;
        return c;
    }

    struct Saved {
        ui::TPen pen;
        ui::TBrush brush;
        ui::TFontInfo font;
        ui::TColor background;
    };

    std::vector<Call> m_calls;
    std::vector<Saved> m_saved;
    ui::TPen m_pen;
    ui::TBrush m_brush;
    ui::TFontInfo m_font;
    ui::TColor m_background = ui::clWhite;
};

}  // namespace qs::test
