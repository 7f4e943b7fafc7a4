// Sizes of message texts: the size of a block of lines and the size of a text wrapped at a width, from a
// measure of single lines that the caller takes from a real font.
#pragma once

#include "platform/ui/Canvas.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::ui {

// Width (X) and height (Y) of one line of text.
using LineMeasure = std::function<TPoint(const std::string& line)>;

// The pieces of a text between CR LF pairs; a text ending in CR LF has one more, empty, piece.
std::vector<std::string> SplitCrLf(std::string_view text);

// The longest line (by characters; the first of equal lengths) gives the width; the height is the line
// height times the number of lines.
TPoint TextBlockSize(std::string_view text, const LineMeasure& measure);

// Each CR LF piece is a line two pixels higher than the font's; a piece wider than maxWidth wraps into
// (width / maxWidth + 1) lines and the block is then maxWidth wide.
TPoint WrappedTextSize(std::string_view text, int maxWidth, const LineMeasure& measure);

}  // namespace qs::ui
