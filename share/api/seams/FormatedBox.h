// The formatted input boxes of the window kit: data cells with code or enumeration input shown as check
// boxes or radio buttons paint and edit their values through such a box. The window kit registers its box
// classes into the App at start; while none is registered no cell gets a box, and cells paint their
// display text themselves.
#pragma once

#include "lib/Records.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::ui {
class ICanvas;
struct TRect;
}  // namespace qs::ui

namespace qs::api {

class TDataCell;

// A box bound to one data cell.
class IFormatedBox {
public:
    virtual ~IFormatedBox() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetFont(const lib::TFont& font) = 0;
    virtual void Paint(ui::ICanvas& canvas, const ui::TRect& rect, int flags, float zoomY, float zoomX) = 0;
};

// One kind of box; it says which cells it serves and makes their boxes.
class IFormatedBoxClass {
public:
    virtual ~IFormatedBoxClass() = default;
    virtual bool Accepts(const TDataCell& cell) const = 0;
    // A new box bound to the cell (its parent is the desktop until a sheet shows it); nullptr when the
    // box cannot be made.
    virtual std::unique_ptr<IFormatedBox> CreateBox(TDataCell& cell) const = 0;
};

class TFormatedBoxClassCollection {
public:
    void Register(std::unique_ptr<IFormatedBoxClass> boxClass);
    // The first registered class that accepts the cell, nullptr when none does.
    const IFormatedBoxClass* FindClass(const TDataCell& cell) const;

private:
    std::vector<std::unique_ptr<IFormatedBoxClass>> m_classes;
};

// The App's collection, made on first use (the window kit registers into it).
TFormatedBoxClassCollection& FormatedBoxClasses();
// The App's collection when one exists, else nullptr (no App or nothing registered yet).
const TFormatedBoxClassCollection* FindFormatedBoxClasses();

}  // namespace qs::api
