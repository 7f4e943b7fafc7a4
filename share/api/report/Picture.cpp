/*
 * Reads and writes the picture records of the report stream and draws or exports their graphics. A
 * record is a name, an Int32 value and a kind byte, followed by the graphic bytes. How long the
 * graphic is depends on the kind: a BMP header, a length before and after the data, or one leading
 * length. WritePictureRecord writes the same layout, and the list functions put an Int32 count
 * before the records. Paint and SaveAsBitmap pass the kind to the canvas as an image format.
 */
#include "share/api/report/Picture.h"

#include "lib/Md5.h"
#include "lib/StreamRecords.h"
#include "lib/StreamUtil.h"
#include "platform/ui/Canvas.h"
#include "share/api/report/ReportStream.h"

namespace qs::api {

namespace {
// This is handed to CheckStreamCount along with the count that ReadPictureList reads, as the size
// of one picture record at its smallest.
constexpr std::int64_t kMinPictureRecord = 1 + 4 + 1;  // empty name, value, kind

// Any kind outside the four graphic kinds maps to Unknown. Paint and SaveAsBitmap reach this only
// after HasGraphic has passed.
ui::TImageFormat ImageFormatOf(std::uint8_t kind)
{
    switch (kind) {
    case TRPpicture::gkBitmap: return ui::TImageFormat::Bitmap;
    case TRPpicture::gkIcon: return ui::TImageFormat::Icon;
    case TRPpicture::gkMetafile: return ui::TImageFormat::Metafile;
    case TRPpicture::gkJpeg: return ui::TImageFormat::Jpeg;
    default: return ui::TImageFormat::Unknown;
    }
}
}  // namespace

void TRPpicture::LoadFromStream(lib::TStream& stream)
{
    Name = lib::ReadCStr(stream);
    Value = lib::ReadValue<std::int32_t>(stream);
    GraphicKind = lib::ReadValue<std::uint8_t>(stream);
    switch (GraphicKind) {
    case gkBitmap: {
        // The BMP file header holds the file's length at offset 2.
        std::string head = ReadStreamBytes(stream, 14, "picture");
        // A head that does not start with "BM" is not taken as a bitmap, so a wrong length is
        // never read from it.
        if (head[0] != 'B' || head[1] != 'M')
            throw EReportStreamError("report stream damaged: a picture is no bitmap");
        // The four length bytes are little-endian. For example, 36 10 00 00 gives 0x1036 = 4150,
        // and the 4136 bytes after the header are then read.
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= static_cast<std::uint32_t>(static_cast<unsigned char>(head[2 + i])) << (8 * i);
        // The header alone is 14 bytes, so a smaller length is impossible, and size - 14 would
        // wrap around as an unsigned value.
        if (size < 14) throw EReportStreamError("report stream damaged: bad bitmap length");
        Graphic = head + ReadStreamBytes(stream, size - 14, "picture");
        break;
    }
    case gkIcon: {
        // An icon is framed by its length on both sides. A trailing length that differs from the
        // leading one means the stream is out of step.
        const std::int32_t n = lib::ReadValue<std::int32_t>(stream);
        Graphic = ReadStreamBytes(stream, n, "picture");
        if (lib::ReadValue<std::int32_t>(stream) != n)
            throw EReportStreamError("report stream damaged: icon length");
        break;
    }
    case gkMetafile:
    case gkJpeg: Graphic = ReadStreamBytes(stream, lib::ReadValue<std::int32_t>(stream), "picture"); break;
    default: throw EReportStreamError("report stream damaged: unknown picture kind");
    }
}

void TRPpicture::Paint(ui::ICanvas& canvas, const ui::TRect& rect) const
{
    if (HasGraphic()) canvas.StretchImage(Graphic, ImageFormatOf(GraphicKind), rect, rect);
}

void TRPpicture::SaveAsBitmap(const std::string& fileName) const
{
    if (HasGraphic()) ui::ImageService().SaveAsBitmap(Graphic, ImageFormatOf(GraphicKind), fileName);
}

std::string TRPpicture::GetImageId() const { return lib::MD5DigestToStr(lib::MD5String(Graphic)); }

// Bitmaps carry no length prefix because the BMP header holds it. Icons repeat the length after
// the data, which mirrors LoadFromStream.
void WritePictureRecord(const TRPpicture& picture, lib::TStream& stream)
{
    lib::WriteCStr(picture.Name, stream);
    lib::WriteValue<std::int32_t>(stream, picture.Value);
    if (!picture.HasGraphic()) return;
    lib::WriteValue<std::uint8_t>(stream, picture.GraphicKind);
    const auto n = static_cast<std::int32_t>(picture.Graphic.size());
    if (picture.GraphicKind != TRPpicture::gkBitmap) lib::WriteValue<std::int32_t>(stream, n);
    stream.WriteBuffer(picture.Graphic);
    if (picture.GraphicKind == TRPpicture::gkIcon) lib::WriteValue<std::int32_t>(stream, n);
}

void ReadPictureList(TPictureList& list, lib::TStream& stream)
{
    list.clear();
    const std::int32_t count = lib::ReadValue<std::int32_t>(stream);
    CheckStreamCount(stream, count, kMinPictureRecord, "pictures");
    for (std::int32_t i = 0; i < count; ++i) {
        auto picture = std::make_unique<TRPpicture>();
        picture->LoadFromStream(stream);
        // The list key is a copy of the picture's name, taken before the pointer is moved into the
        // entry.
        std::string name = picture->Name;
        list.emplace_back(std::move(name), std::move(picture));
    }
}

void WritePictureList(const TPictureList& list, lib::TStream& stream)
{
    // A picture without a graphic would be written without its kind byte, which no reader could tell
    // apart from the next record: such pictures are left out.
    std::int32_t count = 0;
    // The count is made in its own pass, so that the number written matches the records the second
    // loop emits.
    for (const auto& entry : list) count += entry.second && entry.second->HasGraphic() ? 1 : 0;
    lib::WriteValue<std::int32_t>(stream, count);
    for (const auto& entry : list)
        if (entry.second && entry.second->HasGraphic()) WritePictureRecord(*entry.second, stream);
}

}  // namespace qs::api
