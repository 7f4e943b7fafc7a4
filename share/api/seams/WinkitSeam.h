// What the report model uses of the window kit (subsystem 4): its formatted input boxes. Data cells with
// code or enumeration input shown as check boxes or radio buttons paint and edit their values through such
// a box. The window kit installs a class collection and registers its box classes there; without it no
// cell gets a box, and cells paint their display text themselves.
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

// The registry of box classes.
class IWinkitSeam {
public:
    virtual ~IWinkitSeam() = default;
    static IWinkitSeam& Absent();

    virtual void RegisterFormatedBoxClass(std::unique_ptr<IFormatedBoxClass> boxClass) = 0;
    // The first registered class that accepts the cell, nullptr when none does.
    virtual const IFormatedBoxClass* FindFormatedBoxClass(const TDataCell& cell) const = 0;
};

class TAbsentWinkitSeam : public IWinkitSeam {
public:
    void RegisterFormatedBoxClass(
        std::unique_ptr<IFormatedBoxClass> boxClass) override;  // raises: nowhere to keep it
    const IFormatedBoxClass* FindFormatedBoxClass(const TDataCell&) const override
    {
        return nullptr;
    }  // nullptr
};

// The collection the window kit installs, in registration order.
class TFormatedBoxClassCollection final : public IWinkitSeam {
public:
    void RegisterFormatedBoxClass(std::unique_ptr<IFormatedBoxClass> boxClass) override;
    const IFormatedBoxClass* FindFormatedBoxClass(const TDataCell& cell) const override;
    int Count() const noexcept { return static_cast<int>(m_classes.size()); }
    const IFormatedBoxClass& GetClass(int index) const
    {
        return *m_classes.at(static_cast<std::size_t>(index));
    }

private:
    std::vector<std::unique_ptr<IFormatedBoxClass>> m_classes;
};

}  // namespace qs::api
