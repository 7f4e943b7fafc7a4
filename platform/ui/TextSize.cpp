/*
 * Measures message texts from a caller-given single-line measure: SplitCrLf cuts the text at CR LF
 * pairs, and both size functions measure the resulting pieces.
 */
#include "platform/ui/TextSize.h"

namespace qs::ui {

namespace {
std::size_t CharCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}
}  // namespace

std::vector<std::string> SplitCrLf(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", start)) {
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 2;
    }
    // The last piece is always added, so an empty text gives one empty piece and "a\r\nb\r\n"
    // gives "a", "b", "".
    pieces.emplace_back(text.substr(start));
    return pieces;
}

TPoint TextBlockSize(std::string_view text, const LineMeasure& measure)
{
    const std::vector<std::string> lines = SplitCrLf(text);
    // front() is always valid because SplitCrLf returns at least one piece.
    const std::string* longest = &lines.front();
    for (const std::string& line : lines)
        if (CharCount(line) > CharCount(*longest)) longest = &line;
    TPoint size = measure(*longest);
    size.Y *= static_cast<int>(lines.size());
    return size;
}

TPoint WrappedTextSize(std::string_view text, int maxWidth, const LineMeasure& measure)
{
    TPoint size;
    for (const std::string& piece : SplitCrLf(text)) {
        const TPoint line = measure(piece);
        const int lineHeight = line.Y + 2;
        if (maxWidth > 0 && line.X > maxWidth) {
            size.X = maxWidth;
            // A 250-pixel line at maxWidth 100 with font height 14 adds 3 × 16 = 48; a width of
            // exactly 200 also counts 3 lines.
            size.Y += (line.X / maxWidth + 1) * lineHeight;
        } else {
            size.Y += lineHeight;
            if (line.X > size.X) size.X = line.X;
        }
    }
    return size;
}

}  // namespace qs::ui
