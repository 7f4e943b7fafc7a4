/*
 * Packs a cell's layout into one byte and back: bits 0-1 horizontal alignment, bits 2-3 vertical
 * alignment, bit 4 vertical text, bit 5 shrink and bit 6 wrap.
 */
#include "share/api/report/Layout.h"

namespace qs::api {

std::unique_ptr<TLayout> TLayout::CreateFromFlags(std::uint8_t flags)
{
    auto layout = std::make_unique<TLayout>();
    switch (flags & 3) {
    case 2: layout->HorizontalAlign = haRight; break;
    case 3: layout->HorizontalAlign = haCenter; break;
    default: break;  // 1 left; 0 keeps left
    }
    // For example, 0x4E gives (0x4E >> 2) & 3 = 3, which is middle; its low bits 2 give right, and
    // bit 6 turns wrap on.
    switch ((flags >> 2) & 3) {
    case 2: layout->VerticalAlign = vaBottom; break;
    case 3: layout->VerticalAlign = vaMiddle; break;
    default: break;
    }
    layout->HorizontalText = (flags & 0x10) == 0;
    // Bit 5 (shrink-to-fit) is written but not read: shrinking is taken as the opposite of wrapping.
    layout->Wrap = (flags & 0x40) != 0;
    layout->ShrinkToFit = !layout->Wrap;
    return layout;
}

std::uint8_t TLayout::GetFlags() const
{
    std::uint8_t flags = 0;
    // Left is written as 1 and top as 4, never 0; CreateFromFlags reads both 0 and 1 as left and
    // both 0 and 1 as top.
    flags |= HorizontalAlign == haRight ? 2 : HorizontalAlign == haCenter ? 3 : 1;
    flags |= VerticalAlign == vaBottom ? 8 : VerticalAlign == vaMiddle ? 12 : 4;
    if (!HorizontalText) flags |= 0x10;
    if (ShrinkToFit) flags |= 0x20;
    if (Wrap) flags |= 0x40;
    return flags;
}

void TLayout::Assign(const TLayout& source)
{
    HorizontalText = source.HorizontalText;
    VerticalAlign = source.VerticalAlign;
    HorizontalAlign = source.HorizontalAlign;
    Wrap = source.Wrap;
    ShrinkToFit = source.ShrinkToFit;
    BkColor = source.BkColor;
}

}  // namespace qs::api
