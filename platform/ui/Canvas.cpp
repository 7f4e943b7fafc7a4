#include "platform/ui/Canvas.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"

namespace qs::ui {

namespace {

bool StartsWith(std::string_view bytes, std::string_view head)
{
    return bytes.substr(0, head.size()) == head;
}

// The App owns the service through this holder, so that a test can install its own.
struct ImageServiceHolder {
    std::unique_ptr<IImageService> service;
};

}  // namespace

TImageFormat DetectImageFormat(std::string_view bytes)
{
    using namespace std::string_view_literals;
    if (StartsWith(bytes, "BM"sv)) return TImageFormat::Bitmap;
    if (StartsWith(bytes, "\x00\x00\x01\x00"sv)) return TImageFormat::Icon;
    if (StartsWith(bytes, "\xFF\xD8\xFF"sv)) return TImageFormat::Jpeg;
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n"sv)) return TImageFormat::Png;
    // Placeable and plain Windows metafiles; an enhanced metafile has " EMF" at offset 40.
    if (StartsWith(bytes, "\xD7\xCD\xC6\x9A"sv) || StartsWith(bytes, "\x01\x00\x09\x00"sv) ||
        StartsWith(bytes, "\x02\x00\x09\x00"sv))
        return TImageFormat::Metafile;
    if (StartsWith(bytes, "\x01\x00\x00\x00"sv) && bytes.size() >= 44 && bytes.substr(40, 4) == " EMF"sv)
        return TImageFormat::Metafile;
    return TImageFormat::Unknown;
}

void InstallImageService(std::unique_ptr<IImageService> service)
{
    App::Instance().Install(std::make_unique<ImageServiceHolder>(ImageServiceHolder{std::move(service)}));
}

IImageService& ImageService()
{
    auto* holder = App::Instance().Find<ImageServiceHolder>();
    if (!holder || !holder->service) throw Exception("no image service installed");
    return *holder->service;
}

}  // namespace qs::ui
