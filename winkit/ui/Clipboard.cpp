/*
 * Wraps the Qt clipboard in one process-wide TClipboard with nested Open and Close counting. Every
 * read and write runs inside an OpenScope, and formats written while it is open are gathered in
 * m_formats and m_image, then published together as one QMimeData. Text is written both as plain
 * text and as a GBK copy under kGbkTextMime; reading lets ChooseClipboardText pick between the
 * desktop text and that copy. A write clears the old contents first when m_opening.Adding() says
 * so.
 */
#include "winkit/ui/Clipboard.h"

#include "platform/base/Error.h"
#include "winkit/Texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace qs::winkit {
namespace {

QClipboard& System()
{
    // qGuiApp is null until a QGuiApplication exists, and that case raises instead of
    // dereferencing null.
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) throw Exception(kCannotOpenClipboard);
    return *clipboard;
}

std::optional<std::string> Format(const QMimeData* data, const QString& mime)
{
    if (!data || !data->hasFormat(mime)) return std::nullopt;
    // The raw bytes of the format are returned without any text conversion.
    return data->data(mime).toStdString();
}

// Closes on every way out of a reading or writing operation.
class OpenScope {
public:
    explicit OpenScope(TClipboard& clipboard) : m_clipboard(clipboard) { m_clipboard.Open(); }
    // The destructor closes on normal exit and on an exception alike, so the open count stays
    // balanced.
    ~OpenScope() { m_clipboard.Close(); }
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;

private:
    TClipboard& m_clipboard;
};

}  // namespace

void TClipboard::Open()
{
    System();  // raises before counting when there is no clipboard
    m_opening.Open();
}

void TClipboard::Close()
{
    // The buffered formats are dropped only when Close reports so, leaving the next opening to
    // start empty.
    if (m_opening.Close()) {
        m_formats.clear();
        m_image.reset();
    }
}

void TClipboard::Clear()
{
    OpenScope scope(*this);
    m_formats.clear();
    m_image.reset();
    // Clear opens its own scope, so calling it inside an outer scope just nests the count.
    System().clear();
}

void TClipboard::Adding()
{
    if (m_opening.Adding()) Clear();
}

void TClipboard::Publish()
{
    auto data = std::make_unique<QMimeData>();
    for (const auto& [mime, bytes] : m_formats) data->setData(mime, bytes);
    if (m_image) data->setImageData(*m_image);
    // Every format gathered so far is published again, so SetAsText and then Assign within one
    // opening leave both text and image on the clipboard.
    System().setMimeData(data.release());  // the clipboard owns it
}

std::string TClipboard::GetAsText()
{
    OpenScope scope(*this);
    const QMimeData* data = System().mimeData();
    std::optional<std::string> desktop;
    if (data && data->hasText()) desktop = data->text().toStdString();
    // desktop stays empty when the clipboard holds no text; the GBK copy is passed whether present
    // or not.
    return ChooseClipboardText(desktop, Format(data, QString::fromLatin1(kGbkTextMime)));
}

void TClipboard::SetAsText(const std::string& utf8)
{
    OpenScope scope(*this);
    Adding();
    m_formats[QStringLiteral("text/plain")] = QByteArray::fromStdString(std::string(UpToNul(utf8)));
    m_formats[QString::fromLatin1(kGbkTextMime)] = QByteArray::fromStdString(GbkDataFromText(utf8));
    Publish();
}

void TClipboard::AssignTo(QImage& dest)
{
    OpenScope scope(*this);
    const QMimeData* data = System().mimeData();
    // A missing image and one that converts to a null QImage raise the same error, and dest is
    // left unchanged.
    if (!data || !data->hasImage()) throw Exception(kInvalidClipboardFormat);
    QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) throw Exception(kInvalidClipboardFormat);
    dest = std::move(image);
}

void TClipboard::Assign(const QImage& source)
{
    OpenScope scope(*this);
    Adding();
    m_image = source;
    Publish();
}

TClipboard& Clipboard()
{
    // A function-local static is built on first call with thread-safe initialisation, and its
    // formats persist between calls.
    static TClipboard clipboard;
    return clipboard;
}

}  // namespace qs::winkit
