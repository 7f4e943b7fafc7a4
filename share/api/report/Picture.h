// Named pictures of a report (cell pictures and the report's picture list). The graphic is kept in the
// form the report stream stores it: a BMP file, an ICO file, a metafile or JPEG data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qs::lib {
class TStream;
}
namespace qs::ui {
class ICanvas;
struct TRect;
}  // namespace qs::ui

namespace qs::api {

class TRPpicture {
public:
    enum TGraphicKind : std::uint8_t { gkBitmap = 0, gkIcon = 1, gkMetafile = 2, gkJpeg = 3, gkNone = 255 };

    // A picture record (name, value, kind, graphic); a record that the stream cannot hold in full raises.
    void LoadFromStream(lib::TStream& stream);
    bool HasGraphic() const { return GraphicKind != gkNone; }
    // Stretches the graphic into rect, clipped to rect; nothing without a graphic. A metafile cannot be
    // drawn on this platform: its place is framed.
    void Paint(ui::ICanvas& canvas, const ui::TRect& rect) const;
    // Draws the graphic on a white bitmap of its size and writes it as a BMP file; nothing without a
    // graphic. Raises when the graphic cannot be decoded here (metafiles) or the file cannot be written.
    void SaveAsBitmap(const std::string& fileName) const;
    // The identity of the graphic in the text format: the MD5 of its bytes in 32 lower-case hex digits.
    std::string GetImageId() const;

    std::string Name;
    std::int32_t Value = 0;
    std::uint8_t GraphicKind = gkNone;
    std::string Graphic;  // the graphic's bytes in its own file form
};

using TPictureList = std::vector<std::pair<std::string, std::unique_ptr<TRPpicture>>>;

void WritePictureRecord(const TRPpicture& picture, lib::TStream& stream);
// Int32 count, then the records; reading clears the list first.
void ReadPictureList(TPictureList& list, lib::TStream& stream);
void WritePictureList(const TPictureList& list, lib::TStream& stream);

}  // namespace qs::api
