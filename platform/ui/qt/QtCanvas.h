// The canvas port over a QPainter, and the Qt services behind the engine's image conversions, the
// desktop opener of embedded objects and the hourglass cursor.
#pragma once

#include "platform/ui/Canvas.h"

#include <vector>

#include <QColor>
#include <QFont>

class QImage;
class QPainter;

namespace qs::ui {

class QtCanvas : public ICanvas {
public:
    // Takes the painter's font as its own; pen black, brush solid white as on a fresh device context.
    explicit QtCanvas(QPainter& painter);

    TPen GetPen() const override { return m_state.pen; }
    void SetPen(const TPen& pen) override;
    TBrush GetBrush() const override { return m_state.brush; }
    void SetBrush(const TBrush& brush) override;
    TFontInfo GetFont() const override { return m_state.font; }
    void SetFont(const TFontInfo& font) override;
    void SetTextBackground(TColor color) override;
    TPoint TextExtent(const std::string& text) override;
    void TextOut(const TRect& clip, TPoint at, const std::string& text) override;
    void Line(TPoint from, TPoint to) override;
    void Rectangle(const TRect& rect) override;
    void FillBrush(const TRect& rect) override;
    TPoint LogicalToDevice(TPoint p) const override;
    TPoint DeviceToLogical(TPoint p) const override;

    void SaveState() override;
    void RestoreState() override;
    void FillRect(const TRect& rect, TColor color) override;
    void FrameRect(const TRect& rect, TColor color) override;
    void DrawText(const TRect& rect, const std::string& text) override;
    // Bitmaps, icons, JPEG and PNG; Qt has no reader for Windows metafiles, so those are only framed.
    bool StretchImage(std::string_view bytes, TImageFormat format, const TRect& dest,
                      const TRect& clip) override;
    void DrawMark(TMark mark, const TRect& rect) override;
    // The icon theme's icon for the file's type; the object mark where the theme has none.
    void DrawFileIcon(const std::string& fileName, const TRect& rect) override;

private:
    struct State {
        TPen pen;
        TBrush brush;
        TFontInfo font;
    };
    void ApplyPen();

    QPainter& m_painter;
    State m_state;
    std::vector<State> m_saved;
};

// A colour of the canvas (0x00BBGGRR) as Qt's; 0x80000000 + n is the system colour n (the palette's).
QColor ToQColor(TColor color);
// The font of the canvas on the base font: family (when named), pixel height, style.
QFont ToQFont(const TFontInfo& wanted, const QFont& base);

// Decodes image data of that form; false when Qt cannot read it (metafiles, damaged data).
bool DecodeImage(std::string_view bytes, TImageFormat format, QImage& image);

// Installs the image service, the desktop opener (the desktop's program for the file type, started
// without a shell) and the hourglass cursor into the current App. A QApplication must exist while they
// are used.
void InstallQtCanvasServices();

}  // namespace qs::ui
