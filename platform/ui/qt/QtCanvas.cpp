/*
 * Implements the canvas port by drawing through a borrowed QPainter, and provides the Qt-backed
 * services for image conversion, opening and watching documents, and the wait cursor. QtCanvas
 * keeps its own pen, brush and font in a State and passes each to Qt in the Set call that changes
 * it. Most drawing calls wrap their temporary painter changes in save and restore, so the painter
 * comes back to that state. SaveState and RestoreState push and pop the State together with the
 * painter's own saved state. The free helpers that convert colours, fonts and image data are
 * shared by the canvas and the image service.
 */
#include "platform/ui/qt/QtCanvas.h"

#include "platform/ui/OleContainer.h"
#include "platform/ui/Texts.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/qt/QtText.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace qs::ui {

namespace {

// Qt's QRect takes a width and a height, so these come from the TRect rather than from its Right
// and Bottom.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Style 5 gives no pen at any width. Any pen wider than one pixel is drawn solid whatever its
// style: style 2 at width 3 gives SolidLine, while style 2 at width 1 gives DotLine.
Qt::PenStyle ToQtPenStyle(std::uint8_t style, int width)
{
    if (style == 5) return Qt::NoPen;
    if (width > 1) return Qt::SolidLine;
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// bsClear means no fill, the numeric codes 2 to 7 choose Qt's hatch patterns, and every other
// value fills solid.
Qt::BrushStyle ToQtBrushStyle(std::uint8_t style)
{
    switch (style) {
    case bsClear: return Qt::NoBrush;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// Only NotXor becomes a raster operation, which inverts what lies beneath; every other mode paints
// over.
QPainter::CompositionMode ToQtMode(TPenMode mode)
{
    return mode == TPenMode::NotXor ? QPainter::RasterOp_NotSourceXorDestination
                                    : QPainter::CompositionMode_SourceOver;
}

// Metafile and Unknown have no Qt reader name, and the nullptr returned for them makes DecodeImage
// fail.
const char* QtFormatName(TImageFormat format)
{
    switch (format) {
    case TImageFormat::Bitmap: return "BMP";
    case TImageFormat::Icon: return "ICO";
    case TImageFormat::Jpeg: return "JPG";
    case TImageFormat::Png: return "PNG";
    case TImageFormat::Metafile:
    case TImageFormat::Unknown: break;
    }
    return nullptr;
}

// The marks are drawn, not loaded: a page with a folded corner, holding a blue block for an object and
// crossed out in red for an object that could not be loaded or shown. Designed on a 24 x 24 grid.
void PaintMark(QPainter& p, TMark mark)
{
    const bool failed = mark == TMark::OleFailed;
    QPainterPath page;
    page.moveTo(5, 2);
    page.lineTo(15, 2);
    page.lineTo(20, 7);
    page.lineTo(20, 22);
    page.lineTo(5, 22);
    page.closeSubpath();
    p.setPen(QPen(failed ? QColor(110, 110, 110) : QColor(50, 50, 50), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(15, 2), QPointF(15, 7), QPointF(20, 7)}));
    if (!failed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 100, 200));
        p.drawRect(QRectF(8, 11, 9, 8));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    p.drawEllipse(QPointF(15.5, 16.5), 6.5, 6.5);
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.5, 13.5), QPointF(18.5, 19.5));
    p.drawLine(QPointF(18.5, 13.5), QPointF(12.5, 19.5));
}

// Flattens any decodable picture onto an opaque white RGB32 image, so transparent parts become
// white, and writes it as BMP. Undecodable data and a failed save both throw with the file name
// appended.
class QtImageService : public IImageService {
public:
    void SaveAsBitmap(std::string_view bytes, TImageFormat format, const std::string& fileName) override
    {
        QImage image;
        if (!DecodeImage(bytes, format, image)) throw Exception(kCannotDecodePicture + fileName);
        QImage bitmap(image.size(), QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        {
            QPainter painter(&bitmap);
            painter.drawImage(0, 0, image);
        }
        if (!bitmap.save(ToQString(fileName), "BMP")) throw Exception(kCannotCreateFile + fileName);
    }
};

void OpenWithDesktop(const std::string& path)
{
    // Qt starts the desktop's opener as a program with the file's URL as its argument, never through a shell.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path))))
        throw EDocumentOpen(kNoDocumentOpener + path);
}

// A watch of the copy and of its private folder (an editor that saves by writing a new file and renaming
// it over the copy drops the file's watch; the folder's tells of it). Ends when changed says so.
void WatchWithFileSystem(const std::string& path, std::function<bool()> changed)
{
    // With no application object, nothing is watched and no error is raised. The watcher's parent
    // is the application, so it lives until changed() stops it or the application ends.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const QString file = ToQString(path);
    auto* watcher = new QFileSystemWatcher(app);
    watcher->addPath(file);
    watcher->addPath(QFileInfo(file).absolutePath());
    // Each change signal asks changed(). False deletes the watcher, which ends both connections.
    // True re-adds the file if its watch was dropped while the file exists again, for example
    // after an editor's rename-over save.
    const auto onChange = [watcher, file, changed = std::move(changed)] {
        if (!changed()) {
            watcher->deleteLater();
            return;
        }
        if (!watcher->files().contains(file) && QFileInfo::exists(file)) watcher->addPath(file);
    };
    // With the watcher as the context object, the lambda is never called after the watcher is
    // deleted.
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, onChange);
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher, onChange);
}

// Only a GUI application has a cursor, so in a console or test application this does nothing. Qt
// keeps override cursors on a stack: each true pushes one and each false pops one, so nested waits
// restore correctly.
void ShowWaitCursor(bool busy)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace

// For ordinary colours, red is the low byte: 0x000080FF gives QColor(255, 128, 0). Only a top byte
// of exactly 0x80 selects a system colour; any other top byte is ignored.
QColor ToQColor(TColor c)
{
    if ((c & 0xFF000000u) == 0x80000000u) {
        // A system colour by its index (the colour plan keeps fixed cells in the button face).
        const QPalette palette = QGuiApplication::palette();
        // The low byte is the system-colour index. Indices not listed here fall back to the
        // palette's Button colour.
        switch (c & 0xFFu) {
        case 1:
        case 4: return palette.color(QPalette::Window);
        case 5: return palette.color(QPalette::Base);
        case 6: return QColor(Qt::black);
        case 7:
        case 8: return palette.color(QPalette::Text);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 16: return palette.color(QPalette::Dark);
        case 17: return palette.color(QPalette::Disabled, QPalette::Text);
        case 18: return palette.color(QPalette::ButtonText);
        case 20: return palette.color(QPalette::Light);
        default: return palette.color(QPalette::Button);
        }
    }
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// An empty name keeps the base font's family. A height of zero or less becomes one pixel, because
// Qt rejects a pixel size below 1.
QFont ToQFont(const TFontInfo& wanted, const QFont& base)
{
    QFont font(base);
    if (!wanted.Name.empty()) font.setFamily(ToQString(wanted.Name));
    font.setPixelSize(wanted.Height > 0 ? wanted.Height : 1);
    font.setBold(wanted.Bold);
    font.setItalic(wanted.Italic);
    font.setUnderline(wanted.Underline);
    font.setStrikeOut(wanted.StrikeOut);
    return font;
}

// Fails without calling Qt when the format has no reader or the data is empty. The size is
// narrowed to int for Qt's loader.
bool DecodeImage(std::string_view bytes, TImageFormat format, QImage& image)
{
    const char* name = QtFormatName(format);
    if (!name || bytes.empty()) return false;
    return image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                              name) &&
           !image.isNull();
}

// Only the height is read back from the painter's font. The other font fields keep their defaults
// until SetFont is called.
QtCanvas::QtCanvas(QPainter& painter) : m_painter(painter)
{
    m_state.font.Height = std::max(QFontInfo(m_painter.font()).pixelSize(), 1);
    // Transparent background mode keeps the gaps in hatches and text from being filled. Rectangle
    // and FillBrush switch to opaque only inside their own save and restore.
    m_painter.setBackgroundMode(Qt::TransparentMode);
    ApplyPen();
    SetBrush(m_state.brush);
}

// Width 0 makes Qt draw a one-pixel cosmetic pen at any scale. The style is chosen from the
// original width, so a width-1 dashed pen keeps its dashes. Flat caps keep line ends from reaching
// past their end points.
void QtCanvas::ApplyPen()
{
    const TPen& pen = m_state.pen;
    const int width = pen.Width > 1 ? pen.Width : 0;  // 0: Qt's one-pixel pen at any scale
    QPen qpen(ToQColor(pen.Color), width, ToQtPenStyle(pen.Style, pen.Width));
    qpen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(qpen);
}

void QtCanvas::SetPen(const TPen& pen)
{
    m_state.pen = pen;
    ApplyPen();
}

void QtCanvas::SetBrush(const TBrush& brush)
{
    m_state.brush = brush;
    m_painter.setBrush(QBrush(ToQColor(brush.Color), ToQtBrushStyle(brush.Style)));
}

void QtCanvas::SetFont(const TFontInfo& font)
{
    m_state.font = font;
    m_painter.setFont(ToQFont(font, m_painter.font()));
}

// This sets the painter's background colour. It shows only where the background mode is opaque,
// that is, in the gaps of hatched brushes in Rectangle and FillBrush.
void QtCanvas::SetTextBackground(TColor color) { m_painter.setBackground(ToQColor(color)); }

// The text is measured with the painter's device, so the result matches what TextOut draws on that
// device: the advance width and the font's line height.
TPoint QtCanvas::TextExtent(const std::string& text)
{
    const QFontMetrics metrics(m_painter.font(), m_painter.device());
    return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

// The point at is the top-left of the text box: the baseline is placed at Y plus the ascent.
// Unless the brush is clear, the box is first filled with the brush colour. The text is drawn in
// the font's colour and painted over whatever the pen mode is.
void QtCanvas::TextOut(const TRect& clip, TPoint at, const std::string& text)
{
    if (clip.Width() <= 0 || clip.Height() <= 0 || text.empty()) return;
    const QString qtext = ToQString(text);
    const QFontMetrics metrics(m_painter.font(), m_painter.device());
    m_painter.save();
    m_painter.setClipRect(ToQRect(clip), Qt::IntersectClip);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_state.brush.Style != bsClear)
        m_painter.fillRect(QRect(at.X, at.Y, metrics.horizontalAdvance(qtext), metrics.height()),
                           ToQColor(m_state.brush.Color));
    m_painter.setPen(ToQColor(m_state.font.Color));
    m_painter.drawText(QPoint(at.X, at.Y + metrics.ascent()), qtext);
    m_painter.restore();
}

// A zero-length line and a no-pen line draw nothing. For (0,0) to (10,4), dx is 10 and dy is 4, so
// the end moves back by (1, 0.4) to (9, 3.6); for (0,0) to (0,5), the end becomes (0,4).
void QtCanvas::Line(TPoint from, TPoint to)
{
    if (from == to || m_state.pen.Style == 5) return;
    m_painter.save();
    m_painter.setCompositionMode(ToQtMode(m_state.pen.Mode));
    // The end point is left out: step one pixel back along the line's longer axis.
    const int dx = to.X - from.X, dy = to.Y - from.Y;
    QPointF end(to.X, to.Y);
    if (std::abs(dx) >= std::abs(dy))
        end -= QPointF(dx > 0 ? 1 : -1, dx == 0 ? 0 : double(dy) / std::abs(dx));
    else
        end -= QPointF(double(dx) / std::abs(dy), dy > 0 ? 1 : -1);
    m_painter.drawLine(QPointF(from.X, from.Y), end);
    m_painter.restore();
}

void QtCanvas::Rectangle(const TRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    m_painter.save();
    m_painter.setCompositionMode(ToQtMode(m_state.pen.Mode));
    // Hatched brushes get an opaque background, so the gaps between hatch lines take the colour
    // set by SetTextBackground.
    if (m_state.brush.Style != bsSolid && m_state.brush.Style != bsClear)
        m_painter.setBackgroundMode(Qt::OpaqueMode);
    // The outline lies inside the rectangle: its right and bottom edges at Right - 1 and Bottom - 1.
    m_painter.drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    m_painter.restore();
}

// Fills the whole rectangle with the brush and no outline, so unlike Rectangle it reaches Right
// and Bottom. A clear brush or an empty rectangle draws nothing.
void QtCanvas::FillBrush(const TRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0 || m_state.brush.Style == bsClear) return;
    m_painter.save();
    m_painter.setCompositionMode(ToQtMode(m_state.pen.Mode));
    m_painter.setBackgroundMode(Qt::OpaqueMode);
    m_painter.setPen(Qt::NoPen);
    m_painter.drawRect(ToQRect(rect));
    m_painter.restore();
}

// Uses the painter's full device transform, so any translate or scale in force is included.
TPoint QtCanvas::LogicalToDevice(TPoint p) const
{
    const QPoint q = m_painter.deviceTransform().map(QPoint(p.X, p.Y));
    return {q.x(), q.y()};
}

TPoint QtCanvas::DeviceToLogical(TPoint p) const
{
    const QPoint q = m_painter.deviceTransform().inverted().map(QPoint(p.X, p.Y));
    return {q.x(), q.y()};
}

// The canvas State and QPainter's state are pushed together, so each SaveState needs one matching
// RestoreState.
void QtCanvas::SaveState()
{
    m_saved.push_back(m_state);
    m_painter.save();
}

// The painter is restored even when the canvas stack is empty; in that case the canvas State keeps
// its current values.
void QtCanvas::RestoreState()
{
    m_painter.restore();
    if (m_saved.empty()) return;
    m_state = m_saved.back();
    m_saved.pop_back();
}

// Fills with the given colour directly, without using the current brush, pen or pen mode.
void QtCanvas::FillRect(const TRect& rect, TColor color)
{
    m_painter.fillRect(ToQRect(rect), ToQColor(color));
}

// Draws a one-pixel cosmetic outline, inset the same way as Rectangle, without touching the stored
// pen or brush.
void QtCanvas::FrameRect(const TRect& rect, TColor color)
{
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    m_painter.save();
    m_painter.setPen(QPen(ToQColor(color), 0));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    m_painter.restore();
}

// Long text is shortened in the middle to fit the width. It is drawn on one line, centred
// horizontally at the top of the rectangle, always in black.
void QtCanvas::DrawText(const TRect& rect, const std::string& text)
{
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    const QString elided = m_painter.fontMetrics().elidedText(ToQString(text), Qt::ElideMiddle, rect.Width());
    m_painter.save();
    m_painter.setPen(Qt::black);
    m_painter.drawText(ToQRect(rect), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, elided);
    m_painter.restore();
}

// Data that cannot be decoded is shown as a grey frame and reported as false. Data that decodes
// but has an empty destination still returns true without drawing. The image is scaled smoothly
// into dest and cut by clip.
bool QtCanvas::StretchImage(std::string_view bytes, TImageFormat format, const TRect& dest, const TRect& clip)
{
    QImage image;
    if (!DecodeImage(bytes, format, image)) {
        FrameRect(dest, clGray);
        return false;
    }
    if (dest.Width() <= 0 || dest.Height() <= 0) return true;
    m_painter.save();
    m_painter.setClipRect(ToQRect(clip), Qt::IntersectClip);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter.drawImage(ToQRect(dest), image);
    m_painter.restore();
    return true;
}

void QtCanvas::DrawMark(TMark mark, const TRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.translate(rect.Left, rect.Top);
    // Maps the 24 x 24 grid onto the rectangle. For a 48 x 36 rectangle the scale is 2 by 1.5, so
    // the page corner at grid point (20,22) lands at (40,33) from the rectangle's top-left.
    m_painter.scale(rect.Width() / 24.0, rect.Height() / 24.0);
    PaintMark(m_painter, mark);
    m_painter.restore();
}

void QtCanvas::DrawFileIcon(const std::string& fileName, const TRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    // The type is found from the name's extension only; the file is never read. The theme's
    // specific icon is tried first, then the generic one for the type.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(ToQString(fileName), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) {
        DrawMark(TMark::OleObject, rect);
        return;
    }
    icon.paint(&m_painter, ToQRect(rect));
}

// Installs the image service as an owned object and the opener, watcher and cursor hook as plain
// functions.
void InstallQtCanvasServices()
{
    InstallImageService(std::make_unique<QtImageService>());
    InstallDocumentOpener(&OpenWithDesktop);
    InstallDocumentWatcher(&WatchWithFileSystem);
    InstallWaitCursorHook(&ShowWaitCursor);
}

}  // namespace qs::ui
