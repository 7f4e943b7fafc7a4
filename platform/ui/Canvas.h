// The canvas port: what engine code paints with. The window kit hands a canvas over a QPainter to the
// engine's Paint operations (platform/ui/qt/QtCanvas.h); tests pass a recording one. Also the image
// service through which the engine converts pictures to bitmap files without linking an image library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qs::ui {

// A rectangle in the canvas's coordinates; Right and Bottom lie just outside it.
struct TRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

struct TPoint {
    std::int32_t X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Colours are 0x00BBGGRR.
using TColor = std::uint32_t;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clGray = 0x808080;

// The forms in which pictures and embedded objects hold images.
enum class TImageFormat { Unknown, Bitmap, Icon, Metafile, Jpeg, Png };

// The form of image data told by its first bytes (BMP, ICO, WMF/EMF, JPEG, PNG); Unknown otherwise.
TImageFormat DetectImageFormat(std::string_view bytes);

// The program's own marks, under the numbers by which the system knows them.
enum class TMark { OleObject = 700, OleFailed = 600 };

// How the pen combines with what is drawn already: copy, or not-xor (drawing the same thing twice
// gives back the picture that was there).
enum class TPenMode : std::uint8_t { Copy, NotXor };

// Pen styles under the codes that border lines store: 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 none, 6 inside frame (drawn solid). As on the original platform, a pen wider than
// one pixel is always drawn solid.
struct TPen {
    TColor Color = clBlack;
    std::int32_t Width = 1;
    std::uint8_t Style = 0;
    TPenMode Mode = TPenMode::Copy;
    bool operator==(const TPen&) const = default;
};

// Brush styles: 0 solid, 1 clear, 2 horizontal, 3 vertical, 4 forward diagonal (\\), 5 backward
// diagonal (//), 6 cross, 7 diagonal cross. Hatches are drawn in Color on the text background colour.
inline constexpr std::uint8_t bsSolid = 0;
inline constexpr std::uint8_t bsClear = 1;
struct TBrush {
    std::uint8_t Style = bsSolid;
    TColor Color = clWhite;
    bool operator==(const TBrush&) const = default;
};

// The text font. Height is the character height in pixels (above 0).
struct TFontInfo {
    std::string Name;  // empty: the toolkit's default family
    std::int32_t Height = 12;
    TColor Color = clBlack;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    bool operator==(const TFontInfo&) const = default;
};

class ICanvas {
public:
    virtual ~ICanvas() = default;

    virtual TPen GetPen() const = 0;
    virtual void SetPen(const TPen& pen) = 0;
    virtual TBrush GetBrush() const = 0;
    virtual void SetBrush(const TBrush& brush) = 0;
    virtual TFontInfo GetFont() const = 0;
    virtual void SetFont(const TFontInfo& font) = 0;
    // The colour behind hatched brushes.
    virtual void SetTextBackground(TColor color) = 0;

    // Width and height of one line of text in the current font.
    virtual TPoint TextExtent(const std::string& text) = 0;
    // Text in the current font with its top-left corner at `at`, nothing drawn outside clip; on the
    // brush colour unless the brush is clear.
    virtual void TextOut(const TRect& clip, TPoint at, const std::string& text) = 0;
    // A line with the current pen; the end point itself is not drawn.
    virtual void Line(TPoint from, TPoint to) = 0;
    // The rectangle's outline with the current pen, its inside with the current brush.
    virtual void Rectangle(const TRect& rect) = 0;
    // The whole rectangle filled with the current brush, without an outline.
    virtual void FillBrush(const TRect& rect) = 0;

    // Conversions between the painter's logical coordinates and the device's pixels.
    virtual TPoint LogicalToDevice(TPoint p) const = 0;
    virtual TPoint DeviceToLogical(TPoint p) const = 0;

    // Saves and restores the clip, pen, brush and font (the device context's state).
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;

    virtual void FillRect(const TRect& rect, TColor color) = 0;
    virtual void FrameRect(const TRect& rect, TColor color) = 0;
    // One line of text in the default font, cut to fit the rectangle.
    virtual void DrawText(const TRect& rect, const std::string& text) = 0;

    // Stretches the whole image into dest, drawing nothing outside clip. False when the data cannot be
    // drawn here (damaged data, metafiles); the canvas then frames dest so that the place stays visible.
    virtual bool StretchImage(std::string_view bytes, TImageFormat format, const TRect& dest,
                              const TRect& clip) = 0;
    // Stretches one of the program's marks into rect.
    virtual void DrawMark(TMark mark, const TRect& rect) = 0;
    // The desktop's icon for files of that name (by its extension), stretched into rect.
    virtual void DrawFileIcon(const std::string& fileName, const TRect& rect) = 0;
};

// Saves the canvas state for its lifetime: restored also when the painting raises.
class TCanvasState {
public:
    explicit TCanvasState(ICanvas& canvas) : m_canvas(canvas) { m_canvas.SaveState(); }
    ~TCanvasState() { m_canvas.RestoreState(); }
    TCanvasState(const TCanvasState&) = delete;
    TCanvasState& operator=(const TCanvasState&) = delete;

private:
    ICanvas& m_canvas;
};

// Image conversions that need an image library.
class IImageService {
public:
    virtual ~IImageService() = default;
    // Decodes the image, draws it on a white bitmap of its own size and writes that as a BMP file.
    // Raises qs::Exception when the data cannot be decoded here or the file cannot be written.
    virtual void SaveAsBitmap(std::string_view bytes, TImageFormat format, const std::string& fileName) = 0;
};

// Installs the image service into the current App; the program installs the Qt one at start.
void InstallImageService(std::unique_ptr<IImageService> service);
// The installed image service; raises when none is installed.
IImageService& ImageService();

}  // namespace qs::ui
