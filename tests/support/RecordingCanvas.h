// A canvas for tests: records every operation with its rectangles and arguments.
#pragma once

#include "platform/ui/Canvas.h"

#include <string>
#include <vector>

namespace qs::test {

class RecordingCanvas : public ui::ICanvas {
public:
    struct Call {
        std::string op;  // "save", "restore", "fill", "frame", "text", "image", "mark", "icon"
        ui::TRect rect;
        ui::TRect clip;
        std::string text;   // the text, the file name, or the image's bytes
        int mark = 0;
        ui::TImageFormat format = ui::TImageFormat::Unknown;
        ui::TColor color = 0;
    };

    void SaveState() override { Record("save"); }
    void RestoreState() override { Record("restore"); }
    void FillRect(const ui::TRect& rect, ui::TColor color) override { Record("fill", rect).color = color; }
    void FrameRect(const ui::TRect& rect, ui::TColor color) override { Record("frame", rect).color = color; }
    void DrawText(const ui::TRect& rect, const std::string& text) override { Record("text", rect).text = text; }
    bool StretchImage(std::string_view bytes, ui::TImageFormat format, const ui::TRect& dest,
                      const ui::TRect& clip) override
    {
        Call& c = Record("image", dest);
        c.clip = clip;
        c.text = bytes;
        c.format = format;
        return Decodes;
    }
    void DrawMark(ui::TMark mark, const ui::TRect& rect) override { Record("mark", rect).mark = static_cast<int>(mark); }
    void DrawFileIcon(const std::string& fileName, const ui::TRect& rect) override { Record("icon", rect).text = fileName; }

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

    bool Decodes = true;  // what StretchImage answers

private:
    Call& Record(const char* op, const ui::TRect& rect = {})
    {
        Call& c = m_calls.emplace_back();
        c.op = op;
        c.rect = rect;
        return c;
    }

    std::vector<Call> m_calls;
};

}  // namespace qs::test
