// The text layout of a cell, packed into one byte.
#pragma once

#include <cstdint>
#include <memory>

namespace qs::api {

class TLayout {
public:
    enum VAlign : std::uint8_t { vaTop = 0, vaBottom = 1, vaMiddle = 2 };
    enum HAlign : std::uint8_t { haLeft = 0, haRight = 1, haCenter = 2 };

    static std::unique_ptr<TLayout> CreateFromFlags(std::uint8_t flags);
    std::uint8_t GetFlags() const;
    // Everything but the print colour.
    void Assign(const TLayout& source);

    struct TextStyle {
        bool wrap, shrinkToFit, horizontalText;
        std::uint8_t vAlign, hAlign;
    };
    TextStyle GetTextStyle() const
    {
        return {Wrap, ShrinkToFit, HorizontalText, VerticalAlign, HorizontalAlign};
    }
    bool GetWrap() const { return Wrap; }
    void SetBkColor(std::uint32_t colour) { BkColor = colour; }
    // The cell property "ReturnorFillfont": wrap, or shrink the font until the text fits.
    void SetWrapOrAutofit(bool wrap)
    {
        Wrap = wrap;
        ShrinkToFit = !wrap;
    }

    std::uint32_t BkColor = 0xFFFFFF;
    bool HorizontalText = true;
    std::uint8_t VerticalAlign = vaTop;
    std::uint8_t HorizontalAlign = haLeft;
    bool Wrap = false;
    bool ShrinkToFit = true;
    std::uint32_t PrintColor = 0xFFFFFF;  // white: none
};

}  // namespace qs::api
