// The kit's clipboard over Qt's: text in and out (UTF-8 plain text for the desktop, GBK bytes for the
// program's own format) and pictures. Openings nest; all writes of one opening make up one clipboard
// content, which replaces the old content once, at the first write.
#pragma once

#include "winkit/ClipboardRules.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <map>
#include <optional>
#include <string>

namespace qs::winkit {

class TClipboard {
public:
    // Raises "Cannot open clipboard" when there is no clipboard (no application); the count is unchanged.
    void Open();
    void Close();
    // Empties the clipboard.
    void Clear();

    // The clipboard text as UTF-8; '' when there is none.
    std::string GetAsText();
    // Puts the text on the clipboard as UTF-8 plain text and as the program's own GBK text.
    void SetAsText(const std::string& utf8);

    // The picture on the clipboard; raises "Invalid clipboard format" when it holds none.
    void AssignTo(QImage& dest);
    void Assign(const QImage& source);

    int OpenCount() const noexcept { return m_opening.Count(); }

private:
    void Adding();
    void Publish();

    ClipboardOpening m_opening;
    // What this opening has written so far, published as one content after every write.
    std::map<QString, QByteArray> m_formats;
    std::optional<QImage> m_image;
};

// The one clipboard object, made on first use.
TClipboard& Clipboard();

}  // namespace qs::winkit
